#include "app/Startup.h"

#include "app/UpdateCheck.h"
#include "ui/ProgramFont.h"

#include "app/uPontar_Main.h"
#include "data/platform/AppDir.h"
#include "data/platform/NumericLocale.h"
#include "data/uPontar_Adat.h"
#include "details/uPontar_Reszletek.h"
#include "refresh/Refresher.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QProxyStyle>
#include <QTranslator>

namespace {
Refresher *refresher = nullptr;

// Hints appear 100 ms after the pointer comes to rest.
class HintStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return HintWakeUpMs;
        if (hint == SH_ToolTip_FallAsleepDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
} // namespace

int runPontar(int argc, char *argv[])
{
    QApplication app(argc, argv);
    NumericLocale::useC();
    QApplication::setApplicationName(QStringLiteral("Pontar"));
    QApplication::setOrganizationName(QStringLiteral("MERIDON"));

    // The standard buttons and dialogs in Hungarian ("Igen", "Nem"): a portable
    // copy carries them next to the program, an install in its data folder.
    QTranslator qtHu;
    for (const QString &dir :
         {AppDir::path() + QStringLiteral("translations"), QLibraryInfo::path(QLibraryInfo::TranslationsPath),
          AppDir::dataPath() + QStringLiteral("translations")}) {
        if (qtHu.load(QLocale(QLocale::Hungarian), QStringLiteral("qtbase"), QStringLiteral("_"), dir)) {
            QApplication::installTranslator(&qtHu);
            break;
        }
    }
    QApplication::setStyle(new HintStyle);
    // Style sheets resolve fonts against the application's, so set it there.
    QApplication::setFont(programFont(15));

    // Before any window: a user who goes to download the new version ends here.
    if (!CheckForUpdate())
        return 0;

    createForms();
    frmMain->show();
    const int rc = Application::terminateRequested() ? 1 : app.exec();
    destroyForms();
    return Application::terminateRequested() ? 1 : rc;
}

void createForms()
{
    // The data module comes last, so neither window touches the connection
    // while it is being created.
    createWindows();
    dmAdat = new TdmAdat;
}

void destroyForms()
{
    destroyWindows();
    delete dmAdat;
    dmAdat = nullptr;
}

void createWindows()
{
    refresher = new Refresher;
    frmMain = new TfrmMain(refresher);
    frmReszletek = new TfrmReszletek(refresher);
    // The details window never calls the main window: a list row's patient goes through here.
    QObject::connect(frmReszletek, &TfrmReszletek::patientRequested, frmMain, &TfrmMain::openPatient);
}

void destroyWindows()
{
    delete frmReszletek;
    frmReszletek = nullptr;
    delete frmMain;
    frmMain = nullptr;
    delete refresher; // waits for the work under way; its answers go nowhere now
    refresher = nullptr;
}

Refresher *programRefresher()
{
    return refresher;
}
