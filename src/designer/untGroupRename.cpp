#include "untGroupRename.h"

#include "DialogKeys.h"
#include "WindowPlacement.h"
#include "Winspinedit.h"
#include "ui_untGroupRename.h"

namespace nodiplan {

TfrmGroupRename::TfrmGroupRename(QWidget* parent)
    : QDialog(parent, Qt::Tool), ui(std::make_unique<Ui::TfrmGroupRename>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmGroupRename"));
    for (TWinSpinEdit* e : {ui->wseBegin, ui->wseStep}) {
        e->SetSigned(false);
        e->SetValue(1);
    }
    for (QPushButton* b : {ui->btnBackslash, ui->btnCounter, ui->btnAddress, ui->btnZone,
                           ui->btnType, ui->btnIdent, ui->btnBus})
        connect(b, &QPushButton::clicked, this, [this, b] { btnEscapeClick(b); });
    // A value the user did not type is shown before it is taken.
    connect(ui->btnOk, &QPushButton::clicked, this, [this] {
        if (SpinEditsSettled(this))
            accept();
    });
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    new TDialogKeys(this, ui->btnOk, ui->btnCancel);
    // Centred on the screen, frame included, each time it is shown.
    WindowPlacement::KeepCentred(this);
}

TfrmGroupRename::~TfrmGroupRename() = default;

bool TfrmGroupRename::Execute()
{
    return exec() == QDialog::Accepted;
}

QString TfrmGroupRename::Template() const
{
    return ui->edtTemplate->text();
}

int TfrmGroupRename::Begin() const
{
    return ui->wseBegin->Value();
}

int TfrmGroupRename::Step() const
{
    return ui->wseStep->Value();
}

void TfrmGroupRename::btnEscapeClick(QPushButton* button)
{
    // insert() replaces the selection and leaves the caret just after the text, nothing
    // selected; the edit's length limit holds.
    ui->edtTemplate->insert(button->text().left(2));
    ui->edtTemplate->setFocus();
    ui->edtTemplate->deselect();
}

void TfrmGroupRename::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ui->edtTemplate->setFocus();
    ui->edtTemplate->selectAll();
}

} // namespace nodiplan
