#include "untGroup.h"

#include "DialogKeys.h"
#include "WindowPlacement.h"
#include "Winspinedit.h"
#include "ui_untGroup.h"

#include <algorithm>

namespace nodiplan {

TfrmGroup::TfrmGroup(QWidget* parent)
    : QDialog(parent, Qt::Tool), ui(std::make_unique<Ui::TfrmGroup>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmGroup"));
    ui->wseGroup->SetSigned(false);
    ui->wseGroup->SetMinValue(0);
    ui->wseGroup->SetMaxValue(255);
    ui->wseGroup->SetWrap(true);
    ui->wseGroup->SetValue(1);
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

TfrmGroup::~TfrmGroup() = default;

void TfrmGroup::SetMaxZone(int maxZone)
{
    m_maxZone = std::clamp(maxZone, 0, 255);
    // Equal limits would mean no limits to the spin edit: a limit of 0 fixes the zone at 0.
    const bool onlyNone = m_maxZone == 0;
    ui->wseGroup->SetMaxValue(onlyNone ? 1 : m_maxZone);
    ui->wseGroup->SetValue(std::clamp(ui->wseGroup->Value(), 0, m_maxZone));
    ui->wseGroup->setReadOnly(onlyNone);
}

bool TfrmGroup::Execute()
{
    return exec() == QDialog::Accepted;
}

quint8 TfrmGroup::Zone() const
{
    return quint8(std::clamp(ui->wseGroup->Value(), 0, m_maxZone));
}

void TfrmGroup::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ui->wseGroup->setFocus();
    ui->wseGroup->selectAll();
}

} // namespace nodiplan
