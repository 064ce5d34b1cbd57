#include "PosixFiles.h"

#include "data/platform/AppDir.h"
#include "data/settings/IniFile.h"
#include "data/settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What a save writes for a section in which none of these keys was set, in file order. Rows append
// it to their group lines, so a changed order fails them as well as a changed value.
const QStringList Defaults{QStringLiteral("timer=5 perc"), QStringLiteral("details=Lista 1."),
                           QStringLiteral("dateformat=11 karakter"), QStringLiteral("quadrant=Q1, Q2")};

// Opened without the Text flag, so the CRLF line ends in the rows reach the disk as typed. The
// file is closed when f goes out of scope, before the code under test opens it.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// An empty array stands for an empty file and also for a path that cannot be opened. failedSave
// relies on this when a directory sits at the path.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The section as "key=value" lines, file order.
QStringList sectionLines(const QString &path, const QString &section)
{
    QStringList lines;
    // Reads through IniFile instead of loadUserSettings, so lines that the loader skips, such as
    // group101, still show up.
    for (const auto &[key, value] : IniFile::read(path).entries(section))
        lines << key + QLatin1Char('=') + value;
    return lines;
}

// Raw file content for groups numbered from 1, each line ending in CRLF. The values match those of
// groupNames, so groupLines(101) on disk can be compared with groupNames(1, 100) after a load.
QByteArray groupLines(int count)
{
    QByteArray out;
    for (int i = 1; i <= count; ++i)
        out += "group" + QByteArray::number(i) + "=G" + QByteArray::number(i) + ",Felnőtt,01\r\n";
    return out;
}

// Both ends are included: groupNames(1, 100) has 100 entries. A last below first gives an empty
// list.
QStringList groupNames(int first, int last)
{
    QStringList out;
    for (int i = first; i <= last; ++i)
        out << QStringLiteral("G%1,Felnőtt,01").arg(i);
    return out;
}

// Numbers the keys by position, whatever the entries are called: A and C become group1=A and
// group2=C. This is the gap-free numbering expected from a save.
QStringList groupKeys(const QStringList &groups)
{
    QStringList out;
    for (int i = 0; i < groups.size(); ++i)
        out << QStringLiteral("group%1=").arg(i + 1) + groups[i];
    return out;
}

bool runningAsRoot()
{
    return PosixFiles::runningAsRoot();
}

} // namespace

// QTest keeps the cells of a data row as meta types; this lets failedSave carry the expected
// failure as a column.
Q_DECLARE_METATYPE(IniFile::SaveFailure)

class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void settingsFileLocation();
    void load_data();
    void load();
    void save_data();
    void save();
    void windows1250File();
    void newFileIsUtf8();
    void failedSave_data();
    void failedSave();
    void twoCopies_data();
    void twoCopies();
    void adopt_data();
    void adopt();
    void itemIndex_data();
    void itemIndex();
    void itemTables();
    void saveFolderSurvivesSettings();
};

void TestSettingsStore::settingsFileLocation()
{
    QTemporaryDir dir;
    AppDir::setOverride(dir.path());
    QCOMPARE(settingsFilePath(), dir.path() + QStringLiteral("/pontar.ini"));
    // The folder is deleted when dir goes out of scope, so the override must not stay for the
    // tests that follow.
    AppDir::setOverride(QString());
}

void TestSettingsStore::load_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<QString>("section");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QStringList>("values"); // timer, details, dateformat, quadrant

    // What missing keys load as, in the order of the values column.
    const QStringList defaults{"5 perc", "Lista 1.", "11 karakter", "Q1, Q2"};

    QTest::newRow("no file") << QByteArray() << "Anna" << QStringList() << defaults;
    QTest::newRow("user without a section") << QByteArray("[Bela]\r\ngroup1=B,Gyermek,01\r\ntimer=1 perc\r\n")
                                            << "Anna" << QStringList() << defaults;
    // Section and key names match in any case: [ANNA] is found as anna, TIMER as timer. The values
    // come back exactly as written.
    QTest::newRow("all keys, any case")
        << QByteArray("[ANNA]\r\nGroup1=A,Felnőtt,01|02\r\nTIMER=1 óra\r\ndetails=Lista 2.\r\n"
                      "dateformat=10 karakter\r\nquadrant=Q2, Q1\r\n")
        << "anna" << QStringList{"A,Felnőtt,01|02"}
        << QStringList{"1 óra", "Lista 2.", "10 karakter", "Q2, Q1"};
    // Groups are read upwards from group1 until a number is missing, so group3 is not reached
    // although it is in the file.
    QTest::newRow("group1 and group3 without group2")
        << QByteArray("[Anna]\r\ngroup1=A,Felnőtt,01\r\ngroup3=C,Gyermek,03\r\n") << "Anna"
        << QStringList{"A,Felnőtt,01"} << defaults;
    // An empty value ends the groups just as a missing key does; group2 is not read.
    QTest::newRow("empty group1 stops at once")
        << QByteArray("[Anna]\r\ngroup1=\r\ngroup2=B,Gyermek,02\r\n") << "Anna" << QStringList() << defaults;
    // At most 100 groups are loaded: G100 is the last one and group101 is left out.
    QTest::newRow("101 groups") << "[Anna]\r\n" + groupLines(101) << "Anna" << groupNames(1, 100) << defaults;
    // A default replaces a missing key, not an empty one: details stays empty while dateformat
    // becomes 11 karakter. The loader does not check values against the item lists either, so 3
    // perc comes through.
    QTest::newRow("unmatched and empty values kept")
        << QByteArray("[Anna]\r\ntimer=3 perc\r\ndetails=\r\n") << "Anna" << QStringList()
        << QStringList{"3 perc", "", "11 karakter", "Q1, Q2"};
    // The empty name is a section name like others and finds [], not the first section in the
    // file.
    QTest::newRow("empty-named section")
        << QByteArray("[Anna]\r\ntimer=1 perc\r\n\r\n[]\r\ntimer=2 perc\r\n") << "" << QStringList()
        << QStringList{"2 perc", "Lista 1.", "11 karakter", "Q1, Q2"};
    // A line without an equals sign is passed over and the rest of the section still counts.
    QTest::newRow("line that is not a setting")
        << QByteArray("[Anna]\r\ntimer=1 perc\r\nthis is not a setting\r\n") << "Anna" << QStringList()
        << QStringList{"1 perc", "Lista 1.", "11 karakter", "Q1, Q2"};
    // A control character is another matter: the whole file is refused, so even the valid timer
    // line before it is lost and the defaults apply.
    QTest::newRow("garbled file") << QByteArray("[Anna]\r\ntimer=1 perc\r\nthis is \x02 not a setting\r\n")
                                  << "Anna" << QStringList() << defaults;
    // The length is given because the bytes start with a NUL; taken as a C string they would add
    // nothing to the content.
    QTest::newRow("binary file") << QByteArray("[Anna]\r\ntimer=1 perc\r\n") + QByteArray("\0\x01\x02", 3)
                                 << "Anna" << QStringList() << defaults;
}

void TestSettingsStore::load()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, values);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pontar.ini"));
    // Null and empty differ here: a null array leaves the path without a file, an empty one would
    // create an empty file.
    if (!content.isNull())
        writeFile(path, content);

    const UserSettings s = loadUserSettings(path, section);
    QCOMPARE(s.groups, groups);
    QCOMPARE(QStringList({s.timer, s.details, s.dateformat, s.quadrant}), values);
}

void TestSettingsStore::save_data()
{
    // Each row loads the section, edits it as the window would, saves it and
    // looks at the section in the file and at what the next load gives.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<int>("removeGroup"); // the editor empties an entry; -1 none
    QTest::addColumn<QString>("addGroup");
    QTest::addColumn<QString>("timer"); // null: as loaded
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QStringList>("reloaded");

    // Put before the edited section in the rows, so save() can check that another user's lines
    // survive.
    const QByteArray others = "[Bela]\r\ngroup1=B,Gyermek,01\r\ntimer=1 perc\r\n\r\n";

    QTest::newRow("first save writes the defaults")
        << others << "Anna" << -1 << QString() << QString() << Defaults << QStringList();
    // The section is written from what was loaded, so a group that the load did not reach
    // disappears from the file too.
    QTest::newRow("group3 dropped after a missing group2")
        << others + "[Anna]\r\ngroup1=A,Felnőtt,01\r\ngroup3=C,Gyermek,03\r\ntimer=1 óra\r\n"
        << "Anna" << -1 << QString() << QString()
        << QStringList{"group1=A,Felnőtt,01", "timer=1 óra", "details=Lista 1.", "dateformat=11 karakter",
                       "quadrant=Q1, Q2"}
        << QStringList{"A,Felnőtt,01"};
    QTest::newRow("group101 dropped")
        << others + "[Anna]\r\n" + groupLines(101) << "Anna" << -1 << QString() << QString()
        << groupKeys(groupNames(1, 100)) + Defaults << groupNames(1, 100);
    // The limit of 100 binds the load and not the save: 100 groups are loaded, G101 is appended,
    // 101 lines are written and the next load gives 100 again.
    QTest::newRow("a 101st group written, not read back")
        << others + "[Anna]\r\n" + groupLines(100) << "Anna" << -1 << "G101,Felnőtt,01" << QString()
        << groupKeys(groupNames(1, 101)) + Defaults << groupNames(1, 100);
    // The empty timer text is not null, so it replaces the loaded 3 perc. It is written as a bare
    // "timer=" and not turned into the default.
    QTest::newRow("unmatched timer saved empty")
        << others + "[Anna]\r\ntimer=3 perc\r\n"
        << "Anna" << -1 << QString() << ""
        << QStringList{"timer=", "details=Lista 1.", "dateformat=11 karakter", "quadrant=Q1, Q2"}
        << QStringList();
    // Emptying index 1 leaves A, an empty entry and C. C moves from group3 to group2; had it kept
    // its number, the next load would stop before it.
    QTest::newRow("second of three deleted")
        << others + "[Anna]\r\ngroup1=A,Felnőtt,01\r\ngroup2=B,Vegyes,02\r\ngroup3=C,Gyermek,03\r\n"
        << "Anna" << 1 << QString() << QString()
        << QStringList{"group1=A,Felnőtt,01", "group2=C,Gyermek,03"} + Defaults
        << QStringList{"A,Felnőtt,01", "C,Gyermek,03"};
    QTest::newRow("before login: the empty-named section")
        << others << "" << -1 << "E,Felnőtt,05"
        << "1 perc"
        << QStringList{"group1=E,Felnőtt,05", "timer=1 perc", "details=Lista 1.", "dateformat=11 karakter",
                       "quadrant=Q1, Q2"}
        << QStringList{"E,Felnőtt,05"};
    // Quotes, commas, bars and blanks are written and read back without quoting or escaping.
    QTest::newRow("values raw") << others << "Anna" << -1 << "A \"x\", 'y',Vegyes,0'1| 02" << QString()
                                << QStringList{"group1=A \"x\", 'y',Vegyes,0'1| 02"} + Defaults
                                << QStringList{"A \"x\", 'y',Vegyes,0'1| 02"};
}

void TestSettingsStore::save()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(int, removeGroup);
    QFETCH(QString, addGroup);
    QFETCH(QString, timer);
    QFETCH(QStringList, written);
    QFETCH(QStringList, reloaded);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pontar.ini"));
    writeFile(path, content);
    // Taken before the save, as the reference for the check that Bela's lines did not change.
    const QStringList bela = sectionLines(path, QStringLiteral("Bela"));

    UserSettings s = loadUserSettings(path, section);
    // The entry is emptied and stays in the list, so leaving it out and renumbering the rest is up
    // to saveUserSettings.
    if (removeGroup >= 0)
        s.groups[removeGroup].clear();
    if (!addGroup.isEmpty())
        s.groups << addGroup;
    // A null text keeps the loaded timer, while an empty one is a real edit and has to be stored.
    if (!timer.isNull())
        s.timer = timer;
    QVERIFY(saveUserSettings(path, section, s));

    QCOMPARE(sectionLines(path, section), written);
    QCOMPARE(sectionLines(path, QStringLiteral("Bela")), bela);
    // Loaded again from disk because s may still hold an emptied entry or a 101st group, which the
    // next load does not give.
    QCOMPARE(loadUserSettings(path, section).groups, reloaded);
    QCOMPARE(loadUserSettings(path, section).timer, timer.isNull() ? s.timer : timer);
}

void TestSettingsStore::windows1250File()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pontar.ini"));
    // Bytes in Windows-1250, where \xf5 is ő. The literals are split after \xe1, \xd6 and \xe9
    // where the next letter is a hex digit, which would otherwise become part of the escape.
    writeFile(path, "[Kov\xe1"
                    "cs \xd6"
                    "d\xf6n]\r\n"
                    "group1=Feln\xf5tt rendel\xf5k,Feln\xf5tt,01|02\r\n"
                    "timer=1 \xf3ra\r\n\r\n"
                    "[B\xe9la]\r\ngroup1=Gyermek,Feln\xf5tt,07\r\n");

    // The name is asked for in capitals, accented letters included, so names must be compared as
    // decoded text; folding bytes or ASCII alone would not find the section.
    UserSettings s = loadUserSettings(path, QStringLiteral("KOVÁCS ÖDÖN"));
    QCOMPARE(s.groups, QStringList{QStringLiteral("Felnőtt rendelők,Felnőtt,01|02")});
    QCOMPARE(s.timer, QStringLiteral("1 óra"));
    QCOMPARE(settingsItemIndex(idozitoItems(), s.timer), 7);

    // ű exists in Windows-1250 as \xfb but not in Latin-1, so it shows which of the two the save
    // writes.
    s.groups << QStringLiteral("Gyermek ű,Gyermek,03");
    QVERIFY(saveUserSettings(path, QStringLiteral("Kovács Ödön"), s));
    // The file keeps its encoding instead of turning into UTF-8. The saved section moves behind
    // Bela's, the new group takes number 2, and the three keys that were missing are written with
    // their defaults.
    QCOMPARE(readFile(path), QByteArray("[B\xe9la]\r\ngroup1=Gyermek,Feln\xf5tt,07\r\n\r\n"
                                        "[Kov\xe1"
                                        "cs \xd6"
                                        "d\xf6n]\r\n"
                                        "group1=Feln\xf5tt rendel\xf5k,Feln\xf5tt,01|02\r\n"
                                        "group2=Gyermek \xfb,Gyermek,03\r\n"
                                        "timer=1 \xf3ra\r\ndetails=Lista 1.\r\ndateformat=11 karakter\r\n"
                                        "quadrant=Q1, Q2\r\n"));
}

// With no file to take an encoding from, the save creates one in UTF-8. The comparison is by
// bytes, so it also demands CRLF line ends, no byte order mark and no blank line at the end.
void TestSettingsStore::newFileIsUtf8()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pontar.ini"));
    UserSettings s = loadUserSettings(path, QStringLiteral("Kovács"));
    s.groups << QStringLiteral("Felnőtt rendelők,Felnőtt,01");
    s.timer = QStringLiteral("2 óra");
    QVERIFY(saveUserSettings(path, QStringLiteral("Kovács"), s));
    QCOMPARE(readFile(path),
             QStringLiteral("[Kovács]\r\ngroup1=Felnőtt rendelők,Felnőtt,01\r\ntimer=2 óra\r\n"
                            "details=Lista 1.\r\ndateformat=11 karakter\r\nquadrant=Q1, Q2\r\n")
                 .toUtf8());
}

void TestSettingsStore::failedSave_data()
{
    QTest::addColumn<QString>("kind");
    // False means that the load finds no groups in the file, not that the load itself reports an
    // error.
    QTest::addColumn<bool>("readable"); // whether the load still finds the groups
    QTest::addColumn<IniFile::SaveFailure>("failure");

    QTest::newRow("read-only folder") << "read-only folder" << true << IniFile::SaveFailure::WriteFailed;
    QTest::newRow("read-only file") << "read-only file" << true << IniFile::SaveFailure::ReadOnly;
    // NotUnderstood covers a file that cannot be read as well as one that cannot be parsed. In
    // both cases a save would have to replace content it does not know.
    QTest::newRow("file without read permission")
        << "no read permission" << false << IniFile::SaveFailure::NotUnderstood;
    QTest::newRow("unreadable file") << "directory" << false << IniFile::SaveFailure::NotUnderstood;
    QTest::newRow("control character") << "garbled" << false << IniFile::SaveFailure::NotUnderstood;
    QTest::newRow("binary file") << "binary" << false << IniFile::SaveFailure::NotUnderstood;
    // The load is more lenient than the save here: it still gives both groups of Anna, while the
    // save refuses to rewrite text that is not valid UTF-8 throughout.
    QTest::newRow("stray byte in UTF-8") << "stray byte" << true << IniFile::SaveFailure::NotUnderstood;
    QTest::newRow("lock held by another copy") << "locked" << true << IniFile::SaveFailure::Locked;
}

void TestSettingsStore::failedSave()
{
    QFETCH(QString, kind);
    QFETCH(bool, readable);
    QFETCH(IniFile::SaveFailure, failure);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pontar.ini"));
    QByteArray content = "[Anna]\r\ngroup1=A,Felnőtt,01\r\ngroup2=B,Gyermek,02\r\n"
                         "timer=1 perc\r\n\r\n[Bela]\r\ntimer=2 perc\r\n";
    if (kind == QLatin1String("garbled"))
        content += "[Cecil]\r\ntimer=1\x02perc\r\n";
    if (kind == QLatin1String("binary"))
        content += QByteArray("\x00\xff\x00\x10", 4);
    if (kind == QLatin1String("stray byte"))
        content += "[Cecil]\r\ntimer=1 \xf3ra\r\n";
    writeFile(path, content);

    const auto rw = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QLockFile otherCopy(path + QStringLiteral(".lock"));
    if (kind == QLatin1String("directory")) {
        QFile::remove(path);
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("pontar.ini")));
        content.clear();
    } else if (kind == QLatin1String("read-only file")) {
        // The user's choice holds for root too.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
    } else if (kind == QLatin1String("read-only folder") || kind == QLatin1String("no read permission")) {
        SKIP_ON_WINDOWS(
            "a folder's read-only attribute does not stop writing, and a file is always readable");
        if (runningAsRoot())
            QSKIP("root reads and writes whatever the permissions say");
        if (kind == QLatin1String("read-only folder"))
            QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        else
            QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
    } else if (kind == QLatin1String("locked")) {
        QVERIFY(otherCopy.lock());
        IniFile::setLockTimeout(100);
    }

    UserSettings s;
    s.groups << QStringLiteral("C,Vegyes,03");
    IniFile::SaveFailure why = IniFile::SaveFailure::None;
    const bool saved = saveUserSettings(path, QStringLiteral("Anna"), s, &why);
    IniFile::setLockTimeout(5000);
    otherCopy.unlock();
    const UserSettings loaded = loadUserSettings(path, QStringLiteral("Anna"));
    QFile::setPermissions(dir.path(), rw);
    if (QFileInfo(path).isFile())
        QFile::setPermissions(path, rw);

    QVERIFY(!saved);
    QCOMPARE(why, failure);
    QCOMPARE(readFile(path), content);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
             content.isEmpty() ? QStringList() : QStringList{QStringLiteral("pontar.ini")});
    QCOMPARE(loaded.groups.size(), readable ? 2 : 0);
}

void TestSettingsStore::twoCopies_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QStringList>("annaGroups");
    QTest::addColumn<QStringList>("belaGroups");

    QTest::newRow("different users keep both") << "Anna"
                                               << "Bela" << QStringList{"A,Felnőtt,01", "A2,Felnőtt,09"}
                                               << QStringList{"B,Gyermek,02", "B2,Gyermek,09"};
    // Anna and ANNA are one section. The second copy loaded before A2 was saved, so its list of A
    // and A3 replaces the list of A and A2.
    QTest::newRow("same user: the later save wins")
        << "Anna"
        << "ANNA" << QStringList{"A,Felnőtt,01", "A3,Felnőtt,09"} << QStringList{"B,Gyermek,02"};
}

void TestSettingsStore::twoCopies()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QStringList, annaGroups);
    QFETCH(QStringList, belaGroups);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pontar.ini"));
    writeFile(path, "[Anna]\r\ngroup1=A,Felnőtt,01\r\n\r\n[Bela]\r\ngroup1=B,Gyermek,02\r\n");

    // Both copies have loaded their user's section before either saves.
    UserSettings one = loadUserSettings(path, first);
    UserSettings two = loadUserSettings(path, second);
    // The added entry tells which copy wrote it: the first adds A2 in both rows, the second adds
    // B2 as Bela and A3 otherwise.
    one.groups << (first == QLatin1String("Anna") ? "A2,Felnőtt,09" : "B2,Gyermek,09");
    two.groups << (second == QLatin1String("Bela") ? "B2,Gyermek,09" : "A3,Felnőtt,09");
    // The second save has to work on the file as the first one left it. Writing back the file as
    // it was at load time would lose A2 in the row with two different users.
    QVERIFY(saveUserSettings(path, first, one));
    QVERIFY(saveUserSettings(path, second, two));

    QCOMPARE(loadUserSettings(path, QStringLiteral("Anna")).groups, annaGroups);
    QCOMPARE(loadUserSettings(path, QStringLiteral("Bela")).groups, belaGroups);
    // The lock lasts for the save only; its file is gone afterwards.
    QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
}

void TestSettingsStore::adopt_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("adopted");

    // A section named after a password instead of a user. It lacks three of the keys on purpose,
    // to show that a takeover does not fill them in.
    const QByteArray pwSection = "[jelszo1]\r\ngroup1=P,Felnőtt,01\r\ntimer=1 óra\r\n\r\n";

    QTest::newRow("taken over") << pwSection + "[Bela]\r\ntimer=1 perc\r\n"
                                << "Anna"
                                << "jelszo1" << true;
    QTest::newRow("password section in another case") << pwSection << "Anna"
                                                      << "JELSZO1" << true;
    // A section the user already has wins, and the one named by the password stays where it is.
    QTest::newRow("user has a section") << pwSection + "[Anna]\r\ntimer=2 perc\r\n"
                                        << "Anna"
                                        << "jelszo1" << false;
    QTest::newRow("user has a section in another case") << pwSection + "[ANNA]\r\ntimer=2 perc\r\n"
                                                        << "Anna"
                                                        << "jelszo1" << false;
    // Bela is in the list of user names that adopt() passes, so the section is Bela's own and a
    // matching password must not hand it to Anna.
    QTest::newRow("password is a user name") << QByteArray("[Bela]\r\ngroup1=B,Gyermek,02\r\n") << "Anna"
                                             << "Bela" << false;
    QTest::newRow("password is a user name in another case")
        << QByteArray("[Bela]\r\ngroup1=B,Gyermek,02\r\n") << "Anna"
        << "bela" << false;
    QTest::newRow("no section named by the password") << QByteArray("[Bela]\r\ntimer=1 perc\r\n") << "Anna"
                                                      << "jelszo1" << false;
    // The literal is split after \x02 because the b and a that follow are hex digits.
    QTest::newRow("garbled file") << pwSection + "gar\x02"
                                                 "bage\r\n"
                                  << "Anna"
                                  << "jelszo1" << false;
}

void TestSettingsStore::adopt()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, adopted);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pontar.ini"));
    writeFile(path, content);
    const QStringList bela = sectionLines(path, QStringLiteral("Bela"));

    QCOMPARE(AdoptPasswordSection(path, user, password, {"Anna", "Bela"}), adopted);
    // A refusal must leave the file the same byte for byte, not merely with the same settings.
    if (!adopted) {
        QCOMPARE(readFile(path), content);
        return;
    }
    // The lines move as they stand: two keys before, two after, with no defaults added.
    QCOMPARE(sectionLines(path, user), QStringList({"group1=P,Felnőtt,01", "timer=1 óra"}));
    // The password may not remain in the file as a section name once the section has a new owner.
    QVERIFY(!IniFile::read(path).hasSection(password));
    QCOMPARE(sectionLines(path, QStringLiteral("Bela")), bela);
    QCOMPARE(loadUserSettings(path, user).groups, QStringList{"P,Felnőtt,01"});
}

void TestSettingsStore::itemIndex_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");

    QTest::newRow("exact") << idozitoItems() << "5 perc" << 3;
    // Ó has to match ó, so a comparison that ignores case for ASCII letters alone would give -1.
    QTest::newRow("accented capitals") << idozitoItems() << "1 ÓRA" << 7;
    QTest::newRow("other case") << reszletekModItems() << "LISTA 2." << 1;
    QTest::newRow("quadrant") << kvadransSorrendItems() << "q2, q1" << 1;
    QTest::newRow("no such item") << idozitoItems() << "3 perc" << -1;
    // The text is not trimmed: one leading blank is enough to miss the item.
    QTest::newRow("blank around is no match") << datumFormatumItems() << " 10 karakter" << -1;
    QTest::newRow("empty") << datumFormatumItems() << "" << -1;
}

void TestSettingsStore::itemIndex()
{
    QFETCH(QStringList, items);
    QFETCH(QString, text);
    QFETCH(int, index);
    QCOMPARE(settingsItemIndex(items, text), index);
}

void TestSettingsStore::itemTables()
{
    // The two are parallel: an index found in the item list is used in the interval table, so an
    // item added to one needs its entry in the other.
    QCOMPARE(idozitoItems().size(), int(IdozitoIntervals.size()));
    // 5 perc is item 3, and its interval is 5 x 60 x 1000 = 300000 milliseconds.
    QCOMPARE(IdozitoIntervals[settingsItemIndex(idozitoItems(), QStringLiteral("5 perc"))], 300000);
    QCOMPARE(IdozitoIntervals.back(), 7200000);
    // An initial index is not the default of a missing key. Here it is 30 mp, while a missing
    // timer loads as 5 perc; the quadrant order differs in the same way.
    QCOMPARE(idozitoItems()[IdozitoInitialIndex], QStringLiteral("30 mp"));
    QCOMPARE(reszletekModItems()[ReszletekModInitialIndex], QStringLiteral("Lista 1."));
    QCOMPARE(datumFormatumItems()[DatumFormatumInitialIndex], QStringLiteral("11 karakter"));
    QCOMPARE(kvadransSorrendItems()[KvadransSorrendInitialIndex], QStringLiteral("Q2, Q1"));

    // Every default of a missing key is an item of its list.
    const UserSettings d = loadUserSettings(QStringLiteral("/nonexistent/pontar.ini"), QString());
    // The path does not exist, so the values are pure defaults. A default that is not in its list
    // would give -1.
    QCOMPARE(settingsItemIndex(idozitoItems(), d.timer), 3);
    QCOMPARE(settingsItemIndex(reszletekModItems(), d.details), 0);
    QCOMPARE(settingsItemIndex(datumFormatumItems(), d.dateformat), 1);
    QCOMPARE(settingsItemIndex(kvadransSorrendItems(), d.quadrant), 0);
}

// The folder of the last save is the user's own and outlives a save of the
// settings page; a login that changes nothing still writes nothing.
void TestSettingsStore::saveFolderSurvivesSettings()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pontar.ini"));
    writeFile(path, "[Anna]\r\ngroup1=A,Felnőtt,01\r\ntimer=5 perc\r\n[Bela]\r\ntimer=1 perc\r\n");
    QCOMPARE(loadSaveFolder(path, QStringLiteral("Anna")), QString());
    QVERIFY(storeSaveFolder(path, QStringLiteral("Anna"), QStringLiteral("C:/Users/anna/Mentések")));
    QCOMPARE(loadSaveFolder(path, QStringLiteral("Anna")), QStringLiteral("C:/Users/anna/Mentések"));
    QCOMPARE(loadSaveFolder(path, QStringLiteral("Bela")), QString());

    UserSettings s = loadUserSettings(path, QStringLiteral("Anna"));
    s.timer = QStringLiteral("1 perc");
    QVERIFY(saveUserSettings(path, QStringLiteral("Anna"), s));
    QCOMPARE(loadSaveFolder(path, QStringLiteral("Anna")), QStringLiteral("C:/Users/anna/Mentések"));
    QCOMPARE(loadUserSettings(path, QStringLiteral("Anna")).timer, QStringLiteral("1 perc"));

    const QByteArray before = readFile(path);
    const QDateTime written = QFileInfo(path).lastModified();
    QTest::qWait(20);
    QVERIFY(saveUserSettings(path, QStringLiteral("Anna"), loadUserSettings(path, QStringLiteral("Anna"))));
    QCOMPARE(readFile(path), before);
    QCOMPARE(QFileInfo(path).lastModified(), written);
}

// No widgets are used, so a QCoreApplication is enough and the test runs without a display. The
// class is declared in a source file, which is why its moc output is included at the end.
QTEST_GUILESS_MAIN(TestSettingsStore)
#include "test_settings_store.moc"
