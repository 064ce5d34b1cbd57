#include "details/TableExport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <xlsxwriter.h>

namespace TableExport {

namespace {

// Goes by the stored type, not by the look of the value: the string "12" is no number here and is
// exported as text. Types not listed, such as bool, count as text too.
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

// Tabs and line ends part the cells and rows of toTsv(), so one inside a value would shift
// everything after it. Each is replaced singly: a CR LF pair becomes two spaces.
QString noBreaks(QString s)
{
    for (QChar &c : s)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return s;
}

// The semicolon is the separator here, so a comma alone needs no quotes. A space at either end
// does, as some readers would trim it. For example, a "b"; c becomes "a ""b""; c".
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

QString printedText(const QDateTime &at)
{
    return QStringLiteral("Nyomtatva: ") + at.toString(QStringLiteral("yyyy.MM.dd. HH:mm"));
}

} // namespace

QString cellText(const QVariant &value)
{
    // Asked before the conversions, which would turn a null of a numeric type into 0.
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDate)
        return dateToText(value.toDate());
    if (value.typeId() == QMetaType::QDateTime)
        return dateToText(value.toDateTime().date());
    if (value.typeId() == QMetaType::Double) {
        const double d = value.toDouble();
        // The limit keeps the cast within the range of qlonglong; infinity and NaN fail the test
        // as well. Other values are written with 15 digits, which hides binary rounding: 0.1 + 0.2
        // appears as 0.3.
        if (d == std::floor(d) && std::abs(d) < 1e15)
            return QString::number(qlonglong(d));
        return QString::number(d, 'g', 15);
    }
    return value.toString();
}

// Titles and values alike pass through noBreaks(), so a row is exactly one line. The last line
// ends in a line feed too.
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
    auto line = [&out](const QStringList &cells) {
        QStringList quoted;
        for (const QString &c : cells)
            quoted << csvCell(c);
        out += quoted.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    };
    QStringList titles;
    for (const Column &c : table.columns)
        titles << c.title;
    line(titles);
    for (const auto &row : table.rows) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << cellText(v);
        line(cells);
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

QString writeFileSafely(const QString &path, const std::function<QString(const QString &tempPath)> &writer)
{
    const QFileInfo target(path);
    const QString cannot = QStringLiteral("A fájl nem írható:\n%1\n\n%2").arg(QDir::toNativeSeparators(path));
    if (target.isDir())
        return cannot.arg(QStringLiteral("Ilyen nevű mappa van."));
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                        QStringLiteral(".XXXXXX"));
    temp.setAutoRemove(false);
    if (!temp.open())
        return cannot.arg(temp.errorString());
    const QString tempPath = temp.fileName();
    temp.close();
    struct Cleanup
    {
        QString path;
        bool keep = false;
        ~Cleanup()
        {
            if (!keep)
                QFile::remove(path);
        }
    } cleanup{tempPath};

    const QString problem = writer(tempPath);
    if (!problem.isEmpty())
        return cannot.arg(problem);
#ifdef Q_OS_WIN
    if (QFile::exists(path) && !QFile::remove(path))
        return cannot.arg(QStringLiteral("A meglévő fájl nem cserélhető le (talán meg van nyitva)."));
    if (!QFile::rename(tempPath, path))
        return cannot.arg(QStringLiteral("A fájl nem nevezhető át."));
#else
    // rename replaces the old file in one step: a reader sees the old or the new one.
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(path).constData()) != 0)
        return cannot.arg(QString::fromLocal8Bit(std::strerror(errno)));
#endif
    cleanup.keep = true;
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return {};
}

QString writeCsv(const Table &table, const QString &path)
{
    const QByteArray bytes = toCsv(table);
    return writeFileSafely(path, [&bytes](const QString &temp) {
        QFile f(temp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return f.errorString();
        if (f.write(bytes) != bytes.size() || !f.flush())
            return f.errorString();
        f.close();
        return QString();
    });
}

QString writeXlsx(const Table &table, const QString &path)
{
    return writeFileSafely(path, [&table](const QString &temp) -> QString {
        lxw_workbook_options options{};
        options.constant_memory = LXW_FALSE;
        lxw_workbook *book = workbook_new_opt(QFile::encodeName(temp).constData(), &options);
        if (!book)
            return QStringLiteral("A munkafüzet nem hozható létre.");
        lxw_worksheet *sheet = workbook_add_worksheet(book, "Lista");
        lxw_format *bold = workbook_add_format(book);
        format_set_bold(bold);
        lxw_format *date = workbook_add_format(book);
        format_set_num_format(date, "yyyy.mm.dd.");
        format_set_align(date, LXW_ALIGN_LEFT);
        lxw_format *text = workbook_add_format(book);
        format_set_num_format(text, "@");

        const int cols = int(table.columns.size());
        QVector<int> width(cols, 0);
        auto fit = [&width](int c, const QString &s) { width[c] = std::max(width[c], int(s.size())); };
        for (int c = 0; c < cols; ++c) {
            worksheet_write_string(sheet, 0, lxw_col_t(c), table.columns[c].title.toUtf8().constData(), bold);
            fit(c, table.columns[c].title);
        }
        for (int r = 0; r < table.rows.size(); ++r) {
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
                    worksheet_write_string(sheet, xr, xc, shown.toUtf8().constData(), text);
                } else if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) {
                    const QDate d = v.toDate();
                    lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                    worksheet_write_datetime(sheet, xr, xc, &dt, date);
                } else if (isNumber(v)) {
                    worksheet_write_number(sheet, xr, xc, v.toDouble(), nullptr);
                } else {
                    worksheet_write_string(sheet, xr, xc, shown.toUtf8().constData(), nullptr);
                }
            }
        }
        for (int c = 0; c < cols; ++c)
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::min(60, width[c] + 2) * 1.1,
                                 nullptr);
        worksheet_freeze_panes(sheet, 1, 0);
        const lxw_error e = workbook_close(book);
        if (e != LXW_NO_ERROR)
            return QString::fromUtf8(lxw_strerror(e));
        return QString();
    });
}

// writePdf() returns this inside the message of writeFileSafely(), not alone, so a caller must
// look for it within the text and not compare for equality.
const QString CancelledText = QStringLiteral("A mentés megszakítva.");

QString writePdf(const Table &table, const QString &path, const QDateTime &printedAt,
                 const Progress &progress)
{
    return writeFileSafely(path, [&](const QString &temp) -> QString {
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
        return QString();
    });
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
    qreal total = 0;
    for (qreal w : width)
        total += w;
    if (total > page.width())
        for (qreal &w : width)
            w = w * page.width() / total; // too wide: every column gives up its share, texts are elided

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
