#include "details/trend/TrendExport.h"

#include "details/TableExport.h"

#include <QRegularExpression>

namespace {

// The trend's cells are the texts the window shows; a spreadsheet gets whole
// numbers and decimal-comma percentages as numbers.
QVariant SheetValue(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^-?\\d+(,\\d+)?$"));
    if (!number.match(text).hasMatch())
        return text;
    if (!text.contains(QLatin1Char(',')))
        return text.toLongLong();
    return QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

TableExport::Table TableOf(const TrendTable &trend, bool numbers)
{
    TableExport::Table t;
    t.title = QStringLiteral("Trend");
    for (const QString &h : trend.header)
        t.columns.append({h, !numbers, Qt::AlignLeft});
    for (const QStringList &row : trend.rows) {
        QVector<QVariant> cells;
        for (const QString &c : row)
            cells << (numbers ? SheetValue(c) : QVariant(c));
        t.rows << cells;
    }
    return t;
}

} // namespace

QByteArray TrendCsv(const TrendTable &table) { return TableExport::ToCsv(TableOf(table, false)); }

bool WriteTrendTable(const QString &path, const TrendTable &table)
{
    if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return TableExport::WriteXlsx(TableOf(table, true), path).isEmpty();
    return TableExport::WriteCsv(TableOf(table, false), path).isEmpty();
}
