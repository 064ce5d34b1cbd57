#pragma once

#include <QFont>
#include <QStringList>

// The windows are laid out for Segoe UI; where it is missing, a face of the
// same width keeps the captions inside their controls.
inline QFont programFont(int pixelSize)
{
    QFont f;
    f.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    f.setPixelSize(pixelSize);
    return f;
}
