#pragma once

#include <QDateTime>
#include <QString>

// The host database file as it stands: what was read of it holds while it
// stays the same.
struct HostStamp
{
    QString path;
    QDateTime modified;
    qint64 size = -1;
    bool operator==(const HostStamp &o) const
    {
        return path == o.path && modified == o.modified && size == o.size;
    }
    bool operator!=(const HostStamp &o) const { return !(*this == o); }
};
HostStamp hostStampOf(const QString &path);
