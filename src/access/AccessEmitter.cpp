#include "access/AccessEmitter.h"

#include "access/AccessFunctions.h"

#include "access/DatabaseError.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace accsql {

namespace {

[[noreturn]] void fail(const QString &what, const Token &t)
{
    throw DatabaseError(what + QStringLiteral(": '") + messageExcerpt(t.text) +
                        QStringLiteral("' at position ") + QString::number(t.pos));
}

// SQLite's operator levels, loosest first: a piece of SQLite text carries the
// level of its outermost operator, and is bracketed only where it stands
// under an operator that binds tighter.
enum class Prec { Or = 1, And, Not, Equality, Relation, Bits, Sum, Product, Concat, Prefix, Collate, Atom };

struct Sql
{
    QString text;
    Prec prec = Prec::Atom;
};

QString at(const Sql &x, Prec needed)
{
    return x.prec >= needed ? x.text : QLatin1Char('(') + x.text + QLatin1Char(')');
}

bool isLogical(const QString &op)
{
    return op == QLatin1String("and") || op == QLatin1String("or") || op == QLatin1String("xor");
}

bool same(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString quoteName(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QString quoteText(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

bool textish(Type t)
{
    return t == Type::Text || t == Type::Unknown;
}
bool numeric(Type t)
{
    return t == Type::Number || t == Type::Boolean;
}

Type merge(Type a, Type b)
{
    if (a == b || b == Type::Null)
        return a;
    if (a == Type::Null)
        return b;
    if (numeric(a) && numeric(b))
        return Type::Number;
    return Type::Unknown;
}

bool isComparison(const QString &op)
{
    return op == QLatin1String("=") || op == QLatin1String("<>") || op == QLatin1String("<") ||
           op == QLatin1String(">") || op == QLatin1String("<=") || op == QLatin1String(">=");
}

bool isAggregate(const QString &fn)
{
    return fn == QLatin1String("count") || fn == QLatin1String("sum") || fn == QLatin1String("avg") ||
           fn == QLatin1String("max") || fn == QLatin1String("min");
}

// A text literal of digits, points, hyphens and the like only: compared with it,
// the case-insensitive collation and plain binary order agree, so the
// comparison may stay binary and use the column's index.
bool isLetterFreeText(const Expr &e)
{
    if (e.kind != Expr::Literal || e.literalType != Type::Text)
        return false;
    for (const QChar c : e.text)
        if (c.unicode() >= 'A')
            return false;
    return true;
}

// Whether the column's own collation orders letter-free texts like binary.
bool plainCollated(const Expr &e)
{
    if (e.kind != Expr::Column || !e.source)
        return true;
    const OutColumn &c = e.source->columns[size_t(e.column)];
    return !c.base || c.base->collation == QLatin1String("BINARY") ||
           c.base->collation == QLatin1String("NOCASE");
}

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

enum class Aggregates { Forbidden, Allowed, Inside };

struct FunctionSignature
{
    const char *name;
    int args;
    Type result; // Unknown: decided from the arguments
};

const FunctionSignature *functionSignature(const QString &name)
{
    static const FunctionSignature signatures[] = {
        {"left", 2, Type::Text},      {"cstr", 1, Type::Text},       {"iif", 3, Type::Unknown},
        {"isnull", 1, Type::Boolean}, {"datediff", 3, Type::Number}, {"dateserial", 3, Type::Date},
        {"year", 1, Type::Number},    {"month", 1, Type::Number},    {"day", 1, Type::Number},
        {"dateadd", 3, Type::Date},   {"datevalue", 1, Type::Date},  {"format", 2, Type::Text},
        {"count", 1, Type::Number},   {"sum", 1, Type::Number},      {"avg", 1, Type::Number},
        {"max", 1, Type::Unknown},    {"min", 1, Type::Unknown},
    };
    for (const FunctionSignature &s : signatures)
        if (name == QLatin1String(s.name))
            return &s;
    return nullptr;
}

struct Scope
{
    std::vector<std::unique_ptr<Source>> sources;
};

struct Item
{
    const Expr *expr = nullptr;
    QString name;
    bool namedByColumn = false;
    QString qualifier;
    Token at;
};

struct SelectOut
{
    QString sql;
    std::vector<OutColumn> columns;
};

class Emitter
{
public:
    Emitter(const SchemaLookup &schema, const RowShare &share) : m_schema(schema), m_share(share) {}

    SelectOut select(Select &s, bool derived)
    {
        Scope scope;
        QString fromSql;
        if (s.from) {
            collect(*s.from, scope);
            fromSql = from(*s.from, scope);
        }
        std::vector<ExprPtr> expanded; // what each * stands for, alive until emitted
        std::vector<Item> items = selectItems(s, scope, expanded);
        const QStringList groupKeys = resolveClauses(s, scope);
        checkGrouping(s, items, groupKeys);
        QStringList itemValues;
        for (const Item &item : items)
            itemValues << value(*item.expr).text;
        checkDistinctOrder(s, itemValues);
        return emitSelect(s, items, itemValues, groupKeys, fromSql, derived);
    }

    // A common table's name hides a stored table of that name for the whole
    // statement, so it takes one the file does not have.
    QString boundsName(qsizetype index) const
    {
        QString name = QStringLiteral("_v%1").arg(index + 1);
        while (m_schema(name))
            name.prepend(QLatin1Char('_'));
        return name;
    }

    // The common tables the statement's bounds read, as its WITH clause.
    QString withClause() const
    {
        QStringList tables;
        for (qsizetype i = 0; i < m_bounds.size(); ++i)
            tables << quoteName(boundsName(i)) + QStringLiteral(" AS (") + m_bounds[i] + QLatin1Char(')');
        return tables.isEmpty()
                   ? QString()
                   : QStringLiteral("WITH ") + tables.join(QStringLiteral(", ")) + QLatin1Char(' ');
    }

private:
    // ---- one SELECT

    // The select list resolved and named, with * expanded into the columns of every source.
    std::vector<Item> selectItems(Select &s, const Scope &scope, std::vector<ExprPtr> &expanded)
    {
        std::vector<Item> items;
        int unnamed = 0;
        for (SelectItem &si : s.items) {
            if (si.expr) {
                resolve(*si.expr, scope, Aggregates::Allowed);
                Item item;
                item.expr = si.expr.get();
                item.at = si.at;
                if (!si.alias.isEmpty()) {
                    item.name = si.alias;
                } else if (si.expr->kind == Expr::Column) {
                    item.name = si.expr->source->columns[size_t(si.expr->column)].name;
                    item.namedByColumn = true;
                    item.qualifier =
                        si.expr->qualifier.isEmpty() ? si.expr->source->alias : si.expr->qualifier;
                } else {
                    item.name = QStringLiteral("Expr%1").arg(1000 + unnamed++);
                }
                items.push_back(item);
                continue;
            }
            if (!s.from)
                fail(QStringLiteral("SELECT * needs a FROM clause"), si.at);
            bool found = false;
            for (const auto &src : scope.sources) {
                if (!si.starQualifier.isEmpty() && !same(src->alias, si.starQualifier))
                    continue;
                found = true;
                for (size_t c = 0; c < src->columns.size(); ++c) {
                    auto e = std::make_unique<Expr>();
                    e->kind = Expr::Column;
                    e->at = si.at;
                    e->text = src->columns[c].name;
                    e->source = src.get();
                    e->column = int(c);
                    e->type = src->columns[c].type;
                    Item item;
                    item.expr = e.get();
                    item.at = si.at;
                    item.name = src->columns[c].name;
                    item.namedByColumn = true;
                    item.qualifier = src->alias;
                    items.push_back(item);
                    expanded.push_back(std::move(e));
                }
            }
            if (!found)
                fail(QStringLiteral("Unknown table or alias"), si.at);
        }
        nameColumns(items);
        return items;
    }

    // Resolves WHERE, GROUP BY, HAVING and ORDER BY; returns the group keys' texts.
    QStringList resolveClauses(Select &s, const Scope &scope)
    {
        if (s.where)
            resolve(*s.where, scope, Aggregates::Forbidden);
        QStringList groupKeys;
        for (ExprPtr &g : s.groupBy) {
            resolve(*g, scope, Aggregates::Forbidden);
            groupKeys << value(*g).text;
        }
        if (s.having)
            resolve(*s.having, scope, Aggregates::Allowed);
        for (OrderItem &o : s.orderBy)
            resolve(*o.expr, scope, Aggregates::Allowed);
        return groupKeys;
    }

    // What Access refuses must fail here too, or a text that runs here
    // would fail on the Access database.
    void checkGrouping(const Select &s, const std::vector<Item> &items, const QStringList &groupKeys)
    {
        bool aggregated = !s.groupBy.empty() || (s.having && hasAggregate(*s.having));
        for (const Item &item : items)
            aggregated = aggregated || hasAggregate(*item.expr);
        for (const OrderItem &o : s.orderBy)
            aggregated = aggregated || hasAggregate(*o.expr);
        if (!aggregated)
            return;
        for (const Item &item : items)
            checkGrouped(*item.expr, groupKeys);
        if (s.having)
            checkGrouped(*s.having, groupKeys);
        for (const OrderItem &o : s.orderBy)
            checkGrouped(*o.expr, groupKeys);
    }

    void checkDistinctOrder(const Select &s, const QStringList &itemValues)
    {
        if (!s.distinct)
            return;
        for (const OrderItem &o : s.orderBy)
            if (!itemValues.contains(value(*o.expr).text))
                fail(QStringLiteral("ORDER BY clause conflicts with DISTINCT"), o.expr->at);
    }

    SelectOut emitSelect(const Select &s, const std::vector<Item> &items, const QStringList &itemValues,
                         const QStringList &groupKeys, const QString &fromSql, bool derived)
    {
        SelectOut out;
        // Grouped rows that show every key of their group differ already: a
        // DISTINCT over them (the same keys, compared the same way) would only
        // sort them once more.
        bool distinct = s.distinct;
        if (distinct && !groupKeys.isEmpty())
            distinct = !std::all_of(groupKeys.cbegin(), groupKeys.cend(),
                                    [&](const QString &key) { return itemValues.contains(key); });
        QString sql = QStringLiteral("SELECT ");
        if (distinct)
            sql += QStringLiteral("DISTINCT ");
        for (size_t i = 0; i < items.size(); ++i) {
            const Item &item = items[i];
            if (i)
                sql += QStringLiteral(", ");
            // DISTINCT compares with the collation of the result expression.
            if (s.distinct && textish(item.expr->type))
                sql += collated({itemValues[int(i)], Prec::Or}).text;
            else
                sql += itemValues[int(i)];
            sql += QStringLiteral(" AS ") + quoteName(item.name);
            OutColumn oc;
            oc.name = item.name;
            oc.type = item.expr->type == Type::Null ? Type::Unknown : item.expr->type;
            if (item.expr->kind == Expr::Column) {
                oc.originAlias = item.qualifier;
                oc.originColumn = item.expr->source->columns[size_t(item.expr->column)].name;
            }
            out.columns.push_back(oc);
        }
        if (s.from)
            sql += QStringLiteral(" FROM ") + fromSql;
        if (s.where)
            sql += QStringLiteral(" WHERE ") + clause(*s.where).text;
        if (!s.groupBy.empty()) {
            sql += QStringLiteral(" GROUP BY ");
            for (size_t i = 0; i < s.groupBy.size(); ++i) {
                if (i)
                    sql += QStringLiteral(", ");
                if (textish(s.groupBy[i]->type))
                    sql += collated({groupKeys[int(i)], Prec::Or}).text;
                else
                    sql += groupKeys[int(i)];
            }
        }
        if (s.having)
            sql += QStringLiteral(" HAVING ") + cond(*s.having).text;
        // The order of a derived table means nothing to the query around it.
        if (!derived) {
            QStringList terms;
            for (const OrderItem &o : s.orderBy) {
                if (o.expr->kind == Expr::Literal)
                    continue; // a constant sorts nothing (and SQLite would read a number as a column)
                QString t = textish(o.expr->type) ? collated(value(*o.expr)).text : value(*o.expr).text;
                if (o.descending)
                    t += QStringLiteral(" DESC");
                terms << t;
            }
            if (!terms.isEmpty())
                sql += QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
        }
        out.sql = sql;
        return out;
    }

    // ---- names

    void nameColumns(std::vector<Item> &items)
    {
        // A column name that occurs twice is qualified with its table, as Access does.
        std::vector<bool> qualify(items.size(), false);
        for (size_t i = 0; i < items.size(); ++i) {
            if (!items[i].namedByColumn)
                continue;
            for (size_t j = 0; j < items.size(); ++j)
                if (j != i && same(items[j].name, items[i].name))
                    qualify[i] = true;
        }
        for (size_t i = 0; i < items.size(); ++i)
            if (qualify[i])
                items[i].name = items[i].qualifier + QLatin1Char('.') + items[i].name;
        for (size_t i = 0; i < items.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (same(items[i].name, items[j].name))
                    fail(QStringLiteral("Duplicate output name '%1'").arg(items[i].name), items[i].at);
    }

    void collect(TableRef &r, Scope &scope)
    {
        switch (r.kind) {
        case TableRef::Join:
            collect(*r.left, scope);
            collect(*r.right, scope);
            return;
        case TableRef::Table: {
            const TableInfo *t = m_schema(r.table);
            if (!t)
                fail(QStringLiteral("Unknown table"), r.at);
            auto src = std::make_unique<Source>();
            src->alias = r.alias.isEmpty() ? r.table : r.alias;
            src->sqlAlias = src->alias;
            for (const ColumnInfo &ci : t->columns) {
                OutColumn oc;
                oc.name = ci.name;
                oc.type = ci.type;
                oc.originAlias = src->alias;
                oc.originColumn = ci.name;
                oc.base = &ci;
                src->columns.push_back(oc);
            }
            src->sql = quoteName(t->name);
            src->table = t;
            add(r, scope, std::move(src));
            return;
        }
        case TableRef::Derived: {
            Emitter inner(m_schema, m_share);
            inner.m_derivedCount = m_derivedCount;
            inner.m_bounds = std::move(m_bounds); // one WITH clause for the whole statement
            SelectOut sub = inner.select(*r.select, true);
            m_derivedCount = inner.m_derivedCount;
            m_bounds = std::move(inner.m_bounds);
            auto src = std::make_unique<Source>();
            src->derived = true;
            src->alias = r.alias;
            src->sqlAlias = r.alias.isEmpty() ? QStringLiteral("_d%1").arg(++m_derivedCount) : r.alias;
            src->sql = QLatin1Char('(') + sub.sql + QLatin1Char(')');
            src->columns = sub.columns;
            add(r, scope, std::move(src));
            return;
        }
        }
    }

    void add(TableRef &r, Scope &scope, std::unique_ptr<Source> src)
    {
        for (const auto &other : scope.sources)
            if (!src->alias.isEmpty() && same(other->alias, src->alias))
                fail(QStringLiteral("The alias is used twice in the FROM clause"), r.at);
        r.source = src.get();
        scope.sources.push_back(std::move(src));
    }

    QString from(TableRef &r, Scope &scope)
    {
        if (r.kind != TableRef::Join)
            return r.source->sql + QStringLiteral(" AS ") + quoteName(r.source->sqlAlias);
        const QString right = r.right->kind == TableRef::Join
                                  ? QLatin1Char('(') + from(*r.right, scope) + QLatin1Char(')')
                                  : from(*r.right, scope);
        const QString left = from(*r.left, scope);
        if (r.join == TableRef::Comma)
            return left + QStringLiteral(", ") + right;
        resolve(*r.on, scope, Aggregates::Forbidden);
        static const char *const words[] = {" INNER JOIN ", " LEFT JOIN ", " RIGHT JOIN "};
        const std::vector<const Source *> outer = std::exchange(m_joined, sourcesOf(*r.right));
        const QString on = clause(*r.on).text;
        m_joined = outer;
        return left + QLatin1String(words[r.join]) + right + QStringLiteral(" ON ") + on;
    }

    static std::vector<const Source *> sourcesOf(const TableRef &r)
    {
        if (r.kind != TableRef::Join)
            return {r.source};
        std::vector<const Source *> all = sourcesOf(*r.left);
        const std::vector<const Source *> right = sourcesOf(*r.right);
        all.insert(all.end(), right.begin(), right.end());
        return all;
    }

    bool joined(const Expr &e) const
    {
        return e.kind == Expr::Column &&
               std::find(m_joined.begin(), m_joined.end(), e.source) != m_joined.end();
    }

    void resolveColumn(Expr &e, const Scope &scope)
    {
        if (!e.qualifier.isEmpty()) {
            for (const auto &src : scope.sources) {
                if (!same(src->alias, e.qualifier))
                    continue;
                for (size_t c = 0; c < src->columns.size(); ++c) {
                    if (same(src->columns[c].name, e.text)) {
                        e.source = src.get();
                        e.column = int(c);
                        return;
                    }
                }
                fail(QStringLiteral("Unknown column"), e.at);
            }
            // Through the alias the inner query gave it.
            for (const auto &src : scope.sources) {
                if (!src->derived)
                    continue;
                for (size_t c = 0; c < src->columns.size(); ++c) {
                    const OutColumn &oc = src->columns[c];
                    if (same(oc.originAlias, e.qualifier) && same(oc.originColumn, e.text)) {
                        if (e.source)
                            fail(QStringLiteral("Ambiguous column"), e.at);
                        e.source = src.get();
                        e.column = int(c);
                    }
                }
            }
            if (!e.source)
                fail(QStringLiteral("Unknown column"), e.at);
            return;
        }
        for (const auto &src : scope.sources) {
            for (size_t c = 0; c < src->columns.size(); ++c) {
                if (!same(src->columns[c].name, e.text))
                    continue;
                if (e.source)
                    fail(QStringLiteral("Ambiguous column: it is in more than one table"), e.at);
                e.source = src.get();
                e.column = int(c);
            }
        }
        if (!e.source)
            fail(QStringLiteral("Unknown column"), e.at);
    }

    // ---- types

    void resolve(Expr &e, const Scope &scope, Aggregates agg)
    {
        switch (e.kind) {
        case Expr::Literal:
            e.type = e.literalType;
            return;
        case Expr::Column:
            resolveColumn(e, scope);
            e.type = e.source->columns[size_t(e.column)].type;
            return;
        case Expr::Unary: {
            resolve(*e.args[0], scope, agg);
            const Type t = e.args[0]->type;
            if (e.text == QLatin1String("-"))
                e.type = t == Type::Date ? Type::Date : t == Type::Null ? Type::Null : Type::Number;
            else
                e.type = t == Type::Number ? Type::Number : Type::Boolean;
            return;
        }
        case Expr::Binary: {
            for (auto &a : e.args)
                resolve(*a, scope, agg);
            e.type = binaryType(e);
            return;
        }
        case Expr::Between:
        case Expr::In:
        case Expr::IsNull:
            for (auto &a : e.args)
                resolve(*a, scope, agg);
            e.type = Type::Boolean;
            return;
        case Expr::Call:
            resolveCall(e, scope, agg);
            return;
        }
    }

    Type binaryType(const Expr &e) const
    {
        const QString &op = e.text;
        const Type a = e.args[0]->type, b = e.args[1]->type;
        if (isComparison(op))
            return Type::Boolean;
        if (isLogical(op)) {
            // Pair by pair from the left, as Access evaluates the chain.
            Type t = e.args[0]->type;
            for (size_t i = 1; i < e.args.size(); ++i)
                t = bitwise(t, e.args[i]->type) ? Type::Number : Type::Boolean;
            return t;
        }
        if (op == QLatin1String("&"))
            return Type::Text;
        if (op == QLatin1String("+")) {
            if (a == Type::Date || b == Type::Date)
                return Type::Date;
            if (a == Type::Text && b == Type::Text)
                return Type::Text;
            if ((a == Type::Text && b == Type::Unknown) || (a == Type::Unknown && b == Type::Text))
                return Type::Unknown;
            return Type::Number;
        }
        if (op == QLatin1String("-")) {
            if (a == Type::Date && b != Type::Date)
                return Type::Date;
            return Type::Number;
        }
        return Type::Number;
    }

    // And, Or and Xor work on the bits of numbers, on truth values otherwise.
    static bool bitwise(Type a, Type b)
    {
        auto numberish = [](Type t) { return numeric(t) || t == Type::Null; };
        return (a == Type::Number || b == Type::Number) && numberish(a) && numberish(b);
    }

    void resolveCall(Expr &e, const Scope &scope, Aggregates agg)
    {
        const FunctionSignature *signature = functionSignature(e.text);
        if (!signature)
            fail(QStringLiteral("Unknown function"), e.at);
        const bool aggregate = isAggregate(e.text);
        if (aggregate && agg == Aggregates::Forbidden)
            fail(QStringLiteral("An aggregate function is not allowed here"), e.at);
        if (aggregate && agg == Aggregates::Inside)
            fail(QStringLiteral("An aggregate function inside another"), e.at);
        if (e.star && e.text != QLatin1String("count"))
            fail(QStringLiteral("Only count takes *"), e.at);
        if (!e.star && int(e.args.size()) != signature->args)
            fail(QStringLiteral("Wrong number of arguments (%1 expected)").arg(signature->args), e.at);
        for (auto &a : e.args)
            resolve(*a, scope, aggregate ? Aggregates::Inside : agg);

        if ((e.text == QLatin1String("datediff") || e.text == QLatin1String("dateadd")) &&
            e.args[0]->kind == Expr::Literal && e.args[0]->literalType == Type::Text &&
            !isSupportedInterval(e.args[0]->text))
            fail(QStringLiteral("Unsupported interval"), e.args[0]->at);
        if (e.text == QLatin1String("format") && e.args[1]->kind == Expr::Literal &&
            e.args[1]->literalType == Type::Text && !dates::isSupportedFormat(e.args[1]->text))
            fail(QStringLiteral("Unsupported format pattern"), e.args[1]->at);

        if (e.text == QLatin1String("iif"))
            e.type = merge(e.args[1]->type, e.args[2]->type);
        else if (e.text == QLatin1String("max") || e.text == QLatin1String("min"))
            e.type = e.args[0]->type;
        else
            e.type = signature->result;
    }

    bool hasAggregate(const Expr &e) const
    {
        if (e.kind == Expr::Call && isAggregate(e.text))
            return true;
        for (const auto &a : e.args)
            if (hasAggregate(*a))
                return true;
        return false;
    }

    void checkGrouped(const Expr &e, const QStringList &groupKeys)
    {
        if (e.kind == Expr::Call && isAggregate(e.text))
            return;
        if (!groupKeys.isEmpty() && groupKeys.contains(value(e).text))
            return;
        if (e.kind == Expr::Column)
            fail(QStringLiteral("The query does not include the expression as part of an aggregate function "
                                "or GROUP BY"),
                 e.at);
        for (const auto &a : e.args)
            checkGrouped(*a, groupKeys);
    }

    // ---- SQLite text

    QString column(const Expr &e) const
    {
        const OutColumn &c = e.source->columns[size_t(e.column)];
        return quoteName(e.source->sqlAlias) + QLatin1Char('.') + quoteName(c.base ? c.base->name : c.name);
    }

    bool storedYesNo(const Expr &e) const
    {
        return e.kind == Expr::Column && e.type == Type::Boolean && e.source->columns[size_t(e.column)].base;
    }

    // A stored Yes/No value as Access has it: -1 or 0 (another tool may have
    // written 1 for Yes).
    Sql yesNo(const Expr &e, bool asCondition) const
    {
        const QString c = column(e);
        if (e.source->columns[size_t(e.column)].base->numericAffinity) {
            const Sql test{c + QStringLiteral(" <> 0"), Prec::Equality};
            return asCondition ? test : minus(test);
        }
        return call(QStringLiteral("acc_bool"), {c});
    }

    static Sql literal(const Expr &e)
    {
        switch (e.literalType) {
        case Type::Text:
            return {quoteText(e.text)};
        case Type::Number:
            return {e.text.startsWith(QLatin1Char('.')) ? QLatin1Char('0') + e.text : e.text};
        case Type::Boolean:
            return e.text == QLatin1String("true") ? minus({QStringLiteral("1")}) : Sql{QStringLiteral("0")};
        case Type::Date:
            return {QString::number(e.dateSerial, 'f', 1)};
        default:
            return {QStringLiteral("NULL")};
        }
    }

    static Sql call(const QString &fn, const QStringList &args)
    {
        return {fn + QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')')};
    }

    // The sign in front, never "--" (a comment in SQL).
    static Sql minus(const Sql &operand)
    {
        const QString t = at(operand, Prec::Prefix);
        return {(t.startsWith(QLatin1Char('-')) ? QStringLiteral("-(") + t + QLatin1Char(')')
                                                : QLatin1Char('-') + t),
                Prec::Prefix};
    }

    // Left-associative infix: the left side may stand at the operator's own
    // level, the right one must bind tighter.
    static Sql infix(const Sql &l, const QString &op, const Sql &r, Prec p)
    {
        return {at(l, p) + QLatin1Char(' ') + op + QLatin1Char(' ') + at(r, Prec(int(p) + 1)), p};
    }

    static Sql collated(const Sql &x)
    {
        return {at(x, Prec::Atom) + QStringLiteral(" COLLATE access"), Prec::Collate};
    }

    // A truth value (0 or 1) as Access's Yes/No value (0 or -1).
    static Sql yesNoValue(const Sql &condition) { return minus(condition); }

    // The expression as a value.
    Sql value(const Expr &e)
    {
        switch (e.kind) {
        case Expr::Literal:
            return literal(e);
        case Expr::Column:
            return storedYesNo(e) ? yesNo(e, false) : Sql{column(e)};
        case Expr::Unary: {
            const Expr &a = *e.args[0];
            if (e.text == QLatin1String("-"))
                return minus(a.kind == Expr::Literal && a.literalType == Type::Number ? literal(a)
                                                                                      : numberOperand(a));
            if (a.type == Type::Number)
                return {QLatin1Char('~') + at(value(a), Prec::Prefix), Prec::Prefix};
            return yesNoValue(cond(e));
        }
        case Expr::Binary:
            return binaryValue(e);
        case Expr::Between:
        case Expr::In:
        case Expr::IsNull:
            return yesNoValue(cond(e));
        case Expr::Call:
            return callValue(e);
        }
        return {};
    }

    // A WHERE or ON clause: a row is kept only where it is true, so a test
    // there (or in an AND chain of it) may be made false where it was Null.
    Sql clause(const Expr &e)
    {
        m_positive = true;
        Sql sql = cond(e);
        m_positive = false;
        return sql;
    }

    // The expression where SQLite wants a truth value.
    Sql cond(const Expr &e)
    {
        const bool positive = std::exchange(m_positive, false);
        switch (e.kind) {
        case Expr::Column:
            return storedYesNo(e) ? yesNo(e, true) : Sql{column(e)};
        case Expr::Unary:
            if (e.text == QLatin1String("not")) {
                if (e.args[0]->type == Type::Number)
                    return {QLatin1Char('~') + at(value(*e.args[0]), Prec::Prefix) + QStringLiteral(" <> 0"),
                            Prec::Equality};
                return {QStringLiteral("NOT ") + at(cond(*e.args[0]), Prec::Not), Prec::Not};
            }
            return value(e);
        case Expr::Binary:
            if (isComparison(e.text))
                return comparison(e);
            if (isLogical(e.text))
                return logical(e, true, positive);
            return value(e);
        case Expr::IsNull:
            return {at(value(*e.args[0]), Prec::Relation) +
                        (e.negated ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL")),
                    Prec::Equality};
        case Expr::Between:
            return between(e, positive);
        case Expr::In:
            return in(e);
        case Expr::Call:
            if (e.text == QLatin1String("isnull"))
                return {at(value(*e.args[0]), Prec::Relation) + QStringLiteral(" IS NULL"), Prec::Equality};
            return value(e);
        case Expr::Literal:
            return literal(e);
        }
        return {};
    }

    // An operand of arithmetic: texts are read as numbers the strict way.
    Sql numberOperand(const Expr &e)
    {
        if (numeric(e.type) || e.type == Type::Date || e.type == Type::Null)
            return value(e);
        return call(QStringLiteral("acc_num"), {value(e).text});
    }

    // An operand compared with a date: a text is read as a date first.
    Sql dateOperand(const Expr &e)
    {
        if (e.type == Type::Text || e.type == Type::Unknown)
            return call(QStringLiteral("acc_cdate"), {value(e).text});
        return value(e);
    }

    // An operand of &: Null counts as the empty text.
    Sql textOperand(const Expr &e)
    {
        switch (e.type) {
        case Type::Null:
            return {QStringLiteral("''")};
        case Type::Text:
            return call(QStringLiteral("ifnull"), {value(e).text, QStringLiteral("''")});
        case Type::Date:
            return call(QStringLiteral("ifnull"),
                        {call(QStringLiteral("acc_datetext"), {value(e).text}).text, QStringLiteral("''")});
        default:
            return call(QStringLiteral("acc_str"), {value(e).text});
        }
    }

    // Terms joined by one associative operator. SQLite refuses a tree deeper
    // than 1000, so a long chain is cut into bracketed runs of at most 64.
    static Sql associative(std::vector<Sql> terms, const QString &op, Prec p)
    {
        constexpr size_t Run = 64;
        for (;;) {
            std::vector<Sql> runs;
            for (size_t i = 0; i < terms.size(); i += Run) {
                Sql run = terms[i];
                for (size_t j = i + 1; j < std::min(terms.size(), i + Run); ++j)
                    run = infix(run, op, terms[j], p);
                runs.push_back(run);
            }
            if (runs.size() == 1)
                return runs.front();
            terms = std::move(runs);
        }
    }

    // acc_xor takes any number of arguments, SQLite at most 127 of them.
    static Sql xorCall(std::vector<Sql> terms)
    {
        constexpr size_t Run = 64;
        for (;;) {
            std::vector<Sql> runs;
            for (size_t i = 0; i < terms.size(); i += Run) {
                QStringList args;
                for (size_t j = i; j < std::min(terms.size(), i + Run); ++j)
                    args << terms[j].text;
                runs.push_back(args.size() == 1 ? terms[i] : call(QStringLiteral("acc_xor"), args));
            }
            if (runs.size() == 1)
                return runs.front();
            terms = std::move(runs);
        }
    }

    // And, Or and Xor over a chain, from the left: each step is bitwise when
    // it meets a number, logical otherwise, as Access decides it pair by pair.
    // A run of steps of one kind becomes one flat SQLite chain, and no
    // operand is written twice (Xor as acc_xor or as <> of truth values).
    Sql logical(const Expr &e, bool asCondition, bool positive = false)
    {
        const QString &op = e.text;
        // The terms of an AND that must be true are themselves such tests.
        const bool termsPositive = positive && op == QLatin1String("and");
        auto term = [&](const Expr &t) {
            m_positive = termsPositive;
            return cond(t);
        };
        Type accType = e.args[0]->type;
        // The pending run: its terms, and whether they are bitwise.
        std::vector<Sql> run;
        bool runBitwise = false;
        bool started = false;
        Sql acc; // the result of the runs so far
        bool accIsValue = false;
        auto asValue = [](const Sql &x, bool isValue) { return isValue ? x : yesNoValue(x); };
        auto asCond = [](const Sql &x, bool isValue) {
            return isValue ? Sql{at(x, Prec::Relation) + QStringLiteral(" <> 0"), Prec::Equality} : x;
        };
        auto close = [&]() {
            Sql r;
            if (runBitwise) {
                if (op == QLatin1String("xor"))
                    r = xorCall(run);
                else
                    r = associative(run,
                                    op == QLatin1String("and") ? QStringLiteral("&") : QStringLiteral("|"),
                                    Prec::Bits);
            } else if (op == QLatin1String("xor")) {
                // Truth values 0/1 compared pairwise: <> of two of them is their Xor.
                std::vector<Sql> truths;
                for (const Sql &t : run)
                    truths.push_back({at(t, Prec::Relation) + QStringLiteral(" <> 0"), Prec::Equality});
                r = associative(truths, QStringLiteral("<>"), Prec::Equality);
            } else {
                r = associative(run, op.toUpper(), op == QLatin1String("and") ? Prec::And : Prec::Or);
            }
            acc = r;
            accIsValue = runBitwise;
            run.clear();
        };
        for (size_t i = 1; i < e.args.size(); ++i) {
            const Expr &b = *e.args[i];
            const bool bit = bitwise(accType, b.type);
            if (!started) {
                runBitwise = bit;
                run.push_back(bit ? value(*e.args[0]) : term(*e.args[0]));
                started = true;
            } else if (bit != runBitwise) {
                close();
                runBitwise = bit;
                run.push_back(bit ? asValue(acc, accIsValue) : asCond(acc, accIsValue));
            }
            run.push_back(bit ? value(b) : term(b));
            accType = bit ? Type::Number : Type::Boolean;
        }
        close();
        return asCondition ? asCond(acc, accIsValue) : asValue(acc, accIsValue);
    }

    Sql binaryValue(const Expr &e)
    {
        const QString &op = e.text;
        if (isComparison(op))
            return yesNoValue(comparison(e));
        if (isLogical(op))
            return logical(e, false);
        const Expr &a = *e.args[0];
        const Expr &b = *e.args[1];
        if (op == QLatin1String("&"))
            return infix(textOperand(a), QStringLiteral("||"), textOperand(b), Prec::Concat);
        if (op == QLatin1String("+")) {
            auto plain = [](Type t) { return numeric(t) || t == Type::Null || t == Type::Date; };
            if (plain(a.type) && plain(b.type))
                return infix(value(a), QStringLiteral("+"), value(b), Prec::Sum);
            if (a.type == Type::Text && b.type == Type::Text)
                return infix(value(a), QStringLiteral("||"), value(b), Prec::Concat);
            return call(QStringLiteral("acc_add"), {value(a).text, value(b).text});
        }
        if (op == QLatin1String("-"))
            return infix(numberOperand(a), op, numberOperand(b), Prec::Sum);
        if (op == QLatin1String("*"))
            return infix(numberOperand(a), op, numberOperand(b), Prec::Product);
        static const QHash<QString, QString> functions = {
            {QStringLiteral("/"), QStringLiteral("acc_div")},
            {QStringLiteral("\\"), QStringLiteral("acc_idiv")},
            {QStringLiteral("mod"), QStringLiteral("acc_mod")},
            {QStringLiteral("^"), QStringLiteral("acc_pow")},
        };
        return call(functions.value(op), {value(a).text, value(b).text});
    }

    // How two operands are compared: as dates when either is a date, as
    // numbers when either is a number, otherwise as texts without regard to case.
    enum class Compare { Dates, Numbers, Texts, BinaryTexts };

    Compare compareKind(const std::vector<const Expr *> &operands) const
    {
        bool date = false, number = false, allLetterFree = true;
        for (size_t i = 0; i < operands.size(); ++i) {
            date = date || operands[i]->type == Type::Date;
            number = number || numeric(operands[i]->type);
            if (i > 0 && !isLetterFreeText(*operands[i]))
                allLetterFree = false;
        }
        if (date)
            return Compare::Dates;
        if (number)
            return Compare::Numbers;
        if (allLetterFree && operands.size() > 1 && plainCollated(*operands[0]))
            return Compare::BinaryTexts;
        return Compare::Texts;
    }

    Sql operand(const Expr &e, Compare k) { return k == Compare::Dates ? dateOperand(e) : value(e); }

    Sql comparison(const Expr &e)
    {
        const Expr &a = *e.args[0];
        const Expr &b = *e.args[1];
        // Either side may be the literal.
        const bool literalLeft = isLetterFreeText(a) && !isLetterFreeText(b);
        Compare k = literalLeft ? compareKind({&b, &a}) : compareKind({&a, &b});
        // In an ON clause, an equality of a column of the source being joined
        // with a column of one before it is written joined column first.
        // SQLite keys an automatic index on the joined source by such terms
        // in the reverse of the text's order when they are written the other
        // way round; written so, the index keeps the text's order and a lookup
        // compares the first key of the text first. Equality reads the same
        // either way (the collation comes from whichever side names one).
        const bool swap = e.text == QLatin1String("=") && joined(b) && a.kind == Expr::Column && !joined(a);
        const Expr &first = swap ? b : a;
        const Expr &second = swap ? a : b;
        Sql right = operand(second, k);
        if (k == Compare::Texts)
            right = collated(right);
        const bool equality = e.text == QLatin1String("=") || e.text == QLatin1String("<>");
        Sql sql = infix(operand(first, k), e.text, right, equality ? Prec::Equality : Prec::Relation);
        if (e.text == QLatin1String("=") && !literalLeft) {
            const Sql range = prefixRange(a, b, b, false);
            if (!range.text.isEmpty())
                sql = infix(sql, QStringLiteral("AND"), range, Prec::And);
        }
        return sql;
    }

    Sql between(const Expr &e, bool positive)
    {
        const Expr &x = *e.args[0];
        const Compare k = compareKind({&x, e.args[1].get(), e.args[2].get()});
        Sql tested = operand(x, k);
        if (k == Compare::Texts)
            tested = collated(tested);
        Sql sql{at(tested, Prec::Relation) +
                    (e.negated ? QStringLiteral(" NOT BETWEEN ") : QStringLiteral(" BETWEEN ")) +
                    at(operand(*e.args[1], k), Prec::Relation) + QStringLiteral(" AND ") +
                    at(operand(*e.args[2], k), Prec::Relation),
                Prec::Equality};
        if (!e.negated) {
            const Sql range = prefixRange(x, *e.args[1], *e.args[2], positive);
            if (!range.text.isEmpty())
                sql = infix(sql, QStringLiteral("AND"), range, Prec::And);
        }
        return sql;
    }

    Sql in(const Expr &e)
    {
        std::vector<const Expr *> operands;
        for (const auto &a : e.args)
            operands.push_back(a.get());
        const Compare k = compareKind(operands);
        Sql tested = operand(*e.args[0], k);
        if (k == Compare::Texts)
            tested = collated(tested);
        QStringList list;
        for (size_t i = 1; i < e.args.size(); ++i)
            list << operand(*e.args[i], k).text;
        Sql sql{at(tested, Prec::Relation) +
                    (e.negated ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (")) +
                    list.join(QStringLiteral(", ")) + QLatin1Char(')'),
                Prec::Equality};
        if (k == Compare::Texts && !e.negated) {
            bool exact = false;
            const Sql forms = codeListHints(e, exact);
            if (exact)
                return forms;
            if (!forms.text.isEmpty())
                sql = infix(forms, QStringLiteral("AND"), sql, Prec::And);
        }
        return sql;
    }

    // The share of rows a test on a stored column keeps, as the database
    // counts it; negative when it cannot tell.
    double share(const Expr &col, const QString &collation, const QString &test) const
    {
        if (!m_share || !col.source->table)
            return -1;
        return m_share(col.source->table->name, col.source->columns[size_t(col.column)].base->name, collation,
                       test);
    }

    static QString probability(double p) { return QString::number(std::clamp(p, 1e-6, 1.0), 'f', 6); }

    // A code list that keeps a few hundredths of the interventions or more
    // (fillings, tartar removal, screenings) is read faster through each
    // visit's own interventions than through the code index: the unary plus
    // keeps the planner from looking it up there visit by visit.
    static QString common(double share) { return share >= 0.03 ? QStringLiteral("+") : QString(); }

    // A stored text column in a list of letter-bearing literals (intervention
    // codes). Put before the original test, never in its place:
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
    Sql codeListHints(const Expr &e, bool &exact)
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
        const QString c = column(x);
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
            return {QLatin1Char('+') + c + QStringLiteral(" COLLATE NOCASE >= ") + quoteText(nocaseLow) +
                        QStringLiteral(" AND +") + c + QStringLiteral(" COLLATE NOCASE <= ") +
                        quoteText(nocaseHigh) + QStringLiteral(" AND likelihood(") + common(nocaseShare) + c +
                        nocaseIn + QStringLiteral(", ") + probability(nocaseShare) + QLatin1Char(')'),
                    Prec::And};
        }
        const QString from = c + QStringLiteral(" >= ") + quoteText(QString::fromUtf8(low));
        const QString to = c + QStringLiteral(" <= ") + quoteText(QString::fromUtf8(high));
        const QString in = QStringLiteral(" IN (") + quotedList(list) + QLatin1Char(')');
        const double binaryShare = share(x, base.collation, bare + in);
        if (binaryShare >= 0) {
            return {QLatin1Char('+') + from + QStringLiteral(" AND +") + to +
                        QStringLiteral(" AND likelihood(") + common(binaryShare) + c + in +
                        QStringLiteral(", ") + probability(binaryShare) + QLatin1Char(')'),
                    Prec::And};
        }
        // Nothing to count with: a code list is taken to keep few rows.
        return {from + QStringLiteral(" AND ") + to + QStringLiteral(" AND likelihood(") + c + in +
                    QStringLiteral(", 0.01)"),
                Prec::And};
    }

    // A span of months of a table with a row id: the rows in it have ids
    // between the smallest and the largest id of the rows the span holds, a
    // test that cannot change the result where a row must pass the span anyway
    // (a Null date would make it false instead of Null, hence only there).
    // Dentora numbers visits as they are entered, so a recent span is a range
    // of ids, and a join on the id (a visit's interventions) can read just
    // that range of an index that leads with the code and then the visit.
    // The bounds are worked out once per statement, in a common table.
    QString idBounds(const Expr &col, const QString &test)
    {
        const TableInfo *table = col.source->table;
        if (!table)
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
               QStringLiteral("), 1.0) AND likelihood(") + c + QStringLiteral(" <= (SELECT \"hi\" FROM ") +
               name + QStringLiteral("), 1.0)");
    }

    // left(column, n) compared with month texts such as '2023.04.': the same
    // rows lie in a range of the bare column, which its index can find. The
    // range is added to the original test, never put in its place.
    Sql prefixRange(const Expr &x, const Expr &low, const Expr &high, bool positive)
    {
        if (x.kind != Expr::Call || x.text != QLatin1String("left"))
            return {};
        const Expr &col = *x.args[0];
        const Expr &len = *x.args[1];
        if (col.kind != Expr::Column || col.type != Type::Text ||
            !col.source->columns[size_t(col.column)].base || !plainCollated(col) ||
            len.kind != Expr::Literal || len.literalType != Type::Number)
            return {};
        bool ok = false;
        const int n = len.text.toInt(&ok);
        if (!ok || n <= 0 || !isLetterFreeText(low) || !isLetterFreeText(high) || high.text.isEmpty() ||
            high.text.size() > n)
            return {};
        QString upper = high.text;
        upper[upper.size() - 1] = QChar(upper.back().unicode() + 1);
        const QString c = column(col);
        const QString from = c + QStringLiteral(" >= ") + quoteText(low.text);
        const QString to = c + QStringLiteral(" < ") + quoteText(upper);
        const ColumnInfo &base = *col.source->columns[size_t(col.column)].base;
        const QString bare = quoteName(base.name);
        const double rows =
            share(col, base.collation,
                  bare + QStringLiteral(" >= ") + quoteText(low.text) + QStringLiteral(" AND ") + bare +
                      QStringLiteral(" < ") + quoteText(upper));
        if (rows >= 0) {
            // Without statistics of values SQLite takes any range for a
            // narrow one, a span of years as much as a month. The planner
            // searches by the hinted bounds, which carry the share of rows
            // the range holds; the bare ones (the unary plus keeps them out
            // of its search) let a left join to the table become an inner one.
            QString sql = QLatin1Char('+') + from + QStringLiteral(" AND +") + to +
                          QStringLiteral(" AND likelihood(") + from + QStringLiteral(", ") +
                          probability(rows) + QStringLiteral(") AND likelihood(") + to +
                          QStringLiteral(", 1.0)");
            if (positive && low.text != high.text)
                sql += idBounds(col, bare + QStringLiteral(" >= ") + quoteText(low.text) +
                                         QStringLiteral(" AND ") + bare + QStringLiteral(" < ") +
                                         quoteText(upper));
            return {sql, Prec::And};
        }
        if (low.text == high.text) {
            // One month of a history of years: tell the planner it is narrow,
            // so that the month's visits drive the joins. The bare range stays
            // too: SQLite turns a left join into an inner one only on a test it
            // sees through, and likelihood() hides it, so that an empty month
            // read every patient's whole history.
            return {from + QStringLiteral(" AND ") + to + QStringLiteral(" AND likelihood(") + from +
                        QStringLiteral(", 0.05) AND likelihood(") + to + QStringLiteral(", 0.05)"),
                    Prec::And};
        }
        return {from + QStringLiteral(" AND ") + to, Prec::And};
    }

    Sql callValue(const Expr &e)
    {
        const QString &fn = e.text;
        auto arg = [&](int i) { return value(*e.args[size_t(i)]).text; };
        if (fn == QLatin1String("count"))
            return e.star ? Sql{QStringLiteral("count(*)")} : call(fn, {arg(0)});
        if (fn == QLatin1String("sum") || fn == QLatin1String("avg"))
            return call(fn, {arg(0)});
        if (fn == QLatin1String("max") || fn == QLatin1String("min")) {
            if (textish(e.args[0]->type))
                return call(fn, {collated(value(*e.args[0])).text});
            return call(fn, {arg(0)});
        }
        if (fn == QLatin1String("iif")) {
            // CASE evaluates only the branch it returns, as iif must here.
            return {QStringLiteral("CASE WHEN ") + cond(*e.args[0]).text + QStringLiteral(" THEN ") + arg(1) +
                    QStringLiteral(" ELSE ") + arg(2) + QStringLiteral(" END")};
        }
        if (fn == QLatin1String("isnull"))
            return yesNoValue(cond(e));
        if (fn == QLatin1String("left")) {
            const Expr &x = *e.args[0];
            const Expr &n = *e.args[1];
            bool ok = false;
            const int count =
                n.kind == Expr::Literal && n.literalType == Type::Number ? n.text.toInt(&ok) : -1;
            if (x.type == Type::Text && ok && count >= 0)
                return call(QStringLiteral("substr"), {arg(0), QStringLiteral("1"), QString::number(count)});
            if (x.type == Type::Date)
                return call(QStringLiteral("acc_left"),
                            {call(QStringLiteral("acc_datetext"), {arg(0)}).text, arg(1)});
            return call(QStringLiteral("acc_left"), {arg(0), arg(1)});
        }
        if (fn == QLatin1String("cstr")) {
            if (e.args[0]->type == Type::Date)
                return call(QStringLiteral("acc_cstr"),
                            {call(QStringLiteral("acc_datetext"), {arg(0)}).text});
            return call(QStringLiteral("acc_cstr"), {arg(0)});
        }
        QStringList args;
        for (int i = 0; i < int(e.args.size()); ++i)
            args << arg(i);
        return call(QStringLiteral("acc_") + fn, args);
    }

    const SchemaLookup &m_schema;
    const RowShare &m_share;
    std::vector<const Source *> m_joined; // the right side of the join whose ON clause is being written
    int m_derivedCount = 0;
    bool m_positive = false; // the test being written must be true for its row to be kept
    QStringList m_bounds;    // the common tables of idBounds, in the order first asked for
};

ValueKind kindOf(Type t)
{
    switch (t) {
    case Type::Text:
        return ValueKind::Text;
    case Type::Number:
        return ValueKind::Number;
    case Type::Boolean:
        return ValueKind::Boolean;
    case Type::Date:
        return ValueKind::Date;
    default:
        return ValueKind::Unknown;
    }
}

} // namespace

Translation emitStatement(Select &select, const SchemaLookup &schema, const RowShare &share)
{
    Emitter emitter(schema, share);
    const SelectOut out = emitter.select(select, false);
    Translation t;
    t.sql = emitter.withClause() + out.sql;
    for (const OutColumn &c : out.columns) {
        t.columns << c.name;
        t.kinds << kindOf(c.type);
    }
    return t;
}

} // namespace accsql
