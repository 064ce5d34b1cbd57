#include "lists/TableExport.h"

#include "data/HostFileGuard.h"
#include "data/platform/SafeWrite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QMimeData>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <xlsxwriter.h>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace TableExport {

namespace {

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

QString dateToText(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy.MM.dd."));
}

QString noBreaks(QString s)
{
    for (QChar &c : s)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return s;
}

QString csvCell(const QString &s)
{
    const bool quote = s.contains(QLatin1Char(';')) || s.contains(QLatin1Char('"')) ||
                       s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')) ||
                       (!s.isEmpty() && (s.front().isSpace() || s.back().isSpace()));
    if (!quote)
        return s;
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// What stands at path must be a plain file to be replaced: a device, a pipe or
// a folder is refused (replacing /dev/null would break the system, and
// writing into a pipe is no file). A symbolic link is followed to the file it
// names, which is then the one replaced; one that leads nowhere is refused.
QString checkTarget(QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return {};
    if (info.isDir())
        return QStringLiteral("Ilyen nevű mappa van.");
    if (info.isSymLink()) {
        const QString real = info.canonicalFilePath();
        if (real.isEmpty())
            return QStringLiteral("A hivatkozás nem létező helyre mutat.");
        path = real;
    }
#ifndef Q_OS_WIN
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return QStringLiteral("Ez nem közönséges fájl (hanem eszköz, csővezeték vagy más különleges fájl), "
                              "ezért nem cserélhető le.");
#endif
    return {};
}

// A spreadsheet takes a cell that begins with one of these for a formula (a
// name "=HYPERLINK(…)" from the database would become a link).
bool startsLikeFormula(const QString &s)
{
    return !s.isEmpty() && QStringView(u"=+-@\t\r").contains(s.front());
}

// An apostrophe in front keeps such a text a text.
QString notFormula(const QString &s)
{
    return startsLikeFormula(s) ? QLatin1Char('\'') + s : s;
}

// Digits only, as TAJ and phone numbers are: Excel would read them as a
// number and drop the leading zeros.
bool isDigitIdentifier(const QString &s)
{
    if (s.isEmpty() || s.size() > 50)
        return false;
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A CSV cell, quoted where needed. An identifier goes as the text formula
// ="011693660", the one form Excel opens as text with its leading zero.
QString csvCell(const QVariant &value, const Column &column)
{
    const QString s = cellText(value);
    if (column.text && isDigitIdentifier(s))
        return QStringLiteral("=\"") + s + QLatin1Char('"');
    if (isNumber(value) || value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime)
        return s;
    return csvCell(notFormula(s));
}

QString printedText(const QDateTime &at)
{
    return QStringLiteral("Nyomtatva: ") + at.toString(QStringLiteral("yyyy.MM.dd. HH:mm"));
}

} // namespace

QString cellText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDate)
        return dateToText(value.toDate());
    if (value.typeId() == QMetaType::QDateTime)
        return dateToText(value.toDateTime().date());
    if (value.typeId() == QMetaType::Double) {
        const double d = value.toDouble();
        if (d == std::floor(d) && std::abs(d) < 1e15)
            return QString::number(qlonglong(d));
        return QString::number(d, 'g', 15);
    }
    return value.toString();
}

QString toTsv(const Table &table, bool withHeader)
{
    QString out;
    auto line = [&out](const QStringList &cells) {
        QStringList clean;
        for (const QString &c : cells)
            clean << noBreaks(c);
        out += clean.join(QLatin1Char('\t')) + QLatin1Char('\n');
    };
    if (withHeader) {
        QStringList titles;
        for (const Column &c : table.columns)
            titles << c.title;
        line(titles);
    }
    for (const auto &row : table.rows) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << cellText(v);
        line(cells);
    }
    return out;
}

QByteArray toCsv(const Table &table)
{
    QString out;
    QStringList titles;
    for (const Column &c : table.columns)
        titles << csvCell(notFormula(c.title));
    out += titles.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    for (const auto &row : table.rows) {
        QStringList cells;
        for (int c = 0; c < row.size(); ++c)
            cells << csvCell(row[c], c < table.columns.size() ? table.columns[c] : Column{});
        out += cells.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

QMimeData *toClipboard(const Table &table, bool withHeader)
{
    return toClipboard(clipboardTexts(table, withHeader));
}

QMimeData *toClipboard(const ClipboardTexts &texts)
{
    auto *data = new QMimeData;
    data->setText(texts.text);
    data->setHtml(texts.html);
    return data;
}

ClipboardTexts clipboardTexts(const Table &table, bool withHeader)
{
    ClipboardTexts texts;
    texts.text = toTsv(table, withHeader);
    // Excel takes the HTML form when there is one: every text cell is marked
    // as text there, so a TAJ keeps its leading zero and "=…" is no formula.
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body><table>");
    const QString textCell = QStringLiteral("<td style=\"mso-number-format:'\\@'\">");
    if (withHeader) {
        html += QStringLiteral("<tr>");
        for (const Column &c : table.columns)
            html += textCell + c.title.toHtmlEscaped() + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    for (const auto &row : table.rows) {
        html += QStringLiteral("<tr>");
        for (const QVariant &v : row) {
            const QString shown = noBreaks(cellText(v)).toHtmlEscaped();
            html += (isNumber(v) ? QStringLiteral("<td>") : textCell) + shown + QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table></body></html>");
    texts.html = html;
    return texts;
}

const QString CancelledText = QStringLiteral("A mentés megszakítva.");

namespace {

QString cannotWrite(const QString &path, const QString &why)
{
    return QStringLiteral("A fájl nem írható:\n%1\n\n%2").arg(QDir::toNativeSeparators(path), why);
}

// Why path cannot be written ("" when it can), and the file a write there
// replaces (a link's target).
QString refusal(const QString &path, QString &target)
{
    // The practice's database is never replaced, whatever name it is given.
    const QString guarded = HostFileGuard::refusal(path);
    if (!guarded.isEmpty())
        return guarded;
    target = path;
    const QString problem = checkTarget(target);
    return problem.isEmpty() ? QString() : cannotWrite(path, problem);
}

} // namespace

QString targetRefusal(const QString &path)
{
    QString target;
    return refusal(path, target);
}

QString writeFileSafely(const QString &path, const std::function<QString(const QString &tempPath)> &writer)
{
    QString target;
    const QString refused = refusal(path, target);
    if (!refused.isEmpty())
        return refused;
    const QString failed = SafeWrite::write(target, writer);
    // A write the user stopped is no failure of the file.
    if (failed.isEmpty() || failed == CancelledText)
        return failed;
    return cannotWrite(path, failed);
}

QString writeCsv(const Table &table, const QString &path)
{
    const QByteArray bytes = toCsv(table);
    return writeFileSafely(path, [&bytes](const QString &temp) { return SafeWrite::putBytes(temp, bytes); });
}

QString sheetString(const QString &value)
{
    QString s = value;
    // libxlsxwriter takes C strings: a NUL would end the text there.
    s.replace(QChar(u'\0'), QChar(u'\uFFFD'));
    // Excel holds at most 32,767 characters in a cell (counted as code points
    // by libxlsxwriter); a longer text is cut with a mark, not dropped.
    const QList<uint> points = s.toUcs4();
    if (points.size() <= qsizetype(MaxSheetCellLength))
        return s;
    QList<uint> kept = points.first(MaxSheetCellLength - 1);
    kept.append(0x2026);
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(kept.constData()), kept.size());
}

QString writeXlsx(const Table &table, const QString &path, const Progress &progress)
{
    return writeFileSafely(path, [&table, &progress](const QString &temp) -> QString {
        lxw_workbook_options options{};
        options.constant_memory = LXW_FALSE;
        lxw_workbook *book = workbook_new_opt(QFile::encodeName(temp).constData(), &options);
        if (!book)
            return QStringLiteral("A munkafüzet nem hozható létre.");
        // The first error is the one told; the workbook is closed all the same.
        lxw_error firstError = LXW_NO_ERROR;
        const auto check = [&firstError](lxw_error e) {
            if (firstError == LXW_NO_ERROR)
                firstError = e;
        };
        lxw_worksheet *sheet = workbook_add_worksheet(book, "Lista");
        lxw_format *bold = workbook_add_format(book);
        lxw_format *date = workbook_add_format(book);
        lxw_format *text = workbook_add_format(book);
        if (!sheet || !bold || !date || !text) {
            workbook_close(book);
            return QStringLiteral("A munkafüzet nem hozható létre.");
        }
        format_set_bold(bold);
        format_set_num_format(date, "yyyy.mm.dd.");
        format_set_align(date, LXW_ALIGN_LEFT);
        format_set_num_format(text, "@");

        const int cols = int(table.columns.size());
        QVector<int> width(cols, 0);
        auto fit = [&width](int c, const QString &s) { width[c] = std::max(width[c], int(s.size())); };
        // Strings are always written as strings: a text beginning with "=" stays a text.
        const auto writeString = [&](lxw_row_t r, lxw_col_t c, const QString &s, lxw_format *format) {
            check(worksheet_write_string(sheet, r, c, sheetString(s).toUtf8().constData(), format));
        };
        for (int c = 0; c < cols; ++c) {
            writeString(0, lxw_col_t(c), table.columns[c].title, bold);
            fit(c, table.columns[c].title);
        }
        // The last step is the packing of the workbook.
        const int steps = int(table.rows.size()) + 1;
        for (int r = 0; r < table.rows.size(); ++r) {
            if (progress && r % 1000 == 0 && !progress(r, steps)) {
                workbook_close(book);
                return CancelledText;
            }
            const auto &row = table.rows[r];
            const lxw_row_t xr = lxw_row_t(r + 1);
            for (int c = 0; c < cols && c < row.size(); ++c) {
                const QVariant &v = row[c];
                const QString shown = cellText(v);
                fit(c, shown);
                const lxw_col_t xc = lxw_col_t(c);
                if (shown.isEmpty())
                    continue;
                if (table.columns[c].text) {
                    writeString(xr, xc, shown, text);
                } else if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) {
                    const QDate d = v.toDate();
                    lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                    check(worksheet_write_datetime(sheet, xr, xc, &dt, date));
                } else if (isNumber(v)) {
                    check(worksheet_write_number(sheet, xr, xc, v.toDouble(), nullptr));
                } else {
                    writeString(xr, xc, shown, nullptr);
                }
            }
        }
        for (int c = 0; c < cols; ++c)
            check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::min(60, width[c] + 2) * 1.1,
                                       nullptr));
        worksheet_freeze_panes(sheet, 1, 0);
        if (progress && !progress(steps - 1, steps)) {
            workbook_close(book);
            return CancelledText;
        }
        const lxw_error closed = workbook_close(book);
        check(closed);
        if (firstError != LXW_NO_ERROR)
            return QStringLiteral("Az Excel-fájl nem készült el: %1")
                .arg(QString::fromUtf8(lxw_strerror(firstError)));
        return QString();
    });
}

QString checkPdfFile(const QString &path)
{
    // QPdfWriter tells nothing of a failed write (a full disk): the file must
    // be there whole, ending in the PDF's end mark.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 8)
        return QStringLiteral("A PDF nem készíthető el.");
    f.seek(std::max<qint64>(0, f.size() - 32));
    if (!f.read(32).contains("%%EOF"))
        return QStringLiteral("A PDF nem készült el egészen (talán megtelt a lemez).");
    return {};
}

QString writePdf(const Table &table, const QString &path, const QDateTime &printedAt,
                 const Progress &progress)
{
    return writeFileSafely(path, [&](const QString &temp) -> QString {
        {
            QPdfWriter pdf(temp);
            pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                          QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
            pdf.setResolution(300);
            pdf.setTitle(table.title);
            pdf.setCreator(QStringLiteral("Pontar"));
            const int pages = paintTable(table, &pdf, printedAt, progress);
            if (pages < 0)
                return CancelledText;
            if (pages == 0)
                return QStringLiteral("A PDF nem készíthető el.");
        }
        return checkPdfFile(temp);
    });
}

QVector<qreal> fitColumns(const QVector<qreal> &natural, qreal available)
{
    qreal total = 0;
    for (qreal w : natural)
        total += w;
    if (total <= available || natural.isEmpty())
        return natural;
    // The widest columns give up width first, down to a common cap, so that
    // columns of short values (TAJ, dates, teeth, counts) keep the width of
    // their values and a long name is cut in its own column.
    QVector<qreal> sorted = natural;
    std::sort(sorted.begin(), sorted.end());
    qreal narrowSum = 0;
    qreal cap = 0;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const qsizetype wider = sorted.size() - i;
        cap = (available - narrowSum) / qreal(wider);
        if (cap <= sorted[i])
            break;
        narrowSum += sorted[i];
    }
    QVector<qreal> out = natural;
    for (qreal &w : out)
        w = std::min(w, cap);
    return out;
}

int paintTable(const Table &table, QPagedPaintDevice *device, const QDateTime &printedAt,
               const Progress &progress)
{
    QPainter p;
    if (!p.begin(device))
        return 0;
    const QRectF page(0, 0, device->width(), device->height());
    QFont titleFont(QStringLiteral("DejaVu Sans"), 13, QFont::Bold);
    QFont smallFont(QStringLiteral("DejaVu Sans"), 8);
    QFont cellFont(QStringLiteral("DejaVu Sans"), 8);
    QFont headFont(cellFont);
    headFont.setBold(true);
    p.setFont(cellFont);
    const QFontMetricsF cellMetrics(cellFont, device);
    const QFontMetricsF headMetrics(headFont, device);
    const QFontMetricsF titleMetrics(titleFont, device);
    const QFontMetricsF smallMetrics(smallFont, device);

    const int cols = int(table.columns.size());
    const qreal pad = cellMetrics.averageCharWidth();
    QVector<qreal> width(cols, 0);
    for (int c = 0; c < cols; ++c)
        width[c] = headMetrics.horizontalAdvance(table.columns[c].title) + 2 * pad;
    for (const auto &row : table.rows)
        for (int c = 0; c < cols && c < row.size(); ++c)
            width[c] = std::max(width[c], cellMetrics.horizontalAdvance(cellText(row[c])) + 2 * pad);
    width = fitColumns(width, page.width());
    qreal total = 0;
    for (qreal w : width)
        total += w;

    const qreal rowHeight = cellMetrics.height() * 1.35;
    const qreal headerHeight = titleMetrics.height() * 1.3 +
                               smallMetrics.height() * 1.2 * std::max<qsizetype>(1, table.subtitle.size()) +
                               rowHeight * 0.6;
    const qreal footerHeight = smallMetrics.height() * 2;
    const int perPage =
        std::max(1, int((page.height() - headerHeight - footerHeight - rowHeight) / rowHeight));
    const int pages = std::max(1, int((table.rows.size() + perPage - 1) / perPage));

    for (int pg = 0; pg < pages; ++pg) {
        if (progress && !progress(pg, pages)) {
            p.end();
            return -1;
        }
        if (pg > 0)
            device->newPage();
        qreal y = 0;
        p.setPen(Qt::black);
        p.setFont(titleFont);
        p.drawText(QRectF(0, y, page.width(), titleMetrics.height() * 1.3), Qt::AlignLeft | Qt::AlignVCenter,
                   table.title);
        y += titleMetrics.height() * 1.3;
        p.setFont(smallFont);
        const qreal lineH = smallMetrics.height() * 1.2;
        p.drawText(QRectF(0, y, page.width(), lineH), Qt::AlignRight | Qt::AlignVCenter,
                   printedText(printedAt));
        for (const QString &line : table.subtitle) {
            p.drawText(QRectF(0, y, page.width(), lineH), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += lineH;
        }
        if (table.subtitle.isEmpty())
            y += lineH;
        y += rowHeight * 0.3;
        p.drawLine(QPointF(0, y), QPointF(page.width(), y));
        y += rowHeight * 0.3;

        // Column titles, repeated on every page.
        p.setFont(headFont);
        qreal x = 0;
        p.fillRect(QRectF(0, y, std::min(total, page.width()), rowHeight), QColor(220, 220, 220));
        for (int c = 0; c < cols; ++c) {
            const QRectF cell(x + pad, y, width[c] - 2 * pad, rowHeight);
            p.drawText(cell, Qt::AlignVCenter | table.columns[c].alignment,
                       headMetrics.elidedText(table.columns[c].title, Qt::ElideRight, cell.width()));
            x += width[c];
        }
        y += rowHeight;

        p.setFont(cellFont);
        const int first = pg * perPage;
        const int last = std::min(int(table.rows.size()), first + perPage);
        for (int r = first; r < last; ++r) {
            if ((r - first) % 2 == 1)
                p.fillRect(QRectF(0, y, std::min(total, page.width()), rowHeight), QColor(242, 242, 242));
            x = 0;
            const auto &row = table.rows[r];
            for (int c = 0; c < cols; ++c) {
                const QRectF cell(x + pad, y, width[c] - 2 * pad, rowHeight);
                const QString s = c < row.size() ? cellText(row[c]) : QString();
                p.drawText(cell, Qt::AlignVCenter | table.columns[c].alignment,
                           cellMetrics.elidedText(s, Qt::ElideRight, cell.width()));
                x += width[c];
            }
            y += rowHeight;
        }

        p.setFont(smallFont);
        const qreal fy = page.height() - footerHeight;
        p.drawLine(QPointF(0, fy), QPointF(page.width(), fy));
        p.drawText(QRectF(0, fy, page.width(), footerHeight), Qt::AlignCenter,
                   QStringLiteral("%1. / %2. oldal").arg(pg + 1).arg(pages));
        p.drawText(QRectF(0, fy, page.width(), footerHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("%1 sor").arg(table.rows.size()));
    }
    p.end();
    return pages;
}

} // namespace TableExport
