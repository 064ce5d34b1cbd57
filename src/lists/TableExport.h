#pragma once

// Writers that take a list out of the program: tab-separated text for the
// clipboard, CSV and XLSX for a spreadsheet, PDF or paper for reading. They know
// nothing of queries or windows: any table of typed values can go through them.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

class QMimeData;
class QPagedPaintDevice;

namespace TableExport {

struct Column
{
    QString title;
    // Keep the cells text even where they look like numbers (TAJ numbers keep
    // their leading zeros, and a spreadsheet does not turn them into numbers).
    bool text = false;
    Qt::Alignment alignment = Qt::AlignLeft;
};

// Cells are QString, QDate or a number (int, qlonglong, double); an invalid
// QVariant or an empty text is an empty cell.
struct Table
{
    QString title;        // "I03 - Fogkő-eltávolítás - hiányzik"
    QStringList subtitle; // lines under the title on paper: group, period, …
    QVector<Column> columns;
    QVector<QVector<QVariant>> rows;
};

// The text of a cell as the lists show it (a date as "yyyy.mm.dd.").
QString cellText(const QVariant &value);

// Hears how far a long writer has come (done of total); false asks it to stop.
using Progress = std::function<bool(int done, int total)>;

// Tab-separated, one line per row ("\n"), for the clipboard; tabs and line
// breaks inside a cell become spaces.
QString toTsv(const Table &table, bool withHeader = true);

// The clipboard's copy: the TSV above as plain text, and an HTML table whose
// text cells are marked as text for a spreadsheet. The caller owns the result.
QMimeData *toClipboard(const Table &table, bool withHeader = true);
// The two forms above as texts, which may be made on any thread.
struct ClipboardTexts
{
    QString text;
    QString html;
};
ClipboardTexts clipboardTexts(const Table &table, bool withHeader = true);
QMimeData *toClipboard(const ClipboardTexts &texts);

// CSV as a Hungarian Excel opens it: UTF-8 with a byte-order mark, ';' between
// cells, CRLF after every row, a cell quoted when it holds ';', '"', a line
// break or leading/trailing spaces (a '"' inside doubled). A text that begins
// like a formula (=, +, -, @, tab, CR) gets an apostrophe in front; the digits
// of a text column (TAJ) go as ="011693660", which Excel keeps as text.
QByteArray toCsv(const Table &table);

// The bytes of a file are written by writer into a file beside path, which then
// replaces path: a failed write leaves neither a half file nor a changed one.
// Returns "" or the reason in Hungarian.
QString writeFileSafely(const QString &path, const std::function<QString(const QString &tempPath)> &writer);

// "" when path may be written by a writer of its own; otherwise why not, in
// Hungarian: the host database under any name, or anything but a plain file.
QString targetRefusal(const QString &path);

QString writeCsv(const Table &table, const QString &path);

// The most characters a spreadsheet cell holds.
constexpr int MaxSheetCellLength = 32767;
// A text as an XLSX cell can hold it: a NUL becomes U+FFFD, a text longer than
// a cell holds is cut and ends in "…", so the cut is seen.
QString sheetString(const QString &value);
// XLSX: a bold header row frozen at the top, widths fitted to the contents,
// dates as dates, text columns as text.
// Stopped through progress (told of every thousandth row), it writes nothing
// and returns CancelledText.
QString writeXlsx(const Table &table, const QString &path, const Progress &progress = {});
// PDF on A4, the same layout as paintTable. Stopped through progress, it
// writes nothing and returns CancelledText.
QString writePdf(const Table &table, const QString &path, const QDateTime &printedAt,
                 const Progress &progress = {});
extern const QString CancelledText;

// "" when the PDF at path was written whole, else the problem in Hungarian.
QString checkPdfFile(const QString &path);

// The widths of columns whose natural widths (their widest value or title)
// add up to more than available: the widest give up width first, down to a
// common cap, so short columns stay whole. Unchanged when they fit.
QVector<qreal> fitColumns(const QVector<qreal> &natural, qreal available);

// Lays the table out over as many pages of device as it needs: the title, the
// subtitle lines and the date of printing at the top of every page, the column
// titles repeated, "n. / m. oldal" in the footer. Returns the number of pages,
// or -1 when progress asked it to stop.
int paintTable(const Table &table, QPagedPaintDevice *device, const QDateTime &printedAt,
               const Progress &progress = {});

} // namespace TableExport
