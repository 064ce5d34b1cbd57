#include "app/GroupsEditor.h"

#include "data/SqlText.h"
#include "groups/GroupDefinition.h"
#include "indicators/Selection.h"
#include "ui/ClickLabel.h"
#include "ui/FindControl.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QSignalBlocker>

namespace {

const QString MissingTitle = QStringLiteral("Hiányzó adat");
const QString NoTypeText = QStringLiteral("Nem választotta ki a típust!");
const QString NoNameText = QStringLiteral("Nem adta meg a nevet!");
const QString InvalidTitle = QStringLiteral("Hibás adat");
const QString CommaInNameText = QStringLiteral("A név nem tartalmazhat vesszőt!");
const QString NoSurgeryText = QStringLiteral("Nem választotta ki a rendelés(eke)t!");
const QString ExistingTitle = QStringLiteral("Létező csoport");
const QString ExistingText = QStringLiteral("Ilyen nevű csoport már létezik!");
const QString UnknownCodeTitle = QStringLiteral("Ismeretlen rendelő kód");
const QString DeleteTitle = QStringLiteral("Csoport törlése");
const QString DeleteText = QStringLiteral("Biztosan törli a(z) %1 csoportot?");

const QString FieldSeparator = QStringLiteral(",");
const QString CodeSeparator = QStringLiteral("|");

const QColor HighlightColor(0, 120, 215);

// Room between the check box and the text part, as the check list box leaves it.
constexpr int CheckGap = 2;

} // namespace

// ---------------------------------------------------------------- drawing

void SurgeryCodeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();

    painter->save();
    painter->fillRect(opt.rect, Qt::white);
    int textLeft = opt.rect.left();
    if (opt.features & QStyleOptionViewItem::HasCheckIndicator) {
        QStyleOptionViewItem check = opt;
        check.rect = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
        check.state &= ~QStyle::State_HasFocus;
        switch (opt.checkState) {
        case Qt::Unchecked:
            check.state |= QStyle::State_Off;
            break;
        case Qt::PartiallyChecked:
            check.state |= QStyle::State_NoChange;
            break;
        case Qt::Checked:
            check.state |= QStyle::State_On;
            break;
        }
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, widget);
        textLeft = check.rect.right() + 1 + CheckGap;
    }
    const QRect textPart(textLeft, opt.rect.top(), opt.rect.right() - textLeft + 1, opt.rect.height());
    clbRendelesekDrawItem(painter, textPart, opt.text, opt.font, opt.state & QStyle::State_Selected);
    painter->restore();
}

QSize SurgeryCodeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return {QStyledItemDelegate::sizeHint(option, index).width(), ItemHeight};
}

void SurgeryCodeDelegate::clbRendelesekDrawItem(QPainter *painter, const QRect &rect, const QString &text,
                                                const QFont &font, bool highlighted)
{
    painter->fillRect(rect, highlighted ? HighlightColor : QColor(Qt::white));
    painter->setPen(highlighted ? Qt::white : Qt::black);
    painter->setFont(font);
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

// ---------------------------------------------------------------- editor

GroupsEditor::GroupsEditor(QWidget *root, std::function<bool()> saveSettings,
                           std::function<void(bool)> setGroupEditing, QObject *parent)
    : QObject(parent ? parent : root), m_saveSettings(std::move(saveSettings)),
      m_setGroupEditing(std::move(setGroupEditing)),
      lbCsoportok(findControl<QListWidget>(root, "lbCsoportok")),
      cbTipus(findControl<QComboBox>(root, "cbTipus")), eNev(findControl<QLineEdit>(root, "eNev")),
      clbRendelesek(findControl<QListWidget>(root, "clbRendelesek"))
{
    cbTipus->setCurrentIndex(-1);
    clbRendelesek->setItemDelegate(new SurgeryCodeDelegate(clbRendelesek));
    clbRendelesek->setUniformItemSizes(true);

    // A group is shown when the user picks it, with the mouse or the keys, and
    // again when the user clicks the group already picked. A selection that
    // vanishes is a reload of the settings emptying the list: the editor keeps
    // its input then.
    connect(lbCsoportok, &QListWidget::itemSelectionChanged, this, [this] {
        if (selectedGroup() < 0)
            return;
        m_shownByPress = true;
        lbCsoportokClick();
    });
    connect(lbCsoportok, &QListWidget::clicked, this, [this] {
        if (!m_shownByPress)
            lbCsoportokClick();
    });
    connect(lbCsoportok, &QListWidget::doubleClicked, this, &GroupsEditor::imgSzerkesztesClick);
    m_listViewport = lbCsoportok->viewport();
    lbCsoportok->viewport()->installEventFilter(this);

    connect(findControl<TClickLabel>(root, "imgUj"), &TClickLabel::clicked, this, &GroupsEditor::imgUjClick);
    connect(findControl<TClickLabel>(root, "imgSzerkesztes"), &TClickLabel::clicked, this,
            &GroupsEditor::imgSzerkesztesClick);
    connect(findControl<TClickLabel>(root, "imgTorles"), &TClickLabel::clicked, this,
            &GroupsEditor::imgTorlesClick);
    connect(findControl<TClickLabel>(root, "imgOK"), &TClickLabel::clicked, this, &GroupsEditor::imgOKClick);
    connect(findControl<TClickLabel>(root, "imgMegse"), &TClickLabel::clicked, this,
            &GroupsEditor::imgMegseClick);
}

bool GroupsEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_listViewport && event->type() == QEvent::MouseButtonPress)
        m_shownByPress = false;
    return QObject::eventFilter(watched, event);
}

int GroupsEditor::selectedGroup() const
{
    const QList<QListWidgetItem *> selected = lbCsoportok->selectedItems();
    return selected.isEmpty() ? -1 : lbCsoportok->row(selected.first());
}

void GroupsEditor::clearCodeHighlight()
{
    clbRendelesek->setCurrentRow(-1);
    clbRendelesek->clearSelection();
}

void GroupsEditor::lbCsoportokClick()
{
    m_setGroupEditing(false);
    for (int i = 0; i < clbRendelesek->count(); ++i)
        clbRendelesek->item(i)->setCheckState(Qt::Unchecked);

    const int row = selectedGroup();
    if (row < 0) {
        cbTipus->setCurrentIndex(-1);
        eNev->clear();
        return;
    }
    const QString itemText = lbCsoportok->item(row)->text();
    if (itemText.isEmpty())
        return;

    GroupFields group{itemText, QString(), QString()};
    const QStringList definitions = Selection::current().groupDefinitions();
    const int found = findGroupDefinition(definitions, itemText);
    if (found >= 0)
        group = parseGroupDefinition(definitions[found]);
    cbTipus->setCurrentIndex(cbTipus->findText(group.type));
    eNev->setText(group.name);

    clearCodeHighlight();
    QString codes = group.codes;
    while (!codes.isEmpty()) {
        const QString code = CutFirst(codes, CodeSeparator);
        const QList<QListWidgetItem *> items =
            clbRendelesek->findItems(code, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (items.isEmpty())
            MessageBox::warning(UnknownCodeTitle, unknownCodeWarning(code));
        else
            items.first()->setCheckState(Qt::Checked);
    }
}

void GroupsEditor::imgUjClick()
{
    m_setGroupEditing(true);
    NewData = true;
    cbTipus->setCurrentIndex(-1);
    eNev->clear();
    clearCodeHighlight();
    for (int i = 0; i < clbRendelesek->count(); ++i)
        clbRendelesek->item(i)->setCheckState(Qt::Unchecked);
}

void GroupsEditor::imgSzerkesztesClick()
{
    if (selectedGroup() < 0)
        return;
    m_setGroupEditing(true);
    NewData = false;
}

bool GroupsEditor::StoreGroup()
{
    if (!cbTipus->isEnabled())
        return false;
    const QString type = cbTipus->currentText();
    if (type.isEmpty()) {
        MessageBox::warning(MissingTitle, NoTypeText);
        return false;
    }
    const QString name = eNev->text();
    if (name.trimmed().isEmpty()) {
        MessageBox::warning(MissingTitle, NoNameText);
        return false;
    }
    // The stored form has no escaping: the name would end at the comma.
    if (name.contains(FieldSeparator)) {
        MessageBox::warning(InvalidTitle, CommaInNameText);
        return false;
    }

    QStringList codes;
    for (int i = 0; i < clbRendelesek->count(); ++i) {
        if (clbRendelesek->item(i)->checkState() == Qt::Checked)
            codes << clbRendelesek->item(i)->text();
    }
    if (codes.isEmpty()) {
        MessageBox::warning(MissingTitle, NoSurgeryText);
        return false;
    }
    const QString definition = name + FieldSeparator + type + FieldSeparator + codes.join(CodeSeparator);

    // A settings save while a group is being edited leaves nothing selected
    // to put the group back in place of.
    const int edited = NewData ? -1 : selectedGroup();
    Selection &sel = Selection::current();
    if (!NewData && (edited < 0 || edited >= sel.groupDefinitions().size()))
        return false;
    for (int i = 0; i < lbCsoportok->count(); ++i) {
        if (i != edited && lbCsoportok->item(i)->text() == name) {
            MessageBox::warning(ExistingTitle, ExistingText);
            return false;
        }
    }
    if (NewData) {
        sel.addGroupDefinition(definition);
        lbCsoportok->addItem(name);
    } else {
        sel.setGroupDefinition(edited, definition);
        lbCsoportok->item(edited)->setText(name);
    }
    return true;
}

void GroupsEditor::imgOKClick()
{
    if (StoreGroup() && m_saveSettings())
        imgMegseClick();
}

void GroupsEditor::imgMegseClick()
{
    {
        const QSignalBlocker blocker(lbCsoportok);
        lbCsoportok->setCurrentRow(-1);
        lbCsoportok->clearSelection();
    }
    clearCodeHighlight();
    lbCsoportokClick();
}

void GroupsEditor::imgTorlesClick()
{
    const int row = selectedGroup();
    if (row < 0)
        return;
    if (!MessageBox::question(DeleteTitle, DeleteText.arg(lbCsoportok->item(row)->text())))
        return;
    if (row < Selection::current().groupDefinitions().size())
        Selection::current().setGroupDefinition(row, QString());
    if (m_saveSettings())
        imgMegseClick();
}

QString unknownCodeWarning(const QString &codes)
{
    return QStringLiteral("FIGYELEM! Ismeretlen rendelő kód: %1\r\n\r\n"
                          "Ezt a kódot korábban tárolták, de jelenleg nem található a "
                          "Dentora programban a Rendelő kódok között!")
        .arg(codes);
}
