// pontar-guide-pdf: the user guide's Markdown chapters as one A4 PDF, with a
// title page, a table of contents with page numbers, a header and a page
// number on every page after the title, and the pictures fitted to the text.
//
//   pontar-guide-pdf --out Pontar.pdf --version 1.1 --images DIR chapter.md...

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextLayout>
#include <cstdio>

namespace {

// The document is laid out in 96-dpi pixels and scaled onto the PDF's resolution.
constexpr double LayoutDpi = 96.0;
constexpr double MmToPx = LayoutDpi / 25.4;
const QString GuideTitle = QStringLiteral("Pontar – Felhasználói kézikönyv");

struct Heading
{
    int level;
    QString text;
    int bodyPage; // 0-based page of the body
};

int fail(const QString &message)
{
    std::fprintf(stderr, "pontar-guide-pdf: %s\n", qPrintable(message));
    return 1;
}

QFont bodyFont(double pt, bool bold = false)
{
    // In layout pixels: a point size would be taken at the PDF's resolution and
    // then scaled a second time.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(qRound(pt * LayoutDpi / 72.0));
    f.setBold(bold);
    return f;
}

// Pictures: the screenshots are taken at twice the screen's scale; shown at
// 1.6 times their screen size, but never wider than the text.
bool fitImages(QTextDocument &doc, const QString &imageDir, double textWidth, QString &missing)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.charFormat().isImageFormat())
                continue;
            QTextImageFormat fmt = frag.charFormat().toImageFormat();
            const QString name = fmt.name();
            const QImage image(QDir(imageDir).filePath(name));
            if (image.isNull()) {
                missing = name;
                return false;
            }
            doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
            const double screenWidth = image.width() / 2.0;
            const double width = qMin(textWidth, screenWidth * 1.6);
            fmt.setWidth(width);
            fmt.setHeight(width * image.height() / image.width());
            QTextCursor c(&doc);
            c.setPosition(frag.position());
            c.setPosition(frag.position() + frag.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(fmt);
        }
    }
    return true;
}

void styleDocument(QTextDocument &doc)
{
    doc.setDefaultFont(bodyFont(10.5));
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const int level = b.blockFormat().headingLevel();
        QTextCursor c(b);
        QTextBlockFormat bf = b.blockFormat();
        if (level > 0) {
            bf.setTopMargin(level == 1 ? 28 : 14);
            bf.setBottomMargin(6);
            c.setBlockFormat(bf);
            c.select(QTextCursor::BlockUnderCursor);
            QTextCharFormat cf;
            cf.setFontPointSize(level == 1 ? 20 : level == 2 ? 14 : 11.5);
            cf.setForeground(QColor(0, 0, 110));
            c.mergeCharFormat(cf);
        } else {
            bf.setBottomMargin(5);
            bf.setLineHeight(115, QTextBlockFormat::ProportionalHeight);
            c.setBlockFormat(bf);
        }
    }
}

// Where a block's first line begins, or its last line ends, in the laid-out
// document.
double lineEdge(const QTextDocument &doc, const QTextBlock &b, bool lastBottom)
{
    const QRectF r = doc.documentLayout()->blockBoundingRect(b);
    const QTextLayout *l = b.layout();
    if (!l || l->lineCount() == 0)
        return lastBottom ? r.bottom() : r.top();
    if (!lastBottom)
        return r.top() + l->lineAt(0).y();
    const QTextLine last = l->lineAt(l->lineCount() - 1);
    return r.top() + last.y() + last.height();
}

// No paragraph runs over a page break, and no heading stands alone at the foot
// of a page. A paragraph split by the layout was drawn on both pages (clipped
// out of sight on one, but searched and copied twice), and a heading belongs
// with the text or picture it heads. Either moves to the next page, one at a
// time, until the pages hold still.
void keepBlocksWhole(QTextDocument &doc, double pageHeight)
{
    const auto pageOf = [pageHeight](double y) { return int(y / pageHeight); };
    for (int moves = 0; moves < 500; ++moves) {
        doc.pageCount(); // the layout goes on lazily; counting the pages finishes it
        bool moved = false;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            QTextBlockFormat bf = b.blockFormat();
            if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                continue;
            // The layout lets a line's leading reach over the break, and that
            // line is then drawn on both pages.
            const int first = pageOf(lineEdge(doc, b, false));
            const bool split = pageOf(lineEdge(doc, b, true) - 0.01) > first;
            const bool orphan =
                bf.headingLevel() > 0 && b.next().isValid() && pageOf(lineEdge(doc, b.next(), false)) > first;
            if (!split && !orphan)
                continue;
            bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(b).setBlockFormat(bf);
            // What a heading heads may have been moved on its own before.
            if (orphan) {
                QTextBlockFormat next = b.next().blockFormat();
                next.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
                QTextCursor(b.next()).setBlockFormat(next);
            }
            moved = true;
            break;
        }
        if (!moved)
            return;
    }
}

QList<Heading> headings(const QTextDocument &doc, double pageHeight)
{
    QList<Heading> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const int level = b.blockFormat().headingLevel();
        if (level < 1 || level > 2)
            continue;
        const QRectF r = doc.documentLayout()->blockBoundingRect(b);
        // A heading's top margin may reach back over the page break.
        const double top = r.top() + b.blockFormat().topMargin();
        out.append({level, b.text().trimmed(), int(top / pageHeight)});
    }
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("out"), QString(), QStringLiteral("FILE")},
                       {QStringLiteral("version"), QString(), QStringLiteral("TEXT")},
                       {QStringLiteral("images"), QString(), QStringLiteral("DIR")}});
    parser.process(app);
    const QStringList chapters = parser.positionalArguments();
    if (!parser.isSet(QStringLiteral("out")) || chapters.isEmpty())
        return fail(
            QStringLiteral("usage: pontar-guide-pdf --out FILE --version TEXT --images DIR chapter.md..."));

    QString markdown;
    for (const QString &path : chapters) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1").arg(path));
        markdown += QString::fromUtf8(f.readAll()) + QStringLiteral("\n\n");
    }

    const QString outPath = parser.value(QStringLiteral("out"));
    const QString tmpPath = outPath + QStringLiteral(".tmp");
    QPdfWriter writer(tmpPath);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    writer.setResolution(300);
    writer.setTitle(GuideTitle);
    writer.setCreator(QStringLiteral("Pontar"));

    const QSizeF page(210 * MmToPx, 297 * MmToPx);
    const double margin = 20 * MmToPx;
    const QRectF body(margin, 28 * MmToPx, page.width() - 2 * margin,
                      page.height() - 28 * MmToPx - 22 * MmToPx);

    QTextDocument doc;
    doc.setMarkdown(markdown);
    doc.setDocumentMargin(0);
    doc.setPageSize(body.size());
    styleDocument(doc);
    QString missing;
    if (!fitImages(doc, parser.value(QStringLiteral("images")), body.width(), missing))
        return fail(QStringLiteral("picture not found: %1").arg(missing));
    doc.documentLayout(); // lays the document out on its pages
    keepBlocksWhole(doc, body.height());
    const int bodyPages = doc.pageCount();
    const QList<Heading> toc = headings(doc, body.height());

    // Table of contents: its length decides the page numbers it shows.
    const QFont tocFont = bodyFont(10.5);
    const QFont tocBold = bodyFont(10.5, true);
    const double tocLine = QFontMetricsF(tocFont).height() * 1.55;
    const double tocTop = body.top() + 20 * MmToPx;
    const int perFirst = int((body.bottom() - tocTop) / tocLine);
    const int perNext = int(body.height() / tocLine);
    const int tocPages =
        toc.size() <= perFirst ? 1 : 1 + (int(toc.size()) - perFirst + perNext - 1) / perNext;
    const int firstBodyPage = 1 + tocPages + 1; // 1-based: title page, contents, body
    const int totalPages = 1 + tocPages + bodyPages;

    QPainter p(&writer);
    p.scale(writer.resolution() / LayoutDpi, writer.resolution() / LayoutDpi);

    auto frame = [&](int pageNo, const QString &right) {
        p.save();
        p.setFont(bodyFont(8.5));
        p.setPen(QColor(80, 80, 80));
        const double headerY = 16 * MmToPx;
        p.drawText(QRectF(margin, headerY - 12, body.width(), 14), Qt::AlignLeft | Qt::AlignBottom,
                   GuideTitle);
        p.drawText(QRectF(margin, headerY - 12, body.width(), 14), Qt::AlignRight | Qt::AlignBottom, right);
        p.drawLine(QPointF(margin, headerY + 4), QPointF(page.width() - margin, headerY + 4));
        const double footerY = page.height() - 13 * MmToPx;
        p.drawText(QRectF(margin, footerY, body.width(), 14), Qt::AlignHCenter,
                   QStringLiteral("%1 / %2").arg(pageNo).arg(totalPages));
        p.restore();
    };

    // Title page.
    p.setPen(QColor(0, 0, 110));
    p.setFont(bodyFont(34, true));
    p.drawText(QRectF(0, page.height() * 0.30, page.width(), 60), Qt::AlignHCenter, QStringLiteral("Pontar"));
    p.setFont(bodyFont(18));
    p.drawText(QRectF(0, page.height() * 0.30 + 70, page.width(), 40), Qt::AlignHCenter,
               QStringLiteral("Felhasználói kézikönyv"));
    p.setPen(Qt::black);
    p.setFont(bodyFont(12));
    p.drawText(QRectF(0, page.height() * 0.30 + 130, page.width(), 30), Qt::AlignHCenter,
               QStringLiteral("NEAK fogászati minőségi indikátorok (I01–I04) a Dentora adataiból"));
    p.drawText(QRectF(0, page.height() * 0.30 + 170, page.width(), 30), Qt::AlignHCenter,
               QStringLiteral("%1 verzió").arg(parser.value(QStringLiteral("version"))));
    p.setFont(bodyFont(10));
    p.drawText(QRectF(0, page.height() - 40 * MmToPx, page.width(), 30), Qt::AlignHCenter,
               QStringLiteral("MERIDON Informatika Kft."));

    // Contents.
    int pageNo = 2;
    writer.newPage();
    frame(pageNo, QStringLiteral("Tartalom"));
    p.setFont(bodyFont(20));
    p.setPen(QColor(0, 0, 110));
    p.drawText(QRectF(body.left(), body.top(), body.width(), 40), Qt::AlignLeft, QStringLiteral("Tartalom"));
    double y = tocTop;
    for (const Heading &h : toc) {
        if (y + tocLine > body.bottom()) {
            writer.newPage();
            frame(++pageNo, QStringLiteral("Tartalom"));
            y = body.top();
        }
        p.setPen(Qt::black);
        p.setFont(h.level == 1 ? tocBold : tocFont);
        const double indent = h.level == 1 ? 0 : 8 * MmToPx;
        const QString number = QString::number(firstBodyPage + h.bodyPage);
        const QRectF line(body.left() + indent, y, body.width() - indent, tocLine);
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, h.text);
        p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, number);
        // Dotted leader between the title and its page number.
        const QFontMetricsF fm(p.font());
        const double from = line.left() + fm.horizontalAdvance(h.text) + 6;
        const double to = line.right() - fm.horizontalAdvance(number) - 6;
        p.setPen(QPen(QColor(150, 150, 150), 0.8, Qt::DotLine));
        if (to > from)
            p.drawLine(QPointF(from, line.center().y() + 4), QPointF(to, line.center().y() + 4));
        y += tocLine;
    }

    // Body pages, each with the chapter it is in.
    for (int i = 0; i < bodyPages; ++i) {
        writer.newPage();
        QString chapter;
        for (const Heading &h : toc)
            if (h.level == 1 && h.bodyPage <= i)
                chapter = h.text;
        frame(firstBodyPage + i, chapter);
        p.save();
        p.translate(body.left(), body.top() - i * body.height());
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = QRectF(0, i * body.height(), body.width(), body.height());
        ctx.palette.setColor(QPalette::Text, Qt::black);
        p.setClipRect(ctx.clip);
        doc.documentLayout()->draw(&p, ctx);
        p.restore();
    }
    p.end();

    QFile::remove(outPath);
    if (!QFile::rename(tmpPath, outPath))
        return fail(QStringLiteral("cannot write %1").arg(outPath));
    return 0;
}
