#include "details/ListExport.h"

#include "data/HostFileGuard.h"
#include "data/platform/Clock.h"
#include "data/uPontar_Adat.h"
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
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return docs.isEmpty() ? QDir::homePath() : docs;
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
    return saveWith(parent, format, stem, [&](const QString &path) { return write(table, format, path); });
}

bool printPages(QWidget *parent, const QString &docName, const std::function<bool(QPrinter *)> &paint)
{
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
                     const std::function<void(const QString &problem)> &done)
{
    auto *dialog = new QProgressDialog(label, QStringLiteral("Mégse"), 0, 0, parent);
    dialog->setWindowTitle(QStringLiteral("Pontar"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(500);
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
    QObject::connect(thread, &QThread::finished, dialog, [dialog, thread, problem, done] {
        thread->wait();
        delete thread;
        dialog->deleteLater();
        if (done)
            done(*problem);
    });
    // A window closed meanwhile: the work still ends, and the program waits
    // for it on its way out rather than leave a file half written.
    QObject::connect(dialog, &QObject::destroyed, thread, [thread] { keepUntilDone(thread); });
    thread->start();
}

void saveInBackground(QWidget *parent, const std::function<TableExport::Table()> &makeTable,
                      ExportFormat format, const QString &stem,
                      const std::function<void(const QString &)> &done)
{
    const QString path = askTarget(parent, format, stem);
    const auto finish = [done](const QString &written) {
        if (done)
            done(written);
    };
    if (path.isEmpty())
        return finish({});
    const QDateTime now = Clock::now();
    runWithProgress(
        parent, QStringLiteral("Mentés: %1").arg(QDir::toNativeSeparators(path)),
        [makeTable, format, path, now](const TableExport::Progress &progress) {
            const TableExport::Table table = makeTable();
            if (format == ExportFormat::Pdf)
                return TableExport::writePdf(table, path, now, progress);
            return write(table, format, path);
        },
        [path, finish](const QString &problem) {
            if (problem.isEmpty())
                return finish(path);
            if (problem != TableExport::CancelledText)
                MessageBox::warning(QStringLiteral("Mentés"), problem);
            finish({});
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
        });
}

void printInBackground(QWidget *parent, const QString &docName,
                       const std::function<TableExport::Table()> &makeTable,
                       const std::function<void(bool)> &done)
{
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

bool print(QWidget *parent, const TableExport::Table &table)
{
    return printPages(parent, table.title, [&table](QPrinter *printer) {
        return TableExport::paintTable(table, printer, Clock::now()) > 0;
    });
}

} // namespace ListExport
