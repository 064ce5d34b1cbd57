#include "indicators/Figures.h"

#include <algorithm>

namespace {
// num / den for den > 0, rounded to the nearest integer with ties to even.
qint64 roundHalfEven(qint64 num, qint64 den)
{
    qint64 q = num / den;
    qint64 rem = num % den;
    if (rem < 0) { // floor division
        --q;
        rem += den;
    }
    if (2 * rem > den || (2 * rem == den && q % 2 != 0))
        ++q;
    return q;
}

qint64 ceilDiv(qint64 num, qint64 den)
{
    qint64 q = num / den;
    if (num % den != 0 && (num > 0) == (den > 0))
        ++q;
    return q;
}
} // namespace

QString percentText(qint64 part, qint64 whole)
{
    // Hundredths of a percent: part × 10000 / whole, halves going up.
    const qint64 hundredths = whole == 0 ? 0 : (part * 20000 + whole) / (2 * whole);
    return QStringLiteral("%1,%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

int percentBar(qint64 part, qint64 whole)
{
    return whole == 0 ? 0 : int(roundHalfEven(part * 100, whole));
}

// With t = targetPercent / 100 every quantity is a whole number of hundredths:
// r × 100 = targetGroup × targetPercent + 50 − done × 100.
bool targetReached(qint64 targetGroup, qint64 done, int targetPercent)
{
    return targetGroup * targetPercent + 50 - done * 100 <= 0;
}

int neededWithoutNew(qint64 targetGroup, qint64 done, int targetPercent)
{
    return int(roundHalfEven(targetGroup * targetPercent + 50 - done * 100, 100));
}

int neededWithNew(qint64 targetGroup, qint64 done, int targetPercent)
{
    // (done + i) × 100 ≥ targetPercent × (targetGroup + i)
    // ⇔ i × (100 − targetPercent) ≥ targetPercent × targetGroup − 100 × done
    const qint64 i = ceilDiv(targetPercent * targetGroup - 100 * done, 100 - targetPercent);
    return int(std::clamp<qint64>(i, 1, NeededWithNewCap));
}

TargetNeed neededForTarget(qint64 targetGroup, qint64 done, int targetPercent)
{
    if (targetReached(targetGroup, done, targetPercent))
        return {true, 0, 0};
    return {false, neededWithoutNew(targetGroup, done, targetPercent),
            neededWithNew(targetGroup, done, targetPercent)};
}
