#pragma once

#include <QFont>
#include <QStringList>

// Both windows' hints alike.
constexpr int HintWakeUpMs = 100; // pointer at rest until a hint shows
constexpr int HintShowMs = 10000; // how long a hint stays

// The windows are laid out for Segoe UI; where it is missing, a face of the
// same width keeps the captions inside their controls.
inline QFont programFont(int pixelSize)
{
    QFont f;
    f.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    f.setPixelSize(pixelSize);
    return f;
}
