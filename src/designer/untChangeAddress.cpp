/*
 * Runs the tool dialog that picks a new address for one node within the node's MinAddr..MaxAddr
 * range. Execute stores the node and container, fills the list through AddressChoice, and refuses
 * with a message when the list comes out empty. Address reads the result back from the chosen
 * text. The free-only box refills the list, and OK is enabled only while the list has entries.
 */
#include "untChangeAddress.h"

#include "DialogKeys.h"
#include "Prompts.h"
#include "WindowPlacement.h"
#include "ui_untChangeAddress.h"
#include "untAddrNode.h"
#include "untAddressChoice.h"

namespace nodiplan {

TfrmChangeAddress::TfrmChangeAddress(QWidget* parent)
    : QDialog(parent, Qt::Tool), ui(std::make_unique<Ui::TfrmChangeAddress>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmChangeAddress"));
    AddressChoice::SetUp(ui->lblIsAddrFree, ui->imgAddrFree, ui->imgAddrUsed);
    connect(ui->chbUseFreeAddrsOnly, &QCheckBox::clicked, this,
            &TfrmChangeAddress::chbUseFreeAddrsOnlyClick);
    connect(ui->cbxAddress, &QComboBox::currentIndexChanged, this,
            &TfrmChangeAddress::cbxAddressChange);
    connect(ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    new TDialogKeys(this, ui->btnOk, ui->btnCancel);
    // Centred on the screen, frame included, each time it is shown.
    WindowPlacement::KeepCentred(this);
}

TfrmChangeAddress::~TfrmChangeAddress() = default;

bool TfrmChangeAddress::Execute(TAddrNode* node, TAddrNodeContainer* container)
{
    m_node = node;
    m_container = container;
    // The count check below depends on this refill for the node just passed in. Without it the
    // list would still hold the previous node's addresses.
    chbUseFreeAddrsOnlyClick();
    // Every address of the range taken: nothing to choose, so the dialog does not open.
    if (ui->cbxAddress->count() == 0) {
        Prompts::instance().information(this, windowTitle(), NoFreeText());
        return false;
    }
    // Acceptance alone is not enough: a text that does not parse as a number gives -1 and counts
    // as no choice.
    return exec() == QDialog::Accepted && Address() >= 0;
}

int TfrmChangeAddress::Address() const
{
    bool ok = false;
    const int address = ui->cbxAddress->currentText().toInt(&ok);
    return ok ? address : -1;
}

void TfrmChangeAddress::chbUseFreeAddrsOnlyClick()
{
    if (!m_node)
        return;
    AddressChoice::Fill(ui->cbxAddress, m_node->MinAddr(), m_node->MaxAddr(), m_container,
                        ui->chbUseFreeAddrsOnly->isChecked(), ui->lblIsAddrFree, ui->imgAddrFree,
                        ui->imgAddrUsed);
    ui->btnOk->setEnabled(ui->cbxAddress->count() > 0);
}

void TfrmChangeAddress::cbxAddressChange()
{
    AddressChoice::ShowState(ui->cbxAddress, m_container, ui->lblIsAddrFree, ui->imgAddrFree,
                             ui->imgAddrUsed);
}

} // namespace nodiplan
