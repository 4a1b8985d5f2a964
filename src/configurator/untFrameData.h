#pragma once

#include <QFrame>
#include <QString>

class TElement;

namespace nodiconf {

// Registers the frames' pictures (the access marks and the tree's value marks).
void InitFrameResources();

// What the parameter frames use of the window that holds them: the state of the edit in progress
// and the operations that take it over. The main window implements it.
class FrameHost
{
public:
    virtual ~FrameHost() = default;
    // True while the window fills the frames for a newly focused node: the frames' change
    // handlers then mark nothing as changed.
    virtual bool FocusChanging() const = 0;
    // The value on screen differs from its entry and must be taken over.
    virtual void SetValueChanged(bool on) = 0;
    virtual void SetModified(bool on) = 0;
    // Takes over and checks what is being edited; see TfrmMain.
    virtual bool ApplyCurrentValue() = 0;
    virtual void ApplyPendingValue() = 0;
    // The focused node's entry may be changed (its access is not ro).
    virtual bool IsSelectedWritable() const = 0;
    // The text of the value being edited for this entry, when an editor shows it; false when
    // none does.
    virtual bool EditText(const TElement* element, QString* text) const = 0;
    virtual void SetEditText(const TElement* element, const QString& text) = 0;
    // Focuses the tree node after the focused one, in tree order.
    virtual void FocusNextNode() = 0;
};

// A parameter frame: one part of the view of the focused tree node, shown in the main window's
// scroll box. The main window runs the four operations without knowing which frame is which:
// InitData once at start, ShowData to fill it (at once when it is shown, or after every frame of
// the view is placed when ShowLater), HideData before it is hidden, ReleaseData at the end.
class TframeData : public QFrame
{
    Q_OBJECT

public:
    // Where the main window places a shown frame: at the top of the ones shown before it, or
    // over all the room that is left.
    enum class Alignment
    {
        None,
        Top,
        Client,
    };

    explicit TframeData(QWidget* parent = nullptr);
    ~TframeData() override;

    void SetHost(FrameHost* host) { m_host = host; }
    FrameHost* Host() const { return m_host; }

    virtual bool InitData();
    virtual void ReleaseData();
    virtual void ShowData();
    virtual void HideData();

    Alignment Align = Alignment::None;
    bool ShowLater = false;

protected:
    FrameHost* m_host = nullptr;
};

} // namespace nodiconf
