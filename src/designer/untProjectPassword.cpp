/*
 * Builds and runs the modal password question. The constructor connects the edit's text changes to
 * edtPasswordChange, which enables OK only while the edit holds text. Execute empties the edit,
 * disables OK and runs exec. The second Execute reads the text back only after an accepted run, so
 * on Cancel the caller's string keeps its old value.
 */
#include "untProjectPassword.h"

#include "Cp1251Validator.h"
#include "DesignerImages.h"
#include "WindowPlacement.h"
#include "ui_untProjectPassword.h"

namespace nodiplan {

TfrmProjectPassword::TfrmProjectPassword(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmProjectPassword>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmProjectPassword"));
    setWindowTitle(QStringLiteral("Защита паролем"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    ui->imgKey->setPixmap(DesignerImages::KeyPicture());
    // The validator is parented to the dialog and is destroyed with it.
    ui->edtPassword->setValidator(new Cp1251Validator(this));
    connect(ui->edtPassword, &QLineEdit::textChanged, this,
            &TfrmProjectPassword::edtPasswordChange);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Centred on the screen, frame included, each time it is shown.
    WindowPlacement::KeepCentred(this);
}

TfrmProjectPassword::~TfrmProjectPassword() = default;

QLineEdit* TfrmProjectPassword::edtPassword() const
{
    return ui->edtPassword;
}
QPushButton* TfrmProjectPassword::btnOK() const
{
    return ui->btnOK;
}
QPushButton* TfrmProjectPassword::btnCancel() const
{
    return ui->btnCancel;
}

bool TfrmProjectPassword::Execute()
{
    ui->edtPassword->clear();
    // Needed because clearing an edit that is already empty emits no textChanged, so
    // edtPasswordChange would not run and OK would keep its last state.
    ui->btnOK->setEnabled(false);
    ui->edtPassword->setFocus();
    return exec() == QDialog::Accepted;
}

bool TfrmProjectPassword::Execute(QString& password)
{
    if (!Execute())
        return false;
    password = ui->edtPassword->text();
    return true;
}

void TfrmProjectPassword::edtPasswordChange()
{
    ui->btnOK->setEnabled(!ui->edtPassword->text().isEmpty());
}

} // namespace nodiplan
