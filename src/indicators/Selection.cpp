#include "indicators/Selection.h"

#include "data/SqlText.h"
#include "data/platform/Clock.h"
#include "data/uPontar_Global.h"

Selection &Selection::current()
{
    static Selection *one = new Selection; // outlives every window that listens to it
    return *one;
}

Selection::Selection()
{
    reset();
}

void Selection::reset()
{
    m_hasGroup = false;
    m_groupName.clear();
    m_groupCodes.clear();
    m_groupTypeName.clear();
    const QDate today = Clock::today();
    m_year = today.year();
    m_month = today.month();
    m_refreshInterval = 30000;
}

QString Selection::user() const
{
    return SettingsSection;
}

void Selection::setUser(const QString &user)
{
    if (SettingsSection == user)
        return;
    SettingsSection = user;
    emit userChanged();
}

QStringList Selection::groupDefinitions() const
{
    return ::GroupDefinitions;
}

void Selection::setGroupDefinitions(const QStringList &definitions)
{
    ::GroupDefinitions = definitions;
}

void Selection::addGroupDefinition(const QString &definition)
{
    ::GroupDefinitions.append(definition);
}

void Selection::setGroupDefinition(int index, const QString &definition)
{
    ::GroupDefinitions[index] = definition;
}

int Selection::GroupType() const
{
    // The leading :: is needed: inside the class the plain name means this method, not the global.
    return ::GroupType;
}

QString Selection::GroupCodeList() const
{
    return ::GroupCodeList;
}

void Selection::setGroup(const QString &name, int groupType, const QStringList &groupCodes,
                         const QString &typeName)
{
    // The type's name alone (Felnőtt for Vegyes) changes no figure.
    m_groupTypeName = typeName;
    const bool has = !name.isEmpty();
    if (has == m_hasGroup && name == m_groupName && groupType == ::GroupType && groupCodes == m_groupCodes)
        return;
    m_hasGroup = has;
    m_groupName = name;
    m_groupCodes = groupCodes;
    ::GroupType = groupType;
    ::GroupCodeList = groupCodes.isEmpty() ? QString() : quotedList(groupCodes, QStringLiteral(","));
    emit groupChanged();
}

void Selection::setPeriod(int year, int month)
{
    if (year == m_year && month == m_month)
        return;
    m_year = year;
    m_month = month;
    emit periodChanged();
}

Period Selection::GetPeriodRange(int span) const
{
    // The range ends at the chosen month: March 2024 with span 12 runs from '2023.04.' to
    // '2024.03.'.
    return periodRange(m_year, m_month, span);
}

void Selection::setRefreshInterval(int ms)
{
    if (ms == m_refreshInterval)
        return;
    m_refreshInterval = ms;
    emit refreshIntervalChanged(ms);
}

bool Selection::DetailsGridMode() const
{
    return ::DetailsGridMode;
}

void Selection::setDetailsGridMode(bool grid)
{
    if (grid == ::DetailsGridMode)
        return;
    ::DetailsGridMode = grid;
    emit optionsChanged();
}

int Selection::DateFormatMode() const
{
    return ::DateFormatMode;
}

void Selection::setDateFormatMode(int mode)
{
    if (mode == ::DateFormatMode)
        return;
    ::DateFormatMode = mode;
    emit optionsChanged();
}

int Selection::QuadrantOrder() const
{
    return ::QuadrantOrder;
}

void Selection::setQuadrantOrder(int order)
{
    if (order == ::QuadrantOrder)
        return;
    ::QuadrantOrder = order;
    emit optionsChanged();
}

IndicatorContext Selection::context() const
{
    IndicatorContext ctx;
    ctx.groupCodes = m_groupCodes;
    ctx.groupType = ::GroupType;
    ctx.dateFormatMode = ::DateFormatMode;
    return ctx;
}
