#pragma once

#include "data/host/JetPages.h"

#include <string>

// The values of an Access file's rows as text, for pontar-mdb and for
// checking the reader against other readers of the same file. Every column
// type Access has: complex columns (attachments, multi-value fields) are rows
// of a hidden table and come out as "?complex".
namespace jet {

// One value as a field of tab-separated text (UTF-8): Null "\N"; Yes/No -1
// and 0; numbers in decimal, Single and Double as the shortest text that
// reads back the same; Currency with four decimals, Decimal with its scale;
// Date/Time as yyyy-mm-dd hh:mm:ss; text as escapedText; GUID in
// braces; OLE and binary as 0x and hex. Throws Damaged.
std::string valueText(PageSource &pages, const TableDef &table, const Column &column, const Field &field);

// A calculated column's definition has the type of its expression, not of
// the stored result; the table's properties (its catalog row's LvProp) name
// that one, and it becomes the column's type.
void applyResultTypes(TableDef &table, const std::vector<unsigned char> &properties);

// Text as a field of tab-separated text: tabField's escapes, NUL kept.
std::string escapedText(const QString &text);

} // namespace jet
