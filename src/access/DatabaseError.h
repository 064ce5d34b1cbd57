#pragma once

#include <QString>
#include <stdexcept>

// The one error type of the data layer. Callers decide whether and how to tell
// the user; the data layer never shows anything itself.
class DatabaseError : public std::runtime_error
{
public:
    explicit DatabaseError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A query that failed, with the SQL text it ran, so that whoever tells the
// user can show the text with the reason.
class QueryError : public DatabaseError
{
public:
    QueryError(const QString &message, const QString &sql) : DatabaseError(message), m_sql(sql) {}
    QString sql() const { return m_sql; }

private:
    QString m_sql;
};

// A state of the host file that the user can do something about (another
// program is writing it, it needs to be opened once with write access). The
// message is in the user's words and is shown as it is.
class HostFileStateError : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

// A value quoted in an error message, cut to a readable length: a field may
// hold megabytes, and the message box would grow past the screen.
inline QString messageExcerpt(const QString &value, qsizetype limit = 60)
{
    if (value.size() <= limit)
        return value;
    qsizetype cut = limit;
    if (value[cut - 1].isHighSurrogate())
        --cut;
    return value.left(cut) + QStringLiteral("…");
}
