#pragma once

// Writes the trend's table as CSV (UTF-8 with BOM, ";", CRLF, as spreadsheet
// programs set to Hungarian read it) or XLSX.

#include "indicators/trend/TrendFigures.h"

#include <QByteArray>

QByteArray trendCsv(const TrendTable &table);

// By the file's extension: ".xlsx" or anything else as CSV. False when the
// file cannot be written.
bool writeTrendTable(const QString &path, const TrendTable &table);
