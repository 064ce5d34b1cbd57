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
