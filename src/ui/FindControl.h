#pragma once

#include <QWidget>

// A control of a Designer form by its object name. A missing one is a
// programming error (the form and the code disagree), not a user's problem.
template <typename T> T *findControl(QWidget *root, const QString &name)
{
    T *w = root->findChild<T *>(name);
    if (!w)
        qFatal("The form lacks the control %s", qPrintable(name));
    return w;
}

template <typename T> T *findControl(QWidget *root, const char *name)
{
    return findControl<T>(root, QLatin1String(name));
}
