#pragma once

#include "access/DatabaseError.h"
#include "ui/MessageBox.h"

#include <QCoreApplication>

// The application's standard error dialog: the error's text in a message box.
inline void showException(const QString &message)
{
    MessageBox::show(MessageBox::Error, QStringLiteral("Pontar"), message);
}

template <typename F> bool runReportingErrors(F &&f)
{
    try {
        f();
        return true;
    } catch (const DatabaseError &e) {
        showException(e.message());
    } catch (const std::exception &e) {
        showException(QString::fromLocal8Bit(e.what()));
    }
    return false;
}
