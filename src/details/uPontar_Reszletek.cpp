#include "details/uPontar_Reszletek.h"

#include "data/platform/Clock.h"
#include "data/uPontar_Adat.h"
#include "data/uPontar_Global.h"
#include "data/ui/FindControl.h"
#include "data/ui/ProgramFont.h"
#include "indicators/Indicators.h"
#include "ui_uPontar_Reszletek.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QToolButton>
#include <QTreeView>

TfrmReszletek *frmReszletek = nullptr;
std::function<void(QDialog *)> TfrmReszletek::ModalRunner = [](QDialog *d) { d->exec(); };

void TfrmReszletek::showModal()
{
    ModalRunner(this);
}

namespace {

// The table's width, or more where the title and its sort arrow need it.
int fittedWidth(const QHeaderView *header, int section, const TReszletek &column)
{
    QStyleOptionHeader opt;
    opt.initFrom(header);
    opt.section = section;
    opt.text = column.TC;
    opt.sortIndicator = QStyleOptionHeader::SortDown;
    return std::max(
        column.W, header->style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), header).width());
}

void setLabel(QLabel *label, const QString &text)
{
    if (!label) // a cell of the main window, and there is none
        return;
    label->setText(text);
    label->repaint(); // the user sees each value arrive while the next query runs
}

// The static "%" beside a percentage goes with it: an empty month shows neither.
void setPercent(QLabel *label, const QString &text)
{
    setLabel(label, text);
    if (auto *sign = label->parentWidget()->findChild<QLabel *>(label->objectName() + QStringLiteral("Jel")))
        sign->setVisible(!text.isEmpty());
}

void setBar(QProgressBar *bar, int value)
{
    bar->setValue(value);
    // A progress bar skips its own repaint for a change narrower than a chunk,
    // so a small figure after the emptied bar would stay unpainted.
    bar->repaint();
}

struct CareControls
{
    QLabel *celcsoportDb, *careDb, *szazalek;
    QProgressBar *bar;
    QLabel *szukseges80, *szukseges80Uj, *szukseges90, *szukseges90Uj;
    QLabel *main, *main80, *main90;
};

CareControls careControlsOf(QWidget *details, const MainWindowLink *main, CareKind kind)
{
    const QString p = careOf(kind).suffix;
    // The under-18 screening page names its care labels like the adult one.
    const QString careName = kind == CareKind::Szures2 ? QStringLiteral("Szures") : p;
    const QString mainRow = (kind == CareKind::Fogko || kind == CareKind::Barazda) ? QStringLiteral("Fogko")
                                                                                   : QStringLiteral("Szures");
    auto label = [details](const QString &name) { return findControl<QLabel>(details, name); };
    auto mainCell = [main, &mainRow](const QString &end) {
        return main ? main->summaryCell(QStringLiteral("lRendelo_") + mainRow + end) : nullptr;
    };
    return {label(QStringLiteral("l") + p + QStringLiteral("_CelcsoportDb")),
            label(QStringLiteral("l") + p + QLatin1Char('_') + careName + QStringLiteral("Db")),
            label(QStringLiteral("l") + p + QLatin1Char('_') + careName + QStringLiteral("Szazalek")),
            findControl<QProgressBar>(details, QStringLiteral("pb") + p),
            label(QStringLiteral("l") + p + QStringLiteral("_Szukseges80")),
            label(QStringLiteral("l") + p + QStringLiteral("_Szukseges80Uj")),
            label(QStringLiteral("l") + p + QStringLiteral("_Szukseges90")),
            label(QStringLiteral("l") + p + QStringLiteral("_Szukseges90Uj")),
            mainCell(QString()),
            mainCell(QStringLiteral("80")),
            mainCell(QStringLiteral("90"))};
}

// Runs f from the event loop's next turn, so that a closed drop-down is
// repainted away before a long refresh blocks the window.
template <typename F> auto nextTurn(QObject *context, F f)
{
    return [context, f] { QTimer::singleShot(0, context, f); };
}

} // namespace

TfrmReszletek::TfrmReszletek(QWidget *parent)
    : QDialog(parent), ui(new Ui::TfrmReszletek), tmrRefresh(new QTimer(this)), tmrTimer(new QTimer(this))
{
    ui->setupUi(this);
    setFont(programFont(15));
    setFixedSize(761, 630);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    tmrRefresh->setInterval(30000);
    tmrTimer->setInterval(100);
    tmrTimer->setSingleShot(true);
    connect(tmrRefresh, &QTimer::timeout, this, &TfrmReszletek::tmrRefreshTick);
    connect(tmrTimer, &QTimer::timeout, this, [this] { runReportingErrors([this] { tmrTimerTimer(); }); });
    auto doRefresh = [this] { runReportingErrors([this] { DoRefresh(); }); };
    connect(ui->cbEv, &QComboBox::currentIndexChanged, this, nextTurn(this, doRefresh));
    connect(ui->cbHonap, &QComboBox::currentIndexChanged, this, nextTurn(this, doRefresh));
    connect(ui->imgFrissites, &TClickLabel::clicked, this, doRefresh);

    ui->imgFrissites->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(22, 22));
    ui->imgWarning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(44, 44));
    ui->dbgReszletek->setGeometry(ui->lvReszletek->geometry());
    ui->dbgReszletek->setModel(dmAdat ? dmAdat->dsDataSource : nullptr);
    for (QWidget *w : findChildren<QWidget *>())
        w->setToolTipDuration(HintShowMs);
    // Drop-down lists show 12 lines and scroll, whatever the platform style prefers.
    for (QComboBox *cb : findChildren<QComboBox *>())
        cb->setStyleSheet(QStringLiteral("combobox-popup: 0;"));
    // Escape closes the window from any control, before the control sees it.
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, this, &QDialog::close);
    ui->rbSzuresHibas->setEnabled(false);
    ui->lSzuresHibasCimke->setEnabled(false);
    ui->dbgReszletek->verticalHeader()->setVisible(false);
    ui->dbgReszletek->horizontalHeader()->setSectionsClickable(true);
    ui->dbgReszletek->horizontalHeader()->setHighlightSections(true);
    ui->dbgReszletek->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    ui->dbgReszletek->setStyleSheet(
        QStringLiteral("QTableView { background: rgb(210,210,210); } QTableView::item { border-bottom: 1px "
                       "solid rgb(160,160,160); }"));
    ui->dbgReszletek->verticalHeader()->setDefaultSectionSize(20);
    lvModel = new TDataSource(this);
    ui->lvReszletek->setModel(lvModel);
    ui->lvReszletek->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->lvReszletek->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ui->dbgReszletek->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A header click sorts the rows already read; no query runs again.
    for (QAbstractItemView *v : {static_cast<QAbstractItemView *>(ui->lvReszletek),
                                 static_cast<QAbstractItemView *>(ui->dbgReszletek)}) {
        QHeaderView *h =
            v == ui->lvReszletek ? ui->lvReszletek->header() : ui->dbgReszletek->horizontalHeader();
        h->setSortIndicator(-1, Qt::AscendingOrder);
        h->setSortIndicatorShown(true);
        h->setSectionsClickable(true);
    }
    ui->lvReszletek->setSortingEnabled(true);
    ui->dbgReszletek->setSortingEnabled(true);
    FillPeriodLists();
    connectLists();
    connectListActions();
}

TfrmReszletek::~TfrmReszletek()
{
    delete ui;
}

void TfrmReszletek::FillPeriodLists()
{
    ::FillPeriodLists(ui->cbEv, ui->cbHonap);
}

Period TfrmReszletek::GetPeriodRange(int span) const
{
    return periodRange(ui->cbEv->currentText().toInt(), ui->cbHonap->currentIndex() + 1, span);
}

IndicatorContext TfrmReszletek::context() const
{
    IndicatorContext ctx;
    ctx.groupCodeList = GroupCodeList.isEmpty() ? QStringLiteral("''") : GroupCodeList;
    ctx.groupType = GroupType;
    ctx.dateFormatMode = DateFormatMode;
    return ctx;
}

void TfrmReszletek::ApplyGroupType(int groupType)
{
    if (groupType != 1 && groupType != 2)
        return;
    const bool adult = groupType == 1;
    // Hiding the active page moves to another one; that is no user's page change.
    const QSignalBlocker b(ui->pcReszletek);
    ui->pcReszletek->setTabVisible(1, adult);
    ui->pcReszletek->setTabVisible(2, adult);
    ui->pcReszletek->setTabVisible(3, !adult);
    ui->pcReszletek->setTabVisible(4, !adult);
}

// ---------------------------------------------------------------- summaries

void TfrmReszletek::GetOsszesites_Indikator12()
{
    QLabel *mainRootCanal = mainCell(QStringLiteral("lRendelo_Gyoker"));
    QLabel *mainExtraction = mainCell(QStringLiteral("lRendelo_Huzas"));
    setLabel(mainRootCanal, QString());
    setLabel(mainExtraction, QString());
    setBar(ui->pbIndikator12_Gyoker, 0);
    setBar(ui->pbIndikator12_Huzas, 0);
    for (QLabel *l : {ui->lIndikator12_CelcsoportDb, ui->lIndikator12_GyokerDb, ui->lIndikator12_HuzasDb,
                      ui->lIndikator12_GyokerSzazalek, ui->lIndikator12_HuzasSzazalek})
        setLabel(l, QString());

    const Indikator12Figures f = computeIndikator12(
        dmAdat->UniQuery, context(), ui->cbEv->currentText().toInt(), ui->cbHonap->currentIndex() + 1);
    setLabel(ui->lIndikator12_CelcsoportDb, QString::number(f.N));
    setLabel(ui->lIndikator12_GyokerDb, QString::number(f.R));
    setLabel(ui->lIndikator12_HuzasDb, QString::number(f.E));

    setPercent(ui->lIndikator12_GyokerSzazalek, shownPercent(f.R, f.N));
    setBar(ui->pbIndikator12_Gyoker, f.rootCanalBar);
    setLabel(mainRootCanal, withPercentSign(ui->lIndikator12_GyokerSzazalek->text()));

    setPercent(ui->lIndikator12_HuzasSzazalek, shownPercent(f.E, f.N));
    setBar(ui->pbIndikator12_Huzas, f.extractionBar);
    setLabel(mainExtraction, withPercentSign(ui->lIndikator12_HuzasSzazalek->text()));
}

void TfrmReszletek::GetOsszesites_Fogko()
{
    GetOsszesites_Care(CareKind::Fogko);
}
void TfrmReszletek::GetOsszesites_Barazda()
{
    GetOsszesites_Care(CareKind::Barazda);
}
void TfrmReszletek::GetOsszesites_Szures2()
{
    GetOsszesites_Care(CareKind::Szures2);
}

void TfrmReszletek::GetOsszesites_Szures()
{
    GetOsszesites_Care(CareKind::Szures);

    const int h = countMiscodedScreenings(dmAdat->UniQuery, context(), ui->cbEv->currentText().toInt(),
                                          ui->cbHonap->currentIndex() + 1);
    const bool warn = h > 0;
    const QString hint = miscodedWarningHint(h);
    ui->imgWarning->setVisible(warn);
    ui->rbSzuresHibas->setEnabled(warn);
    ui->lSzuresHibasCimke->setEnabled(warn);
    ui->imgWarning->setToolTip(hint);
    if (m_main)
        m_main->showMiscodedWarning(warn, hint);
}

void TfrmReszletek::GetOsszesites_Care(CareKind kind)
{
    const CareControls c = careControlsOf(this, m_main, kind);

    setLabel(c.main, QString());
    setLabel(c.main80, QString());
    setLabel(c.main90, QString());
    setBar(c.bar, 0);
    setLabel(c.celcsoportDb, QString());
    setLabel(c.careDb, QString());
    setLabel(c.szazalek, QString());
    const NeededTexts waiting = waitingLabels(kind);
    setLabel(c.szukseges80, waiting.withoutNewText);
    setLabel(c.szukseges90, waiting.withoutNewText);
    setLabel(c.szukseges80Uj, waiting.withNewText);
    setLabel(c.szukseges90Uj, waiting.withNewText);

    const CareFigures f = computeCareMember(dmAdat->UniQuery, kind, context(),
                                            ui->cbEv->currentText().toInt(), ui->cbHonap->currentIndex() + 1,
                                            [&c](int n) { setLabel(c.celcsoportDb, QString::number(n)); });
    setLabel(c.careDb, QString::number(f.D));
    setPercent(c.szazalek, shownPercent(f.D, f.N));
    setBar(c.bar, f.bar);
    setLabel(c.main, withPercentSign(c.szazalek->text()));

    const struct
    {
        int percent;
        const TargetNeed &need;
        QLabel *withoutNew, *withNew, *cell;
    } targets[] = {{80, f.target80, c.szukseges80, c.szukseges80Uj, c.main80},
                   {90, f.target90, c.szukseges90, c.szukseges90Uj, c.main90}};
    for (const auto &t : targets) {
        const NeededTexts texts = neededLabels(kind, t.percent, t.need);
        setLabel(t.withoutNew, texts.withoutNewText);
        setLabel(t.withNew, texts.withNewText);
        setLabel(t.cell, texts.mainCellText);
        if (t.cell)
            t.cell->setToolTip(texts.mainCellHint);
    }
}

// ---------------------------------------------------------------- refresh cycle

void TfrmReszletek::hideWarnings()
{
    ui->imgWarning->setVisible(false);
    ui->rbSzuresHibas->setEnabled(false);
    ui->lSzuresHibasCimke->setEnabled(false);
    if (m_main)
        m_main->showMiscodedWarning(false, QString());
}

QLabel *TfrmReszletek::mainCell(const QString &name) const
{
    return m_main ? m_main->summaryCell(name) : nullptr;
}

bool TfrmReszletek::groupCurrent() const
{
    return m_main && m_main->groupSelected();
}

void TfrmReszletek::clearFigures()
{
    hideWarnings();
    for (QLabel *l : std::initializer_list<QLabel *>{
             mainCell(QStringLiteral("lRendelo_Gyoker")), mainCell(QStringLiteral("lRendelo_Huzas")),
             ui->lIndikator12_CelcsoportDb, ui->lIndikator12_GyokerDb, ui->lIndikator12_HuzasDb,
             ui->lIndikator12_GyokerSzazalek, ui->lIndikator12_HuzasSzazalek})
        setLabel(l, QString());
    setBar(ui->pbIndikator12_Gyoker, 0);
    setBar(ui->pbIndikator12_Huzas, 0);
    for (CareKind kind : {CareKind::Fogko, CareKind::Szures, CareKind::Barazda, CareKind::Szures2}) {
        const CareControls c = careControlsOf(this, m_main, kind);
        for (QLabel *l : {c.celcsoportDb, c.careDb, c.szazalek, c.szukseges80, c.szukseges80Uj, c.szukseges90,
                          c.szukseges90Uj, c.main, c.main80, c.main90})
            setLabel(l, QString());
        setBar(c.bar, 0);
    }
}

void TfrmReszletek::runSummaries()
{
    emit summariesStarted();
    GetOsszesites_Indikator12();
    if (GroupType == 1) {
        GetOsszesites_Fogko();
        GetOsszesites_Szures();
    } else {
        GetOsszesites_Barazda();
        GetOsszesites_Szures2();
    }
}

void TfrmReszletek::tmrRefreshTimer()
{
    if (LoadForm)
        return;
    LoadForm = true;
    tmrRefresh->stop();
    // Whatever happens, the next tick must be able to refresh again.
    const auto restore = qScopeGuard([this] {
        if (m_main)
            m_main->showPleaseWait(false);
        tmrRefresh->start();
        LoadForm = false;
    });
    hideWarnings();
    for (const char *cell : {"lRendelo_Gyoker", "lRendelo_Huzas", "lRendelo_Fogko", "lRendelo_Fogko80",
                             "lRendelo_Fogko90", "lRendelo_Szures", "lRendelo_Szures80", "lRendelo_Szures90"})
        setLabel(mainCell(QLatin1String(cell)), QString());
    // Figures of an empty code list would read as the practice's own.
    if (!groupCurrent()) {
        clearFigures();
        return;
    }
    if (m_main)
        m_main->showPleaseWait(true);
    runSummaries();
    pcReszletekChange();
    if (m_main)
        m_main->showRefreshTime();
}

void TfrmReszletek::tmrRefreshTick()
{
    runReportingErrors([this] { tmrRefreshTimer(); });
}

void TfrmReszletek::ReloadDetails()
{
    hideWarnings();
    for (TUniQuery *q : {dmAdat->UniQuery_Szures_Reszletes, dmAdat->UniQuery_Fogko_Reszletes,
                         dmAdat->UniQuery_Indikator12_Osszesites, dmAdat->UniQuery_Indikator12_Reszletes})
        q->close();
    dmAdat->dsDataSource->setEnabled(false);
    setLabel(ui->lRekordDb, QString());
    if (!groupCurrent()) {
        clearFigures();
        return;
    }
    ui->pKeremVarjon->setVisible(true);
    ui->pKeremVarjon->raise();
    ui->pKeremVarjon->repaint();
    runSummaries();
    pcReszletekChange();
    if (m_main)
        m_main->showRefreshTime();
    // A page with no list kind chosen builds nothing; the notice must not stay.
    ui->pKeremVarjon->setVisible(false);
}

void TfrmReszletek::tmrTimerTimer()
{
    tmrTimer->stop();
    LoadForm = true;
    const auto clear = qScopeGuard([this] { LoadForm = false; });
    ReloadDetails();
}

void TfrmReszletek::DoRefresh()
{
    if (m_main)
        m_main->selectPeriod(ui->cbEv->currentIndex(), ui->cbHonap->currentIndex());
    ReloadDetails();
}

// ---------------------------------------------------------------- lists

void TfrmReszletek::connectLists()
{
    const struct
    {
        QRadioButton *radio;
        TClickLabel *label;
        ListKind kind;
    } kinds[] = {
        {ui->rbIndikator12_Osszesites, ui->lIndikator12_OsszesitesCimke, ListKind::Indikator12_Osszesites},
        {ui->rbIndikator12_Mind, ui->lIndikator12_MindCimke, ListKind::Indikator12_Mind},
        {ui->rbIndikator12_Gyoker, ui->lIndikator12_GyokerCimke2, ListKind::Indikator12_Gyoker},
        {ui->rbIndikator12_Huzas, ui->lIndikator12_HuzasCimke2, ListKind::Indikator12_Huzas},
        {ui->rbFogkoMind, ui->lFogkoMindCimke, ListKind::FogkoMind},
        {ui->rbFogkoFogko, ui->lFogkoFogkoCimke, ListKind::FogkoFogko},
        {ui->rbSzuresMind, ui->lSzuresMindCimke, ListKind::SzuresMind},
        {ui->rbSzuresSzures, ui->lSzuresSzuresCimke, ListKind::SzuresSzures},
        {ui->rbSzuresHibas, ui->lSzuresHibasCimke, ListKind::SzuresHibas},
        {ui->rbBarazdaMind, ui->lBarazdaMindCimke, ListKind::BarazdaMind},
        {ui->rbBarazdaBarazda, ui->lBarazdaBarazdaCimke, ListKind::BarazdaBarazda},
        {ui->rbSzures2Mind, ui->lSzures2MindCimke, ListKind::Szures2Mind},
        {ui->rbSzures2Szures, ui->lSzures2SzuresCimke, ListKind::Szures2Szures},
        {ui->rbFogkoHianyzik, ui->lFogkoHianyzikCimke, ListKind::FogkoHianyzik},
        {ui->rbSzuresHianyzik, ui->lSzuresHianyzikCimke, ListKind::SzuresHianyzik},
        {ui->rbBarazdaHianyzik, ui->lBarazdaHianyzikCimke, ListKind::BarazdaHianyzik},
        {ui->rbSzures2Hianyzik, ui->lSzures2HianyzikCimke, ListKind::Szures2Hianyzik},
    };
    for (const auto &k : kinds) {
        const ListKind kind = k.kind;
        // Checking a radio that was not checked builds its list; the checked
        // one clicked again does nothing.
        connect(k.radio, &QRadioButton::toggled, this, [this, kind](bool on) {
            if (on)
                runReportingErrors([this, kind] { listKindChosen(kind); });
        });
        QRadioButton *radio = k.radio;
        if (kind == ListKind::Indikator12_Osszesites) {
            // The status caption toggles its radio; unchecked, page 0 has no list kind.
            connect(k.label, &TClickLabel::clicked, this, [radio] {
                if (!radio->isChecked()) {
                    radio->setChecked(true);
                    return;
                }
                radio->setAutoExclusive(false);
                radio->setChecked(false);
                radio->setAutoExclusive(true);
            });
        } else {
            connect(k.label, &TClickLabel::clicked, this, [radio] {
                if (radio->isEnabled())
                    radio->setChecked(true);
            });
        }
    }
    connect(ui->imgWarning, &TClickLabel::clicked, this, [this] {
        if (!ui->rbSzuresHibas->isChecked())
            ui->rbSzuresHibas->setChecked(true); // builds through its toggle
        else
            runReportingErrors([this] { rbSzuresHibasClick(); });
    });
    connect(ui->pcReszletek, &QTabWidget::currentChanged, this,
            [this] { runReportingErrors([this] { pcReszletekChange(); }); });
}

void TfrmReszletek::listKindChosen(ListKind kind)
{
    switch (kind) {
    case ListKind::Indikator12_Osszesites:
        rbIndikator12_OsszesitesClick();
        break;
    case ListKind::Indikator12_Mind:
        GetReszletes_Indikator12(QString());
        break;
    case ListKind::Indikator12_Gyoker:
        GetReszletes_Indikator12(rootCanalTail());
        break;
    case ListKind::Indikator12_Huzas:
        GetReszletes_Indikator12(extractionTail());
        break;
    case ListKind::FogkoMind:
        GetReszletes_Fogko(QString());
        break;
    case ListKind::FogkoFogko:
        GetReszletes_Fogko(DoneFilter());
        break;
    case ListKind::SzuresMind:
        GetReszletes_Szures(QString(), AdultScreeningCodes());
        break;
    case ListKind::SzuresSzures:
        GetReszletes_Szures(DoneFilter(), AdultScreeningCodes());
        break;
    case ListKind::SzuresHibas:
        rbSzuresHibasClick();
        break;
    case ListKind::BarazdaMind:
        GetReszletes_Barazda(QString());
        break;
    case ListKind::BarazdaBarazda:
        GetReszletes_Barazda(DoneFilter());
        break;
    case ListKind::Szures2Mind:
        GetReszletes_Szures2(QString());
        break;
    case ListKind::Szures2Szures:
        GetReszletes_Szures2(DoneFilter());
        break;
    case ListKind::FogkoHianyzik:
    case ListKind::SzuresHianyzik:
    case ListKind::BarazdaHianyzik:
    case ListKind::Szures2Hianyzik:
        buildList(kind);
        break;
    }
}

void TfrmReszletek::pcReszletekChange()
{
    switch (ui->pcReszletek->currentIndex()) {
    case 0:
        if (ui->rbIndikator12_Osszesites->isChecked())
            listKindChosen(ListKind::Indikator12_Osszesites);
        else if (ui->rbIndikator12_Mind->isChecked())
            listKindChosen(ListKind::Indikator12_Mind);
        else if (ui->rbIndikator12_Gyoker->isChecked())
            listKindChosen(ListKind::Indikator12_Gyoker);
        else if (ui->rbIndikator12_Huzas->isChecked())
            listKindChosen(ListKind::Indikator12_Huzas);
        break;
    case 1:
        listKindChosen(ui->rbFogkoMind->isChecked()       ? ListKind::FogkoMind
                       : ui->rbFogkoHianyzik->isChecked() ? ListKind::FogkoHianyzik
                                                          : ListKind::FogkoFogko);
        break;
    case 2:
        listKindChosen(ui->rbSzuresHibas->isChecked()      ? ListKind::SzuresHibas
                       : ui->rbSzuresSzures->isChecked()   ? ListKind::SzuresSzures
                       : ui->rbSzuresHianyzik->isChecked() ? ListKind::SzuresHianyzik
                                                           : ListKind::SzuresMind);
        break;
    case 3:
        listKindChosen(ui->rbBarazdaMind->isChecked()       ? ListKind::BarazdaMind
                       : ui->rbBarazdaHianyzik->isChecked() ? ListKind::BarazdaHianyzik
                                                            : ListKind::BarazdaBarazda);
        break;
    case 4:
        listKindChosen(ui->rbSzures2Mind->isChecked()       ? ListKind::Szures2Mind
                       : ui->rbSzures2Hianyzik->isChecked() ? ListKind::Szures2Hianyzik
                                                            : ListKind::Szures2Szures);
        break;
    default:
        break;
    }
}

void TfrmReszletek::rbIndikator12_OsszesitesClick()
{
    buildList(ListKind::Indikator12_Osszesites);
}

void TfrmReszletek::GetReszletes_Indikator12(const QString &tail)
{
    buildList(tail == rootCanalTail()    ? ListKind::Indikator12_Gyoker
              : tail == extractionTail() ? ListKind::Indikator12_Huzas
                                         : ListKind::Indikator12_Mind);
}

void TfrmReszletek::GetReszletes_Fogko(const QString &tail)
{
    buildList(tail.isEmpty() ? ListKind::FogkoMind : ListKind::FogkoFogko);
}

void TfrmReszletek::GetReszletes_Barazda(const QString &tail)
{
    buildList(tail.isEmpty() ? ListKind::BarazdaMind : ListKind::BarazdaBarazda);
}

void TfrmReszletek::GetReszletes_Szures(const QString &tail, const QString &codes)
{
    buildList(tail.isEmpty() ? ListKind::SzuresMind : ListKind::SzuresSzures, codes);
}

void TfrmReszletek::GetReszletes_Szures2(const QString &tail)
{
    buildList(tail.isEmpty() ? ListKind::Szures2Mind : ListKind::Szures2Szures);
}

void TfrmReszletek::GetReszletes_SzuresHibas()
{
    buildList(ListKind::SzuresHibas);
}

void TfrmReszletek::rbSzuresHibasClick()
{
    if (!ui->rbSzuresHibas->isChecked()) {
        const QSignalBlocker b(ui->rbSzuresHibas);
        ui->rbSzuresHibas->setChecked(true);
    }
    GetReszletes_SzuresHibas();
}

void TfrmReszletek::buildList(ListKind kind, const QString &screeningCodes)
{
    const QString page = ui->pcReszletek->tabText(ui->pcReszletek->currentIndex());
    const QString suffix =
        isStatusList(kind) ? QStringLiteral(" - összesítés") : QStringLiteral(" - részletek");
    ui->lEredmenyCim->setText(page + suffix);
    const Period period = GetPeriodRange(listSpan(kind));
    ShowIdoszak(listPeriodText(kind, period));
    m_listKind = kind;
    m_listShown = false;
    m_listSubtitle.clear();
    QString phone;
    if (isMissingList(kind)) {
        // The title says how many of the listed patients the targets still need.
        const CareFigures f =
            computeCareMember(dmAdat->UniQuery, missingListCare(kind), context(),
                              ui->cbEv->currentText().toInt(), ui->cbHonap->currentIndex() + 1);
        m_listSubtitle = missingListTitle(f.target80, f.target90);
        ui->lEredmenyCim->setText(QStringLiteral("Hiányzik: ") + m_listSubtitle);
        phone = recallPhoneColumn(dmAdat->UniQuery).column;
    }
    m_listPhone = !phone.isEmpty();
    TUniQuery *slot = listSlot(kind, dmAdat);
    slot->close();
    slot->sql = listQuery(kind, context(), period, screeningCodes, phone);
    OpenReszletes(slot, listColumns(kind, m_listPhone));
    m_listShown = true;
}

void TfrmReszletek::ClearLista()
{
    lvModel->setFieldNames({});
    lvModel->setSnapshot(nullptr);
    ui->dbgReszletek->setModel(nullptr);
    dmAdat->dsDataSource->setFieldNames({});
    dmAdat->dsDataSource->setHeaders({}, {}, {});
    // A new list starts in its query's order.
    ui->lvReszletek->header()->setSortIndicator(-1, Qt::AscendingOrder);
    ui->dbgReszletek->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    ui->dbgReszletek->repaint();
}

void TfrmReszletek::SetOszlopok(const TReszletekTable &columns)
{
    QStringList fields, titles;
    QVector<Qt::Alignment> align, titleAlign;
    for (const TReszletek &c : columns) {
        fields << c.F;
        titles << c.TC;
        align << c.A;
        titleAlign << c.TA;
    }
    dmAdat->dsDataSource->setFieldNames(fields);
    dmAdat->dsDataSource->setHeaders(titles, align, titleAlign);
    if (DetailsGridMode)
        return;
    lvModel->setFieldNames(fields);
    lvModel->setHeaders(titles, align, titleAlign);
    for (int i = 0; i < columns.size(); ++i)
        ui->lvReszletek->setColumnWidth(i, fittedWidth(ui->lvReszletek->header(), i, columns[i]));
}

void TfrmReszletek::OpenReszletes(TUniQuery *slot, const TReszletekTable &columns)
{
    ClearLista();
    ui->pKeremVarjon->setVisible(true);
    ui->pKeremVarjon->raise();
    ui->pKeremVarjon->repaint();
    if (slot == dmAdat->UniQuery_Indikator12_Osszesites || slot == dmAdat->UniQuery_Indikator12_Reszletes) {
        dmAdat->UniQuery_Indikator12_Osszesites->close();
        dmAdat->UniQuery_Indikator12_Reszletes->close();
    }
    dmAdat->dsDataSource->setDataSet(slot);
    SetOszlopok(columns);
    slot->open();
    dmAdat->dsDataSource->setEnabled(true);
    ShowRekordDb(slot);
    FillLista(slot);
    ui->pKeremVarjon->setVisible(false);
    ui->dbgReszletek->setModel(dmAdat->dsDataSource);
    for (int i = 0; i < columns.size(); ++i)
        ui->dbgReszletek->setColumnWidth(i, fittedWidth(ui->dbgReszletek->horizontalHeader(), i, columns[i]));
    if (!DetailsGridMode)
        for (int i = 0; i < columns.size(); ++i)
            ui->lvReszletek->setColumnWidth(i, columns[i].W);
}

// The list view keeps a copy of the rows as they were when the list was built;
// it is handed to the view a screenful at a time, not turned into items.
void TfrmReszletek::FillLista(TUniQuery *query)
{
    if (DetailsGridMode)
        return;
    lvModel->setSnapshot(query);
}

void TfrmReszletek::ShowRekordDb(TUniQuery *query)
{
    ui->lRekordDb->setText(QString::number(query->recordCount()) + QStringLiteral(" rekord"));
    ui->lRekordDb->setVisible(true);
    ui->lRekordDb->repaint();
}

void TfrmReszletek::ShowIdoszak(const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char('\''));
    ui->lIdoszak->setText(t);
    ui->lIdoszak->repaint();
}

void TfrmReszletek::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    LoadForm = true;
    tmrTimer->start();
    tmrRefresh->start();
    ui->dbgReszletek->setVisible(DetailsGridMode);
    ui->lvReszletek->setVisible(!DetailsGridMode);
}

void TfrmReszletek::keyPressEvent(QKeyEvent *e)
{
    // Enter on a list has opened its patient (the view's activation); it must
    // not also press a default button of the dialog.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && listView()->hasFocus()) {
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

// ---------------------------------------------------------------- leaving the window

TDataSource *TfrmReszletek::listModel() const
{
    return DetailsGridMode ? dmAdat->dsDataSource : lvModel;
}

QAbstractItemView *TfrmReszletek::listView() const
{
    if (DetailsGridMode)
        return ui->dbgReszletek;
    return ui->lvReszletek;
}

QList<int> TfrmReszletek::selectedRows() const
{
    QList<int> rows;
    if (QItemSelectionModel *sel = listView()->selectionModel())
        for (const QModelIndex &i : sel->selectedRows())
            rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

TableExport::Table TfrmReszletek::currentTable() const
{
    TableExport::Table t = listTable(listColumns(m_listKind, m_listPhone), listModel());
    const QString page = ui->pcReszletek->tabText(listPage(m_listKind));
    t.title = isMissingList(m_listKind) ? page + QStringLiteral(" - hiányzik") : ui->lEredmenyCim->text();
    const QString group = m_main ? m_main->groupName() : QString();
    t.subtitle << QStringLiteral("Csoport: ") + group
               << QStringLiteral("Időszak: %1. %2 (%3)")
                      .arg(ui->cbEv->currentText(), ui->cbHonap->currentText(), ui->lIdoszak->text());
    if (!m_listSubtitle.isEmpty())
        t.subtitle << m_listSubtitle;
    return t;
}

QString TfrmReszletek::currentFileStem() const
{
    return listFileStem(m_listKind, ui->cbEv->currentText().toInt(), ui->cbHonap->currentIndex() + 1);
}

void TfrmReszletek::exportList(ExportFormat format)
{
    if (!m_listShown)
        return;
    ListExport::saveAs(this, currentTable(), format, currentFileStem());
}

void TfrmReszletek::printList()
{
    if (m_listShown)
        ListExport::print(this, currentTable());
}

void TfrmReszletek::copySelectedRows()
{
    if (!m_listShown)
        return;
    const TableExport::Table all = currentTable();
    TableExport::Table picked = all;
    picked.rows.clear();
    for (int r : selectedRows())
        picked.rows << all.rows.value(r);
    if (picked.rows.isEmpty())
        return;
    QApplication::clipboard()->setMimeData(TableExport::toClipboard(picked));
}

void TfrmReszletek::openPatientOfRow(int row)
{
    if (!m_listShown || !m_main)
        return;
    int tajColumn = -1;
    const TReszletekTable &columns = listColumns(m_listKind, m_listPhone);
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].F == QLatin1String("taj1"))
            tajColumn = c;
    const QString taj = TUniQuery::valueText(listModel()->value(row, tajColumn)).trimmed();
    if (taj.size() != 9)
        return;
    close();
    m_main->openPatient(taj);
}

void TfrmReszletek::connectListActions()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("mnuExport"));
    const struct
    {
        const char *name;
        QString text;
        QKeySequence keys;
        std::function<void()> run;
    } actions[] = {
        {"actMasolas", QStringLiteral("Kijelölt sorok másolása"), QKeySequence::Copy,
         [this] { copySelectedRows(); }},
        {"actCsv", QStringLiteral("Mentés CSV-fájlba…"), {}, [this] { exportList(ExportFormat::Csv); }},
        {"actXlsx",
         QStringLiteral("Mentés Excel-munkafüzetbe (XLSX)…"),
         {},
         [this] { exportList(ExportFormat::Xlsx); }},
        {"actPdf", QStringLiteral("Mentés PDF-be…"), {}, [this] { exportList(ExportFormat::Pdf); }},
        {"actNyomtatas", QStringLiteral("Nyomtatás…"), QKeySequence::Print, [this] { printList(); }},
    };
    for (const auto &a : actions) {
        auto *act = new QAction(a.text, this);
        act->setObjectName(QLatin1String(a.name));
        if (!a.keys.isEmpty()) {
            act->setShortcut(a.keys);
            act->setShortcutContext(Qt::WindowShortcut);
            addAction(act); // the shortcut works from any control of the window
        }
        auto run = a.run;
        connect(act, &QAction::triggered, this, [run] { runReportingErrors(run); });
        menu->addAction(act);
        if (QLatin1String(a.name) == QLatin1String("actMasolas") ||
            QLatin1String(a.name) == QLatin1String("actPdf"))
            menu->addSeparator();
    }
    ui->btnExport->setMenu(menu);
    ui->btnExport->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    for (QAbstractItemView *v : {static_cast<QAbstractItemView *>(ui->lvReszletek),
                                 static_cast<QAbstractItemView *>(ui->dbgReszletek)}) {
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(v, &QWidget::customContextMenuRequested, this,
                [menu, v](const QPoint &at) { menu->popup(v->viewport()->mapToGlobal(at)); });
        // Double-click, or Enter on the current row.
        connect(v, &QAbstractItemView::activated, this,
                [this](const QModelIndex &i) { openPatientOfRow(i.row()); });
    }
}
