#pragma once

#include "untFrameData.h"

#include <memory>

class QLabel;

namespace nodiconf {

namespace Ui {
class TframeParameterName;
}

// The name of the focused tree node, in bold over the other frames.
class TframeParameterName : public TframeData
{
    Q_OBJECT

public:
    explicit TframeParameterName(QWidget* parent = nullptr);
    ~TframeParameterName() override;

    void SetParameterName(const QString& text);
    QLabel* lblParameterName() const;

private:
    std::unique_ptr<Ui::TframeParameterName> ui;
};

} // namespace nodiconf
