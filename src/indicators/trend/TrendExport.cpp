/*
 * Writes a trend table to disk as an Excel workbook or as CSV, chosen by the file extension. Both
 * forms take the same text cells; the workbook turns those that look like numbers back into
 * numbers, while the CSV keeps the text and quotes it where needed.
 */
#include "indicators/trend/TrendExport.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <xlsxwriter.h>

namespace {
// Quotes a cell only if it holds the separator, a quote or a line break, doubling inner quotes:
// a;"b becomes "a;""b".
QString CsvCell(const QString &text)
{
    static const QRegularExpression special(QStringLiteral("[;\"\r\n]"));
    if (!text.contains(special))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// Whole numbers and decimal-comma percentages go in as numbers.
bool NumberOf(const QString &text, double *value)
{
    static const QRegularExpression number(QStringLiteral("^-?\\d+(,\\d+)?$"));
    if (!number.match(text).hasMatch())
        return false;
    *value = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    return true;
}

bool WriteXlsx(const QString &path, const TrendTable &table)
{
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *book = workbook_new(file.constData());
    if (!book)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Trend");
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format *twoDecimals = workbook_add_format(book);
    format_set_num_format(twoDecimals, "0.00");
    for (int c = 0; c < table.header.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), table.header[c].toUtf8().constData(), bold);
    for (int r = 0; r < table.rows.size(); ++r) {
        const QStringList &row = table.rows[r];
        for (int c = 0; c < row.size(); ++c) {
            double value = 0;
            // An empty cell is left unwritten, so a percentage without a base stays blank instead
            // of counting as zero.
            if (row[c].isEmpty())
                continue;
            // Row 0 holds the header, hence r + 1. Only texts with a comma get the two-decimal
            // format, so counts and years show as whole numbers.
            if (NumberOf(row[c], &value))
                worksheet_write_number(sheet, lxw_row_t(r + 1), lxw_col_t(c), value,
                                       row[c].contains(QLatin1Char(',')) ? twoDecimals : nullptr);
            else
                worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c), row[c].toUtf8().constData(),
                                       nullptr);
        }
    }
    worksheet_set_column(sheet, 0, lxw_col_t(table.header.size() - 1), 14, nullptr);
    // The file is written out and the workbook freed at this call, so a full disk or an unwritable
    // path shows up only here.
    return workbook_close(book) == LXW_NO_ERROR;
}
} // namespace

QByteArray TrendCsv(const TrendTable &table)
{
    // The UTF-8 byte order mark lets spreadsheet programs recognise the encoding of the accented
    // headers.
    QByteArray out("\xEF\xBB\xBF");
    const auto line = [&out](const QStringList &cells) {
        QStringList quoted;
        for (const QString &c : cells)
            quoted << CsvCell(c);
        out += quoted.join(QLatin1Char(';')).toUtf8() + "\r\n";
    };
    line(table.header);
    for (const QStringList &row : table.rows)
        line(row);
    return out;
}

bool WriteTrendTable(const QString &path, const TrendTable &table)
{
    if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return WriteXlsx(path, table);
    // QSaveFile writes to a temporary file and replaces the target at commit(), so a failed export
    // leaves an existing file as it was. A failed write also makes commit() return false.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(TrendCsv(table));
    return f.commit();
}
