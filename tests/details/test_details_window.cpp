#include "TestSupport.h"
#include "ToolRun.h"

#include "app/Startup.h"
#include "app/uPontar_Main.h"
#include "data/host/MdbHost.h"
#include "data/uPontar_Adat.h"
#include "data/uPontar_Global.h"
#include "details/uPontar_Reszletek.h"
#include "indicators/Selection.h"
#include "lists/DetailLists.h"
#include "ui/MessageBox.h"
#include "ui_uPontar_Main.h"
#include "ui_uPontar_Reszletek.h"

#include "details/ListExport.h"
#include <QProgressBar>
#include <QScreen>

#include "data/platform/AppDir.h"
#include <QClipboard>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QPrinter>
#include <QProgressDialog>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QtTest>

// A practice of three adults in surgery 01, looked at in April 2023.
class TestDetailsWindow : public QObject
{
    Q_OBJECT

private:
    // Supplies the directory that holds the database and export files. Created first in init() and
    // released last in cleanup(), after the database connection has been dropped.
    std::unique_ptr<TestSeams> seams;
    // Borrowed from frmReszletek by init() and not owned here. It is valid until cleanup() deletes
    // that window.
    Ui::TfrmReszletek *d = nullptr;

    // Creates host.db and connects to it. The rows are chosen so that the expected numbers can be
    // counted by hand: three patients seen in April 2023, one of them with tartar removals, and
    // two filled teeth, one of them treated later. A row added here shifts record counts and
    // percentages in many tests.
    void makePractice()
    {
        const QString path = seams->dir() + QStringLiteral("host.db");
        FixtureDb db(path);
        db.surgery(QStringLiteral("01"));
        // Two tartar removals inside the window of the April visit.
        const int p1 = db.patient(QStringLiteral("111111110"), QStringLiteral("Kiss Anna"),
                                  QStringLiteral("1980.01.01."));
        db.care(db.visit(p1, QStringLiteral("2023.04.10."), QStringLiteral("01")), QStringLiteral("TA111"));
        db.care(db.visit(p1, QStringLiteral("2023.02.01."), QStringLiteral("01")), QStringLiteral("TA112"));
        // Filled and left alone, and filled then root-canal treated.
        db.care(db.visit(p1, QStringLiteral("2022.05.02."), QStringLiteral("01")), QStringLiteral("TA100"),
                QStringLiteral("11"));
        db.care(db.visit(p1, QStringLiteral("2022.06.01."), QStringLiteral("01")), QStringLiteral("TA101"),
                QStringLiteral("12"));
        db.care(db.visit(p1, QStringLiteral("2022.08.01."), QStringLiteral("01")), QStringLiteral("TA110"),
                QStringLiteral("12"));
        // Seen in April without any care.
        const int p2 = db.patient(QStringLiteral("222222220"), QStringLiteral("Nagy Béla"),
                                  QStringLiteral("1970.03.03."));
        db.visit(p2, QStringLiteral("2023.04.12."), QStringLiteral("01"));
        // An adult screened with the children's code.
        const int p3 = db.patient(QStringLiteral("333333330"), QStringLiteral("Tóth Éva"),
                                  QStringLiteral("1990.07.07."));
        db.care(db.visit(p3, QStringLiteral("2023.04.20."), QStringLiteral("01")), QStringLiteral("TA185"));
        // The fixture's own connection is closed before the program under test opens the same
        // file.
        db.close();
        ConnectTestDatabase(path);
    }

    QStringList column(const QString &field) const
    {
        QStringList out;
        // Both list forms hand their rows over on demand; read every one.
        TDataSource *ds = frmReszletek->listModel();
        while (ds->canFetchMore({}))
            ds->fetchMore({});
        for (int c = 0; c < ds->columnCount(); ++c) {
            if (ds->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() != field)
                continue;
            for (int r = 0; r < ds->rowCount(); ++r)
                out << ds->data(ds->index(r, c), Qt::DisplayRole).toString();
        }
        return out;
    }

    Refresher *refresher() const { return programRefresher(); }

    // Lets the refresher finish whatever was asked of it (a refresh asked for
    // the next turn included).
    void settle()
    {
        QCoreApplication::processEvents();
        QTRY_VERIFY_WITH_TIMEOUT(!refresher()->isBusy() && !refresher()->isListBusy(), 20000);
        QCoreApplication::processEvents();
    }
    void build(ListKind kind)
    {
        frmReszletek->buildList(kind);
        settle();
    }
    // The I03 "Részletek" list of adults seen in April 2023 on screen
    // ("Páciens 00", TAJ 100000000, and on); returns the list form shown.
    QAbstractItemView *showManyPatients(int patients, bool grid)
    {
        DisconnectTestDatabase();
        const QString path = seams->dir() + QStringLiteral("many.db");
        {
            FixtureDb db(path);
            db.surgery(QStringLiteral("01"));
            for (int i = 0; i < patients; ++i) {
                const int p = db.patient(QString::number(100000000 + i),
                                         QStringLiteral("Páciens %1").arg(i, 2, 10, QLatin1Char('0')),
                                         QStringLiteral("1980.01.01."));
                db.visit(p, QStringLiteral("2023.04.%1.").arg(i % 28 + 1, 2, 10, QLatin1Char('0')),
                         QStringLiteral("01"));
            }
            db.close();
        }
        ConnectTestDatabase(path);
        Selection::current().setDetailsGridMode(grid);
        {
            const QSignalBlocker b(d->pcReszletek);
            d->pcReszletek->setCurrentIndex(1); // "Részletek" of I03
        }
        showDetails();
        return grid ? static_cast<QAbstractItemView *>(d->dbgReszletek)
                    : static_cast<QAbstractItemView *>(d->lvReszletek);
    }
    // Shown as the main window shows it, with its first load done.
    void showDetails()
    {
        frmReszletek->show();
        QTRY_VERIFY(!frmReszletek->tmrTimer->isActive());
        settle();
    }

private slots:
    void init()
    {
        seams = std::make_unique<TestSeams>();
        TfrmReszletek::ModalRunner = [](QDialog *dlg) { dlg->show(); };
        createWindows();
        makePractice();
        d = frmReszletek->ui;
        {
            const QSignalBlocker b(frmMain->ui->cbCsoportok);
            frmMain->ui->cbCsoportok->addItem(QStringLiteral("Felnőtt"));
            frmMain->ui->cbCsoportok->setCurrentIndex(0);
        }
        Selection::current().setGroup(QStringLiteral("Felnőtt"), 1, {QStringLiteral("01")});
        Selection::current().setPeriod(2023, 4);
        settle();
    }
    void cleanup()
    {
        destroyWindows();
        DisconnectTestDatabase();
        seams.reset();
    }

    // The expected texts carry quotes around the months. The window shows them without, which
    // everyListShowsItsQueryRows() checks on lIdoszak.
    void periodTexts_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        // The teeth lists look back over 24 months that end with the chosen one: April 2023 is the
        // last month, so May 2021 is the first.
        QTest::newRow("2023 április, teeth") << 2023 << 4 << int(ListKind::Indikator12_Mind)
                                             << "'2021.05.' - '2023.04.' időszakban betömött fogak";
        // The summary names only the first month of that same window. For January 2023, 24 months
        // counted back inclusively begin in February 2021.
        QTest::newRow("2023 január, teeth")
            << 2023 << 1 << int(ListKind::Indikator12_Osszesites) << "'2021.02.' hónapban betömött fogak";
        // The I03 and I04 lists hold the chosen month's patients only.
        QTest::newRow("2024 március, tartar")
            << 2024 << 3 << int(ListKind::FogkoMind) << "'2024.03.' hónapban megjelent páciensek";
        QTest::newRow("2023 április, mis-coded")
            << 2023 << 4 << int(ListKind::SzuresHibas) << "'2023.04.' hónapban megjelent páciensek";
        QTest::newRow("2026 december, screening 18-")
            << 2026 << 12 << int(ListKind::Szures2Szures) << "'2026.12.' hónapban megjelent páciensek";
        QTest::newRow("2026 december, missing")
            << 2026 << 12 << int(ListKind::FogkoHianyzik) << "'2026.12.' hónapban megjelent páciensek";
    }
    void periodTexts()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, kind);
        QFETCH(QString, text);
        const auto k = ListKind(kind);
        // Chains the three helpers as a caller would: listSpan() gives the span that belongs to
        // the kind, periodRange() turns it and the chosen month into a range, and listPeriodText()
        // puts the range into words.
        QCOMPARE(listPeriodText(k, periodRange(year, month, listSpan(k))), text);
    }

    void everyListShowsItsQueryRows_data()
    {
        QTest::addColumn<bool>("grid");
        QTest::newRow("list view") << false;
        QTest::newRow("grid") << true;
    }
    void everyListShowsItsQueryRows()
    {
        QFETCH(bool, grid);
        Selection::current().setDetailsGridMode(grid);
        for (int k = 0; k <= int(ListKind::Szures2Hianyzik); ++k) {
            const auto kind = ListKind(k);
            {
                const QSignalBlocker b(d->pcReszletek);
                d->pcReszletek->setCurrentIndex(listPage(kind));
            }
            build(kind);
            // The kind's slot keeps the text of the list; run here, it gives the rows shown.
            TUniQuery *slot = listSlot(kind, dmAdat);
            slot->open();
            const QString rows = QString::number(slot->recordCount());
            QVERIFY2(d->lRekordDb->text().startsWith(rows + QStringLiteral(" sor")),
                     qPrintable(d->lRekordDb->text()));
            TDataSource *shown = frmReszletek->listModel();
            QCOMPARE(shown->totalRows(), slot->recordCount());
            slot->close();
            QCOMPARE(shown->columnCount(), int(listColumns(kind).size()));
            QCOMPARE(static_cast<QAbstractItemView *>(grid ? static_cast<QAbstractItemView *>(d->dbgReszletek)
                                                           : static_cast<QAbstractItemView *>(d->lvReszletek))
                         ->model(),
                     shown);
            QVERIFY(!d->pKeremVarjon->isVisible());
            QVERIFY(!d->lIdoszak->text().contains(QLatin1Char('\'')));
        }
        // One model of the window's behind both views: nothing is copied for the other.
        QCOMPARE(d->lvReszletek->model(), frmReszletek->listModel());
    }

    // Each kind's radio and caption sit on its page; choosing either, or coming
    // back to the page with the radio checked, builds that kind and no other.
    void everyRadioBuildsItsKind()
    {
        QList<ListKind> started;
        connect(refresher(), &Refresher::listStarted, this,
                [&started](const ListRequest &r) { started << r.kind; });
        for (ListKind kind : listKinds()) {
            auto *radio = frmReszletek->findChild<QRadioButton *>(listRadioName(kind));
            auto *caption = frmReszletek->findChild<TClickLabel *>(listCaptionName(kind));
            QVERIFY(radio && caption);
            QVERIFY(d->pcReszletek->widget(listPage(kind))->isAncestorOf(radio));
            QVERIFY(d->pcReszletek->widget(listPage(kind))->isAncestorOf(caption));
            radio->setEnabled(true); // the mis-coded list's radio waits for a warning
            // Another kind of the page first, so that the caption checks a radio not checked.
            for (ListKind other : listKinds())
                if (other != kind && listPage(other) == listPage(kind))
                    frmReszletek->findChild<QRadioButton *>(listRadioName(other))->setChecked(true);
            started.clear();
            emit caption->clicked();
            QCOMPARE(started, QList<ListKind>{kind});
            {
                const QSignalBlocker b(d->pcReszletek);
                d->pcReszletek->setCurrentIndex(listPage(kind));
            }
            started.clear();
            frmReszletek->pcReszletekChange();
            QCOMPARE(started, QList<ListKind>{kind});
            settle();
        }
    }

    void listContents()
    {
        Selection::current().setDetailsGridMode(false);
        build(ListKind::Indikator12_Mind);
        QCOMPARE(column(QStringLiteral("Fog")), (QStringList{"11", "12"}));
        QCOMPARE(column(QStringLiteral("Gyökérkezelés")), (QStringList{"", "2022.08.01."}));
        QCOMPARE(d->lIdoszak->text(), QStringLiteral("2021.05. - 2023.04. időszakban betömött fogak"));
        build(ListKind::Indikator12_Gyoker);
        QCOMPARE(column(QStringLiteral("Fog")), QStringList{"12"});
        build(ListKind::Indikator12_Huzas);
        QCOMPARE(column(QStringLiteral("Fog")), QStringList{});
        build(ListKind::Indikator12_Osszesites);
        QCOMPARE(column(QStringLiteral("Státusz")), QStringList{"2-1-0"});

        {
            const QSignalBlocker b(d->pcReszletek);
            d->pcReszletek->setCurrentIndex(1);
        }
        build(ListKind::FogkoMind);
        QCOMPARE(column(QStringLiteral("TAJ szám")),
                 (QStringList{"111111110", "111111110", "222222220", "333333330"}));
        QCOMPARE(column(QStringLiteral("Dátum")), (QStringList{"2023.02.01.", "2023.04.10.", "", ""}));
        QCOMPARE(d->lEredmenyCim->text(),
                 QStringLiteral("I03 - Fogkő-eltávolítás - minden érintett páciens"));
        build(ListKind::FogkoFogko);
        QCOMPARE(column(QStringLiteral("TAJ szám")), (QStringList{"111111110", "111111110"}));
        QCOMPARE(d->lRekordDb->text(), QStringLiteral("2 sor, 1 páciens"));
        build(ListKind::SzuresHibas);
        QCOMPARE(column(QStringLiteral("Név")), QStringList{"Tóth Éva"});
        QCOMPARE(column(QStringLiteral("Tevékenység")), QStringList{"szűrés"});
    }

    void radiosAndCaptions()
    {
        Selection::current().setDetailsGridMode(false);
        {
            const QSignalBlocker b(d->pcReszletek);
            d->pcReszletek->setCurrentIndex(0);
        }
        showDetails();
        QVERIFY(d->rbIndikator12_Osszesites->isChecked());
        // Clicking the checked radio builds nothing.
        d->lRekordDb->setText(QStringLiteral("marker"));
        QTest::mouseClick(d->rbIndikator12_Osszesites, Qt::LeftButton);
        settle();
        QCOMPARE(d->lRekordDb->text(), QStringLiteral("marker"));
        // Another radio's caption checks it and builds its list.
        QTest::mouseClick(d->lIndikator12_MindCimke, Qt::LeftButton);
        settle();
        QVERIFY(d->rbIndikator12_Mind->isChecked());
        QCOMPARE(d->lRekordDb->text(), QStringLiteral("2 sor, 1 páciens"));
        // The status caption toggles: on builds, off keeps the list and chooses nothing.
        QTest::mouseClick(d->lIndikator12_OsszesitesCimke, Qt::LeftButton);
        settle();
        QVERIFY(d->rbIndikator12_Osszesites->isChecked());
        QCOMPARE(d->lRekordDb->text(), QStringLiteral("1 sor"));
        QTest::mouseClick(d->lIndikator12_OsszesitesCimke, Qt::LeftButton);
        settle();
        QVERIFY(!d->rbIndikator12_Osszesites->isChecked());
        QVERIFY(!d->rbIndikator12_Mind->isChecked());
        QCOMPARE(d->lRekordDb->text(), QStringLiteral("1 sor"));
        d->lRekordDb->setText(QStringLiteral("marker"));
        frmReszletek->pcReszletekChange();
        settle();
        QCOMPARE(d->lRekordDb->text(), QStringLiteral("marker"));
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void refreshRebuildsTheErroneousItemsList()
    {
        Selection::current().setDetailsGridMode(false);
        {
            const QSignalBlocker b(d->pcReszletek);
            d->pcReszletek->setCurrentIndex(2);
        }
        showDetails();
        QVERIFY(d->imgWarning->isVisibleTo(frmReszletek));
        QVERIFY(d->rbSzuresHibas->isEnabled());
        QTest::mouseClick(d->imgWarning, Qt::LeftButton);
        settle();
        QVERIFY(d->rbSzuresHibas->isChecked());
        QCOMPARE(frmReszletek->listModel()->totalRows(), 1);
        frmReszletek->listModel()->setRows({});
        refresher()->tmrRefreshTimer();
        settle();
        QCOMPARE(frmReszletek->listModel()->totalRows(), 1);
        QCOMPARE(d->lRekordDb->text(), QStringLiteral("1 sor"));
        QCOMPARE(column(QStringLiteral("Név")), QStringList{"Tóth Éva"});
    }

    void modeChoosesGridOrListView_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<bool>("grid");
        QTest::newRow("Lista 1.") << 0 << true;
        QTest::newRow("Lista 2.") << 1 << false;
    }
    void modeChoosesGridOrListView()
    {
        QFETCH(int, item);
        QFETCH(bool, grid);
        frmMain->ui->cbReszletekMod->setCurrentIndex(1 - item);
        frmMain->ui->cbReszletekMod->setCurrentIndex(item);
        QCOMPARE(Selection::current().DetailsGridMode(), grid);
        frmReszletek->show();
        QCOMPARE(d->dbgReszletek->isVisible(), grid);
        QCOMPARE(d->lvReszletek->isVisible(), !grid);
    }

    void missingListSortsWithoutAQuery_data()
    {
        QTest::addColumn<bool>("grid");
        QTest::newRow("list view") << false;
        QTest::newRow("grid") << true;
    }
    void missingListSortsWithoutAQuery()
    {
        QFETCH(bool, grid);
        Selection::current().setDetailsGridMode(grid);
        {
            const QSignalBlocker b(d->pcReszletek);
            d->pcReszletek->setCurrentIndex(1);
        }
        showDetails();
        QTest::mouseClick(d->lFogkoHianyzikCimke, Qt::LeftButton);
        settle();
        QVERIFY(d->rbFogkoHianyzik->isChecked());
        // Kiss Anna had her tartar removal; the other two still need it: 2 more for 80 % and for 90 %.
        QCOMPARE(d->lEredmenyCim->text(), QStringLiteral("Hiányzik: 80%-hoz még 2 kell, 90%-hoz 2"));
        QCOMPARE(column(QStringLiteral("Név")), (QStringList{"Tóth Éva", "Nagy Béla"}));
        QCOMPARE(column(QStringLiteral("Életkor")), (QStringList{"32", "53"}));
        QSignalSpy reopened(refresher(), &Refresher::listStarted);
        QHeaderView *header = grid ? d->dbgReszletek->horizontalHeader() : d->lvReszletek->header();
        auto clickHeader = [header](int section) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
        };
        clickHeader(2); // Életkor, number order
        QCOMPARE(column(QStringLiteral("Életkor")), (QStringList{"32", "53"}));
        clickHeader(2);
        QCOMPARE(column(QStringLiteral("Életkor")), (QStringList{"53", "32"}));
        clickHeader(1); // Név
        QCOMPARE(column(QStringLiteral("Név")), (QStringList{"Nagy Béla", "Tóth Éva"}));
        QCOMPARE(reopened.count(), 0);
        // Rebuilding starts again in the query's order.
        frmReszletek->pcReszletekChange();
        settle();
        QCOMPARE(column(QStringLiteral("Név")), (QStringList{"Tóth Éva", "Nagy Béla"}));
    }

    void compareValues_data()
    {
        QTest::addColumn<QVariant>("a");
        QTest::addColumn<QVariant>("b");
        QTest::addColumn<int>("order");
        // Hungarian treats cs as a letter of its own that follows the whole of c, so Cz comes
        // before Cs. Comparing the plain characters would give the opposite order.
        QTest::newRow("cz before cs") << QVariant("Czakó Ernő") << QVariant("Csonka Dóra") << -1;
        QTest::newRow("Á with A, before B") << QVariant("Ábel") << QVariant("Bence") << -1;
        // Ö is a separate letter after O in Hungarian, so it decides the order before the later
        // letters count. Á, in contrast, ranks with A, and the row above is decided by A against
        // B.
        QTest::newRow("ö after o") << QVariant("Ödön") << QVariant("Ottó") << 1;
        QTest::newRow("case alone") << QVariant("kiss anna") << QVariant("Kiss Anna") << 0;
        // As plain text 10 would come before 9, because 1 is smaller than 9. Texts that are whole
        // numbers have to be compared by value, or a column of ages would sort wrongly.
        QTest::newRow("whole numbers as text") << QVariant("9") << QVariant("10") << -1;
        QTest::newRow("numbers") << QVariant(9.0) << QVariant(10.0) << -1;
        // These texts contain dots and are not whole numbers. Year, zero-padded month and day
        // stand in falling weight, so the text order is also the date order.
        QTest::newRow("date texts") << QVariant("2023.04.12.") << QVariant("2023.10.01.") << -1;
        QTest::newRow("dates") << QVariant(QDate(2023, 12, 1)) << QVariant(QDate(2024, 1, 1)) << -1;
        QTest::newRow("empty first") << QVariant(QString()) << QVariant("Aba") << -1;
    }
    void compareValues()
    {
        QFETCH(QVariant, a);
        QFETCH(QVariant, b);
        QFETCH(int, order);
        const int ab = TDataSource::compareValues(a, b);
        // Only the sign of the result matters. The expression reduces it to -1, 0 or 1, so that
        // any positive or negative value fits the expected column.
        QCOMPARE((ab > 0) - (ab < 0), order);
        // Swapping the arguments must swap the sign. A comparison that broke this rule would make
        // the result of a sort unpredictable.
        const int ba = TDataSource::compareValues(b, a);
        QCOMPARE((ba > 0) - (ba < 0), -order);
    }

    void rowsAreHandedOverOnDemand()
    {
        TUniQuery *q = dmAdat->UniQuery;
        // More rows than one batch, from a cross join of the fixture's rows.
        q->sql = QStringLiteral("select a.esetid as x from eset a, eset b, eset c, vegzettbeav d");
        q->open();
        const int total = q->recordCount();
        QVERIFY(total > TDataSource::FetchBatch);
        TDataSource model;
        model.setRows(q->result());
        q->close();
        QCOMPARE(model.rowCount(), TDataSource::FetchBatch);
        QVERIFY(model.canFetchMore({}));
        while (model.canFetchMore({}))
            model.fetchMore({});
        QCOMPARE(model.rowCount(), total);
        // A sort covers the rows not yet handed over, too.
        model.sort(0, Qt::DescendingOrder);
        QCOMPARE(model.totalRows(), total);
        QCOMPARE(model.value(0, 0).toInt(), 7);
        model.setRows({});
        QCOMPARE(model.rowCount(), 0);
    }

    void rowOpensThePatientPage()
    {
        Selection::current().setDetailsGridMode(false);
        {
            const QSignalBlocker b(d->pcReszletek);
            d->pcReszletek->setCurrentIndex(1);
        }
        {
            const QSignalBlocker b(frmMain->ui->cbCsoportok);
            frmMain->ui->cbCsoportok->addItem(QStringLiteral("Teszt"));
            frmMain->ui->cbCsoportok->setCurrentIndex(0);
        }
        showDetails();
        build(ListKind::FogkoHianyzik);
        QTreeView *lv = d->lvReszletek;
        lv->setFocus();
        lv->setCurrentIndex(lv->model()->index(1, 0));
        QTest::keyClick(lv, Qt::Key_Return);
        QVERIFY(!frmReszletek->isVisible());
        QCOMPARE(frmMain->ui->pcPontar->currentWidget(), frmMain->ui->tsPaciens);
        QCOMPARE(frmMain->ui->eTAJ->text(), QStringLiteral("222222220"));
        QTRY_COMPARE(frmMain->ui->ePaciensNev->text(), QStringLiteral("Nagy Béla"));
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void copyExportAndPrint()
    {
        Selection::current().setDetailsGridMode(true);
        {
            const QSignalBlocker b(d->pcReszletek);
            d->pcReszletek->setCurrentIndex(1);
        }
        showDetails();
        build(ListKind::FogkoHianyzik);
        d->dbgReszletek->selectRow(1);
        frmReszletek->findChild<QAction *>(QStringLiteral("actMasolas"))->trigger();
        QTRY_COMPARE(
            QGuiApplication::clipboard()->text(),
            QStringLiteral(
                "TAJ szám\tNév\tÉletkor\tUtolsó megjelenés\n222222220\tNagy Béla\t53\t2023.04.12.\n"));
        // The copy takes the row the user sees at that place, after a sort too.
        d->dbgReszletek->sortByColumn(0, Qt::AscendingOrder);
        d->dbgReszletek->selectRow(1);
        frmReszletek->findChild<QAction *>(QStringLiteral("actMasolas"))->trigger();
        QTRY_COMPARE(
            QGuiApplication::clipboard()->text(),
            QStringLiteral(
                "TAJ szám\tNév\tÉletkor\tUtolsó megjelenés\n333333330\tTóth Éva\t32\t2023.04.20.\n"));

        // For the documentation: PONTAR_SCREENSHOT_DIR=docs/screenshots keeps pictures of the list and its
        // menu.
        const QString shots = qEnvironmentVariable("PONTAR_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            d->rbFogkoHianyzik->setChecked(true);
            frmReszletek->ReloadDetails();
            settle();
            frmReszletek->grab().save(shots + QStringLiteral("/reszletek_fogko_hianyzik.png"));
            QMenu *menu = d->btnExport->menu();
            menu->popup(d->btnExport->mapToGlobal(QPoint(0, d->btnExport->height())));
            QTest::qWait(50);
            menu->grab().save(shots + QStringLiteral("/reszletek_exportalas_menu.png"));
            menu->hide();
        }
        QString proposed;
        const QString xlsx = seams->dir() + QStringLiteral("kimenet/lista.xlsx");
        QDir().mkpath(seams->dir() + QStringLiteral("kimenet"));
        ListExport::AskSaveFileName = [&](QWidget *, const QString &p, const QString &) {
            proposed = p;
            return xlsx;
        };
        frmReszletek->findChild<QAction *>(QStringLiteral("actXlsx"))->trigger();
        // Written beside the window; the progress window goes when it is done.
        QTRY_VERIFY(frmReszletek->findChildren<QProgressDialog *>().isEmpty());
        QCOMPARE(QFileInfo(proposed).fileName(), QStringLiteral("Fogko_hianyzik_2023_04.xlsx"));
        QVERIFY(QFileInfo(xlsx).size() > 0);

        const QString pdf = seams->dir() + QStringLiteral("kimenet/nyomtatas.pdf");
        ListExport::ChoosePrinter = [&](QPrinter *printer, QWidget *) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            return true;
        };
        frmReszletek->findChild<QAction *>(QStringLiteral("actNyomtatas"))->trigger();
        QTRY_VERIFY(frmReszletek->findChildren<QProgressDialog *>().isEmpty());
        const ToolRun p = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QCOMPARE(p.exitCode, 0);
        const QString text = p.outText();
        QVERIFY2(text.contains(QStringLiteral("I03 - Fogkő-eltávolítás - hiányzik")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Tóth Éva")));
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // Every list names itself on screen, in the window's title, in a saved
    // PDF and on paper, and counts its patients where its rows are not patients.
    void listsSayWhatTheyAre_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("count");
        const QString i12 = QStringLiteral("I01-I02 - Gyökérkezelés - fogeltávolítás - ");
        QTest::newRow("status") << int(ListKind::Indikator12_Osszesites) << i12 + QStringLiteral("összesítés")
                                << QStringLiteral("1 sor");
        QTest::newRow("all teeth") << int(ListKind::Indikator12_Mind)
                                   << i12 + QStringLiteral("minden érintett fog")
                                   << QStringLiteral("2 sor, 1 páciens");
        QTest::newRow("root canals") << int(ListKind::Indikator12_Gyoker)
                                     << i12 + QStringLiteral("gyökérkezelések") << QStringLiteral("1 sor");
        QTest::newRow("extractions") << int(ListKind::Indikator12_Huzas)
                                     << i12 + QStringLiteral("fogeltávolítások") << QStringLiteral("0 sor");
        // Kiss Anna has two tartar removals in the window: two rows, one patient.
        QTest::newRow("tartar, everyone")
            << int(ListKind::FogkoMind) << QStringLiteral("I03 - Fogkő-eltávolítás - minden érintett páciens")
            << QStringLiteral("4 sor, 3 páciens");
        QTest::newRow("tartar removals")
            << int(ListKind::FogkoFogko) << QStringLiteral("I03 - Fogkő-eltávolítás - fogkő-eltávolítások")
            << QStringLiteral("2 sor, 1 páciens");
        QTest::newRow("mis-coded") << int(ListKind::SzuresHibas)
                                   << QStringLiteral(
                                          "I04 - Szűrővizsgálat 18 év felett - hibás tételek (TA185)")
                                   << QStringLiteral("1 sor");
    }
    void listsSayWhatTheyAre()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QString, count);
        const auto k = ListKind(kind);
        {
            const QSignalBlocker b(d->pcReszletek);
            d->pcReszletek->setCurrentIndex(listPage(k));
        }
        showDetails();
        build(k);
        QCOMPARE(d->lEredmenyCim->text(), title);
        QCOMPARE(frmReszletek->windowTitle(), QStringLiteral("Részletek - ") + title);
        QCOMPARE(d->lRekordDb->text(), count);
        // The status digits are explained beside the status list only.
        QCOMPARE(d->lStatuszJelmagyarazat->isVisible(), k == ListKind::Indikator12_Osszesites);
        // The title fits its bar.
        QVERIFY(d->lEredmenyCim->fontMetrics().horizontalAdvance(title) <= d->lEredmenyCim->width());
        // So does the count of a long list beside it.
        QVERIFY(d->lRekordDb->fontMetrics().horizontalAdvance(QStringLiteral("47257 sor, 44321 páciens")) <=
                d->lRekordDb->width());

        const QString pdf = seams->dir() + QStringLiteral("lista.pdf");
        ListExport::AskSaveFileName = [&](QWidget *, const QString &, const QString &) { return pdf; };
        frmReszletek->findChild<QAction *>(QStringLiteral("actPdf"))->trigger();
        QTRY_VERIFY(frmReszletek->findChildren<QProgressDialog *>().isEmpty());
        const QString printed = seams->dir() + QStringLiteral("papir.pdf");
        ListExport::ChoosePrinter = [&](QPrinter *printer, QWidget *) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(printed);
            return true;
        };
        frmReszletek->findChild<QAction *>(QStringLiteral("actNyomtatas"))->trigger();
        QTRY_VERIFY(frmReszletek->findChildren<QProgressDialog *>().isEmpty());
        for (const QString &file : {pdf, printed}) {
            const ToolRun p = runTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
            QCOMPARE(p.exitCode, 0);
            // A long title may break over two lines of the page.
            const QString text = p.outText().simplified();
            QVERIFY2(text.contains(title), qPrintable(file + QLatin1Char(' ') + text.left(300)));
        }
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // The warning beside the screening figure of the main window is about the
    // mis-coded screenings; it opens their list, with the code they carry, not
    // the list last chosen on the page.
    void warningOpensTheMiscodedItems()
    {
        Selection::current().setDetailsGridMode(false);
        {
            const QSignalBlocker b(d->pcReszletek);
            d->pcReszletek->setCurrentIndex(0);
        }
        d->rbSzuresMind->setChecked(true);
        QTRY_VERIFY(!frmMain->ui->imgWarning->isHidden());
        QTest::mouseClick(frmMain->ui->imgWarning, Qt::LeftButton);
        QVERIFY(frmReszletek->isVisible());
        QTRY_VERIFY(!frmReszletek->tmrTimer->isActive());
        settle();
        QCOMPARE(d->pcReszletek->currentIndex(), listPage(ListKind::SzuresHibas));
        QVERIFY(d->rbSzuresHibas->isChecked());
        QCOMPARE(column(QStringLiteral("Név")), QStringList{"Tóth Éva"});
        QCOMPARE(column(QStringLiteral("Kód")), QStringList{"TA185"});
        QVERIFY(d->lEredmenyCim->text().contains(QStringLiteral("hibás tételek")));
    }

    // A long name uses the width left free beside the columns, and a cell cut
    // short shows its whole text on hover.
    void columnsUseTheFreeWidth_data()
    {
        QTest::addColumn<bool>("grid");
        QTest::newRow("list view") << false;
        QTest::newRow("grid") << true;
    }
    void columnsUseTheFreeWidth()
    {
        QFETCH(bool, grid);
        DisconnectTestDatabase();
        const QString path = seams->dir() + QStringLiteral("long.db");
        const QString longName = QStringLiteral("Hosszúnevű-Kellemesfalvi ") + QString(76, QLatin1Char('a'));
        QCOMPARE(longName.size(), 101);
        {
            FixtureDb db(path);
            db.surgery(QStringLiteral("01"));
            db.visit(db.patient(QStringLiteral("123456789"), longName, QStringLiteral("1980.01.01.")),
                     QStringLiteral("2023.04.03."), QStringLiteral("01"));
            db.close();
        }
        ConnectTestDatabase(path);
        Selection::current().setDetailsGridMode(grid);
        {
            const QSignalBlocker b(d->pcReszletek);
            d->pcReszletek->setCurrentIndex(1);
        }
        showDetails();
        build(ListKind::FogkoMind);
        QAbstractItemView *view = grid ? static_cast<QAbstractItemView *>(d->dbgReszletek)
                                       : static_cast<QAbstractItemView *>(d->lvReszletek);
        QHeaderView *header = grid ? d->dbgReszletek->horizontalHeader() : d->lvReszletek->header();
        int used = 0;
        for (int i = 0; i < header->count(); ++i)
            used += header->sectionSize(i);
        const int room = view->width() - 2 * view->frameWidth() -
                         view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
        QCOMPARE(used, room);
        QVERIFY(header->sectionSize(1) > 200); // the name took the free width

        const auto tipAt = [view](int column) -> QString {
            QToolTip::hideText();
            for (int waited = 0; QToolTip::isVisible() && waited < 2000; waited += 20)
                QTest::qWait(20);
            const QRect cell = view->visualRect(view->model()->index(0, column));
            QHelpEvent help(QEvent::ToolTip, cell.center(), view->viewport()->mapToGlobal(cell.center()));
            QCoreApplication::sendEvent(view->viewport(), &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(tipAt(1), longName);
        QCOMPARE(tipAt(0), QString()); // a TAJ number is whole already
        QToolTip::hideText();
    }

    // A long save shows that it works from the click on, and says when and
    // where the file is; a window closed meanwhile still gets its file, and
    // the user is told where it went.
    void exportShowsItsWorkAndSaysWhereTheFileIs()
    {
        Selection::current().setDetailsGridMode(true);
        {
            const QSignalBlocker b(d->pcReszletek);
            d->pcReszletek->setCurrentIndex(1);
        }
        showDetails();
        build(ListKind::FogkoMind);
        const QString xlsx = seams->dir() + QStringLiteral("lista.xlsx");
        bool busyWhileAsked = false;
        ListExport::AskSaveFileName = [&](QWidget *, const QString &, const QString &) {
            busyWhileAsked = QGuiApplication::overrideCursor() != nullptr;
            return xlsx;
        };
        frmReszletek->findChild<QAction *>(QStringLiteral("actXlsx"))->trigger();
        QVERIFY(busyWhileAsked);
        const QList<QProgressDialog *> progress = frmReszletek->findChildren<QProgressDialog *>();
        QCOMPARE(progress.size(), 1);
        QVERIFY(progress.first()->isVisible()); // at once, before the work has had a turn
        QVERIFY(progress.first()->labelText().contains(QDir::toNativeSeparators(xlsx)));
        QTRY_VERIFY(frmReszletek->findChildren<QProgressDialog *>().isEmpty());
        QVERIFY(QFileInfo(xlsx).size() > 0);
        QVERIFY(d->lAllapot->isVisible());
        QVERIFY2(d->lAllapot->text().contains(QDir::toNativeSeparators(xlsx)),
                 qPrintable(d->lAllapot->text()));
        QVERIFY(d->lAllapot->text().contains(QStringLiteral("Mentve")));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QVERIFY(MessageBox::shown().isEmpty());

        QVERIFY(QFile::remove(xlsx));
        frmReszletek->findChild<QAction *>(QStringLiteral("actXlsx"))->trigger();
        frmReszletek->close();
        QTRY_VERIFY(frmReszletek->findChildren<QProgressDialog *>().isEmpty());
        QVERIFY(QFileInfo(xlsx).size() > 0);
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().icon, MessageBox::Information);
        QVERIFY(MessageBox::shown().first().text.contains(QDir::toNativeSeparators(xlsx)));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // Every save dialog starts in the folder the user last saved to, kept per
    // user; before that in her documents or home, never the program's folder.
    void saveDialogsStartInTheLastFolder()
    {
        const QString before = Selection::current().user();
        const auto restore = qScopeGuard([before] { Selection::current().setUser(before); });
        Selection::current().setUser(QStringLiteral("anna"));
        showDetails();
        build(ListKind::Indikator12_Osszesites);
        QStringList proposed;
        QString chosen;
        ListExport::AskSaveFileName = [&](QWidget *, const QString &p, const QString &) {
            proposed << p;
            return chosen;
        };
        const auto save = [this] {
            frmReszletek->findChild<QAction *>(QStringLiteral("actCsv"))->trigger();
            QTRY_VERIFY(frmReszletek->findChildren<QProgressDialog *>().isEmpty());
        };
        save(); // cancelled
        const QString first = QFileInfo(proposed.last()).absolutePath();
        QVERIFY(QFileInfo(first).isDir());
        QVERIFY(QDir(first) != QDir(AppDir::path()));
        QVERIFY(first == QDir::homePath() ||
                first == QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));

        const QString folder = seams->dir() + QStringLiteral("mentesek");
        QDir().mkpath(folder);
        chosen = folder + QStringLiteral("/lista.csv");
        save();
        QVERIFY(QFileInfo::exists(chosen));
        chosen.clear();
        save();
        QCOMPARE(QFileInfo(proposed.last()).absolutePath(), folder);
        // The month report's dialog starts there too.
        const qsizetype asked = proposed.size();
        frmMain->saveMonthReport();
        QTRY_COMPARE(proposed.size(), asked + 1);
        QCOMPARE(QFileInfo(proposed.last()).absolutePath(), folder);
        QCOMPARE(QFileInfo(proposed.last()).suffix(), QStringLiteral("pdf"));

        // Another user has a folder of her own; a folder gone is not offered.
        Selection::current().setUser(QStringLiteral("bela"));
        save();
        QCOMPARE(QFileInfo(proposed.last()).absolutePath(), first);
        Selection::current().setUser(QStringLiteral("anna"));
        QVERIFY(QDir(folder).removeRecursively());
        save();
        QCOMPARE(QFileInfo(proposed.last()).absolutePath(), first);
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void escapeCloses_data()
    {
        QTest::addColumn<int>("refreshes");
        QTest::newRow("before any refresh") << 0;
        QTest::newRow("after one refresh") << 1;
        QTest::newRow("after several refreshes") << 3;
    }
    void escapeCloses()
    {
        QFETCH(int, refreshes);
        frmReszletek->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmReszletek));
        for (int i = 0; i < refreshes; ++i) {
            // Each round goes through both ways of refreshing, the timer slot and ReloadDetails(),
            // and lets them finish. Neither may leave the window in a state where Escape no longer
            // closes it.
            refresher()->tmrRefreshTimer();
            frmReszletek->ReloadDetails();
            settle();
        }
        frmReszletek->activateWindow();
        // The key is sent to the month combo with the focus on it, so Escape has to get past the
        // combo box to the window.
        d->cbHonap->setFocus();
        QTest::keyClick(d->cbHonap, Qt::Key_Escape);
        QTRY_VERIFY(!frmReszletek->isVisible());
    }

    // What the screen shows of a bar, read back from the window's backing store.
    static QImage onScreen(QWidget *w)
    {
        const QPoint at = w->mapTo(w->window(), QPoint(0, 0));
        // Grabs the area from the window instead of calling grab() on the widget, which would
        // paint the bar anew and hide a missing repaint. Converting both pictures to one format
        // leaves only the pixels to be compared.
        return w->screen()
            ->grabWindow(w->window()->winId(), at.x(), at.y(), w->width(), w->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    // A bar whose value moves less than one of its chunks from the emptied
    // bar must still be painted while its page is on screen.
    void smallBarsArePaintedAfterARefresh()
    {
        // Replaces the practice made by init() with a database of its own, so the old connection
        // is dropped before the new file is connected.
        DisconnectTestDatabase();
        const QString path = seams->dir() + QStringLiteral("teeth.db");
        FixtureDb db(path);
        db.surgery(QStringLiteral("01"));
        const int p = db.patient(QStringLiteral("111111110"), QStringLiteral("Kiss Anna"),
                                 QStringLiteral("1980.01.01."));
        // 25 filled teeth, one of them root-canal treated later: 4 %.
        const QStringList teeth{"11", "12", "13", "14", "15", "16", "17", "21", "22", "23", "24", "25", "26",
                                "27", "31", "32", "33", "34", "35", "36", "37", "41", "42", "43", "44"};
        // Each tooth gets a visit of its own on the same day. The 25 fillings lie inside the 24
        // months up to April 2023, so all of them count in the base of the percentage.
        for (const QString &tooth : teeth)
            db.care(db.visit(p, QStringLiteral("2022.05.02."), QStringLiteral("01")), QStringLiteral("TA100"),
                    tooth);
        db.care(db.visit(p, QStringLiteral("2022.08.01."), QStringLiteral("01")), QStringLiteral("TA110"),
                QStringLiteral("11"));
        db.close();
        ConnectTestDatabase(path);
        Selection::current().setDetailsGridMode(false);
        {
            const QSignalBlocker b(d->pcReszletek);
            d->pcReszletek->setCurrentIndex(0);
        }
        frmReszletek->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmReszletek));
        frmReszletek->ReloadDetails();
        settle();
        // 1 of 25 teeth is 4 %. The label shows two decimals with a decimal comma, the bar takes
        // the whole number.
        QCOMPARE(d->lIndikator12_GyokerSzazalek->text(), QStringLiteral("4,00"));
        QCOMPARE(d->pbIndikator12_Gyoker->value(), 4);
        QCoreApplication::processEvents();
        // The picture must be taken before the bar is touched again. The lines below empty it and
        // repaint it at once to obtain the picture to compare with.
        const QImage shown = onScreen(d->pbIndikator12_Gyoker);
        // The same bar painted empty: what the screen kept before the fix.
        d->pbIndikator12_Gyoker->setValue(0);
        d->pbIndikator12_Gyoker->repaint();
        QCoreApplication::processEvents();
        QVERIFY(shown != onScreen(d->pbIndikator12_Gyoker));
    }

    // With no group current there are no figures: a refresh runs no query and
    // leaves every cell empty, whatever was there.
    void noGroupNoFigures()
    {
        Selection::current().setDetailsGridMode(false);
        refresher()->tmrRefreshTimer();
        settle();
        QVERIFY(!d->lFogko_CelcsoportDb->text().isEmpty());
        QVERIFY(!frmMain->ui->lRendelo_Fogko->text().isEmpty());
        {
            const QSignalBlocker b(frmMain->ui->cbCsoportok);
            frmMain->ui->cbCsoportok->setCurrentIndex(-1);
        }
        Selection::current().setGroup(QString(), 1, {QString()});
        QSignalSpy spy(refresher(), &Refresher::summariesStarted);
        for (bool tick : {true, false}) {
            if (tick)
                refresher()->tmrRefreshTimer();
            else
                frmReszletek->ReloadDetails();
            QTest::qWait(20);
            QCOMPARE(spy.size(), 0);
            const QList<QLabel *> cells{frmMain->ui->lRendelo_Gyoker,  frmMain->ui->lRendelo_Fogko,
                                        frmMain->ui->lRendelo_Fogko80, frmMain->ui->lRendelo_Szures90,
                                        d->lIndikator12_CelcsoportDb,  d->lIndikator12_GyokerSzazalek,
                                        d->lFogko_CelcsoportDb,        d->lFogko_FogkoSzazalek,
                                        d->lFogko_Szukseges80,         d->lSzures_SzuresDb,
                                        d->lSzures_Szukseges90Uj,      d->lBarazda_BarazdaDb,
                                        d->lSzures2_SzuresSzazalek};
            for (QLabel *l : cells)
                QVERIFY2(l->text().isEmpty(), qPrintable(l->objectName() + QStringLiteral(": ") + l->text()));
            for (QProgressBar *bar : {d->pbIndikator12_Gyoker, d->pbFogko, d->pbSzures})
                QCOMPARE(bar->value(), 0);
            QVERIFY(!d->imgWarning->isVisibleTo(frmReszletek));
            QVERIFY(refresher()->tmrRefresh->isActive());
            QVERIFY(!refresher()->isBusy());
        }
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // A month nobody came in (a future one) has no share to show and needs
    // nothing: empty cells, "nincs adat" where a text stands, no lone "%".
    void emptyMonthShowsNoFigures()
    {
        Selection::current().setDetailsGridMode(false);
        showDetails();
        Selection::current().setPeriod(2022, 4);
        refresher()->refresh();
        settle();
        QCOMPARE(d->lFogko_CelcsoportDb->text(), QStringLiteral("0"));
        QCOMPARE(d->lIndikator12_CelcsoportDb->text(), QStringLiteral("0"));
        for (QLabel *l : std::initializer_list<QLabel *>{
                 frmMain->ui->lRendelo_Fogko80, frmMain->ui->lRendelo_Fogko90, frmMain->ui->lRendelo_Szures80,
                 frmMain->ui->lRendelo_Szures90, d->lIndikator12_GyokerSzazalek, d->lFogko_FogkoSzazalek,
                 d->lFogko_Szukseges80Uj, d->lSzures_Szukseges90Uj})
            QVERIFY2(l->text().isEmpty(), qPrintable(l->objectName() + QStringLiteral(": ") + l->text()));
        // The main window says it in the same word.
        for (QLabel *l : {frmMain->ui->lRendelo_Gyoker, frmMain->ui->lRendelo_Huzas,
                          frmMain->ui->lRendelo_Fogko, frmMain->ui->lRendelo_Szures})
            QCOMPARE(l->text(), QStringLiteral("nincs adat"));
        QCOMPARE(d->lFogko_Szukseges80->text(), QStringLiteral("- nincs adat"));
        QCOMPARE(d->lSzures_Szukseges90->text(), QStringLiteral("- nincs adat"));
        QVERIFY(d->lFogko_FogkoSzazalekJel->isHidden());
        QVERIFY(d->lIndikator12_GyokerSzazalekJel->isHidden());

        // April has its figures, and its percent sign back.
        Selection::current().setPeriod(2023, 4);
        refresher()->refresh();
        settle();
        QCOMPARE(frmMain->ui->lRendelo_Fogko->text(), QStringLiteral("33,33%"));
        QVERIFY(!d->lFogko_FogkoSzazalekJel->isHidden());
    }

    // Month after month asked before the first has come back: only the newest
    // month's figures and list reach the window.
    void onlyTheNewestRefreshIsShown()
    {
        showDetails(); // page 0 with its status list
        QList<int> shownMonths;
        connect(refresher(), &Refresher::summariesReady, this,
                [&shownMonths](const SummaryResult &r) { shownMonths << r.figures.month; });
        QSignalSpy built(refresher(), &Refresher::listReady);
        for (int month : {2, 3, 4}) {
            Selection::current().setPeriod(2023, month);
            refresher()->refresh();
        }
        QVERIFY(refresher()->isBusy());
        settle();
        QCOMPARE(shownMonths, QList<int>{4});
        QCOMPARE(built.size(), 1);
        QCOMPARE(d->lIdoszak->text(), QStringLiteral("2021.05. - 2023.04. időszakban betömött fogak"));
        QCOMPARE(d->lIndikator12_CelcsoportDb->text(), QStringLiteral("2"));
        QCOMPARE(frmMain->ui->lRendelo_Fogko->text(), QStringLiteral("33,33%"));
        QCOMPARE(d->cbHonap->currentIndex(), 3);
        QCOMPARE(frmMain->ui->cbHonap->currentIndex(), 3);
        QVERIFY(!d->pKeremVarjon->isVisible());
        QVERIFY(!frmMain->ui->pKeremVarjon->isVisible());
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // The timer rebuilds no list that is not on screen.
    void tickBuildsNoHiddenList()
    {
        showDetails();
        frmReszletek->hide();
        QSignalSpy started(refresher(), &Refresher::summariesStarted);
        QSignalSpy built(refresher(), &Refresher::listStarted);
        refresher()->tmrRefreshTimer();
        settle();
        QCOMPARE(started.size(), 1);
        QCOMPARE(built.size(), 0);
    }

    // The periodic refresh of the open list keeps the user's place: sort
    // order, scroll position and the selected row, found by its patient.
    void timerKeepsThePlaceInTheList_data()
    {
        QTest::addColumn<bool>("grid");
        QTest::newRow("list view") << false;
        QTest::newRow("grid") << true;
    }
    void timerKeepsThePlaceInTheList()
    {
        QFETCH(bool, grid);
        // More rows than the list shows at once.
        QAbstractItemView *view = showManyPatients(80, grid);
        QCOMPARE(d->lRekordDb->text(), QStringLiteral("80 sor"));
        QHeaderView *header = grid ? d->dbgReszletek->horizontalHeader() : d->lvReszletek->header();
        TDataSource *model = frmReszletek->listModel();
        header->setSortIndicator(1, Qt::DescendingOrder); // Név, as a click on its title does
        QCOMPARE(model->value(0, 1).toString(), QStringLiteral("Páciens 79"));
        while (model->canFetchMore({}))
            model->fetchMore({});
        view->scrollTo(model->index(60, 0), QAbstractItemView::PositionAtTop);
        view->selectionModel()->setCurrentIndex(model->index(60, 0), QItemSelectionModel::ClearAndSelect |
                                                                         QItemSelectionModel::Rows);
        const int scroll = view->verticalScrollBar()->value();
        QVERIFY(scroll > 0);
        QCOMPARE(model->value(60, 1).toString(), QStringLiteral("Páciens 19"));

        QSignalSpy rebuilt(refresher(), &Refresher::listReady);
        refresher()->tmrRefreshTimer();
        settle();
        QCOMPARE(rebuilt.size(), 1);
        QCOMPARE(header->sortIndicatorSection(), 1);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(model->value(0, 1).toString(), QStringLiteral("Páciens 79"));
        QCOMPARE(view->verticalScrollBar()->value(), scroll);
        const QModelIndexList selected = view->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(model->value(selected.first().row(), 0).toString(), QStringLiteral("100000019"));
        QCOMPARE(view->currentIndex().row(), selected.first().row());

        // A list chosen again starts afresh, in its query's order.
        frmReszletek->pcReszletekChange();
        settle();
        QCOMPARE(header->sortIndicatorSection(), -1);
        QVERIFY(view->selectionModel()->selectedRows().isEmpty());
    }

    // Ctrl+A and Ctrl+C take every row of a list longer than the rows the
    // view has been handed so far.
    void selectAllCopiesEveryRow_data()
    {
        QTest::addColumn<bool>("grid");
        QTest::newRow("list view") << false;
        QTest::newRow("grid") << true;
    }
    void selectAllCopiesEveryRow()
    {
        QFETCH(bool, grid);
        const int patients = TDataSource::FetchBatch + 44;
        QAbstractItemView *view = showManyPatients(patients, grid);
        if (grid) // the list view is handed every row as it lays them out
            QVERIFY(view->model()->rowCount() < patients);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(view->selectionModel()->selectedRows().size(), patients);
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QTRY_COMPARE(QGuiApplication::clipboard()->text().count(QLatin1Char('\n')), patients + 1);
        QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("\n100000299\tPáciens 299\t")));
    }

    // A year or month chosen in the list starts its refresh on the event
    // loop's next turn (the closed list is repainted away first), once.
    void periodChangeRefreshesOnTheNextTurn_data()
    {
        QTest::addColumn<bool>("year");
        QTest::newRow("month") << false;
        QTest::newRow("year") << true;
    }
    void periodChangeRefreshesOnTheNextTurn()
    {
        QFETCH(bool, year);
        QSignalSpy spy(refresher(), &Refresher::summariesStarted);
        QComboBox *cb = year ? d->cbEv : d->cbHonap;
        // The remainder makes the last entry wrap round to the first, so the index changes
        // whatever was current. For the month, April at index 3 becomes 4.
        cb->setCurrentIndex((cb->currentIndex() + 1) % cb->count());
        // Nothing may start inside the change signal itself. After the next turn exactly one
        // refresh is expected, and the extra 50 ms would reveal a second one.
        QCOMPARE(spy.size(), 0);
        QTRY_COMPARE(spy.size(), 1);
        QTest::qWait(50);
        QCOMPARE(spy.size(), 1);
        // The main window's combo of the same kind has to follow the choice made here.
        QCOMPARE((year ? frmMain->ui->cbEv : frmMain->ui->cbHonap)->currentIndex(), cb->currentIndex());
    }

    // An Access file that Dentora keeps writing past the change's wait: the
    // refresh shows the last read's figures, says the file is busy and does
    // not call them refreshed; once the file is still, the file is read
    // without clearing the cells, and a refresh follows.
    void keepsTheLastFiguresWhileTheFileIsBusy()
    {
        const QString path = seams->dir() + QStringLiteral("dentora.mdb");
        QVERIFY(QFile::copy(QStringLiteral(HOST_FIXTURES "/aged-edge-pw.mdb"), path));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ConnectTestDatabase(path, QStringLiteral("m3062x"));
        Selection::current().setPeriod(2026, 11);
        settle();
        refresher()->refresh();
        settle();
        QVERIFY(!refresher()->isFileBusy());
        QSignalSpy ready(refresher(), &Refresher::summariesReady);
        QSignalSpy refreshed(refresher(), &Refresher::refreshed);
        QSignalSpy busy(refresher(), &Refresher::fileBusyChanged);

        // Dentora saves something before every look at the file.
        const auto saves = std::make_shared<std::atomic<int>>(0);
        auto touch = [path, saves] {
            QFile f(path);
            if (f.open(QIODevice::ReadWrite))
                f.setFileTime(QDateTime::currentDateTime().addSecs(++*saves),
                              QFileDevice::FileModificationTime);
        };
        const auto writing = std::make_shared<std::atomic<bool>>(true);
        MdbHost::waiting.sleep = [writing, touch](int ms) {
            QThread::msleep(ulong(ms));
            if (*writing)
                touch();
        };
        const auto reset = qScopeGuard([this] {
            settle();
            MdbHost::waiting = MdbHost::Waiting{};
        });
        touch();
        refresher()->refresh(true);
        QTRY_COMPARE_WITH_TIMEOUT(busy.size(), 1, 20000);
        QCOMPARE(busy.at(0).at(0).toBool(), true);
        QVERIFY(refresher()->isFileBusy());
        QCOMPARE(ready.size(), 1);
        QCOMPARE(refreshed.size(), 0);
        QVERIFY(MessageBox::shown().isEmpty());

        *writing = false;
        QTRY_COMPARE_WITH_TIMEOUT(busy.size(), 2, 20000);
        QCOMPARE(busy.at(1).at(0).toBool(), false);
        QTRY_COMPARE_WITH_TIMEOUT(refreshed.size(), 1, 20000);
        QVERIFY(MessageBox::shown().isEmpty());
    }
};

// Generates main() with an application object and runs the private slots. The moc include after it
// is needed because the Q_OBJECT class is defined in a .cpp file; without it the meta-object code
// would be missing at link time.
QTEST_MAIN(TestDetailsWindow)
#include "test_details_window.moc"
