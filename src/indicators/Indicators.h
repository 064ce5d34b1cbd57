#pragma once

// The indicator figures of a group and a month, computed on the query slot the
// caller gives (the program's general slot, or a slot of another connection for
// work off the user-interface thread), and the texts the summaries show them
// with. Database errors are not caught here: they reach the caller as
// DatabaseError.

#include "indicators/Figures.h"
#include "indicators/QueryBlocks.h"

#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class TUniQuery;

// ---- I01–I02

struct Indikator12Figures
{
    int N = 0;                 // filled teeth
    int R = 0;                 // of them root-canal treated after their last filling
    int E = 0;                 // of them extracted in the period
    QString rootCanalPercent;  // "33,33"
    QString extractionPercent; // "0,00"
    int rootCanalBar = 0;
    int extractionBar = 0;
};

Indikator12Figures computeIndikator12(TUniQuery *slot, const IndicatorContext &ctx, int year, int month);

// The I01–I02 figures of several months from one reading of their periods;
// nothing where the connection does not allow it (then computeIndikator12 for
// each month).
std::optional<std::vector<Indikator12Figures>>
computeIndikator12Months(TUniQuery *slot, const IndicatorContext &ctx,
                         const std::vector<std::pair<int, int>> &months);

// The figures of the counts: percentages and bars.
Indikator12Figures indikator12FiguresOf(int N, int R, int E);

// ---- I03 and I04

// The I03 and I04 members of a group type: Fogko and Szures for 1, Barazda and
// Szures2 for any other.
CareKind i03Member(int groupType);
CareKind i04Member(int groupType);

struct CareFigures
{
    CareKind kind = CareKind::Fogko;
    int N = 0; // target group
    int D = 0; // of them with the care in the window
    QString percent;
    int bar = 0;
    TargetNeed target80;
    TargetNeed target90;
};

// targetGroupCounted, when given, hears N before the second query runs, so that
// a window can show it at once.
CareFigures computeCareMember(TUniQuery *slot, CareKind kind, const IndicatorContext &ctx, int year,
                              int month, const std::function<void(int)> &targetGroupCounted = {});

// H: screening interventions recorded with the children's code for patients
// 18 and over in the month.
int countMiscodedScreenings(TUniQuery *slot, const IndicatorContext &ctx, int year, int month);

// ---- texts of the I03 and I04 summaries

struct NeededTexts
{
    QString withoutNewText; // details label "- W db … (új ellátás nélkül)"
    QString withNewText;    // details label "- i db … (új ellátással)"
    QString mainCellText;   // main window's 80 % or 90 % cell, "W / i"
    QString mainCellHint;   // that cell's hint
};

// The details labels while the member runs: "- ??? db …".
NeededTexts waitingLabels(CareKind kind);

// What every window shows where a figure has no target group to be a share
// of (a future month, a group without a valid surgery code).
extern const QString NoDataText;

// targetPercent is 80 or 90.
NeededTexts neededLabels(CareKind kind, int targetPercent, const TargetNeed &need);

// Hint of both warning images, whatever H is.
QString miscodedWarningHint(int miscoded);
