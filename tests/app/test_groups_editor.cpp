// The "Csoportok" page on the real main window (its settings load and save)
// and on a bare copy of its form (a save that fails, the mouse, the drawing),
// with a small host database for the surgery codes.

#include "TestSupport.h"

#include "app/GroupsEditor.h"
#include "app/uPontar_Main.h"
#include "data/settings/SettingsStore.h"
#include "data/uPontar_Adat.h"
#include "data/uPontar_Global.h"
#include "groups/GroupDefinition.h"
#include "indicators/Selection.h"
#include "refresh/Refresher.h"
#include "ui/MessageBox.h"
#include "ui/QueryServices.h"
#include "ui_uPontar_Main.h"

#include <QFile>
#include <QStyle>
#include <QtTest>

namespace {

const QString SurgerySql = QStringLiteral("select kod from rendelo where not torolve order by kod");
const QString MissingTitle = QStringLiteral("Hiányzó adat");

QStringList Items(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

QStringList Items(const QComboBox *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

QStringList Ticked(const QListWidget *list)
{
    QStringList codes;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->checkState() == Qt::Checked)
            codes << list->item(i)->text();
    }
    return codes;
}

QStringList Names(const QStringList &definitions)
{
    QStringList names;
    for (const QString &d : definitions)
        names << groupNameOf(d);
    return names;
}

void Tick(QListWidget *list, const QString &code)
{
    const QList<QListWidgetItem *> items = list->findItems(code, Qt::MatchExactly);
    QVERIFY2(!items.isEmpty(), qPrintable(code));
    items.first()->setCheckState(Qt::Checked);
}

// The editor's five controls, switched as the main window does.
void SetEditing(Ui::TfrmMain &ui, bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{ui.lTipusCimke, ui.cbTipus, ui.lNevCimke, ui.eNev,
                                                       ui.clbRendelesek})
        w->setEnabled(on);
}

// The editor on its own copy of the form, saving through saveResult.
struct BarePage
{
    QWidget root;
    Ui::TfrmMain ui;
    GroupsEditor *editor = nullptr;
    bool saveResult = false;
    int saves = 0;

    explicit BarePage(const QStringList &definitions)
    {
        ui.setupUi(&root);
        editor = new GroupsEditor(
            &root,
            [this] {
                ++saves;
                return saveResult;
            },
            [this](bool on) { SetEditing(ui, on); });
        Selection::current().setGroupDefinitions(definitions);
        ui.lbCsoportok->addItems(Names(definitions));
        FillFromQuery(ui.clbRendelesek, SurgerySql);
        SetEditing(ui, false);
        ui.pcPontar->setCurrentWidget(ui.tsCsoportok);
    }
};

} // namespace

class TestGroupsEditor : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSeams> seams;
    std::unique_ptr<FixtureDb> db;
    std::unique_ptr<Refresher> refresher; // outlives the window, as at start-up
    std::unique_ptr<TfrmMain> main;
    Ui::TfrmMain *ui = nullptr;
    GroupsEditor *editor = nullptr;

    // The main window after a login of Anna with the given groups: settings
    // loaded, surgery codes listed, the editor viewing.
    void openMain(const QStringList &groups)
    {
        Selection::current().setUser(QStringLiteral("Anna"));
        UserSettings us;
        us.groups = groups;
        QVERIFY(saveUserSettings(settingsFilePath(), Selection::current().user(), us));
        refresher = std::make_unique<Refresher>();
        main = std::make_unique<TfrmMain>(refresher.get());
        ui = main->ui;
        TfrmMain *w = main.get();
        editor = w->findChild<GroupsEditor *>();
        if (!editor)
            editor = new GroupsEditor(
                w, [w] { return w->SaveSettings(); }, [w](bool on) { w->SetGroupEditing(on); });
        w->LoadSettings();
        w->LoadSurgeryCodes();
        w->SetGroupEditing(false);
        QVERIFY(MessageBox::shown().isEmpty());
    }

    QStringList storedGroups() const
    {
        return loadUserSettings(settingsFilePath(), Selection::current().user()).groups;
    }

    void verifyViewingEmpty(Ui::TfrmMain *form)
    {
        QVERIFY(!form->cbTipus->isEnabled());
        QVERIFY(!form->eNev->isEnabled());
        QVERIFY(!form->clbRendelesek->isEnabled());
        QCOMPARE(form->cbTipus->currentIndex(), -1);
        QCOMPARE(form->eNev->text(), QString());
        QCOMPARE(Ticked(form->clbRendelesek), QStringList());
        QVERIFY(form->lbCsoportok->selectedItems().isEmpty());
    }

private slots:
    void init()
    {
        seams = std::make_unique<TestSeams>();
        db = std::make_unique<FixtureDb>(seams->dir() + QStringLiteral("host.db"));
        for (const char *code : {"01", "02", "05"})
            db->surgery(QLatin1String(code));
        db->surgery(QStringLiteral("03"), true);
        ConnectTestDatabase(db->path());
    }
    void cleanup()
    {
        main.reset();
        refresher.reset();
        ui = nullptr;
        editor = nullptr;
        DisconnectTestDatabase();
        db.reset();
        seams.reset();
    }

    void saveWhileViewingDoesNothing()
    {
        openMain({QStringLiteral("A,Felnőtt,01")});
        const QByteArray before = [] {
            QFile f(settingsFilePath());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        QVERIFY(!editor->StoreGroup());
        ui->lbCsoportok->setCurrentRow(0);
        QCOMPARE(ui->eNev->text(), QStringLiteral("A"));
        editor->imgOKClick();
        QVERIFY(MessageBox::shown().isEmpty());
        QCOMPARE(Selection::current().groupDefinitions(), QStringList{QStringLiteral("A,Felnőtt,01")});
        QFile f(settingsFilePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QCOMPARE(ui->lbCsoportok->currentRow(), 0);
    }

    // editRow -1 enters a new group; otherwise that group is shown and edited.
    // Ticks are given in the order the user ticks them. An empty message means
    // the group is stored in this run's lists.
    void storeGroup_data()
    {
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<int>("editRow");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("ticks");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("after");

        const QStringList two{QStringLiteral("Felnőtt,Felnőtt,01"), QStringLiteral("B,Gyermek,02")};
        const QString exists = QStringLiteral("Ilyen nevű csoport már létezik!");
        const QString existsTitle = QStringLiteral("Létező csoport");
        const QStringList none;

        QTest::newRow("no type before no name")
            << two << -1 << ""
            << "" << QStringList{"01"} << "Nem választotta ki a típust!" << MissingTitle << two;
        QTest::newRow("empty name") << two << -1 << "Vegyes"
                                    << "" << QStringList{"01"} << "Nem adta meg a nevet!" << MissingTitle
                                    << two;
        QTest::newRow("blanks only") << two << -1 << "Vegyes"
                                     << "   " << QStringList{"01"} << "Nem adta meg a nevet!" << MissingTitle
                                     << two;
        QTest::newRow("comma in the name") << two << -1 << "Vegyes"
                                           << "C,D" << QStringList{"01"} << "A név nem tartalmazhat vesszőt!"
                                           << "Hibás adat" << two;
        QTest::newRow("no surgery before duplicate")
            << two << -1 << "Vegyes"
            << "B" << none << "Nem választotta ki a rendelés(eke)t!" << MissingTitle << two;
        QTest::newRow("exact duplicate") << two << -1 << "Gyermek"
                                         << "Felnőtt" << QStringList{"02"} << exists << existsTitle << two;
        QTest::newRow("case variant")
            << two << -1 << "Gyermek"
            << "felnőtt" << QStringList{"02"} << ""
            << "" << QStringList{"Felnőtt,Felnőtt,01", "B,Gyermek,02", "felnőtt,Gyermek,02"};
        QTest::newRow("leading blanks kept")
            << two << -1 << "Vegyes"
            << "  C" << QStringList{"05"} << ""
            << "" << QStringList{"Felnőtt,Felnőtt,01", "B,Gyermek,02", "  C,Vegyes,05"};
        QTest::newRow("codes in list order")
            << two << -1 << "Felnőtt"
            << "C" << QStringList{"05", "01", "02"} << ""
            << "" << QStringList{"Felnőtt,Felnőtt,01", "B,Gyermek,02", "C,Felnőtt,01|02|05"};
        QTest::newRow("edited under its own name")
            << two << 1 << "Vegyes"
            << "B" << QStringList{"05"} << ""
            << "" << QStringList{"Felnőtt,Felnőtt,01", "B,Vegyes,02|05"};
        QTest::newRow("edited and renamed") << two << 0 << "Felnőtt"
                                            << "A" << none << ""
                                            << "" << QStringList{"A,Felnőtt,01", "B,Gyermek,02"};
        QTest::newRow("renamed onto another group") << two << 0 << "Felnőtt"
                                                    << "B" << none << exists << existsTitle << two;
    }
    void storeGroup()
    {
        QFETCH(QStringList, groups);
        QFETCH(int, editRow);
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(QStringList, ticks);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QFETCH(QStringList, after);

        openMain(groups);
        if (editRow < 0) {
            editor->imgUjClick();
        } else {
            ui->lbCsoportok->setCurrentRow(editRow);
            editor->imgSzerkesztesClick();
        }
        QVERIFY(ui->cbTipus->isEnabled());
        ui->cbTipus->setCurrentIndex(ui->cbTipus->findText(type));
        ui->eNev->setText(name);
        for (const QString &code : ticks)
            Tick(ui->clbRendelesek, code);
        const QStringList tickedBefore = Ticked(ui->clbRendelesek);

        QCOMPARE(editor->StoreGroup(), message.isEmpty());

        QCOMPARE(Selection::current().groupDefinitions(), after);
        QCOMPARE(Items(ui->lbCsoportok), Names(after));
        if (message.isEmpty()) {
            QVERIFY(MessageBox::shown().isEmpty());
        } else {
            QCOMPARE(MessageBox::shown().size(), 1);
            const MessageBox::Shown box = MessageBox::shown().first();
            QCOMPARE(box.text, message);
            QCOMPARE(box.title, title);
            QCOMPARE(box.icon, MessageBox::Warning);
            // The input stays for the user to correct.
            QVERIFY(ui->cbTipus->isEnabled());
            QCOMPARE(editor->NewData, editRow < 0);
            QCOMPARE(ui->eNev->text(), name);
            QCOMPARE(ui->cbTipus->currentText(), type);
            QCOMPARE(Ticked(ui->clbRendelesek), tickedBefore);
        }
    }

    void unknownCodeWarnedEachTimeThenDropped()
    {
        const QString group = QStringLiteral("A,Felnőtt,03|01|04");
        openMain({group, QStringLiteral("B,Gyermek,02")});
        const auto warnings = [] {
            QStringList codes;
            for (const MessageBox::Shown &box : MessageBox::shown()) {
                if (box.title != QStringLiteral("Ismeretlen rendelő kód") || box.icon != MessageBox::Warning)
                    return QStringList{QStringLiteral("unexpected box: ") + box.title};
                codes << box.text;
            }
            MessageBox::clearShown();
            return codes;
        };
        const auto unknown = [](const QString &code) {
            return QStringLiteral("FIGYELEM! Ismeretlen rendelő kód: ") + code +
                   QStringLiteral("\r\n\r\nEzt a kódot korábban tárolták, de jelenleg nem található a "
                                  "Dentora programban a Rendelő kódok között!");
        };

        ui->lbCsoportok->setCurrentRow(0);
        QCOMPARE(warnings(), (QStringList{unknown("03"), unknown("04")}));
        QCOMPARE(Ticked(ui->clbRendelesek), QStringList{"01"});
        QCOMPARE(ui->cbTipus->currentText(), QStringLiteral("Felnőtt"));

        ui->lbCsoportok->setCurrentRow(1);
        QCOMPARE(warnings(), QStringList());
        QCOMPARE(Ticked(ui->clbRendelesek), QStringList{"02"});
        ui->lbCsoportok->setCurrentRow(0);
        QCOMPARE(warnings(), (QStringList{unknown("03"), unknown("04")}));

        // Stored again from the editor, the group keeps only what the list shows.
        editor->imgSzerkesztesClick();
        editor->imgOKClick();
        QCOMPARE(warnings(), QStringList());
        verifyViewingEmpty(ui);
        QCOMPARE(storedGroups(), (QStringList{"A,Felnőtt,01", "B,Gyermek,02"}));
        ui->lbCsoportok->setCurrentRow(0);
        QCOMPARE(warnings(), QStringList());
        QCOMPARE(Ticked(ui->clbRendelesek), QStringList{"01"});
    }

    // A save from the settings page empties the group list's selection under
    // the editor: the input stays; a new group can still be stored, an edited
    // one has lost its place and is not stored.
    void settingsSaveWhileEditing_data()
    {
        QTest::addColumn<bool>("newGroup");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("new group") << true << QStringList{"A,Felnőtt,01", "B,Gyermek,02", "C,Vegyes,02"};
        QTest::newRow("edited group") << false << QStringList{"A,Felnőtt,01", "B,Gyermek,02"};
    }
    void settingsSaveWhileEditing()
    {
        QFETCH(bool, newGroup);
        QFETCH(QStringList, after);

        openMain({QStringLiteral("A,Felnőtt,01"), QStringLiteral("B,Gyermek,02")});
        ui->lbCsoportok->setCurrentRow(1);
        if (newGroup)
            editor->imgUjClick();
        else
            editor->imgSzerkesztesClick();
        ui->cbTipus->setCurrentIndex(ui->cbTipus->findText(QStringLiteral("Vegyes")));
        ui->eNev->setText(QStringLiteral("C"));
        Tick(ui->clbRendelesek, QStringLiteral("02"));

        QVERIFY(main->SaveSettings());
        QVERIFY(ui->lbCsoportok->selectedItems().isEmpty());
        QVERIFY(ui->cbTipus->isEnabled());
        QCOMPARE(ui->eNev->text(), QStringLiteral("C"));
        QCOMPARE(Ticked(ui->clbRendelesek), QStringList{"02"});

        editor->imgOKClick();
        QVERIFY(MessageBox::shown().isEmpty());
        QCOMPARE(storedGroups(), after);
        QCOMPARE(ui->cbTipus->isEnabled(), !newGroup);
    }

    void deleteGroup_data()
    {
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("codeList");

        QTest::newRow("the only group")
            << QStringList{"A,Felnőtt,01|02"} << 0 << int(MessageBox::Yes) << QStringList() << "''";
        QTest::newRow("the only group, answered No")
            << QStringList{"A,Felnőtt,01|02"} << 0 << int(MessageBox::No) << QStringList{"A,Felnőtt,01|02"}
            << "'01','02'";
        QTest::newRow("one of two, the other becomes current")
            << QStringList{"A,Felnőtt,01", "B,Gyermek,02"} << 0 << int(MessageBox::Yes)
            << QStringList{"B,Gyermek,02"} << "'02'";
    }
    void deleteGroup()
    {
        QFETCH(QStringList, groups);
        QFETCH(int, row);
        QFETCH(int, answer);
        QFETCH(QStringList, after);
        QFETCH(QString, codeList);

        openMain(groups);
        ui->lbCsoportok->setCurrentRow(row);
        MessageBox::setNextAnswer(MessageBox::Button(answer));
        editor->imgTorlesClick();

        QCOMPARE(MessageBox::shown().size(), 1);
        const MessageBox::Shown box = MessageBox::shown().first();
        QCOMPARE(box.text, QStringLiteral("Biztosan törli a(z) %1 csoportot?").arg(groupNameOf(groups[row])));
        QCOMPARE(box.title, QStringLiteral("Csoport törlése"));
        QCOMPARE(box.icon, MessageBox::Question);
        QCOMPARE(box.buttons, MessageBox::Buttons(MessageBox::Yes) | MessageBox::No);

        QCOMPARE(storedGroups(), after);
        QCOMPARE(Selection::current().groupDefinitions(), after);
        QCOMPARE(Items(ui->lbCsoportok), Names(after));
        QCOMPARE(Items(ui->cbCsoportok), Names(after));
        QCOMPARE(Selection::current().GroupCodeList(), codeList);
        if (answer == MessageBox::Yes) {
            verifyViewingEmpty(ui);
            QCOMPARE(ui->cbCsoportok->currentIndex(), after.size() == 1 ? 0 : -1);
        } else {
            QCOMPARE(ui->lbCsoportok->currentRow(), row);
        }
    }

    void failedSaveKeepsTheEditor()
    {
        BarePage page({QStringLiteral("A,Felnőtt,01")});
        page.editor->imgUjClick();
        page.ui.cbTipus->setCurrentIndex(page.ui.cbTipus->findText(QStringLiteral("Gyermek")));
        page.ui.eNev->setText(QStringLiteral("B"));
        Tick(page.ui.clbRendelesek, QStringLiteral("02"));

        page.editor->imgOKClick();

        QCOMPARE(page.saves, 1);
        QVERIFY(MessageBox::shown().isEmpty());
        // Stored in this run's lists, still open for another try.
        QCOMPARE(Selection::current().groupDefinitions(), (QStringList{"A,Felnőtt,01", "B,Gyermek,02"}));
        QCOMPARE(Items(page.ui.lbCsoportok), (QStringList{"A", "B"}));
        QVERIFY(page.ui.cbTipus->isEnabled());
        QVERIFY(page.editor->NewData);
        QCOMPARE(page.ui.eNev->text(), QStringLiteral("B"));
        QCOMPARE(page.ui.cbTipus->currentText(), QStringLiteral("Gyermek"));
        QCOMPARE(Ticked(page.ui.clbRendelesek), QStringList{"02"});
    }

    void failedSaveAfterDeleteKeepsTheName()
    {
        BarePage page({QStringLiteral("A,Felnőtt,01"), QStringLiteral("B,Gyermek,02")});
        page.ui.lbCsoportok->setCurrentRow(0);
        MessageBox::setNextAnswer(MessageBox::Yes);
        page.editor->imgTorlesClick();

        QCOMPARE(page.saves, 1);
        QCOMPARE(Selection::current().groupDefinitions(), (QStringList{"", "B,Gyermek,02"}));
        QCOMPARE(Items(page.ui.lbCsoportok), (QStringList{"A", "B"}));
        QCOMPARE(page.ui.lbCsoportok->currentRow(), 0);

        // The name is free again, but still listed: a new group may not take it
        // until a save has dropped it.
        MessageBox::clearShown();
        page.editor->imgUjClick();
        page.ui.cbTipus->setCurrentIndex(0);
        page.ui.eNev->setText(QStringLiteral("A"));
        Tick(page.ui.clbRendelesek, QStringLiteral("05"));
        QVERIFY(!page.editor->StoreGroup());
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().title, QStringLiteral("Létező csoport"));
    }

    // The mouse on the group list: a click shows a group (once: its unknown
    // code is warned about once), a click on the group already shown discards
    // the input, a double click opens it for editing.
    void mouseOnTheGroupList()
    {
        BarePage page({QStringLiteral("A,Felnőtt,01"), QStringLiteral("B,Gyermek,02|09|05")});
        page.root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.root));
        QListWidget *lb = page.ui.lbCsoportok;
        const QPoint b = lb->visualItemRect(lb->item(1)).center();

        QTest::mouseClick(lb->viewport(), Qt::LeftButton, {}, b);
        QCOMPARE(page.ui.eNev->text(), QStringLiteral("B"));
        QCOMPARE(Ticked(page.ui.clbRendelesek), (QStringList{"02", "05"}));
        QVERIFY(!page.ui.eNev->isEnabled());
        QCOMPARE(MessageBox::shown().size(), 1);

        // A double click as the platform delivers it: a click, then the second
        // press as a double click, then its release.
        QTest::mouseClick(lb->viewport(), Qt::LeftButton, {}, b);
        QTest::mouseDClick(lb->viewport(), Qt::LeftButton, {}, b);
        QTest::mouseRelease(lb->viewport(), Qt::LeftButton, {}, b);
        QVERIFY(page.ui.eNev->isEnabled());
        QVERIFY(!page.editor->NewData);
        QCOMPARE(MessageBox::shown().size(), 2);

        // Ticking with the mouse on the drawn check box.
        QListWidget *clb = page.ui.clbRendelesek;
        QStyleOptionViewItem opt;
        opt.initFrom(clb);
        opt.rect = clb->visualItemRect(clb->item(0));
        opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        const QPoint box =
            clb->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, clb).center();
        QTest::mouseClick(clb->viewport(), Qt::LeftButton, {}, box);
        QCOMPARE(Ticked(clb), (QStringList{"01", "02", "05"}));
        page.ui.eNev->setText(QStringLiteral("changed"));

        QTest::mouseClick(lb->viewport(), Qt::LeftButton, {}, b);
        QVERIFY(!page.ui.eNev->isEnabled());
        QCOMPARE(page.ui.eNev->text(), QStringLiteral("B"));
        QCOMPARE(Ticked(clb), (QStringList{"02", "05"}));
        QCOMPARE(Selection::current().groupDefinitions()[1], QStringLiteral("B,Gyermek,02|09|05"));
        QCOMPARE(MessageBox::shown().size(), 3);
    }

    void surgeryListDrawing()
    {
        BarePage page(QStringList{});
        page.root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.root));
        QListWidget *clb = page.ui.clbRendelesek;
        clb->setCurrentRow(1);

        const QImage image = clb->viewport()->grab().toImage();
        const auto colourAt = [&](int row) {
            const QRect r = clb->visualItemRect(clb->item(row));
            return QColor(image.pixel(r.right() - 1, r.center().y())).rgb();
        };
        for (int row = 0; row < clb->count(); ++row)
            QCOMPARE(clb->visualItemRect(clb->item(row)).height(), 17);
        QCOMPARE(colourAt(1), QColor(0, 120, 215).rgb());
        QCOMPARE(colourAt(0), QColor(Qt::white).rgb());
        QCOMPARE(colourAt(2), QColor(Qt::white).rgb());
    }
};

QTEST_MAIN(TestGroupsEditor)
#include "test_groups_editor.moc"
