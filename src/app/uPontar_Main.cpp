#include "app/uPontar_Main.h"

#include "app/MainQueries.h"

#include "access/DatabaseError.h"
#include "app/GroupsEditor.h"
#include "app/Termination.h"
#include "app/Version.h"
#include "data/BackgroundConnection.h"
#include "data/host/ConnectionString.h"
#include "data/platform/AppDir.h"
#include "data/platform/Clock.h"
#include "data/platform/Shell.h"
#include "data/settings/AdminSettings.h"
#include "data/settings/IniFile.h"
#include "data/settings/Registry.h"
#include "data/settings/SettingsStore.h"
#include "data/uPontar_Adat.h"
#include "data/uPontar_Global.h"
#include "details/ListExport.h"
#include "details/PeriodLists.h"
#include "details/trend/uPontar_Trend.h"
#include "details/uPontar_Reszletek.h"
#include "groups/GroupDefinition.h"
#include "indicators/Indicators.h"
#include "indicators/MonthFigures.h"
#include "indicators/Selection.h"
#include "lists/DetailLists.h"
#include "lists/MonthReport.h"
#include "patient/PatientPage.h"
#include "ui/MessageBox.h"
#include "ui/ProgramFont.h"
#include "ui/QueryServices.h"
#include "ui_uPontar_Main.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPrinter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <limits>
#include <optional>
#include <tuple>

// Null outside the span between createForms and destroyForms, which create and delete the window.
TfrmMain *frmMain = nullptr;
// Filled by ConnectDatabase from the host's INI file; empty when that file names no database.
QString DatabasePath;

namespace {
const QString HostIniName = QStringLiteral("dentora.ini");
const QString StartFailText =
    QStringLiteral("A program csak a Dentora könyvtárból indítható!\r\nKérjük, másolja oda!");
const QString StartFailTitle = QStringLiteral("Programindítási hiba");
const QString ConnectFailText = QStringLiteral("Nem sikerült a Dentora adatbázishoz kapcsolódni!");
const QString NoDatabasePathText = QStringLiteral("(a dentora.ini nem ad meg adatbázisfájlt)");
const QString ConnectFailTitle = QStringLiteral("Kapcsolódási hiba");
const QString LoginTitle = QStringLiteral("Bejelentkezés");
const QString RefreshTimeText = QStringLiteral("Frissítve: %1");
const QString FileBusyNote = QStringLiteral("Frissítés folyamatban…");
const QString FileBusyHint =
    QStringLiteral("A Dentora éppen írja az adatbázist: a legutóbbi beolvasás adatai látszanak, "
                   "amíg az újak be nem olvashatók.");
const QString SaveFailTitle = QStringLiteral("Beállítások mentése");
const QString SaveFailText = QStringLiteral("A beállítások mentése nem sikerült!\r\n\r\n");
const QString ChooseGroupText = QStringLiteral("Válasszon csoportot");
const QString NoGroupsYetText =
    QStringLiteral("Még nincs csoportja: hozza létre a Csoportok lapon, majd válassza ki itt.");
const QString UnknownCodesText = QStringLiteral("Ismeretlen rendelő kód: %1");
const QString NoValidCodeText = QStringLiteral("Nincs érvényes rendelő kód (ismeretlen: %1)");
const QString NoCodeText = QStringLiteral("A csoportban nincs rendelő kód");
const QString NoValidCodeHint =
    QStringLiteral("A csoport egyik rendelő kódja sincs a Dentora rendelői között: ahol ezeken a "
                   "kódokon nincs rögzített látogatás, a mutatók helyén „nincs adat” áll.");
const QString FixGroupHint =
    QStringLiteral("Szerkessze a csoportot a Csoportok lapon, és mentse el a rendelő kódokkal.");
const QString NoDataCellHint = QStringLiteral("A hónapban nincs páciens a célcsoportban, nincs mihez "
                                              "arányt számolni.");

// Gives the sentence that reportSaveFailure puts after SaveFailText, with the settings file's path
// in the system's own notation. Locked, ReadOnly and NotUnderstood return their own text inside
// the switch.
QString saveFailureReason(IniFile::SaveFailure failure, const QString &file)
{
    const QString name = QDir::toNativeSeparators(file);
    switch (failure) {
    case IniFile::SaveFailure::Locked:
        return QStringLiteral("A beállításfájlt (%1) egy másik futó Pontar éppen menti. "
                              "Próbálja újra néhány másodperc múlva!")
            .arg(name);
    case IniFile::SaveFailure::ReadOnly:
        return QStringLiteral("A beállításfájl (%1) írásvédett, ezért a program nem módosítja.").arg(name);
    case IniFile::SaveFailure::NotUnderstood:
        return QStringLiteral(
                   "A beállításfájl (%1) nem olvasható be hiánytalanul (sérült, vagy "
                   "keverten tartalmaz többféle kódolású szöveget), ezért a program nem írja felül.")
            .arg(name);
    // None has no text of its own and would get the general write error below, so callers ask only
    // after a save has really failed.
    case IniFile::SaveFailure::None:
    case IniFile::SaveFailure::WriteFailed:
        break;
    }
    return QStringLiteral("A beállításfájl (%1) nem írható: a mappája írásvédett, vagy betelt a lemez.")
        .arg(name);
}
} // namespace

namespace {
std::optional<int> storedEdge(const QString &stored)
{
    bool ok = false;
    const int value = stored.trimmed().toInt(&ok);
    if (!ok || stored == QLatin1String("-1"))
        return std::nullopt;
    return value;
}

// The left (top) edge that keeps size within [low, low + room), the start
// first when it cannot.
int keptWithin(int edge, int size, int low, int room)
{
    return std::max(low, std::min(edge, low + room - size));
}
} // namespace

QPoint windowPlacement(const QString &storedX, const QString &storedY, const QSize &frameSize,
                       const QList<QRect> &screens)
{
    const QList<QRect> all = screens.isEmpty() ? QList<QRect>{QRect(0, 0, 1024, 768)} : screens;
    const std::optional<int> x = storedEdge(storedX), y = storedEdge(storedY);
    const auto centred = [&frameSize](const QRect &s) {
        return QPoint(s.left() + (s.width() - frameSize.width()) / 2,
                      s.top() + (s.height() - frameSize.height()) / 2);
    };
    // The stored edges, on the primary screen's centre where an edge is not stored.
    const QPoint middle = centred(all.first());
    const QRect wanted(QPoint(x.value_or(middle.x()), y.value_or(middle.y())), frameSize);

    QRect screen = all.first();
    qint64 bestArea = 0;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (const QRect &s : all) {
        const QRect common = s.intersected(wanted);
        const qint64 area = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        const QPoint d = s.center() - wanted.center();
        const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        if (area > bestArea || (bestArea == 0 && area == 0 && distance < bestDistance)) {
            screen = s;
            bestArea = area;
            bestDistance = distance;
        }
    }
    const QPoint middleOfScreen = centred(screen);
    return {keptWithin(x.value_or(middleOfScreen.x()), frameSize.width(), screen.left(), screen.width()),
            keptWithin(y.value_or(middleOfScreen.y()), frameSize.height(), screen.top(), screen.height())};
}

TfrmMain::TfrmMain(Refresher *refresher, QWidget *parent)
    : QWidget(parent), ui(new Ui::TfrmMain), m_refresher(refresher)
{
    ui->setupUi(this);
    FormCreate();
    listenToRefresher();
}

TfrmMain::~TfrmMain()
{
    Selection::current().setGroupDefinitions({});
    delete ui;
}

void TfrmMain::FormCreate()
{
    setFont(programFont(15));
    setFixedSize(451, 217);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    // Five tabs must fit the narrow window.
    QFont tabs = programFont(13);
    ui->pcPontar->tabBar()->setFont(tabs);
    ui->lRendelo_Frissitve->setFont(tabs); // beside the group caption, in the page's last pixels
    // Each setting's one line of explanation, small under its caption.
    for (QLabel *l : {ui->lReszletekModMagyarazat, ui->lIdozitoMagyarazat, ui->lDatumFormatumMagyarazat,
                      ui->lKvadransSorrendMagyarazat})
        l->setFont(programFont(12));
    ui->lRendelo_Uzenet->setFont(programFont(19));
    ui->pcPontar->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { color: navy; padding: 3px 5px; }"));
    ui->pcPontar->setUsesScrollButtons(false);

    Selection::current().setGroupDefinitions({});
    Selection::current().setGroup(QString(), 0, {});
    // The program starts on this month.
    Selection::current().setPeriod(Clock::today().year(), Clock::today().month());
    FillPeriodLists();
    followPeriod(this, ui->cbEv, ui->cbHonap);
    connect(&Selection::current(), &Selection::groupChanged, this, &TfrmMain::ApplyGroupType);
    connect(&Selection::current(), &Selection::groupChanged, this, &TfrmMain::showGroupState);

    for (QWidget *w : findChildren<QWidget *>())
        w->setToolTipDuration(HintShowMs);
    // Drop-down lists show 12 lines and scroll, whatever the platform style prefers.
    for (QComboBox *cb : findChildren<QComboBox *>())
        cb->setStyleSheet(QStringLiteral("combobox-popup: 0;"));

    ui->chbBejelentkezes->setChecked(false);
    ui->btnBejelentkezes->setEnabled(false);
    for (int i : {1, 2, 3})
        ui->pcPontar->setTabVisible(i, false);
    ui->pKeremVarjon->move(80, 85);
    ui->lNevjegyVerzio->setText(QStringLiteral(PONTAR_VERSION " verzió"));
    const QDate released = QDate::fromString(QStringLiteral(PONTAR_RELEASE_DATE), Qt::ISODate);
    ui->lNevjegyDatum->setText(QStringLiteral("%1. %2 %3.")
                                   .arg(released.year())
                                   .arg(monthName(released.month()))
                                   .arg(released.day()));
    QFont about = font();
    about.setPixelSize(21);
    ui->pNevjegy->setFont(about);
    QFont bold = about;
    bold.setBold(true);
    ui->lNevjegyCim->setFont(bold);
    ui->lNevjegyVerzio->setFont(bold);
    ui->lNevjegyEmail->setText(AdminSettings::makerEmail());
    ui->lNevjegyLink1->setText(AdminSettings::makerWebSite());
    ui->lNevjegyLink2->setText(AdminSettings::productPage());
    for (QLabel *link : {ui->lNevjegyLink1, ui->lNevjegyLink2})
        link->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    ui->pKeremVarjon->setStyleSheet(QStringLiteral("background: rgb(240, 240, 240);"));

    // Selections of the settings lists before any load.
    ui->cbReszletekMod->setCurrentIndex(ReszletekModInitialIndex);
    ui->cbIdozito->setCurrentIndex(IdozitoInitialIndex);
    ui->cbDatumFormatum->setCurrentIndex(DatumFormatumInitialIndex);
    ui->cbKvadransSorrend->setCurrentIndex(KvadransSorrendInitialIndex);

    const auto icon = [this](QStyle::StandardPixmap sp, int size = 18) {
        return style()->standardIcon(sp).pixmap(size, size);
    };
    ui->imgRendeloFrissites->setPixmap(icon(QStyle::SP_BrowserReload));
    ui->imgRendeloJelentes->setPixmap(icon(QStyle::SP_FileDialogDetailedView, 16));
    ui->imgPaciensFrissites->setPixmap(icon(QStyle::SP_BrowserReload));
    ui->imgWarning->setPixmap(icon(QStyle::SP_MessageBoxWarning, 16)); // clear of a four-digit need
    ui->imgJelszoMutatasa->setPixmap(icon(QStyle::SP_FileDialogContentsView));
    ui->imgUj->setPixmap(icon(QStyle::SP_FileDialogNewFolder));
    ui->imgSzerkesztes->setPixmap(icon(QStyle::SP_FileDialogDetailedView));
    ui->imgTorles->setPixmap(icon(QStyle::SP_TrashIcon));
    ui->imgOK->setPixmap(icon(QStyle::SP_DialogSaveButton));
    ui->imgMegse->setPixmap(icon(QStyle::SP_DialogCancelButton));

    // The name is shown, never typed: button-face colour like other read-only fields.
    QPalette names = ui->ePaciensNev->palette();
    names.setColor(QPalette::Base, names.color(QPalette::Button));
    ui->ePaciensNev->setPalette(names);

    setInitialHints();
    setInitialPatientHints(this);
    connectHandlers();
    attachTrend(this, ui->btnTrend);
    // Lookups run beside the window on a connection of their own.
    new PatientPage(this, new BackgroundConnection(QStringLiteral("patient"), this));
    new GroupsEditor(
        this, [this] { return SaveSettings(); }, [this](bool on) { SetGroupEditing(on); });
}

// Gives sample hints to the four cells for the 80% and 90% targets. showSummaries replaces them
// with computed ones, while clearSummaryCells empties only the texts, so a hint lasts until the
// next figures arrive.
void TfrmMain::setInitialHints()
{
    ui->lRendelo_Fogko80->setToolTip(QStringLiteral(
        "80% eléréséhez szükséges a hónapban:\r\n- 25 fogkő-eltávolítás a meglévő ellátásokon, "
        "VAGY\r\n- 110 új ellátás, mindegyikben fogkő-eltávolítással"));
    ui->lRendelo_Fogko90->setToolTip(QStringLiteral(
        "90% eléréséhez szükséges a hónapban:\r\n- 34 fogkő-eltávolítás a meglévő ellátásokon, "
        "VAGY\r\n- 170 új ellátás, mindegyikben fogkő-eltávolítással"));
    ui->lRendelo_Szures80->setToolTip(
        QStringLiteral("80% eléréséhez szükséges a hónapban:\r\n- 25 szűrővizsgálat a meglévő ellátásokon, "
                       "VAGY\r\n- 110 új ellátás, mindegyikben szűrővizsgálattal"));
    ui->lRendelo_Szures90->setToolTip(
        QStringLiteral("90% eléréséhez szükséges a hónapban:\r\n- 34 szűrővizsgálat a meglévő ellátásokon, "
                       "VAGY\r\n- 170 új ellátás, mindegyikben szűrővizsgálattal"));
}

void TfrmMain::connectHandlers()
{
    // Every entry point that can run a query reports a database error itself,
    // so that nothing escapes into the event loop.
    const auto guarded = [this](void (TfrmMain::*handler)()) {
        return [this, handler] { runReportingErrors([this, handler] { (this->*handler)(); }); };
    };
    connect(ui->cbIdozito, &QComboBox::currentIndexChanged, this, guarded(&TfrmMain::cbIdozitoChange));
    connect(ui->cbReszletekMod, &QComboBox::currentIndexChanged, this,
            guarded(&TfrmMain::cbReszletekModChange));
    connect(ui->cbDatumFormatum, &QComboBox::currentIndexChanged, this,
            guarded(&TfrmMain::cbDatumFormatumChange));
    connect(ui->cbKvadransSorrend, &QComboBox::currentIndexChanged, this,
            guarded(&TfrmMain::cbKvadransSorrendChange));

    connect(ui->cbBejelentkezesNev, &QComboBox::currentIndexChanged, this, &TfrmMain::HideTabs);
    connect(ui->eBejelentkezesJelszo, &QLineEdit::textChanged, this, &TfrmMain::HideTabs);
    connect(ui->chbBejelentkezes, &QCheckBox::clicked, this, &TfrmMain::chbBejelentkezesClick);
    connect(ui->chbBejelentkezesCimke, &TClickLabel::clicked, this, &TfrmMain::chbBejelentkezesCimkeClick);
    connect(ui->imgJelszoMutatasa, &TClickLabel::pressed, this,
            [this] { ui->eBejelentkezesJelszo->setEchoMode(QLineEdit::Normal); });
    connect(ui->imgJelszoMutatasa, &TClickLabel::released, this,
            [this] { ui->eBejelentkezesJelszo->setEchoMode(QLineEdit::Password); });
    connect(ui->btnBejelentkezes, &QPushButton::clicked, this, guarded(&TfrmMain::btnBejelentkezesClick));
    // Enter in the password field logs in as the button would, when the button may be used.
    connect(ui->eBejelentkezesJelszo, &QLineEdit::returnPressed, this, [this] {
        if (ui->btnBejelentkezes->isEnabled())
            ui->btnBejelentkezes->click();
    });

    connect(ui->imgRendeloFrissites, &TClickLabel::clicked, this,
            guarded(&TfrmMain::imgRendeloFrissitesClick));
    connect(ui->imgRendeloJelentes, &TClickLabel::clicked, this, guarded(&TfrmMain::imgRendeloJelentesClick));
    // The refresher follows the selection, on the event loop's next turn.
    connect(ui->cbCsoportok, &QComboBox::currentIndexChanged, this, guarded(&TfrmMain::cbCsoportokChange));

    for (TClickLabel *l : {ui->lRendelo_GyokerCimke, ui->lRendelo_Gyoker, ui->lRendelo_Huzas})
        connect(l, &TClickLabel::clicked, this, guarded(&TfrmMain::lRendelo_GyokerClick));
    connect(ui->lRendelo_Fogko, &TClickLabel::clicked, this, guarded(&TfrmMain::lRendelo_FogkoClick));
    connect(ui->lRendelo_Szures, &TClickLabel::clicked, this, guarded(&TfrmMain::lRendelo_SzuresClick));
    // The warning is about the mis-coded screenings: it opens their list.
    connect(ui->imgWarning, &TClickLabel::clicked, this, [this] {
        runReportingErrors([this] {
            if (groupSelected() && frmReszletek)
                frmReszletek->openOnList(ListKind::SzuresHibas);
        });
    });

    connect(ui->btnNevjegy, &QPushButton::clicked, this, &TfrmMain::btnNevjegyClick);
    connect(ui->btnVissza, &QPushButton::clicked, this, &TfrmMain::btnVisszaClick);
    connect(ui->btnSugo, &QPushButton::clicked, this, &TfrmMain::btnSugoClick);
    connect(ui->lNevjegyLink1, &TClickLabel::clicked, this, [this] { OpenLink(ui->lNevjegyLink1->text()); });
    connect(ui->lNevjegyLink2, &TClickLabel::clicked, this, [this] { OpenLink(ui->lNevjegyLink2->text()); });
}

void TfrmMain::FillPeriodLists()
{
    ::FillPeriodLists(ui->cbEv, ui->cbHonap);
    showPeriod();
}

void TfrmMain::showPeriod()
{
    ::showPeriod(ui->cbEv, ui->cbHonap);
}

void TfrmMain::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Show events also come when a minimised window is restored; the flag keeps the connection and
    // the user list to the first one.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmMain::FormShow()
{
    m_storedX = ReadRegString(QStringLiteral("xPontar"), QStringLiteral("-1"));
    m_storedY = ReadRegString(QStringLiteral("yPontar"), QStringLiteral("-1"));
    placeWindow();

    if (!ConnectDatabase())
        return;
    LoadUserList();
    ui->pcPontar->setCurrentIndex(0);
    if (ui->cbBejelentkezesNev->currentIndex() < 0)
        ui->cbBejelentkezesNev->setFocus();
    else
        ui->eBejelentkezesJelszo->setFocus();
}

void TfrmMain::placeWindow()
{
    QList<QRect> screens;
    QScreen *primary = QGuiApplication::primaryScreen();
    if (primary)
        screens << primary->availableGeometry();
    for (QScreen *s : QGuiApplication::screens())
        if (s != primary)
            screens << s->availableGeometry();
    // Until the window manager has framed the window (X11) its frame is not
    // known: the window is placed again when it is first exposed.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (frame.isNull() && windowHandle() && !m_framePending) {
        m_framePending = true;
        windowHandle()->installEventFilter(this);
    }
    // The stored edges are the frame's; move() places the frame where the frame is known.
    const QPoint at = windowPlacement(m_storedX, m_storedY, size().grownBy(frame), screens);
    if (at != pos())
        move(at);
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (m_framePending && watched == windowHandle() && event->type() == QEvent::Expose &&
        windowHandle()->isExposed()) {
        m_framePending = false;
        windowHandle()->removeEventFilter(this);
        if (!windowHandle()->frameMargins().isNull())
            placeWindow();
    }
    return QWidget::eventFilter(watched, event);
}

bool TfrmMain::ConnectDatabase()
{
    const QString hostIni = AppDir::configFile(HostIniName);
    if (!QFile::exists(hostIni)) {
        MessageBox::error(StartFailTitle, StartFailText);
        m_startupFailed = true;
        // The window vanishes until the termination request is processed.
        setMinimumSize(0, 0);
        setMaximumSize(0, 0);
        Application::terminate();
        return false;
    }
    // Dentora's own INI: Windows profile-file rules (raw values, names without
    // regard to case), so a path with backslashes or commas reads as written.
    DatabasePath = IniFile::read(hostIni).value(QStringLiteral("Database"), QStringLiteral("path"));
    dmAdat->UniConnection->close();
    dmAdat->UniConnection->connectString = hostConnectString(AdminSettings::databasePassword(), DatabasePath);
    try {
        dmAdat->UniConnection->open();
    } catch (const HostFileStateError &e) {
        // The user can do something about this one: say what.
        MessageBox::error(ConnectFailTitle, ConnectFailText + QStringLiteral("\r\n\r\n") + e.message());
        m_startupFailed = true;
        Application::terminate();
        return false;
    } catch (const DatabaseError &) {
        // The second line says which file was tried, so the user can check it.
        MessageBox::error(
            ConnectFailTitle,
            ConnectFailText + QStringLiteral("\r\n") +
                (DatabasePath.isEmpty() ? NoDatabasePathText : QDir::toNativeSeparators(DatabasePath)));
        m_startupFailed = true;
        Application::terminate();
        return false;
    }
    // Once a run: the default Access driver was missing, Pontar reads the file itself.
    const QString notice = dmAdat->UniConnection->takeNotice();
    if (!notice.isEmpty())
        MessageBox::show(MessageBox::Information, QStringLiteral("Adatbázis-illesztő"), notice);
    return true;
}

void TfrmMain::LoadUserList()
{
    FillFromQuery(ui->cbBejelentkezesNev, UserListSql);
}

void TfrmMain::closeEvent(QCloseEvent *e)
{
    FormClose();
    QWidget::closeEvent(e);
}

void TfrmMain::FormClose()
{
    // After a failed start the position says nothing about where the user wants the window.
    if (m_startupFailed)
        return;
    WriteRegString(QStringLiteral("xPontar"), QString::number(x()));
    WriteRegString(QStringLiteral("yPontar"), QString::number(y()));
}

// ---------------------------------------------------------------- settings

void TfrmMain::LoadSettings(const QString &keepGroup)
{
    const QSignalBlocker bcb(ui->cbCsoportok);
    ui->lbCsoportok->clear();
    ui->cbCsoportok->clear();

    const UserSettings us = loadUserSettings(settingsFilePath(), Selection::current().user());
    Selection::current().setGroupDefinitions(us.groups);
    for (const QString &definition : us.groups) {
        QString rest = definition;
        const QString name = CutFirst(rest, QStringLiteral(","));
        ui->lbCsoportok->addItem(name);
        ui->cbCsoportok->addItem(name);
    }
    const struct
    {
        QComboBox *list;
        const QStringList &items;
        const QString &value;
    } lists[] = {{ui->cbIdozito, idozitoItems(), us.timer},
                 {ui->cbReszletekMod, reszletekModItems(), us.details},
                 {ui->cbDatumFormatum, datumFormatumItems(), us.dateformat},
                 {ui->cbKvadransSorrend, kvadransSorrendItems(), us.quadrant}};
    for (const auto &l : lists) {
        const QSignalBlocker b(l.list);
        l.list->setCurrentIndex(settingsItemIndex(l.items, l.value));
    }
    int current = keepGroup.isEmpty() ? -1 : ui->cbCsoportok->findText(keepGroup);
    if (current < 0 && ui->cbCsoportok->count() == 1)
        current = 0;
    ui->cbCsoportok->setCurrentIndex(current);
    SelectCurrentGroup(); // a group that is gone takes its figures with it (the refresher clears them)
    showGroupState();
}

bool TfrmMain::SaveSettings()
{
    // The current group stays current while it exists, under a new name too:
    // the group list and the definitions share their order until the reload.
    QString keep;
    const int current = ui->cbCsoportok->currentIndex();
    const QStringList definitions = Selection::current().groupDefinitions();
    if (current >= 0 && current < definitions.size() && !definitions[current].isEmpty())
        keep = groupNameOf(definitions[current]);
    UserSettings us;
    us.groups = definitions;
    us.timer = ui->cbIdozito->currentText();
    us.details = ui->cbReszletekMod->currentText();
    us.dateformat = ui->cbDatumFormatum->currentText();
    us.quadrant = ui->cbKvadransSorrend->currentText();
    IniFile::SaveFailure failure;
    if (!saveUserSettings(settingsFilePath(), Selection::current().user(), us, &failure)) {
        reportSaveFailure(failure);
        return false;
    }
    LoadSettings(keep);
    // What was saved may change the figures (codes, type, date format): they follow.
    if (groupSelected())
        m_refresher->scheduleRefresh();
    return true;
}

void TfrmMain::reportSaveFailure(IniFile::SaveFailure failure)
{
    // The login saves twice in a row; one message is enough for both.
    if (m_holdSaveFailure) {
        // Only the first failure is kept while messages are held back; btnBejelentkezesClick shows
        // it once the hold is over.
        if (m_heldSaveFailure == IniFile::SaveFailure::None)
            m_heldSaveFailure = failure;
        return;
    }
    MessageBox::warning(SaveFailTitle, SaveFailText + saveFailureReason(failure, settingsFilePath()));
}

bool TfrmMain::groupSelected() const
{
    return ui->cbCsoportok->currentIndex() >= 0;
}

void TfrmMain::SelectCurrentGroup()
{
    std::optional<QString> selected;
    if (groupSelected())
        selected = ui->cbCsoportok->currentText();
    Selection &sel = Selection::current();
    const CurrentGroup now = currentGroupFor(selected, sel.groupDefinitions(),
                                             {sel.GroupType(), sel.groupCodes(), sel.groupTypeName()});
    sel.setGroup(selected.value_or(QString()), now.groupType, now.groupCodes, now.typeName);
    ApplyGroupType();
}

void TfrmMain::ApplyGroupType()
{
    const int groupType = Selection::current().GroupType();
    // For an unknown type, such as the starting 0, the caption keeps its last text.
    if (groupType != 1 && groupType != 2)
        return;
    ui->lRendelo_FogkoCimke->setText(groupType == 1 ? QStringLiteral("Fogkő-eltávolítás")
                                                    : QStringLiteral("Barázdazárás"));
}

// Also called directly by the login, because LoadSettings moves the list with its signals blocked
// and the new interval would not reach the selection otherwise.
void TfrmMain::cbIdozitoChange()
{
    const int i = ui->cbIdozito->currentIndex();
    // The row is an index into IdozitoIntervals, so -1 (nothing selected) and rows past its end
    // leave the interval as it was.
    if (i >= 0 && i < int(IdozitoIntervals.size()))
        Selection::current().setRefreshInterval(IdozitoIntervals[i]); // restarts a running countdown
    SaveSettings();
}

void TfrmMain::cbReszletekModChange()
{
    // Row 0 means the grid; any other row, and -1 too, turns it off.
    Selection::current().setDetailsGridMode(ui->cbReszletekMod->currentIndex() == 0);
    SaveSettings();
}

void TfrmMain::cbDatumFormatumChange()
{
    const int i = ui->cbDatumFormatum->currentIndex();
    // The row number itself is the mode handed on, so a new entry belongs at the end of the list,
    // or the meaning of the later ones shifts.
    if (i >= 0)
        Selection::current().setDateFormatMode(i);
    SaveSettings();
}

void TfrmMain::cbKvadransSorrendChange()
{
    const int i = ui->cbKvadransSorrend->currentIndex();
    if (i >= 0)
        Selection::current().setQuadrantOrder(i);
    SaveSettings();
}

// ---------------------------------------------------------------- login

void TfrmMain::HideTabs()
{
    for (int i : {1, 2, 3})
        ui->pcPontar->setTabVisible(i, false);
}

void TfrmMain::chbBejelentkezesClick()
{
    HideTabs();
    // Withdrawing the acceptance logs out: no password stays behind.
    if (!ui->chbBejelentkezes->isChecked()) {
        // The pages are already hidden at this point, so the field's change signal has nothing
        // left to do.
        const QSignalBlocker b(ui->eBejelentkezesJelszo);
        ui->eBejelentkezesJelszo->clear();
    }
    ui->btnBejelentkezes->setEnabled(ui->chbBejelentkezes->isChecked());
}

void TfrmMain::chbBejelentkezesCimkeClick()
{
    ui->chbBejelentkezes->setChecked(!ui->chbBejelentkezes->isChecked());
    // Runs the click handler by hand, since setChecked sends no clicked signal.
    chbBejelentkezesClick();
}

void TfrmMain::btnBejelentkezesClick()
{
    if (!ui->chbBejelentkezes->isChecked())
        return;
    const QString user = ui->cbBejelentkezesNev->currentText();
    const QString password = ui->eBejelentkezesJelszo->text();
    if (user.isEmpty()) {
        MessageBox::warning(LoginTitle, QStringLiteral("Nem választotta ki a Dentora felhasználónevet!"));
        return;
    }
    if (password.isEmpty()) {
        MessageBox::warning(LoginTitle, QStringLiteral("Nem adta meg a Dentora jelszót!"));
        return;
    }
    QString count;
    if (!ExecScalar(formatSql(LoginSql, {QuoteText(user), QuoteText(password)}), count, true))
        return;
    if (count == QLatin1String("0")) {
        MessageBox::warning(QStringLiteral("Sikertelen bejelentkezés"), QStringLiteral("Hibás jelszó!"));
        return;
    }

    QStringList loginUsers;
    for (int i = 0; i < ui->cbBejelentkezesNev->count(); ++i)
        loginUsers << ui->cbBejelentkezesNev->itemText(i);
    m_holdSaveFailure = true;
    m_heldSaveFailure = IniFile::SaveFailure::None;
    IniFile::SaveFailure adoptFailure;
    AdoptPasswordSection(settingsFilePath(), user, password, loginUsers, &adoptFailure);
    if (adoptFailure != IniFile::SaveFailure::None)
        reportSaveFailure(adoptFailure);
    Selection::current().setUser(user);
    LoadSettings();
    cbIdozitoChange();
    cbReszletekModChange();
    m_holdSaveFailure = false;
    if (m_heldSaveFailure != IniFile::SaveFailure::None)
        reportSaveFailure(m_heldSaveFailure);
    if (ui->cbKvadransSorrend->currentIndex() >= 0)
        Selection::current().setQuadrantOrder(ui->cbKvadransSorrend->currentIndex());
    LoadSurgeryCodes();
    SetGroupEditing(false);
    for (int i : {1, 2, 3})
        ui->pcPontar->setTabVisible(i, true);
    ui->pcPontar->setCurrentIndex(1);
    {
        // Nobody at the desk may read it back with the eye button.
        const QSignalBlocker b(ui->eBejelentkezesJelszo);
        ui->eBejelentkezesJelszo->clear();
    }
    // The first figures come from the refresher; its timer starts when they are there.
    m_refresher->refresh();
}

void TfrmMain::LoadSurgeryCodes()
{
    FillFromQuery(ui->clbRendelesek, SurgeryCodesSql);
    // A list that could not be read (the failure was shown) judges no group's codes.
    m_surgeryCodesLoaded = ui->clbRendelesek->count() > 0;
    showGroupState();
}

void TfrmMain::showGroupState()
{
    const bool group = groupSelected();
    for (QWidget *w : std::initializer_list<QWidget *>{
             ui->lRendelo80Cimke, ui->lRendelo90Cimke, ui->lRendelo_GyokerCimke, ui->lRendelo_Gyoker,
             ui->lRendelo_Gyoker80, ui->lRendelo_Gyoker90, ui->lRendelo_HuzasCimke, ui->lRendelo_Huzas,
             ui->lRendelo_Huzas80, ui->lRendelo_Huzas90, ui->lRendelo_FogkoCimke, ui->lRendelo_Fogko,
             ui->lRendelo_Fogko80, ui->lRendelo_Fogko90, ui->lRendelo_SzuresCimke, ui->lRendelo_Szures,
             ui->lRendelo_Szures80, ui->lRendelo_Szures90})
        w->setVisible(group);
    if (!group)
        ui->imgWarning->setVisible(false);
    const bool groups = ui->cbCsoportok->count() > 0;
    ui->cbCsoportok->setPlaceholderText(groups ? ChooseGroupText : QString());
    ui->lRendelo_Uzenet->setText(groups ? ChooseGroupText : NoGroupsYetText);
    ui->lRendelo_Uzenet->setVisible(!group);

    // A group whose codes the host no longer knows says so here, not only in the editor.
    QString warning, hint;
    if (group && m_surgeryCodesLoaded) {
        QStringList known;
        for (int i = 0; i < ui->clbRendelesek->count(); ++i)
            known << ui->clbRendelesek->item(i)->text();
        const QStringList definitions = Selection::current().groupDefinitions();
        const GroupFields fields = parseGroupDefinition(
            definitions.value(findGroupDefinition(definitions, ui->cbCsoportok->currentText())));
        const QStringList unknown = unknownGroupCodes(fields.codes, known);
        const QString listed = unknown.join(QStringLiteral(", "));
        if (fields.codes.isEmpty()) {
            warning = NoCodeText;
            hint = NoValidCodeHint + QStringLiteral("\r\n\r\n") + FixGroupHint;
        } else if (!unknown.isEmpty()) {
            const bool noneValid = unknown.size() == fields.codes.split(u'|').size();
            warning = (noneValid ? NoValidCodeText : UnknownCodesText).arg(listed);
            hint = unknownCodeWarning(listed) + QStringLiteral("\r\n\r\n") +
                   (noneValid ? NoValidCodeHint + QStringLiteral("\r\n\r\n") : QString()) + FixGroupHint;
        }
    }
    const QFontMetrics fm(ui->lRendelo_KodHiba->font());
    ui->lRendelo_KodHiba->setText(fm.elidedText(warning, Qt::ElideRight, ui->lRendelo_KodHiba->width()));
    ui->lRendelo_KodHiba->setToolTip(hint);
    ui->lRendelo_KodHiba->setVisible(!warning.isEmpty());
    ui->lRendeloCim->setVisible(warning.isEmpty());
}

void TfrmMain::SetGroupEditing(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{ui->lTipusCimke, ui->cbTipus, ui->lNevCimke, ui->eNev,
                                                       ui->clbRendelesek})
        w->setEnabled(on);
}

// ---------------------------------------------------------------- refresh triggers

void TfrmMain::listenToRefresher()
{
    Refresher *refresher = m_refresher;
    connect(refresher, &Refresher::summariesStarted, this, &TfrmMain::clearSummaryCells);
    connect(refresher, &Refresher::cleared, this, &TfrmMain::clearSummaryCells);
    // Without a group there is no refresh to tell the time of.
    connect(refresher, &Refresher::cleared, ui->lRendelo_Frissitve, &QLabel::clear);
    connect(refresher, &Refresher::busyChanged, this, &TfrmMain::showPleaseWait);
    connect(refresher, &Refresher::summariesReady, this, &TfrmMain::showSummaries);
    connect(refresher, &Refresher::refreshed, this, &TfrmMain::showRefreshTime);
    // While Dentora writes the file the last figures stay, with a quiet note.
    connect(refresher, &Refresher::fileBusyChanged, this, &TfrmMain::showFileBusy);
}

// Also hides the warning icon, which showSummaries only ever switches on.
void TfrmMain::clearSummaryCells()
{
    ui->imgWarning->setVisible(false);
    for (QLabel *l : std::initializer_list<QLabel *>{
             ui->lRendelo_Gyoker, ui->lRendelo_Huzas, ui->lRendelo_Fogko, ui->lRendelo_Fogko80,
             ui->lRendelo_Fogko90, ui->lRendelo_Szures, ui->lRendelo_Szures80, ui->lRendelo_Szures90})
        l->clear();
}

void TfrmMain::showShare(QLabel *cell, qint64 part, qint64 whole)
{
    // The bold share, or the plain word that there is none, in the same room.
    QFont f = cell->font();
    f.setBold(whole != 0);
    cell->setFont(f);
    cell->setText(whole == 0 ? NoDataText : withPercentSign(shownPercent(part, whole)));
}

void TfrmMain::showSummaries(const SummaryResult &r)
{
    if (r.parts >= 1) {
        const Indikator12Figures &f = r.figures.i12;
        showShare(ui->lRendelo_Gyoker, f.R, f.N);
        showShare(ui->lRendelo_Huzas, f.E, f.N);
    }
    const struct
    {
        int part;
        const CareFigures &f;
        QLabel *cell, *cell80, *cell90;
    } rows[] = {{2, r.figures.i03, ui->lRendelo_Fogko, ui->lRendelo_Fogko80, ui->lRendelo_Fogko90},
                {3, r.figures.i04, ui->lRendelo_Szures, ui->lRendelo_Szures80, ui->lRendelo_Szures90}};
    for (const auto &row : rows) {
        if (r.parts < row.part)
            break;
        showShare(row.cell, row.f.D, row.f.N);
        for (const auto &[percent, need, cell] :
             {std::tuple{80, row.f.target80, row.cell80}, std::tuple{90, row.f.target90, row.cell90}}) {
            const NeededTexts texts = neededLabels(row.f.kind, percent, need);
            cell->setText(texts.mainCellText);
            cell->setToolTip(need.empty ? NoDataCellHint : texts.mainCellHint);
        }
    }
    if (r.parts >= 3 && r.figures.groupType == 1 && r.figures.miscoded > 0) {
        ui->imgWarning->setVisible(true);
        ui->imgWarning->setToolTip(miscodedWarningHint(r.figures.miscoded));
    }
}

void TfrmMain::showPleaseWait(bool visible)
{
    ui->pKeremVarjon->setVisible(visible);
    // The panel shares the window with other widgets and would stay covered if it were only made
    // visible.
    if (visible)
        ui->pKeremVarjon->raise();
}

bool TfrmMain::openPatient(const QString &taj)
{
    ui->pcPontar->setCurrentWidget(ui->tsPaciens);
    // Setting the same text again sends no change signal, so the page would not react; clicking
    // its refresh icon from code starts the lookup instead.
    if (ui->eTAJ->text() == taj) // no change to look up from: ask again for the advice
        emit ui->imgPaciensFrissites->clicked();
    else
        ui->eTAJ->setText(taj); // the page looks the patient up and shows the advice
    activateWindow();
    return true;
}

// The note stands where the refresh time does, the time in its hint.
void TfrmMain::showFileBusy(bool busy)
{
    QLabel *l = ui->lRendelo_Frissitve;
    if (busy) {
        m_refreshedText = l->text();
        l->setText(FileBusyNote);
        l->setStyleSheet(QStringLiteral("color: gray;"));
        l->setToolTip(FileBusyHint +
                      (m_refreshedText.isEmpty() ? QString() : QStringLiteral(" ") + m_refreshedText));
    } else {
        l->setText(m_refreshedText);
        l->setStyleSheet(QString());
        l->setToolTip(QString());
    }
}

void TfrmMain::showRefreshTime()
{
    ui->lRendelo_Frissitve->setText(RefreshTimeText.arg(Clock::now().toString(QStringLiteral("HH:mm"))));
}

void TfrmMain::imgRendeloFrissitesClick()
{
    // A refresh under way gives way to this one.
    if (!groupSelected())
        return;
    m_refresher->refresh();
}

void TfrmMain::imgRendeloJelentesClick()
{
    if (!groupSelected())
        return;
    QMenu menu(this);
    // Each action catches its own database errors, because it is called from the menu's event loop
    // and an exception must not travel through that.
    menu.addAction(QStringLiteral("Havi jelentés mentése PDF-be…"), this,
                   [this] { runReportingErrors([this] { saveMonthReport(); }); });
    menu.addAction(QStringLiteral("Havi jelentés nyomtatása…"), this,
                   [this] { runReportingErrors([this] { printMonthReport(); }); });
    // Opens the menu under the icon and waits until it is closed, so the local menu object
    // outlives its actions.
    menu.exec(ui->imgRendeloJelentes->mapToGlobal(QPoint(0, ui->imgRendeloJelentes->height())));
}

namespace {
// The month report's queries run beside the window; then is handed the report.
void withMonthReport(Refresher *refresher, QWidget *window,
                     const std::function<void(const MonthReport &)> &then)
{
    const Selection &sel = Selection::current();
    const IndicatorContext ctx = sel.context();
    const QString name = sel.groupName();
    const ReportGroup group{name, sel.groupTypeName(), sel.groupCodes().join(QStringLiteral(", "))};
    const int year = sel.year(), month = sel.month();
    auto report = std::make_shared<MonthReport>();
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    QPointer<QWidget> alive(window);
    refresher->runJob([=](TUniQuery *slot) { *report = computeMonthReport(slot, ctx, group, year, month); },
                      [=](const QString &error) {
                          QGuiApplication::restoreOverrideCursor();
                          if (!alive)
                              return;
                          if (!error.isEmpty()) {
                              showException(error);
                              return;
                          }
                          runReportingErrors([&] { then(*report); });
                      });
}
} // namespace

void TfrmMain::saveMonthReport()
{
    if (!groupSelected())
        return;
    withMonthReport(m_refresher, this, [this](const MonthReport &report) {
        // The inner lambda refers to the report without copying it, so it has to be used before
        // saveWith returns.
        ListExport::saveWith(this, ExportFormat::Pdf, monthReportFileStem(report.year, report.month),
                             [&report](const QString &path) { return writeMonthReportPdf(report, path); });
    });
}

void TfrmMain::printMonthReport()
{
    if (!groupSelected())
        return;
    withMonthReport(m_refresher, this, [this](const MonthReport &report) {
        ListExport::printPages(this, QStringLiteral("Havi indikátorjelentés"),
                               [&report](QPrinter *printer) { return paintMonthReport(report, printer); });
    });
}

void TfrmMain::cbCsoportokChange()
{
    SelectCurrentGroup(); // a new group refreshes through the selection
}

// ---------------------------------------------------------------- details window

void TfrmMain::openDetails(int page)
{
    // The details window is created after this one and deleted before it, so the pointer can be
    // null while this window exists.
    if (!groupSelected() || !frmReszletek)
        return;
    frmReszletek->openOnPage(page);
}

void TfrmMain::lRendelo_GyokerClick()
{
    openDetails(listPage(ListKind::Indikator12_Osszesites));
}
void TfrmMain::lRendelo_FogkoClick()
{
    openDetails(carePage(i03Member(Selection::current().GroupType())));
}
void TfrmMain::lRendelo_SzuresClick()
{
    openDetails(carePage(i04Member(Selection::current().GroupType())));
}

// ---------------------------------------------------------------- about and documentation

void TfrmMain::btnNevjegyClick()
{
    ui->pNevjegy->setVisible(true);
    // The about panel lies over the window's other contents, so it has to be brought to the front
    // as well.
    ui->pNevjegy->raise();
}

void TfrmMain::btnVisszaClick()
{
    ui->pNevjegy->setVisible(false);
}

void TfrmMain::OpenLink(const QString &address)
{
    Shell::open(address);
}

void TfrmMain::btnSugoClick()
{
    const QString path = AppDir::dataFile(QStringLiteral("Pontar.pdf"));
    if (QFile::exists(path)) {
        // Without a PDF viewer nothing would happen at all; say where the guide is.
        if (!Shell::open(path))
            MessageBox::warning(QStringLiteral("Súgó"),
                                QStringLiteral("A Pontar.pdf fájlt nem sikerült megnyitni: nincs PDF-olvasó "
                                               "program beállítva a számítógépen.\r\n\r\nA fájl helye:\r\n") +
                                    QDir::toNativeSeparators(path));
        return;
    }
    QString page = AdminSettings::productPage();
    // Cuts the scheme up to and including the two slashes, since the address is only shown as text
    // here and not opened.
    page.remove(QRegularExpression(QStringLiteral("^[a-zA-Z]+://")));
    MessageBox::warning(QStringLiteral("Súgó fájl nem található"),
                        QStringLiteral("Nem találom a(z) Pontar.pdf fájlt!\r\n\r\nKérjük, töltse le a ") +
                            page + QStringLiteral(" oldalról, és másolja be a Dentora program könyvtárába!"));
}
