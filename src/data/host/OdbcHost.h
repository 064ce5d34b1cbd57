#pragma once

#include "access/DatabaseError.h"

#include "data/HostBackend.h"

// Dentora's own Access database through ODBC and the Access driver (the Windows
// build). The Access texts go to the driver unchanged.
// The Access driver is not installed, or not of the program's bitness: the
// file itself may be fine.
class AccessDriverMissing : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

class OdbcHost : public HostBackend
{
public:
    OdbcHost(const QString &path, const QString &password); // throws DatabaseError, AccessDriverMissing
    ~OdbcHost() override;

    QueryResult select(const QString &accessSql) override;

    // The ODBC connection string for an Access file, opened read only.
    static QString connectionString(const QString &path, const QString &password);

private:
    QString m_name;
};
