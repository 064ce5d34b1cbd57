#pragma once

#include <QList>
#include <QString>

class QMessageBox;
class QWidget;

// Every message box of the program goes through here, so that tests can script
// the answers and read back what the user would have seen.
class MessageBox
{
public:
    enum Icon { NoIcon, Information, Warning, Error, Question };
    enum Button { NoButton = 0, Ok = 1, Yes = 2, No = 4 };
    Q_DECLARE_FLAGS(Buttons, Button)

    struct Shown
    {
        QString text;
        QString title;
        Icon icon = NoIcon;
        Buttons buttons;
        Button answer = NoButton;
    };

    static Button show(Icon icon, const QString &title, const QString &text, Buttons buttons = Ok,
                       QWidget *parent = nullptr);
    static void warning(const QString &title, const QString &text) { show(Warning, title, text); }
    static void error(const QString &title, const QString &text) { show(Error, title, text); }
    static bool question(const QString &title, const QString &text)
    {
        return show(Question, title, text, Buttons(Yes) | No) == Yes;
    }

    // The dialog show() runs outside test mode, not yet shown. Its text is
    // always plain: the texts carry data (a server's reply, a value from the
    // database, an error) that must never act as markup or links.
    static QMessageBox *createDialog(Icon icon, const QString &title, const QString &text, Buttons buttons,
                                     QWidget *parent = nullptr);

    // Test mode: no dialog is ever shown; boxes are recorded and answered from the
    // queue of next answers (then Ok, or No for a Yes/No box).
    static void setTestMode(bool on);
    static bool testMode();
    static void setNextAnswer(Button answer);
    static QList<Shown> shown();
    static void clearShown();
};

Q_DECLARE_OPERATORS_FOR_FLAGS(MessageBox::Buttons)
