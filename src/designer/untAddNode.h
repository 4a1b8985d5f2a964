#pragma once

// The dialog that adds nodes of a catalogue type to a container: how many (no more than the
// container still takes), the name stem and the address to begin with. It is made once and
// reused, so its settings stay as the user left them. It changes nothing of the model: the add
// command reads its results.

#include "untStructureTexts.h"

#include <QDialog>

#include <memory>
#include <vector>

namespace nodiplan {

namespace Ui {
class TfrmAddNode;
}
class TAddrNodeContainer;
class TNodeTypeData;
class TResLib;

class TfrmAddNode : public QDialog
{
    Q_OBJECT

public:
    // The icon library (not owned) gives the type's picture.
    explicit TfrmAddNode(const TResLib* icons, QWidget* parent = nullptr);
    ~TfrmAddNode() override;

    static QString Caption() { return QStringLiteral("Добавить компонент"); }
    // The message when the container takes no more nodes of the type.
    static QString FullText(const QString& typeName);

    // Fills the dialog for nodes of the type in the container. False, after the message, when
    // the container takes none (the dialog is not to be shown).
    bool Prepare(const TNodeTypeData& type, TAddrNodeContainer* container);
    // Shows the dialog modally; true when closed with "Добавить".
    bool Execute();

    // The results: how many nodes, the offered addresses and the one chosen, the name stem, and
    // the nodes they make.
    int Count() const;
    QStringList Addresses() const;
    int AddressIndex() const;
    QString NameStem() const;
    std::vector<StructureLimits::TPlannedNode> Additions() const;

    void chbUseFreeAddrsOnlyClick();
    void cbxAddressChange();

private:
    std::unique_ptr<Ui::TfrmAddNode> ui;
    const TResLib* m_icons;
    const TNodeTypeData* m_type = nullptr;
    TAddrNodeContainer* m_container = nullptr;
    int m_room = 0;
};

} // namespace nodiplan
