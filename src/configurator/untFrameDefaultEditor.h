#pragma once

#include "untFrameData.h"

#include <memory>

class QLineEdit;

namespace nodiconf {

namespace Ui {
class TframeDefaultEditor;
}

// The plain value editor of the focused parameter. What is typed goes into the entry when the
// edit is left or Enter is pressed (Enter then checks it and moves to the next node); Escape
// undoes the edit.
class TframeDefaultEditor : public TframeData
{
    Q_OBJECT

public:
    explicit TframeDefaultEditor(QWidget* parent = nullptr);
    ~TframeDefaultEditor() override;

    // The entry edited (not owned); none takes nothing back.
    void SetElement(TElement* element) { m_element = element; }
    TElement* Element() const { return m_element; }

    void ShowData() override;

    // The edit's text goes into the entry when it differs from the entry's value as shown; an
    // edit that shows the value, in whatever form the entry keeps it (hexadecimal), gives
    // nothing back, so that merely visiting a value never rewrites it.
    void TakeValue();

    QLineEdit* edtParameterValue() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void edtParameterValueChange();
    // Enter and Escape; true when the key was taken.
    bool edtParameterValueKeyDown(int key);

    std::unique_ptr<Ui::TframeDefaultEditor> ui;
    TElement* m_element = nullptr;
};

} // namespace nodiconf
