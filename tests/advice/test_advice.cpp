// The advisor's date texts, tooth columns and advice cases, without a window or
// a database.

#include "advice/Advice.h"

#include <QtTest>

namespace {
const QString NL = QStringLiteral("\r\n");
const QDate May15 = QDate(2023, 5, 15);

const QString HA = QStringLiteral(
    "Javasolt fogkő-eltávolítás: mai naptól\r\nHa a fogkő-eltávolítást elvégzi, az pozitívan befolyásolja\r\n"
    "az I03 indikátor eredményét ebben a hónapban és a következő\r\n6 hónapban.");
const QString HB = QStringLiteral(
    "Javasolt barázdazárás: mai naptól\r\nHa a barázdazárást elvégzi, az pozitívan befolyásolja az I03 "
    "indikátor\r\neredményét ebben a hónapban és a következő 12 hónapban.");
const QString HSAdult = QStringLiteral(
    "Javasolt szűrés: mai naptól\r\nHa a szűrést elvégzi, az pozitívan befolyásolja az I04 indikátor\r\n"
    "eredményét ebben a hónapban és a következő 12 hónapban.");
const QString HSChild = QStringLiteral(
    "Javasolt szűrés: mai naptól\r\nHa a szűrést elvégzi, az pozitívan befolyásolja az I04 indikátor\r\n"
    "eredményét ebben a hónapban és a következő 6 hónapban.");
const QString HWAdult = QStringLiteral("Az időkorlát miatt szűrés 12 hónap alatt egyszer végezhető.");
const QString HWChild = QStringLiteral("Az időkorlát miatt szűrés 6 hónap alatt egyszer végezhető.");
const QString HPAdult = QStringLiteral(
    "Javasolt szűrés: mai naptól\r\nAz időkorlát miatt várandósgondozás 9 hónap alatt kétszer végezhető.\r\n"
    "Az utolsó várandósgondozás dátuma: ");
const QString HPChild = QStringLiteral(
    "Javasolt várandósgondozás: mai naptól\r\nAz időkorlát miatt várandósgondozás 9 hónap alatt kétszer "
    "végezhető.\r\nAz utolsó várandósgondozás dátuma: ");
} // namespace

class TestAdvice : public QObject
{
    Q_OBJECT

private slots:
    void addYears_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("years");
        QTest::addColumn<QString>("expected");
        QTest::newRow("18th birthday") << "2005.06.10." << 18 << "2023.06.10.";
        QTest::newRow("ten characters") << "2005.06.10" << 18 << "2023.06.10.";
        QTest::newRow("29 February, 18 years") << "2004.02.29." << 18 << "2022.02.28.";
        QTest::newRow("29 February, 2 years") << "2004.02.29." << 2 << "2006.02.28.";
        QTest::newRow("29 February, 4 years is still 28") << "2004.02.29." << 4 << "2008.02.28.";
        QTest::newRow("dashes, minus 2") << "2021-05-03" << -2 << "2019.05.03.";
        QTest::newRow("today minus 2") << "2023.05.15." << -2 << "2021.05.15.";
        QTest::newRow("month and day copied unchecked") << "2020.13.45." << 1 << "2021.13.45.";
    }
    void addYears()
    {
        QFETCH(QString, date);
        QFETCH(int, years);
        QFETCH(QString, expected);
        QCOMPARE(AddYearsToDateText(date, years), expected);
    }

    void addMonths_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("months");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "2022.11.15." << 6 << "2023.05.15.";
        QTest::newRow("31 August + 6") << "2022.08.31." << 6 << "2023.02.28.";
        QTest::newRow("31 August + 6, leap year") << "2023.08.31." << 6 << "2024.02.29.";
        QTest::newRow("29 February + 12") << "2024.02.29." << 12 << "2025.02.28.";
        QTest::newRow("31 May - 6") << "2023.05.31." << -6 << "2022.11.30.";
        QTest::newRow("ten characters") << "2022.08.31" << 12 << "2023.08.31.";
        QTest::newRow("dashes") << "2022-08-31" << 6 << "2023.02.28.";
    }
    void addMonths()
    {
        QFETCH(QString, date);
        QFETCH(int, months);
        QFETCH(QString, expected);
        QCOMPARE(addMonthsToDateText(date, months), expected);
    }

    void unreadableDates_data()
    {
        QTest::addColumn<QString>("date");
        QTest::newRow("empty") << "";
        QTest::newRow("letters") << "abcd.ef.gh.";
        QTest::newRow("30 February") << "2023.02.30.";
        QTest::newRow("month 13") << "2023.13.01.";
        QTest::newRow("no day") << "2023.05";
    }
    void unreadableDates()
    {
        QFETCH(QString, date);
        QVERIFY_THROWS_EXCEPTION(DateConversionError, addMonthsToDateText(date, 6));
    }

    void unreadableYear()
    {
        QVERIFY_THROWS_EXCEPTION(DateConversionError, AddYearsToDateText(QStringLiteral("abcd.06.10."), 18));
        try {
            AddYearsToDateText(QStringLiteral("abcd.06.10."), 18);
        } catch (const DateConversionError &e) {
            QCOMPARE(e.message(), QStringLiteral("'abcd.06.10.' nem érvényes dátum."));
        }
    }

    void ageClass_data()
    {
        QTest::addColumn<QString>("birth");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("expected");
        QTest::newRow("day before the 18th birthday") << "2005.06.10." << QDate(2023, 6, 9) << 2;
        QTest::newRow("18th birthday") << "2005.06.10." << QDate(2023, 6, 10) << 1;
        QTest::newRow("29 February, 27 February") << "2004.02.29." << QDate(2022, 2, 27) << 2;
        QTest::newRow("29 February, 28 February") << "2004.02.29." << QDate(2022, 2, 28) << 1;
        QTest::newRow("dashes") << "2005-06-10" << QDate(2023, 6, 10) << 1;
        QTest::newRow("ten characters") << "2005.06.10" << QDate(2023, 6, 9) << 2;
    }
    void ageClass()
    {
        QFETCH(QString, birth);
        QFETCH(QDate, today);
        QFETCH(int, expected);
        QCOMPARE(ageClassOf(birth, today), expected);
        QCOMPARE(ageClassCaption(expected),
                 expected == 1 ? QStringLiteral("Fogkő-eltávolítás") : QStringLiteral("Barázdazárás"));
    }

    void toothNumberOrder()
    {
        const QStringList teeth = toothNumbers();
        QCOMPARE(teeth.size(), 52);
        QCOMPARE(teeth.mid(0, 9), QStringList({"11", "12", "13", "14", "15", "16", "17", "18", "21"}));
        QCOMPARE(teeth.mid(30, 4), QStringList({"47", "48", "51", "52"}));
        QCOMPARE(teeth.mid(36, 3), QStringList({"55", "61", "62"}));
        QCOMPARE(teeth.constLast(), QStringLiteral("85"));
    }

    void toothStatusColumn_data()
    {
        QTest::addColumn<QString>("tooth");
        QTest::addColumn<int>("q1q2");
        QTest::addColumn<int>("q2q1");
        QTest::newRow("11") << "11" << 8 << 9;
        QTest::newRow("18") << "18" << 1 << 16;
        QTest::newRow("21") << "21" << 9 << 8;
        QTest::newRow("28") << "28" << 16 << 1;
        QTest::newRow("38") << "38" << 32 << 17;
        QTest::newRow("31") << "31" << 25 << 24;
        QTest::newRow("41") << "41" << 24 << 25;
        QTest::newRow("48") << "48" << 17 << 32;
        QTest::newRow("deciduous") << "55" << 0 << 0;
        QTest::newRow("no such tooth") << "19" << 0 << 0;
        QTest::newRow("empty") << "" << 0 << 0;
    }
    void toothStatusColumn()
    {
        QFETCH(QString, tooth);
        QFETCH(int, q1q2);
        QFETCH(int, q2q1);
        QCOMPARE(ToothStatusColumn(tooth, 0), q1q2);
        QCOMPARE(ToothStatusColumn(tooth, 1), q2q1);
    }

    void rootCanalAndExtraction_data()
    {
        QTest::addColumn<QString>("tooth");
        QTest::addColumn<QString>("F");
        QTest::addColumn<QString>("R");
        QTest::addColumn<QString>("X");
        QTest::addColumn<QString>("S");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("adviceCase");
        QTest::addColumn<QString>("caption1");
        QTest::addColumn<QString>("caption2");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("hint1");
        QTest::addColumn<QString>("hint2");

        const QString no = QStringLiteral("Nem lehetséges");
        const QString any = QStringLiteral("Bármikor");
        QTest::newRow("1 extraction overrides a recent filling")
            << "11"
            << "2023.01.10."
            << ""
            << "2023.03.01."
            << "0" << May15 << 1 << no << no << "-"
            << "A(z) 11 fogat már kihúzták, gyökérkezelése nem lehetséges!\r\nFogeltávolítás dátuma: "
               "2023.03.01."
            << "A(z) 11 fogat már kihúzták, eltávolítása nem lehetséges!\r\nFogeltávolítás dátuma: "
               "2023.03.01.";
        QTest::newRow("2 missing by the status")
            << "36"
            << "2022.01.01."
            << ""
            << ""
            << "1" << May15 << 2 << no << no << "-"
            << "A fogstátusz szerint a(z) 36 fog hiányzik, gyökérkezelése nem lehetséges!"
            << "A fogstátusz szerint a(z) 36 fog hiányzik, eltávolítása nem lehetséges!";
        QTest::newRow("3 old filling, root canal since")
            << "11"
            << "2020.01.10."
            << "2020.06.01."
            << ""
            << "0" << May15 << 3 << any << any << "2020.01.10."
            << "A(z) 11 fog ismételt gyökérkezelése nem befolyásolja az I01 indikátor eredményét, \r\nmert a "
               "fogat "
               "túl régen (több mint 24 hónapja) tömték be.\r\nUtolsó tömés dátuma: 2020.01.10.\r\nUtolsó "
               "gyökérkezelés dátuma: 2020.06.01."
            << "A(z) 11 fog eltávolítása nem befolyásolja az I02 indikátor eredményét, \r\nmert a fogat túl "
               "régen "
               "(több mint 24 hónapja) tömték be.\r\nUtolsó tömés dátuma: 2020.01.10.\r\nUtolsó "
               "gyökérkezelés "
               "dátuma: 2020.06.01.";
        QTest::newRow("4 filling two years and a day ago")
            << "11"
            << "2021.05.14."
            << ""
            << ""
            << "0" << May15 << 4 << any << any << "2021.05.14."
            << "A(z) 11 fog gyökérkezelése nem befolyásolja az I01 indikátor eredményét, \r\nmert a fogat "
               "túl "
               "régen (több mint 24 hónapja) tömték be.\r\nUtolsó tömés dátuma: 2021.05.14."
            << "A(z) 11 fog eltávolítása nem befolyásolja az I02 indikátor eredményét, \r\nmert a fogat túl "
               "régen "
               "(több mint 24 hónapja) tömték be.\r\nUtolsó tömés dátuma: 2021.05.14.";
        // Ten characters sort before the eleven of L: the same day counts as older.
        QTest::newRow("4 ten-character filling exactly two years ago")
            << "11"
            << "2021.05.15"
            << ""
            << ""
            << "0" << May15 << 4 << any << any << "2021.05.15"
            << "A(z) 11 fog gyökérkezelése nem befolyásolja az I01 indikátor eredményét, \r\nmert a fogat "
               "túl "
               "régen (több mint 24 hónapja) tömték be.\r\nUtolsó tömés dátuma: 2021.05.15"
            << "A(z) 11 fog eltávolítása nem befolyásolja az I02 indikátor eredményét, \r\nmert a fogat túl "
               "régen "
               "(több mint 24 hónapja) tömték be.\r\nUtolsó tömés dátuma: 2021.05.15";
        QTest::newRow("5 filling exactly two years ago")
            << "11"
            << "2021.05.15."
            << ""
            << ""
            << "0" << May15 << 5 << "2023.05.15. után"
            << "2023.05.15. után"
            << "2021.05.15."
            << "Ha a(z) 11 fog gyökérkezelésére 2023.05.15. után kerül sor, \r\naz már nem befolyásolja "
               "negatívan "
               "az I01 indikátor eredményét.\r\nUtolsó tömés dátuma: 2021.05.15."
            << "Ha a(z) 11 fog eltávolítására 2023.05.15. után kerül sor, \r\naz már nem befolyásolja "
               "negatívan az "
               "I02 indikátor eredményét.\r\nUtolsó tömés dátuma: 2021.05.15.";
        QTest::newRow("5 filling on 29 February")
            << "24"
            << "2024.02.29."
            << ""
            << ""
            << "0" << QDate(2024, 5, 15) << 5 << "2026.02.28. után"
            << "2026.02.28. után"
            << "2024.02.29."
            << "Ha a(z) 24 fog gyökérkezelésére 2026.02.28. után kerül sor, \r\naz már nem befolyásolja "
               "negatívan "
               "az I01 indikátor eredményét.\r\nUtolsó tömés dátuma: 2024.02.29."
            << "Ha a(z) 24 fog eltávolítására 2026.02.28. után kerül sor, \r\naz már nem befolyásolja "
               "negatívan az "
               "I02 indikátor eredményét.\r\nUtolsó tömés dátuma: 2024.02.29.";
        QTest::newRow("6 recent filling after a root canal")
            << "11"
            << "2022.03.01."
            << "2021.12.01."
            << ""
            << "0" << May15 << 6 << "2024.03.01. után"
            << "2024.03.01. után"
            << "2022.03.01."
            << "Ha a(z) 11 fog gyökérkezelésére 2024.03.01. után kerül sor, \r\naz már nem befolyásolja "
               "negatívan "
               "az I01 indikátor eredményét.\r\nUtolsó tömés dátuma: 2022.03.01.\r\nUtolsó gyökérkezelés "
               "dátuma: "
               "2021.12.01."
            << "Ha a(z) 11 fog eltávolítására 2024.03.01. után kerül sor, \r\naz már nem befolyásolja "
               "negatívan az "
               "I02 indikátor eredményét.\r\nUtolsó tömés dátuma: 2022.03.01.\r\nUtolsó gyökérkezelés "
               "dátuma: "
               "2021.12.01.";
        QTest::newRow("7 root canal on the filling's day")
            << "11"
            << "2022.03.01."
            << "2022.03.01."
            << ""
            << "0" << May15 << 7 << any << "2024.03.01. után"
            << "2022.03.01."
            << "A(z) 11 fog gyökérkezelése nem befolyásolja az I01 indikátor eredményét, \r\nmivel a fog "
               "tömését "
               "követően történt gyökérkezelés ugyanezen a fogon \r\naz elmúlt 24 hónapban.\r\nUtolsó tömés "
               "dátuma: 2022.03.01.\r\nUtolsó gyökérkezelés dátuma: 2022.03.01."
            << "Ha a(z) 11 fog eltávolítására 2024.03.01. után kerül sor, \r\naz már nem befolyásolja "
               "negatívan az "
               "I02 indikátor eredményét.\r\nUtolsó tömés dátuma: 2022.03.01.\r\nUtolsó gyökérkezelés "
               "dátuma: "
               "2022.03.01.";
        QTest::newRow("8 root canal, never filled")
            << "11"
            << ""
            << "2019.04.01."
            << ""
            << "0" << May15 << 8 << any << any << "-"
            << "A(z) 11 fog ismételt gyökérkezelése nem befolyásolja az I01 indikátor eredményét, \r\nmert a "
               "fogat "
               "még soha nem tömték be.\r\nUtolsó gyökérkezelés dátuma: 2019.04.01."
            << "A(z) 11 fog eltávolítása nem befolyásolja az I02 indikátor eredményét, \r\nmert a fogat még "
               "soha "
               "nem tömték be.\r\nUtolsó gyökérkezelés dátuma: 2019.04.01.";
        QTest::newRow("9 nothing on record") << "55"
                                             << ""
                                             << ""
                                             << ""
                                             << "0" << May15 << 9 << any << any << "-"
                                             << "A(z) 55 fog gyökérkezelése nem befolyásolja az I01 "
                                                "indikátor eredményét, \r\nmert a fogat még soha "
                                                "nem tömték be."
                                             << "A(z) 55 fog eltávolítása nem befolyásolja az I02 indikátor "
                                                "eredményét, \r\nmert a fogat még soha "
                                                "nem tömték be.";
    }
    void rootCanalAndExtraction()
    {
        QFETCH(QString, tooth);
        QFETCH(QString, F);
        QFETCH(QString, R);
        QFETCH(QString, X);
        QFETCH(QString, S);
        QFETCH(QDate, today);
        ToothRecords records{F, R, X, S};
        const ToothAdvice a = rootCanalAndExtractionAdvice(tooth, records, today);
        QTEST(a.adviceCase, "adviceCase");
        QTEST(a.rootCanal.caption, "caption1");
        QTEST(a.extraction.caption, "caption2");
        QTEST(a.rootCanal.reference, "reference");
        QTEST(a.extraction.reference, "reference");
        QTEST(a.rootCanal.hint, "hint1");
        QTEST(a.extraction.hint, "hint2");
    }

    void unreadableFillingDate()
    {
        const ToothRecords records{QStringLiteral("xx22.03.01."), QString(), QString(), QStringLiteral("0")};
        QVERIFY_THROWS_EXCEPTION(DateConversionError,
                                 rootCanalAndExtractionAdvice(QStringLiteral("11"), records, May15));
    }

    void treatment_data()
    {
        QTest::addColumn<int>("ageClass");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("adviceCase");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("hint");

        const QString mai = QStringLiteral("Mai naptól");
        const QString tartarLimit =
            QStringLiteral("Az időkorlát miatt fogkő-eltávolítás 6 hónap alatt egyszer végezhető.");
        const QString sealingLimit =
            QStringLiteral("Az időkorlát miatt barázdazárás 12 hónap alatt egyszer végezhető.");
        QTest::newRow("adult, none") << 1 << "" << May15 << 1 << mai << "-" << HA;
        QTest::newRow("adult, 14 November 2022")
            << 1 << "2022.11.14." << May15 << 2 << mai << "2022.11.14."
            << HA + "\r\nAz utolsó fogkő-eltávolítás dátuma: 2022.11.14.";
        QTest::newRow("adult, 15 November 2022")
            << 1 << "2022.11.15." << May15 << 3 << "2023.05.15. után"
            << "2022.11.15."
            << "Az utolsó fogkő-eltávolítás dátuma: 2022.11.15." + NL + tartarLimit;
        QTest::newRow("adult, 31 August + 6")
            << 1 << "2022.08.31." << QDate(2023, 1, 10) << 3 << "2023.02.28. után"
            << "2022.08.31."
            << "Az utolsó fogkő-eltávolítás dátuma: 2022.08.31." + NL + tartarLimit;
        QTest::newRow("adult, 31 August + 6 into a leap year")
            << 1 << "2023.08.31." << QDate(2023, 12, 1) << 3 << "2024.02.29. után"
            << "2023.08.31."
            << "Az utolsó fogkő-eltávolítás dátuma: 2023.08.31." + NL + tartarLimit;
        QTest::newRow("adult, dashes") << 1 << "2023-01-10" << May15 << 3 << "2023.07.10. után"
                                       << "2023-01-10"
                                       << "Az utolsó fogkő-eltávolítás dátuma: 2023-01-10" + NL + tartarLimit;
        QTest::newRow("child, none") << 2 << "" << May15 << 1 << mai << "-" << HB;
        QTest::newRow("child, a year and a day ago")
            << 2 << "2022.05.14." << May15 << 2 << mai << "2022.05.14."
            << HB + "\r\nAz utolsó barázdazárás dátuma: 2022.05.14.";
        QTest::newRow("child, a year ago")
            << 2 << "2022.05.15." << May15 << 3 << "2023.05.15. után"
            << "2022.05.15."
            << "Az utolsó barázdazárás dátuma: 2022.05.15." + NL + sealingLimit;
        QTest::newRow("unknown age class is a child") << 0 << "" << May15 << 1 << mai << "-" << HB;
    }
    void treatment()
    {
        QFETCH(int, ageClass);
        QFETCH(QString, last);
        QFETCH(QDate, today);
        const RowAdvice a = treatmentAdvice(ageClass, last, today);
        QTEST(a.adviceCase, "adviceCase");
        QTEST(a.row.caption, "caption");
        QTEST(a.row.reference, "reference");
        QTEST(a.row.hint, "hint");
    }

    void screening_data()
    {
        QTest::addColumn<int>("ageClass");
        QTest::addColumn<QString>("Q");
        QTest::addColumn<QString>("P");
        QTest::addColumn<QString>("PP");
        QTest::addColumn<int>("adviceCase");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("hint");

        const QString mai = QStringLiteral("Mai naptól");
        const QString twice = QStringLiteral(
            "Az időkorlát miatt várandósgondozás 9 hónap alatt kétszer végezhető.\r\nAz utolsó előtti "
            "várandósgondozás dátuma: ");
        QTest::newRow("adult, none") << 1 << ""
                                     << ""
                                     << "" << 1 << mai << "-" << HSAdult;
        QTest::newRow("adult, a year and a day ago")
            << 1 << "2022.05.14."
            << ""
            << "" << 2 << mai << "2022.05.14." << HSAdult + "\r\nAz utolsó szűrés dátuma: 2022.05.14.";
        QTest::newRow("adult, three months ago") << 1 << "2023.02.15."
                                                 << ""
                                                 << "" << 3 << "2024.02.15. után"
                                                 << "2023.02.15."
                                                 << "Az utolsó szűrés dátuma: 2023.02.15." + NL + HWAdult;
        QTest::newRow("adult, pregnancy care only")
            << 1 << ""
            << "2023.01.10."
            << "" << 4 << mai << "2023.01.10." << HPAdult + "2023.01.10.";
        QTest::newRow("adult, screening and pregnancy care the same day")
            << 1 << "2023.01.10."
            << "2023.01.10."
            << "" << 4 << mai << "2023.01.10." << HPAdult + "2023.01.10.";
        QTest::newRow("adult, pregnancy care twice")
            << 1 << ""
            << "2023.01.10."
            << "2015.03.03." << 5 << "Nem finanszírozott"
            << "2023.01.10." << twice + "2015.03.03." + NL + "Az utolsó várandósgondozás dátuma: 2023.01.10.";
        QTest::newRow("adult, same day and an earlier pregnancy care")
            << 1 << "2023.01.10."
            << "2023.01.10."
            << "2022.12.01." << 5 << "Nem finanszírozott"
            << "2023.01.10." << twice + "2022.12.01." + NL + "Az utolsó várandósgondozás dátuma: 2023.01.10.";
        QTest::newRow("adult, screened after the pregnancy care")
            << 1 << "2023.02.01."
            << "2023.01.10."
            << "2015.03.03." << 6 << "2024.02.01. után"
            << "2023.02.01."
            << "Az utolsó szűrés dátuma: 2023.02.01." + NL + HWAdult;
        QTest::newRow("child, none") << 2 << ""
                                     << ""
                                     << "" << 1 << mai << "-" << HSChild;
        QTest::newRow("child, six months and a day ago")
            << 2 << "2022.11.14."
            << ""
            << "" << 2 << mai << "2022.11.14." << HSChild + "\r\nAz utolsó szűrés dátuma: 2022.11.14.";
        QTest::newRow("child, six months ago") << 2 << "2022.11.15."
                                               << ""
                                               << "" << 3 << "2023.05.15. után"
                                               << "2022.11.15."
                                               << "Az utolsó szűrés dátuma: 2022.11.15." + NL + HWChild;
        QTest::newRow("child, pregnancy care only")
            << 2 << ""
            << "2023.01.10."
            << "" << 4 << mai << "2023.01.10." << HPChild + "2023.01.10.";
        // Case 6 does not look at the limit: the date offered is already past.
        QTest::newRow("child, screened 8 months ago after the pregnancy care")
            << 2 << "2022.09.15."
            << "2022.09.01."
            << "" << 6 << "2023.03.15. után"
            << "2022.09.15."
            << "Az utolsó szűrés dátuma: 2022.09.15." + NL + HWChild;
    }
    void screening()
    {
        QFETCH(int, ageClass);
        QFETCH(QString, Q);
        QFETCH(QString, P);
        QFETCH(QString, PP);
        const RowAdvice a = screeningAdvice(ageClass, {QString(), Q, P, PP}, May15);
        QTEST(a.adviceCase, "adviceCase");
        QTEST(a.row.caption, "caption");
        QTEST(a.row.reference, "reference");
        QTEST(a.row.hint, "hint");
    }

    void unreadableScreeningDate()
    {
        QVERIFY_THROWS_EXCEPTION(
            DateConversionError,
            screeningAdvice(1, {QString(), QStringLiteral("2023.02.30."), QString(), QString()}, May15));
        // A date that needs no shift is only compared.
        QCOMPARE(screeningAdvice(1, {QString(), QStringLiteral("1999.99.99."), QString(), QString()}, May15)
                     .adviceCase,
                 2);
    }
};

QTEST_GUILESS_MAIN(TestAdvice)
#include "test_advice.moc"
