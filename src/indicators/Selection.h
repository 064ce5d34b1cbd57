#pragma once

// What every figure depends on, held in one place: the logged-in user, the
// user's group definitions, the current group, the period and the options of
// the settings page. Windows, the patient page, the groups editor and the
// refresh cycle read it through its getters and listen to its signals. The
// shared globals of the same names (SettingsSection, GroupDefinitions,
// GroupType, GroupCodeList, DateFormatMode, DetailsGridMode, QuadrantOrder)
// are where it keeps them; only its setters write them. The group's codes are
// held as a list, GroupCodeList is made from them.

#include "indicators/QueryBlocks.h"

#include <QObject>
#include <QString>
#include <QStringList>

class Selection : public QObject
{
    Q_OBJECT
public:
    // The program's one selection.
    static Selection &current();

    QString user() const; // SettingsSection
    void setUser(const QString &user);

    // The user's group definitions in file order ("" for one deleted before the save).
    QStringList groupDefinitions() const;
    void setGroupDefinitions(const QStringList &definitions);
    void addGroupDefinition(const QString &definition);
    // index must be one of groupDefinitions().
    void setGroupDefinition(int index, const QString &definition);

    // The current group; without one the figures are empty.
    bool hasGroup() const { return m_hasGroup; }
    QString groupName() const { return m_groupName; }
    int GroupType() const;
    QString GroupCodeList() const;
    QStringList groupCodes() const { return m_groupCodes; }
    QString groupTypeName() const { return m_groupTypeName; } // "Felnőtt", … as the group has it
    // name empty: no group is chosen (type and codes as the group rules give
    // them). GroupCodeList is made here from the codes, for the code that
    // still reads the global.
    void setGroup(const QString &name, int groupType, const QStringList &groupCodes,
                  const QString &typeName = QString());

    int year() const { return m_year; }
    int month() const { return m_month; } // 1..12
    void setPeriod(int year, int month);
    Period GetPeriodRange(int span) const;

    // Options of the settings page.
    int refreshInterval() const { return m_refreshInterval; } // ms of the periodic refresh
    void setRefreshInterval(int ms);
    bool DetailsGridMode() const;
    void setDetailsGridMode(bool grid);
    int DateFormatMode() const;
    void setDateFormatMode(int mode);
    int QuadrantOrder() const;
    void setQuadrantOrder(int order);

    // What a query of the current group and options needs.
    IndicatorContext context() const;

    // Back to the program's start: no user, no group, this month (tests).
    void reset();

signals:
    void userChanged();
    void groupChanged();
    void periodChanged();
    void refreshIntervalChanged(int ms);
    void optionsChanged();

private:
    Selection();
    bool m_hasGroup = false;
    QString m_groupName;
    QStringList m_groupCodes;
    QString m_groupTypeName;
    int m_year = 0;
    int m_month = 0;
    int m_refreshInterval = 30000;
};
