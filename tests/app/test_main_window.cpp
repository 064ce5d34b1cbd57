#include "TestSupport.h"

#include "app/Startup.h"
#include "app/uPontar_Main.h"
#include "data/platform/Clock.h"
#include "data/platform/Shell.h"
#include "data/settings/SettingsStore.h"
#include "data/uPontar_Adat.h"
#include "data/uPontar_Global.h"
#include "details/uPontar_Reszletek.h"
#include "indicators/Selection.h"
#include "refresh/Refresher.h"
#include "ui/MessageBox.h"
#include "ui_uPontar_Main.h"
#include "ui_uPontar_Reszletek.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QLockFile>
#include <QSignalSpy>
#include <QStyleOptionComboBox>
#include <QtTest>

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Owns the test surroundings, including the directory that holds the database and the ini
    // file. Made in init() and released in cleanup(), after the forms.
    std::unique_ptr<TestSeams> seams;
    // Set by start() and borrowed from frmMain, so it may be used only between start() and
    // destroyForms(). Tests that build their own TfrmMain must go through that window's ui
    // instead.
    Ui::TfrmMain *m = nullptr;
    // The same borrowing as m, from frmReszletek.
    Ui::TfrmReszletek *d = nullptr;

    // A practice small enough to read: two surgeries, one patient each side.
    void makeHost(bool brokenToothColumn = false)
    {
        // The database lies in the directory of the seams, and the path goes into dentora.ini
        // below, which must be written before the forms are created.
        const QString path = seams->dir() + QStringLiteral("host.db");
        FixtureDb db(path);
        if (brokenToothColumn) {
            // Without the tooth column the filled-teeth query cannot run, while
            // the patient-based ones can.
            db.exec(QStringLiteral("drop table vegzettbeav"));
            // Everything but the tooth column is kept, so the failure later comes from the query
            // itself and its text can be checked for the column's name.
            db.exec(QStringLiteral(
                "create table vegzettbeav (azonosito integer primary key, esetid integer, beavkod text)"));
        }
        db.user(QStringLiteral("admin"), QStringLiteral("admin"));
        db.user(QStringLiteral("Anna"), QStringLiteral("pw"));
        // An apostrophe in both the name and the password, for passwordWithQuoteLogsIn().
        db.user(QStringLiteral("O'Neil"), QStringLiteral("it's"));
        db.surgery(QStringLiteral("01"));
        db.surgery(QStringLiteral("02"));
        // The single patient, with a single visit at surgery 01 and one care. A share counted over
        // this practice is therefore nothing or the whole, which is why a test can expect exactly
        // 100,00%.
        const int p = db.patient(QStringLiteral("123456788"), QStringLiteral("Kovács Anna"),
                                 QStringLiteral("1980.01.01."));
        const int v = db.visit(p, QStringLiteral("2023.05.10."), QStringLiteral("01"));
        // The reduced table has no tooth column to fill, so its row is inserted by hand with the
        // two columns that both variants share.
        if (!brokenToothColumn)
            db.care(v, QStringLiteral("TA111"), QString());
        else
            db.exec(QStringLiteral("insert into vegzettbeav (esetid, beavkod) values (%1, 'TA111')").arg(v));
        db.setPassword(QStringLiteral("m3062x"));
        QFile ini(seams->dir() + QStringLiteral("dentora.ini"));
        ini.open(QIODevice::WriteOnly);
        ini.write(QStringLiteral("[Database]\npath=%1\n").arg(path).toUtf8());
    }

    // Stores a user's section as an earlier session would have left it. Call it before login(),
    // which reads the section. A group is written as name, type and surgery, for example
    // "A,Felnőtt,01". With one group the login selects it; with two, none is selected, and several
    // tests depend on that difference.
    void writeSettings(const QString &section, const QStringList &groups)
    {
        UserSettings us;
        us.groups = groups;
        us.timer = QStringLiteral("5 perc");
        us.details = QStringLiteral("Lista 1.");
        us.dateformat = QStringLiteral("11 karakter");
        us.quadrant = QStringLiteral("Q1, Q2");
        QVERIFY(saveUserSettings(settingsFilePath(), section, us));
    }

    void start(bool brokenToothColumn = false)
    {
        // The order matters: the database and the ini file have to exist before the forms are
        // created, and m and d can be taken only from existing forms.
        makeHost(brokenToothColumn);
        createForms();
        frmMain->show();
        m = frmMain->ui;
        d = frmReszletek->ui;
        // Starting up must be silent, otherwise the message counts in the tests would be off from
        // the beginning.
        QVERIFY(MessageBox::shown().isEmpty());
    }

    Refresher *refresher() const { return programRefresher(); }

    // Lets the refresher finish what was asked of it.
    void settle()
    {
        // A refresh asked for by a changed list starts on the next turn of the event loop. Without
        // this turn the refresher could still look idle and the wait below would end before the
        // work began.
        QCoreApplication::processEvents();
        // Waits for the summaries and for the list, up to 20 seconds, and goes on as soon as both
        // are idle.
        QTRY_VERIFY_WITH_TIMEOUT(!refresher()->isBusy() && !refresher()->isListBusy(), 20000);
        // Delivers what is still queued once the work has ended, before the test looks at the
        // controls.
        QCoreApplication::processEvents();
    }

    // Logs in and waits for the first figures.
    void login(const QString &user = QStringLiteral("Anna"), const QString &password = QStringLiteral("pw"))
    {
        // The name and the password are set before the button is clicked, since changing the
        // password afterwards hides the working tabs again.
        m->cbBejelentkezesNev->setCurrentText(user);
        m->eBejelentkezesJelszo->setText(password);
        // The click toggles the box, so it is made only when the box is empty. On a second login
        // it would otherwise withdraw the acceptance and disable the button.
        if (!m->chbBejelentkezes->isChecked())
            QTest::mouseClick(m->chbBejelentkezes, Qt::LeftButton);
        QTest::mouseClick(m->btnBejelentkezes, Qt::LeftButton);
        // A successful login may start a refresh. After a refused one nothing is running and this
        // returns quickly.
        settle();
    }

    // True only when tabs 1, 2 and 3 are all visible, so a false result means that at least one of
    // them is hidden. Tab 4 is left out because it is visible without a login.
    bool workingTabsVisible() const
    {
        return m->pcPontar->isTabVisible(1) && m->pcPontar->isTabVisible(2) && m->pcPontar->isTabVisible(3);
    }

private slots:
    void init()
    {
        // Comes first, because the database, the settings file and the forms of the test depend on
        // it.
        seams = std::make_unique<TestSeams>();
        Application::resetTerminate();
        // Shows the details dialog without waiting for it to close. A modal loop would hold up the
        // test inside the very click that opens the window.
        TfrmReszletek::ModalRunner = [](QDialog *dlg) { dlg->show(); };
    }
    void cleanup()
    {
        // The forms go before the seams, so that whatever they do while closing still finds its
        // surroundings in place.
        destroyForms();
        seams.reset();
    }

    // The caption is a separate label beside the box, so a click on it has to be passed on. Two
    // clicks check both directions, and that the login button follows the box each time.
    void acceptanceLabelTogglesTheBox()
    {
        start();
        QVERIFY(!m->btnBejelentkezes->isEnabled());
        QTest::mouseClick(m->chbBejelentkezesCimke, Qt::LeftButton);
        QVERIFY(m->chbBejelentkezes->isChecked());
        QVERIFY(m->btnBejelentkezes->isEnabled());
        QTest::mouseClick(m->chbBejelentkezesCimke, Qt::LeftButton);
        QVERIFY(!m->chbBejelentkezes->isChecked());
        QVERIFY(!m->btnBejelentkezes->isEnabled());
    }

    // Each row gives the input and the single message expected for it. A missing name or password
    // has its own text under the plain title, while a wrong password has the title of a failed
    // login.
    void loginFailures_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("no user") << ""
                                 << "pw"
                                 << "Nem választotta ki a Dentora felhasználónevet!"
                                 << "Bejelentkezés";
        QTest::newRow("no password") << "Anna"
                                     << ""
                                     << "Nem adta meg a Dentora jelszót!"
                                     << "Bejelentkezés";
        QTest::newRow("wrong password") << "Anna"
                                        << "pw2"
                                        << "Hibás jelszó!"
                                        << "Sikertelen bejelentkezés";
        // Access compares texts without regard to case, the password too.
        QTest::newRow("quote in a wrong password") << "Anna"
                                                   << "x' or '1'='1"
                                                   << "Hibás jelszó!"
                                                   << "Sikertelen bejelentkezés";
    }
    void loginFailures()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, text);
        QFETCH(QString, title);
        start();
        // Drops the selection first, so that no name is left current when login() sets the empty
        // text.
        if (user.isEmpty())
            m->cbBejelentkezesNev->setCurrentIndex(-1);
        login(user, password);
        // Exactly one box: a refusal must not be followed by a second complaint from a later step.
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().text, text);
        QCOMPARE(MessageBox::shown().first().title, title);
        QCOMPARE(MessageBox::shown().first().icon, MessageBox::Warning);
        QVERIFY(!workingTabsVisible());
        // A refused login must not start the periodic refresh either.
        QVERIFY(!refresher()->tmrRefresh->isActive());
    }

    // The apostrophes must reach the password check as ordinary characters. If they ended a text
    // in the query, the login would fail or report an error.
    void passwordWithQuoteLogsIn()
    {
        start();
        login(QStringLiteral("O'Neil"), QStringLiteral("it's"));
        QVERIFY(MessageBox::shown().isEmpty());
        QVERIFY(workingTabsVisible());
    }

    void loginWithStoredDefaults()
    {
        start();
        Selection::current().setDetailsGridMode(false);
        login();
        QVERIFY(MessageBox::shown().isEmpty());
        QVERIFY(workingTabsVisible());
        QCOMPARE(m->pcPontar->currentIndex(), 1);
        QCOMPARE(refresher()->tmrRefresh->interval(), 300000);
        QVERIFY(refresher()->tmrRefresh->isActive());
        QCOMPARE(m->cbIdozito->currentText(), QStringLiteral("5 perc"));
        QCOMPARE(m->cbReszletekMod->currentText(), QStringLiteral("Lista 1."));
        QVERIFY(Selection::current().DetailsGridMode());
        QCOMPARE(Selection::current().QuadrantOrder(), 0);
        QVERIFY(!refresher()->isBusy());
        QCOMPARE(m->clbRendelesek->count(), 2);
        QVERIFY(!m->cbTipus->isEnabled());
        // The first save wrote the defaults into the user's own section.
        const UserSettings us = loadUserSettings(settingsFilePath(), QStringLiteral("Anna"));
        QCOMPARE(us.timer, QStringLiteral("5 perc"));
    }

    // The password must not stay where anyone at the desk can reveal it.
    void passwordIsClearedAfterLoginAndLogout()
    {
        start();
        login();
        QVERIFY(workingTabsVisible());
        // The field is emptied by the program itself. A user's keystroke in the same field hides
        // the working tabs, so the two kinds of change have to be told apart.
        QCOMPARE(m->eBejelentkezesJelszo->text(), QString());
        QVERIFY(workingTabsVisible()); // clearing it is no change of credentials

        // A failed login keeps what was typed, to be corrected.
        QTest::keyClicks(m->eBejelentkezesJelszo, QStringLiteral("rossz"));
        // The box is still ticked from the first login, so the button is enabled and the attempt
        // really reaches the password check.
        QTest::mouseClick(m->btnBejelentkezes, Qt::LeftButton);
        QCOMPARE(m->eBejelentkezesJelszo->text(), QStringLiteral("rossz"));

        // Withdrawing the acceptance logs out and clears it.
        QTest::mouseClick(m->chbBejelentkezes, Qt::LeftButton);
        QVERIFY(!m->chbBejelentkezes->isChecked());
        QCOMPARE(m->eBejelentkezesJelszo->text(), QString());
    }

    void typingPasswordAfterLoginHidesTabsRefreshGoesOn()
    {
        start();
        login();
        QVERIFY(workingTabsVisible());
        QTest::keyClick(m->eBejelentkezesJelszo, Qt::Key_X);
        QVERIFY(!workingTabsVisible());
        QVERIFY(refresher()->tmrRefresh->isActive());
        QCOMPARE(Selection::current().user(), QStringLiteral("Anna"));
    }

    // Three ways to make a save impossible, each with its own reason in the message. The %1 in a
    // reason stands for the path of the settings file and is filled in by the test.
    void failedSaveIsReported_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason"); // start of the reason after the common first line
        QTest::newRow("read-only file") << "read-only"
                                        << "A beállításfájl (%1) írásvédett";
        QTest::newRow("lock held by another copy") << "locked"
                                                   << "A beállításfájlt (%1) egy másik futó Pontar";
        QTest::newRow("file not read whole") << "stray byte"
                                             << "A beállításfájl (%1) nem olvasható be hiánytalanul";
    }
    // Each kind of obstacle is set up after a clean login, then one setting is changed to provoke
    // a save. The user must get one warning with the matching reason, and the file must keep its
    // content byte for byte.
    void failedSaveIsReported()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString file = settingsFilePath();
        // The section already holds what the login would write, so the login itself saves nothing
        // and the only attempt is the one provoked below.
        writeSettings(QStringLiteral("Anna"), {QStringLiteral("A,Felnőtt,01")});
        start();
        login();
        QVERIFY(MessageBox::shown().isEmpty()); // nothing changed: nothing written

        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite | QIODevice::Append));
        // The byte \xf3 followed by "r" is not valid UTF-8, so the file cannot be decoded without
        // loss. The escape ends before the "r", which is no hexadecimal digit. In the other rows
        // the file is opened and closed unchanged.
        if (kind == QLatin1String("stray byte"))
            f.write("[Bela]\r\ntimer=1 \xf3ra\r\n");
        f.close();
        // Taken after the stray byte is written and before the save is tried, so it is exactly
        // what must survive.
        const QByteArray before = [&] {
            QFile r(file);
            return r.open(QIODevice::ReadOnly) ? r.readAll() : QByteArray();
        }();
        // Plays the other running copy by holding the lock file next to the settings file. It is
        // created for every row but locked only in the "locked" one.
        QLockFile otherCopy(file + QStringLiteral(".lock"));
        if (kind == QLatin1String("read-only"))
            QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup));
        if (kind == QLatin1String("locked")) {
            QVERIFY(otherCopy.lock());
            // A short wait for the lock, 100 ms, so the row does not spend the full 5 seconds that
            // is set again below.
            IniFile::setLockTimeout(100);
        }

        // Changing the interval is what triggers the save.
        m->cbIdozito->setCurrentText(QStringLiteral("2 óra"));
        // Timeout, lock and permissions are put back before the first check. A failed check leaves
        // the function at once and would otherwise pass the short timeout and a read-only file on
        // to later tests.
        IniFile::setLockTimeout(5000);
        otherCopy.unlock();
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);

        QCOMPARE(MessageBox::shown().size(), 1);
        const auto box = MessageBox::shown().first();
        QCOMPARE(box.title, QStringLiteral("Beállítások mentése"));
        QCOMPARE(box.icon, MessageBox::Warning);
        // Compares only the beginning: the common first line, an empty line and the reason with
        // the path in native form. The text may go on after that.
        QVERIFY2(box.text.startsWith(QStringLiteral("A beállítások mentése nem sikerült!\r\n\r\n") +
                                     reason.arg(QDir::toNativeSeparators(file))),
                 qPrintable(box.text));
        QFile r(file);
        QVERIFY(r.open(QIODevice::ReadOnly));
        // A failed save must not leave the file shortened or half rewritten.
        QCOMPARE(r.readAll(), before);
    }

    void firstLoginIntoReadOnlyFileReportsOnce()
    {
        // The login saves twice to put its settings in force; one message says it.
        writeSettings(QStringLiteral("Bela"), {});
        // The file exists by now but holds only another user's section, so the login has to write
        // the defaults for Anna and cannot.
        QVERIFY(QFile::setPermissions(settingsFilePath(), QFile::ReadOwner));
        start();
        login();
        // Made writable again before the checks, for the same reason as in failedSaveIsReported().
        QFile::setPermissions(settingsFilePath(), QFile::ReadOwner | QFile::WriteOwner);
        // Failing to save the settings does not stand in the way of the login.
        QVERIFY(workingTabsVisible());
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().title, QStringLiteral("Beállítások mentése"));
    }

    void intervalFromTheSettingsPage()
    {
        start();
        login();
        m->cbIdozito->setCurrentText(QStringLiteral("2 óra"));
        // "2 óra" in milliseconds: 2 * 60 * 60 * 1000 = 7200000.
        QCOMPARE(refresher()->tmrRefresh->interval(), 7200000);
        QVERIFY(refresher()->tmrRefresh->isActive());
    }

    // While Dentora writes the Access file the figures stay and the refresh
    // time gives way to a quiet note; once the file reads, the time is back.
    void noteWhileTheFileIsBusy()
    {
        start();
        writeSettings(QStringLiteral("Anna"), {QStringLiteral("Felnőtt,Felnőtt,01")});
        login();
        QTRY_VERIFY(!m->lRendelo_Frissitve->text().isEmpty());
        const QString time = m->lRendelo_Frissitve->text();
        const QString cell = m->lRendelo_Fogko->text();
        emit refresher()->fileBusyChanged(true);
        QCOMPARE(m->lRendelo_Frissitve->text(), QStringLiteral("Frissítés folyamatban…"));
        QVERIFY(m->lRendelo_Frissitve->toolTip().contains(time));
        QCOMPARE(m->lRendelo_Fogko->text(), cell);
        QVERIFY(MessageBox::shown().isEmpty());
        emit refresher()->fileBusyChanged(false);
        QCOMPARE(m->lRendelo_Frissitve->text(), time);
        QVERIFY(m->lRendelo_Frissitve->toolTip().isEmpty());
    }

    void refreshOncePerChangeInEitherWindow()
    {
        start();
        writeSettings(QStringLiteral("Anna"), {QStringLiteral("Felnőtt,Felnőtt,01")});
        login();
        // The only stored group is selected by the login. Without a current group no change would
        // start a refresh and the counts below would stay at zero.
        QCOMPARE(m->cbCsoportok->currentIndex(), 0);
        // Created after the login, so the refresh belonging to the login is not counted.
        QSignalSpy spy(refresher(), &Refresher::summariesStarted);
        // Each refresh starts on the event loop's next turn, so that the
        // closed list is repainted away first, and runs once.
        const auto refreshedOnce = [&spy] {
            // Holds only if the lambda is called directly after the change, before the event loop
            // has turned.
            QCOMPARE(spy.size(), 0);
            QTRY_COMPARE(spy.size(), 1);
            // Leaves time for a second, unwanted start, for example one caused by copying the new
            // period into the other window. The count must still be one afterwards.
            QTest::qWait(20);
            QCOMPARE(spy.size(), 1);
            spy.clear();
        };

        // The modulo gives a different month even from the last entry: index 11 becomes 0. Setting
        // the index that is already current would emit no signal.
        m->cbHonap->setCurrentIndex((m->cbHonap->currentIndex() + 1) % 12);
        refreshedOnce();
        // The other window has taken over the month, and the check before has shown that this did
        // not ask for a refresh of its own.
        QCOMPARE(d->cbHonap->currentIndex(), m->cbHonap->currentIndex());

        // The year list starts two years ahead, so the current year is at index 2. Index 1 is the
        // next year and index 3, used below, the previous one; both are real changes.
        m->cbEv->setCurrentIndex(1);
        refreshedOnce();
        QCOMPARE(d->cbEv->currentIndex(), 1);

        d->cbEv->setCurrentIndex(3);
        refreshedOnce();
        QCOMPARE(m->cbEv->currentIndex(), 3);

        d->cbHonap->setCurrentIndex(0);
        refreshedOnce();
        QCOMPARE(m->cbHonap->currentIndex(), 0);
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void refreshShowsWhenItEnded()
    {
        start();
        writeSettings(QStringLiteral("Anna"), {QStringLiteral("Felnőtt,Felnőtt,01")});
        QCOMPARE(m->lRendelo_Frissitve->text(), QString());
        // Set after start() and before login(), so that the first refresh ends at this time. The
        // 59 seconds show that the label cuts to the minute and does not round up to 14:33.
        Clock::setFixed(QDateTime(QDate(2026, 3, 2), QTime(14, 32, 59)));
        login();
        QCOMPARE(m->lRendelo_Frissitve->text(), QStringLiteral("Frissítve: 14:32"));

        // A time with one-digit hour and minute, to check the leading zeros in 09:05.
        Clock::setFixed(QDateTime(QDate(2026, 3, 2), QTime(9, 5)));
        QTest::mouseClick(m->imgRendeloFrissites, Qt::LeftButton);
        settle();
        QCOMPARE(m->lRendelo_Frissitve->text(), QStringLiteral("Frissítve: 09:05"));

        // The details window's own refresh recomputes the same figures.
        Clock::setFixed(QDateTime(QDate(2026, 3, 2), QTime(23, 59)));
        d->cbHonap->setCurrentIndex((d->cbHonap->currentIndex() + 1) % 12);
        // The refresh from a changed list starts later, so the label is waited for and not read at
        // once.
        QTRY_COMPARE(m->lRendelo_Frissitve->text(), QStringLiteral("Frissítve: 23:59"));
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // Both windows show the one period; without a group it starts nothing.
    void noGroupNoRefresh()
    {
        start();
        writeSettings(QStringLiteral("Anna"),
                      {QStringLiteral("A,Felnőtt,01"), QStringLiteral("B,Gyermek,02")});
        login();
        QCOMPARE(m->cbCsoportok->currentIndex(), -1);
        QCOMPARE(Selection::current().GroupCodeList(), QStringLiteral("''"));
        QSignalSpy spy(refresher(), &Refresher::summariesStarted);
        const int before = d->cbHonap->currentIndex();
        m->cbHonap->setCurrentIndex((before + 5) % 12);
        QTest::mouseClick(m->imgRendeloFrissites, Qt::LeftButton);
        QTest::qWait(20);
        QCOMPARE(spy.size(), 0);
        QCOMPARE(d->cbHonap->currentIndex(), (before + 5) % 12);
        QCOMPARE(Selection::current().month(), (before + 5) % 12 + 1);
    }

    // Figures of no group read like the practice's own: with no group current
    // the cells stay empty, in both windows, from the moment the group goes.
    void figuresOfNoGroupAreNeverShown()
    {
        start();
        writeSettings(QStringLiteral("Anna"), {QStringLiteral("A,Felnőtt,01"), QStringLiteral("B,Gyermek,02"),
                                               QStringLiteral("C,Vegyes,02")});
        login();
        const QList<QLabel *> cells{
            m->lRendelo_Gyoker,     m->lRendelo_Huzas,     m->lRendelo_Fogko,
            m->lRendelo_Fogko80,    m->lRendelo_Fogko90,   m->lRendelo_Szures,
            m->lRendelo_Szures80,   m->lRendelo_Szures90,  d->lIndikator12_GyokerSzazalek,
            d->lFogko_CelcsoportDb, d->lFogko_Szukseges80, d->lBarazda_BarazdaSzazalek,
            d->lSzures2_SzuresDb};
        const auto allEmpty = [&cells] {
            for (QLabel *l : cells)
                QVERIFY2(l->text().isEmpty(), qPrintable(l->objectName() + QStringLiteral(": ") + l->text()));
        };
        allEmpty(); // right after login, two groups and none chosen

        m->cbCsoportok->setCurrentIndex(0);
        QTRY_COMPARE(m->lRendelo_Fogko->text(), QStringLiteral("100,00%"));
        QVERIFY(!d->lFogko_CelcsoportDb->text().isEmpty());

        // Deleting the current group leaves none: its figures go at once.
        m->pcPontar->setCurrentWidget(m->tsCsoportok);
        m->lbCsoportok->setCurrentRow(0);
        MessageBox::setNextAnswer(MessageBox::Yes);
        QTest::mouseClick(m->imgTorles, Qt::LeftButton);
        QCOMPARE(m->cbCsoportok->currentIndex(), -1);
        QCOMPARE(Selection::current().GroupCodeList(), QStringLiteral("''"));
        QSignalSpy spy(refresher(), &Refresher::summariesStarted);
        allEmpty();
        refresher()->tmrRefreshTimer();
        QTest::qWait(20);
        QCOMPARE(spy.size(), 0);
        allEmpty();
        QVERIFY(refresher()->tmrRefresh->isActive());
        QCOMPARE(MessageBox::shown().size(), 1); // the question
    }

    // A save of the settings or of the groups keeps the group the user chose
    // (renamed too) and refreshes its figures; without a group the page asks
    // for one instead of showing empty rows.
    void savesKeepTheCurrentGroup()
    {
        start();
        writeSettings(QStringLiteral("Anna"),
                      {QStringLiteral("A,Felnőtt,01"), QStringLiteral("B,Gyermek,02")});
        Clock::setFixed(QDateTime(QDate(2023, 5, 15), QTime(8, 0)));
        login();
        m->pcPontar->setCurrentWidget(m->tsRendelo);
        frmMain->show();
        const auto asksForGroup = [this](bool asks) {
            QCOMPARE(m->lRendelo_Uzenet->isVisible(), asks);
            for (QWidget *w : std::initializer_list<QWidget *>{m->lRendelo_GyokerCimke, m->lRendelo_Gyoker,
                                                               m->lRendelo_Szures90, m->lRendelo80Cimke})
                QCOMPARE(w->isVisible(), !asks);
        };
        // Two groups right after login: none is chosen yet, and the page says so.
        QCOMPARE(m->cbCsoportok->currentIndex(), -1);
        QCOMPARE(m->lRendelo_Uzenet->text(), QStringLiteral("Válasszon csoportot"));
        QCOMPARE(m->cbCsoportok->placeholderText(), QStringLiteral("Válasszon csoportot"));
        asksForGroup(true);
        QCOMPARE(m->lRendelo_Frissitve->text(), QString());

        m->cbCsoportok->setCurrentIndex(1);
        QTRY_COMPARE(m->lRendelo_Frissitve->text(), QStringLiteral("Frissítve: 08:00"));
        settle();
        asksForGroup(false);
        const QString figure = m->lRendelo_Fogko->text();
        QVERIFY(!figure.isEmpty());

        QSignalSpy refreshes(refresher(), &Refresher::summariesStarted);
        Clock::setFixed(QDateTime(QDate(2023, 5, 15), QTime(8, 30)));
        m->cbDatumFormatum->setCurrentIndex(1 - m->cbDatumFormatum->currentIndex());
        QCOMPARE(m->cbCsoportok->currentText(), QStringLiteral("B"));
        QCOMPARE(Selection::current().GroupCodeList(), QStringLiteral("'02'"));
        QTRY_COMPARE(refreshes.size(), 1);
        settle();
        QCOMPARE(m->lRendelo_Frissitve->text(), QStringLiteral("Frissítve: 08:30"));
        QCOMPARE(m->lRendelo_Fogko->text(), figure);
        asksForGroup(false);

        // The current group renamed and given the other surgery in the editor.
        m->pcPontar->setCurrentWidget(m->tsCsoportok);
        m->lbCsoportok->setCurrentRow(1);
        QTest::mouseClick(m->imgSzerkesztes, Qt::LeftButton);
        m->eNev->setText(QStringLiteral("B2"));
        m->clbRendelesek->item(0)->setCheckState(Qt::Checked);
        QTest::mouseClick(m->imgOK, Qt::LeftButton);
        QCOMPARE(m->cbCsoportok->currentText(), QStringLiteral("B2"));
        QCOMPARE(Selection::current().GroupCodeList(), QStringLiteral("'01','02'"));
        QTRY_COMPARE(refreshes.size(), 2);
        settle();

        // Another group saved beside it leaves it current.
        QTest::mouseClick(m->imgUj, Qt::LeftButton);
        m->cbTipus->setCurrentIndex(m->cbTipus->findText(QStringLiteral("Felnőtt")));
        m->eNev->setText(QStringLiteral("C"));
        m->clbRendelesek->item(1)->setCheckState(Qt::Checked);
        QTest::mouseClick(m->imgOK, Qt::LeftButton);
        QCOMPARE(m->cbCsoportok->count(), 3);
        QCOMPARE(m->cbCsoportok->currentText(), QStringLiteral("B2"));
        settle();
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // A group whose codes the host does not know (any more) says so on the
    // "Rendelő" page, and its figures read "nincs adat" rather than blank.
    void groupWithoutValidCodesSaysSo_data()
    {
        QTest::addColumn<QString>("definition");
        QTest::addColumn<QString>("warning"); // "" none
        QTest::addColumn<QString>("figure");
        QTest::newRow("all unknown") << "A,Felnőtt,99"
                                     << "Nincs érvényes rendelő kód (ismeretlen: 99)"
                                     << "nincs adat";
        QTest::newRow("no codes at all") << "A,Felnőtt,"
                                         << "A csoportban nincs rendelő kód"
                                         << "nincs adat";
        QTest::newRow("one of two unknown") << "A,Felnőtt,01|07"
                                            << "Ismeretlen rendelő kód: 07"
                                            << "100,00%";
        QTest::newRow("all known") << "A,Felnőtt,01|02"
                                   << ""
                                   << "100,00%";
    }
    void groupWithoutValidCodesSaysSo()
    {
        QFETCH(QString, definition);
        QFETCH(QString, warning);
        QFETCH(QString, figure);
        start();
        writeSettings(QStringLiteral("Anna"), {definition});
        login();
        frmMain->show();
        QCOMPARE(m->cbCsoportok->currentIndex(), 0);
        QCOMPARE(m->lRendelo_KodHiba->isVisible(), !warning.isEmpty());
        QCOMPARE(m->lRendeloCim->isVisible(), warning.isEmpty());
        if (!warning.isEmpty()) {
            QCOMPARE(m->lRendelo_KodHiba->text(), warning);
            QVERIFY(m->lRendelo_KodHiba->toolTip().contains(QStringLiteral("Csoportok lapon")));
            QVERIFY(m->lRendelo_KodHiba->geometry().right() < m->btnTrend->geometry().left());
        }
        QTRY_COMPARE(m->lRendelo_Fogko->text(), figure);
        QCOMPARE(m->lRendelo_Gyoker->text(), QStringLiteral("nincs adat")); // no filled tooth anywhere
        QVERIFY(MessageBox::shown().isEmpty());                             // no box: the page says it

        // The details window's list says it in the same word, its title clear of the save button.
        if (figure != QLatin1String("nincs adat"))
            return;
        QTest::mouseClick(m->lRendelo_Fogko, Qt::LeftButton);
        settle();
        d->rbFogkoHianyzik->click();
        settle();
        QCOMPARE(d->lEredmenyCim->text(), QStringLiteral("Hiányzik: nincs adat (üres a célcsoport)"));
        const int textWidth = d->lEredmenyCim->fontMetrics().horizontalAdvance(d->lEredmenyCim->text());
        const int textRight = d->lEredmenyCim->geometry().center().x() + textWidth / 2;
        QVERIFY2(textRight < d->btnExport->geometry().left(),
                 qPrintable(QStringLiteral("the title ends at %1, the button starts at %2")
                                .arg(textRight)
                                .arg(d->btnExport->geometry().left())));
    }

    void enterInThePasswordFieldLogsIn_data()
    {
        QTest::addColumn<bool>("accepted"); // the box that enables the button
        QTest::newRow("button enabled") << true;
        QTest::newRow("button disabled") << false;
    }
    void enterInThePasswordFieldLogsIn()
    {
        QFETCH(bool, accepted);
        start();
        m->cbBejelentkezesNev->setCurrentText(QStringLiteral("Anna"));
        if (accepted)
            QTest::mouseClick(m->chbBejelentkezes, Qt::LeftButton);
        QTest::keyClicks(m->eBejelentkezesJelszo, QStringLiteral("pw"));
        QTest::keyClick(m->eBejelentkezesJelszo, Qt::Key_Return);
        QCOMPARE(workingTabsVisible(), accepted);
        QCOMPARE(Selection::current().user(), accepted ? QStringLiteral("Anna") : QString());
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void tickSkippedWhileBusy()
    {
        start();
        writeSettings(QStringLiteral("Anna"), {QStringLiteral("Felnőtt,Felnőtt,01")});
        login();
        QSignalSpy spy(refresher(), &Refresher::summariesStarted);
        // A refresh under way: the tick starts nothing and leaves the timer alone.
        QTest::mouseClick(m->imgRendeloFrissites, Qt::LeftButton);
        // A click on the refresh image starts the work at once, without the delay of a changed
        // list. That is what makes it possible to meet a busy refresher on the next line.
        QCOMPARE(spy.size(), 1);
        QVERIFY(refresher()->isBusy());
        refresher()->tmrRefreshTimer();
        QCOMPARE(spy.size(), 1);
        settle();
        QVERIFY(refresher()->tmrRefresh->isActive());
        // The refresher is idle again, so the same call now starts a refresh. This shows that the
        // skipped tick did not block later ones.
        refresher()->tmrRefreshTimer();
        QCOMPARE(spy.size(), 2);
        settle();
    }

    void errorInFirstQueryRestoresState()
    {
        // The database lacks the tooth column, so each refresh of this group fails in the query
        // that needs it.
        start(true);
        writeSettings(QStringLiteral("Anna"), {QStringLiteral("Felnőtt,Felnőtt,01")});
        login(); // its refresh fails already
        QCOMPARE(MessageBox::shown().size(), 1);
        // Removes the message from the login, so that the counts below belong to the ticks alone.
        MessageBox::clearShown();
        // Planted values make the outcome visible: the figures of the main window must be cleared
        // by the failed refresh, while this one and the time label set below must stay as they
        // are.
        d->lFogko_CelcsoportDb->setText(QStringLiteral("7"));
        m->lRendelo_Fogko->setText(QStringLiteral("50,00%"));
        // The refresh of the login failed, so no time has been written yet.
        QCOMPARE(m->lRendelo_Frissitve->text(), QString());
        m->lRendelo_Frissitve->setText(QStringLiteral("Frissítve: 08:15"));

        refresher()->tmrRefreshTimer();
        settle();
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().icon, MessageBox::Error);
        for (QLabel *l : std::initializer_list<QLabel *>{
                 m->lRendelo_Gyoker, m->lRendelo_Huzas, m->lRendelo_Fogko, m->lRendelo_Fogko80,
                 m->lRendelo_Fogko90, m->lRendelo_Szures, m->lRendelo_Szures80, m->lRendelo_Szures90})
            QCOMPARE(l->text(), QString());
        QCOMPARE(d->lFogko_CelcsoportDb->text(), QStringLiteral("7"));
        // A failed refresh leaves the time of the last one that worked.
        QCOMPARE(m->lRendelo_Frissitve->text(), QStringLiteral("Frissítve: 08:15"));
        // The waiting panel, the busy state and the wait cursor must be undone on the failing path
        // as well, and the timer must go on. Qt returns a null override cursor when none is set.
        QVERIFY(!m->pKeremVarjon->isVisible());
        QVERIFY(refresher()->tmrRefresh->isActive());
        QVERIFY(!refresher()->isBusy());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        // The failure came as a value: the error's own text, and the cycle runs again.
        const QString first = MessageBox::shown().first().text;
        QVERIFY2(first.contains(QStringLiteral("fogszam")), qPrintable(first));
        QSignalSpy again(refresher(), &Refresher::summariesStarted);
        refresher()->tmrRefreshTimer();
        settle();
        // The second tick really started a refresh and did not merely repeat the old message. The
        // messages were not cleared in between, so their number grows to two, with the same text.
        QCOMPARE(again.size(), 1);
        QCOMPARE(MessageBox::shown().size(), 2);
        QCOMPARE(MessageBox::shown().last().text, first);
    }

    void periodLists_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("years");
        QTest::addColumn<int>("month");
        QTest::newRow("2023") << QDate(2023, 5, 15) << QStringList{"2025", "2024", "2023", "2022", "2021"}
                              << 4;
        QStringList y2030;
        for (int y = 2032; y >= 2021; --y)
            y2030 << QString::number(y);
        QTest::newRow("2030") << QDate(2030, 8, 1) << y2030 << 7;
        QTest::newRow("January") << QDate(2024, 1, 31)
                                 << QStringList{"2026", "2025", "2024", "2023", "2022", "2021"} << 0;
    }
    void periodLists()
    {
        QFETCH(QDate, today);
        QFETCH(QStringList, years);
        QFETCH(int, month);
        Clock::setFixed(QDateTime(today, QTime(9, 0)));
        Refresher refresher;
        TfrmMain w(&refresher);
        for (QComboBox *cb : {w.ui->cbEv}) {
            QStringList got;
            for (int i = 0; i < cb->count(); ++i)
                got << cb->itemText(i);
            QCOMPARE(got, years);
            QCOMPARE(cb->currentText(), QString::number(today.year()));
        }
        QCOMPARE(w.ui->cbHonap->currentIndex(), month);
        TfrmReszletek r(&refresher);
        QCOMPARE(r.ui->cbEv->count(), years.size());
        QCOMPARE(r.ui->cbEv->currentIndex(), 2);
        QCOMPARE(r.ui->cbHonap->currentIndex(), month);
    }

    void initialTargetHints()
    {
        Refresher refresher;
        TfrmMain w(&refresher);
        QCOMPARE(w.ui->lRendelo_Fogko80->toolTip(),
                 QStringLiteral("80% eléréséhez szükséges a hónapban:\r\n- 25 fogkő-eltávolítás a meglévő "
                                "ellátásokon, VAGY\r\n- 110 új ellátás, mindegyikben fogkő-eltávolítással"));
        QCOMPARE(w.ui->lRendelo_Szures90->toolTip(),
                 QStringLiteral("90% eléréséhez szükséges a hónapban:\r\n- 34 szűrővizsgálat a meglévő "
                                "ellátásokon, VAGY\r\n- 170 új ellátás, mindegyikben szűrővizsgálattal"));
        QCOMPARE(w.ui->lRendelo_Szures90->toolTipDuration(), 10000);
        QVERIFY(!w.ui->pcPontar->isTabVisible(1));
        QVERIFY(w.ui->pcPontar->isTabVisible(4));
        QCOMPARE(w.ui->lNevjegyVerzio->text(), QStringLiteral("1.1 verzió"));
    }

    void documentationButton()
    {
        Refresher refresher;
        TfrmMain w(&refresher);
        QTest::mouseClick(w.ui->btnSugo, Qt::LeftButton);
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().title, QStringLiteral("Súgó fájl nem található"));
        QCOMPARE(MessageBox::shown().first().text,
                 QStringLiteral("Nem találom a(z) Pontar.pdf fájlt!\r\n\r\nKérjük, töltse le a "
                                "www.meridon.example/pontar oldalról, és másolja be a Dentora program "
                                "könyvtárába!"));
        QVERIFY(Shell::opened().isEmpty());

        QFile pdf(seams->dir() + QStringLiteral("Pontar.pdf"));
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        pdf.close();
        MessageBox::clearShown();
        QTest::mouseClick(w.ui->btnSugo, Qt::LeftButton);
        QVERIFY(MessageBox::shown().isEmpty());
        QCOMPARE(Shell::opened(), QStringList{seams->dir() + QStringLiteral("Pontar.pdf")});

        // No viewer to open it: the user learns where the file is.
        Shell::setOpenFails(true);
        QTest::mouseClick(w.ui->btnSugo, Qt::LeftButton);
        Shell::setOpenFails(false);
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().icon, MessageBox::Warning);
        QVERIFY(MessageBox::shown().first().text.contains(QStringLiteral("Pontar.pdf")));
        QVERIFY(MessageBox::shown().first().text.endsWith(
            QStringLiteral("\r\n") + QDir::toNativeSeparators(seams->dir() + QStringLiteral("Pontar.pdf"))));
    }

    // Gives the page to be opened by type of group and by figure. Adult and mixed groups use pages
    // 1 and 2 for the last two figures, a child group uses 3 and 4, and page 0 is common to all
    // types.
    void detailsOpenOnTheFiguresPage_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("gyoker");
        QTest::addColumn<int>("fogko");
        QTest::addColumn<int>("szures");
        QTest::newRow("adult") << "Felnőtt" << 0 << 1 << 2;
        QTest::newRow("mixed") << "Vegyes" << 0 << 1 << 2;
        QTest::newRow("child") << "Gyermek" << 0 << 3 << 4;
    }
    void detailsOpenOnTheFiguresPage()
    {
        QFETCH(QString, type);
        QFETCH(int, gyoker);
        QFETCH(int, fogko);
        QFETCH(int, szures);
        start();
        writeSettings(QStringLiteral("Anna"), {QStringLiteral("G,%1,01").arg(type)});
        login();
        // The figures for root canal and extraction share a page. The second entry is a caption,
        // which must be clickable just like the figure beside it.
        const struct
        {
            QWidget *w;
            int page;
        } cases[] = {{m->lRendelo_Gyoker, gyoker},
                     {m->lRendelo_GyokerCimke, gyoker},
                     {m->lRendelo_Huzas, gyoker},
                     {m->lRendelo_Fogko, fogko},
                     {m->lRendelo_Szures, szures}};
        for (const auto &c : cases) {
            // Hidden before each click, so that being visible afterwards proves that this click
            // opened the window and not an earlier one.
            frmReszletek->hide();
            QTest::mouseClick(c.w, Qt::LeftButton);
            QVERIFY(frmReszletek->isVisible());
            QCOMPARE(d->pcReszletek->currentIndex(), c.page);
            // Pages that do not suit the type of group can be hidden, so the selected page must
            // also be one that the user can see.
            QVERIFY(d->pcReszletek->isTabVisible(c.page));
        }
        // For a child group the third row has another meaning, and its caption has to change along
        // with the page it leads to.
        QCOMPARE(m->lRendelo_FogkoCimke->text(), type == QLatin1String("Gyermek")
                                                     ? QStringLiteral("Barázdazárás")
                                                     : QStringLiteral("Fogkő-eltávolítás"));
    }

    // Every page filled with the widest texts a large practice produces: each
    // text must show whole in its control, in the control's own font, and no
    // two controls of a page may cover each other. A fill "name=text" puts the
    // text into a label, adds it to a drop-down, or (comma-separated) fills a list.
    void pagesShowTheWidestTextsWhole_data()
    {
        QTest::addColumn<bool>("details");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("fills");
        const QString ab = QStringLiteral("=99999 / 99999");
        const QString pct = QStringLiteral("=100,00%");
        QStringList rendelo{QStringLiteral("cbCsoportok=Gyermekfogászat délután")};
        for (const char *row : {"Gyoker", "Huzas", "Fogko", "Szures"}) {
            const QString cell = QStringLiteral("lRendelo_") + QLatin1String(row);
            rendelo << cell + pct << cell + QStringLiteral("80") + ab << cell + QStringLiteral("90") + ab;
        }
        QStringList paciens;
        for (const char *row : {"Gyoker", "Huzas", "Fogko", "Szures"}) {
            const QString cell = QStringLiteral("lPaciens_") + QLatin1String(row);
            paciens << cell + QStringLiteral("=Nem finanszírozott")
                    << cell + QStringLiteral("_Viszonyitas=2026.12.31.");
        }
        QTest::newRow("Bejelentkezés") << false << "tsBejelentkezes" << QStringList{};
        QTest::newRow("Rendelő") << false << "tsRendelo" << rendelo;
        QTest::newRow("Páciens") << false << "tsPaciens" << paciens;
        QTest::newRow("Csoportok") << false << "tsCsoportok"
                                   << QStringList{QStringLiteral("clbRendelesek=01,02,03,04,05")};
        QTest::newRow("Beállítás") << false << "tsBeallitas" << QStringList{};

        // The still-needed hints as the summaries write them, with the widest count.
        auto summary = [](const QString &p, const QString &care, const QString &hint) {
            QStringList fills{QStringLiteral("l%1_CelcsoportDb=99999").arg(p),
                              QStringLiteral("l%1_%2Db=99999").arg(p, care),
                              QStringLiteral("l%1_%2Szazalek=100,00").arg(p, care)};
            for (const char *level : {"80", "90"})
                fills << QStringLiteral("l%1_Szukseges%2=- 99999 db %3 (új ellátás nélkül)")
                             .arg(p, QLatin1String(level), hint)
                      << QStringLiteral("l%1_Szukseges%2Uj=- 99999 db %3 (új ellátással)")
                             .arg(p, QLatin1String(level), hint);
            return fills;
        };
        QTest::newRow("I01-I02") << true << "TabSheet1"
                                 << QStringList{QStringLiteral("lIndikator12_CelcsoportDb=99999"),
                                                QStringLiteral("lIndikator12_GyokerDb=99999"),
                                                QStringLiteral("lIndikator12_GyokerSzazalek=100,00"),
                                                QStringLiteral("lIndikator12_HuzasDb=99999"),
                                                QStringLiteral("lIndikator12_HuzasSzazalek=100,00")};
        QTest::newRow("I03 fogkő") << true << "TabSheet2"
                                   << summary(QStringLiteral("Fogko"), QStringLiteral("Fogko"),
                                              QStringLiteral("fogkő-eltáv."));
        QTest::newRow("I04 felnőtt") << true << "TabSheet3"
                                     << summary(QStringLiteral("Szures"), QStringLiteral("Szures"),
                                                QStringLiteral("szűrés"));
        QTest::newRow("I03 barázda") << true << "TabSheet4"
                                     << summary(QStringLiteral("Barazda"), QStringLiteral("Barazda"),
                                                QStringLiteral("barázdazárás"));
        QTest::newRow("I04 gyermek") << true << "TabSheet5"
                                     << summary(QStringLiteral("Szures2"), QStringLiteral("Szures"),
                                                QStringLiteral("szűrés"));
    }
    void pagesShowTheWidestTextsWhole()
    {
        QFETCH(bool, details);
        QFETCH(QString, page);
        QFETCH(QStringList, fills);
        start();
        writeSettings(QStringLiteral("Anna"), {QStringLiteral("A,Felnőtt,01")}); // the rows are shown
        login();
        QWidget *window = details ? static_cast<QWidget *>(frmReszletek) : static_cast<QWidget *>(frmMain);
        QTabWidget *tabs = details ? d->pcReszletek : m->pcPontar;
        auto *sheet = window->findChild<QWidget *>(page);
        QVERIFY(sheet);
        tabs->setTabVisible(tabs->indexOf(sheet), true);
        tabs->setCurrentWidget(sheet);
        window->show();
        for (const QString &fill : fills) {
            const QString name = fill.section(QLatin1Char('='), 0, 0);
            const QString text = fill.section(QLatin1Char('='), 1);
            QWidget *w = sheet->findChild<QWidget *>(name);
            QVERIFY2(w, qPrintable(name));
            if (auto *label = qobject_cast<QLabel *>(w))
                label->setText(text);
            else if (auto *combo = qobject_cast<QComboBox *>(w))
                combo->addItem(text);
            else if (auto *list = qobject_cast<QListWidget *>(w))
                list->addItems(text.split(QLatin1Char(',')));
        }
        QApplication::processEvents();

        // The warning image stands clear of the widest need beside it.
        if (page == QLatin1String("tsRendelo"))
            QVERIFY(m->imgWarning->geometry().left() - m->lRendelo_Szures90->geometry().right() > 2);

        const QList<QWidget *> controls = sheet->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (QWidget *w : controls) {
            const QString what = w->objectName();
            QVERIFY2(sheet->rect().contains(w->geometry()),
                     qPrintable(what + QStringLiteral(" leaves its page")));
            for (QWidget *other : controls)
                if (other != w && other->objectName() > what && w->isVisibleTo(sheet) &&
                    other->isVisibleTo(sheet))
                    QVERIFY2(!w->geometry().intersects(other->geometry()),
                             qPrintable(what + QStringLiteral(" covers ") + other->objectName()));
            if (auto *label = qobject_cast<QLabel *>(w); label && !label->wordWrap()) {
                const int need = label->fontMetrics().horizontalAdvance(label->text());
                QVERIFY2(need <= label->contentsRect().width(),
                         qPrintable(QStringLiteral("%1: \"%2\" needs %3 px, has %4")
                                        .arg(what, label->text())
                                        .arg(need)
                                        .arg(label->contentsRect().width())));
            }
            if (auto *combo = qobject_cast<QComboBox *>(w)) {
                QStyleOptionComboBox opt;
                opt.initFrom(combo);
                opt.editable = combo->isEditable();
                const int room =
                    combo->style()
                        ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo)
                        .width();
                for (int i = 0; i < combo->count(); ++i) {
                    const int need = combo->fontMetrics().horizontalAdvance(combo->itemText(i));
                    QVERIFY2(need <= room, qPrintable(QStringLiteral("%1: \"%2\" needs %3 px, has %4")
                                                          .arg(what, combo->itemText(i))
                                                          .arg(need)
                                                          .arg(room)));
                }
            }
            // The first five rows show whole, top to bottom.
            if (auto *list = qobject_cast<QListWidget *>(w))
                for (int i = 0; i < qMin(list->count(), 5); ++i)
                    QVERIFY2(list->visualItemRect(list->item(i)).bottom() <=
                                 list->viewport()->rect().bottom(),
                             qPrintable(QStringLiteral("%1: item %2 cut off").arg(what).arg(i + 1)));
        }
    }

    // Every setting says in one line under its caption what it changes.
    void settingsExplainThemselves_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("words"); // what the line must name
        QTest::newRow("details") << "cbReszletekMod" << QStringList{"Lista 1.", "Lista 2."};
        QTest::newRow("timer") << "cbIdozito" << QStringList{"újra"};
        QTest::newRow("date format") << "cbDatumFormatum" << QStringList{"„2023.04.15”", "„2023.04.15.”"};
        QTest::newRow("quadrants") << "cbKvadransSorrend" << QStringList{"Páciens", "hiányzik"};
    }
    void settingsExplainThemselves()
    {
        QFETCH(QString, list);
        QFETCH(QStringList, words);
        start();
        m->pcPontar->setCurrentWidget(m->tsBeallitas);
        QVERIFY(QTest::qWaitForWindowExposed(frmMain));
        const QString stem = list.mid(2);
        auto *combo = frmMain->findChild<QComboBox *>(list);
        auto *caption = frmMain->findChild<QLabel *>(QStringLiteral("l%1Cimke").arg(stem));
        auto *line = frmMain->findChild<QLabel *>(QStringLiteral("l%1Magyarazat").arg(stem));
        QVERIFY(combo && caption && line);
        QVERIFY(line->isVisible());
        QVERIFY(!line->wordWrap());
        for (const QString &word : words)
            QVERIFY2(line->text().contains(word), qPrintable(line->text()));
        // Under its own caption, beside its own list; the list tells more on hover.
        QCOMPARE(line->x(), caption->x());
        QCOMPARE(line->y(), caption->geometry().bottom() + 1);
        QVERIFY(line->geometry().bottom() <= combo->geometry().bottom() + 4);
        QVERIFY(combo->toolTip().size() > line->text().size());
        QCOMPARE(line->toolTip(), combo->toolTip());
    }

    void detailsDoNotOpenWithoutGroup()
    {
        start();
        login();
        // No group at all: the page says where one is made.
        QCOMPARE(m->lRendelo_Uzenet->text(),
                 QStringLiteral("Még nincs csoportja: hozza létre a Csoportok lapon, majd válassza ki itt."));
        QVERIFY(m->lRendelo_Uzenet->isVisibleTo(frmMain));
        QCOMPARE(m->cbCsoportok->placeholderText(), QString());
        QTest::mouseClick(m->lRendelo_Gyoker, Qt::LeftButton);
        QVERIFY(!frmReszletek->isVisible());
    }
};

// Provides the main function with an application object for the widgets and runs the tests. The
// moc file is included after it because a class with Q_OBJECT that is declared in a source file
// needs its generated code in the same unit.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
