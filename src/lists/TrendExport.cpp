#include "lists/TrendExport.h"

#include "lists/TableExport.h"

#include <QRegularExpression>

namespace {

// The trend's cells are the texts the window shows; a spreadsheet gets whole
// numbers and decimal-comma percentages as numbers.
QVariant sheetValue(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^-?\\d+(,\\d+)?$"));
    if (!number.match(text).hasMatch())
        return text;
    if (!text.contains(QLatin1Char(',')))
        return text.toLongLong();
    return QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

TableExport::Table tableOf(const TrendTable &trend, bool numbers)
{
    TableExport::Table t;
    t.title = QStringLiteral("Trend");
    for (const QString &h : trend.header)
        t.columns.append({h, false, Qt::AlignLeft}); // figures, not identifiers
    for (const QStringList &row : trend.rows) {
        QVector<QVariant> cells;
        for (const QString &c : row)
            cells << (numbers ? sheetValue(c) : QVariant(c));
        t.rows << cells;
    }
    return t;
}

} // namespace

QByteArray trendCsv(const TrendTable &table)
{
    return TableExport::toCsv(tableOf(table, false));
}

bool writeTrendTable(const QString &path, const TrendTable &table)
{
    if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return TableExport::writeXlsx(tableOf(table, true), path).isEmpty();
    return TableExport::writeCsv(tableOf(table, false), path).isEmpty();
}
