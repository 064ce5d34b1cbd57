#include "groups/GroupDefinition.h"

#include "data/uPontar_Global.h"

namespace {
const QString Separator = QStringLiteral(",");
}

QString GroupNameOf(const QString &definition)
{
    QString rest = definition;
    return CutFirst(rest, Separator);
}

int FindGroupDefinition(const QStringList &definitions, const QString &name)
{
    for (int i = 0; i < definitions.size(); ++i) {
        if (!definitions[i].isEmpty() && GroupNameOf(definitions[i]) == name)
            return i;
    }
    return -1;
}

GroupFields ParseGroupDefinition(const QString &definition)
{
    GroupFields g;
    QString rest = definition;
    g.name = CutFirst(rest, Separator);
    g.type = CutFirst(rest, Separator);
    g.codes = rest;
    return g;
}

int GroupTypeOf(const QString &typeText)
{
    return typeText == QStringLiteral("Felnőtt") || typeText == QStringLiteral("Vegyes") ? 1 : 2;
}

QString GroupCodeListOf(const QString &codes)
{
    if (codes.isEmpty())
        return QStringLiteral("''");
    QStringList quoted;
    for (const QString &code : codes.split(u'|'))
        quoted << QuoteText(code);
    return quoted.join(u',');
}

CurrentGroup CurrentGroupFor(const std::optional<QString> &selectedName,
                             const QStringList &definitions, const CurrentGroup &current)
{
    if (!selectedName)
        return {1, QStringLiteral("''")};
    const int i = FindGroupDefinition(definitions, *selectedName);
    if (i < 0)
        return current;
    const GroupFields g = ParseGroupDefinition(definitions[i]);
    return {GroupTypeOf(g.type), GroupCodeListOf(g.codes)};
}
