#pragma once

// Tests added to a translation for the planner's sake only: each stands
// beside the test it serves and keeps the same rows, so no result depends on
// them. What they take for granted of the data comes from the host
// (PlannerFacts); the shares they carry, from the database itself.

#include "access/AccessDialect.h"
#include "access/AccessNames.h"

#include <QStringList>
#include <functional>

namespace accsql {

// The share of a table's rows that a test on one of its columns keeps (test
// names the column bare), as a fraction of the rows the planner believes the
// table has; negative when the database cannot tell it cheaply, that is
// without an index that leads with the column in that collation.
using RowShare = std::function<double(const QString &table, const QString &column, const QString &collation,
                                      const QString &test)>;

// The hints of one statement, and the common tables its bounds read.
class PlannerHints
{
public:
    PlannerHints(const SchemaLookup &schema, const RowShare &share, const PlannerFacts &facts);

    // For "column IN (codes)" with a stored text column: the tests to write
    // before the original one, joined by AND; empty when there are none.
    // exact: they alone are the original test, which is then left out.
    QString codeList(const Expr &in, bool &exact);

    // For left(column, n) compared with or between month texts: a range of
    // the bare column to add to the original test, joined by AND; empty when
    // there is none. positive: the test must be true for its row to be kept.
    QString prefixRange(const Expr &x, const Expr &low, const Expr &high, bool positive);

    // The WITH clause the statement's bounds need, empty when they need none.
    QString withClause() const;

private:
    double share(const Expr &col, const QString &collation, const QString &test) const;
    QString common(double share) const;
    QString idBounds(const Expr &col, const QString &test);
    QString boundsName(qsizetype index) const;

    const SchemaLookup &m_schema;
    const RowShare &m_share;
    const PlannerFacts &m_facts;
    QStringList m_bounds; // the common tables of idBounds, in the order first asked for
};

} // namespace accsql
