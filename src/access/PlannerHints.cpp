#include "access/PlannerHints.h"

#include <QSet>
#include <QVector>

#include <algorithm>

namespace accsql {

namespace {

// The code points other than the letter itself whose case folding, as the
// access collation folds, gives the lower-case ASCII letter (the Kelvin sign
// for k, the long s for s).
const QVector<QVector<char32_t>> &foldedFrom()
{
    static const QVector<QVector<char32_t>> table = [] {
        QVector<QVector<char32_t>> t(26);
        for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
            const char32_t f = QChar::toCaseFolded(c);
            if (f >= 'a' && f <= 'z')
                t[int(f - 'a')].append(c);
        }
        return t;
    }();
    return table;
}

// Every text the access collation holds equal to an ASCII literal: each
// letter in either case or as a code point that folds to it. Empty when the
// literal is not plain ASCII or has too many forms to list.
QStringList equalForms(const QString &literal)
{
    constexpr int MaxForms = 64;
    QStringList forms = {QString()};
    for (const QChar ch : literal) {
        const char16_t u = ch.unicode();
        if (u >= 0x80)
            return {};
        QStringList options;
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')) {
            const char16_t lower = u | 0x20;
            options << QString(QChar(lower)) << QString(QChar(char16_t(lower - 0x20)));
            for (const char32_t c : foldedFrom()[lower - 'a'])
                options << QString::fromUcs4(&c, 1);
        } else {
            options << QString(ch);
        }
        if (forms.size() * options.size() > MaxForms)
            return {};
        QStringList next;
        for (const QString &f : forms)
            for (const QString &o : options)
                next << f + o;
        forms = next;
    }
    return forms;
}

QString probability(double p)
{
    return QString::number(std::clamp(p, 1e-6, 1.0), 'f', 6);
}

} // namespace

PlannerHints::PlannerHints(const SchemaLookup &schema, const RowShare &share, const PlannerFacts &facts)
    : m_schema(schema), m_share(share), m_facts(facts)
{
}

// A common table's name hides a stored table of that name for the whole
// statement, so it takes one the file does not have.
QString PlannerHints::boundsName(qsizetype index) const
{
    QString name = QStringLiteral("_v%1").arg(index + 1);
    while (m_schema(name))
        name.prepend(QLatin1Char('_'));
    return name;
}

// The common tables the statement's bounds read, as its WITH clause.
QString PlannerHints::withClause() const
{
    QStringList tables;
    for (qsizetype i = 0; i < m_bounds.size(); ++i)
        tables << quoteName(boundsName(i)) + QStringLiteral(" AS (") + m_bounds[i] + QLatin1Char(')');
    return tables.isEmpty() ? QString()
                            : QStringLiteral("WITH ") + tables.join(QStringLiteral(", ")) + QLatin1Char(' ');
}

// The share of rows a test on a stored column keeps, as the database
// counts it; negative when it cannot tell.
double PlannerHints::share(const Expr &col, const QString &collation, const QString &test) const
{
    if (!m_share || !col.source->table)
        return -1;
    return m_share(col.source->table->name, col.source->columns[size_t(col.column)].base->name, collation,
                   test);
}

// A code list the host counts as common is read faster through each row of
// the table it joins than through the code index: the unary plus keeps the
// planner from looking it up there row by row.
QString PlannerHints::common(double share) const
{
    return m_facts.commonListShare >= 0 && share >= m_facts.commonListShare ? QStringLiteral("+") : QString();
}

// A stored text column in a list of letter-bearing literals (codes). Put before the original test, never in
// its place:
// - bounds that hold every form the collation counts equal to a literal:
//   they let SQLite treat the column as never Null here (so a left join to
//   its table becomes an inner one) and turn away most other rows at once.
//   The unary plus keeps the planner from taking them for a narrow range
//   of an index, which they are not;
// - the forms as a list an index of the column can look up, with the share
//   of rows the list keeps, so that a rare code list is read through the
//   index and a common one is not. Under NOCASE the forms that differ in
//   ASCII case are one entry.
//
// exact: the NOCASE list alone is the collated test (every literal plain
// ASCII without the letters other characters fold to), so the caller
// writes nothing else; each row is then tested once, not three times.
QString PlannerHints::codeList(const Expr &e, bool &exact)
{
    exact = false;
    const Expr &x = *e.args[0];
    if (x.kind != Expr::Column || x.type != Type::Text || !x.source->columns[size_t(x.column)].base ||
        !plainCollated(x))
        return {};
    constexpr int MaxListed = 256;
    QStringList list;
    for (size_t i = 1; i < e.args.size(); ++i) {
        const Expr &a = *e.args[i];
        if (a.kind != Expr::Literal || a.literalType != Type::Text)
            return {};
        const QStringList forms = equalForms(a.text);
        if (forms.isEmpty() || list.size() + forms.size() > MaxListed)
            return {};
        list << forms;
    }
    list.removeDuplicates();
    auto quotedList = [](const QStringList &texts) {
        QStringList quoted;
        for (const QString &t : texts)
            quoted << quoteText(t);
        return quoted.join(QStringLiteral(", "));
    };
    // The smallest and the largest form, in binary order and in NOCASE's
    // (bytes with A-Z read as a-z).
    auto folded = [](QByteArray b) {
        for (char &ch : b)
            if (ch >= 'A' && ch <= 'Z')
                ch = char(ch + 32);
        return b;
    };
    QByteArray low = list.first().toUtf8(), high = low;
    QByteArray foldedLow = folded(low), foldedHigh = foldedLow;
    QString nocaseLow = list.first(), nocaseHigh = nocaseLow;
    QStringList nocaseList;
    QSet<QByteArray> classes;
    for (const QString &f : list) {
        const QByteArray b = f.toUtf8();
        const QByteArray key = folded(b);
        low = std::min(low, b);
        high = std::max(high, b);
        if (key < foldedLow) {
            foldedLow = key;
            nocaseLow = f;
        }
        if (key > foldedHigh) {
            foldedHigh = key;
            nocaseHigh = f;
        }
        if (!classes.contains(key)) {
            classes.insert(key);
            nocaseList << f;
        }
    }
    const QString c = columnSql(x);
    const ColumnInfo &base = *x.source->columns[size_t(x.column)].base;
    const QString bare = quoteName(base.name);

    const QString nocaseIn =
        QStringLiteral(" COLLATE NOCASE IN (") + quotedList(nocaseList) + QLatin1Char(')');
    const double nocaseShare = share(x, QStringLiteral("NOCASE"), bare + nocaseIn);
    if (nocaseShare >= 0) {
        exact = std::all_of(list.cbegin(), list.cend(),
                            [](const QString &f) {
                                return std::all_of(f.cbegin(), f.cend(),
                                                   [](QChar ch) { return ch.unicode() < 0x80; });
                            }) &&
                std::all_of(e.args.cbegin() + 1, e.args.cend(), [](const auto &a) {
                    return std::none_of(a->text.cbegin(), a->text.cend(),
                                        [](QChar ch) { return ch.unicode() == 0; });
                });
        return QLatin1Char('+') + c + QStringLiteral(" COLLATE NOCASE >= ") + quoteText(nocaseLow) +
               QStringLiteral(" AND +") + c + QStringLiteral(" COLLATE NOCASE <= ") + quoteText(nocaseHigh) +
               QStringLiteral(" AND likelihood(") + common(nocaseShare) + c + nocaseIn +
               QStringLiteral(", ") + probability(nocaseShare) + QLatin1Char(')');
    }
    const QString from = c + QStringLiteral(" >= ") + quoteText(QString::fromUtf8(low));
    const QString to = c + QStringLiteral(" <= ") + quoteText(QString::fromUtf8(high));
    const QString in = QStringLiteral(" IN (") + quotedList(list) + QLatin1Char(')');
    const double binaryShare = share(x, base.collation, bare + in);
    if (binaryShare >= 0) {
        return QLatin1Char('+') + from + QStringLiteral(" AND +") + to + QStringLiteral(" AND likelihood(") +
               common(binaryShare) + c + in + QStringLiteral(", ") + probability(binaryShare) +
               QLatin1Char(')');
    }
    // Nothing to count with: the share the host takes a code list to keep.
    if (m_facts.codeListShare < 0)
        return from + QStringLiteral(" AND ") + to + QStringLiteral(" AND ") + c + in;
    return from + QStringLiteral(" AND ") + to + QStringLiteral(" AND likelihood(") + c + in +
           QStringLiteral(", ") + QString::number(m_facts.codeListShare) + QLatin1Char(')');
}

// A span of months of a table with a row id: the rows in it have ids
// between the smallest and the largest id of the rows the span holds, a
// test that cannot change the result where a row must pass the span anyway
// (a Null date would make it false instead of Null, hence only there).
// Where the host numbers rows as it enters them, a recent span is a range of
// ids, and a join on the id can read just that range of an index that leads
// with a code and then the id. The bounds are worked out once per
// statement, in a common table.
QString PlannerHints::idBounds(const Expr &col, const QString &test)
{
    const TableInfo *table = col.source->table;
    if (!table ||
        !m_facts.idOrderedColumns.contains(table->name.toLower() + QLatin1Char('.') +
                                           col.source->columns[size_t(col.column)].base->name.toLower()))
        return {};
    const auto id = std::find_if(table->columns.cbegin(), table->columns.cend(),
                                 [](const ColumnInfo &c) { return c.rowid; });
    if (id == table->columns.cend())
        return {};
    const QString definition = QStringLiteral("SELECT min(") + quoteName(id->name) +
                               QStringLiteral(") AS \"lo\", max(") + quoteName(id->name) +
                               QStringLiteral(") AS \"hi\" FROM ") + quoteName(table->name) +
                               QStringLiteral(" WHERE ") + test;
    qsizetype index = m_bounds.indexOf(definition);
    if (index < 0) {
        index = m_bounds.size();
        m_bounds << definition;
    }
    const QString name = quoteName(boundsName(index));
    const QString c = quoteName(col.source->sqlAlias) + QLatin1Char('.') + quoteName(id->name);
    // Hinted as keeping every row: the planner still reads by the range
    // where an index allows, but plans as it would without the bounds.
    // Taken at face value, a range of ids looks like a handful of rows,
    // and a joined block would be read whole for every row of another.
    return QStringLiteral(" AND likelihood(") + c + QStringLiteral(" >= (SELECT \"lo\" FROM ") + name +
           QStringLiteral("), 1.0) AND likelihood(") + c + QStringLiteral(" <= (SELECT \"hi\" FROM ") + name +
           QStringLiteral("), 1.0)");
}

// left(column, n) compared with month texts such as '2023.04.': the same
// rows lie in a range of the bare column, which its index can find. The
// range is added to the original test, never put in its place.
QString PlannerHints::prefixRange(const Expr &x, const Expr &low, const Expr &high, bool positive)
{
    if (x.kind != Expr::Call || x.text != QLatin1String("left"))
        return {};
    const Expr &col = *x.args[0];
    const Expr &len = *x.args[1];
    if (col.kind != Expr::Column || col.type != Type::Text || !col.source->columns[size_t(col.column)].base ||
        !plainCollated(col) || len.kind != Expr::Literal || len.literalType != Type::Number)
        return {};
    bool ok = false;
    const int n = len.text.toInt(&ok);
    if (!ok || n <= 0 || !isLetterFreeText(low) || !isLetterFreeText(high) || high.text.isEmpty() ||
        high.text.size() > n)
        return {};
    QString upper = high.text;
    upper[upper.size() - 1] = QChar(upper.back().unicode() + 1);
    const QString c = columnSql(col);
    const QString from = c + QStringLiteral(" >= ") + quoteText(low.text);
    const QString to = c + QStringLiteral(" < ") + quoteText(upper);
    const ColumnInfo &base = *col.source->columns[size_t(col.column)].base;
    const QString bare = quoteName(base.name);
    const double rows = share(col, base.collation,
                              bare + QStringLiteral(" >= ") + quoteText(low.text) + QStringLiteral(" AND ") +
                                  bare + QStringLiteral(" < ") + quoteText(upper));
    if (rows >= 0) {
        // Without statistics of values SQLite takes any range for a
        // narrow one, a span of years as much as a month. The planner
        // searches by the hinted bounds, which carry the share of rows
        // the range holds; the bare ones (the unary plus keeps them out
        // of its search) let a left join to the table become an inner one.
        QString sql = QLatin1Char('+') + from + QStringLiteral(" AND +") + to +
                      QStringLiteral(" AND likelihood(") + from + QStringLiteral(", ") + probability(rows) +
                      QStringLiteral(") AND likelihood(") + to + QStringLiteral(", 1.0)");
        if (positive && low.text != high.text)
            sql +=
                idBounds(col, bare + QStringLiteral(" >= ") + quoteText(low.text) + QStringLiteral(" AND ") +
                                  bare + QStringLiteral(" < ") + quoteText(upper));
        return sql;
    }
    if (low.text == high.text && m_facts.monthShare >= 0) {
        // One month of a long history: tell the planner it is narrow, so
        // that the month's rows drive the joins. The bare range stays too:
        // SQLite turns a left join into an inner one only on a test it sees
        // through, and likelihood() hides it, so that an empty month read
        // every row of the joined tables.
        const QString p = QString::number(m_facts.monthShare);
        return from + QStringLiteral(" AND ") + to + QStringLiteral(" AND likelihood(") + from +
               QStringLiteral(", ") + p + QStringLiteral(") AND likelihood(") + to + QStringLiteral(", ") +
               p + QLatin1Char(')');
    }
    return from + QStringLiteral(" AND ") + to;
}

} // namespace accsql
