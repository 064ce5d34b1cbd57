#pragma once

// The text form of a practice group, "name,type,code|code|…", and the current
// group's GroupType and GroupCodeList derived from it.

#include <QString>
#include <QStringList>

#include <optional>

struct GroupFields
{
    QString name;
    QString type;  // "Felnőtt", "Gyermek", "Vegyes" or whatever the file holds
    QString codes; // the codes separated by "|"
};

// The text before the first ",".
QString groupNameOf(const QString &definition);

// Index of the definition whose name equals name exactly (case-sensitive), -1
// for none. Empty entries (deleted groups not yet saved) are no groups.
int findGroupDefinition(const QStringList &definitions, const QString &name);

// Missing fields come back empty.
GroupFields parseGroupDefinition(const QString &definition);

// 1 (adult indicators) for "Felnőtt" and "Vegyes", 2 for anything else.
int groupTypeOf(const QString &typeText);

// The codes as SQL text literals joined by ",": "01|02" gives '01','02'; an
// empty field gives '' so that the in-list matches nothing.
QString groupCodeListOf(const QString &codes);

// The codes of a codes field ("01|99") that are not among the surgeries the
// host knows, in the field's order, compared as the groups editor does
// (exactly, letter case too).
QStringList unknownGroupCodes(const QString &codes, const QStringList &knownCodes);

// The surgery codes of a codes field: "01|99" gives 01 and 99, "" the one
// empty code.
QStringList groupCodesOf(const QString &codes);

struct CurrentGroup
{
    int groupType = 0;
    QStringList groupCodes;
    QString typeName; // as the definition has it
};

// The new GroupType and GroupCodeList for the group selected by name (none:
// no selection). No selection gives 1 and ''; a name without a definition
// leaves current as it is.
CurrentGroup currentGroupFor(const std::optional<QString> &selectedName, const QStringList &definitions,
                             const CurrentGroup &current);
