#include "ui/QueryServices.h"

#include "access/DatabaseError.h"
#include "data/Query.h"
#include "data/platform/Clock.h"
#include "data/uPontar_Adat.h"
#include "ui/MessageBox.h"

#include <QComboBox>
#include <QListWidget>
#include <QSignalBlocker>

namespace {
const QString QueryFailedTitle = QStringLiteral("Hiba");
} // namespace

void reportQueryError(const QueryError &error, bool hideSql)
{
    MessageBox::warning(QueryFailedTitle, queryErrorText(error, hideSql));
}

bool ExecScalar(const QString &sql, QString &value, bool hideSql)
{
    value.clear();
    try {
        value = scalarText(dmAdat->UniQuery, sql);
        return true;
    } catch (const QueryError &e) {
        reportQueryError(e, hideSql);
        return false;
    }
}

void FillFromQuery(QWidget *control, const QString &sql)
{
    TUniQuery *q = dmAdat->UniQueryList;
    auto *combo = qobject_cast<QComboBox *>(control);
    auto *list = qobject_cast<QListWidget *>(control);
    try {
        q->close();
        q->sql = sql;
        q->execute();
        QStringList items;
        for (q->first(); !q->eof(); q->next())
            items << q->asString(0);
        if (combo) {
            combo->setUpdatesEnabled(false);
            combo->clear();
            combo->addItems(items);
            combo->setUpdatesEnabled(true);
            combo->setCurrentIndex(combo->count() == 1 ? 0 : -1);
        } else if (list) {
            const bool checkList = list->property("checkList").toBool();
            list->setUpdatesEnabled(false);
            list->clear();
            for (const QString &s : items) {
                auto *item = new QListWidgetItem(s, list);
                if (checkList) {
                    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                    item->setCheckState(Qt::Unchecked);
                }
            }
            list->setUpdatesEnabled(true);
        }
        q->close();
    } catch (const DatabaseError &e) {
        q->close();
        reportQueryError(QueryError(e.message(), sql), true);
    }
}

void FillPeriodLists(QComboBox *years, QComboBox *months)
{
    const QSignalBlocker by(years);
    const QSignalBlocker bm(months);
    const QDate today = Clock::today();
    years->clear();
    for (int y = today.year() + 2; y >= 2021; --y)
        years->addItem(QString::number(y));
    years->setCurrentIndex(years->count() > 2 ? 2 : -1);
    months->setCurrentIndex(today.month() - 1);
}
