#pragma once

// The syntax tree of one Access SELECT statement.

#include <QString>
#include <memory>
#include <vector>

namespace accsql {

struct Token
{
    enum Kind { End, Word, Name, Number, Text, Date, Symbol };
    Kind kind = End;
    QString text;  // as written, for messages
    QString value; // word in lower case, bracketed name, text content, number, symbol
    int pos = 0;   // 1-based character position in the statement
};

// The type an expression has under the Access rules, as far as the text and
// the database's schema tell it.
enum class Type { Unknown, Null, Text, Number, Boolean, Date };

struct Select;
struct Source;

// How deep a statement may nest: brackets, function calls, NOT and signs,
// operators of a chain (the terms of an AND, OR or Xor chain count as one
// level) and derived tables. Deeper texts are refused before anything recurses
// that far, so no text can exhaust the stack.
constexpr int MaxNesting = 256;
// Access's own limit of tables in one FROM clause.
constexpr int MaxTables = 32;

struct Expr
{
    enum Kind { Literal, Column, Unary, Binary, Between, In, IsNull, Call };
    Kind kind = Literal;
    Token at; // the token that names the expression in messages
    // Binary "and", "or" and "xor" hold the whole chain, two terms or more,
    // evaluated from the left.

    Type literalType = Type::Null; // Literal
    QString text; // Literal: text content or number; Column: name; Unary/Binary: operator; Call: function
                  // (lower case)
    double dateSerial = 0;
    QString qualifier; // Column: the alias before the point, if any
    std::vector<std::unique_ptr<Expr>>
        args;             // operands, arguments, BETWEEN bounds, IN list after the tested value
    bool negated = false; // NOT IN, NOT BETWEEN, IS NOT NULL
    bool star = false;    // count(*)
    int depth = 1;        // levels of the tree from here down

    // Filled in while the statement is translated.
    Type type = Type::Unknown;
    const Source *source = nullptr; // Column
    int column = -1;
};
using ExprPtr = std::unique_ptr<Expr>;

struct SelectItem
{
    ExprPtr expr;          // null for * and alias.*
    QString starQualifier; // alias.*
    QString alias;
    Token at;
};

struct TableRef
{
    enum Kind { Table, Derived, Join };
    enum JoinKind { Inner, Left, Right, Comma };
    Kind kind = Table;
    Token at;
    QString table;
    QString alias;
    std::unique_ptr<Select> select; // Derived
    JoinKind join = Inner;          // Join
    std::unique_ptr<TableRef> left, right;
    ExprPtr on;

    const Source *source = nullptr; // filled in while the statement is translated
};

struct OrderItem
{
    ExprPtr expr;
    bool descending = false;
};

struct Select
{
    Token at;
    bool distinct = false;
    std::vector<SelectItem> items;
    std::unique_ptr<TableRef> from;
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
    std::vector<OrderItem> orderBy;
};

// Parses exactly one SELECT statement (a closing ";" allowed). Throws
// DatabaseError naming the offending token and its position.
std::unique_ptr<Select> parseStatement(const QString &sql);

} // namespace accsql
