#pragma once

#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>

// A label or picture the user can click, as the program's image buttons and
// figure cells are.
class TClickLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();
    void doubleClicked();
    void pressed();
    void released();

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        emit pressed();
        QLabel::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        emit released();
        if (rect().contains(e->position().toPoint()))
            emit clicked();
        QLabel::mouseReleaseEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        emit doubleClicked();
        QLabel::mouseDoubleClickEvent(e);
    }
};

// A list whose items carry check boxes (the surgery code list).
class TCheckListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit TCheckListBox(QWidget *parent = nullptr) : QListWidget(parent)
    {
        setProperty("checkList", true);
    }
};
