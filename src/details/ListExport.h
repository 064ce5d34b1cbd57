#pragma once

// The ways a list of the details window leaves the window: a file (CSV, XLSX,
// PDF) asked for with a dialog, the printer, the clipboard.

#include "lists/ListTable.h"

#include <QDateTime>
#include <functional>

class QPrinter;
class QWidget;

namespace ListExport {

// Seams: the file dialog (returns "" when cancelled) and the print dialog
// (returns false when cancelled). Tests replace them.
extern std::function<QString(QWidget *parent, const QString &proposedPath, const QString &filter)>
    AskSaveFileName;
extern std::function<bool(QPrinter *printer, QWidget *parent)> ChoosePrinter;

// Where every save dialog of the program opens: the folder the logged-in user
// last saved to, else the user's documents, else the user's home; never the
// program's folder (a dialog given a folder that does not exist opens there).
QString defaultFolder();
// The folder of a file the user chose to save to, kept for the next dialog.
void rememberFolder(const QString &filePath);

// Asks for a file (proposing stem + extension), asks before replacing an
// existing one, writes it safely and reports a failure in a message box.
// Returns the path written, or "".
QString saveAs(QWidget *parent, const TableExport::Table &table, ExportFormat format, const QString &stem);

// The same for any writer: write(path) returns "" or the problem.
QString saveWith(QWidget *parent, ExportFormat format, const QString &stem,
                 const std::function<QString(const QString &path)> &write);

// Long work beside the window: work runs on a thread of its own while a
// progress window with "Mégse" shows (after showAfterMs); done then hears
// "" or work's problem (CancelledText when the user stopped it) on this thread.
void runWithProgress(QWidget *parent, const QString &label,
                     const std::function<QString(const TableExport::Progress &progress)> &work,
                     const std::function<void(const QString &problem)> &done, int showAfterMs = 0);

// saveAs for a long list: the file is written by runWithProgress, the table
// made there by makeTable. done hears the path written, or "" (no file asked
// for, or failed, a failure reported as saveAs does); stopped when the user
// stopped the writing ("Mégse", Escape), which then left no file.
void saveInBackground(QWidget *parent, const std::function<TableExport::Table()> &makeTable,
                      ExportFormat format, const QString &stem,
                      const std::function<void(const QString &path, bool stopped)> &done = {});
// print for a long list, the pages drawn by runWithProgress.
void printInBackground(QWidget *parent, const QString &docName,
                       const std::function<TableExport::Table()> &makeTable,
                       const std::function<void(bool printed)> &done = {});

// The rows makeTable gives onto the clipboard (TSV and an HTML table), the
// texts made by runWithProgress.
void copyInBackground(QWidget *parent, const std::function<TableExport::Table()> &makeTable,
                      const std::function<void(bool copied)> &done = {});

// Prints the table after the print dialog; false when cancelled.
bool print(QWidget *parent, const TableExport::Table &table);
// Any drawing: paint(printer) returns false when nothing could be drawn.
bool printPages(QWidget *parent, const QString &docName, const std::function<bool(QPrinter *)> &paint);

} // namespace ListExport
