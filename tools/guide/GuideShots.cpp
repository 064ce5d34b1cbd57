// pontar-guide-shots: starts the program's windows offscreen on a demo
// practice, goes to each page the user guide shows and saves it as a PNG, so
// the guide's pictures follow the windows. Pointed at a large practice with
// --scale 1, it takes the repository's screenshots.
//
//   pontar-guide-shots [--scale N] PRACTICE_FOLDER OUT_FOLDER

#include "app/Startup.h"
#include "app/uPontar_Main.h"
#include "data/platform/AppDir.h"
#include "data/platform/Shell.h"
#include "data/settings/Registry.h"
#include "data/uPontar_Global.h"
#include "details/ListExport.h"
#include "details/trend/uPontar_Trend.h"
#include "details/uPontar_Reszletek.h"
#include "ui/MessageBox.h"
#include "ui/ProgramFont.h"
#include "ui/QueryServices.h"
#include "ui_uPontar_Main.h"
#include "ui_uPontar_Reszletek.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

QString g_out;
int g_failures = 0;

// Long enough for the details window's first-load timer (100 ms).
void settle()
{
    for (int i = 0; i < 8; ++i) {
        QApplication::processEvents();
        QTest::qWait(25);
    }
    // Figures and lists arrive from the refresher's thread.
    QElapsedTimer waited;
    waited.start();
    while (frmReszletek && (programRefresher()->isBusy() || programRefresher()->isListBusy()) &&
           waited.elapsed() < 120000)
        QTest::qWait(25);
    QApplication::processEvents();
}

void save(QWidget *w, const QString &name)
{
    settle();
    const QString path = QDir(g_out).filePath(name + QStringLiteral(".png"));
    if (!w->grab().save(path)) {
        std::fprintf(stderr, "pontar-guide-shots: cannot write %s\n", qPrintable(path));
        ++g_failures;
    }
}

void clickLabel(QWidget *label)
{
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(4, 4));
    settle();
}

// The details page of an indicator with one of its lists; a list that is not
// there (any more) is skipped rather than failing the build.
void detailsShot(Ui::TfrmReszletek *d, int page, const char *radio, const QString &name)
{
    d->pcReszletek->setCurrentIndex(page);
    settle();
    if (auto *rb = frmReszletek->findChild<QRadioButton *>(QString::fromLatin1(radio)); rb && rb->isEnabled())
        rb->click();
    save(frmReszletek, name);
}

// A menu as the user sees it: the window with the open menu drawn over it,
// under its button (the offscreen screen is too small to place it there).
void menuShot(QWidget *window, QWidget *button, const std::function<void()> &open, const QString &name)
{
    QTimer::singleShot(300, window, [window, button, name] {
        QWidget *menu = QApplication::activePopupWidget();
        if (!menu) {
            std::fprintf(stderr, "pontar-guide-shots: no menu for %s\n", qPrintable(name));
            ++g_failures;
            return;
        }
        QPixmap shot = window->grab();
        QPainter p(&shot);
        const QPoint under = button->mapTo(window, QPoint(button->width() - menu->width(), button->height()));
        p.drawPixmap(QPoint(std::max(0, under.x()), under.y()), menu->grab());
        p.end();
        const QString path = QDir(g_out).filePath(name + QStringLiteral(".png"));
        if (!shot.save(path)) {
            std::fprintf(stderr, "pontar-guide-shots: cannot write %s\n", qPrintable(path));
            ++g_failures;
        }
        menu->close();
    });
    open();
    settle();
}

// The month report as it is saved, its upper part as a picture of the PDF.
void monthReportShot(const QString &name)
{
    const QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("havi.pdf"));
    const auto ask = ListExport::AskSaveFileName;
    ListExport::AskSaveFileName = [pdf](QWidget *, const QString &, const QString &) { return pdf; };
    frmMain->saveMonthReport();
    // The report's queries run beside the window; the file is asked for when they are done.
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(pdf) && waited.elapsed() < 120000)
        QTest::qWait(50);
    ListExport::AskSaveFileName = ask;
    // A4 at 120 dpi is 992 × 1403 pixels; the figures fill the upper half.
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("120"), QStringLiteral("-H"),
             QStringLiteral("820"), QStringLiteral("-singlefile"), pdf, QDir(g_out).filePath(name)});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        std::fprintf(stderr, "pontar-guide-shots: pdftoppm could not draw the month report\n");
        ++g_failures;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // Twice the screen's scale by default, so the pictures stay sharp on paper.
    QByteArray scale("2");
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--scale") == 0)
            scale = argv[i + 1];
    qputenv("QT_SCALE_FACTOR", scale);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pontar"));
    QApplication::setOrganizationName(QStringLiteral("MERIDON"));
    QApplication::setFont(programFont(15));
    QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--scale")); at > 0 && at + 1 < args.size())
        args.remove(at, 2);
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: pontar-guide-shots [--scale N] PRACTICE_FOLDER OUT_FOLDER\n");
        return 2;
    }
    AppDir::setOverride(QDir(args.at(1)).absolutePath());
    g_out = args.at(2);
    QDir().mkpath(g_out);
    MessageBox::setTestMode(true);
    Shell::setTestMode(true);
    // The window position read at start-up is the practice folder's, never the builder's.
    const QTemporaryDir registry;
    Registry::setStandIn(registry.filePath(QStringLiteral("registry.ini")));
    TfrmReszletek::ModalRunner = [](QDialog *dlg) { dlg->show(); };

    createForms();
    frmMain->show();
    settle();
    Ui::TfrmMain *m = frmMain->ui;
    Ui::TfrmReszletek *d = frmReszletek->ui;

    m->cbBejelentkezesNev->setCurrentText(QStringLiteral("dr.kovacs"));
    m->eBejelentkezesJelszo->setText(QStringLiteral("Fog2023!"));
    if (!m->chbBejelentkezes->isChecked())
        m->chbBejelentkezes->click();
    save(frmMain, QStringLiteral("bejelentkezes"));
    m->btnBejelentkezes->click();
    settle();
    if (!m->pcPontar->isTabVisible(1)) {
        std::fprintf(stderr, "pontar-guide-shots: the demo login failed\n");
        return 1;
    }

    m->pcPontar->setCurrentIndex(1);
    save(frmMain, QStringLiteral("rendelo"));

    // A patient with a filled tooth, so that the tooth advice has something to say.
    QString taj;
    ExecScalar(
        QStringLiteral("select max(b.taj) from (betegtorzs b inner join eset a on a.betegid = b.azonosito) "
                       "inner join vegzettbeav c on c.esetid = a.esetid "
                       "where c.beavkod = 'TA101' and not b.torolve"),
        taj, true);
    QString tooth;
    ExecScalar(QStringLiteral(
                   "select max(c.fogszam) from (betegtorzs b inner join eset a on a.betegid = b.azonosito) "
                   "inner join vegzettbeav c on c.esetid = a.esetid "
                   "where c.beavkod = 'TA101' and b.taj = '%1'")
                   .arg(taj),
               tooth, true);
    m->pcPontar->setCurrentIndex(2);
    if (auto *e = frmMain->findChild<QLineEdit *>(QStringLiteral("eTAJ"))) {
        e->setFocus();
        QTest::keyClicks(e, taj);
        settle();
    }
    if (auto *fog = frmMain->findChild<QComboBox *>(QStringLiteral("cbFog")))
        fog->setCurrentIndex(fog->findText(tooth));
    save(frmMain, QStringLiteral("paciens"));

    m->pcPontar->setCurrentIndex(3);
    if (auto *lb = frmMain->findChild<QListWidget *>(QStringLiteral("lbCsoportok")); lb && lb->count() > 0)
        QTest::mouseClick(lb->viewport(), Qt::LeftButton, {}, lb->visualItemRect(lb->item(0)).center());
    save(frmMain, QStringLiteral("csoportok"));
    m->pcPontar->setCurrentIndex(4);
    save(frmMain, QStringLiteral("beallitas"));
    m->btnNevjegy->click();
    save(frmMain, QStringLiteral("nevjegy"));
    m->btnVissza->click();
    m->pcPontar->setCurrentIndex(1);
    settle();

    // The details window, opened the way the user opens it.
    clickLabel(m->lRendelo_Gyoker);
    detailsShot(d, 0, "rbIndikator12_Osszesites", QStringLiteral("reszletek_i01"));
    detailsShot(d, 1, "rbFogkoMind", QStringLiteral("reszletek_i03"));
    detailsShot(d, 2, "rbSzuresMind", QStringLiteral("reszletek_i04"));
    menuShot(
        frmReszletek, d->btnExport, [d] { d->btnExport->showMenu(); }, QStringLiteral("mentes_menu"));
    // A list in the grid ("Lista 1.", the default) and, in the list view
    // ("Lista 2."), a long list scrolled to its end.
    detailsShot(d, 0, "rbIndikator12_Mind", QStringLiteral("reszletek_i01_grid"));
    frmReszletek->hide();
    settle();
    m->pcPontar->setCurrentIndex(4);
    m->cbReszletekMod->setCurrentIndex(1);
    m->pcPontar->setCurrentIndex(1);
    settle();
    clickLabel(m->lRendelo_Fogko);
    d->pcReszletek->setCurrentIndex(1);
    settle();
    if (auto *rb = frmReszletek->findChild<QRadioButton *>(QStringLiteral("rbFogkoMind")))
        rb->click();
    settle();
    d->lvReszletek->scrollToBottom();
    save(frmReszletek, QStringLiteral("reszletek_i03_lista2_gorgetve"));
    frmReszletek->hide();
    m->cbReszletekMod->setCurrentIndex(0);

    monthReportShot(QStringLiteral("havi_jelentes"));
    // The trend of the last twelve months, once every month is drawn.
    if (auto *trend = frmMain->findChild<QPushButton *>(QStringLiteral("btnTrend")))
        trend->click();
    if (TfrmTrend *t = attachedTrendWindow()) {
        for (int waited = 0; !t->complete() && waited < 120000; waited += 100)
            QTest::qWait(100);
        save(t, QStringLiteral("trend"));
        t->close();
    } else {
        std::fprintf(stderr, "pontar-guide-shots: the trend window did not open\n");
        ++g_failures;
    }

    // A user with two groups, right after login: the page asks for a group.
    m->cbBejelentkezesNev->setCurrentText(QStringLiteral("asszisztens"));
    m->eBejelentkezesJelszo->setText(QStringLiteral("Pontar1"));
    if (!m->chbBejelentkezes->isChecked())
        m->chbBejelentkezes->click();
    m->btnBejelentkezes->click();
    settle();
    if (m->cbCsoportok->currentIndex() >= 0) {
        std::fprintf(stderr, "pontar-guide-shots: the demo's assistant has a group chosen at login\n");
        ++g_failures;
    }
    save(frmMain, QStringLiteral("valasszon_csoportot"));

    destroyForms();
    return g_failures == 0 ? 0 : 1;
}
