#include "lists/ListTable.h"

#include "data/platform/Clock.h"
#include "data/uPontar_Adat.h"

namespace {

enum class CellType { Plain, Text, Date, Number };

CellType typeOf(const QString &field)
{
    if (field == QLatin1String("taj1") || field == QLatin1String("telefon1"))
        return CellType::Text;
    if (field.startsWith(QLatin1String("datum")) || field == QLatin1String("utolso1"))
        return CellType::Date;
    if (field == QLatin1String("eletkor1") || field == QLatin1String("fog_tomes1"))
        return CellType::Number;
    return CellType::Plain;
}

QVariant Typed(CellType type, const QVariant &v)
{
    const QString text = TUniQuery::valueText(v);
    if (text.isEmpty())
        return QVariant();
    switch (type) {
    case CellType::Date: {
        if (v.typeId() == QMetaType::QDate)
            return v;
        const QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy.MM.dd"));
        return d.isValid() ? QVariant(d) : QVariant(text);
    }
    case CellType::Number: {
        bool ok = false;
        const double n = text.toDouble(&ok);
        return ok ? QVariant(n) : QVariant(text);
    }
    default:
        return text;
    }
}

TableExport::Table shape(const TReszletekTable &columns)
{
    TableExport::Table t;
    for (const TReszletek &c : columns)
        t.columns.push_back({c.TC, typeOf(c.F) == CellType::Text, c.A});
    return t;
}

} // namespace

TableExport::Table listTable(const TReszletekTable &columns, const TDataSource *rows)
{
    TableExport::Table t = shape(columns);
    const int n = rows->totalRows();
    t.rows.reserve(n);
    for (int r = 0; r < n; ++r) {
        QVector<QVariant> row;
        for (int c = 0; c < columns.size(); ++c)
            row << Typed(typeOf(columns[c].F), rows->value(r, c));
        t.rows << row;
    }
    return t;
}

TableExport::Table listTable(const TReszletekTable &columns, const QueryResult &rows)
{
    TableExport::Table t = shape(columns);
    QVector<int> index;
    for (const TReszletek &c : columns)
        index << int(rows.columns.indexOf(c.F));
    for (int r = 0; r < rows.rows; ++r) {
        QVector<QVariant> row;
        for (int c = 0; c < columns.size(); ++c)
            row << (index[c] >= 0 ? Typed(typeOf(columns[c].F), rows.at(r, index[c])) : QVariant());
        t.rows << row;
    }
    return t;
}

namespace ListExport {

QString extension(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Csv:
        return QStringLiteral("csv");
    case ExportFormat::Xlsx:
        return QStringLiteral("xlsx");
    case ExportFormat::Pdf:
        break;
    }
    return QStringLiteral("pdf");
}

QString write(const TableExport::Table &table, ExportFormat format, const QString &path)
{
    switch (format) {
    case ExportFormat::Csv:
        return TableExport::writeCsv(table, path);
    case ExportFormat::Xlsx:
        return TableExport::writeXlsx(table, path);
    case ExportFormat::Pdf:
        break;
    }
    return TableExport::writePdf(table, path, Clock::now());
}

} // namespace ListExport
