#pragma once

// The arithmetic of the indicator figures, done in whole numbers so that every
// result is exact: no binary rounding can move a half to the wrong side.

#include <QString>

// part / whole × 100 with two decimals, halves going up, decimal comma
// ("33,33", "3,13" for 3.125); "0,00" when whole is 0.
QString percentText(qint64 part, qint64 whole);

// part / whole × 100 rounded to the nearest integer, ties to even (12.5 gives
// 12, 37.5 gives 38); 0 when whole is 0.
int percentBar(qint64 part, qint64 whole);

// What a cell shows of part / whole: percentText, or "" when whole is 0, so that
// an empty or future month does not read as 0 %.
QString shownPercent(qint64 part, qint64 whole);
// "33,33%" (no space before the sign, as everywhere in the program); "" stays "".
QString withPercentSign(const QString &percent);

// What is still needed this month to bring done / targetGroup up to t =
// targetPercent / 100. The target is reached when done / targetGroup ≥ t; an
// empty target group needs nothing and counts as reached. A reached target needs
// 0 and 0.
struct TargetNeed
{
    bool reached = false;
    bool empty = false;    // no target group: nothing to measure, nothing needed
    qint64 withoutNew = 0; // further cares among the patients already seen
    qint64 withNew = 0;    // new patients each receiving the care
};

// done × 100 ≥ targetGroup × targetPercent.
bool targetReached(qint64 targetGroup, qint64 done, int targetPercent);
// The smallest w ≥ 0 with (done + w) / targetGroup ≥ t.
qint64 neededWithoutNew(qint64 targetGroup, qint64 done, int targetPercent);
// The smallest i ≥ 0 with (done + i) / (targetGroup + i) ≥ t: 4·N − 5·D for
// 80 %, 9·N − 10·D for 90 %; at least 1 while the target is not reached.
qint64 neededWithNew(qint64 targetGroup, qint64 done, int targetPercent);

TargetNeed neededForTarget(qint64 targetGroup, qint64 done, int targetPercent);
