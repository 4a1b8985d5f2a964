#pragma once

#include "untFrameData.h"

#include <memory>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace nodiconf {

namespace Ui {
class TframeDefaultData;
}

// What the data sheet says of the focused parameter: its type and access, its limits and
// default value (with "Восстановить", which puts the default back), the number of its entries
// (arrays and records) and its description. Panels without anything to show stay hidden; those
// shown keep the order type and access, limits and default, entry count, description.
class TframeDefaultData : public TframeData
{
    Q_OBJECT

public:
    explicit TframeDefaultData(QWidget* parent = nullptr);
    ~TframeDefaultData() override;

    // The entry shown (not owned); none shows nothing.
    void SetElement(TElement* element) { m_element = element; }
    TElement* Element() const { return m_element; }

    void ShowData() override;
    void HideData() override;

    // "Восстановить": the default value becomes the parameter's value.
    void btnDefaultValueClick();

    QLabel* lblParameterType() const;
    QLabel* lblAccessTypeRead() const;
    QLabel* lblAccessTypeWrite() const;
    QLabel* lblSubNumber() const;
    QLabel* lblLimits() const;
    QLabel* lblDefaultValue() const;
    QPushButton* btnDefaultValue() const;
    QPlainTextEdit* memDenotation() const;

private:
    void hidePanels();

    std::unique_ptr<Ui::TframeDefaultData> ui;
    TElement* m_element = nullptr;
};

} // namespace nodiconf
