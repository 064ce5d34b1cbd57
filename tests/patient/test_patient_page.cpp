// The "Páciens" page on the main window's form and a small host database:
// what the user sees after typing a TAJ number and picking a tooth.

#include "TestSupport.h"

#include "data/BackgroundConnection.h"
#include "data/platform/Clock.h"
#include "data/uPontar_Adat.h"
#include "data/uPontar_Global.h"
#include "indicators/Selection.h"
#include "patient/PatientPage.h"
#include "ui/MessageBox.h"
#include "ui_uPontar_Main.h"

#include <QClipboard>
#include <QtTest>

namespace {

// Nine digits long because the ninth one typed triggers the lookup. Tests that delete a digit
// retype the last one with Taj.right(1), which is "8" here.
const QString Taj = QStringLiteral("123456788");
const QString NoGroupText = QStringLiteral("Nem választotta ki a csoportot a Rendelő lapon!");
const QString NoGroupTitle = QStringLiteral("Csoport nincs kiválasztva");

// The page on its own copy of the main window's form, its queries on a
// connection beside it as in the program.
struct Page
{
    BackgroundConnection background{QStringLiteral("patient")};
    QWidget root;
    Ui::TfrmMain ui;
    PatientPage *page = nullptr;
    bool groupSelected = true;

    Page()
    {
        ui.setupUi(&root);
        page = new PatientPage(&root, &background, [this] { return groupSelected; });
        setInitialPatientHints(&root);
        ui.pcPontar->setCurrentWidget(ui.tsPaciens);
    }

    // Waits for the answers to what was asked.
    void settle() const
    {
        QVERIFY(QTest::qWaitFor([this] { return !page->isBusy(); }, 10000));
    }

    void typeTaj(const QString &digits)
    {
        QTest::keyClicks(ui.eTAJ, digits);
        settle();
    }
    void pickTooth(int index)
    {
        ui.cbFog->setCurrentIndex(index);
        settle();
    }
    void clickRefresh()
    {
        QTest::mouseClick(ui.imgPaciensFrissites, Qt::LeftButton);
        settle();
    }

    // The SQL text the page's connection ran last (a failure drops the connection).
    QString lastSql()
    {
        QString sql;
        bool done = false;
        background.run(
            programConnectString(), [&sql](TUniQuery *slot) { sql = slot->sql; },
            [&done](std::exception_ptr) { done = true; });
        if (!QTest::qWaitFor([&done] { return done; }, 10000))
            return QStringLiteral("(no answer)");
        return sql;
    }

    // The four rows of the page, each as its result label followed by its reference date label.
    // Used to check that a cleared page has no leftovers in any row.
    QList<QLabel *> rowLabels() const
    {
        return {ui.lPaciens_Gyoker, ui.lPaciens_Gyoker_Viszonyitas,
                ui.lPaciens_Huzas,  ui.lPaciens_Huzas_Viszonyitas,
                ui.lPaciens_Fogko,  ui.lPaciens_Fogko_Viszonyitas,
                ui.lPaciens_Szures, ui.lPaciens_Szures_Viszonyitas};
    }
};

} // namespace

class TestPatientPage : public QObject
{
    Q_OBJECT

private:
    // Owns the directory in which host.db is created, so it has to be created before db and
    // outlive it.
    std::unique_ptr<TestSeams> seams;
    std::unique_ptr<FixtureDb> db;

    // Visits given as "date/code/tooth/surgery/terites;…"; empty fields take
    // no tooth, surgery "01" and payment "01".
    void addVisits(int patient, const QString &visits)
    {
        // An empty list adds nothing. "2023.03.01./TA111///7S" splits into date, code, empty
        // tooth, empty surgery and payment "7S"; "2020.06.01./FA098/11/02" gives tooth 11 and
        // surgery "02", with the payment defaulted. value() returns an empty string past the end,
        // so trailing fields can be left off.
        for (const QString &v : visits.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList f = v.split(QLatin1Char('/'));
            const QString surgery = f.value(3).isEmpty() ? QStringLiteral("01") : f.value(3);
            const QString terites = f.value(4).isEmpty() ? QStringLiteral("01") : f.value(4);
            // Every entry opens its own visit, even when two share a date. Rows with two cares on
            // one day therefore test two visits, not one visit with two cares.
            const int visit = db->visit(patient, f.value(0), surgery, terites);
            // A tooth that is missing and a tooth field left blank both go in as a null QString,
            // so the two spellings mean the same.
            db->care(visit, f.value(1), f.value(2).isEmpty() ? QString() : f.value(2));
        }
    }

    // The hour is fixed too, at 10:00, which keeps the result independent of when the tests run.
    // Call it before the TAJ is typed, as the lookup works out the age and the dates.
    static void setToday(const QDate &date) { Clock::setFixed(QDateTime(date, QTime(10, 0))); }

private slots:
    void init()
    {
        seams = std::make_unique<TestSeams>();
        db = std::make_unique<FixtureDb>(seams->dir() + QStringLiteral("host.db"));
        ConnectTestDatabase(db->path());
        Selection::current().setGroup(QStringLiteral("A"), 1, {QStringLiteral("01"), QStringLiteral("02")});
    }
    void cleanup()
    {
        DisconnectTestDatabase();
        db.reset();
        seams.reset();
    }

    void controls()
    {
        Page p;
        // 32 permanent teeth come first, four quadrants of eight, then 20 deciduous ones, four
        // quadrants of five. That puts "51" at index 32 and "85" at index 51. Other tests pick
        // tooth 11 by index 0, so they depend on this order.
        QCOMPARE(p.ui.cbFog->count(), 52);
        QCOMPARE(p.ui.cbFog->itemText(0), QStringLiteral("11"));
        QCOMPARE(p.ui.cbFog->itemText(32), QStringLiteral("51"));
        QCOMPARE(p.ui.cbFog->itemText(51), QStringLiteral("85"));
        QCOMPARE(p.ui.cbFog->currentIndex(), -1);
        QVERIFY(!p.ui.cbFog->isEditable());

        // The letter, the dash and the space are dropped, which leaves ten digits; the edit stops
        // at nine, so the final 0 is dropped as well.
        p.typeTaj(QStringLiteral("12a-3 4567890"));
        QCOMPARE(p.ui.eTAJ->text(), QStringLiteral("123456789"));

        // No patient exists in this test, so the hints checked from here on are the initial ones
        // that setInitialPatientHints put there, not the result of a lookup.
        QCOMPARE(p.ui.lPaciens_Fogko->toolTip(),
                 QStringLiteral("Ha a fogkő-eltávolításra a megadott időpontig sor kerül, \r\naz pozitívan "
                                "befolyásolja az I03 indikátor eredményét."));
        QCOMPARE(
            p.ui.lPaciens_Szures->toolTip(),
            QStringLiteral("A szűrővizsgálat elvégzése nem befolyásolja az I04 indikátor\r\neredményét, mert "
                           "a legutolsó szűrővizsgálat túl régen \r\n(több mint 12 hónapja) történt."));
        QVERIFY(p.ui.lPaciens_Gyoker->toolTip().startsWith(QStringLiteral("A gyökérkezelésre bármikor")));
        QVERIFY(
            p.ui.lPaciens_Huzas->toolTip().endsWith(QStringLiteral("\r\n(több mint 24 hónapja) történt.")));
    }

    void eighthDigitClearsNinthLooksUp()
    {
        const int id = db->patient(Taj, QStringLiteral("Kiss Anna"), QStringLiteral("1980.01.01."));
        addVisits(id, QStringLiteral("2023.01.10./TA100/11"));
        Page p;
        p.typeTaj(Taj);
        QCOMPARE(p.ui.ePaciensNev->text(), QStringLiteral("Kiss Anna"));
        QCOMPARE(p.ui.lPaciens_Fogko->text(), QStringLiteral("Mai naptól"));
        p.pickTooth(0);
        QCOMPARE(p.ui.lPaciens_Gyoker->text(), QStringLiteral("2025.01.10. után"));
        const QString hint = p.ui.lPaciens_Gyoker->toolTip();

        QTest::keyClick(p.ui.eTAJ, Qt::Key_Backspace);
        QCOMPARE(p.ui.ePaciensNev->text(), QString());
        QCOMPARE(p.ui.cbFog->currentIndex(), -1);
        for (QLabel *l : p.rowLabels())
            QVERIFY2(l->text().isEmpty(), qPrintable(l->objectName()));
        QCOMPARE(p.ui.lPaciens_Gyoker->toolTip(), hint); // hints stay

        p.typeTaj(Taj.right(1));
        QCOMPARE(p.ui.ePaciensNev->text(), QStringLiteral("Kiss Anna"));
        QCOMPARE(p.ui.lPaciens_Szures->text(), QStringLiteral("Mai naptól"));
        QCOMPARE(p.ui.lPaciens_Gyoker->text(), QString()); // the tooth is picked again
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void leavingTheEditLooksUpAgain()
    {
        db->patient(Taj, QStringLiteral("Kiss Anna"), QStringLiteral("1980.01.01."));
        Page p;
        p.root.show();
        p.root.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&p.root));
        p.ui.eTAJ->setFocus();
        p.typeTaj(Taj);
        QCOMPARE(p.ui.ePaciensNev->text(), QStringLiteral("Kiss Anna"));

        db->exec(QStringLiteral("update betegtorzs set nev = 'Kiss Anna Mária'"));
        p.ui.cbFog->setFocus();
        p.settle();
        QCOMPARE(p.ui.ePaciensNev->text(), QStringLiteral("Kiss Anna Mária"));
    }

    void noGroupSelected()
    {
        db->patient(Taj, QStringLiteral("Kiss Anna"), QStringLiteral("1980.01.01."));
        Page p;
        p.groupSelected = false;
        p.root.show();
        p.root.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&p.root));
        p.ui.eTAJ->setFocus();
        QSignalSpy asked(p.page, &PatientPage::settled);

        p.typeTaj(Taj);
        QCOMPARE(MessageBox::shown().size(), 1);
        const MessageBox::Shown box = MessageBox::shown().constFirst();
        QCOMPARE(box.text, NoGroupText);
        QCOMPARE(box.title, NoGroupTitle);
        QCOMPARE(box.icon, MessageBox::Warning);
        QCOMPARE(box.buttons, MessageBox::Buttons(MessageBox::Ok));

        p.ui.cbFog->setFocus(); // leaving the edit warns again
        QCOMPARE(MessageBox::shown().size(), 2);
        QCOMPARE(MessageBox::shown().constLast().text, NoGroupText);
        QCOMPARE(p.ui.ePaciensNev->text(), QString());
        QVERIFY(!p.page->isBusy());
        QCoreApplication::processEvents();
        QCOMPARE(asked.size(), 0); // no query was asked
    }

    void noGroupSelectedForTheTooth()
    {
        const int id = db->patient(Taj, QStringLiteral("Kiss Anna"), QStringLiteral("1980.01.01."));
        addVisits(id, QStringLiteral("2023.01.10./TA100/11"));
        Page p;
        p.typeTaj(Taj);
        p.groupSelected = false;
        p.pickTooth(0);
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().constFirst().title, NoGroupTitle);
        QCOMPARE(p.ui.lPaciens_Gyoker->text(), QString());
    }

    void groupFromTheGroupList()
    {
        db->patient(Taj, QStringLiteral("Kiss Anna"), QStringLiteral("1980.01.01."));
        QWidget root;
        Ui::TfrmMain ui;
        ui.setupUi(&root);
        BackgroundConnection background(QStringLiteral("patient"));
        auto *page = new PatientPage(&root, &background);
        QTest::keyClicks(ui.eTAJ, Taj);
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().constFirst().text, NoGroupText);

        ui.cbCsoportok->addItem(QStringLiteral("Felnőtt A"));
        ui.cbCsoportok->setCurrentIndex(0);
        QTest::keyClick(ui.eTAJ, Qt::Key_Backspace);
        QTest::keyClicks(ui.eTAJ, Taj.right(1));
        QVERIFY(QTest::qWaitFor([page] { return !page->isBusy(); }, 10000));
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(ui.ePaciensNev->text(), QStringLiteral("Kiss Anna"));
    }

    // Class 2 is a child and class 1 an adult, with the change on the 18th birthday. "before" is
    // the value left in the global; where the birth date is readable it differs from the expected
    // class, so a lookup that fails to write it is caught.
    void ageClass_data()
    {
        QTest::addColumn<QString>("birth");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("ageClass");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("advised");
        QTest::addColumn<QString>("message");

        const QString tartar = QStringLiteral("Fogkő-eltávolítás");
        const QString sealing = QStringLiteral("Barázdazárás");
        // Born 10 June 2005, so 18 on 10 June 2023. The day before still gives the child class and
        // the sealing caption; the birthday itself gives the adult class and tartar removal.
        QTest::newRow("child on 9 June")
            << "2005.06.10." << QDate(2023, 6, 9) << 0 << 2 << sealing << true << "";
        QTest::newRow("adult on 10 June")
            << "2005.06.10." << QDate(2023, 6, 10) << 2 << 1 << tartar << true << "";
        QTest::newRow("29 February, child on 27 February")
            << "2004.02.29." << QDate(2022, 2, 27) << 0 << 2 << sealing << true << "";
        // 2022 has no 29 February. Someone born on 29 February 2004 becomes an adult on the 28th,
        // not on 1 March.
        QTest::newRow("29 February, adult on 28 February")
            << "2004.02.29." << QDate(2022, 2, 28) << 2 << 1 << tartar << true << "";
        QTest::newRow("dashes") << "2005-06-10" << QDate(2023, 6, 9) << 0 << 2 << sealing << true << "";
        // With no birth date the class keeps its earlier value and the rows stay empty, without a
        // message. An unreadable date, in the next row, leaves the class alone too but is
        // reported.
        QTest::newRow("empty birth date keeps the age class")
            << "" << QDate(2023, 5, 15) << 2 << 2 << tartar << false << "";
        QTest::newRow("unreadable birth date") << "abcd.06.10." << QDate(2023, 5, 15) << 1 << 1 << tartar
                                               << false << "'abcd.06.10.' nem érvényes dátum.";
    }
    void ageClass()
    {
        QFETCH(QString, birth);
        QFETCH(QDate, today);
        QFETCH(int, before);
        QFETCH(bool, advised);
        QFETCH(QString, message);
        db->patient(Taj, QStringLiteral("Kiss Anna"), birth);
        setToday(today);
        PatientAgeClass = before;
        Page p;
        p.typeTaj(Taj);
        QCOMPARE(p.ui.ePaciensNev->text(), QStringLiteral("Kiss Anna"));
        // QTEST compares with the column of that name in the current data row, which is why
        // "ageClass" and "caption" are not fetched above.
        QTEST(PatientAgeClass, "ageClass");
        QTEST(p.ui.lPaciens_FogkoCimke->text(), "caption");
        // The screening row stands for all advice here: with no other care on record it says "Mai
        // naptól" as soon as the age is known, and stays empty when it is not.
        QCOMPARE(p.ui.lPaciens_Szures->text(), advised ? QStringLiteral("Mai naptól") : QString());
        if (message.isEmpty()) {
            QVERIFY(MessageBox::shown().isEmpty());
        } else {
            QCOMPARE(MessageBox::shown().size(), 1);
            QCOMPARE(MessageBox::shown().constFirst().text, message);
            QCOMPARE(MessageBox::shown().constFirst().title, QStringLiteral("Hiba"));
            QCOMPARE(MessageBox::shown().constFirst().icon, MessageBox::Warning);
        }
    }

    void unknownOrDeletedPatient()
    {
        db->patient(Taj, QStringLiteral("Törölt Tamás"), QStringLiteral("1980.01.01."), true);
        Page p;
        p.typeTaj(Taj);
        QCOMPARE(p.ui.ePaciensNev->text(), QString());
        QCOMPARE(p.ui.lPaciens_Fogko->text(), QString());
        p.pickTooth(0);
        QCOMPARE(p.ui.lPaciens_Gyoker->text(), QString());
        QVERIFY(MessageBox::shown().isEmpty());
        QCOMPARE(p.ui.ePaciensNev->placeholderText(), QStringLiteral("Nincs ilyen TAJ számú páciens"));
    }

    // Nothing of a child patient stays on the page when the next TAJ finds nobody.
    void unknownPatientAfterAChild()
    {
        const QString childTaj = QStringLiteral("222222226");
        db->patient(childTaj, QStringLiteral("Kis Panni"), QStringLiteral("2015.03.01."));
        setToday(QDate(2023, 5, 15));
        Page p;
        p.typeTaj(childTaj);
        QCOMPARE(p.ui.lPaciens_FogkoCimke->text(), QStringLiteral("Barázdazárás"));
        QVERIFY(!p.ui.lPaciens_Szures->text().isEmpty());
        QCOMPARE(p.ui.ePaciensNev->placeholderText(), QString());

        // The patient is deleted in Dentora meanwhile; the refresh finds nobody.
        db->exec(QStringLiteral("update betegtorzs set torolve = -1 where taj = '%1'").arg(childTaj));
        p.root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.root));
        p.clickRefresh();
        QCOMPARE(p.ui.ePaciensNev->text(), QString());
        QCOMPARE(p.ui.ePaciensNev->placeholderText(), QStringLiteral("Nincs ilyen TAJ számú páciens"));
        QCOMPARE(p.ui.lPaciens_FogkoCimke->text(), QStringLiteral("Fogkő-eltávolítás"));
        QCOMPARE(p.ui.cbFog->currentIndex(), -1);
        for (QLabel *l : p.rowLabels())
            QVERIFY2(l->text().isEmpty(), qPrintable(l->objectName()));

        // A TAJ being typed is no answer yet: the field says what is missing.
        QTest::keyClick(p.ui.eTAJ, Qt::Key_Backspace);
        QCOMPARE(p.ui.ePaciensNev->placeholderText(), QStringLiteral("Még 1 számjegy hiányzik"));
    }

    // A TAJ pasted as the card prints it is the same TAJ; what is not a TAJ
    // is refused whole.
    void pastedTaj_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("taj"); // what the field holds after the paste
        QTest::newRow("blanks") << "123 456 788"
                                << "123456788";
        QTest::newRow("dashes") << "123-456-788"
                                << "123456788";
        QTest::newRow("blanks around, a tab") << " 123\t456 788 "
                                              << "123456788";
        QTest::newRow("ten digits") << "123 456 7881"
                                    << "";
        QTest::newRow("a letter") << "123 456 78A"
                                  << "";
    }
    void pastedTaj()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, taj);
        db->patient(QStringLiteral("123456788"), QStringLiteral("Kiss Anna"), QStringLiteral("1980.01.01."));
        Page p;
        QGuiApplication::clipboard()->setText(pasted);
        p.ui.eTAJ->paste();
        p.settle();
        QCOMPARE(p.ui.eTAJ->text(), taj);
        QCOMPARE(p.ui.ePaciensNev->text(), taj.isEmpty() ? QString() : QStringLiteral("Kiss Anna"));
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void missingDigitsAreNamed()
    {
        Page p;
        QCOMPARE(p.ui.ePaciensNev->placeholderText(), QString());
        p.typeTaj(QStringLiteral("1"));
        QCOMPARE(p.ui.ePaciensNev->placeholderText(), QStringLiteral("Még 8 számjegy hiányzik"));
        p.typeTaj(QStringLiteral("2345678"));
        QCOMPARE(p.ui.ePaciensNev->placeholderText(), QStringLiteral("Még 1 számjegy hiányzik"));
        p.ui.eTAJ->clear();
        QCOMPARE(p.ui.ePaciensNev->placeholderText(), QString()); // nothing begun, nothing missing
        // The hint fits the field.
        const int need =
            p.ui.ePaciensNev->fontMetrics().horizontalAdvance(QStringLiteral("Még 8 számjegy hiányzik"));
        QVERIFY(need < p.ui.ePaciensNev->width() - 8);
    }

    // A long name shows its start (where the family name is) and all of it on hover.
    void longNameShowsItsStart()
    {
        const QString name =
            QStringLiteral("Dr. Szentgyörgyváryné Kovács-Berzeviczy ") + QString(60, QLatin1Char('x'));
        db->patient(Taj, name, QStringLiteral("1980.01.01."));
        Page p;
        p.root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.root));
        p.typeTaj(Taj);
        QCOMPARE(p.ui.ePaciensNev->text(), name);
        QCOMPARE(p.ui.ePaciensNev->cursorPosition(), 0);
        QCOMPARE(p.ui.ePaciensNev->toolTip(), name);
        QTest::keyClick(p.ui.eTAJ, Qt::Key_Backspace);
        QCOMPARE(p.ui.ePaciensNev->toolTip(), QString());
    }

    void tooth_data()
    {
        QTest::addColumn<QString>("visits");
        QTest::addColumn<int>("missing");
        QTest::addColumn<int>("quadrant");
        QTest::addColumn<QString>("tooth");
        QTest::addColumn<QString>("caption1");
        QTest::addColumn<QString>("caption2");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<bool>("statusRead");

        const QString no = QStringLiteral("Nem lehetséges");
        const QString any = QStringLiteral("Bármikor");
        QTest::newRow("1 extraction overrides a recent filling")
            << "2023.01.10./TA101/11;2023.03.01./TA130/11" << 0 << 0 << "11" << no << no << "-" << false;
        QTest::newRow("1 extraction, status not read")
            << "2019.03.01./TB131/11" << 8 << 0 << "11" << no << no << "-" << false;
        QTest::newRow("2 tooth 11 under Q1, Q2 is fog8") << "" << 8 << 0 << "11" << no << no << "-" << true;
        QTest::newRow("9 tooth 11 under Q2, Q1 is not fog8")
            << "" << 8 << 1 << "11" << any << any << "-" << true;
        QTest::newRow("2 tooth 11 under Q2, Q1 is fog9") << "" << 9 << 1 << "11" << no << no << "-" << true;
        QTest::newRow("2 tooth 48 under Q1, Q2 is fog17") << "" << 17 << 0 << "48" << no << no << "-" << true;
        QTest::newRow("2 tooth 48 under Q2, Q1 is fog32") << "" << 32 << 1 << "48" << no << no << "-" << true;
        QTest::newRow("9 tooth 48 under Q2, Q1 is not fog17")
            << "" << 17 << 1 << "48" << any << any << "-" << true;
        QTest::newRow("9 deciduous tooth") << "" << 8 << 0 << "55" << any << any << "-" << false;
        QTest::newRow("3 old filling, root canal since")
            << "2020.01.10./TA100/11;2020.06.01./FA098/11/02" << 0 << 0 << "11" << any << any << "2020.01.10."
            << true;
        QTest::newRow("4 old filling")
            << "2020.01.10./TA102/11" << 0 << 0 << "11" << any << any << "2020.01.10." << true;
        QTest::newRow("5 filling exactly two years ago") << "2021.05.15./TA103/11" << 0 << 0 << "11"
                                                         << "2023.05.15. után"
                                                         << "2023.05.15. után"
                                                         << "2021.05.15." << true;
        QTest::newRow("5 the latest of the fillings")
            << "2019.01.01./TA100/11;2022.06.01./TA101/11/02" << 0 << 0 << "11"
            << "2024.06.01. után"
            << "2024.06.01. után"
            << "2022.06.01." << true;
        QTest::newRow("6 recent filling after a root canal")
            << "2022.03.01./TA100/11;2021.12.01./TA110/11" << 0 << 0 << "11"
            << "2024.03.01. után"
            << "2024.03.01. után"
            << "2022.03.01." << true;
        QTest::newRow("7 root canal on the filling's day")
            << "2022.03.01./TA100/11;2022.03.01./TA107/11" << 0 << 0 << "11" << any << "2024.03.01. után"
            << "2022.03.01." << true;
        QTest::newRow("8 root canal, never filled")
            << "2019.04.01./FA098/11" << 0 << 0 << "11" << any << any << "-" << true;
        QTest::newRow("9 other teeth and surgeries ignored")
            << "2023.01.10./TA100/12;2023.01.10./TA100/11/09;2023.02.01./TA130/11/09" << 0 << 0 << "11" << any
            << any << "-" << true;
    }
    void tooth()
    {
        QFETCH(QString, visits);
        QFETCH(int, missing);
        QFETCH(int, quadrant);
        QFETCH(QString, tooth);
        QFETCH(bool, statusRead);
        const int id = db->patient(Taj, QStringLiteral("Kiss Anna"), QStringLiteral("1980.01.01."));
        addVisits(id, visits);
        if (missing)
            db->exec(QStringLiteral("update betegtorzs set fog%1 = '1'").arg(missing));
        Selection::current().setQuadrantOrder(quadrant);

        Page p;
        p.typeTaj(Taj);
        p.ui.cbFog->setCurrentText(tooth);
        p.settle();
        QTEST(p.ui.lPaciens_Gyoker->text(), "caption1");
        QTEST(p.ui.lPaciens_Huzas->text(), "caption2");
        QTEST(p.ui.lPaciens_Gyoker_Viszonyitas->text(), "reference");
        QTEST(p.ui.lPaciens_Huzas_Viszonyitas->text(), "reference");
        QVERIFY(
            p.ui.lPaciens_Gyoker->toolTip().contains(QStringLiteral("a(z) ") + tooth, Qt::CaseInsensitive));
        QVERIFY(
            p.ui.lPaciens_Huzas->toolTip().contains(QStringLiteral("a(z) ") + tooth, Qt::CaseInsensitive));
        QCOMPARE(p.lastSql().contains(QStringLiteral("count(*)")), statusRead);
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // The columns ending in 3 belong to the tartar removal or sealing row, those ending in 4 to
    // the screening row. A reference of "-" means that no care counted. An empty hint4 means that
    // the hint is not checked, not that it must be empty.
    void prevention_data()
    {
        QTest::addColumn<QString>("birth");
        QTest::addColumn<QString>("visits");
        QTest::addColumn<QString>("caption3");
        QTest::addColumn<QString>("reference3");
        QTest::addColumn<QString>("caption4");
        QTest::addColumn<QString>("reference4");
        QTest::addColumn<QString>("hint4");

        const QString adult = QStringLiteral("1980.01.01.");
        const QString child = QStringLiteral("2012.01.01.");
        const QString mai = QStringLiteral("Mai naptól");
        QTest::newRow("adult, nothing on record") << adult << "" << mai << "-" << mai << "-"
                                                  << "";
        // The adult limit for tartar removal is six months and includes its last day: 2022.11.15.
        // gives 2023.05.15., today, so it still waits. One day earlier, in the next row, it is
        // free and the old date remains as the reference.
        QTest::newRow("adult, tartar removal 15 November 2022") << adult << "2022.11.15./TA111"
                                                                << "2023.05.15. után"
                                                                << "2022.11.15." << mai << "-"
                                                                << "";
        QTest::newRow("adult, tartar removal 14 November 2022")
            << adult << "2022.11.14./TA112" << mai << "2022.11.14." << mai << "-"
            << "";
        // Payment "7S" takes a care out of all three adult checks: tartar removal, screening and
        // pregnancy care.
        QTest::newRow("adult, '7S' visits ignored")
            << adult << "2023.03.01./TA111///7S;2023.03.01./TA186///7S;2023.03.01./TA184///7S" << mai << "-"
            << mai << "-"
            << "";
        QTest::newRow("adult, other surgeries ignored")
            << adult << "2023.03.01./TA111//09;2023.03.01./TA186//09;2023.03.01./TA184//09" << mai << "-"
            << mai << "-"
            << "";
        // Adults and children have separate codes. TA190 and TA185 do not count for an adult, and
        // a later row checks that TA111 and TA186 do not count for a child.
        QTest::newRow("adult, child codes ignored")
            << adult << "2023.03.01./TA190;2023.03.01./TA185" << mai << "-" << mai << "-"
            << "";
        QTest::newRow("adult, screened three months ago")
            << adult << "2023.02.15./TA186" << mai << "-"
            << "2024.02.15. után"
            << "2023.02.15."
            << "Az utolsó szűrés dátuma: 2023.02.15.\r\nAz időkorlát miatt szűrés 12 hónap alatt egyszer "
               "végezhető.";
        // Pregnancy care takes precedence over a screening of the same day. The screening alone
        // would block the row until 2024.01.10.; one care of the two allowed leaves it open from
        // today.
        QTest::newRow("adult, screening and pregnancy care the same day")
            << adult << "2023.01.10./TA186;2023.01.10./TA184" << mai << "-" << mai << "2023.01.10."
            << "Javasolt szűrés: mai naptól\r\nAz időkorlát miatt várandósgondozás 9 hónap alatt kétszer "
               "végezhető.\r\nAz utolsó várandósgondozás dátuma: 2023.01.10.";
        QTest::newRow("adult, pregnancy care twice")
            << adult << "2023.01.10./TA184;2015.03.03./TA184/02" << mai << "-"
            << "Nem finanszírozott"
            << "2023.01.10."
            << "Az időkorlát miatt várandósgondozás 9 hónap alatt kétszer végezhető.\r\nAz utolsó előtti "
               "várandósgondozás dátuma: 2015.03.03.\r\nAz utolsó várandósgondozás dátuma: 2023.01.10.";
        // The window for pregnancy care is nine months, counted back from today to 2022.08.15. A
        // care on the 14th no longer counts and leaves "-"; one on the 15th, in the next row,
        // still gives a reference.
        QTest::newRow("adult, pregnancy care nine months and a day ago")
            << adult << "2022.08.14./TA184" << mai << "-" << mai << "-"
            << "";
        QTest::newRow("adult, pregnancy care nine months ago")
            << adult << "2022.08.15./TA184" << mai << "-" << mai << "2022.08.15."
            << "";
        QTest::newRow("child, nothing on record") << child << "" << mai << "-" << mai << "-"
                                                  << "";
        QTest::newRow("child, sealing a year and a day ago")
            << child << "2022.05.14./TA190" << mai << "2022.05.14." << mai << "-"
            << "";
        // Sealing has a limit of one year, not six months: 2022.05.16. leads to 2023.05.16.,
        // tomorrow, so the row waits. The row above, two days older, has just become free.
        QTest::newRow("child, sealing a year less a day ago") << child << "2022.05.16./TA190"
                                                              << "2023.05.16. után"
                                                              << "2022.05.16." << mai << "-"
                                                              << "";
        QTest::newRow("child, adult codes ignored")
            << child << "2023.03.01./TA111;2023.03.01./TA186" << mai << "-" << mai << "-"
            << "";
        QTest::newRow("child, screened 8 months ago after a pregnancy care")
            << child << "2022.09.15./TA185;2022.09.01./TA184" << mai << "-"
            << "2023.03.15. után"
            << "2022.09.15."
            << "Az utolsó szűrés dátuma: 2022.09.15.\r\nAz időkorlát miatt szűrés 6 hónap alatt egyszer "
               "végezhető.";
    }
    void prevention()
    {
        QFETCH(QString, birth);
        QFETCH(QString, visits);
        QFETCH(QString, hint4);
        const int id = db->patient(Taj, QStringLiteral("Kiss Anna"), birth);
        addVisits(id, visits);
        Page p;
        p.typeTaj(Taj);
        QTEST(p.ui.lPaciens_Fogko->text(), "caption3");
        QTEST(p.ui.lPaciens_Fogko_Viszonyitas->text(), "reference3");
        QTEST(p.ui.lPaciens_Szures->text(), "caption4");
        QTEST(p.ui.lPaciens_Szures_Viszonyitas->text(), "reference4");
        if (!hint4.isEmpty())
            QCOMPARE(p.ui.lPaciens_Szures->toolTip(), hint4);
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void unreadableScreeningDate()
    {
        const int id = db->patient(Taj, QStringLiteral("Kiss Anna"), QStringLiteral("1980.01.01."));
        // 30 February does not exist, so the screening date cannot be read. The tartar removal
        // date is valid and gives 2023.05.15., six months on.
        addVisits(id, QStringLiteral("2022.11.15./TA111;2023.02.30./TA186"));
        Page p;
        p.typeTaj(Taj);
        QCOMPARE(p.ui.lPaciens_Fogko->text(), QStringLiteral("2023.05.15. után")); // row 3 already written
        // The screening row is left empty after the message instead of showing advice based on a
        // date that could not be read.
        QCOMPARE(p.ui.lPaciens_Szures->text(), QString());
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().constFirst().text, QStringLiteral("'2023.02.30.' nem érvényes dátum."));
        QCOMPARE(MessageBox::shown().constFirst().title, QStringLiteral("Hiba"));
    }

    // A query that fails is shown as the query services show it, with the SQL
    // text that ran, and the page writes nothing after it.
    void failedQueryStopsThePage()
    {
        db->patient(Taj, QStringLiteral("Kiss Anna"), QStringLiteral("1980.01.01."));
        db->exec(QStringLiteral("drop table vegzettbeav; create table vegzettbeav (esetid integer)"));
        DisconnectTestDatabase();
        ConnectTestDatabase(db->path());
        const QString failed = QStringLiteral("A lekérdezés nem sikerült!\r\n\r\n");
        Page p;

        p.typeTaj(Taj);
        QCOMPARE(p.ui.ePaciensNev->text(), QStringLiteral("Kiss Anna"));
        QCOMPARE(p.ui.lPaciens_FogkoCimke->text(), QStringLiteral("Fogkő-eltávolítás"));
        QCOMPARE(MessageBox::shown().size(), 1);
        MessageBox::Shown box = MessageBox::shown().constLast();
        QCOMPARE(box.title, QStringLiteral("Hiba"));
        QCOMPARE(box.icon, MessageBox::Warning);
        QVERIFY(box.text.startsWith(failed));
        // The text ends with the query that ran.
        QVERIFY(box.text.section(QStringLiteral("\r\n\r\n"), -1).contains(QStringLiteral("datum_fogko")));
        for (QLabel *l : p.rowLabels())
            QVERIFY2(l->text().isEmpty(), qPrintable(l->objectName()));

        p.pickTooth(0);
        QCOMPARE(MessageBox::shown().size(), 2);
        box = MessageBox::shown().constLast();
        QCOMPARE(box.title, QStringLiteral("Hiba"));
        QVERIFY(box.text.startsWith(failed));
        QVERIFY(box.text.section(QStringLiteral("\r\n\r\n"), -1).contains(QStringLiteral("datum_tomes")));
        QCOMPARE(p.ui.lPaciens_Gyoker->text(), QString());
        QCOMPARE(p.ui.lPaciens_Huzas->text(), QString());
    }

    void refreshImage()
    {
        const int id = db->patient(Taj, QStringLiteral("Kiss Anna"), QStringLiteral("1980.01.01."));
        addVisits(id, QStringLiteral("2020.01.10./TA100/11"));
        Page p;
        p.typeTaj(Taj);
        p.pickTooth(0);
        QCOMPARE(p.ui.lPaciens_Gyoker->text(), QStringLiteral("Bármikor"));

        addVisits(id, QStringLiteral("2023.01.10./TA100/11;2023.02.01./TA186"));
        p.root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.root));
        p.clickRefresh();
        QCOMPARE(p.ui.lPaciens_Gyoker->text(), QStringLiteral("2025.01.10. után"));
        QCOMPARE(p.ui.lPaciens_Gyoker_Viszonyitas->text(), QStringLiteral("2023.01.10."));
        QCOMPARE(p.ui.lPaciens_Szures->text(), QStringLiteral("2024.02.01. után"));
    }

    // The group went away after a patient and a tooth were shown: one click,
    // one warning, and the rows keep what they showed.
    void refreshImageWithoutGroupWarnsOnce()
    {
        const int id = db->patient(Taj, QStringLiteral("Kiss Anna"), QStringLiteral("1980.01.01."));
        addVisits(id, QStringLiteral("2020.01.10./TA100/11"));
        Page p;
        p.typeTaj(Taj);
        p.pickTooth(0);
        QCOMPARE(p.ui.lPaciens_Gyoker->text(), QStringLiteral("Bármikor"));
        p.groupSelected = false;
        p.root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.root));
        p.clickRefresh();
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().constFirst().text, NoGroupText);
        QCOMPARE(p.ui.lPaciens_Gyoker->text(), QStringLiteral("Bármikor"));
    }

    void queryFailureKeepsTheRows()
    {
        const int id = db->patient(Taj, QStringLiteral("Kiss Anna"), QStringLiteral("1980.01.01."));
        addVisits(id, QStringLiteral("2020.01.10./TA100/11"));
        Page p;
        p.typeTaj(Taj);
        p.pickTooth(0);
        QCOMPARE(p.ui.lPaciens_Gyoker->text(), QStringLiteral("Bármikor"));

        db->exec(QStringLiteral("drop table vegzettbeav; create table vegzettbeav (esetid integer)"));
        p.pickTooth(1);
        QCOMPARE(MessageBox::shown().size(), 1);
        QVERIFY(MessageBox::shown().constFirst().text.startsWith(
            QStringLiteral("A lekérdezés nem sikerült!\r\n\r\n")));
        QCOMPARE(MessageBox::shown().constFirst().title, QStringLiteral("Hiba"));
        QCOMPARE(p.ui.lPaciens_Gyoker->text(), QStringLiteral("Bármikor"));
        QCOMPARE(p.ui.lPaciens_Gyoker_Viszonyitas->text(), QStringLiteral("2020.01.10."));
    }

    // The program's page runs its queries beside the window: an answer to a
    // TAJ the user has already replaced never shows, a failure shows as on
    // the window's thread, and the next lookup works on a fresh connection.
    void besideTheWindow()
    {
        const QString other = QStringLiteral("222222220");
        db->patient(Taj, QStringLiteral("Kiss Anna"), QStringLiteral("1980.01.01."));
        db->patient(other, QStringLiteral("Nagy Béla"), QStringLiteral("1970.01.01."));
        Page p;
        QStringList names;
        connect(p.ui.ePaciensNev, &QLineEdit::textChanged, p.page, [&](const QString &t) { names << t; });
        QSignalSpy settled(p.page, &PatientPage::settled);

        QTest::keyClicks(p.ui.eTAJ, Taj);
        QVERIFY(p.page->isBusy());
        QCOMPARE(p.ui.ePaciensNev->text(), QString()); // nothing before the answer
        p.ui.eTAJ->setText(other);
        QVERIFY(settled.wait());
        QCOMPARE(names, QStringList{QStringLiteral("Nagy Béla")});
        QVERIFY(!p.page->isBusy());
        QVERIFY(!p.ui.lPaciens_Szures->text().isEmpty());
        QVERIFY(MessageBox::shown().isEmpty());

        db->exec(QStringLiteral("drop table vegzettbeav; create table vegzettbeav (esetid integer)"));
        p.ui.eTAJ->setText(Taj);
        QVERIFY(settled.wait());
        QCOMPARE(p.ui.ePaciensNev->text(), QStringLiteral("Kiss Anna"));
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().constFirst().title, QStringLiteral("Hiba"));
        QCOMPARE(MessageBox::shown().constFirst().icon, MessageBox::Warning);
        QVERIFY(MessageBox::shown().constFirst().text.startsWith(
            QStringLiteral("A lekérdezés nem sikerült!\r\n\r\n")));

        p.ui.eTAJ->setText(other);
        QVERIFY(settled.wait());
        QCOMPARE(p.ui.ePaciensNev->text(), QStringLiteral("Nagy Béla"));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPatientPage)
#include "test_patient_page.moc"
