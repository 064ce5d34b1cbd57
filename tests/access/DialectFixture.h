#pragma once

// Host database fixtures for the dialect tests: the same rows written either
// in the program's own schema or in the plain form another tool would make
// (no declared collations, loose column types, Yes stored as 1, no indexes,
// no password).

#include "data/HostBackend.h"

#include <QString>
#include <QStringList>
#include <memory>

class SqliteHost;

class DialectFixture
{
public:
    enum Form { Typed, Plain };

    DialectFixture(const QString &path, Form form);
    ~DialectFixture();

    int patient(const QString &taj, const QString &name, const QString &birth, bool deleted = false,
                const QString &tajtip = QStringLiteral("1"));
    int visit(int patient, const QString &date, const QString &surgery,
              const QString &terites = QStringLiteral("01"));
    void care(int visit, const QString &code, const QString &tooth = QString());
    void user(const QString &name, const QString &pass, bool deleted = false);
    void surgery(const QString &code, bool deleted = false);
    void exec(const QString &sql);
    void setPassword(const QString &password);

    // Closes the writing connection and opens the file as the program does.
    SqliteHost &host();

private:
    QString m_path;
    Form m_form;
    void *m_db = nullptr;
    std::unique_ptr<SqliteHost> m_host;
    int m_patients = 0, m_visits = 0, m_cares = 0;
    QStringList m_taj;
};

// The rows of a result as "a|b|c", Null as \N, values as the program shows them.
QStringList resultRows(const QueryResult &r);
