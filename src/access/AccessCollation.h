#pragma once

#include <string>
#include <string_view>

namespace accsql {

// Compares two UTF-8 texts as a Hungarian Access database does: without
// regard to case (accented capitals included), in Hungarian alphabetical order
// (cs after c, ö after o, a and á together before b), accents deciding only
// between otherwise equal texts. Two texts are equal exactly when they differ
// in case alone. This is the "access" collation of the embedded database.
int compareText(std::string_view a, std::string_view b);

// A key that two texts share exactly when compareText holds them equal: their
// case-folded characters (a letter-free text is its own key).
std::string equalityKey(std::string_view s);

} // namespace accsql
