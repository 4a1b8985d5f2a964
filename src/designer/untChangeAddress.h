#pragma once

// The dialog that chooses a new address for one node among the addresses of its range, the free
// ones only unless asked otherwise. It is made once and reused; it changes nothing of the model.

#include <QDialog>

#include <memory>

namespace nodiplan {

namespace Ui {
class TfrmChangeAddress;
}
class TAddrNode;
class TAddrNodeContainer;

class TfrmChangeAddress : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmChangeAddress(QWidget* parent = nullptr);
    ~TfrmChangeAddress() override;

    static QString NoFreeText() { return QStringLiteral("Нет свободных адресов"); }

    // Offers the addresses of the node's range in its container and asks modally; true when
    // closed with OK. With no address to offer it says so and does not open (false).
    bool Execute(TAddrNode* node, TAddrNodeContainer* container);
    // The address chosen; -1 when the list offers none.
    int Address() const;

    void chbUseFreeAddrsOnlyClick();
    void cbxAddressChange();

private:
    std::unique_ptr<Ui::TfrmChangeAddress> ui;
    TAddrNode* m_node = nullptr;
    TAddrNodeContainer* m_container = nullptr;
};

} // namespace nodiplan
