#include "details/uPontar_Reszletek.h"

#include "ui_uPontar_Reszletek.h"

TfrmReszletek *frmReszletek = nullptr;

TfrmReszletek::TfrmReszletek(QWidget *parent) : QDialog(parent), ui(new Ui::TfrmReszletek)
{
    ui->setupUi(this);
}

TfrmReszletek::~TfrmReszletek() { delete ui; }
