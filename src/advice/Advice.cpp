#include "advice/Advice.h"

#include "data/Query.h"
#include "data/SqlText.h"
#include "indicators/QueryBlocks.h"

#include <QRegularExpression>

namespace {

const QString NL = QStringLiteral("\r\n");
const QString After = QStringLiteral(" után");
const QString FromToday = QStringLiteral("Mai naptól");
const QString NotPossible = QStringLiteral("Nem lehetséges");
const QString Anytime = QStringLiteral("Bármikor");
const QString NotFinanced = QStringLiteral("Nem finanszírozott");
const QString NoDate = QStringLiteral("-");

// ---- SQL texts, exactly as the host has always been asked
const QString NameSql = QStringLiteral("select nev from betegtorzs where taj = %s and not torolve");
const QString BirthSql = QStringLiteral("select szuldatum from betegtorzs where taj = %s and not torolve");
const QString StatusSql = QStringLiteral("select count(*) from betegtorzs where taj = %s and fog%d = '1' ");

// A code list of the indicators as the advice's texts write it: "('TA130', 'TB131')".
QString inList(const QString &codes)
{
    return QLatin1Char('(') + codes.trimmed() + QLatin1Char(')');
}

QString toothSql(const QString &codes)
{
    return QStringLiteral(" select max(ab.felvdatum) as datum_tomes from  (  \tbetegtorzs aa  left join  "
                          "\teset ab on aa.azonosito = ab.betegid  )  left join  \tvegzettbeav ac on "
                          "ab.esetid = ac.esetid  where ab.rendelokod in (%s) and aa.taj = %s and "
                          "ac.fogszam = %s  and ac.beavkod in ") +
           codes;
}

QString lastCareSql(const QString &alias, const QString &codes)
{
    return QStringLiteral(" select max(ab.felvdatum) as ") + alias +
           QStringLiteral(" from  (  \tbetegtorzs aa  left join  \teset ab on aa.azonosito = ab.betegid  "
                          ")  left join  \tvegzettbeav ac on ab.esetid = ac.esetid  where ab.rendelokod "
                          "in (%s) and aa.taj = %s  and ac.beavkod in ") +
           codes + QStringLiteral(" and ab.terites not in ('7S')");
}

const QString PregnancySql =
    QStringLiteral(
        " select max(ab.felvdatum) as datum_szures from  (  \tbetegtorzs aa  left join  \teset ab on "
        "aa.azonosito = ab.betegid  )  left join  \tvegzettbeav ac on ab.esetid = ac.esetid  where "
        "ab.rendelokod in (%s) and aa.taj = %s and ab.felvdatum %s %s  and ac.beavkod in ") +
    inList(pregnancyCareCodes()) + QStringLiteral(" and ab.terites not in ('7S')");

// ---- prevention texts
const QString HintTartar = QStringLiteral(
    "Javasolt fogkő-eltávolítás: mai naptól\r\nHa a fogkő-eltávolítást elvégzi, az pozitívan "
    "befolyásolja\r\naz I03 indikátor eredményét ebben a hónapban és a következő\r\n6 hónapban.");
const QString HintSealing = QStringLiteral(
    "Javasolt barázdazárás: mai naptól\r\nHa a barázdazárást elvégzi, az pozitívan befolyásolja az "
    "I03 indikátor\r\neredményét ebben a hónapban és a következő 12 hónapban.");

struct ScreeningTexts
{
    int months;
    QString suggested; // HS
    QString limit;     // HW
    QString pregnancy; // HP
};

const ScreeningTexts AdultScreening{
    12,
    QStringLiteral("Javasolt szűrés: mai naptól\r\nHa a szűrést elvégzi, az pozitívan befolyásolja az "
                   "I04 indikátor\r\neredményét ebben a hónapban és a következő 12 hónapban."),
    QStringLiteral("Az időkorlát miatt szűrés 12 hónap alatt egyszer végezhető."),
    QStringLiteral("Javasolt szűrés: mai naptól\r\nAz időkorlát miatt várandósgondozás 9 hónap alatt "
                   "kétszer végezhető.\r\nAz utolsó várandósgondozás dátuma: ")};
const ScreeningTexts ChildScreening{
    6,
    QStringLiteral("Javasolt szűrés: mai naptól\r\nHa a szűrést elvégzi, az pozitívan befolyásolja az "
                   "I04 indikátor\r\neredményét ebben a hónapban és a következő 6 hónapban."),
    QStringLiteral("Az időkorlát miatt szűrés 6 hónap alatt egyszer végezhető."),
    QStringLiteral("Javasolt várandósgondozás: mai naptól\r\nAz időkorlát miatt várandósgondozás 9 "
                   "hónap alatt kétszer végezhető.\r\nAz utolsó várandósgondozás dátuma: ")};

QString dateBefore(const QDate &today, int months)
{
    return dateToText(addMonthsToDate(today, -months));
}

} // namespace

// ---- date texts

DateConversionError::DateConversionError(const QString &dateText)
    : std::runtime_error("date conversion"), m_dateText(dateText)
{
}

QString DateConversionError::message() const
{
    return QStringLiteral("'") + m_dateText + QStringLiteral("' nem érvényes dátum.");
}

const QString DateConversionTitle = QStringLiteral("Hiba");

QString dateToText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy.MM.dd."));
}

QString AddYearsToDateText(const QString &dateText, int years)
{
    QString digits = dateText;
    digits.remove(QLatin1Char('-')).remove(QLatin1Char('.'));
    bool ok = false;
    const int year = digits.left(4).toInt(&ok, 10);
    if (!ok)
        throw DateConversionError(dateText);
    if (digits.mid(4, 4) == QLatin1String("0229"))
        return QStringLiteral("%1.02.28.").arg(year + years, 4, 10, QLatin1Char('0'));
    return QString::number(year + years) + QLatin1Char('.') + digits.mid(4, 2) + QLatin1Char('.') +
           digits.mid(6, 2) + QLatin1Char('.');
}

QDate parseDateText(const QString &dateText)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,4})[.-](\\d{1,2})[.-](\\d{1,2})\\.?$"));
    const QRegularExpressionMatch m = pattern.match(dateText.trimmed());
    if (m.hasMatch()) {
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (date.isValid())
            return date;
    }
    throw DateConversionError(dateText);
}

QDate addMonthsToDate(const QDate &date, int months)
{
    // QDate already moves a missing day back to the month's last one.
    return date.addMonths(months);
}

QString addMonthsToDateText(const QString &dateText, int months)
{
    return dateToText(addMonthsToDate(parseDateText(dateText), months));
}

int ageClassOf(const QString &birthDate, const QDate &today)
{
    return AddYearsToDateText(birthDate, 18) > dateToText(today) ? 2 : 1;
}

QString ageClassCaption(int ageClass)
{
    if (ageClass == 1)
        return QStringLiteral("Fogkő-eltávolítás");
    if (ageClass == 2)
        return QStringLiteral("Barázdazárás");
    return QString();
}

// ---- teeth

QStringList toothNumbers()
{
    QStringList teeth;
    for (int quadrant = 1; quadrant <= 8; ++quadrant) {
        const int last = quadrant <= 4 ? 8 : 5;
        for (int i = 1; i <= last; ++i)
            teeth << QString::number(quadrant * 10 + i);
    }
    return teeth;
}

int ToothStatusColumn(const QString &tooth, int quadrantOrder)
{
    static const QRegularExpression permanent(QStringLiteral("^[1-4][1-8]$"));
    if (!permanent.match(tooth).hasMatch())
        return 0;
    const int quadrant = tooth.at(0).digitValue();
    const int i = tooth.at(1).digitValue();
    // Upper row first; each row starts at the back tooth of its first
    // quadrant, and the order says which upper quadrant comes first.
    const bool q1First = quadrantOrder == 0;
    const int firstUpper = q1First ? 1 : 2;
    const int firstLower = q1First ? 4 : 3;
    if (quadrant == firstUpper)
        return 9 - i;
    if (quadrant <= 2)
        return 8 + i;
    if (quadrant == firstLower)
        return 25 - i;
    return 24 + i;
}

// ---- advice

ToothAdvice rootCanalAndExtractionAdvice(const QString &tooth, const ToothRecords &records,
                                         const QDate &today)
{
    const QString &F = records.filling;
    const QString &R = records.rootCanal;
    const QString &X = records.extraction;
    const QString &T = tooth;
    const QString toothIs = QStringLiteral("A(z) ") + T;
    const QString lastFilling = QStringLiteral("Utolsó tömés dátuma: ") + F;
    const QString lastRootCanal = QStringLiteral("Utolsó gyökérkezelés dátuma: ") + R;
    const QString tooOld = QStringLiteral("mert a fogat túl régen (több mint 24 hónapja) tömték be.");
    const QString neverFilled = QStringLiteral("mert a fogat még soha nem tömték be.");
    const QString rootCanalNoEffect =
        toothIs + QStringLiteral(" fog gyökérkezelése nem befolyásolja az I01 indikátor eredményét, ");
    const QString rootCanalAgainNoEffect =
        toothIs +
        QStringLiteral(" fog ismételt gyökérkezelése nem befolyásolja az I01 indikátor eredményét, ");
    const QString extractionNoEffect =
        toothIs + QStringLiteral(" fog eltávolítása nem befolyásolja az I02 indikátor eredményét, ");

    ToothAdvice a;
    AdviceRow &r1 = a.rootCanal;
    AdviceRow &r2 = a.extraction;
    if (!X.isEmpty()) {
        a.adviceCase = 1;
        r1 = {NotPossible, NoDate,
              toothIs + QStringLiteral(" fogat már kihúzták, gyökérkezelése nem lehetséges!") + NL +
                  QStringLiteral("Fogeltávolítás dátuma: ") + X};
        r2 = {NotPossible, NoDate,
              toothIs + QStringLiteral(" fogat már kihúzták, eltávolítása nem lehetséges!") + NL +
                  QStringLiteral("Fogeltávolítás dátuma: ") + X};
        return a;
    }
    if (records.statusCount != QLatin1String("0")) {
        a.adviceCase = 2;
        const QString missing =
            QStringLiteral("A fogstátusz szerint a(z) ") + T + QStringLiteral(" fog hiányzik, ");
        r1 = {NotPossible, NoDate, missing + QStringLiteral("gyökérkezelése nem lehetséges!")};
        r2 = {NotPossible, NoDate, missing + QStringLiteral("eltávolítása nem lehetséges!")};
        return a;
    }
    if (F.isEmpty()) {
        if (!R.isEmpty()) {
            a.adviceCase = 8;
            r1 = {Anytime, NoDate, rootCanalAgainNoEffect + NL + neverFilled + NL + lastRootCanal};
            r2 = {Anytime, NoDate, extractionNoEffect + NL + neverFilled + NL + lastRootCanal};
        } else {
            a.adviceCase = 9;
            r1 = {Anytime, NoDate, rootCanalNoEffect + NL + neverFilled};
            r2 = {Anytime, NoDate, extractionNoEffect + NL + neverFilled};
        }
        return a;
    }

    const QString L = AddYearsToDateText(dateToText(today), -2);
    if (F < L) {
        if (!R.isEmpty()) {
            a.adviceCase = 3;
            r1 = {Anytime, F, rootCanalAgainNoEffect + NL + tooOld + NL + lastFilling + NL + lastRootCanal};
            r2 = {Anytime, F, extractionNoEffect + NL + tooOld + NL + lastFilling + NL + lastRootCanal};
        } else {
            a.adviceCase = 4;
            r1 = {Anytime, F, rootCanalNoEffect + NL + tooOld + NL + lastFilling};
            r2 = {Anytime, F, extractionNoEffect + NL + tooOld + NL + lastFilling};
        }
        return a;
    }

    const QString N2 = AddYearsToDateText(F, 2);
    const QString rootCanalAfter =
        QStringLiteral("Ha a(z) ") + T + QStringLiteral(" fog gyökérkezelésére ") + N2 +
        QStringLiteral(" után kerül sor, ") + NL +
        QStringLiteral("az már nem befolyásolja negatívan az I01 indikátor eredményét.") + NL + lastFilling;
    const QString extractionAfter =
        QStringLiteral("Ha a(z) ") + T + QStringLiteral(" fog eltávolítására ") + N2 +
        QStringLiteral(" után kerül sor, ") + NL +
        QStringLiteral("az már nem befolyásolja negatívan az I02 indikátor eredményét.") + NL + lastFilling;
    if (R.isEmpty()) {
        a.adviceCase = 5;
        r1 = {N2 + After, F, rootCanalAfter};
        r2 = {N2 + After, F, extractionAfter};
    } else if (F > R) {
        a.adviceCase = 6;
        r1 = {N2 + After, F, rootCanalAfter + NL + lastRootCanal};
        r2 = {N2 + After, F, extractionAfter + NL + lastRootCanal};
    } else {
        a.adviceCase = 7;
        r1 = {Anytime, F,
              rootCanalNoEffect + NL +
                  QStringLiteral("mivel a fog tömését követően történt gyökérkezelés ugyanezen a fogon ") +
                  NL + QStringLiteral("az elmúlt 24 hónapban.") + NL + lastFilling + NL + lastRootCanal};
        r2 = {N2 + After, F, extractionAfter + NL + lastRootCanal};
    }
    return a;
}

RowAdvice treatmentAdvice(int ageClass, const QString &treatment, const QDate &today)
{
    const bool adult = ageClass == 1;
    const int months = adult ? 6 : 12;
    const QString &suggested = adult ? HintTartar : HintSealing;
    const QString last = adult ? QStringLiteral("Az utolsó fogkő-eltávolítás dátuma: ")
                               : QStringLiteral("Az utolsó barázdazárás dátuma: ");
    const QString limit =
        adult ? QStringLiteral("Az időkorlát miatt fogkő-eltávolítás 6 hónap alatt egyszer végezhető.")
              : QStringLiteral("Az időkorlát miatt barázdazárás 12 hónap alatt egyszer végezhető.");

    if (treatment.isEmpty())
        return {1, {FromToday, NoDate, suggested}};
    if (treatment < dateBefore(today, months))
        return {2, {FromToday, treatment, suggested + QStringLiteral("\r\n") + last + treatment}};
    return {3, {addMonthsToDateText(treatment, months) + After, treatment, last + treatment + NL + limit}};
}

RowAdvice screeningAdvice(int ageClass, const PreventionRecords &records, const QDate &today)
{
    const ScreeningTexts &t = ageClass == 1 ? AdultScreening : ChildScreening;
    const QString &Q = records.screening;
    const QString &P = records.pregnancy;
    const QString &PP = records.previousPregnancy;
    const QString lastScreening = QStringLiteral("Az utolsó szűrés dátuma: ");

    if (P.isEmpty()) {
        if (Q.isEmpty())
            return {1, {FromToday, NoDate, t.suggested}};
        if (Q < dateBefore(today, t.months))
            return {2, {FromToday, Q, t.suggested + QStringLiteral("\r\n") + lastScreening + Q}};
        return {3, {addMonthsToDateText(Q, t.months) + After, Q, lastScreening + Q + NL + t.limit}};
    }
    if (Q.isEmpty() || !(Q > P)) {
        if (PP.isEmpty())
            return {4, {FromToday, P, t.pregnancy + P}};
        return {5,
                {NotFinanced, P,
                 QStringLiteral("Az időkorlát miatt várandósgondozás 9 hónap alatt kétszer végezhető.\r\n"
                                "Az utolsó előtti várandósgondozás dátuma: ") +
                     PP + NL + QStringLiteral("Az utolsó várandósgondozás dátuma: ") + P}};
    }
    return {6, {addMonthsToDateText(Q, t.months) + After, Q, lastScreening + Q + NL + t.limit}};
}

// ---- queries

QString queryPatientName(TUniQuery *slot, const QString &taj)
{
    return scalarText(slot, formatSql(NameSql, {QuoteText(taj)}));
}

QString queryBirthDate(TUniQuery *slot, const QString &taj)
{
    return scalarText(slot, formatSql(BirthSql, {QuoteText(taj)}));
}

ToothRecords queryToothRecords(TUniQuery *slot, const QString &groupCodeList, const QString &taj,
                               const QString &tooth, int quadrantOrder)
{
    ToothRecords records;
    const QStringList args{groupCodeList, QuoteText(taj), QuoteText(tooth)};
    // The advice looks for every root-canal code, the adults' set, whatever the group.
    records.filling = scalarText(slot, formatSql(toothSql(inList(FillingCodes())), args));
    records.rootCanal = scalarText(slot, formatSql(toothSql(inList(RootCanalCodes(1))), args));
    records.extraction = scalarText(slot, formatSql(toothSql(inList(ExtractionCodes())), args));
    const int column = ToothStatusColumn(tooth, quadrantOrder);
    if (records.extraction.isEmpty() && column > 0)
        records.statusCount =
            scalarText(slot, formatSql(StatusSql, {QuoteText(taj), QString::number(column)}));
    return records;
}

PreventionRecords queryPreventionRecords(TUniQuery *slot, int ageClass, const QString &groupCodeList,
                                         const QString &taj, const QDate &today)
{
    PreventionRecords records;
    const bool adult = ageClass == 1;
    const QStringList args{groupCodeList, QuoteText(taj)};
    const QString treatmentSql = lastCareSql(QStringLiteral("datum_fogko"),
                                             inList(adult ? TartarRemovalCodes() : FissureSealingCodes()));
    const QString screeningSql = lastCareSql(QStringLiteral("datum_szures"),
                                             inList(adult ? adultCheckUpCodes() : ChildScreeningCodes()));
    records.treatment = scalarText(slot, formatSql(treatmentSql, args));
    records.screening = scalarText(slot, formatSql(screeningSql, args));
    records.pregnancy = scalarText(
        slot,
        formatSql(PregnancySql, args + QStringList{QStringLiteral(">="), QuoteText(dateBefore(today, 9))}));
    if (!records.pregnancy.isEmpty())
        records.previousPregnancy = scalarText(
            slot,
            formatSql(PregnancySql, args + QStringList{QStringLiteral("<"), QuoteText(records.pregnancy)}));
    return records;
}
