#include "data/SqlText.h"
#include "groups/GroupDefinition.h"

#include <QTest>

// Qt Test calls each slot once per row supplied by the slot of the same name plus _data, so the
// two names must stay in step.
class TestGroupDefinition : public QObject
{
    Q_OBJECT

private slots:
    void name_data();
    void name();
    void lookup_data();
    void lookup();
    void parse_data();
    void parse();
    void groupType_data();
    void groupType();
    void codeList_data();
    void codeList();
    void currentGroup_data();
    void currentGroup();
};

void TestGroupDefinition::name_data()
{
    QTest::addColumn<QString>("definition");
    QTest::addColumn<QString>("name");

    QTest::newRow("whole") << "Felnőtt rendelők,Felnőtt,01|02|05"
                           << "Felnőtt rendelők";
    QTest::newRow("blanks kept") << " A ,Vegyes,01"
                                 << " A ";
    QTest::newRow("name only") << "A"
                               << "A";
    QTest::newRow("empty name") << ",Felnőtt,01"
                                << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestGroupDefinition::name()
{
    // QFETCH finds a column by the variable's name and needs the same type as in addColumn, so
    // rename or retype both together.
    QFETCH(QString, definition);
    QFETCH(QString, name);
    QCOMPARE(groupNameOf(definition), name);
}

void TestGroupDefinition::lookup_data()
{
    QTest::addColumn<QStringList>("definitions");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");

    const QStringList aFirst{"A,Felnőtt,01", "BA,Gyermek,02"};
    const QStringList baFirst{"BA,Gyermek,02", "A,Felnőtt,01"};
    QTest::newRow("A before BA") << aFirst << "A" << 0;
    // With BA first, a plain search for the text "A," would already hit inside "BA,Gyermek,02" and
    // give 0; only a whole-name match gives 1.
    QTest::newRow("A after BA") << baFirst << "A" << 1;
    QTest::newRow("BA") << aFirst << "BA" << 1;
    QTest::newRow("name is a prefix only") << QStringList{"AB,Felnőtt,01"} << "A" << -1;
    QTest::newRow("case-sensitive") << aFirst << "a" << -1;
    // Gyermek is the type of entry 0 and the name of entry 1, so the expected 1 shows that only
    // the name field may match.
    QTest::newRow("named like a type word")
        << QStringList{"Felnőtt,Gyermek,01", "Gyermek,Felnőtt,02"} << "Gyermek" << 1;
    // An empty string also yields an empty name, yet index 1 is expected: entries that are wholly
    // empty must not match, even when the name sought is empty.
    QTest::newRow("deleted entry skipped") << QStringList{"", ",Vegyes,03"} << "" << 1;
    QTest::newRow("none") << aFirst << "C" << -1;
}

void TestGroupDefinition::lookup()
{
    QFETCH(QStringList, definitions);
    QFETCH(QString, name);
    QFETCH(int, index);
    QCOMPARE(findGroupDefinition(definitions, name), index);
}

void TestGroupDefinition::parse_data()
{
    QTest::addColumn<QString>("definition");
    QTest::addColumn<QStringList>("fields"); // name, type, codes

    QTest::newRow("three fields") << "Felnőtt A,Felnőtt,01|02"
                                  << QStringList{"Felnőtt A", "Felnőtt", "01|02"};
    // Only the first two commas separate fields; everything after them, further commas included,
    // belongs to the codes.
    QTest::newRow("commas in the codes") << "A,Vegyes,01,02" << QStringList{"A", "Vegyes", "01,02"};
    QTest::newRow("no codes") << "A,Gyermek" << QStringList{"A", "Gyermek", ""};
    QTest::newRow("empty codes") << "A,Gyermek," << QStringList{"A", "Gyermek", ""};
    QTest::newRow("name only") << "A" << QStringList{"A", "", ""};
    QTest::newRow("empty") << "" << QStringList{"", "", ""};
}

void TestGroupDefinition::parse()
{
    QFETCH(QString, definition);
    QFETCH(QStringList, fields);
    const GroupFields g = parseGroupDefinition(definition);
    // The parentheses around the braced list keep the preprocessor from taking its commas as
    // separators between macro arguments.
    QCOMPARE(QStringList({g.name, g.type, g.codes}), fields);
}

void TestGroupDefinition::groupType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("groupType");

    QTest::newRow("Felnőtt") << "Felnőtt" << 1;
    QTest::newRow("Vegyes") << "Vegyes" << 1;
    QTest::newRow("Gyermek") << "Gyermek" << 2;
    // Any word other than the exact, case-sensitive Felnőtt or Vegyes gives 2, including an empty
    // one.
    QTest::newRow("unknown word") << "Idős" << 2;
    QTest::newRow("other case") << "felnőtt" << 2;
    QTest::newRow("empty") << "" << 2;
}

void TestGroupDefinition::groupType()
{
    QFETCH(QString, type);
    QFETCH(int, groupType);
    QCOMPARE(groupTypeOf(type), groupType);
}

void TestGroupDefinition::codeList_data()
{
    QTest::addColumn<QString>("codes");
    QTest::addColumn<QString>("list");

    QTest::newRow("three") << "01|02|05"
                           << "'01','02','05'";
    QTest::newRow("one") << "01"
                         << "'01'";
    // A quote inside a code is doubled, as in an SQL string literal: 0'1 becomes '0''1'.
    QTest::newRow("quote doubled") << "0'1|02"
                                   << "'0''1','02'";
    QTest::newRow("blanks kept") << " 01|02 "
                                 << "' 01','02 '";
    // Empty input still gives one quoted empty element, not an empty text.
    QTest::newRow("empty") << ""
                           << "''";
}

void TestGroupDefinition::codeList()
{
    QFETCH(QString, codes);
    QFETCH(QString, list);
    QCOMPARE(groupCodeListOf(codes), list);
}

void TestGroupDefinition::currentGroup_data()
{
    QTest::addColumn<QStringList>("definitions");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("groupType");
    QTest::addColumn<QString>("codeList");

    // BA stands before A on purpose, so the selection rows also catch a lookup that matches part
    // of a name.
    const QStringList groups{"BA,Gyermek,07|08", "A,Felnőtt,01|02", "V,Vegyes,03",  "Gyermek,Felnőtt,04",
                             "Rossz,Idős,05",    "Kevés",           "Q,Felnőtt,0'9"};

    // Several groups after a save: nothing is selected until the user picks one.
    QTest::newRow("no selection") << groups << false << "" << 1 << "''";
    QTest::newRow("A, not BA") << groups << true << "A" << 1 << "'01','02'";
    QTest::newRow("BA") << groups << true << "BA" << 2 << "'07','08'";
    QTest::newRow("Vegyes is adult") << groups << true << "V" << 1 << "'03'";
    QTest::newRow("named like a type word") << groups << true << "Gyermek" << 1 << "'04'";
    QTest::newRow("unknown type is child") << groups << true << "Rossz" << 2 << "'05'";
    // With only a name present, the type and codes are empty, which leads to 2 and a single empty
    // literal.
    QTest::newRow("too few fields") << groups << true << "Kevés" << 2 << "''";
    QTest::newRow("code with a quote") << groups << true << "Q" << 1 << "'0''9'";
    QTest::newRow("not found: unchanged") << groups << true << "X" << 2 << "'99'";
}

void TestGroupDefinition::currentGroup()
{
    QFETCH(QStringList, definitions);
    QFETCH(bool, selected);
    QFETCH(QString, name);
    QFETCH(int, groupType);
    QFETCH(QString, codeList);

    const CurrentGroup before{2, {QStringLiteral("99")}, QStringLiteral("Gyermek")};
    const std::optional<QString> selection = selected ? std::optional<QString>(name) : std::nullopt;
    const CurrentGroup after = currentGroupFor(selection, definitions, before);
    QCOMPARE(after.groupType, groupType);
    QCOMPARE(quotedList(after.groupCodes, QStringLiteral(",")), codeList);
}

// The generated main needs no GUI. The moc output is included afterwards because the Q_OBJECT
// class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestGroupDefinition)
#include "test_group_definition.moc"
