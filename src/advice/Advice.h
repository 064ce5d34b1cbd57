#pragma once

// The patient advisor's arithmetic and texts: date texts, the tooth status
// column, the root-canal/extraction cases and the prevention cases. Nothing here
// touches a widget; the page and pontar-advice only write what these return.

#include <QDate>
#include <QString>
#include <QStringList>
#include <stdexcept>

class TUniQuery;

// A stored date text that cannot be read where the advice needs its value.
class DateConversionError : public std::runtime_error
{
public:
    explicit DateConversionError(const QString &dateText);
    QString dateText() const { return m_dateText; }
    QString message() const; // the text the user is shown

private:
    QString m_dateText;
};

// Title of the message box that reports a DateConversionError.
extern const QString DateConversionTitle;

// ---- date texts ("yyyy.mm.dd." as the program writes them)

QString dateToText(const QDate &date);

// Whole years added to a stored date text ('.' or '-' separated). 29 February
// always becomes 28 February; otherwise month and day are copied unchecked.
// Throws DateConversionError when the year is not a number.
QString AddYearsToDateText(const QString &dateText, int years);

// A stored date text read as year, month, day; throws DateConversionError.
QDate parseDateText(const QString &dateText);

// Calendar months added (or, negative, taken away); a day the target month
// lacks becomes its last day.
QDate addMonthsToDate(const QDate &date, int months);
QString addMonthsToDateText(const QString &dateText, int months); // throws DateConversionError

// 1 (adult) from the day of the 18th birthday on, 2 (child) before it.
int ageClassOf(const QString &birthDate, const QDate &today);

// Caption of row 3 for an age class; empty for any other value.
QString ageClassCaption(int ageClass);

// ---- teeth

// The 52 FDI numbers of the tooth list, in list order.
QStringList toothNumbers();

// The betegtorzs column fogN that holds the status of a permanent tooth under
// the quadrant order (0 "Q1, Q2", 1 "Q2, Q1"); 0 for a deciduous tooth or any
// other text.
int ToothStatusColumn(const QString &tooth, int quadrantOrder);

// ---- advice

struct AdviceRow
{
    QString caption;   // the value label
    QString reference; // the reference-date label
    QString hint;      // the value label's hint
};

// Last filling F, root-canal treatment R and extraction X of the tooth, and
// the status count S ("0" when the status was not read).
struct ToothRecords
{
    QString filling;
    QString rootCanal;
    QString extraction;
    QString statusCount = QStringLiteral("0");
};

struct ToothAdvice
{
    int adviceCase = 0;   // 1 to 9
    AdviceRow rootCanal;  // row 1
    AdviceRow extraction; // row 2
};

// Throws DateConversionError when the filling date is needed and unreadable.
ToothAdvice rootCanalAndExtractionAdvice(const QString &tooth, const ToothRecords &records,
                                         const QDate &today);

// Last tartar removal (adult) or fissure sealing (child), last screening Q,
// last pregnancy care within nine months P and the one before it PP.
struct PreventionRecords
{
    QString treatment;
    QString screening;
    QString pregnancy;
    QString previousPregnancy;
};

struct RowAdvice
{
    int adviceCase = 0;
    AdviceRow row;
};

// Row 3 (tartar removal for age class 1, fissure sealing for any other) and
// row 4 (screening). Both throw DateConversionError when a shift is needed of
// an unreadable date.
RowAdvice treatmentAdvice(int ageClass, const QString &treatment, const QDate &today);
RowAdvice screeningAdvice(int ageClass, const PreventionRecords &records, const QDate &today);

// ---- queries, each run on the given slot; a failed query throws QueryError

QString queryPatientName(TUniQuery *slot, const QString &taj);
QString queryBirthDate(TUniQuery *slot, const QString &taj);
ToothRecords queryToothRecords(TUniQuery *slot, const QString &groupCodeList, const QString &taj,
                               const QString &tooth, int quadrantOrder);
PreventionRecords queryPreventionRecords(TUniQuery *slot, int ageClass, const QString &groupCodeList,
                                         const QString &taj, const QDate &today);
