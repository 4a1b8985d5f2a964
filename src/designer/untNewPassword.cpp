/*
 * Runs the dialog that asks for a new password twice. Execute empties both edits and Password,
 * then shows the dialog modally. OK accepts only when the two texts match, storing the text in
 * Password; otherwise an error box appears and the dialog stays open with the entries kept. Cancel
 * rejects and leaves Password empty.
 */
#include "untNewPassword.h"

#include "Cp1251Validator.h"
#include "DesignerImages.h"
#include "Prompts.h"
#include "WindowPlacement.h"
#include "ui_untNewPassword.h"

namespace nodiplan {

TfrmNewPassword::TfrmNewPassword(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmNewPassword>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmNewPassword"));
    setWindowTitle(QStringLiteral("Новый пароль"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    ui->imgKey->setPixmap(DesignerImages::KeyPicture());
    // One validator, parented to the dialog, serves both edits.
    auto* validator = new Cp1251Validator(this);
    ui->edtNewPassword->setValidator(validator);
    ui->edtConfirmPassword->setValidator(validator);
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmNewPassword::btnOkClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Centred on the screen, frame included, each time it is shown.
    WindowPlacement::KeepCentred(this);
}

TfrmNewPassword::~TfrmNewPassword() = default;

QLineEdit* TfrmNewPassword::edtNewPassword() const
{
    return ui->edtNewPassword;
}
QLineEdit* TfrmNewPassword::edtConfirmPassword() const
{
    return ui->edtConfirmPassword;
}
QPushButton* TfrmNewPassword::btnOK() const
{
    return ui->btnOK;
}
QPushButton* TfrmNewPassword::btnCancel() const
{
    return ui->btnCancel;
}

bool TfrmNewPassword::Execute()
{
    ui->edtNewPassword->clear();
    ui->edtConfirmPassword->clear();
    // Cleared so that a cancelled run leaves Password empty rather than still holding an earlier
    // password.
    Password.clear();
    ui->edtNewPassword->setFocus();
    return exec() == QDialog::Accepted;
}

void TfrmNewPassword::btnOkClick()
{
    // An exact comparison, so two empty edits match and an empty password is accepted.
    if (ui->edtNewPassword->text() != ui->edtConfirmPassword->text()) {
        Prompts::instance().error(this, QStringLiteral("Введенные пароли не совпадают"));
        return;
    }
    Password = ui->edtNewPassword->text();
    accept();
}

} // namespace nodiplan
