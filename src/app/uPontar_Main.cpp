#include "app/uPontar_Main.h"

#include "app/Startup.h"
#include "data/AdminSettings.h"
#include "data/AppDir.h"
#include "data/Clock.h"
#include "data/DatabaseError.h"
#include "data/MessageBox.h"
#include "data/Registry.h"
#include "data/uPontar_Adat.h"
#include "data/uPontar_Global.h"
#include "ui_uPontar_Main.h"

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

TfrmMain *frmMain = nullptr;
QString DatabasePath;

namespace {
const QString HostIniName = QStringLiteral("dentora.ini");
const QString StartFailText =
    QStringLiteral("A program csak a Dentora könyvtárból indítható!\r\nKérjük, másolja oda!");
const QString StartFailTitle = QStringLiteral("Programindítási hiba");
const QString ConnectFailText = QStringLiteral("Nem sikerült a Dentora adatbázishoz kapcsolódni!");
const QString ConnectFailTitle = QStringLiteral("Kapcsolódási hiba");
const QString UserListSql =
    QStringLiteral("select user from user where user <> 'admin' and not torolve order by user");
} // namespace

int WindowEdge(const QString &stored, int screenSize, int windowSize)
{
    bool ok = false;
    const int value = stored.trimmed().toInt(&ok);
    int edge;
    if (stored != QLatin1String("-1") && ok)
        edge = value;
    else
        edge = (screenSize - windowSize) / 2;
    if (edge + windowSize > screenSize)
        edge = screenSize - windowSize;
    return edge;
}

TfrmMain::TfrmMain(QWidget *parent) : QWidget(parent), ui(new Ui::TfrmMain)
{
    ui->setupUi(this);
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    GroupDefinitions.clear();
    delete ui;
}

void TfrmMain::FormCreate()
{
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(15);
    setFont(f);
    setFixedSize(367, 217);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);

    GroupDefinitions.clear();
    GroupType = 0;
    FillPeriodLists();

    for (QWidget *w : findChildren<QWidget *>())
        w->setToolTipDuration(HintShowMs);

    ui->chbBejelentkezes->setChecked(false);
    ui->btnBejelentkezes->setEnabled(false);
    for (int i : {1, 2, 3})
        ui->pcPontar->setTabVisible(i, false);
    ui->pKeremVarjon->move(39, 85);
    ui->lNevjegyVerzio->setText(QStringLiteral("1.1 verzió"));
    ui->lNevjegyDatum->setText(QStringLiteral("2023. május 24."));
}

void TfrmMain::FillPeriodLists()
{
    const QDate today = Clock::today();
    ui->cbEv->blockSignals(true);
    ui->cbHonap->blockSignals(true);
    ui->cbEv->clear();
    for (int y = today.year() + 2; y >= 2021; --y)
        ui->cbEv->addItem(QString::number(y));
    ui->cbEv->setCurrentIndex(ui->cbEv->count() > 2 ? 2 : -1);
    ui->cbHonap->setCurrentIndex(today.month() - 1);
    ui->cbEv->blockSignals(false);
    ui->cbHonap->blockSignals(false);
}

void TfrmMain::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmMain::FormShow()
{
    const QString x = ReadRegString(QStringLiteral("xPontar"), QStringLiteral("-1"));
    const QString y = ReadRegString(QStringLiteral("yPontar"), QStringLiteral("-1"));
    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->geometry()
                             : QRect(0, 0, 1024, 768);
    const QSize outer = frameGeometry().size();
    move(WindowEdge(x, screen.width(), outer.width()), WindowEdge(y, screen.height(), outer.height()));

    if (!ConnectDatabase())
        return;
    LoadUserList();
    ui->pcPontar->setCurrentIndex(0);
    if (ui->cbBejelentkezesNev->currentIndex() < 0)
        ui->cbBejelentkezesNev->setFocus();
    else
        ui->eBejelentkezesJelszo->setFocus();
}

bool TfrmMain::ConnectDatabase()
{
    const QString hostIni = AppDir::path() + HostIniName;
    if (!QFile::exists(hostIni)) {
        MessageBox::error(StartFailTitle, StartFailText);
        m_startupFailed = true;
        // The window vanishes until the termination request is processed.
        setMinimumSize(0, 0);
        setMaximumSize(0, 0);
        Application::Terminate();
        return false;
    }
    {
        QSettings ini(hostIni, QSettings::IniFormat);
        DatabasePath = ini.value(QStringLiteral("Database/path")).toString();
    }
    dmAdat->UniConnection->Close();
    dmAdat->UniConnection->ConnectString =
        QStringLiteral("Provider Name=Access;Password=%1;Database=%2;Login Prompt=False")
            .arg(AdminSettings::databasePassword(), DatabasePath);
    try {
        dmAdat->UniConnection->Open();
    } catch (const DatabaseError &) {
        MessageBox::error(ConnectFailTitle, ConnectFailText);
        m_startupFailed = true;
        Application::Terminate();
        return false;
    }
    return true;
}

void TfrmMain::LoadUserList() { FillFromQuery(ui->cbBejelentkezesNev, UserListSql); }

void TfrmMain::closeEvent(QCloseEvent *e)
{
    FormClose();
    QWidget::closeEvent(e);
}

void TfrmMain::FormClose()
{
    if (m_startupFailed)
        return;
    WriteRegString(QStringLiteral("xPontar"), QString::number(x()));
    WriteRegString(QStringLiteral("yPontar"), QString::number(y()));
}
