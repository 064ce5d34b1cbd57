#include "TestSupport.h"

#include "access/DatabaseError.h"
#include "access/SqliteStatement.h"
#include "app/Startup.h"
#include "app/uPontar_Main.h"
#include "data/settings/AdminSettings.h"
#include "data/settings/Registry.h"
#include "data/uPontar_Adat.h"
#include "details/uPontar_Reszletek.h"
#include "ui/MessageBox.h"
#include "ui_uPontar_Main.h"

#include <QDir>
#include <QFile>
#include <QScreen>
#include <QSettings>
#include <QtTest>
#include <sqlite3.h>

namespace {
const QString StartFailText =
    QStringLiteral("A program csak a Dentora könyvtárból indítható!\r\nKérjük, másolja oda!");
// Only the first part of the box text. The tests append either the file that was tried or, for a
// locked database, the reason.
const QString ConnectFailText = QStringLiteral("Nem sikerült a Dentora adatbázishoz kapcsolódni!");
} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSeams> seams;

    // Must run before startProgram, because the file is looked for while the main window is being
    // shown. The QFile destructor closes the file, so the content is on disk once this returns.
    QString writeHostIni(const QString &body)
    {
        QFile f(seams->dir() + QStringLiteral("dentora.ini"));
        f.open(QIODevice::WriteOnly);
        f.write(body.toUtf8());
        return f.fileName();
    }

    // Builds a host database with the two fixed rows plus the given users. The default password is
    // the one the program is expected to connect with when the administrator's file names none; a
    // test that passes another one must also set it there or expect a failure.
    QString makeHost(const QStringList &users, const QString &password = QStringLiteral("m3062x"))
    {
        const QString path = seams->dir() + QStringLiteral("host.db");
        // A database left at this path would otherwise keep its old rows and mix them with the new
        // ones.
        QFile::remove(path);
        FixtureDb db(path);
        db.user(QStringLiteral("admin"), QStringLiteral("admin"));
        // The flag sets this row apart: userListAndFocus expects neither it nor admin in the login
        // list.
        db.user(QStringLiteral("Törölt"), QStringLiteral("t"), true);
        for (const QString &u : users)
            db.user(u, QStringLiteral("pw"));
        db.setPassword(password);
        return path;
    }

    // Creates the windows and data module as the program entry does and shows
    // the main window (which runs its show sequence).
    void startProgram()
    {
        createForms();
        frmMain->show();
    }

private slots:
    void init()
    {
        seams = std::make_unique<TestSeams>();
        Application::resetTerminate();
    }
    // The forms go first, while the seams they were started with still exist; the next init builds
    // both anew.
    void cleanup()
    {
        destroyForms();
        seams.reset();
    }

    void missingHostIni()
    {
        startProgram();
        QCOMPARE(MessageBox::shown().size(), 1);
        const auto box = MessageBox::shown().first();
        QCOMPARE(box.text, StartFailText);
        QCOMPARE(box.title, QStringLiteral("Programindítási hiba"));
        QCOMPARE(box.icon, MessageBox::Error);
        QCOMPARE(box.buttons, MessageBox::Buttons(MessageBox::Ok));
        // The failed start shows up in three ways: termination is requested, the window is shrunk
        // to zero width, and no connection or user list exists.
        QVERIFY(Application::terminateRequested());
        QCOMPARE(frmMain->width(), 0);
        QVERIFY(!dmAdat->UniConnection->isConnected());
        QCOMPARE(frmMain->ui->cbBejelentkezesNev->count(), 0);
    }

    void connectionFailures_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("content"); // "" no file, "host" a host db with another password
        QTest::newRow("no path key") << "[Database]\nother=%1\n"
                                     << "";
        QTest::newRow("no Database section") << "[Other]\npath=%1\n"
                                             << "host";
        QTest::newRow("path to nothing") << "[Database]\npath=%1\n"
                                         << "";
        QTest::newRow("not a database") << "[Database]\npath=%1\n"
                                        << "garbage";
        QTest::newRow("wrong password") << "[Database]\npath=%1\n"
                                        << "other-password";
        QTest::newRow("empty file") << "[Database]\npath=%1\n"
                                    << "empty";
    }
    // Each row breaks one step between reading the INI and opening the database. All must end
    // alike: one box, a termination request and an unchanged file.
    void connectionFailures()
    {
        QFETCH(QString, ini);
        QFETCH(QString, content);
        QString path = seams->dir() + QStringLiteral("host.db");
        if (content == QLatin1String("host") || content == QLatin1String("other-password")) {
            path = makeHost({QStringLiteral("Anna")}, content == QLatin1String("host")
                                                          ? QStringLiteral("m3062x")
                                                          : QStringLiteral("secret"));
        } else if (!content.isEmpty()) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            if (content == QLatin1String("garbage"))
                f.write(QByteArray(4096, 'x'));
        }
        // The %1 in the row's INI text becomes the database path, even where the key or section
        // around it is one the program does not look for.
        writeHostIni(ini.arg(path));
        // Snapshot for the last compare, so that a failed connection that writes to the file is
        // noticed. A file that cannot be opened counts as empty bytes, so for a missing file the
        // compare checks that no content has appeared.
        const QByteArray before = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        startProgram();
        QCOMPARE(MessageBox::shown().size(), 1);
        const auto box = MessageBox::shown().first();
        // The file tried is named on the second line.
        const bool named = ini.contains(QLatin1String("[Database]\npath="));
        // The path is expected in the box only when the INI gives it under [Database] path. In the
        // other rows nothing was found to try, so the fixed Hungarian phrase takes its place.
        QCOMPARE(box.text, ConnectFailText + QStringLiteral("\r\n") +
                               (named ? QDir::toNativeSeparators(path)
                                      : QStringLiteral("(a dentora.ini nem ad meg adatbázisfájlt)")));
        QCOMPARE(box.title, QStringLiteral("Kapcsolódási hiba"));
        QCOMPARE(box.icon, MessageBox::Error);
        QVERIFY(Application::terminateRequested());
        QVERIFY(frmMain->width() > 0); // the size is changed only for a missing INI
        QFile f(path);
        QCOMPARE(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), before);
    }

    void lockedDatabaseFailsToConnect()
    {
        const QString path = makeHost({QStringLiteral("Anna")});
        writeHostIni(QStringLiteral("[Database]\npath=%1\n").arg(path));
        sqlite3 *locker = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &locker), SQLITE_OK);
        // An exclusive transaction on a second connection keeps the program's own connection from
        // reading for as long as it is open.
        QCOMPARE(sqlite3_exec(locker, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
        startProgram();
        // Released before the asserts, since a failing QCOMPARE returns at once and would leave
        // the handle open and the file locked.
        sqlite3_exec(locker, "rollback", nullptr, nullptr, nullptr);
        sqlite3_close(locker);
        QCOMPARE(MessageBox::shown().size(), 1);
        // The user is told why, and that waiting helps.
        QCOMPARE(MessageBox::shown().first().text,
                 ConnectFailText + QStringLiteral("\r\n\r\n") + BeingWrittenText);
    }

    // The rows hold characters that settings files or connection strings often treat as syntax:
    // commas, semicolons, backslashes, quotes and blanks. Each must arrive unchanged.
    void passwordComesFromTheAdminSetting_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("accented, with a blank") << "más jelszó";
        QTest::newRow("comma") << "a,b";
        QTest::newRow("semicolon naming another database") << "x;Database=OTHER";
        QTest::newRow("backslash") << "C:\\x\\";
        QTest::newRow("double quotes") << "say \"hi\"";
    }
    void passwordComesFromTheAdminSetting()
    {
        // The administrator's file is written as an editor would, byte for byte.
        QFETCH(QString, password);
        const QString path = makeHost({QStringLiteral("Anna")}, password);
        writeHostIni(QStringLiteral("[Database]\npath=%1\n").arg(path));
        QFile admin(AdminSettings::filePath());
        QVERIFY(admin.open(QIODevice::WriteOnly));
        admin.write("[Connection]\r\npassword=" + password.toUtf8() + "\r\n");
        // Closing flushes the bytes, so the read on the next line sees the whole file.
        admin.close();
        // Checked apart from the connection, so a failure tells whether reading the setting or
        // passing it on went wrong.
        QCOMPARE(AdminSettings::databasePassword(), password);
        startProgram();
        QVERIFY(MessageBox::shown().isEmpty());
        QVERIFY(dmAdat->UniConnection->isConnected());
    }

    void userListAndFocus_data()
    {
        QTest::addColumn<QStringList>("users");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<bool>("passwordFocused");
        QTest::newRow("one user is selected, password focused")
            << QStringList{"Anna"} << QStringList{"Anna"} << true;
        // The users are created as Zoli, Anna and expected as Anna, Zoli, so the row also shows
        // that the list is sorted and not in order of creation.
        QTest::newRow("two users, list focused")
            << QStringList{"Zoli", "Anna"} << QStringList{"Anna", "Zoli"} << false;
    }
    void userListAndFocus()
    {
        QFETCH(QStringList, users);
        QFETCH(QStringList, listed);
        QFETCH(bool, passwordFocused);
        writeHostIni(QStringLiteral("[Database]\npath=%1\n").arg(makeHost(users)));
        startProgram();
        QVERIFY(MessageBox::shown().isEmpty());
        QVERIFY(!Application::terminateRequested());
        auto *cb = frmMain->ui->cbBejelentkezesNev;
        QStringList got;
        for (int i = 0; i < cb->count(); ++i)
            got << cb->itemText(i);
        QCOMPARE(got, listed);
        QCOMPARE(frmMain->ui->pcPontar->currentIndex(), 0);
        // A widget reports focus only inside the active window, so the window is activated first.
        // The focus change may need events to be processed, which is why the next line retries
        // instead of comparing once.
        QApplication::setActiveWindow(frmMain);
        QTRY_COMPARE(frmMain->ui->eBejelentkezesJelszo->hasFocus(), passwordFocused);
        QCOMPARE(cb->hasFocus(), !passwordFocused);
    }

    // One screen of 800 × 600 at the origin unless the row says otherwise;
    // a window of 367 × 240 outside.
    void windowPlacement_data()
    {
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QPoint>("placed");
        const QSize w(367, 240);
        const QList<QRect> one{QRect(0, 0, 800, 600)};
        // The primary on the right, a second monitor on its left, a taskbar at the bottom.
        const QList<QRect> two{QRect(0, 0, 1400, 860), QRect(-1280, 0, 1280, 1024)};
        QTest::newRow("-1 centres") << "-1"
                                    << "-1" << w << one << QPoint(216, 180);
        QTest::newRow("odd difference truncates")
            << "-1"
            << "-1" << QSize(366, 239) << QList<QRect>{QRect(0, 0, 801, 600)} << QPoint(217, 180);
        QTest::newRow("stored edges kept") << "100"
                                           << "50" << w << one << QPoint(100, 50);
        QTest::newRow("not a number centres that axis") << "abc"
                                                        << "50" << w << one << QPoint(216, 50);
        QTest::newRow("past the right edge pulled back") << "700"
                                                         << "10" << w << one << QPoint(433, 10);
        QTest::newRow("exactly touching stays") << "433"
                                                << "360" << w << one << QPoint(433, 360);
        QTest::newRow("above the screen comes down") << "100"
                                                     << "-150" << w << one << QPoint(100, 0);
        QTest::newRow("left of the screen comes in") << "-50"
                                                     << "20" << w << one << QPoint(0, 20);
        QTest::newRow("below the taskbar comes up") << "10"
                                                    << "700" << w << two << QPoint(10, 620);
        QTest::newRow("on the second monitor stays there") << "-900"
                                                           << "700" << w << two << QPoint(-900, 700);
        QTest::newRow("straddling: the screen with more of it") << "-100"
                                                                << "10" << w << two << QPoint(0, 10);
        QTest::newRow("monitor unplugged: onto the nearest") << "-900"
                                                             << "700" << w << one << QPoint(0, 360);
        QTest::newRow("far off to the right") << "5000"
                                              << "5000" << w << two << QPoint(1033, 620);
        QTest::newRow("screen at an offset")
            << "-1"
            << "-1" << w << QList<QRect>{QRect(1920, 30, 1024, 738)} << QPoint(2248, 279);
        QTest::newRow("larger than the screen: title bar on it")
            << "-1"
            << "-1" << QSize(900, 700) << one << QPoint(0, 0);
    }
    void windowPlacement()
    {
        QFETCH(QString, x);
        QFETCH(QString, y);
        QFETCH(QSize, frame);
        QFETCH(QList<QRect>, screens);
        QFETCH(QPoint, placed);
        QCOMPARE(::windowPlacement(x, y, frame, screens), placed);
        // Placed there and stored on close, the same edges come back.
        QCOMPARE(::windowPlacement(QString::number(placed.x()), QString::number(placed.y()), frame, screens),
                 placed);
    }

    void firstStartCentresAndWritesDefaults()
    {
        writeHostIni(QStringLiteral("[Database]\npath=%1\n").arg(makeHost({QStringLiteral("Anna")})));
        startProgram();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QSize outer = frmMain->frameGeometry().size();
        QCOMPARE(frmMain->pos(), QPoint(screen.left() + (screen.width() - outer.width()) / 2,
                                        screen.top() + (screen.height() - outer.height()) / 2));
        QCOMPARE(ReadRegString(QStringLiteral("xPontar"), QStringLiteral("x")), QStringLiteral("-1"));
        QCOMPARE(ReadRegString(QStringLiteral("yPontar"), QStringLiteral("y")), QStringLiteral("-1"));
    }

    void storedPositionIsUsedAndCloseStoresIt()
    {
        WriteRegString(QStringLiteral("xPontar"), QStringLiteral("10000"));
        WriteRegString(QStringLiteral("yPontar"), QStringLiteral("-20"));
        writeHostIni(QStringLiteral("[Database]\npath=%1\n").arg(makeHost({QStringLiteral("Anna")})));
        startProgram();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(frmMain->x(), screen.right() + 1 - frmMain->frameGeometry().width());
        QCOMPARE(frmMain->y(), screen.top()); // never above the screen
        frmMain->move(40, 50);
        frmMain->close();
        QCOMPARE(ReadRegString(QStringLiteral("xPontar"), QString()), QStringLiteral("40"));
        QCOMPARE(ReadRegString(QStringLiteral("yPontar"), QString()), QStringLiteral("50"));
    }

    // Start after start, the window opens where it was closed.
    void reopensWhereItWasClosed()
    {
        writeHostIni(QStringLiteral("[Database]\npath=%1\n").arg(makeHost({QStringLiteral("Anna")})));
        startProgram();
        frmMain->move(120, 70);
        for (int start = 0; start < 3; ++start) {
            frmMain->close();
            destroyForms();
            startProgram();
            QCOMPARE(frmMain->pos(), QPoint(120, 70));
            QCOMPARE(frmMain->frameGeometry().topLeft(), QPoint(120, 70));
        }
        QCOMPARE(ReadRegString(QStringLiteral("yPontar"), QString()), QStringLiteral("70"));
    }

    void failedStartWritesNoPosition()
    {
        startProgram(); // no host INI
        frmMain->close();
        // Read straight from the settings file, without a fallback: -1 must really be stored
        // there, and not the position of the window that was shut down.
        QSettings reg(Registry::standIn(), QSettings::IniFormat);
        QCOMPARE(reg.value(QStringLiteral("xPontar")).toString(), QStringLiteral("-1"));
    }

    void emptyValueIsNotWritten()
    {
        WriteRegString(QStringLiteral("xPontar"), QStringLiteral("12"));
        // Writing an empty value must leave the earlier 12 in place rather than clear it.
        WriteRegString(QStringLiteral("xPontar"), QString());
        QCOMPARE(ReadRegString(QStringLiteral("xPontar"), QStringLiteral("-1")), QStringLiteral("12"));
    }
};

// Builds a QApplication, which the widgets need. The moc output is included below because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestStartup)
#include "test_startup.moc"
