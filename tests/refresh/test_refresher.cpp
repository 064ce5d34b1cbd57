#include "TestSupport.h"

#include "app/Startup.h"
#include "indicators/Selection.h"
#include "lists/DetailLists.h"
#include "refresh/Refresher.h"
#include "ui/MessageBox.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>
#include <optional>

// Start-up's refresher with both windows on it, freed while its thread works:
// nothing may arrive afterwards, the work under way must end before its
// connection goes, and the busy cursor must not outlive it. Under the
// sanitizer build a wrong order of freeing shows here as a use after free.
class TestRefresher : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSeams> seams;

    void makePractice()
    {
        const QString path = seams->dir() + QStringLiteral("host.db");
        FixtureDb db(path);
        db.surgery(QStringLiteral("01"));
        const int p = db.patient(QStringLiteral("111111110"), QStringLiteral("Kiss Anna"),
                                 QStringLiteral("1980.01.01."));
        db.care(db.visit(p, QStringLiteral("2023.04.10."), QStringLiteral("01")), QStringLiteral("TA111"));
        db.care(db.visit(p, QStringLiteral("2022.05.02."), QStringLiteral("01")), QStringLiteral("TA100"),
                QStringLiteral("11"));
        db.close();
        ConnectTestDatabase(path);
    }
    // The group and period the windows show; then the refresh they ask for is over.
    void selectGroup()
    {
        Selection::current().setGroup(QStringLiteral("Felnőtt"), 1, {QStringLiteral("01")});
        Selection::current().setPeriod(2023, 4);
        QCoreApplication::processEvents();
        QTRY_VERIFY_WITH_TIMEOUT(!programRefresher()->isBusy() && !programRefresher()->isListBusy(), 20000);
    }

private slots:
    void init()
    {
        seams = std::make_unique<TestSeams>();
        makePractice();
        createWindows();
        selectGroup();
    }
    void cleanup()
    {
        destroyWindows(); // nothing left when a row has freed them itself
        DisconnectTestDatabase();
        seams.reset();
    }

    void freedWhileItWorks_data()
    {
        QTest::addColumn<QString>("work");
        QTest::newRow("summaries") << QStringLiteral("refresh");
        QTest::newRow("a list") << QStringLiteral("list");
        QTest::newRow("the month report's job") << QStringLiteral("job");
    }
    void freedWhileItWorks()
    {
        QFETCH(QString, work);
        Refresher *refresher = programRefresher();
        QVERIFY(refresher);
        QSignalSpy summaries(refresher, &Refresher::summariesReady);
        QSignalSpy lists(refresher, &Refresher::listReady);
        QSignalSpy failures(refresher, &Refresher::failed);
        auto started = std::make_shared<std::atomic<bool>>(false);
        auto finished = std::make_shared<std::atomic<bool>>(false);
        auto done = std::make_shared<bool>(false);
        if (work == QLatin1String("refresh")) {
            refresher->refresh();
        } else if (work == QLatin1String("list")) {
            refresher->requestList(ListRequest(ListKind::Indikator12_Mind));
        } else {
            refresher->runJob(
                [started, finished](TUniQuery *) {
                    *started = true;
                    QThread::msleep(200);
                    *finished = true;
                },
                [done](const QString &) { *done = true; });
            QTRY_VERIFY(*started); // under way, not only queued
        }
        QCOMPARE(QGuiApplication::overrideCursor() != nullptr, work != QLatin1String("job"));

        destroyWindows();
        QVERIFY(!programRefresher());
        if (work == QLatin1String("job"))
            QVERIFY(*finished); // its connection was not closed under it
        QTest::qWait(300);      // whatever was queued back would be delivered now
        QCOMPARE(summaries.count(), 0);
        QCOMPARE(lists.count(), 0);
        QCOMPARE(failures.count(), 0);
        QVERIFY(!*done);
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // The windows and the refresher made again after being freed work as the
    // first did: nothing of the first is left to get in the way.
    void madeAgainWorks()
    {
        destroyWindows();
        createWindows();
        selectGroup();
        Refresher *refresher = programRefresher();
        std::optional<SummaryResult> result;
        connect(refresher, &Refresher::summariesReady, this,
                [&result](const SummaryResult &r) { result = r; });
        refresher->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20000);
        QTRY_VERIFY(!refresher->isBusy());
        QCOMPARE(result->parts, 3);
        QCOMPARE(result->figures.i12.N, 1);
        QVERIFY(MessageBox::shown().isEmpty());
    }
};

QTEST_MAIN(TestRefresher)
#include "test_refresher.moc"
