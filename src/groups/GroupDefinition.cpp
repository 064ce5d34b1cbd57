#include "groups/GroupDefinition.h"

#include "data/SqlText.h"

namespace {
const QString Separator = QStringLiteral(",");
}

QString groupNameOf(const QString &definition)
{
    QString rest = definition;
    return CutFirst(rest, Separator);
}

int findGroupDefinition(const QStringList &definitions, const QString &name)
{
    // Empty entries are skipped but still counted, so the result is an index into the full list.
    for (int i = 0; i < definitions.size(); ++i) {
        if (!definitions[i].isEmpty() && groupNameOf(definitions[i]) == name)
            return i;
    }
    return -1;
}

GroupFields parseGroupDefinition(const QString &definition)
{
    GroupFields g;
    QString rest = definition;
    g.name = CutFirst(rest, Separator);
    g.type = CutFirst(rest, Separator);
    // The rest stays uncut: "A,Vegyes,01|02" leaves "01|02" here.
    g.codes = rest;
    return g;
}

int groupTypeOf(const QString &typeText)
{
    return typeText == QStringLiteral("Felnőtt") || typeText == QStringLiteral("Vegyes") ? 1 : 2;
}

QStringList groupCodesOf(const QString &codes)
{
    return codes.split(u'|');
}

QString groupCodeListOf(const QString &codes)
{
    return quotedList(groupCodesOf(codes), QStringLiteral(","));
}

QStringList unknownGroupCodes(const QString &codes, const QStringList &knownCodes)
{
    QStringList unknown;
    if (codes.isEmpty())
        return unknown;
    for (const QString &code : codes.split(u'|'))
        if (!knownCodes.contains(code, Qt::CaseSensitive))
            unknown << code;
    return unknown;
}

CurrentGroup currentGroupFor(const std::optional<QString> &selectedName, const QStringList &definitions,
                             const CurrentGroup &current)
{
    if (!selectedName)
        return {1, groupCodesOf(QString()), QString()};
    const int i = findGroupDefinition(definitions, *selectedName);
    if (i < 0)
        return current;
    const GroupFields g = parseGroupDefinition(definitions[i]);
    return {groupTypeOf(g.type), groupCodesOf(g.codes), g.type};
}
