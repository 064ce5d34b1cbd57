// Walks the real windows, offscreen, the way a practice assistant works, and
// records how long the user-interface thread was ever kept busy at a time.
// Prints one table and a RESULT line.
//
//   ui_bench [--quick] [--data DIR] [--screenshots DIR]
//
// The walk: log in and choose a group, change the month three times (the
// third while the second still runs), change the group, open the details
// window on I01, show its list of every filled tooth, sort it, let the timer
// refresh it, export it to PDF. The practices are made by pontar-demo into DIR
// (default: bench-data in the build directory): typical (8,000 patients) and
// large (50,000 patients, 10 years; left out with --quick). They are reused
// while present and made with the current indexes.

#include "BenchSupport.h"
#include "TimedApplication.h"
#include "access/DatabaseError.h"
#include "app/Startup.h"
#include "app/uPontar_Main.h"
#include "data/platform/AppDir.h"
#include "data/platform/Clock.h"
#include "data/platform/NumericLocale.h"
#include "data/platform/Shell.h"
#include "data/settings/Registry.h"
#include "data/settings/SettingsStore.h"
#include "data/uPontar_Adat.h"
#include "details/ListExport.h"
#include "details/uPontar_Reszletek.h"
#include "indicators/MonthFigures.h"
#include "indicators/Selection.h"
#include "patient/PatientPage.h"
#include "ui/MessageBox.h"
#include "ui_uPontar_Main.h"
#include "ui_uPontar_Reszletek.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QProcess>
#include <QProgressDialog>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>
#include <algorithm>
#include <cstdio>

namespace {

TimedApplication *g_app = nullptr;

// A user's action (a click, a choice): runs on the user-interface thread like
// an event, so it is timed like one.
template <typename F> void act(F f)
{
    QElapsedTimer t;
    t.start();
    f();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (ms > g_app->longest && qEnvironmentVariableIsSet("UI_BENCH_WHO"))
        std::fprintf(stderr, "  %.1f ms: an action\n", ms);
    g_app->note(ms);
}

// Runs the event loop until done() holds; seconds waited.
template <typename F> double until(F done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        g_app->processEvents(QEventLoop::WaitForMoreEvents, 20);
        if (t.elapsed() > 600000)
            throw DatabaseError(QStringLiteral("ui_bench: waited ten minutes"));
    }
    g_app->processEvents();
    return double(t.nsecsElapsed()) / 1e9;
}

bool idle()
{
    Refresher *r = programRefresher();
    return !r->isBusy() && !r->isListBusy();
}

// The refresher starts on the event loop's next turn; then waits for it.
double refreshed()
{
    QElapsedTimer t;
    t.start();
    g_app->processEvents();
    until(idle);
    return double(t.nsecsElapsed()) / 1e9;
}

QString practice(const QString &dir, const Size &size)
{
    return demoPracticeFolder(dir, QStringLiteral("ui"), size);
}

struct Walk
{
    double longestMs = 0;
    double loginS = 0, monthS = 0, twoMonthsS = 0, groupS = 0, openS = 0, listS = 0, sortMs = 0, timerS = 0,
           exportS = 0, copyS = 0, patientS = 0;
    double syncRefreshS = 0; // the same figures on the window's own slot, as before
    int rows = 0;
};

void print(const char *size, const char *what, double value, const char *unit)
{
    std::printf("%-8s %-44s %10.3f %s\n", size, what, value, unit);
    std::fflush(stdout);
}

Walk walk(const QString &folder, const QString &shots, const char *name)
{
    AppDir::setOverride(folder);
    UserSettings us;
    us.groups = {QStringLiteral("Teljes rendelő,Vegyes,01|02|03|05|11"),
                 QStringLiteral("Felnőtt rendelések,Felnőtt,01|02|03")};
    us.timer = QStringLiteral("5 perc");
    us.details = QStringLiteral("Lista 1.");
    us.dateformat = QStringLiteral("11 karakter");
    us.quadrant = QStringLiteral("Q1, Q2");
    saveUserSettings(settingsFilePath(), QStringLiteral("dr.kovacs"), us);
    Selection::current().reset();

    Walk w;
    createForms();
    frmMain->show();
    g_app->processEvents();
    Ui::TfrmMain *m = frmMain->ui;
    Ui::TfrmReszletek *d = frmReszletek->ui;
    g_app->longest = 0;

    // Log in and choose the practice's group: the first figures.
    QElapsedTimer t;
    t.start();
    act([m] {
        m->cbBejelentkezesNev->setCurrentText(QStringLiteral("dr.kovacs"));
        m->eBejelentkezesJelszo->setText(QStringLiteral("Fog2023!"));
        m->chbBejelentkezes->setChecked(true);
        m->btnBejelentkezes->setEnabled(true);
        m->btnBejelentkezes->click();
    });
    act([m] { m->cbCsoportok->setCurrentIndex(0); });
    refreshed();
    w.loginS = double(t.nsecsElapsed()) / 1e9;

    // Months with data, and no year to cross: from the last whole month (or
    // December when that is January or February) back.
    QDate base = Clock::today().addMonths(-1);
    if (base.month() < 3)
        base = QDate(base.year() - 1, 12, 1);
    act([base] { Selection::current().setPeriod(base.year(), base.month()); });
    refreshed();
    // The months before it; the second change comes while the first runs.
    const int month = m->cbHonap->currentIndex();
    t.restart();
    act([m, month] { m->cbHonap->setCurrentIndex((month + 11) % 12); });
    refreshed();
    w.monthS = double(t.nsecsElapsed()) / 1e9;
    t.restart();
    act([m, month] { m->cbHonap->setCurrentIndex((month + 10) % 12); });
    until([] { return programRefresher()->isBusy(); });
    if (!shots.isEmpty()) // the window while a refresh runs: the notice over figures being fetched
        frmMain->grab().save(QDir(shots).filePath(QStringLiteral("ui_bench_%1_varakozas.png").arg(name)));
    act([m, month] { m->cbHonap->setCurrentIndex((month + 11) % 12); });
    refreshed();
    w.twoMonthsS = double(t.nsecsElapsed()) / 1e9;

    t.restart();
    act([m] { m->cbCsoportok->setCurrentIndex(1); });
    refreshed();
    w.groupS = double(t.nsecsElapsed()) / 1e9;
    act([m] { m->cbCsoportok->setCurrentIndex(0); });
    refreshed();

    // For comparison: the same refresh run on the window's thread, the way it
    // was run before (summaries and the hidden window's status list).
    {
        const IndicatorContext ctx = Selection::current().context();
        const int y = Selection::current().year(), mo = Selection::current().month();
        QElapsedTimer sync;
        sync.start();
        computeMonthFigures(dmAdat->UniQuery, ctx, y, mo);
        TUniQuery *slot = dmAdat->UniQuery_Indikator12_Osszesites;
        slot->sql = listQuery(ListKind::Indikator12_Osszesites, ctx,
                              periodRange(y, mo, listSpan(ListKind::Indikator12_Osszesites)));
        slot->open();
        slot->close();
        w.syncRefreshS = double(sync.nsecsElapsed()) / 1e9;
    }
    g_app->longest = std::max(g_app->longest, 0.0);

    // The details window on I01, as a click on the figure opens it.
    t.restart();
    act([m] { emit m->lRendelo_Gyoker->clicked(); });
    until([] { return !frmReszletek->tmrTimer->isActive(); });
    refreshed();
    w.openS = double(t.nsecsElapsed()) / 1e9;

    t.restart();
    act([d] { d->rbIndikator12_Mind->setChecked(true); });
    refreshed();
    w.listS = double(t.nsecsElapsed()) / 1e9;
    w.rows = frmReszletek->listModel()->totalRows();

    QElapsedTimer sort;
    sort.start();
    act([d] { d->dbgReszletek->horizontalHeader()->setSortIndicator(1, Qt::DescendingOrder); });
    g_app->processEvents();
    w.sortMs = double(sort.nsecsElapsed()) / 1e6;

    t.restart();
    act([] { programRefresher()->tmrRefreshTimer(); });
    refreshed();
    w.timerS = double(t.nsecsElapsed()) / 1e9;
    if (d->dbgReszletek->horizontalHeader()->sortIndicatorSection() != 1)
        std::fprintf(stderr, "ui_bench: the timer lost the sort order\n");

    const QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("lista.pdf"));
    ListExport::AskSaveFileName = [pdf](QWidget *, const QString &, const QString &) { return pdf; };
    t.restart();
    act([] { frmReszletek->findChild<QAction *>(QStringLiteral("actPdf"))->trigger(); });
    until([] { return frmReszletek->findChildren<QProgressDialog *>().isEmpty(); });
    w.exportS = double(t.nsecsElapsed()) / 1e9;
    if (QFileInfo(pdf).size() <= 0)
        std::fprintf(stderr, "ui_bench: no PDF written\n");

    // Every row onto the clipboard.
    t.restart();
    act([d] {
        // Ctrl+A as the user presses it, on the list form shown.
        QWidget *view = d->lvReszletek->isVisibleTo(frmReszletek) ? static_cast<QWidget *>(d->lvReszletek)
                                                                  : static_cast<QWidget *>(d->dbgReszletek);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
        QApplication::sendEvent(view, &press);
    });
    act([] { frmReszletek->findChild<QAction *>(QStringLiteral("actMasolas"))->trigger(); });
    until([] { return frmReszletek->findChildren<QProgressDialog *>().isEmpty(); });
    w.copyS = double(t.nsecsElapsed()) / 1e9;

    // The first listed patient on the Páciens page, and a tooth's advice.
    TDataSource *rows = frmReszletek->listModel();
    const QString taj = TUniQuery::valueText(rows->value(0, 0)).trimmed(); // the TAJ column
    frmReszletek->hide();
    auto *page = frmMain->findChild<PatientPage *>();
    t.restart();
    act([m] { m->pcPontar->setCurrentWidget(m->tsPaciens); });
    act([m, taj] { m->eTAJ->setText(taj); });
    until([page] { return !page->isBusy(); });
    act([m] { m->cbFog->setCurrentIndex(5); });
    until([page] { return !page->isBusy(); });
    w.patientS = double(t.nsecsElapsed()) / 1e9;
    if (m->ePaciensNev->text().isEmpty())
        std::fprintf(stderr, "ui_bench: no patient found for '%s' (%d columns, %d rows)\n", qPrintable(taj),
                     rows->columnCount(), rows->rowCount());
    if (QGuiApplication::clipboard()->text().count(QLatin1Char('\n')) != w.rows + 1)
        std::fprintf(stderr, "ui_bench: the clipboard holds %lld lines\n",
                     qlonglong(QGuiApplication::clipboard()->text().count(QLatin1Char('\n'))));
    w.longestMs = g_app->longest;

    if (!shots.isEmpty()) {
        frmReszletek->grab().save(
            QDir(shots).filePath(QStringLiteral("ui_bench_%1_reszletek.png").arg(name)));
        frmMain->grab().save(QDir(shots).filePath(QStringLiteral("ui_bench_%1_rendelo.png").arg(name)));
    }
    for (const MessageBox::Shown &shown : MessageBox::shown())
        std::fprintf(stderr, "ui_bench: message \"%s\"\n", qPrintable(shown.text));
    MessageBox::clearShown();
    frmReszletek->hide();
    destroyForms();
    AppDir::setOverride(QString());
    return w;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    g_app = &app;
    NumericLocale::useC();
    MessageBox::setTestMode(true);
    Shell::setTestMode(true);
    const QTemporaryDir registry;
    Registry::setStandIn(registry.filePath(QStringLiteral("registry.ini")));
    TfrmReszletek::ModalRunner = [](QDialog *dlg) { dlg->show(); };

    bool quick = false;
    QString shots;
    QString dataDir = QDir(app.applicationDirPath()).filePath(QStringLiteral("../bench-data"));
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--quick"))
            quick = true;
        else if (args[i] == QLatin1String("--data") && i + 1 < args.size())
            dataDir = args[++i];
        else if (args[i] == QLatin1String("--screenshots") && i + 1 < args.size())
            shots = args[++i];
    }

    const Size sizes[] = {{"typical", 8000, 3}, {"large", 50000, 10}};
    Walk typical, large;
    try {
        for (const Size &size : sizes) {
            if (quick && size.patients > 10000)
                continue;
            const Walk w = walk(practice(dataDir, size), shots, size.name);
            print(size.name, "login and first figures (s)", w.loginS, "");
            print(size.name, "month change to figures (s)", w.monthS, "");
            print(size.name, "two month changes, second while first runs (s)", w.twoMonthsS, "");
            print(size.name, "group change (s)", w.groupS, "");
            print(size.name, "same refresh on the window's thread (s)", w.syncRefreshS, "");
            print(size.name, "details window opened, figures and list (s)", w.openS, "");
            print(size.name, "I01 list of every tooth (s)", w.listS, "");
            print(size.name, "rows of that list", w.rows, "");
            print(size.name, "sort by name (ms, window's thread)", w.sortMs, "");
            print(size.name, "timer refresh keeping the sorted list (s)", w.timerS, "");
            print(size.name, "PDF export of the list (s)", w.exportS, "");
            print(size.name, "copy of every row to the clipboard (s)", w.copyS, "");
            print(size.name, "patient lookup and a tooth's advice (s)", w.patientS, "");
            print(size.name, "longest task on the window's thread (ms)", w.longestMs, "");
            (size.patients > 10000 ? large : typical) = w;
        }
    } catch (const DatabaseError &e) {
        std::fprintf(stderr, "ui_bench: %s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("RESULT longest_ui_ms_typical=%.1f longest_ui_ms_large=%.1f refresh_large_s=%.3f "
                "export_pdf_large_s=%.3f\n",
                typical.longestMs, large.longestMs, large.monthS, large.exportS);
    return 0;
}
