#include "data/uPontar_Global.h"

#include "data/DatabaseError.h"
#include "data/platform/Clock.h"
#include "data/platform/MessageBox.h"
#include "data/uPontar_Adat.h"

#include <QComboBox>
#include <QListWidget>
#include <QSignalBlocker>

QString SettingsSection;
QStringList GroupDefinitions;
int GroupType = 0;
QString GroupCodeList;
int DateFormatMode = 0;
bool DetailsGridMode = false;
int QuadrantOrder = 0;
int PatientAgeClass = 0;

namespace {
const QString QueryFailed = QStringLiteral("A lekérdezés nem sikerült!\r\n\r\n");
const QString QueryFailedTitle = QStringLiteral("Hiba");
} // namespace

void resetGlobals()
{
    SettingsSection.clear();
    GroupDefinitions.clear();
    GroupType = 0;
    GroupCodeList.clear();
    DateFormatMode = 0;
    DetailsGridMode = false;
    QuadrantOrder = 0;
    PatientAgeClass = 0;
}

bool ExecScalar(const QString &sql, QString &value, bool hideSql)
{
    value.clear();
    try {
        TUniQuery *q = dmAdat->UniQuery;
        q->close();
        q->sql = sql;
        q->open();
        q->first();
        value = q->fieldCount() > 0 ? q->asString(0) : QString();
        return true;
    } catch (const DatabaseError &e) {
        value.clear();
        QString text = QueryFailed + e.message();
        if (!hideSql)
            text += QStringLiteral("\r\n\r\n") + sql;
        MessageBox::warning(QueryFailedTitle, text);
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
        MessageBox::warning(QueryFailedTitle, QueryFailed + e.message());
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
