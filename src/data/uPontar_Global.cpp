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

QString CutFirst(QString &text, const QString &separator)
{
    const int p = separator.isEmpty() ? -1 : int(text.indexOf(separator));
    if (p < 0) {
        QString all = text;
        text.clear();
        return all;
    }
    const QString head = text.left(p);
    text.remove(0, p + separator.size());
    return head;
}

QString tabField(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case 0:
            out += QLatin1String("\\0");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString QuoteText(const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QString formatSql(const QString &tmpl, const QStringList &args)
{
    QString out;
    out.reserve(tmpl.size() + 64 * args.size());
    int next = 0;
    for (int i = 0; i < tmpl.size(); ++i) {
        const QChar c = tmpl[i];
        if (c == QLatin1Char('%') && i + 1 < tmpl.size() &&
            (tmpl[i + 1] == QLatin1Char('s') || tmpl[i + 1] == QLatin1Char('d'))) {
            if (next >= args.size())
                throw DatabaseError(QStringLiteral("Too few arguments for the query template"));
            out += args[next++];
            ++i;
        } else {
            out += c;
        }
    }
    if (next != args.size())
        throw DatabaseError(QStringLiteral("Too many arguments for the query template"));
    return out;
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
