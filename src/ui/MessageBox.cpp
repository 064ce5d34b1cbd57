#include "ui/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>
#include <memory>

namespace {
bool g_testMode = false;
QList<MessageBox::Button> g_answers;
QList<MessageBox::Shown> g_shown;
} // namespace

void MessageBox::setTestMode(bool on)
{
    g_testMode = on;
}
bool MessageBox::testMode()
{
    return g_testMode;
}
void MessageBox::setNextAnswer(Button answer)
{
    g_answers.append(answer);
}
QList<MessageBox::Shown> MessageBox::shown()
{
    return g_shown;
}
void MessageBox::clearShown()
{
    g_shown.clear();
    g_answers.clear();
}

QMessageBox *MessageBox::createDialog(Icon icon, const QString &title, const QString &text, Buttons buttons,
                                      QWidget *parent)
{
    auto *mb = new QMessageBox(parent ? parent : QApplication::activeWindow());
    mb->setWindowTitle(title);
    mb->setTextFormat(Qt::PlainText);
    mb->setText(text);
    switch (icon) {
    case Information:
        mb->setIcon(QMessageBox::Information);
        break;
    case Warning:
        mb->setIcon(QMessageBox::Warning);
        break;
    case Error:
        mb->setIcon(QMessageBox::Critical);
        break;
    case Question:
        mb->setIcon(QMessageBox::Question);
        break;
    case NoIcon:
        break;
    }
    QMessageBox::StandardButtons sb;
    if (buttons.testFlag(Ok))
        sb |= QMessageBox::Ok;
    if (buttons.testFlag(Yes))
        sb |= QMessageBox::Yes;
    if (buttons.testFlag(No))
        sb |= QMessageBox::No;
    mb->setStandardButtons(sb);
    return mb;
}

MessageBox::Button MessageBox::show(Icon icon, const QString &title, const QString &text, Buttons buttons,
                                    QWidget *parent)
{
    Shown box{text, title, icon, buttons, NoButton};
    if (g_testMode) {
        if (!g_answers.isEmpty())
            box.answer = g_answers.takeFirst();
        else
            box.answer = buttons.testFlag(Ok) ? Ok : No;
        g_shown.append(box);
        return box.answer;
    }

    const std::unique_ptr<QMessageBox> mb(createDialog(icon, title, text, buttons, parent));
    const int r = mb->exec();
    if (r == QMessageBox::Yes)
        return Yes;
    if (r == QMessageBox::No)
        return No;
    return Ok;
}
