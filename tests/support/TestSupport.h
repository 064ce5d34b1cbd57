#pragma once

// Fakes and fixture builders shared by the tests.

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QVector>
#include <memory>

// Puts every seam into test mode for the lifetime of the object: message boxes
// recorded and answered from a script, shell opens recorded, a fixed clock, the
// program's directory in a temporary folder.
class TestSeams
{
public:
    explicit TestSeams(const QDateTime &now = QDateTime(QDate(2023, 5, 15), QTime(10, 0)));
    ~TestSeams();
    QString dir() const { return m_dir.path() + QLatin1Char('/'); }

private:
    QTemporaryDir m_dir;
};

// A small host database written row by row: the tables and columns the program
// reads, in Dentora's types (texts for dates, -1/0 for Yes/No).
class FixtureDb
{
public:
    explicit FixtureDb(const QString &path);
    ~FixtureDb();

    void exec(const QString &sql);
    int patient(const QString &taj, const QString &name, const QString &birth, bool deleted = false,
                const QString &tajtip = QStringLiteral("1"));
    int visit(int patientId, const QString &date, const QString &surgery,
              const QString &terites = QStringLiteral("01"));
    void care(int visitId, const QString &code, const QString &tooth = QString());
    void user(const QString &name, const QString &pass, bool deleted = false);
    void surgery(const QString &code, bool deleted = false);
    void setPassword(const QString &password);
    void close();
    QString path() const { return m_path; }

private:
    QString m_path;
    void *m_db = nullptr;
    int m_nextPatient = 1;
    int m_nextVisit = 1;
    QHash<int, QString> m_taj;
};

// Opens dmAdat's connection on a host database file (creating dmAdat if needed).
void ConnectTestDatabase(const QString &path, const QString &password = QString());
void DisconnectTestDatabase();
