#include "access/AccessDialect.h"

#include "DatabaseError.h"

namespace accsql {

// Placeholder until the real translator lands: plain SQL passes unchanged.
AccessDialect::AccessDialect(sqlite3 *db) : m_db(db) {}
AccessDialect::~AccessDialect() = default;

const Translation &AccessDialect::translate(const QString &accessSql)
{
    auto it = m_cache.find(accessSql);
    if (it != m_cache.end())
        return *it;
    Translation t;
    t.sql = accessSql;
    return *m_cache.insert(accessSql, t);
}

} // namespace accsql
