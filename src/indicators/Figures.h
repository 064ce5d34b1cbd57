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

// What is still needed this month to bring done / targetGroup up to
// targetPercent. A reached target needs 0 and 0.
struct TargetNeed
{
    bool reached = false;
    int withoutNew = 0; // further cares among the patients already seen
    int withNew = 0;    // new patients each receiving the care, at most NeededWithNewCap
};

constexpr int NeededWithNewCap = 10000;

// Reached when targetGroup × t + 0.5 − done ≤ 0.
bool targetReached(qint64 targetGroup, qint64 done, int targetPercent);
// targetGroup × t + 0.5 − done rounded to the nearest integer, ties to even.
int neededWithoutNew(qint64 targetGroup, qint64 done, int targetPercent);
// The smallest i ≥ 1 with (done + i) / (targetGroup + i) ≥ t, capped.
int neededWithNew(qint64 targetGroup, qint64 done, int targetPercent);

TargetNeed neededForTarget(qint64 targetGroup, qint64 done, int targetPercent);
