#include "details/uPontar_Reszletek.h"

#include "data/platform/Clock.h"
#include "data/uPontar_Adat.h"
#include "data/uPontar_Global.h"
#include "details/PeriodLists.h"
#include "indicators/Indicators.h"
#include "indicators/Selection.h"
#include "ui/FindControl.h"
#include "ui/MessageBox.h"
#include "ui/ProgramFont.h"
#include "ui/QueryServices.h"
#include "ui_uPontar_Reszletek.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaMethod>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>

TfrmReszletek *frmReszletek = nullptr;
// The default blocks in exec() until the window closes. The runner is static, so replacing it
// changes showModal for every instance.
std::function<void(QDialog *)> TfrmReszletek::ModalRunner = [](QDialog *d) { d->exec(); };

void TfrmReszletek::showModal()
{
    ModalRunner(this);
}

namespace {

// The grid or the list view, as the settings page chose.
bool gridMode()
{
    return Selection::current().DetailsGridMode();
}

// The table's width, or more where the title and its sort arrow need it.
int fittedWidth(const QHeaderView *header, int section, const TReszletek &column)
{
    // The style measures the title as if the column were sorted, so there is room for the arrow
    // before the user clicks the header.
    QStyleOptionHeader opt;
    opt.initFrom(header);
    opt.section = section;
    opt.text = column.TC;
    opt.sortIndicator = QStyleOptionHeader::SortDown;
    // The larger of the two wins: with W = 60 and a title needing 84 pixels the column gets 84,
    // while W = 120 stays 120.
    return std::max(
        column.W, header->style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), header).width());
}

// The free width of a list goes to its name column, the one a long text cuts.
void spreadFreeWidth(QAbstractItemView *view, QHeaderView *header, const TReszletekTable &columns)
{
    int used = 0;
    int target = int(columns.size()) - 1;
    for (int i = 0; i < columns.size(); ++i) {
        used += header->sectionSize(i);
        if (columns[i].F == QLatin1String("nev1"))
            target = i;
    }
    // Room is kept for the scroll bar, so that a long list does not scroll sideways too.
    const int room = view->width() - 2 * view->frameWidth() -
                     view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    if (target >= 0 && room > used)
        header->resizeSection(target, header->sectionSize(target) + room - used);
}

// A cell cut short shows its whole text when the pointer rests on it.
class WholeTextTip : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (!text.isEmpty() && sizeHint(option, index).width() > option.rect.width()) {
            QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
};

void setLabel(QLabel *label, const QString &text)
{
    label->setText(text);
}

// The static "%" beside a percentage goes with it: an empty month shows neither.
void setPercent(QLabel *label, const QString &text)
{
    setLabel(label, text);
    // The sign is a sibling label found by name: lIndikator12_GyokerSzazalek looks for
    // lIndikator12_GyokerSzazalekJel. A percentage without such a sibling just gets its text.
    if (auto *sign = label->parentWidget()->findChild<QLabel *>(label->objectName() + QStringLiteral("Jel")))
        sign->setVisible(!text.isEmpty());
}

void setBar(QProgressBar *bar, int value)
{
    // QProgressBar ignores a value outside its range and keeps the old one, so callers must pass
    // figures already scaled to the bar.
    bar->setValue(value);
    // A progress bar skips its own repaint for a change narrower than a chunk,
    // so a small figure after the emptied bar would stay unpainted.
    bar->repaint();
}

// The widgets that show one care's figures, looked up afresh for each use. The form owns them;
// this struct only points at them. Labels ending in Uj take the withNew text of a target, the
// others the withoutNew text.
struct CareControls
{
    QLabel *celcsoportDb, *careDb, *szazalek;
    QProgressBar *bar;
    QLabel *szukseges80, *szukseges80Uj, *szukseges90, *szukseges90Uj;
};

// Finds a care's widgets by object names put together from its suffix, so one routine can fill any
// of the four care pages. With the suffix "Fogko" the count label is lFogko_FogkoDb and the bar
// pbFogko. Renaming a widget in the form breaks this at run time, not at compile time.
CareControls careControlsOf(QWidget *details, CareKind kind)
{
    const QString p = careOf(kind).suffix;
    // The under-18 screening page names its care labels like the adult one.
    const QString careName = kind == CareKind::Szures2 ? QStringLiteral("Szures") : p;
    auto label = [details](const QString &name) { return findControl<QLabel>(details, name); };
    // The values fill CareControls by position, so this order must stay that of the struct's
    // fields.
    return {label(QStringLiteral("l") + p + QStringLiteral("_CelcsoportDb")),
            label(QStringLiteral("l") + p + QLatin1Char('_') + careName + QStringLiteral("Db")),
            label(QStringLiteral("l") + p + QLatin1Char('_') + careName + QStringLiteral("Szazalek")),
            findControl<QProgressBar>(details, QStringLiteral("pb") + p),
            label(QStringLiteral("l") + p + QStringLiteral("_Szukseges80")),
            label(QStringLiteral("l") + p + QStringLiteral("_Szukseges80Uj")),
            label(QStringLiteral("l") + p + QStringLiteral("_Szukseges90")),
            label(QStringLiteral("l") + p + QStringLiteral("_Szukseges90Uj"))};
}

} // namespace

TfrmReszletek::TfrmReszletek(Refresher *refresher, QWidget *parent)
    : QDialog(parent), ui(new Ui::TfrmReszletek), tmrTimer(new QTimer(this)), m_refresher(refresher)
{
    ui->setupUi(this);
    setFont(programFont(15));
    setFixedSize(761, 630);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    tmrTimer->setInterval(100);
    tmrTimer->setSingleShot(true);
    connect(tmrTimer, &QTimer::timeout, this, &TfrmReszletek::ReloadDetails);
    // A year or month picked here is the selection's; the refresher follows it.
    followPeriod(this, ui->cbEv, ui->cbHonap);
    connect(ui->imgFrissites, &TClickLabel::clicked, this, &TfrmReszletek::ReloadDetails);
    const Selection &sel = Selection::current();
    connect(&sel, &Selection::groupChanged, this,
            [this] { ApplyGroupType(Selection::current().GroupType()); });

    connect(m_refresher, &Refresher::summariesStarted, this, &TfrmReszletek::hideWarnings);
    connect(m_refresher, &Refresher::summariesReady, this, &TfrmReszletek::showSummaries);
    connect(m_refresher, &Refresher::cleared, this, &TfrmReszletek::clearFigures);
    connect(m_refresher, &Refresher::listReady, this, &TfrmReszletek::showList);
    connect(m_refresher, &Refresher::busyChanged, this,
            [this] { showPleaseWait(m_refresher->isBusy() || m_refresher->isListBusy()); });
    connect(m_refresher, &Refresher::listBusyChanged, this,
            [this] { showPleaseWait(m_refresher->isBusy() || m_refresher->isListBusy()); });

    ui->imgFrissites->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(22, 22));
    ui->imgWarning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(44, 44));
    ui->dbgReszletek->setGeometry(ui->lvReszletek->geometry());
    m_rows = new TDataSource(this);
    ui->dbgReszletek->setModel(m_rows);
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
    ui->lvReszletek->setModel(m_rows);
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
    ui->lvReszletek->setItemDelegate(new WholeTextTip(ui->lvReszletek));
    ui->dbgReszletek->setItemDelegate(new WholeTextTip(ui->dbgReszletek));
    ui->lvReszletek->header()->setStretchLastSection(false);
    ui->dbgReszletek->setSortingEnabled(true);
    for (QHeaderView *h : {ui->lvReszletek->header(), ui->dbgReszletek->horizontalHeader()})
        connect(h, &QHeaderView::sortIndicatorChanged, this, &TfrmReszletek::tellShownList);
    FillPeriodLists();
    ApplyGroupType(sel.GroupType());
    connectLists();
    connectListActions();
}

TfrmReszletek::~TfrmReszletek()
{
    // The Ui object is no QObject and has no parent, so nothing else would free it.
    delete ui;
}

// The leading :: is needed, since this method hides the free function of the same name. The lists
// are filled first, because showPeriod can only choose among entries already there.
void TfrmReszletek::FillPeriodLists()
{
    ::FillPeriodLists(ui->cbEv, ui->cbHonap);
    showPeriod();
}

void TfrmReszletek::showPeriod()
{
    ::showPeriod(ui->cbEv, ui->cbHonap);
}

void TfrmReszletek::ApplyGroupType(int groupType)
{
    if (groupType != 1 && groupType != 2)
        return;
    const bool adult = groupType == 1;
    // Hiding the active page moves to another one; that is no user's page change.
    const QSignalBlocker b(ui->pcReszletek);
    for (CareKind care : {CareKind::Fogko, CareKind::Szures, CareKind::Barazda, CareKind::Szures2})
        ui->pcReszletek->setTabVisible(carePage(care), (careOf(care).side == AgeSide::Adult) == adult);
}

// ---------------------------------------------------------------- summaries

void TfrmReszletek::GetOsszesites_Indikator12(const Indikator12Figures &f)
{
    // Both percentages are taken of the same f.N. The bars get values worked out beforehand in the
    // figures, not the percentage texts.
    setLabel(ui->lIndikator12_CelcsoportDb, QString::number(f.N));
    setLabel(ui->lIndikator12_GyokerDb, QString::number(f.R));
    setLabel(ui->lIndikator12_HuzasDb, QString::number(f.E));
    setPercent(ui->lIndikator12_GyokerSzazalek, shownPercent(f.R, f.N));
    setBar(ui->pbIndikator12_Gyoker, f.rootCanalBar);
    setPercent(ui->lIndikator12_HuzasSzazalek, shownPercent(f.E, f.N));
    setBar(ui->pbIndikator12_Huzas, f.extractionBar);
}

void TfrmReszletek::GetOsszesites_Szures(const CareFigures &f, int miscoded)
{
    // The common care figures come first, then what only this page has: the miscoded warning.
    GetOsszesites_Care(f);
    // Icon, radio and caption switch together, so the list of miscoded rows can be chosen only
    // when the count is above zero.
    const bool warn = miscoded > 0;
    ui->imgWarning->setVisible(warn);
    ui->rbSzuresHibas->setEnabled(warn);
    ui->lSzuresHibasCimke->setEnabled(warn);
    ui->imgWarning->setToolTip(miscodedWarningHint(miscoded));
}

void TfrmReszletek::GetOsszesites_Care(const CareFigures &f)
{
    // f.kind alone decides which page is filled, so the caller must pass figures of the care it
    // means to show.
    const CareControls c = careControlsOf(this, f.kind);
    setLabel(c.celcsoportDb, QString::number(f.N));
    setLabel(c.careDb, QString::number(f.D));
    setPercent(c.szazalek, shownPercent(f.D, f.N));
    setBar(c.bar, f.bar);
    // One row for each target. The need is held by reference, which is fine as f outlives the
    // table. A further target needs a row here and its two labels in CareControls.
    const struct
    {
        int percent;
        const TargetNeed &need;
        QLabel *withoutNew, *withNew;
    } targets[] = {{80, f.target80, c.szukseges80, c.szukseges80Uj},
                   {90, f.target90, c.szukseges90, c.szukseges90Uj}};
    for (const auto &t : targets) {
        const NeededTexts texts = neededLabels(f.kind, t.percent, t.need);
        setLabel(t.withoutNew, texts.withoutNewText);
        setLabel(t.withNew, texts.withNewText);
    }
}

// The part of the summaries where a refresh failed shows what it showed while
// its queries ran: empty figures (and the "???" of the targets).
void TfrmReszletek::clearSummary(int part)
{
    // Part 0 is the page of the first two indicators, 1 is I03 and any other number I04. The last
    // two sit on different pages for the two group types, so the type decides which care is
    // emptied.
    const int groupType = Selection::current().GroupType();
    if (part == 0) {
        for (QLabel *l : {ui->lIndikator12_CelcsoportDb, ui->lIndikator12_GyokerDb, ui->lIndikator12_HuzasDb})
            setLabel(l, QString());
        setPercent(ui->lIndikator12_GyokerSzazalek, QString());
        setPercent(ui->lIndikator12_HuzasSzazalek, QString());
        setBar(ui->pbIndikator12_Gyoker, 0);
        setBar(ui->pbIndikator12_Huzas, 0);
        return;
    }
    const CareKind kind = part == 1 ? i03Member(groupType) : i04Member(groupType);
    const CareControls c = careControlsOf(this, kind);
    setBar(c.bar, 0);
    for (QLabel *l : {c.celcsoportDb, c.careDb})
        setLabel(l, QString());
    setPercent(c.szazalek, QString());
    // The target labels get the care's waiting texts rather than nothing, as their wording depends
    // on the kind.
    const NeededTexts waiting = waitingLabels(kind);
    setLabel(c.szukseges80, waiting.withoutNewText);
    setLabel(c.szukseges90, waiting.withoutNewText);
    setLabel(c.szukseges80Uj, waiting.withNewText);
    setLabel(c.szukseges90Uj, waiting.withNewText);
}

void TfrmReszletek::showSummaries(const SummaryResult &r)
{
    // r.parts counts the parts that were finished, in the order I01–I02, I03, I04. With parts = 2
    // the first two are filled and I04 is emptied. Only the first unfinished part is emptied; one
    // after it keeps what it shows.
    if (r.parts < 1) {
        clearSummary(0);
        return;
    }
    GetOsszesites_Indikator12(r.figures.i12);
    if (r.parts < 2) {
        clearSummary(1);
        return;
    }
    GetOsszesites_Care(r.figures.i03);
    if (r.parts < 3) {
        clearSummary(2);
        return;
    }
    // The type is the result's own, so the figures go to the page they were counted for even if
    // the selection has changed since. Only type 1 has a miscoded count to show.
    if (r.figures.groupType == 1)
        GetOsszesites_Szures(r.figures.i04, r.figures.miscoded);
    else
        GetOsszesites_Care(r.figures.i04);
}

// ---------------------------------------------------------------- refresh cycle

void TfrmReszletek::hideWarnings()
{
    // Runs when summaries start and before a reload, so a warning of the previous month or group
    // does not stand beside figures still being counted.
    ui->imgWarning->setVisible(false);
    ui->rbSzuresHibas->setEnabled(false);
    ui->lSzuresHibasCimke->setEnabled(false);
}

void TfrmReszletek::clearFigures()
{
    hideWarnings();
    clearSummary(0);
    for (CareKind kind : {CareKind::Fogko, CareKind::Szures, CareKind::Barazda, CareKind::Szures2}) {
        const CareControls c = careControlsOf(this, kind);
        for (QLabel *l : {c.celcsoportDb, c.careDb, c.szazalek, c.szukseges80, c.szukseges80Uj, c.szukseges90,
                          c.szukseges90Uj})
            setLabel(l, QString());
        setBar(c.bar, 0);
    }
}

void TfrmReszletek::showPleaseWait(bool visible)
{
    // A child switched on while its window is closed would come up with the window later, hence
    // the isVisible() test. hideEvent takes the panel down.
    ui->pKeremVarjon->setVisible(visible && isVisible());
    if (visible)
        ui->pKeremVarjon->raise();
}

std::optional<ListRequest> TfrmReszletek::activeList() const
{
    const int page = ui->pcReszletek->currentIndex();
    for (ListKind kind : listKinds())
        if (listPage(kind) == page && m_radios.value(int(kind))->isChecked())
            return ListRequest{kind};
    return std::nullopt;
}

void TfrmReszletek::tellShownList()
{
    // Only a window on screen has a list for the refresh to rebuild.
    std::optional<ListRequest> list = isVisible() ? activeList() : std::nullopt;
    if (list && m_listShown && list->kind == m_listKind) {
        QHeaderView *header = gridMode() ? ui->dbgReszletek->horizontalHeader() : ui->lvReszletek->header();
        const TReszletekTable &columns = listColumns(m_listKind, m_listPhone);
        const int section = header->sortIndicatorSection();
        if (section >= 0 && section < columns.size()) {
            list->sortField = columns[section].F;
            list->sortOrder = header->sortIndicatorOrder();
        }
    }
    m_refresher->setShownList(list);
}

// The refresher's own signals hide the warnings and clear or write the
// figures, as on its timer's tick; here it learns the list on screen first.
void TfrmReszletek::ReloadDetails()
{
    tellShownList();
    m_refresher->refresh();
}

void TfrmReszletek::openOnPage(int page)
{
    {
        // Switching the page must not request a list before the window is on screen. The inner
        // block ends the silence before showModal(), which does not return until the window
        // closes; otherwise page changes by the user would go unheard.
        const QSignalBlocker b(ui->pcReszletek);
        ui->pcReszletek->setCurrentIndex(page);
    }
    showModal();
}

void TfrmReszletek::openOnList(ListKind kind)
{
    {
        const QSignalBlocker b(ui->pcReszletek);
        ui->pcReszletek->setCurrentIndex(listPage(kind));
    }
    // The list is built by the first load after showing, as any page's.
    if (QRadioButton *radio = m_radios.value(int(kind)); radio && !radio->isChecked()) {
        const QSignalBlocker b(radio);
        radio->setChecked(true);
    }
    showModal();
}

// ---------------------------------------------------------------- lists

void TfrmReszletek::connectLists()
{
    m_radios.resize(listKinds().size());
    for (ListKind kind : listKinds()) {
        auto *radio = findControl<QRadioButton>(this, listRadioName(kind));
        auto *caption = findControl<TClickLabel>(this, listCaptionName(kind));
        m_radios[int(kind)] = radio;
        // Checking a radio that was not checked builds its list; the checked
        // one clicked again does nothing.
        connect(radio, &QRadioButton::toggled, this, [this, kind](bool on) {
            if (on)
                runReportingErrors([this, kind] { buildList(kind); });
        });
        if (kind == ListKind::Indikator12_Osszesites) {
            // The status caption toggles its radio; unchecked, page 0 has no list kind.
            connect(caption, &TClickLabel::clicked, this, [radio] {
                if (!radio->isChecked()) {
                    radio->setChecked(true);
                    return;
                }
                radio->setAutoExclusive(false);
                radio->setChecked(false);
                radio->setAutoExclusive(true);
            });
        } else {
            connect(caption, &TClickLabel::clicked, this, [radio] {
                if (radio->isEnabled())
                    radio->setChecked(true);
            });
        }
    }
    connect(ui->imgWarning, &TClickLabel::clicked, this, [this] {
        if (!ui->rbSzuresHibas->isChecked())
            ui->rbSzuresHibas->setChecked(true); // builds through its toggle
        else
            runReportingErrors([this] { buildList(ListKind::SzuresHibas); });
    });
    connect(ui->pcReszletek, &QTabWidget::currentChanged, this,
            [this] { runReportingErrors([this] { pcReszletekChange(); }); });
}

void TfrmReszletek::setListTitleText(const QString &title)
{
    ui->lEredmenyCim->setText(title);
    ui->lEredmenyCim->setToolTip(title);
    // A long name is set smaller rather than cut at both ends.
    int px = 19;
    for (; px > 13; --px) {
        QFont f = ui->lEredmenyCim->font();
        f.setPixelSize(px);
        f.setBold(true);
        if (QFontMetrics(f).horizontalAdvance(title) + 8 <= ui->lEredmenyCim->width())
            break;
    }
    ui->lEredmenyCim->setStyleSheet(
        QStringLiteral("background: rgb(144,144,144); color: white; font-weight: bold; font-size: %1px;")
            .arg(px));
}

void TfrmReszletek::showListTitle(ListKind kind)
{
    const QString title = listTitle(kind, ui->pcReszletek->tabText(listPage(kind)));
    setListTitleText(title);
    ui->lStatuszJelmagyarazat->setVisible(isStatusList(kind));
    // A paper or a window among others says which list it holds.
    setWindowTitle(QStringLiteral("Részletek - ") + title);
}

void TfrmReszletek::pcReszletekChange()
{
    if (const std::optional<ListRequest> list = activeList())
        buildList(list->kind);
}

void TfrmReszletek::buildList(ListKind kind, const QString &screeningCodes)
{
    showListTitle(kind);
    ShowIdoszak(listPeriodText(kind, Selection::current().GetPeriodRange(listSpan(kind))));
    m_listShown = false; // nothing leaves the window until the new list is there
    m_refresher->requestList({kind, screeningCodes});
}

namespace {
// Where the user stands in a list: found again after the list is rebuilt.
struct ListPlace
{
    // -1 stands for a list that was not sorted by any column.
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    int scroll = 0;
    // Rows are remembered by content, not by number, since a rebuilt list may have gained or lost
    // rows above them.
    QList<QStringList> selected; // patient and tooth of each selected row
    QStringList current;
};

QVector<int> keyColumns(const TReszletekTable &columns)
{
    // Finds the columns that identify a row. With taj1 in column 1 and fog_tomes1 in column 4 the
    // result is {1, 4}; a list with only the first field gives {1}.
    QVector<int> keys;
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].F == QLatin1String("taj1") || columns[c].F == QLatin1String("fog_tomes1"))
            keys << c;
    return keys;
}

QStringList rowKey(const TDataSource *model, int row, const QVector<int> &keys)
{
    // Values are turned into text, so keys taken before and after the rebuild can be compared and
    // put into a set.
    QStringList key;
    for (int c : keys)
        key << TUniQuery::valueText(model->value(row, c));
    return key;
}
} // namespace

void TfrmReszletek::ClearLista()
{
    m_rows->setRows({});
    m_rows->setFieldNames({});
    m_rows->setHeaders({}, {}, {});
    ui->dbgReszletek->setModel(nullptr);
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
    m_rows->setFieldNames(fields);
    m_rows->setHeaders(titles, align, titleAlign);
    if (gridMode())
        return;
    for (int i = 0; i < columns.size(); ++i)
        ui->lvReszletek->setColumnWidth(i, fittedWidth(ui->lvReszletek->header(), i, columns[i]));
}

void TfrmReszletek::OpenReszletes(const TReszletekTable &columns, const ListResult &built)
{
    ClearLista();
    SetOszlopok(columns);
    listSlot(built.kind, dmAdat)->sql = built.sql;
    FillLista(built.rows);
    ShowRekordDb(built.rows.rows);
    ui->dbgReszletek->setModel(m_rows);
    for (int i = 0; i < columns.size(); ++i)
        ui->dbgReszletek->setColumnWidth(i, fittedWidth(ui->dbgReszletek->horizontalHeader(), i, columns[i]));
    spreadFreeWidth(ui->dbgReszletek, ui->dbgReszletek->horizontalHeader(), columns);
    if (!gridMode()) {
        for (int i = 0; i < columns.size(); ++i)
            ui->lvReszletek->setColumnWidth(i, fittedWidth(ui->lvReszletek->header(), i, columns[i]));
        spreadFreeWidth(ui->lvReszletek, ui->lvReszletek->header(), columns);
    }
}

void TfrmReszletek::showList(const ListResult &built)
{
    // The periodic refresh of the list the user is working in keeps her place.
    const bool keepPlace = built.byTimer && m_listShown && built.kind == m_listKind &&
                           built.year == m_listYear && built.month == m_listMonth &&
                           built.group == m_listGroup;
    ListPlace place;
    QAbstractItemView *view = listView();
    QHeaderView *header = gridMode() ? ui->dbgReszletek->horizontalHeader() : ui->lvReszletek->header();
    const QVector<int> keys = keyColumns(listColumns(built.kind, built.phone));
    if (keepPlace) {
        place.sortColumn = header->sortIndicatorSection();
        place.sortOrder = header->sortIndicatorOrder();
        place.scroll = view->verticalScrollBar()->value();
        for (int r : selectedRows())
            place.selected << rowKey(listModel(), r, keys);
        if (view->currentIndex().isValid())
            place.current = rowKey(listModel(), view->currentIndex().row(), keys);
    }

    showListTitle(built.kind);
    ShowIdoszak(listPeriodText(built.kind, periodRange(built.year, built.month, listSpan(built.kind))));
    m_listKind = built.kind;
    m_listYear = built.year;
    m_listMonth = built.month;
    m_listGroup = built.group;
    m_listPhone = built.phone;
    m_listSubtitle = built.subtitle;
    m_listPatients = built.patients;
    if (isMissingList(built.kind))
        setListTitleText(QStringLiteral("Hiányzik: ") + m_listSubtitle);
    OpenReszletes(listColumns(built.kind, m_listPhone), built);
    m_listShown = true;
    if (!keepPlace) {
        tellShownList();
        return;
    }

    TDataSource *model = listModel();
    if (place.sortColumn >= 0) {
        const TReszletekTable &columns = listColumns(built.kind, built.phone);
        const bool sortedAlready = !built.order.isEmpty() && place.sortColumn < columns.size() &&
                                   columns[place.sortColumn].F == built.sortField &&
                                   place.sortOrder == built.sortOrder;
        if (sortedAlready) {
            // Sorted on the refresher's thread: only the indicator and the order are set here.
            const QSignalBlocker b(header);
            header->setSortIndicator(place.sortColumn, place.sortOrder);
            header->viewport()->update();
            model->setOrder(built.order);
        } else {
            header->setSortIndicator(place.sortColumn, place.sortOrder); // sorts the model again
        }
    }
    const auto fetchTo = [model](int row) {
        while (row >= model->rowCount() && model->canFetchMore({}))
            model->fetchMore({});
    };
    if (!place.selected.isEmpty() || !place.current.isEmpty()) {
        QItemSelection found;
        int currentRow = -1;
        const int rows = model->totalRows();
        QSet<QStringList> wanted(place.selected.cbegin(), place.selected.cend());
        for (int r = 0; r < rows && (!wanted.isEmpty() || currentRow < 0); ++r) {
            const QStringList key = rowKey(model, r, keys);
            if (wanted.remove(key)) {
                fetchTo(r);
                found.select(model->index(r, 0), model->index(r, model->columnCount() - 1));
            }
            if (currentRow < 0 && !place.current.isEmpty() && key == place.current)
                currentRow = r;
        }
        if (currentRow >= 0) {
            fetchTo(currentRow);
            view->selectionModel()->setCurrentIndex(model->index(currentRow, 0),
                                                    QItemSelectionModel::NoUpdate);
        }
        view->selectionModel()->select(found, QItemSelectionModel::ClearAndSelect);
    }
    fetchTo(place.scroll + view->viewport()->height() / 16 + 1);
    view->doItemsLayout(); // the scroll range of the rows just handed over
    view->verticalScrollBar()->setValue(place.scroll);
}

// The rows as they were when the list was built; they are handed to the view
// a screenful at a time, not turned into items.
void TfrmReszletek::FillLista(const QueryResult &rows)
{
    m_rows->setRows(rows);
}

void TfrmReszletek::ShowRekordDb(int records)
{
    ui->lRekordDb->setText(listCountText(records, m_listPatients));
    ui->lRekordDb->setVisible(true);
    ui->lRekordDb->repaint();
}

void TfrmReszletek::ShowIdoszak(const QString &text)
{
    // Apostrophes are dropped for display, so '2026.06' appears as 2026.06.
    QString t = text;
    t.remove(QLatin1Char('\''));
    ui->lIdoszak->setText(t);
    ui->lIdoszak->repaint();
}

void TfrmReszletek::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    tmrTimer->start();
    ui->dbgReszletek->setVisible(gridMode());
    ui->lvReszletek->setVisible(!gridMode());
    tellShownList();
}

void TfrmReszletek::hideEvent(QHideEvent *e)
{
    QDialog::hideEvent(e);
    // A list nobody sees is not rebuilt by the timer.
    m_refresher->setShownList(std::nullopt);
    // The counterpart of showPleaseWait, which shows the panel only in a visible window.
    ui->pKeremVarjon->setVisible(false);
}

void TfrmReszletek::keyPressEvent(QKeyEvent *e)
{
    // Enter on a list has opened its patient (the view's activation); it must
    // not also press a default button of the dialog.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && listView()->hasFocus()) {
        e->accept();
        return;
    }
    // An Escape that gets this far closes the window the same way as the shortcut, through close()
    // and not QDialog's own handling.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

// ---------------------------------------------------------------- leaving the window

QAbstractItemView *TfrmReszletek::listView() const
{
    if (gridMode())
        return ui->dbgReszletek;
    return ui->lvReszletek;
}

QList<int> TfrmReszletek::selectedRows() const
{
    QList<int> rows;
    // selectedRows() reports a row only if all its columns are selected, which is why showList
    // selects from the first column to the last. A view without a selection model gives an empty
    // list.
    if (QItemSelectionModel *sel = listView()->selectionModel())
        for (const QModelIndex &i : sel->selectedRows())
            rows << i.row();
    // Qt gives the rows in the order they were selected; sorting puts them in the order seen on
    // screen.
    std::sort(rows.begin(), rows.end());
    return rows;
}

TableExport::Table TfrmReszletek::currentHeading() const
{
    TableExport::Table t;
    t.title = listTitle(m_listKind, ui->pcReszletek->tabText(listPage(m_listKind)));
    t.subtitle << QStringLiteral("Csoport: ") + m_listGroup
               << QStringLiteral("Időszak: %1. %2 (%3)")
                      .arg(QString::number(m_listYear), monthName(m_listMonth), ui->lIdoszak->text());
    if (!m_listSubtitle.isEmpty())
        t.subtitle << m_listSubtitle;
    return t;
}

TableExport::Table TfrmReszletek::currentTable() const
{
    // Reads the model directly, so it belongs on the window's own thread; tableMaker serves the
    // background jobs.
    TableExport::Table t = listTable(listColumns(m_listKind, m_listPhone), listModel());
    const TableExport::Table heading = currentHeading();
    t.title = heading.title;
    t.subtitle = heading.subtitle;
    return t;
}

QString TfrmReszletek::currentFileStem() const
{
    return listFileStem(m_listKind, m_listYear, m_listMonth);
}

std::function<TableExport::Table()> TfrmReszletek::tableMaker(const QList<int> &picked) const
{
    // What the list shows now, made into a table on the thread that writes it.
    TableExport::Table heading = currentHeading();
    const TReszletekTable columns = listColumns(m_listKind, m_listPhone);
    const QueryResult rows = listModel()->shownResult();
    const QVector<int> order = listModel()->shownOrder();
    return [heading, columns, rows, order, picked] {
        QueryResult shown = rows;
        if (!order.isEmpty() || !picked.isEmpty()) {
            const qsizetype width = rows.columns.size();
            const int count = picked.isEmpty() ? rows.rows : int(picked.size());
            shown.cells.clear();
            shown.cells.reserve(count * width);
            for (int i = 0; i < count; ++i) {
                const int at = picked.isEmpty() ? i : picked[i];
                const int r = order.isEmpty() ? at : order[at];
                for (qsizetype c = 0; c < width; ++c)
                    shown.cells << rows.cells[r * width + c];
            }
            shown.rows = count;
        }
        TableExport::Table t = listTable(columns, shown);
        t.title = heading.title;
        t.subtitle = heading.subtitle;
        return t;
    };
}

void TfrmReszletek::showStatus(const QString &text)
{
    ui->lAllapot->setText(text);
    ui->lAllapot->setToolTip(text);
}

void TfrmReszletek::exportList(ExportFormat format)
{
    if (!m_listShown)
        return;
    showStatus(QString());
    const QString title = currentHeading().title;
    QPointer<TfrmReszletek> self(this);
    ListExport::saveInBackground(
        this, tableMaker(), format, currentFileStem(), [self, title](const QString &path, bool stopped) {
            if (!self)
                return;
            if (stopped)
                self->showStatus(TableExport::CancelledText + QStringLiteral(" Fájl nem készült."));
            if (path.isEmpty())
                return;
            const QString done =
                QStringLiteral("Mentve %1-kor: %2")
                    .arg(Clock::now().toString(QStringLiteral("HH:mm")), QDir::toNativeSeparators(path));
            self->showStatus(done);
            // Closed while the file was written: the file is there all the same, and she is told where.
            if (!self->isVisible())
                MessageBox::show(MessageBox::Information, QStringLiteral("Mentés"),
                                 QStringLiteral("A lista mentése elkészült:\n%1\n%2")
                                     .arg(title, QDir::toNativeSeparators(path)));
        });
}

void TfrmReszletek::printList()
{
    if (!m_listShown)
        return;
    showStatus(QString());
    QPointer<TfrmReszletek> self(this);
    ListExport::printInBackground(this, currentHeading().title, tableMaker(), [self](bool printed) {
        if (self && printed)
            self->showStatus(QStringLiteral("Nyomtatóra küldve %1-kor.")
                                 .arg(Clock::now().toString(QStringLiteral("HH:mm"))));
    });
}

void TfrmReszletek::copySelectedRows()
{
    if (!m_listShown)
        return;
    const QList<int> picked = selectedRows();
    if (picked.isEmpty())
        return;
    QPointer<TfrmReszletek> self(this);
    const int rows = int(picked.size());
    ListExport::copyInBackground(this, tableMaker(picked), [self, rows](bool copied) {
        if (self && copied)
            self->showStatus(QStringLiteral("%1 sor a vágólapon.").arg(rows));
    });
}

void TfrmReszletek::openPatientOfRow(int row)
{
    if (!m_listShown || !isSignalConnected(QMetaMethod::fromSignal(&TfrmReszletek::patientRequested)))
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
    emit patientRequested(taj);
}

namespace {
// The views' own Ctrl+A selects the rows handed over so far; the list's
// every row is meant.
class SelectAllFetchesAll : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent *>(event)->matches(QKeySequence::SelectAll))
            if (auto *model = qobject_cast<TDataSource *>(static_cast<QAbstractItemView *>(watched)->model()))
                model->fetchAll();
        return false;
    }
};
} // namespace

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
        v->installEventFilter(new SelectAllFetchesAll(v));
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(v, &QWidget::customContextMenuRequested, this,
                [menu, v](const QPoint &at) { menu->popup(v->viewport()->mapToGlobal(at)); });
        // Double-click, or Enter on the current row.
        connect(v, &QAbstractItemView::activated, this,
                [this](const QModelIndex &i) { openPatientOfRow(i.row()); });
    }
}
