#include "PosixFiles.h"
#include "TestSupport.h"

#include "data/settings/AdminSettings.h"
#include "data/settings/IniFile.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

// "[Kovács Ödön]" / "group1=Felnőtt rendelők,Felnőtt,01|02" / "timer=1 óra" in
// the Windows Hungarian code page, as the earlier program wrote them.
const QByteArray Cp1250File = "[Kov\xe1"
                              "cs \xd6"
                              "d\xf6n]\r\n"
                              "group1=Feln\xf5tt rendel\xf5k,Feln\xf5tt,01|02\r\n"
                              "timer=1 \xf3ra\r\n";

// Opening with WriteOnly truncates, so this replaces the whole file. The data reaches the disk
// when f closes at the end of the function, before the caller goes on to load it.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A file that can't be opened gives the same empty array as an empty file, so compare the result
// with content that isn't empty.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Lets the two enums be used as test data columns, which QtTest stores and fetches by their meta
// type.
Q_DECLARE_METATYPE(IniFile::Encoding)
Q_DECLARE_METATYPE(IniFile::Status)

class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    void lookup_data();
    void lookup();
    void rewrite();
    void garbled_data();
    void garbled();
    void unreadable();
    void encoding_data();
    void encoding();
    void unmappedCharacterInCodePage();
    void updateKeepsWhatWasWrittenMeanwhile();
    void lineEnds_data();
    void lineEnds();
    void keepsWhatItDoesNotUnderstand_data();
    void keepsWhatItDoesNotUnderstand();
    void encodingDecision_data();
    void encodingDecision();
    void specialFiles_data();
    void specialFiles();
    void manyLines_data();
    void manyLines();
    void adminFileReadOncePerStart();
};

void TestIniFile::lookup_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected"); // "<default>" when the key is missing

    QTest::newRow("names without regard to case") << QByteArray("[Anna]\r\nTimer=5 perc\r\n") << "ANNA"
                                                  << "timer"
                                                  << "5 perc";
    QTest::newRow("accented names without regard to case")
        << QByteArray("[Kovács Ödön]\ntimer=x\n") << "KOVÁCS ÖDÖN"
        << "TIMER"
        << "x";
    // Quotes, bars, commas and an apostrophe come back untouched, and a ";" inside a value doesn't
    // start a comment.
    QTest::newRow("value raw") << QByteArray("[A]\ngroup1=A, \"B\" |C,Felnőtt,01|0'2;x\n") << "A"
                               << "group1"
                               << "A, \"B\" |C,Felnőtt,01|0'2;x";
    QTest::newRow("blanks around a value dropped") << QByteArray("[A]\ntimer =  5 perc  \n") << "a"
                                                   << "timer"
                                                   << "5 perc";
    // An empty value must not fall back to the default, and hasKey() must report the key as
    // present.
    QTest::newRow("empty value is a value") << QByteArray("[A]\ntimer=\n") << "A"
                                            << "timer"
                                            << "";
    QTest::newRow("missing key") << QByteArray("[A]\ntimer=x\n") << "A"
                                 << "details"
                                 << "<default>";
    QTest::newRow("missing section") << QByteArray("[A]\ntimer=x\n") << "B"
                                     << "timer"
                                     << "<default>";
    // "[]" is a section of its own whose name is empty. The lookup must give its "a" and not the
    // "b" that stands first in the file.
    QTest::newRow("empty-named section") << QByteArray("[Anna]\ntimer=b\n[]\ntimer=a\n") << ""
                                         << "timer"
                                         << "a";
    // Without a "[]" header the empty name matches nothing; it must not act as a wildcard that
    // finds Anna's timer.
    QTest::newRow("empty name not another section") << QByteArray("[Anna]\ntimer=b\n") << ""
                                                    << "timer"
                                                    << "<default>";
    // "K" and "k" are the same key, and the earlier line wins.
    QTest::newRow("first of a repeated key") << QByteArray("[A]\nk=1\nK=2\n") << "A"
                                             << "k"
                                             << "1";
}

void TestIniFile::lookup()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    IniFile ini;
    QVERIFY(ini.loadBytes(content));
    // The marker "<default>" serves both as the fallback passed in and as the sign that hasKey()
    // should be false, so no row can use it as a real value.
    QCOMPARE(ini.value(section, key, QStringLiteral("<default>")), expected);
    QCOMPARE(ini.hasKey(section, key), expected != QLatin1String("<default>"));
}

void TestIniFile::rewrite()
{
    // Erasing a section takes all of it, whatever the case of its header; the
    // empty-named section keeps its "[]" header, so the earlier program and the
    // next load still find it.
    IniFile ini;
    QVERIFY(ini.loadBytes("[Bela]\r\ntimer=1 perc\r\n"
                          "[anna]\r\ngroup1=A,Felnőtt,01\r\ntimer=2 perc\r\n"
                          "[]\r\ntimer=5 perc\r\n"));
    // Matches "[anna]" and removes the header with both of its keys.
    ini.eraseSection(QStringLiteral("ANNA"));
    // Anna's section is gone by now, so a new one is added at the end, spelled as given here and
    // not as in the old header.
    ini.setValue(QStringLiteral("Anna"), QStringLiteral("timer"), QStringLiteral("30 mp"));
    ini.setValue(QString(), QStringLiteral("details"), QStringLiteral("Lista 2."));
    // Finds the existing "timer" line and keeps its spelling. CR and LF each become a blank, so
    // "line\r\nbreak" is stored as "line  break" with two blanks; a raw line break would split the
    // value into a second line.
    ini.setValue(QStringLiteral("Bela"), QStringLiteral("TIMER"), QStringLiteral("line\r\nbreak"));

    // A blank line is put only before the newly added section. "[Bela]" and "[]" had none between
    // them and get none.
    QCOMPARE(ini.toBytes(), QByteArray("[Bela]\r\ntimer=line  break\r\n"
                                       "[]\r\ntimer=5 perc\r\ndetails=Lista 2.\r\n\r\n"
                                       "[Anna]\r\ntimer=30 mp\r\n"));
    QCOMPARE(ini.sections(), QStringList({"Bela", "", "Anna"}));
    QVERIFY(!ini.hasKey(QStringLiteral("Anna"), QStringLiteral("group1")));
}

void TestIniFile::garbled_data()
{
    QTest::addColumn<QByteArray>("content");

    // The length is given because the literal starts with NUL bytes; without it the array would
    // end at the first one and be empty.
    QTest::newRow("binary") << QByteArray("[A]\ntimer=5 perc\n") + QByteArray("\0\0\x7f\x10", 4);
    QTest::newRow("control character") << QByteArray("[A]\ntimer=5\x02perc\n");
    QTest::newRow("control character, CR line ends") << QByteArray("[A]\rtimer=5\x02perc\r");
}

// One bad byte condemns the whole file: no section is offered, update() refuses although its
// callback asks for a save, and the bytes on disk stay as they were.
void TestIniFile::garbled()
{
    QFETCH(QByteArray, content);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pontar.ini"));
    writeFile(path, content);

    IniFile ini;
    QCOMPARE(ini.load(path), IniFile::Status::Garbled);
    QVERIFY(ini.sections().isEmpty());
    QVERIFY(!IniFile::update(path, [](IniFile &i) {
        i.setValue(QStringLiteral("A"), QStringLiteral("timer"), QStringLiteral("1 perc"));
        return true;
    }));
    QCOMPARE(readFile(path), content);
}

void TestIniFile::unreadable()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pontar.ini"));
    IniFile ini;
    // Missing and Unreadable are told apart: first there is nothing at the path, then a folder
    // stands there. The same object is loaded twice, so the second status must replace the first.
    QCOMPARE(ini.load(path), IniFile::Status::Missing);

    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("pontar.ini")));
    QCOMPARE(ini.load(path), IniFile::Status::Unreadable);
    // The callback returns true, so the refusal comes from the unreadable path and not from a lack
    // of changes. The folder must still be there afterwards.
    QVERIFY(!IniFile::update(path, [](IniFile &) { return true; }));
    QVERIFY(QFileInfo(path).isDir());
}

void TestIniFile::encoding_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<IniFile::Encoding>("encoding");
    QTest::addColumn<QByteArray>("written"); // after "[X]" / "k=Gyermek ű" is added

    const QByteArray utf8 =
        QStringLiteral("[Kovács Ödön]\r\ngroup1=Felnőtt rendelők,Felnőtt,01|02\r\ntimer=1 óra\r\n").toUtf8();
    // Begins with a line break because a save puts a blank line before a new section.
    const QByteArray added = QStringLiteral("\r\n[X]\r\nk=Gyermek ű\r\n").toUtf8();

    QTest::newRow("Windows-1250") << Cp1250File << IniFile::Encoding::Windows1250
                                  << Cp1250File + QByteArray("\r\n[X]\r\nk=Gyermek \xfb\r\n");
    QTest::newRow("UTF-8") << utf8 << IniFile::Encoding::Utf8 << utf8 + added;
    // The signature must not become part of the first header, or the section would not be found,
    // and it must still lead the file after the save.
    QTest::newRow("UTF-8 with signature") << QByteArray("\xef\xbb\xbf") + utf8 << IniFile::Encoding::Utf8
                                          << QByteArray("\xef\xbb\xbf") + utf8 + added;

    // The encoder writes no byte order mark by default, so the bytes ff fe are put in front by
    // hand. The added part is encoded without one, as it lands in the middle of the file.
    QStringEncoder utf16(QStringConverter::Utf16LE);
    const QByteArray utf16File = QByteArray("\xff\xfe") + QByteArray(utf16(QString::fromUtf8(utf8)));
    QTest::newRow("UTF-16 with signature")
        << utf16File << IniFile::Encoding::Utf16Le << utf16File + QByteArray(utf16(QString::fromUtf8(added)));
}

void TestIniFile::encoding()
{
    QFETCH(QByteArray, content);
    QFETCH(IniFile::Encoding, encoding);
    QFETCH(QByteArray, written);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pontar.ini"));
    writeFile(path, content);

    IniFile ini;
    QCOMPARE(ini.load(path), IniFile::Status::Read);
    QCOMPARE(ini.encoding(), encoding);
    // From here on the expected text is the same for every row, whatever the encoding on disk.
    QCOMPARE(ini.sections(), QStringList{QStringLiteral("Kovács Ödön")});
    QCOMPARE(ini.value(QStringLiteral("kovács ödön"), QStringLiteral("group1")),
             QStringLiteral("Felnőtt rendelők,Felnőtt,01|02"));
    QCOMPARE(ini.value(QStringLiteral("Kovács Ödön"), QStringLiteral("timer")), QStringLiteral("1 óra"));

    // The new section has to be saved in the encoding the file was read in. The "ű" is the single
    // byte fb in Windows-1250 but two bytes in UTF-8, so the wrong choice shows in the comparison.
    QVERIFY(IniFile::update(path, [](IniFile &i) {
        i.setValue(QStringLiteral("X"), QStringLiteral("k"), QStringLiteral("Gyermek ű"));
        return true;
    }));
    QCOMPARE(readFile(path), written);
}

void TestIniFile::unmappedCharacterInCodePage()
{
    // As with the profile functions, a character the code page lacks becomes "?".
    IniFile ini;
    // Loading is what sets the code page here. It stays in force after the only section is erased,
    // so the new text is still written as Windows-1250.
    QVERIFY(ini.loadBytes(Cp1250File));
    ini.eraseSection(QStringLiteral("Kovács Ödön"));
    ini.setValue(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("ő漢ű"));
    // "ő" becomes f5 and "ű" becomes fb, with "?" between them. No blank line comes first, as
    // nothing stands before the section.
    QCOMPARE(ini.toBytes(), QByteArray("[A]\r\nk=\xf5?\xfb\r\n"));
}

void TestIniFile::updateKeepsWhatWasWrittenMeanwhile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pontar.ini"));
    writeFile(path, "[A]\r\nk=1\r\n");
    const IniFile stale = IniFile::read(path);

    // Plays another program that adds "[B]" after the first reading. update() must start from the
    // file as it is now; saving from the earlier copy would lose "[B]".
    writeFile(path, "[A]\r\nk=1\r\n\r\n[B]\r\nk=2\r\n");
    QVERIFY(IniFile::update(path, [](IniFile &i) {
        i.setValue(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("3"));
        return true;
    }));
    QCOMPARE(readFile(path), QByteArray("[A]\r\nk=3\r\n\r\n[B]\r\nk=2\r\n"));
    // The earlier copy is independent of the file and doesn't change with it.
    QCOMPARE(stale.sections(), QStringList{QStringLiteral("A")});

    // Nothing to change: the file is not written at all.
    writeFile(path, "[A]\nk=1\n");
    // Having nothing to change still counts as success. The LF line ends reveal a needless write,
    // since a save would turn them into CRLF.
    QVERIFY(IniFile::update(path, [](IniFile &) { return false; }));
    QCOMPARE(readFile(path), QByteArray("[A]\nk=1\n"));
}

void TestIniFile::lineEnds_data()
{
    QTest::addColumn<QByteArray>("end");
    QTest::newRow("CRLF") << QByteArray("\r\n");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CR") << QByteArray("\r");
}

void TestIniFile::lineEnds()
{
    // Every line is a line whatever ends it, so nothing hides in one long line
    // and a save keeps each line of another section.
    QFETCH(QByteArray, end);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pontar.ini"));
    // "megjegyzes" has no "=" and so is no key, yet it must come through the save as a line.
    writeFile(path, "[Anna]" + end + "timer=1 perc" + end + "megjegyzes" + end + "[Bela]" + end +
                        "timer=2 perc" + end);

    IniFile ini;
    QCOMPARE(ini.load(path), IniFile::Status::Read);
    QCOMPARE(ini.sections(), QStringList({"Anna", "Bela"}));
    QCOMPARE(ini.value(QStringLiteral("Anna"), QStringLiteral("timer")), QStringLiteral("1 perc"));
    QVERIFY(IniFile::update(path, [](IniFile &i) {
        i.eraseSection(QStringLiteral("Bela"));
        i.setValue(QStringLiteral("Bela"), QStringLiteral("timer"), QStringLiteral("5 perc"));
        return true;
    }));
    // A save writes CRLF throughout, whichever line end was read, and sets the rewritten section
    // off with a blank line.
    QCOMPARE(readFile(path),
             QByteArray("[Anna]\r\ntimer=1 perc\r\nmegjegyzes\r\n\r\n[Bela]\r\ntimer=5 perc\r\n"));

    // A control character is found on any line.
    writeFile(path, "[Anna]" + end + "timer=\x01" + end);
    QCOMPARE(ini.load(path), IniFile::Status::Garbled);
}

void TestIniFile::keepsWhatItDoesNotUnderstand_data()
{
    QTest::addColumn<QByteArray>("kept"); // the part before the section that is rewritten
    QTest::addColumn<QString>("annaTimer");

    QTest::newRow("line without = in another section")
        << QByteArray("[Anna]\r\nvalami\r\ntimer=1 perc\r\n") << "1 perc";
    QTest::newRow("text after ] of a header")
        << QByteArray("[Anna] ; Kovács Anna\r\ntimer=1 perc\r\n") << "1 perc";
    // The "5 perc" above the first header belongs to no named section, so Anna's own timer must be
    // found instead.
    QTest::newRow("key above the first section")
        << QByteArray("timer=5 perc\r\n[Anna]\r\ntimer=1 perc\r\n") << "1 perc";
    QTest::newRow("header not closed") << QByteArray("[Anna\r\ntimer=1 perc\r\n") << "<none>";
    QTest::newRow("empty key") << QByteArray("[Anna]\r\n=5 perc\r\ntimer=1 perc\r\n") << "1 perc";
    // Blanks around the key don't prevent the lookup, but the save must not tidy them away. This
    // row already ends in blank lines, which the check on the separator below allows for.
    QTest::newRow("comments and blank lines")
        << QByteArray("; Pontar\r\n\r\n[Anna]\r\n# régi\r\n  timer = 1 perc  \r\n\r\n\r\n") << "1 perc";
}

void TestIniFile::keepsWhatItDoesNotUnderstand()
{
    QFETCH(QByteArray, kept);
    QFETCH(QString, annaTimer);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pontar.ini"));
    writeFile(path, kept + "[Bela]\r\ngroup1=B,Gyermek,02\r\ntimer=2 perc\r\n");
    QCOMPARE(
        IniFile::read(path).value(QStringLiteral("anna"), QStringLiteral("timer"), QStringLiteral("<none>")),
        annaTimer);

    QVERIFY(IniFile::update(path, [](IniFile &i) {
        i.eraseSection(QStringLiteral("Bela"));
        i.setValue(QStringLiteral("Bela"), QStringLiteral("timer"), QStringLiteral("5 perc"));
        return true;
    }));
    const QByteArray written = readFile(path);
    // Everything before the rewritten section is compared as raw bytes, including comments, odd
    // spacing and lines that are no keys.
    QVERIFY2(written.startsWith(kept), written.constData());
    // The new section follows after one blank line.
    QByteArray rewritten = written.mid(kept.size());
    if (!kept.endsWith("\r\n\r\n"))
        QVERIFY(rewritten.startsWith("\r\n"));
    // Skips the two bytes of the added line break, unless the kept part already ended in a blank
    // line and none was added. The old group1 must not reappear.
    QCOMPARE(rewritten.mid(kept.endsWith("\r\n\r\n") ? 0 : 2), QByteArray("[Bela]\r\ntimer=5 perc\r\n"));
}

void TestIniFile::encodingDecision_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<IniFile::Status>("status");
    QTest::addColumn<IniFile::Encoding>("encoding");
    QTest::addColumn<QString>("group");

    const QByteArray utf8Group = QStringLiteral("group1=Felnőtt rendelők,Felnőtt,01\r\n").toUtf8();
    // The three "ő" are valid two-byte sequences against a single stray f3, so the file is read as
    // UTF-8. It is still reported as Undecodable because of that one byte.
    QTest::newRow("UTF-8 with one stray byte")
        << QByteArray("[A]\r\n") + utf8Group + "timer=1 \xf3ra\r\n"
        << IniFile::Status::Undecodable << IniFile::Encoding::Utf8 << "Felnőtt rendelők,Felnőtt,01";
    QTest::newRow("UTF-8 signature, then a stray byte")
        << QByteArray("\xef\xbb\xbf[A]\r\n") + utf8Group + "timer=\xf5\r\n"
        << IniFile::Status::Undecodable << IniFile::Encoding::Utf8 << "Felnőtt rendelők,Felnőtt,01";
    // The reverse case: three f5 bytes, which are not valid UTF-8, outweigh the one pair c3 b3, so
    // the code page is chosen.
    QTest::newRow("code page with one UTF-8 character")
        << QByteArray("[A]\r\ngroup1=Feln\xf5tt rendel\xf5k,Feln\xf5tt,01\r\ntimer=1 \xc3\xb3ra\r\n")
        << IniFile::Status::Undecodable << IniFile::Encoding::Windows1250 << "Felnőtt rendelők,Felnőtt,01";
    QTest::newRow("code page throughout")
        << QByteArray("[A]\r\ngroup1=Feln\xf5tt rendel\xf5k,Feln\xf5tt,01\r\n") << IniFile::Status::Read
        << IniFile::Encoding::Windows1250 << "Felnőtt rendelők,Felnőtt,01";
    QTest::newRow("UTF-8 throughout") << QByteArray("[A]\r\n") + utf8Group << IniFile::Status::Read
                                      << IniFile::Encoding::Utf8 << "Felnőtt rendelők,Felnőtt,01";
}

void TestIniFile::encodingDecision()
{
    // Read the way most of the file reads, so that a group keeps its type; a
    // file that decodes cleanly neither way is never written back (the next
    // save would mix two encodings in it).
    QFETCH(QByteArray, content);
    QFETCH(IniFile::Status, status);
    QFETCH(IniFile::Encoding, encoding);
    QFETCH(QString, group);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pontar.ini"));
    writeFile(path, content);
    IniFile ini;
    QCOMPARE(ini.load(path), status);
    QCOMPARE(ini.encoding(), encoding);
    // The group's text must be right even when the status is Undecodable, so a damaged file can
    // still be used for reading.
    QCOMPARE(ini.value(QStringLiteral("A"), QStringLiteral("group1")), group);

    // update() reports the reason for a refusal through its optional last argument; the starting
    // value None would show if it were left unset.
    IniFile::SaveFailure failure = IniFile::SaveFailure::None;
    const bool saved = IniFile::update(
        path,
        [](IniFile &i) {
            i.setValue(QStringLiteral("B"), QStringLiteral("timer"), QStringLiteral("1 perc"));
            return true;
        },
        &failure);
    // The callback asks for a save in every row, so the status alone decides whether one happens.
    QCOMPARE(saved, status == IniFile::Status::Read);
    if (!saved) {
        QCOMPARE(failure, IniFile::SaveFailure::NotUnderstood);
        QCOMPARE(readFile(path), content);
    }
}

// The tests defined below this point run as well: their slots are declared in the class above,
// which is all that QtTest and the moc file need.
QTEST_GUILESS_MAIN(TestIniFile)
#include "test_ini_file.moc"

// Only a plain file is read: a link to /dev/zero would grow without end and a
// pipe would hold the start for ever. Nothing is written over them either.
void TestIniFile::specialFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<IniFile::Status>("status");
    QTest::newRow("link to /dev/zero") << "zero" << IniFile::Status::Unreadable;
    QTest::newRow("pipe without a writer") << "fifo" << IniFile::Status::Unreadable;
    QTest::newRow("folder") << "folder" << IniFile::Status::Unreadable;
    QTest::newRow("link to a plain file") << "link" << IniFile::Status::Read;
    // A link whose target doesn't exist counts as no file at all, not as an unreadable one.
    QTest::newRow("link leading nowhere") << "dangling" << IniFile::Status::Missing;
    // The size is 17 MiB. An oversized file is classed as Garbled, not Unreadable, although each
    // of its characters is harmless.
    QTest::newRow("larger than the limit") << "large" << IniFile::Status::Garbled;
}

void TestIniFile::specialFiles()
{
    QFETCH(QString, kind);
    QFETCH(IniFile::Status, status);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pontar-admin.ini"));
    const QString plain = dir.filePath(QStringLiteral("valodi.ini"));
    writeFile(plain, "[Update]\r\ntimeout=2500\r\n");
    if (kind != QLatin1String("folder") && kind != QLatin1String("large"))
        SKIP_ON_WINDOWS("no pipe or device file, and QFile::link makes a shortcut, not a link");
    if (kind == QLatin1String("zero"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    else if (kind == QLatin1String("fifo"))
        QVERIFY(PosixFiles::makeFifo(path));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(path));
    else if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(plain, path));
    else if (kind == QLatin1String("dangling"))
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("nincs.ini")), path));
    else
        writeFile(path, "[A]\r\nk=" + QByteArray(17 * 1024 * 1024, 'x') + "\r\n");

    IniFile ini;
    QCOMPARE(ini.load(path), status);
    QCOMPARE(ini.value(QStringLiteral("Update"), QStringLiteral("timeout")),
             status == IniFile::Status::Read ? QStringLiteral("2500") : QString());
    IniFile::Status read = IniFile::Status::Read;
    IniFile::read(path, &read);
    QCOMPARE(read, status);
    if (kind != QLatin1String("link") && kind != QLatin1String("dangling"))
        QVERIFY(!IniFile::update(path, [](IniFile &i) {
            i.setValue(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v"));
            return true;
        }));
}

// Bare CRs are lines like any other, read in one pass; a file of more lines
// than any settings file has is not one.
void TestIniFile::manyLines_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<IniFile::Status>("status");
    // 90000 empty lines and two more stay within the line limit, and the key after them must still
    // be found.
    QTest::newRow("ninety thousand bare CRs before a section")
        << QByteArray(90 * 1000, '\r') + "[A]\rk=v\r" << IniFile::Status::Read;
    QTest::newRow("10 MB of bare CRs") << QByteArray(10 * 1000 * 1000, '\r') << IniFile::Status::Garbled;
    // Only about 100 KB, far smaller than the oversized file above, so it is the number of lines
    // and not the size that gets it refused.
    QTest::newRow("a hundred thousand and one LFs")
        << QByteArray(100 * 1000 + 1, '\n') << IniFile::Status::Garbled;
}

void TestIniFile::manyLines()
{
    QFETCH(QByteArray, content);
    QFETCH(IniFile::Status, status);
    // Starts as Missing, a status no row expects, so a loadBytes() that left it unset would fail
    // the comparison.
    IniFile::Status got = IniFile::Status::Missing;
    IniFile ini;
    QCOMPARE(ini.loadBytes(content, &got), status == IniFile::Status::Read);
    QCOMPARE(got, status);
    QCOMPARE(ini.value(QStringLiteral("A"), QStringLiteral("k")),
             status == IniFile::Status::Read ? QStringLiteral("v") : QString());
}

// pontar-admin.ini is read once: a file that has not changed since is not
// read again for the next value, one that has is.
void TestIniFile::adminFileReadOncePerStart()
{
    TestSeams seams;
    const QString path = AdminSettings::filePath();
    writeFile(path, "[Update]\r\ntimeout=2500\r\n");
    QCOMPARE(AdminSettings::updateTimeoutMs(), 2500);
    // Taken before the file is altered, so that the change can be disguised by putting the old
    // time back.
    const QDateTime stamp = QFileInfo(path).lastModified();
    {
        // The same size and time, as if untouched: the first reading stands.
        QFile f(path);
        // ReadWrite doesn't truncate, and the new text is as long as the old one, 2500 against
        // 3500, so the size stays the same.
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.write("[Update]\r\ntimeout=3500\r\n");
        // The bytes must be written out before the time is set; a write left for the closing of
        // the file would give it a new time again.
        QVERIFY(f.flush());
        QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    // The file now says 3500, so 2500 can only come from the first reading. value() must answer
    // from that same reading.
    QCOMPARE(AdminSettings::updateTimeoutMs(), 2500);
    QCOMPARE(AdminSettings::value(QStringLiteral("Update"), QStringLiteral("timeout"), QString()),
             QStringLiteral("2500"));
    // Edited: read again.
    writeFile(path, "[Update]\r\ntimeout=4500\r\n\r\n");
    QCOMPARE(AdminSettings::updateTimeoutMs(), 4500);
    // An explicit reload of an unchanged file must lead to the same value, not to an empty or
    // default one.
    AdminSettings::reload();
    QCOMPARE(AdminSettings::updateTimeoutMs(), 4500);
}
