#include "details/ListExport.h"

#include "data/HostFileGuard.h"
#include "data/platform/Clock.h"
#include "data/settings/SettingsStore.h"
#include "data/uPontar_Adat.h"
#include "indicators/Selection.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace ListExport {

std::function<QString(QWidget *, const QString &, const QString &)> AskSaveFileName =
    [](QWidget *parent, const QString &proposed, const QString &filter) {
        // Replacing is asked through the program's own message box.
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Mentés"), proposed, filter, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    };

std::function<bool(QPrinter *, QWidget *)> ChoosePrinter = [](QPrinter *printer, QWidget *parent) {
    QPrintDialog dialog(printer, parent);
    return dialog.exec() == QDialog::Accepted;
};

QString defaultFolder()
{
    if (!Selection::current().user().isEmpty()) {
        const QString last = loadSaveFolder(settingsFilePath(), Selection::current().user());
        if (!last.isEmpty() && QFileInfo(last).isDir())
            return last;
    }
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!docs.isEmpty() && QFileInfo(docs).isDir())
        return docs;
    return QDir::homePath();
}

void rememberFolder(const QString &filePath)
{
    if (Selection::current().user().isEmpty() || filePath.isEmpty())
        return;
    // A settings file that cannot be written only costs the next dialog its folder.
    storeSaveFolder(settingsFilePath(), Selection::current().user(), QFileInfo(filePath).absolutePath());
}

namespace {
// The file the user picks for an export, with its extension; empty when the
// user gave up or the target may not be written. The database is refused before
// the question of replacing, so it is never offered for it.
QString askTarget(QWidget *parent, ExportFormat format, const QString &stem)
{
    const QString ext = extension(format);
    const QString filter = format == ExportFormat::Csv    ? QStringLiteral("CSV (pontosvesszővel) (*.csv)")
                           : format == ExportFormat::Xlsx ? QStringLiteral("Excel-munkafüzet (*.xlsx)")
                                                          : QStringLiteral("PDF-dokumentum (*.pdf)");
    QString path =
        AskSaveFileName(parent, QDir(defaultFolder()).filePath(stem + QLatin1Char('.') + ext), filter);
    if (path.isEmpty())
        return {};
    rememberFolder(path);
    if (QFileInfo(path).suffix().compare(ext, Qt::CaseInsensitive) != 0)
        path += QLatin1Char('.') + ext;
    const QString guarded = HostFileGuard::refusal(path);
    if (!guarded.isEmpty()) {
        MessageBox::warning(QStringLiteral("Mentés"), guarded);
        return {};
    }
    if (QFileInfo::exists(path) &&
        !MessageBox::question(
            QStringLiteral("Mentés"),
            QStringLiteral("A(z) %1 fájl már létezik.\nLecseréli?").arg(QDir::toNativeSeparators(path))))
        return {};
    return path;
}
} // namespace

// Runs write on the calling thread and returns after it has finished. The parameter hides the
// function of the same name. An empty result covers both giving up and failing, but a failure has
// already been shown to the user.
QString saveWith(QWidget *parent, ExportFormat format, const QString &stem,
                 const std::function<QString(const QString &path)> &write)
{
    const QString path = askTarget(parent, format, stem);
    if (path.isEmpty())
        return {};
    const QString problem = write(path);
    if (!problem.isEmpty()) {
        MessageBox::warning(QStringLiteral("Mentés"), problem);
        return {};
    }
    return path;
}

QString saveAs(QWidget *parent, const TableExport::Table &table, ExportFormat format, const QString &stem)
{
    // Capturing by reference is enough because saveWith calls the lambda before it returns. Inside
    // it, write is the namespace function, not saveWith's parameter.
    return saveWith(parent, format, stem, [&](const QString &path) { return write(table, format, path); });
}

bool printPages(QWidget *parent, const QString &docName, const std::function<bool(QPrinter *)> &paint)
{
    // Page size and margins are set before the dialog opens, so it starts from A4 with 15 mm
    // margins and paint gets the printer as the user left it.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    printer.setDocName(docName);
    if (!ChoosePrinter(&printer, parent))
        return false;
    if (!paint(&printer)) {
        MessageBox::warning(QStringLiteral("Nyomtatás"), QStringLiteral("A nyomtató nem érhető el."));
        return false;
    }
    return true;
}

namespace {

std::vector<QThread *> &orphans()
{
    static std::vector<QThread *> threads;
    return threads;
}

void keepUntilDone(QThread *thread)
{
    static const bool waitsAtExit = [] {
        qAddPostRoutine([] {
            for (QThread *t : std::exchange(orphans(), {})) {
                t->wait();
                delete t;
            }
        });
        return true;
    }();
    Q_UNUSED(waitsAtExit);
    if (thread->isFinished()) { // its own end was meant for the window
        thread->wait();
        delete thread;
        return;
    }
    orphans().push_back(thread);
    QObject::connect(thread, &QThread::finished, qApp, [thread] {
        std::erase(orphans(), thread);
        thread->wait();
        delete thread;
    });
}

} // namespace

void runWithProgress(QWidget *parent, const QString &label,
                     const std::function<QString(const TableExport::Progress &progress)> &work,
                     const std::function<void(const QString &problem)> &done, int showAfterMs)
{
    auto *dialog = new QProgressDialog(label, QStringLiteral("Mégse"), 0, 0, parent);
    dialog->setWindowTitle(QStringLiteral("Pontar"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(showAfterMs);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(dialog, &QProgressDialog::canceled, dialog, [stop] { *stop = true; });
    QPointer<QProgressDialog> shown(dialog);
    const TableExport::Progress progress = [stop, shown](int doneSteps, int total) {
        QMetaObject::invokeMethod(
            qApp,
            [shown, doneSteps, total] {
                if (shown && !shown->wasCanceled()) {
                    shown->setMaximum(total);
                    shown->setValue(doneSteps);
                }
            },
            Qt::QueuedConnection);
        return !*stop;
    };
    auto problem = std::make_shared<QString>();
    QThread *thread = QThread::create([work, progress, problem] { *problem = work(progress); });
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    auto busy = std::make_shared<bool>(true);
    const auto notBusy = [busy] {
        if (std::exchange(*busy, false))
            QGuiApplication::restoreOverrideCursor();
    };
    QObject::connect(thread, &QThread::finished, dialog, [dialog, thread, problem, done, notBusy] {
        thread->wait();
        delete thread;
        notBusy();
        dialog->deleteLater();
        if (done)
            done(*problem);
    });
    // A window closed meanwhile: the work still ends, and the program waits
    // for it on its way out rather than leave a file half written.
    QObject::connect(dialog, &QObject::destroyed, thread, [thread, notBusy] {
        notBusy();
        keepUntilDone(thread);
    });
    // A file's progress shows at once, so the window it covers is not closed
    // under a file half written.
    if (showAfterMs <= 0)
        dialog->show();
    thread->start();
}

void saveInBackground(QWidget *parent, const std::function<TableExport::Table()> &makeTable,
                      ExportFormat format, const QString &stem,
                      const std::function<void(const QString &, bool)> &done)
{
    // The file dialog can take seconds to come up; the cursor says the click was heard.
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    auto restored = std::make_shared<bool>(false);
    const auto restore = [restored] {
        if (!std::exchange(*restored, true))
            QGuiApplication::restoreOverrideCursor();
    };
    QTimer::singleShot(0, qApp, restore); // runs once the dialog waits for the user
    const QString path = askTarget(parent, format, stem);
    restore();
    const auto finish = [done](const QString &written, bool stopped = false) {
        if (done)
            done(written, stopped);
    };
    if (path.isEmpty())
        return finish({});
    const QDateTime now = Clock::now();
    runWithProgress(
        parent, QStringLiteral("Mentés: %1").arg(QDir::toNativeSeparators(path)),
        [makeTable, format, path, now](const TableExport::Progress &progress) {
            if (!progress(0, 1))
                return TableExport::CancelledText;
            const TableExport::Table table = makeTable();
            if (format == ExportFormat::Pdf)
                return TableExport::writePdf(table, path, now, progress);
            if (format == ExportFormat::Xlsx)
                return TableExport::writeXlsx(table, path, progress);
            return write(table, format, path);
        },
        [path, finish](const QString &problem) {
            if (problem.isEmpty())
                return finish(path);
            const bool stopped = problem == TableExport::CancelledText;
            if (!stopped)
                MessageBox::warning(QStringLiteral("Mentés"), problem);
            finish({}, stopped);
        });
}

void copyInBackground(QWidget *parent, const std::function<TableExport::Table()> &makeTable,
                      const std::function<void(bool)> &done)
{
    auto texts = std::make_shared<TableExport::ClipboardTexts>();
    runWithProgress(
        parent, QStringLiteral("Másolás a vágólapra…"),
        [makeTable, texts](const TableExport::Progress &) {
            *texts = TableExport::clipboardTexts(makeTable());
            return QString();
        },
        [texts, done](const QString &problem) {
            const bool copied = problem.isEmpty();
            if (copied)
                QGuiApplication::clipboard()->setMimeData(TableExport::toClipboard(*texts));
            if (done)
                done(copied);
        },
        500); // a few rows copied flash no window
}

void printInBackground(QWidget *parent, const QString &docName,
                       const std::function<TableExport::Table()> &makeTable,
                       const std::function<void(bool)> &done)
{
    // Shared rather than local as in printPages, because this function returns while the worker is
    // still painting.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    printer->setDocName(docName);
    if (!ChoosePrinter(printer.get(), parent)) {
        if (done)
            done(false);
        return;
    }
    const QDateTime now = Clock::now();
    runWithProgress(
        parent, QStringLiteral("Nyomtatás…"),
        [printer, makeTable, now](const TableExport::Progress &progress) {
            // A negative count means the user stopped it, 0 that nothing could be drawn, and a
            // positive one is the number of pages.
            const int pages = TableExport::paintTable(makeTable(), printer.get(), now, progress);
            if (pages < 0)
                return TableExport::CancelledText;
            return pages > 0 ? QString() : QStringLiteral("A nyomtató nem érhető el.");
        },
        [done](const QString &problem) {
            if (!problem.isEmpty() && problem != TableExport::CancelledText)
                MessageBox::warning(QStringLiteral("Nyomtatás"), problem);
            if (done)
                done(problem.isEmpty());
        });
}

// Paints on the calling thread and returns when done. The table's title becomes the name of the
// print job.
bool print(QWidget *parent, const TableExport::Table &table)
{
    return printPages(parent, table.title, [&table](QPrinter *printer) {
        return TableExport::paintTable(table, printer, Clock::now()) > 0;
    });
}

} // namespace ListExport
