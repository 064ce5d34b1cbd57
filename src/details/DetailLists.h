#pragma once

// The lists behind the figures: for every list kind its query, the slot it
// runs in, its columns and the texts that title it. The details window and
// pontar-report build lists through here, so both show the very same rows.

#include "indicators/QueryBlocks.h"

#include <QString>
#include <QVector>

class TUniQuery;
class TdmAdat;

// One column of a list.
struct TReszletek
{
    QString F;  // result column shown
    qint32 W;   // width in pixels
    QString TC; // title
    Qt::Alignment A = Qt::AlignLeft;
    Qt::Alignment TA = Qt::AlignLeft;
};
using TReszletekTable = QVector<TReszletek>;

extern const TReszletekTable Oszlopok_Indikator12_Osszesites;
extern const TReszletekTable Oszlopok_Indikator12_Reszletes;
extern const TReszletekTable Oszlopok_Fogko_Reszletes;
extern const TReszletekTable Oszlopok_Szures_Reszletes;
extern const TReszletekTable Oszlopok_Barazda_Reszletes;
extern const TReszletekTable Oszlopok_Szures2_Reszletes;

// The list kinds, named after their radio buttons without the "rb".
enum class ListKind {
    Indikator12_Osszesites,
    Indikator12_Mind,
    Indikator12_Gyoker,
    Indikator12_Huzas,
    FogkoMind,
    FogkoFogko,
    SzuresMind,
    SzuresSzures,
    SzuresHibas,
    BarazdaMind,
    BarazdaBarazda,
    Szures2Mind,
    Szures2Szures,
};

QString ListKindName(ListKind kind);            // "FogkoMind"
bool ListKindFromName(const QString &name, ListKind *kind);
int ListPage(ListKind kind);                    // page of the details window
int ListSpan(ListKind kind);                    // asked of GetPeriodRange
const TReszletekTable &ListColumns(ListKind kind);
TUniQuery *ListSlot(ListKind kind, TdmAdat *dm);
bool IsStatusList(ListKind kind);               // titled " - összesítés"

// The period text above a list (month texts still quoted; the window drops the quotes).
QString ListPeriodText(ListKind kind, const Period &period);

// The Access SQL of a list. screeningCodes fills the care block of the adult
// screening lists.
QString ListQuery(ListKind kind, const IndicatorContext &ctx, const Period &period,
                  const QString &screeningCodes = AdultScreeningCodes());
