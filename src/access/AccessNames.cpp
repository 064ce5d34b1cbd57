#include "access/AccessNames.h"

#include "access/AccessFunctions.h"

#include "access/DatabaseError.h"

namespace accsql {

namespace {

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

Type binaryType(const Expr &e)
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

} // namespace

void fail(const QString &what, const Token &t)
{
    throw DatabaseError(what + QStringLiteral(": '") + messageExcerpt(t.text) +
                        QStringLiteral("' at position ") + QString::number(t.pos));
}

std::unique_ptr<Source> storedSource(const TableRef &r, const SchemaLookup &schema)
{
    const TableInfo *t = schema(r.table);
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
    return src;
}

void addSource(TableRef &r, Scope &scope, std::unique_ptr<Source> src)
{
    for (const auto &other : scope.sources)
        if (!src->alias.isEmpty() && same(other->alias, src->alias))
            fail(QStringLiteral("The alias is used twice in the FROM clause"), r.at);
    r.source = src.get();
    scope.sources.push_back(std::move(src));
}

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
                item.qualifier = si.expr->qualifier.isEmpty() ? si.expr->source->alias : si.expr->qualifier;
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

bool hasAggregate(const Expr &e)
{
    if (e.kind == Expr::Call && isAggregate(e.text))
        return true;
    for (const auto &a : e.args)
        if (hasAggregate(*a))
            return true;
    return false;
}

} // namespace accsql
