#pragma once

// The indicator definitions and the SQL blocks every indicator query is built
// from. Everything here is pure: the caller passes the group, the date format
// and the period, and gets back Access SQL texts.

#include <QDate>
#include <QString>
#include <QStringList>

// The current group and the date format, as the selection holds them (or a
// tool from its command line). The codes stay a list: each text that needs
// them quotes them itself.
struct IndicatorContext
{
    QStringList groupCodes; // the group's surgery codes; none without a group
    int groupType = 1;      // as without a current group
    int dateFormatMode = 0;

    // The codes an in-list holds: without a group the one empty code, which no
    // surgery has.
    QStringList surgeryCodes() const;
    QString groupCodeList() const; // GroupCodeList: "'01','02'", "''" without a group
};

// An SQL template and the values of its placeholders, kept apart until text()
// so that the order of the values can be checked. Clauses appended with <<
// join on a line break.
class SqlText
{
public:
    SqlText() = default;
    // Not explicit: a fixed clause is a template without values.
    SqlText(const QString &tmpl, const QStringList &args = {});

    SqlText &operator<<(const SqlText &clause);

    const QString &tmpl() const { return m_tmpl; }
    const QStringList &args() const { return m_args; }
    QString text() const; // formatSql of the template with its values

private:
    QString m_tmpl;
    QStringList m_args;
};

// ---- period

// Quoted month texts "'yyyy.mm.'": LastMonth is the given month, FirstMonth
// the month span − 1 months earlier.
struct Period
{
    QString FirstMonth;
    QString LastMonth;
};
Period periodRange(int year, int month, int span);

QString CutoverMonth(); // "'2023.01.'"

// The months of the I01–I02 period.
int indikator12Span(); // 24

// The first day of the earliest window any figure or list of the month reads
// visits from (the I01–I02 period, each care's look-back from the month's
// first visit): a visit dated before it changes nothing of that month.
QDate earliestVisitDay(int year, int month);
// The last day of the month: every window ends at a visit of the month, the
// I01–I02 period with it.
QDate latestVisitDay(int year, int month);

// From 2023 február on, the fillings of the whole period form the I01–I02
// cohort; up to 2023 január only those of FirstMonth.
bool fillingWindowSpansPeriod(const Period &period);
struct FillingWindow
{
    QString from;
    QString to;
};
FillingWindow fillingWindowOf(const Period &period);

// ---- the rules, as data: the Access texts and the direct counts are both
// made from these

// The codes of each set, compared with vegzettbeav.beavkod.
QStringList fillingCodeSet();
QStringList extractionCodeSet();
QStringList rootCanalCodeSet(int groupType); // TA107 only for GroupType 1
QStringList tartarRemovalCodeSet();
QStringList fissureSealingCodeSet();
QStringList adultScreeningCodeSet();
QStringList childScreeningCodeSet();

// Only patients of this TAJ type form the I01–I02 cohort.
QString cohortTajType(); // "1"
// The target group of I03 and I04 leaves out visits of this payment category
// and deleted patients.
QString excludedPayment(); // "7S"

// ---- code sets, as they stand inside an SQL in-list
QString FillingCodes();        // 'TA100', 'TA101', 'TA102', 'TA103'
QString ExtractionCodes();     // 'TA130', 'TB131'
QString TartarRemovalCodes();  // 'TA111', 'TA112'
QString FissureSealingCodes(); // 'TA190'
QString AdultScreeningCodes(); // " 'TA184', 'TA186' ", filled in whole
QString ChildScreeningCodes(); // 'TA185'
QString pregnancyCareCodes();  // 'TA184'
QString adultCheckUpCodes();   // 'TA186'
QString RootCanalCodes(int groupType);

// ---- expressions and blocks

QString DateExpr(const QString &column, int dateFormatMode);

// The age in completed years of b.szuldatum on a day: day as a date, dayText
// as it stands left of the comparison with that year's birthday, year its year.
SqlText AgeOnDay(const SqlText &day, const QString &dayText, const SqlText &year, int dateFormatMode);

enum class AgeSide { Adult, Child };
// The age on the visit a.felvdatum, 18 and over or under 18.
SqlText AgeAtVisit(AgeSide side, int dateFormatMode);

// Patients of the month on one age side (aliased ja where used).
SqlText TargetGroupBlock(AgeSide side, const IndicatorContext &ctx, const QString &lastMonth);

// The four I03/I04 members; they differ only by their row of CareInstance.
enum class CareKind { Fogko, Barazda, Szures, Szures2 };
struct CareInstance
{
    CareKind kind;
    QString suffix;   // "Fogko", …: the name suffix of the member and its controls
    QString activity; // 'fogkő-eltávolítás', … (quoted, as it stands in the SQL)
    QString dateAlias;
    QStringList codes; // the care's codes
    // Szures's block holds "(%s)", filled with the screening codes the caller
    // gives (AdultScreeningCodes for the figures); the others their codes.
    bool codesFilledIn;
    int days;
    AgeSide side;
    int span; // asked of the period; only LastMonth is used
};
const CareInstance &careOf(CareKind kind);

// The code list of the care block xb: "('TA111', 'TA112')", "(%s)" for Szures.
QString careCodeList(const CareInstance &care);

// The month's visits of the group, each with its patient's TAJ, its date, and
// whether it is on the age side (korcsoport, block xa) and whether the target
// group's further conditions hold for it (celcsoport, block ja): what the
// direct count of the I03 and I04 members reads its visits from.
SqlText monthVisitsQuery(AgeSide side, const IndicatorContext &ctx, const QString &lastMonth);

// Patients of the month with the care inside the window (aliased jb where
// used). screeningCodes fills the code list of Szures and is ignored otherwise.
SqlText CareWindowBlock(CareKind kind, const IndicatorContext &ctx, const QString &lastMonth,
                        const QString &screeningCodes = AdultScreeningCodes());

QString DoneFilter(); // "where jb.tevekenyseg <> '' "

// The target group still without the care in the window, with the age on the
// last day of the month and the latest visit of the month. phoneColumn, a
// checked column name of betegtorzs or "", adds telefon1.
SqlText missingListQuery(CareKind kind, const IndicatorContext &ctx, const QString &lastMonth,
                         const QString &phoneColumn = QString(),
                         const QString &screeningCodes = AdultScreeningCodes());

// One row per target-group patient and qualifying care; tail is "" or DoneFilter().
SqlText CareListQuery(CareKind kind, const IndicatorContext &ctx, const QString &lastMonth,
                      const QString &tail, const QString &screeningCodes = AdultScreeningCodes());

// Distinct TAJ numbers of CareListQuery: N with the empty tail, D with DoneFilter.
SqlText CareCountQuery(CareKind kind, const IndicatorContext &ctx, const QString &lastMonth,
                       const QString &tail);

// ---- I01–I02 cohort

// Block ja: the filled teeth with their first root-canal treatment after the
// last filling. Placeholders: GroupCodeList, filling from, filling to,
// GroupCodeList, FirstMonth, LastMonth, RootCanalCodes.
SqlText filledTeethBlock(const IndicatorContext &ctx, const FillingWindow &filling, const Period &period);

// Block c: the first extraction of each tooth in the period. Placeholders:
// GroupCodeList, FirstMonth, LastMonth.
SqlText extractionBlock(const IndicatorContext &ctx, const Period &period);

// "from ( ja ) ja left join ( c ) c on …": the ten placeholders of the cohort.
SqlText filledTeethJoin(const IndicatorContext &ctx, const FillingWindow &filling, const Period &period);

// One row per filled tooth (aliased jb where used).
SqlText FillingCohortQuery(const IndicatorContext &ctx, const FillingWindow &filling, const Period &period);

// The I01–I02 summary row: tomes, gyoker, huzas.
SqlText indikator12Query(const IndicatorContext &ctx, const Period &period);

// The I01–I02 detail lists: one row per patient with "teeth-rootcanal-extraction",
// and one row per filled tooth with the tail "", rootCanalTail() or extractionTail().
SqlText indikator12StatusListQuery(const IndicatorContext &ctx, const Period &period);
SqlText indikator12ToothListQuery(const IndicatorContext &ctx, const Period &period, const QString &tail);
QString rootCanalTail();  // "where ja.datum_gyoker <> '' "
QString extractionTail(); // "where c.datum_huzas <> '' "

// ---- mis-coded screenings

// Screenings recorded with ChildScreeningCodes for patients 18 and over in the
// month, one row per intervention.
SqlText MiscodedScreeningQuery(const IndicatorContext &ctx, const QString &lastMonth);
SqlText miscodedScreeningCountQuery(const IndicatorContext &ctx, const QString &lastMonth);
