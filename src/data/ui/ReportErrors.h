#pragma once

#include "data/DatabaseError.h"
#include "data/platform/MessageBox.h"

#include <QCoreApplication>

// The application's standard error dialog: the error's text in a message box.
inline void ShowException(const QString &message)
{
    MessageBox::show(MessageBox::Error, QStringLiteral("Pontar"), message);
}

template <typename F>
bool RunReportingErrors(F &&f)
{
    try {
        f();
        return true;
    } catch (const DatabaseError &e) {
        ShowException(e.message());
    } catch (const std::exception &e) {
        ShowException(QString::fromLocal8Bit(e.what()));
    }
    return false;
}
