#pragma once

// The lists behind the figures: for every list kind its query, the slot it
// runs in, its columns and the texts that title it. The details window and
// pontar-report build lists through here, so both show the very same rows.

#include "indicators/Figures.h"
#include "indicators/QueryBlocks.h"

#include "data/HostBackend.h"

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
extern const TReszletekTable Oszlopok_Szures_Hibas;     // with the code each screening was recorded with
extern const TReszletekTable Oszlopok_Hianyzik;         // without the phone column
extern const TReszletekTable Oszlopok_Hianyzik_Telefon; // with it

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
    // Patients of the target group still without the care in the period.
    FogkoHianyzik,
    SzuresHianyzik,
    BarazdaHianyzik,
    Szures2Hianyzik,
};

QString listKindName(ListKind kind); // "FogkoMind"
bool listKindFromName(const QString &name, ListKind *kind);
// The one table of the list kinds: each kind's page, radio button, slot,
// columns and SQL block are read from it.
const QVector<ListKind> &listKinds();   // every kind
int listPage(ListKind kind);            // page of the details window
QString listRadioName(ListKind kind);   // "rbFogkoMind"
QString listCaptionName(ListKind kind); // "lFogkoMindCimke", the caption that checks the radio
int carePage(CareKind care);            // the page of an I03/I04 member
int listSpan(ListKind kind);            // asked of GetPeriodRange
const TReszletekTable &listColumns(ListKind kind, bool withPhone = false);
TUniQuery *listSlot(ListKind kind, TdmAdat *dm);
bool isStatusList(ListKind kind); // titled " - összesítés"
// What the list is, in the words of its radio's hint ("minden érintett fog"),
// and its title: the page's caption with that name.
QString listName(ListKind kind);
QString listTitle(ListKind kind, const QString &pageCaption);
// The patients of a list, by TAJ number (by name where a row has none): a
// patient with two cares or two teeth is one.
int listPatientCount(const QueryResult &rows);
// "431 sor, 428 páciens"; "428 sor" where every row is another patient.
QString listCountText(int rows, int patients);
bool isMissingList(ListKind kind);       // a "still missing" list
CareKind missingListCare(ListKind kind); // its indicator (for a missing list)

// "Fogko_hianyzik_2026_11": the file name an export proposes, without extension.
QString listFileStem(ListKind kind, int year, int month);

// The title line of a "still missing" list: how many of its patients still need
// the care for 80 % and for 90 % ("80 %-hoz még 12 kell, 90 %-hoz 16").
QString missingListTitle(const TargetNeed &need80, const TargetNeed &need90);

// The column of betegtorzs that [Recall] phone= in pontar-admin.ini names. The
// host's schema beyond what the program reads is not known, so the setting must
// be a plain column name, and the column must exist.
enum class PhoneSetting { Absent, Valid, NotAPlainName, NoSuchColumn };
struct PhoneColumn
{
    PhoneSetting state = PhoneSetting::Absent;
    QString column; // set only when Valid
};
bool isPlainColumnName(const QString &name);
// Throws nothing: a failed probe means the column is not there.
PhoneColumn recallPhoneColumn(TUniQuery *probe);

// The period text above a list (month texts still quoted; the window drops the quotes).
QString listPeriodText(ListKind kind, const Period &period);

// The Access SQL of a list. screeningCodes fills the care block of the adult
// screening lists.
// phoneColumn, a checked column name or "", adds telefon1 to a missing list.
QString listQuery(ListKind kind, const IndicatorContext &ctx, const Period &period,
                  const QString &screeningCodes = AdultScreeningCodes(),
                  const QString &phoneColumn = QString());
