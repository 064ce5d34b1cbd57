#include "access/AccessFunctions.h"
#include "access/AccessSyntax.h"

#include "access/DatabaseError.h"

#include <QSet>

#include <algorithm>

namespace accsql {

namespace {

[[noreturn]] void fail(const QString &what, const Token &t)
{
    // Concatenated, never arg() in a chain: the token may hold a %1 of its own.
    if (t.kind == Token::End)
        throw DatabaseError(what + QStringLiteral(": the statement ends at position ") +
                            QString::number(t.pos));
    throw DatabaseError(what + QStringLiteral(": '") + messageExcerpt(t.text) +
                        QStringLiteral("' at position ") + QString::number(t.pos));
}

// ---------------------------------------------------------------- tokens

[[noreturn]] void failAt(const QString &what, const QString &text, int index)
{
    Token t;
    t.kind = Token::Symbol;
    t.text = text;
    t.pos = index + 1;
    fail(what, t);
}

// Numbers are written in ASCII digits only.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

std::vector<Token> tokenize(const QString &s)
{
    std::vector<Token> out;
    const int n = int(s.size());
    int i = 0;
    auto add = [&](Token::Kind kind, int start, int end, const QString &value) {
        Token t;
        t.kind = kind;
        t.text = s.mid(start, end - start);
        t.value = value;
        t.pos = start + 1;
        out.push_back(t);
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const int start = i;
        if (c.isLetter() || c == QLatin1Char('_')) {
            while (i < n && (s[i].isLetterOrNumber() || s[i] == QLatin1Char('_')))
                ++i;
            add(Token::Word, start, i, s.mid(start, i - start).toLower());
        } else if (isDigit(c) || (c == QLatin1Char('.') && i + 1 < n && isDigit(s[i + 1]))) {
            while (i < n && isDigit(s[i]))
                ++i;
            if (i < n && s[i] == QLatin1Char('.')) {
                ++i;
                while (i < n && isDigit(s[i]))
                    ++i;
            }
            if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
                int j = i + 1;
                if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
                    ++j;
                if (j < n && isDigit(s[j])) {
                    i = j;
                    while (i < n && isDigit(s[i]))
                        ++i;
                }
            }
            if (i < n && (s[i].isLetter() || s[i] == QLatin1Char('_')))
                failAt(QStringLiteral("Syntax error in number"), s.mid(start, i - start + 1), start);
            add(Token::Number, start, i, s.mid(start, i - start));
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString value;
            ++i;
            for (;;) {
                if (i >= n)
                    failAt(QStringLiteral("Text literal without its closing quote"), s.mid(start, 20), start);
                if (s[i] == c) {
                    if (i + 1 < n && s[i + 1] == c) {
                        value += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += s[i++];
            }
            add(Token::Text, start, i, value);
        } else if (c == QLatin1Char('[') || c == QLatin1Char('#')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('#');
            const int end = int(s.indexOf(close, i + 1));
            if (end < 0)
                failAt(c == QLatin1Char('[') ? QStringLiteral("Name without its closing bracket")
                                             : QStringLiteral("Date literal without its closing #"),
                       s.mid(start, 20), start);
            add(c == QLatin1Char('[') ? Token::Name : Token::Date, start, end + 1, s.mid(i + 1, end - i - 1));
            i = end + 1;
        } else {
            static const QStringList two = {QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("<>")};
            const QString pair = s.mid(i, 2);
            if (two.contains(pair)) {
                i += 2;
                add(Token::Symbol, start, i, pair);
            } else if (QStringLiteral("(),.;*+-/\\^&=<>").contains(c)) {
                ++i;
                add(Token::Symbol, start, i, QString(c));
            } else {
                failAt(QStringLiteral("Unexpected character"), QString(c), start);
            }
        }
    }
    Token end;
    end.pos = n + 1;
    out.push_back(end);
    return out;
}

// ---------------------------------------------------------------- parser

const QSet<QString> &reservedWords()
{
    static const QSet<QString> words = {
        QStringLiteral("select"),     QStringLiteral("distinct"), QStringLiteral("distinctrow"),
        QStringLiteral("top"),        QStringLiteral("from"),     QStringLiteral("where"),
        QStringLiteral("group"),      QStringLiteral("by"),       QStringLiteral("having"),
        QStringLiteral("order"),      QStringLiteral("asc"),      QStringLiteral("desc"),
        QStringLiteral("as"),         QStringLiteral("on"),       QStringLiteral("join"),
        QStringLiteral("inner"),      QStringLiteral("left"),     QStringLiteral("right"),
        QStringLiteral("outer"),      QStringLiteral("full"),     QStringLiteral("cross"),
        QStringLiteral("and"),        QStringLiteral("or"),       QStringLiteral("xor"),
        QStringLiteral("not"),        QStringLiteral("in"),       QStringLiteral("between"),
        QStringLiteral("is"),         QStringLiteral("null"),     QStringLiteral("like"),
        QStringLiteral("true"),       QStringLiteral("false"),    QStringLiteral("mod"),
        QStringLiteral("union"),      QStringLiteral("into"),     QStringLiteral("all"),
        QStringLiteral("exists"),     QStringLiteral("eqv"),      QStringLiteral("imp"),
        QStringLiteral("insert"),     QStringLiteral("update"),   QStringLiteral("delete"),
        QStringLiteral("values"),     QStringLiteral("set"),      QStringLiteral("transform"),
        QStringLiteral("parameters"), QStringLiteral("pivot"),    QStringLiteral("with"),
    };
    return words;
}

class Parser
{
    // Counts the parser's own recursion, refused past MaxNesting.
    class Nested
    {
    public:
        explicit Nested(Parser &p) : m_p(p)
        {
            if (++m_p.m_nesting > MaxNesting)
                m_p.tooDeep(m_p.tok());
        }
        ~Nested() { --m_p.m_nesting; }
        Nested(const Nested &) = delete;
        Nested &operator=(const Nested &) = delete;

    private:
        Parser &m_p;
    };

public:
    explicit Parser(const QString &sql) : m_tokens(tokenize(sql)) {}

    std::unique_ptr<Select> statement()
    {
        if (!isWord(QStringLiteral("select")))
            fail(QStringLiteral("Only a SELECT statement is accepted"), tok());
        auto select = parseSelect();
        if (isSymbol(QStringLiteral(";"))) {
            next();
            if (tok().kind != Token::End)
                fail(QStringLiteral("Only one statement is accepted"), tok());
        }
        if (tok().kind != Token::End)
            unexpected();
        return select;
    }

private:
    const Token &tok(int ahead = 0) const
    {
        const size_t i = std::min(m_pos + size_t(ahead), m_tokens.size() - 1);
        return m_tokens[i];
    }
    const Token &next() { return m_tokens[m_pos < m_tokens.size() - 1 ? m_pos++ : m_pos]; }
    bool isWord(const QString &w, int ahead = 0) const
    {
        return tok(ahead).kind == Token::Word && tok(ahead).value == w;
    }
    bool isSymbol(const QString &s, int ahead = 0) const
    {
        return tok(ahead).kind == Token::Symbol && tok(ahead).value == s;
    }
    bool acceptWord(const QString &w)
    {
        if (!isWord(w))
            return false;
        next();
        return true;
    }
    bool acceptSymbol(const QString &s)
    {
        if (!isSymbol(s))
            return false;
        next();
        return true;
    }
    void expectWord(const QString &w)
    {
        if (!acceptWord(w))
            fail(QStringLiteral("Syntax error: %1 expected").arg(w.toUpper()), tok());
    }
    void expectSymbol(const QString &s)
    {
        if (!acceptSymbol(s))
            fail(QStringLiteral("Syntax error: '%1' expected").arg(s), tok());
    }
    [[noreturn]] void tooDeep(const Token &at)
    {
        fail(QStringLiteral("The statement is nested too deeply (at most %1 levels)").arg(MaxNesting), at);
    }
    [[noreturn]] void unexpected() { fail(QStringLiteral("Syntax error"), tok()); }
    [[noreturn]] void unsupported(const QString &what)
    {
        fail(what + QStringLiteral(" is not supported"), tok());
    }

    bool isName(int ahead = 0) const
    {
        const Token &t = tok(ahead);
        return t.kind == Token::Name || (t.kind == Token::Word && !reservedWords().contains(t.value));
    }
    QString takeName()
    {
        if (!isName())
            fail(QStringLiteral("Syntax error: a name expected"), tok());
        const Token &t = next();
        return t.kind == Token::Name ? t.value : t.text;
    }

    // ---- statement

    std::unique_ptr<Select> parseSelect()
    {
        const Nested nested(*this);
        const int outerTables = m_tables;
        m_tables = 0;
        auto s = std::make_unique<Select>();
        s->at = tok();
        expectWord(QStringLiteral("select"));
        if (acceptWord(QStringLiteral("distinct")))
            s->distinct = true;
        else if (isWord(QStringLiteral("distinctrow")))
            unsupported(QStringLiteral("DISTINCTROW"));
        else if (isWord(QStringLiteral("top")))
            unsupported(QStringLiteral("TOP"));
        else
            acceptWord(QStringLiteral("all"));

        do {
            s->items.push_back(parseItem());
        } while (acceptSymbol(QStringLiteral(",")));

        if (isWord(QStringLiteral("into")))
            fail(QStringLiteral("SELECT ... INTO is not accepted: the database is read only"), tok());
        if (acceptWord(QStringLiteral("from")))
            s->from = parseFromList();
        if (acceptWord(QStringLiteral("where")))
            s->where = parseExpr();
        if (acceptWord(QStringLiteral("group"))) {
            expectWord(QStringLiteral("by"));
            do {
                s->groupBy.push_back(parseExpr());
            } while (acceptSymbol(QStringLiteral(",")));
        }
        if (acceptWord(QStringLiteral("having")))
            s->having = parseExpr();
        if (acceptWord(QStringLiteral("order"))) {
            expectWord(QStringLiteral("by"));
            do {
                OrderItem o;
                o.expr = parseExpr();
                if (acceptWord(QStringLiteral("desc")))
                    o.descending = true;
                else
                    acceptWord(QStringLiteral("asc"));
                s->orderBy.push_back(std::move(o));
            } while (acceptSymbol(QStringLiteral(",")));
        }
        if (isWord(QStringLiteral("union")))
            unsupported(QStringLiteral("UNION"));
        m_tables = outerTables;
        return s;
    }

    SelectItem parseItem()
    {
        SelectItem item;
        item.at = tok();
        if (acceptSymbol(QStringLiteral("*")))
            return item;
        if (isName() && isSymbol(QStringLiteral("."), 1) && isSymbol(QStringLiteral("*"), 2)) {
            item.starQualifier = takeName();
            next();
            next();
            return item;
        }
        item.expr = parseExpr();
        if (acceptWord(QStringLiteral("as")))
            item.alias = takeName();
        return item;
    }

    // ---- FROM

    std::unique_ptr<TableRef> parseFromList()
    {
        auto left = parseJoined();
        while (isSymbol(QStringLiteral(","))) {
            auto join = std::make_unique<TableRef>();
            join->kind = TableRef::Join;
            join->join = TableRef::Comma;
            join->at = next();
            join->left = std::move(left);
            join->right = parseJoined();
            left = std::move(join);
        }
        return left;
    }

    // Which join starts here, and how many words it takes; -1 when none.
    int joinAhead(TableRef::JoinKind &kind) const
    {
        if (isWord(QStringLiteral("inner")) && isWord(QStringLiteral("join"), 1)) {
            kind = TableRef::Inner;
            return 2;
        }
        for (const QString &side : {QStringLiteral("left"), QStringLiteral("right")}) {
            if (!isWord(side))
                continue;
            kind = side == QLatin1String("left") ? TableRef::Left : TableRef::Right;
            if (isWord(QStringLiteral("join"), 1))
                return 2;
            if (isWord(QStringLiteral("outer"), 1) && isWord(QStringLiteral("join"), 2))
                return 3;
        }
        return -1;
    }

    std::unique_ptr<TableRef> parseJoined()
    {
        auto left = parsePrimarySource();
        TableRef::JoinKind kind;
        int words = joinAhead(kind);
        if (words < 0) {
            if (isWord(QStringLiteral("join")))
                fail(QStringLiteral("JOIN needs INNER, LEFT or RIGHT before it"), tok());
            if (isWord(QStringLiteral("full")) || isWord(QStringLiteral("cross")))
                unsupported(tok().text.toUpper() + QStringLiteral(" JOIN"));
            return left;
        }
        auto join = std::make_unique<TableRef>();
        join->kind = TableRef::Join;
        join->join = kind;
        join->at = tok();
        for (int i = 0; i < words; ++i)
            next();
        join->left = std::move(left);
        join->right = parsePrimarySource();
        expectWord(QStringLiteral("on"));
        join->on = parseExpr();
        if (joinAhead(kind) >= 0)
            fail(QStringLiteral("Access needs the join before this one in parentheses"), tok());
        return join;
    }

    std::unique_ptr<TableRef> parsePrimarySource()
    {
        const Nested nested(*this);
        auto ref = std::make_unique<TableRef>();
        ref->at = tok();
        if (acceptSymbol(QStringLiteral("("))) {
            if (isWord(QStringLiteral("select"))) {
                countTable();
                ref->kind = TableRef::Derived;
                ref->select = parseSelect();
                expectSymbol(QStringLiteral(")"));
                parseAlias(*ref);
                return ref;
            }
            auto inner = parseFromList();
            expectSymbol(QStringLiteral(")"));
            return inner;
        }
        if (!isName())
            fail(QStringLiteral("Syntax error in FROM clause: a table expected"), tok());
        countTable();
        ref->kind = TableRef::Table;
        ref->table = takeName();
        parseAlias(*ref);
        return ref;
    }

    // Joins nest to the left: the limit keeps that tree shallow too.
    void countTable()
    {
        if (++m_tables > MaxTables)
            fail(QStringLiteral("Too many tables in the FROM clause (at most %1)").arg(MaxTables), tok());
    }

    void parseAlias(TableRef &ref)
    {
        if (acceptWord(QStringLiteral("as")) || isName())
            ref.alias = takeName();
    }

    // ---- expressions, loosest binding first

    // A node over its operands, one level deeper than the deepest of them.
    ExprPtr node(Expr::Kind kind, const Token &at, const QString &op, std::vector<ExprPtr> args)
    {
        auto e = std::make_unique<Expr>();
        e->kind = kind;
        e->at = at;
        e->text = op;
        e->args = std::move(args);
        setDepth(*e);
        return e;
    }

    void setDepth(Expr &e)
    {
        int deepest = 0;
        for (const ExprPtr &a : e.args)
            deepest = std::max(deepest, a->depth);
        e.depth = deepest + 1;
        if (e.depth > MaxNesting)
            tooDeep(e.at);
    }

    ExprPtr binary(const Token &at, const QString &op, ExprPtr l, ExprPtr r)
    {
        std::vector<ExprPtr> args;
        args.push_back(std::move(l));
        args.push_back(std::move(r));
        return node(Expr::Binary, at, op, std::move(args));
    }

    // A chain of one logical operator as one node: thousands of terms (a
    // HAVING built by a program) neither deepen the tree nor the recursion.
    template <typename Operand> ExprPtr chain(const QString &op, Operand operand)
    {
        auto first = (this->*operand)();
        if (!isWord(op))
            return first;
        std::vector<ExprPtr> args;
        args.push_back(std::move(first));
        const Token at = tok();
        while (acceptWord(op))
            args.push_back((this->*operand)());
        return node(Expr::Binary, at, op, std::move(args));
    }

    ExprPtr parseExpr()
    {
        const Nested nested(*this);
        auto e = parseXor();
        if (isWord(QStringLiteral("eqv")) || isWord(QStringLiteral("imp")))
            unsupported(tok().text.toUpper());
        return e;
    }

    // Access's order: Not, And, Or, Xor (then Eqv and Imp, not supported).
    ExprPtr parseXor() { return chain(QStringLiteral("xor"), &Parser::parseOr); }
    ExprPtr parseOr() { return chain(QStringLiteral("or"), &Parser::parseAnd); }
    ExprPtr parseAnd() { return chain(QStringLiteral("and"), &Parser::parseNot); }

    ExprPtr parseNot()
    {
        if (isWord(QStringLiteral("not"))) {
            const Nested nested(*this);
            const Token at = next();
            std::vector<ExprPtr> args;
            args.push_back(parseNot());
            return node(Expr::Unary, at, QStringLiteral("not"), std::move(args));
        }
        return parseComparison();
    }

    ExprPtr parseComparison()
    {
        auto l = parseConcat();
        for (;;) {
            const Token &t = tok();
            if (t.kind == Token::Symbol &&
                (t.value == QLatin1String("=") || t.value == QLatin1String("<>") ||
                 t.value == QLatin1String("<") || t.value == QLatin1String(">") ||
                 t.value == QLatin1String("<=") || t.value == QLatin1String(">="))) {
                const Token at = next();
                l = binary(at, at.value, std::move(l), parseConcat());
                continue;
            }
            if (isWord(QStringLiteral("is"))) {
                auto e = std::make_unique<Expr>();
                e->kind = Expr::IsNull;
                e->at = next();
                e->negated = acceptWord(QStringLiteral("not"));
                expectWord(QStringLiteral("null"));
                e->args.push_back(std::move(l));
                setDepth(*e);
                l = std::move(e);
                continue;
            }
            const bool negated = isWord(QStringLiteral("not"));
            const int o = negated ? 1 : 0;
            if (isWord(QStringLiteral("like"), o))
                unsupported(QStringLiteral("LIKE"));
            if (isWord(QStringLiteral("between"), o)) {
                auto e = std::make_unique<Expr>();
                e->kind = Expr::Between;
                e->at = tok(o);
                e->negated = negated;
                next();
                if (negated)
                    next();
                e->args.push_back(std::move(l));
                e->args.push_back(parseConcat());
                expectWord(QStringLiteral("and"));
                e->args.push_back(parseConcat());
                setDepth(*e);
                l = std::move(e);
                continue;
            }
            if (isWord(QStringLiteral("in"), o)) {
                auto e = std::make_unique<Expr>();
                e->kind = Expr::In;
                e->at = tok(o);
                e->negated = negated;
                next();
                if (negated)
                    next();
                expectSymbol(QStringLiteral("("));
                if (isWord(QStringLiteral("select")))
                    unsupported(QStringLiteral("A subquery"));
                e->args.push_back(std::move(l));
                do {
                    e->args.push_back(parseExpr());
                } while (acceptSymbol(QStringLiteral(",")));
                expectSymbol(QStringLiteral(")"));
                setDepth(*e);
                l = std::move(e);
                continue;
            }
            return l;
        }
    }

    ExprPtr parseConcat()
    {
        auto l = parseAdd();
        while (isSymbol(QStringLiteral("&"))) {
            const Token at = next();
            l = binary(at, QStringLiteral("&"), std::move(l), parseAdd());
        }
        return l;
    }

    ExprPtr parseAdd()
    {
        auto l = parseMod();
        while (isSymbol(QStringLiteral("+")) || isSymbol(QStringLiteral("-"))) {
            const Token at = next();
            l = binary(at, at.value, std::move(l), parseMod());
        }
        return l;
    }

    ExprPtr parseMod()
    {
        auto l = parseIntDiv();
        while (isWord(QStringLiteral("mod"))) {
            const Token at = next();
            l = binary(at, QStringLiteral("mod"), std::move(l), parseIntDiv());
        }
        return l;
    }

    ExprPtr parseIntDiv()
    {
        auto l = parseMul();
        while (isSymbol(QStringLiteral("\\"))) {
            const Token at = next();
            l = binary(at, QStringLiteral("\\"), std::move(l), parseMul());
        }
        return l;
    }

    ExprPtr parseMul()
    {
        auto l = parseUnary();
        while (isSymbol(QStringLiteral("*")) || isSymbol(QStringLiteral("/"))) {
            const Token at = next();
            l = binary(at, at.value, std::move(l), parseUnary());
        }
        return l;
    }

    ExprPtr negate(const Token &at, ExprPtr operand)
    {
        std::vector<ExprPtr> args;
        args.push_back(std::move(operand));
        return node(Expr::Unary, at, QStringLiteral("-"), std::move(args));
    }

    ExprPtr parseUnary()
    {
        // Signs repeat without limit in the text; the recursion must not.
        if (isSymbol(QStringLiteral("-"))) {
            const Nested nested(*this);
            const Token at = next();
            return negate(at, parseUnary());
        }
        if (isSymbol(QStringLiteral("+"))) {
            const Nested nested(*this);
            next();
            return parseUnary();
        }
        return parsePower();
    }

    // ^ binds tighter than the sign in front of it: -2 ^ 2 is -4.
    ExprPtr parsePower()
    {
        auto l = parsePrimary();
        while (isSymbol(QStringLiteral("^"))) {
            const Token at = next();
            ExprPtr r;
            if (isSymbol(QStringLiteral("-"))) {
                const Token minus = next();
                r = negate(minus, parsePrimary());
            } else {
                r = parsePrimary();
            }
            l = binary(at, QStringLiteral("^"), std::move(l), std::move(r));
        }
        return l;
    }

    ExprPtr literal(const Token &at, Type type)
    {
        auto e = std::make_unique<Expr>();
        e->kind = Expr::Literal;
        e->at = at;
        e->literalType = type;
        e->text = at.value;
        return e;
    }

    ExprPtr parsePrimary()
    {
        const Token &t = tok();
        switch (t.kind) {
        case Token::Number:
            return literal(next(), Type::Number);
        case Token::Text:
            return literal(next(), Type::Text);
        case Token::Date: {
            auto e = literal(t, Type::Date);
            if (!dates::parseLiteral(t.value, e->dateSerial))
                fail(QStringLiteral("Invalid date literal"), t);
            next();
            return e;
        }
        case Token::Symbol:
            if (acceptSymbol(QStringLiteral("("))) {
                if (isWord(QStringLiteral("select")))
                    unsupported(QStringLiteral("A subquery"));
                auto e = parseExpr();
                expectSymbol(QStringLiteral(")"));
                return e;
            }
            unexpected();
        case Token::Word:
            if (t.value == QLatin1String("null"))
                return literal(next(), Type::Null);
            if (t.value == QLatin1String("true") || t.value == QLatin1String("false"))
                return literal(next(), Type::Boolean);
            if (isSymbol(QStringLiteral("("), 1) && t.value != QLatin1String("in"))
                return parseCall();
            if (reservedWords().contains(t.value))
                unexpected();
            return parseColumn();
        case Token::Name:
            return parseColumn();
        case Token::End:
            unexpected();
        }
        unexpected();
    }

    ExprPtr parseCall()
    {
        auto e = std::make_unique<Expr>();
        e->kind = Expr::Call;
        e->at = next();
        e->text = e->at.value;
        if (e->text == QLatin1String("exists"))
            fail(QStringLiteral("EXISTS is not supported"), e->at);
        expectSymbol(QStringLiteral("("));
        if (isSymbol(QStringLiteral("*"))) {
            next();
            e->star = true;
        } else if (!isSymbol(QStringLiteral(")"))) {
            if (isWord(QStringLiteral("distinct")))
                unsupported(QStringLiteral("DISTINCT inside a function"));
            if (isWord(QStringLiteral("select")))
                unsupported(QStringLiteral("A subquery"));
            do {
                e->args.push_back(parseExpr());
            } while (acceptSymbol(QStringLiteral(",")));
        }
        expectSymbol(QStringLiteral(")"));
        setDepth(*e);
        return e;
    }

    ExprPtr parseColumn()
    {
        auto e = std::make_unique<Expr>();
        e->kind = Expr::Column;
        e->at = tok();
        e->text = takeName();
        if (isSymbol(QStringLiteral("."))) {
            next();
            const Token &t = tok();
            if (t.kind != Token::Name && t.kind != Token::Word)
                fail(QStringLiteral("Syntax error: a column name expected"), t);
            next();
            e->qualifier = e->text;
            e->text = t.kind == Token::Name ? t.value : t.text;
            e->at.text = e->qualifier + QLatin1Char('.') + e->text;
        }
        return e;
    }

    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    int m_nesting = 0;
    int m_tables = 0; // in the SELECT being read
};

} // namespace

std::unique_ptr<Select> parseStatement(const QString &sql)
{
    Parser p(sql);
    return p.statement();
}

} // namespace accsql
