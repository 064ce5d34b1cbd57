#include "data/Query.h"

#include "access/DatabaseError.h"
#include "data/uPontar_Adat.h"

QString scalarText(TUniQuery *slot, const QString &sql)
{
    try {
        // The slot may still be open on an earlier result.
        slot->close();
        slot->sql = sql;
        slot->open();
        slot->first();
        return slot->fieldCount() > 0 ? slot->asString(0) : QString();
    } catch (const DatabaseError &e) {
        throw QueryError(e.message(), sql);
    }
}

QString queryErrorText(const QueryError &error, bool hideSql)
{
    QString text = QStringLiteral("A lekérdezés nem sikerült!\r\n\r\n") + error.message();
    if (!hideSql)
        text += QStringLiteral("\r\n\r\n") + error.sql();
    return text;
}
