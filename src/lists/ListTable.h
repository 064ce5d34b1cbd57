#pragma once

// A list of the details window as a table of typed values, and that table
// written to a file without asking (the command-line tool's --output). Nothing
// here shows a window.

#include "lists/DetailLists.h"
#include "lists/TableExport.h"

#include <QString>

class TDataSource;
struct QueryResult;

// The cells of a list, typed by their column: TAJ numbers stay text, dates
// become dates, ages and tooth numbers numbers. Rows in the order shown.
TableExport::Table listTable(const TReszletekTable &columns, const TDataSource *rows);
// The same from a query result in its own order (the command-line tool).
TableExport::Table listTable(const TReszletekTable &columns, const QueryResult &rows);

enum class ExportFormat { Csv, Xlsx, Pdf };

namespace ListExport {

QString extension(ExportFormat format); // "csv"

// Writes without asking: the command-line tool's --output.
QString write(const TableExport::Table &table, ExportFormat format, const QString &path);

} // namespace ListExport
