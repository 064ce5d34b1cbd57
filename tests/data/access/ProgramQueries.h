#pragma once

// The program's query texts, assembled clause by clause from the indicator,
// advice and list definitions and filled the way the program fills them, so
// that the dialect is tested (and timed) on exactly what it will be sent.

#include <QString>

namespace ProgramQueries {

enum class Care { Fogko, Barazda, Szures, Szures2 };

struct Context
{
    QString groupCodeList = QStringLiteral("'01', '02'");
    int groupType = 1;
    int dateFormatMode = 1;
};

QString DateExpr(const QString &column, int mode);

// I03 / I04 (tail: "" or DoneFilter)
QString DoneFilter();
QString CareListQuery(Care care, const Context &ctx, const QString &lastMonth, const QString &tail);
QString CareCountQuery(Care care, const Context &ctx, const QString &lastMonth, const QString &tail);
QString MiscodedScreeningQuery(const Context &ctx, const QString &lastMonth);
QString MiscodedScreeningCount(const Context &ctx, const QString &lastMonth);

// I01 / I02 over the period firstMonth..lastMonth (quoted months)
QString FillingCohortQuery(const Context &ctx, const QString &fillFrom, const QString &fillTo,
                           const QString &firstMonth, const QString &lastMonth);
QString Indikator12Summary(const Context &ctx, const QString &firstMonth, const QString &lastMonth);
QString Indikator12StatusList(const Context &ctx, const QString &firstMonth, const QString &lastMonth);
QString Indikator12ToothList(const Context &ctx, const QString &firstMonth, const QString &lastMonth,
                             const QString &tail);

// Patient advice (TAJ and tooth unquoted; dates as stored)
QString LastTreatment(const Context &ctx, const QString &taj, const QString &tooth, const QString &codes);
QString ToothStatusCount(const QString &taj, int column);
QString LastPrevention(const Context &ctx, const QString &taj, const QString &alias, const QString &codes);
QString PregnancyCare(const Context &ctx, const QString &taj, const QString &op, const QString &date);
QString PatientName(const QString &taj);
QString PatientBirthDate(const QString &taj);

// Login and the groups editor
QString UserList();
QString LoginCheck(const QString &user, const QString &password);
QString SurgeryCodes();

} // namespace ProgramQueries
