/*
 * Switches only the C library's number format, leaving its other locale categories alone.
 */
#include "data/platform/NumericLocale.h"

#include <clocale>

namespace NumericLocale {

void useC()
{
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace NumericLocale
