/*
 * Shows the focused tree node's name on one label built by the designer form, and lets other code
 * set the text or reach the label itself.
 */
#include "untFrameParameterName.h"

#include "ui_untFrameParameterName.h"

namespace nodiconf {

TframeParameterName::TframeParameterName(QWidget* parent)
    : TframeData(parent), ui(std::make_unique<Ui::TframeParameterName>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrameParameterName"));
    // Plain text, so a parameter name that holds angle brackets or tags is shown as typed rather
    // than read as rich text.
    ui->lblParameterName->setTextFormat(Qt::PlainText);
}

TframeParameterName::~TframeParameterName() = default;

void TframeParameterName::SetParameterName(const QString& text)
{
    ui->lblParameterName->setText(text);
}

QLabel* TframeParameterName::lblParameterName() const
{
    return ui->lblParameterName;
}

} // namespace nodiconf
