#pragma once

// The I01–I02 counts computed straight from the host tables, on an SQLite
// connection in Dentora's schema (the embedded file, or the Access file's
// snapshot), in one pass over the rows the answer needs: the period's visits
// from the date index, the codes' entries from the code index, the patients
// whose TAJ type is '1'. The result equals the row of indikator12Query run on
// the same connection; the indicator tests compare the two on hand-made,
// adversarial and generated practices. Over ODBC the Access text runs as
// before.

#include "indicators/QueryBlocks.h"

#include <optional>
#include <vector>

struct sqlite3;
class TUniQuery;

struct Indikator12Counts
{
    int N = 0; // filled teeth
    int R = 0; // root-canal treated after their last filling
    int E = 0; // extracted in the period
};

// The SQLite connection under the slot, brought up to date with the host file
// first; nullptr when the slot's backend has no snapshot (ODBC) or when direct
// figures are switched off.
sqlite3 *directConnection(TUniQuery *slot);

// Off: every figure runs its Access text (for benchmarks that compare both).
void setDirectFiguresEnabled(bool enabled);
bool directFiguresEnabled();

// Nothing when the connection's tables do not have the host schema's column
// types: the caller runs the Access text then. Throws DatabaseError when a read fails.
std::optional<Indikator12Counts> directIndikator12(sqlite3 *db, const IndicatorContext &ctx,
                                                   const Period &period);

// The I03 or I04 member's N and D (CareCountQuery with the empty tail and
// with DoneFilter). The month's visits come from an Access text run on the
// slot, the target group's and the care window's conditions as the blocks
// state them; the cares are looked up per patient of the month. Nothing where
// the direct path does not apply, and also where a care the window may hold
// has a date that is not one: the text then runs and decides.
struct CareCounts
{
    int N = 0;
    int D = 0;
};
std::optional<CareCounts> directCareCounts(TUniQuery *slot, CareKind kind, const IndicatorContext &ctx,
                                           const QString &lastMonth);

// The same for several periods at once (a trend's months): their visits and
// codes are read once, each period is counted from them.
std::optional<std::vector<Indikator12Counts>>
directIndikator12Months(sqlite3 *db, const IndicatorContext &ctx, const std::vector<Period> &periods);
