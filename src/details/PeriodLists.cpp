#include "details/PeriodLists.h"

#include "indicators/Selection.h"
#include "ui/ReportErrors.h"

#include <QComboBox>
#include <QSignalBlocker>

void showPeriod(QComboBox *years, QComboBox *months)
{
    const Selection &sel = Selection::current();
    const QSignalBlocker by(years), bm(months);
    years->setCurrentIndex(years->findText(QString::number(sel.year())));
    months->setCurrentIndex(sel.month() - 1);
}

void followPeriod(QObject *owner, QComboBox *years, QComboBox *months)
{
    // The list picked in gives its part; the other part stays the selection's.
    QObject::connect(years, &QComboBox::currentIndexChanged, owner, [years] {
        runReportingErrors([years] {
            if (years->currentIndex() >= 0)
                Selection::current().setPeriod(years->currentText().toInt(), Selection::current().month());
        });
    });
    QObject::connect(months, &QComboBox::currentIndexChanged, owner, [months] {
        runReportingErrors([months] {
            if (months->currentIndex() >= 0)
                Selection::current().setPeriod(Selection::current().year(), months->currentIndex() + 1);
        });
    });
    QObject::connect(&Selection::current(), &Selection::periodChanged, owner,
                     [years, months] { showPeriod(years, months); });
}
