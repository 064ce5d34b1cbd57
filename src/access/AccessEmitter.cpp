#include "access/AccessEmitter.h"

#include "access/AccessNames.h"

#include "access/DatabaseError.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace accsql {

namespace {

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

struct SelectOut
{
    QString sql;
    std::vector<OutColumn> columns;
};

class Emitter
{
public:
    Emitter(const SchemaLookup &schema, PlannerHints &hints) : m_schema(schema), m_hints(hints) {}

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

private:
    // ---- one SELECT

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

    // ---- FROM

    void collect(TableRef &r, Scope &scope)
    {
        switch (r.kind) {
        case TableRef::Join:
            collect(*r.left, scope);
            collect(*r.right, scope);
            return;
        case TableRef::Table:
            addSource(r, scope, storedSource(r, m_schema));
            return;
        case TableRef::Derived: {
            Emitter inner(m_schema, m_hints); // one WITH clause for the whole statement
            inner.m_derivedCount = m_derivedCount;
            SelectOut sub = inner.select(*r.select, true);
            m_derivedCount = inner.m_derivedCount;
            auto src = std::make_unique<Source>();
            src->derived = true;
            src->alias = r.alias;
            src->sqlAlias = r.alias.isEmpty() ? QStringLiteral("_d%1").arg(++m_derivedCount) : r.alias;
            src->sql = QLatin1Char('(') + sub.sql + QLatin1Char(')');
            src->columns = sub.columns;
            addSource(r, scope, std::move(src));
            return;
        }
        }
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

    // ---- SQLite text

    bool storedYesNo(const Expr &e) const
    {
        return e.kind == Expr::Column && e.type == Type::Boolean && e.source->columns[size_t(e.column)].base;
    }

    // A stored Yes/No value as Access has it: -1 or 0 (another tool may have
    // written 1 for Yes).
    Sql yesNo(const Expr &e, bool asCondition) const
    {
        const QString c = columnSql(e);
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
            return storedYesNo(e) ? yesNo(e, false) : Sql{columnSql(e)};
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
            return storedYesNo(e) ? yesNo(e, true) : Sql{columnSql(e)};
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
            const QString range = m_hints.prefixRange(a, b, b, false);
            if (!range.isEmpty())
                sql = infix(sql, QStringLiteral("AND"), {range, Prec::And}, Prec::And);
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
            const QString range = m_hints.prefixRange(x, *e.args[1], *e.args[2], positive);
            if (!range.isEmpty())
                sql = infix(sql, QStringLiteral("AND"), {range, Prec::And}, Prec::And);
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
            const QString forms = m_hints.codeList(e, exact);
            if (exact)
                return {forms, Prec::And};
            if (!forms.isEmpty())
                sql = infix({forms, Prec::And}, QStringLiteral("AND"), sql, Prec::And);
        }
        return sql;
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
    PlannerHints &m_hints;
    std::vector<const Source *> m_joined; // the right side of the join whose ON clause is being written
    int m_derivedCount = 0;
    bool m_positive = false; // the test being written must be true for its row to be kept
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

Translation emitStatement(Select &select, const SchemaLookup &schema, const RowShare &share,
                          const PlannerFacts &facts)
{
    PlannerHints hints(schema, share, facts);
    Emitter emitter(schema, hints);
    const SelectOut out = emitter.select(select, false);
    Translation t;
    t.sql = hints.withClause() + out.sql;
    for (const OutColumn &c : out.columns) {
        t.columns << c.name;
        t.kinds << kindOf(c.type);
    }
    return t;
}

} // namespace accsql
