#include "TestSupport.h"
#include "ToolRun.h"

#include "app/uPontar_Main.h"
#include "data/platform/AppDir.h"
#include "data/platform/Shell.h"
#include "refresh/Refresher.h"
#include "ui/MessageBox.h"
#include "ui_uPontar_Main.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

// A file that cannot be opened reads as empty, so callers have to check that they got something.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Brings source literals and Markdown to one form. Escapes still written as backslash and letter
// become blanks, and runs of white space shrink to one, so a sentence wrapped in the guide matches
// the unbroken one in the source.
QString normalized(QString text)
{
    text.replace(QLatin1String("\\r"), QLatin1String(" ")).replace(QLatin1String("\\n"), QLatin1String(" "));
    return text.simplified();
}

struct Token
{
    enum Kind { Word, Text, Punct } kind;
    QString text;
};

// Enough of C++ for the message texts: words, string literals (escapes kept
// as written), punctuation; comments dropped.
QList<Token> tokenize(const QString &src)
{
    QList<Token> out;
    for (qsizetype i = 0; i < src.size();) {
        const QChar c = src.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (src.mid(i, 2) == QLatin1String("//")) {
            i = src.indexOf(QLatin1Char('\n'), i);
            // A comment that runs to the end of the source ends the scan. Otherwise i stays on the
            // line break, which the next round skips as white space.
            if (i < 0)
                break;
        } else if (src.mid(i, 2) == QLatin1String("/*")) {
            i = src.indexOf(QLatin1String("*/"), i);
            if (i < 0)
                break;
            i += 2;
        } else if (c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            // A backslash takes the next character with it, so an escaped quote does not end the
            // literal.
            while (j < src.size() && src.at(j) != QLatin1Char('"'))
                j += src.at(j) == QLatin1Char('\\') ? 2 : 1;
            out.append({Token::Text, src.mid(i + 1, j - i - 1)});
            i = j + 1;
        } else if (c == QLatin1Char('\'')) {
            // Character literals give no token, but they must be skipped as a whole: a '"' would
            // otherwise open a string and swallow the code after it.
            qsizetype j = i + 1;
            while (j < src.size() && src.at(j) != QLatin1Char('\''))
                j += src.at(j) == QLatin1Char('\\') ? 2 : 1;
            i = j + 1;
        } else if (c.isLetterOrNumber() || c == QLatin1Char('_')) {
            qsizetype j = i;
            while (j < src.size() && (src.at(j).isLetterOrNumber() || src.at(j) == QLatin1Char('_')))
                ++j;
            out.append({Token::Word, src.mid(i, j - i)});
            i = j;
        } else {
            // Punctuation is cut into single characters, so a double colon arrives as two tokens;
            // scan() tests for both.
            out.append({Token::Punct, QString(c)});
            ++i;
        }
    }
    return out;
}

// From a '(' or '{' at open, the index of its partner.
qsizetype closing(const QList<Token> &t, qsizetype open)
{
    // Only brackets of the kind found at open are counted, and those inside string literals are
    // ignored because they are not Punct tokens.
    const QString o = t.at(open).text,
                  c = o == QLatin1String("(") ? QStringLiteral(")") : QStringLiteral("}");
    int depth = 0;
    for (qsizetype i = open; i < t.size(); ++i) {
        if (t.at(i).kind != Token::Punct)
            continue;
        if (t.at(i).text == o)
            ++depth;
        else if (t.at(i).text == c && --depth == 0)
            return i;
    }
    // With no partner the last index is returned, which keeps the ranges the callers cut out
    // within the list.
    return t.size() - 1;
}

struct SourceMessages
{
    // A name defined more than once keeps the tokens inserted last.
    QHash<QString, QList<Token>> definitions; // constant or text function -> its tokens
    QList<QList<Token>> calls;                // arguments of every message box call
};

void scan(const QString &path, SourceMessages &m)
{
    const QList<Token> t = tokenize(readText(path));
    // Gives false beyond the end of the tokens, so the checks below can look ahead freely.
    auto punct = [&](qsizetype i, const char *p) {
        return i < t.size() && t.at(i).kind == Token::Punct && t.at(i).text == QLatin1String(p);
    };
    for (qsizetype i = 0; i + 1 < t.size(); ++i) {
        if (t.at(i).kind != Token::Word)
            continue;
        const QString &w = t.at(i).text;
        // The program's texts are named constants and functions in CamelCase.
        if (w.at(0).isUpper() && i > 0 && t.at(i - 1).text == QLatin1String("QString")) {
            if (punct(i + 1, "=")) {
                qsizetype end = i + 2;
                while (end < t.size() && !punct(end, ";"))
                    ++end;
                m.definitions.insert(w, t.mid(i + 2, end - i - 2));
            } else if (punct(i + 1, "(")) {
                // The body has to follow the parameter list directly. A mere declaration has a
                // semicolon there and is passed over, so it cannot replace the definition.
                qsizetype body = closing(t, i + 1) + 1;
                if (punct(body, "{"))
                    m.definitions.insert(w, t.mid(body, closing(t, body) - body));
            }
        }
        if (w == QLatin1String("MessageBox") && punct(i + 1, ":") && punct(i + 2, ":") && i + 4 < t.size() &&
            QStringList{QStringLiteral("warning"), QStringLiteral("error"), QStringLiteral("question"),
                        QStringLiteral("show")}
                .contains(t.at(i + 3).text) &&
            punct(i + 4, "(")) {
            // Cuts out what lies between the brackets. With MessageBox at index 10, "(" is at 14
            // and ")" at 20, so five tokens from 15 to 19 are taken.
            m.calls.append(t.mid(i + 5, closing(t, i + 4) - i - 5));
        }
    }
}

// Gathers the literals among the tokens and follows known names into their definitions, at most
// three levels deep, which also ends the search when a definition names itself. Adjacent literals
// stay separate texts, so a sentence split over two of them is looked up as two pieces.
void collect(const SourceMessages &m, const QList<Token> &tokens, QStringList &texts, int depth = 0)
{
    for (const Token &tok : tokens) {
        if (tok.kind == Token::Text)
            texts << tok.text;
        else if (tok.kind == Token::Word && depth < 3 && m.definitions.contains(tok.text))
            collect(m, m.definitions.value(tok.text), texts, depth + 1);
    }
}

// Every piece of text a message box can show, split where the program fills in
// a value or breaks a line.
QStringList messagePieces()
{
    SourceMessages m;
    QDirIterator it(QStringLiteral(PONTAR_SOURCE_DIR "/src"),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        scan(it.next(), m);
    // Resolving starts after the last file was scanned, because a call may use a constant whose
    // definition is found later than the call.
    QStringList texts;
    for (const QList<Token> &call : m.calls)
        collect(m, call, texts);
    QStringList pieces;
    // Matches line breaks as they are written in the source and place markers. "Biztosan törli
    // a(z) %1 csoportot?" is cut into "Biztosan törli a(z)" and "csoportot?".
    static const QRegularExpression split(QStringLiteral(R"((\\r|\\n|%\d)+)"));
    // A piece needs two letters in a row, which drops leftovers such as a lone colon or full stop.
    static const QRegularExpression letter(QStringLiteral("[[:alpha:]]{2}"));
    for (const QString &text : texts)
        for (const QString &piece : text.split(split))
            if (piece.contains(letter) && !pieces.contains(normalized(piece)))
                pieces << normalized(piece);
    return pieces;
}

QStringList guideFiles()
{
    QDir dir(QStringLiteral(PONTAR_SOURCE_DIR "/docs/guide"));
    QStringList out;
    for (const QString &name : dir.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name))
        out << dir.filePath(name);
    return out;
}

QString run(const QString &program, const QStringList &args)
{
    const ToolRun r = runTool(program, args);
    return r.exitCode == 0 ? r.outText() : QString();
}

} // namespace

class TestGuide : public QObject
{
    Q_OBJECT

private slots:
    void everyMessageIsExplainedInTheTroubleshootingChapter()
    {
        const QStringList pieces = messagePieces();
        // The scan must see the program's messages, or the check below proves nothing.
        for (const char *known : {"Hibás jelszó!", "Programindítási hiba", "Biztosan törli a(z)",
                                  "Az új verzió ellenőrzése nem sikerült, valószínűleg Internet kapcsolódási "
                                  "probléma miatt.",
                                  "oldalról, és másolja be a Dentora program könyvtárába!"})
            QVERIFY2(pieces.contains(QString::fromUtf8(known)), known);

        QString chapter;
        for (const QString &f : guideFiles())
            if (f.contains(QLatin1String("hibauzenetek")))
                chapter = normalized(readText(f));
        // Empty means that the chapter was not found by its file name or could not be read.
        QVERIFY(!chapter.isEmpty());
        // Missing pieces are collected first, so one failing run names them all.
        QStringList missing;
        for (const QString &piece : pieces)
            if (!chapter.contains(piece))
                missing << piece;
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in the guide: ") + missing.join(" | ")));
    }

    void thePdfHasEveryChapterAndThePictures()
    {
        // The dash sends the text to standard output. Joining the lines lets a chapter title be
        // found even where the PDF wraps it.
        const QString text =
            run(QStringLiteral("pdftotext"), {QStringLiteral(PONTAR_GUIDE_PDF), QStringLiteral("-")})
                .simplified();
        QVERIFY2(!text.isEmpty(), "pdftotext could not read " PONTAR_GUIDE_PDF);
        // A set, so a picture used in several places is counted once.
        QSet<QString> pictures;
        int chapters = 0;
        static const QRegularExpression picture(QStringLiteral(R"(!\[[^\]]*\]\(([^)]+)\))"));
        for (const QString &f : guideFiles()) {
            const QString md = readText(f);
            for (const QString &line : md.split(QLatin1Char('\n'))) {
                if (line.startsWith(QLatin1String("# "))) {
                    ++chapters;
                    // Once in the contents, once over the chapter.
                    QVERIFY2(text.count(line.mid(2).simplified()) >= 2, qPrintable(line));
                }
            }
            for (auto m = picture.globalMatch(md); m.hasNext();)
                pictures.insert(m.next().captured(1));
        }
        // A lower limit, since the loop above would pass without checking anything if no chapter
        // were found.
        QVERIFY(chapters >= 8);
        QVERIFY(text.contains(QStringLiteral("Tartalom")));
        QVERIFY(text.contains(QStringLiteral("1.1 verzió")));

        // pdfimages lists one line per picture after a two-line heading.
        const QStringList images =
            run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), QStringLiteral(PONTAR_GUIDE_PDF)})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // If pdfimages fails the list is empty, and 0 - 2 is below any number of pictures, so the
        // test fails as it should.
        QVERIFY(images.size() - 2 >= pictures.size());
        QVERIFY(pictures.size() >= 8);
    }

    // A paragraph that runs over a page break was drawn whole on both pages and
    // clipped: invisible twice, but found twice by search and copy.
    void noTextIsDoubledAtAPageBreak()
    {
        // The layout option keeps the lines as they stand on the page, which is what the
        // comparison of neighbouring pages works on.
        const QString text =
            run(QStringLiteral("pdftotext"),
                {QStringLiteral("-layout"), QStringLiteral(PONTAR_GUIDE_PDF), QStringLiteral("-")});
        QVERIFY2(!text.isEmpty(), "pdftotext could not read " PONTAR_GUIDE_PDF);
        static const QRegularExpression pageNumber(QStringLiteral(R"(^\d+ / \d+$)"));
        // Leaves the lines that should not appear on two pages running. Those under 20 characters
        // are dropped, as short lines can repeat by chance.
        const auto bodyLines = [](const QString &page) {
            QSet<QString> lines;
            for (const QString &raw : page.split(QLatin1Char('\n'))) {
                const QString line = raw.simplified();
                // The running header names the chapter on every page.
                if (line.size() >= 20 &&
                    !line.startsWith(QStringLiteral("Pontar – Felhasználói kézikönyv")) &&
                    !pageNumber.match(line).hasMatch())
                    lines.insert(line);
            }
            return lines;
        };
        // pdftotext ends each page with a form feed, so the last part is empty and matches
        // nothing.
        const QStringList pages = text.split(QLatin1Char('\f'));
        QVERIFY(pages.size() > 10);
        QStringList doubled;
        for (qsizetype i = 0; i + 1 < pages.size(); ++i) {
            QSet<QString> both = bodyLines(pages.at(i));
            both.intersect(bodyLines(pages.at(i + 1)));
            // Pages are counted from 1 in the report: a line found at indexes 2 and 3 is given as
            // "3/4: " and its text.
            for (const QString &line : both)
                doubled << QStringLiteral("%1/%2: %3").arg(i + 1).arg(i + 2).arg(line);
        }
        QVERIFY2(doubled.isEmpty(), qPrintable(doubled.join(QStringLiteral(" | "))));
    }

    void documentationButtonOpensTheGuide_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("next to the program") << false;
        QTest::newRow("installed, in the data folder") << true;
    }

    void documentationButtonOpensTheGuide()
    {
        QFETCH(bool, installed);
        TestSeams seams;
        QString expected = QStringLiteral(PONTAR_GUIDE_PDF);
        if (installed) {
            // root/bin holds the program, root/share/pontar the guide.
            QVERIFY(QDir().mkpath(seams.dir() + QStringLiteral("bin")));
            QVERIFY(QDir().mkpath(seams.dir() + QStringLiteral("share/pontar")));
            expected = seams.dir() + QStringLiteral("share/pontar/Pontar.pdf");
            QVERIFY(QFile::copy(QStringLiteral(PONTAR_GUIDE_PDF), expected));
            AppDir::setOverride(seams.dir() + QStringLiteral("bin"));
        } else {
            AppDir::setOverride(QFileInfo(expected).absolutePath());
        }
        Refresher refresher;
        TfrmMain w(&refresher);
        QTest::mouseClick(w.ui->btnSugo, Qt::LeftButton);
        QVERIFY(MessageBox::shown().isEmpty());
        QCOMPARE(Shell::opened().size(), 1);
        QCOMPARE(QFileInfo(Shell::opened().first()).canonicalFilePath(),
                 QFileInfo(expected).canonicalFilePath());
    }
};

QTEST_MAIN(TestGuide)
#include "test_guide.moc"
