/*
 * Prepares and runs the modal dialog that adds nodes of one catalogue type to a container. Prepare
 * must come before Execute. It asks StructureLimits how many more nodes of the type the container
 * takes. When the answer is none, it shows the message and refuses. Otherwise it stores the type,
 * container and room and fills the widgets. The address list and its free or taken state come from
 * AddressChoice and are refilled when the free-only box is clicked. After acceptance the caller
 * reads Count, Addresses, AddressIndex and NameStem, or Additions, which turns them into planned
 * nodes.
 */
#include "untAddNode.h"

#include "DialogKeys.h"
#include "ImageList.h"
#include "Prompts.h"
#include "WindowPlacement.h"
#include "Winspinedit.h"
#include "ui_untAddNode.h"
#include "untAddressChoice.h"
#include "untNodesClasses.h"
#include "untResLib.h"

#include <algorithm>

namespace nodiplan {

TfrmAddNode::TfrmAddNode(const TResLib* icons, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmAddNode>()), m_icons(icons)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmAddNode"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QFont bold = ui->lblType->font();
    bold.setBold(true);
    ui->lblType->setFont(bold);
    ui->wseNumber->SetSigned(false);
    AddressChoice::SetUp(ui->lblIsAddrFree, ui->imgAddrFree, ui->imgAddrUsed);
    connect(ui->chbUseFreeAddrsOnly, &QCheckBox::clicked, this,
            &TfrmAddNode::chbUseFreeAddrsOnlyClick);
    connect(ui->cbxAddress, &QComboBox::currentIndexChanged, this, &TfrmAddNode::cbxAddressChange);
    // A value the user did not type is shown before it is taken.
    connect(ui->btnAdd, &QPushButton::clicked, this, [this] {
        if (SpinEditsSettled(this))
            accept();
    });
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    new TDialogKeys(this, ui->btnAdd, ui->btnCancel);
    // Centred on the screen, frame included, each time it is shown.
    WindowPlacement::KeepCentred(this);
}

TfrmAddNode::~TfrmAddNode() = default;

QString TfrmAddNode::FullText(const QString& typeName)
{
    return QStringLiteral("Невозможно добавить новые компоненты. В родительском компоненте уже "
                          "содержиться максимально возможное количество компонентов типа\"") +
           typeName + QLatin1Char('"');
}

bool TfrmAddNode::Prepare(const TNodeTypeData& type, TAddrNodeContainer* container)
{
    // With no container the room is 0, so Prepare shows the full message and returns false instead
    // of dereferencing null.
    const int room = container ? StructureLimits::AddRoom(type, *container) : 0;
    // A full container, or one already over a limit, takes nothing: the dialog would offer a
    // count it cannot take.
    if (room <= 0) {
        Prompts::instance().information(this, Caption(), FullText(type.Name));
        return false;
    }
    m_type = &type;
    m_container = container;
    m_room = room;
    QImage icon;
    // Without a library or its large icons the picture is set from a null image, which clears the
    // picture left by the type shown before.
    if (m_icons && m_icons->LargeIcons())
        icon = m_icons->LargeIcons()->image(type.IconIndex);
    ui->imgInfo->setPixmap(QPixmap::fromImage(icon));
    ui->lblType->setText(type.Name);
    ui->edtName->setText(type.Name);
    ui->memDescription->setPlainText(type.Description);
    // Equal limits would mean no limits to the spin edit: a single node is fixed read-only.
    ui->wseNumber->SetMinValue(1);
    ui->wseNumber->SetMaxValue(room);
    ui->wseNumber->SetValue(1);
    ui->wseNumber->setReadOnly(room == 1);
    // Refills the address list for the new type and container. The free-only box keeps the state
    // the user left it in.
    chbUseFreeAddrsOnlyClick();
    return true;
}

bool TfrmAddNode::Execute()
{
    return exec() == QDialog::Accepted;
}

void TfrmAddNode::chbUseFreeAddrsOnlyClick()
{
    // Before the first Prepare there is no type, so a click leaves the list as it is.
    if (!m_type)
        return;
    AddressChoice::Fill(ui->cbxAddress, m_type->MinAddr, m_type->MaxAddr, m_container,
                        ui->chbUseFreeAddrsOnly->isChecked(), ui->lblIsAddrFree, ui->imgAddrFree,
                        ui->imgAddrUsed);
}

void TfrmAddNode::cbxAddressChange()
{
    AddressChoice::ShowState(ui->cbxAddress, m_container, ui->lblIsAddrFree, ui->imgAddrFree,
                             ui->imgAddrUsed);
}

int TfrmAddNode::Count() const
{
    // Keeps the count within 1..room even if the spin edit holds a value outside its limits. For
    // example, with room 3 a value of 5 gives 3. With m_room still 0, before any Prepare, the
    // upper bound becomes 1.
    return std::clamp(ui->wseNumber->Value(), 1, std::max(m_room, 1));
}

QStringList TfrmAddNode::Addresses() const
{
    QStringList items;
    for (int i = 0; i < ui->cbxAddress->count(); ++i)
        items << ui->cbxAddress->itemText(i);
    return items;
}

int TfrmAddNode::AddressIndex() const
{
    return ui->cbxAddress->currentIndex();
}

QString TfrmAddNode::NameStem() const
{
    return ui->edtName->text();
}

std::vector<StructureLimits::TPlannedNode> TfrmAddNode::Additions() const
{
    return StructureLimits::PlanAdditions(Count(), Addresses(), AddressIndex(), NameStem());
}

} // namespace nodiplan
