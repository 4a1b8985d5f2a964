#pragma once

// The component palette: one check-style button per catalogue type, the classes in catalogue
// order divided by separators, with a hint panel below. The user drags a button into a
// structure window, which adds nodes of that type; the palette changes nothing itself.

#include "untListedForm.h"

#include <vector>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QScrollArea;
class QSplitter;
class QToolButton;
class QVBoxLayout;

namespace nodiplan {

class TNodeTypeData;
class TNodesClasses;
class TResLib;

class TfrmComponentsBox : public TListedForm
{
    Q_OBJECT

public:
    static constexpr int WindowImage = 24;
    static QString DragHint()
    {
        return QStringLiteral("Перетащите компонент в окно структуры сети");
    }
    // The drag's data format: the type's class index and its index in the class, "c:t".
    static QString MimeType() { return QStringLiteral("application/x-nodiplan-node-type"); }

    TfrmComponentsBox(TfrmMain* mainForm, const TNodesClasses* classes, const TResLib* icons);
    ~TfrmComponentsBox() override;

    // The type buttons in order (separators not included).
    std::vector<QToolButton*> Buttons() const { return m_buttons; }
    // The type a button stands for; none for another widget.
    const TNodeTypeData* TypeOf(const QToolButton* button) const;
    // Every button up, the hint back to the drag hint.
    void ReleaseButtons();
    // A left mouse press on a type button: every other button goes up, this one toggles, and the
    // hint shows its type while it is down.
    void ButtonPressed(QToolButton* button);

    void pmiLargeIconsClick();
    void pmiSmallIconsClick();
    void pmiHintPanelClick();
    void pmiShowCaptionsClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void fillButtons();
    // The hint panel's least height: room for its tallest hint (the types' and the drag hint) at
    // its width, and never less than five lines.
    void fitHintPanel();
    void setIconSize(int size);
    void startDrag(QToolButton* button);

    const TNodesClasses* m_classes;
    const TResLib* m_icons;
    QScrollArea* pscComponents = nullptr;
    QWidget* tlbComponents = nullptr;
    QVBoxLayout* m_column = nullptr;
    QSplitter* splHint = nullptr;
    QFrame* pnlHint = nullptr;
    QLabel* lblHint = nullptr;
    QMenu* pumComponentsBox = nullptr;
    QAction* pmiShowCaptions = nullptr;
    QAction* pmiHintPanel = nullptr;
    QAction* pmiLargeIcons = nullptr;
    QAction* pmiSmallIcons = nullptr;
    std::vector<QToolButton*> m_buttons;
    std::vector<const TNodeTypeData*> m_types;
    int m_iconSize = 32;
    int m_hintWidth = -1;
};

} // namespace nodiplan
