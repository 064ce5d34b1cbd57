#pragma once

#include <QDialog>

namespace Ui {
class TfrmReszletek;
}

// The details window: one page per indicator with its summary and the list
// behind it. Created at start-up, hidden until the main window opens it.
class TfrmReszletek : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmReszletek(QWidget *parent = nullptr);
    ~TfrmReszletek() override;

    Ui::TfrmReszletek *ui;
    bool LoadForm = false; // a load or refresh of this window is running
};

extern TfrmReszletek *frmReszletek;
