#pragma once

#include <QString>
#include <cstdint>
#include <string_view>

struct sqlite3;

namespace accsql {

// Access date values as the embedded database carries them: days since
// 1899-12-30 (Access's day zero), whole days only.
namespace dates {

int64_t serialFromCivil(int64_t year, int month, int day);
int daysInMonth(int64_t year, int month);
void civilFromSerial(double serial, int &year, int &month, int &day);

// Reads "yyyy.mm.dd", "yyyy.mm.dd.", "yyyy-mm-dd" (also "yyyy/mm/dd" and the
// Hungarian short form "yyyy. mm. dd.") as a date. False for anything else,
// an impossible day included.
bool parseText(std::string_view text, double &serial);

// Reads the inside of an Access date literal #...#: "yyyy-mm-dd" or the US
// order "m/d/yyyy" that Access SQL uses.
bool parseLiteral(const QString &text, double &serial);

// Whether a date value lies in the years 100 to 9999, the dates Access has.
bool inRange(double serial);

// Access's DateSerial: months and days out of range roll over.
bool dateSerial(double year, double month, double day, double &serial);

// Whether a Format pattern uses only what the dialect supports (y, m and d
// runs and literal characters).
bool isSupportedFormat(const QString &pattern);
QString format(double serial, const QString &pattern);

} // namespace dates

// Registers the Access functions (acc_*) and the "access" collation.
void registerFunctions(sqlite3 *db);

// The intervals DateDiff and DateAdd accept here.
bool isSupportedInterval(const QString &interval);

} // namespace accsql
