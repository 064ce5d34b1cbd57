#pragma once

// The "Csoportok" page: the user's practice groups listed, shown, entered,
// edited and deleted. The page's controls are found by object name in the
// main window; saving and enabling the editor stay with the main window.

#include <QObject>
#include <QStyledItemDelegate>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QWidget;

// Draws the items of clbRendelesek: the check box where the list puts it, then
// the text part, highlighted or plain, with the text in its top-left corner.
class SurgeryCodeDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int ItemHeight = 17;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static void clbRendelesekDrawItem(QPainter *painter, const QRect &rect, const QString &text,
                                      const QFont &font, bool highlighted);
};

class GroupsEditor : public QObject
{
    Q_OBJECT
public:
    // saveSettings is the main window's SaveSettings (true when the file was
    // written; it reloads the group lists), setGroupEditing its
    // SetGroupEditing. The editor belongs to parent, or to root when none is
    // given.
    GroupsEditor(QWidget *root, std::function<bool()> saveSettings, std::function<void(bool)> setGroupEditing,
                 QObject *parent = nullptr);

    // True while a new group is being entered, false while the selected one is
    // being edited.
    bool NewData = false;

    bool StoreGroup();

    void lbCsoportokClick();
    void imgUjClick();
    void imgSzerkesztesClick();
    void imgOKClick();
    void imgMegseClick();
    void imgTorlesClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int selectedGroup() const;
    void clearCodeHighlight();

    std::function<bool()> m_saveSettings;
    std::function<void(bool)> m_setGroupEditing;
    // Whether the mouse press under way has already shown a group through a
    // change of selection, so that its click does not show it a second time.
    bool m_shownByPress = false;
    // Only compared, never called: the list is half destroyed when its
    // viewport's last events arrive at the window's close.
    const QObject *m_listViewport = nullptr;

    QListWidget *lbCsoportok;
    QComboBox *cbTipus;
    QLineEdit *eNev;
    QListWidget *clbRendelesek;
};

// The warning for surgery codes stored in a group that Dentora no longer has;
// the editor shows it in a box, the "Rendelő" page as its hint.
QString unknownCodeWarning(const QString &codes);
