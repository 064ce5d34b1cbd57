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

QString shownPercent(qint64 part, qint64 whole)
{
    return whole == 0 ? QString() : percentText(part, whole);
}

QString withPercentSign(const QString &percent)
{
    return percent.isEmpty() ? QString() : percent + QLatin1Char('%');
}

// With t = targetPercent / 100 every comparison is one of whole numbers:
// (done + w) / targetGroup ≥ t ⇔ 100 × (done + w) ≥ targetPercent × targetGroup.
bool targetReached(qint64 targetGroup, qint64 done, int targetPercent)
{
    return done * 100 >= targetGroup * targetPercent;
}

qint64 neededWithoutNew(qint64 targetGroup, qint64 done, int targetPercent)
{
    return std::max<qint64>(0, ceilDiv(targetGroup * targetPercent - 100 * done, 100));
}

qint64 neededWithNew(qint64 targetGroup, qint64 done, int targetPercent)
{
    // (done + i) × 100 ≥ targetPercent × (targetGroup + i)
    // ⇔ i × (100 − targetPercent) ≥ targetPercent × targetGroup − 100 × done
    return std::max<qint64>(0, ceilDiv(targetPercent * targetGroup - 100 * done, 100 - targetPercent));
}

TargetNeed neededForTarget(qint64 targetGroup, qint64 done, int targetPercent)
{
    if (targetGroup <= 0)
        return {true, true, 0, 0};
    if (targetReached(targetGroup, done, targetPercent))
        return {true, false, 0, 0};
    return {false, false, neededWithoutNew(targetGroup, done, targetPercent),
            neededWithNew(targetGroup, done, targetPercent)};
}
