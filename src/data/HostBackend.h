#pragma once

#include <QStringList>
#include <QVariant>
#include <QVector>

// The rows of one query, held by the query slot that ran it.
struct QueryResult
{
    QStringList columns;
    QVector<QVariant> cells; // row-major, columns.size() per row
    int rows = 0;

    const QVariant &at(int row, int column) const { return cells[row * columns.size() + column]; }
};

// One open host database. Every text sent is an Access-dialect SELECT; the
// backend runs it as Access would and throws DatabaseError on any failure.
class HostBackend
{
public:
    virtual ~HostBackend() = default;
    virtual QueryResult select(const QString &accessSql) = 0;
};
