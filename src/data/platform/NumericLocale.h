#pragma once

// Qt sets the C library's locale from the environment when the application
// object is made; under a Hungarian locale printf would then write "4,21",
// and libxlsxwriter would write such numbers into XLSX files, which Excel
// refuses. The program and every tool call this once Qt is up: numbers in
// files are written with a point, while Qt's own QLocale stays Hungarian.
namespace NumericLocale {
void useC();
}
