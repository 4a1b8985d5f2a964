#include "untFrameDefaultEditor.h"

#include "ParameterTexts.h"
#include "ui_untFrameDefaultEditor.h"
#include "untElement.h"

#include <QKeyEvent>

namespace nodiconf {

TframeDefaultEditor::TframeDefaultEditor(QWidget* parent)
    : TframeData(parent), ui(std::make_unique<Ui::TframeDefaultEditor>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrameDefaultEditor"));
    connect(ui->edtParameterValue, &QLineEdit::textChanged, this,
            &TframeDefaultEditor::edtParameterValueChange);
    ui->edtParameterValue->installEventFilter(this);
}

TframeDefaultEditor::~TframeDefaultEditor() = default;

void TframeDefaultEditor::ShowData()
{
    QLineEdit* edit = ui->edtParameterValue;
    const TElement* e = m_element;
    // The limit first, so that no text is cut; an existing longer value keeps its length.
    const int length = e ? ParameterTexts::ValueEditLength(*e) : 0;
    edit->setMaxLength(length > 0 ? length : 32767);
    edit->setText(e ? e->DisplayValue(e->ParameterValue) : QString());
    // A formula is shown here as text only, until its own editor takes it.
    edit->setReadOnly(!e || ParameterTexts::ReadOnlyValue(*e) ||
                      e->DataType == TElement::DataTypeFormula);
}

void TframeDefaultEditor::edtParameterValueChange()
{
    if (!m_host || m_host->FocusChanging())
        return;
    m_host->SetModified(true);
    m_host->SetValueChanged(true);
}

void TframeDefaultEditor::TakeValue()
{
    // Compared with the entry's value as it stands now, not as it was shown: after a take-over,
    // a restore or a read the value typed back must count as a change.
    if (m_element &&
        ui->edtParameterValue->text() != m_element->DisplayValue(m_element->ParameterValue))
        m_element->ParameterValue = ui->edtParameterValue->text();
}

bool TframeDefaultEditor::edtParameterValueKeyDown(int key)
{
    if (key == Qt::Key_Escape) {
        ui->edtParameterValue->undo();
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    TakeValue();
    if (m_host) {
        m_host->ApplyPendingValue();
        m_host->FocusNextNode();
    }
    if (!isHidden())
        ui->edtParameterValue->setFocus();
    return true;
}

bool TframeDefaultEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->edtParameterValue) {
        if (event->type() == QEvent::KeyPress &&
            edtParameterValueKeyDown(static_cast<QKeyEvent*>(event)->key()))
            return true;
        if (event->type() == QEvent::FocusOut)
            TakeValue();
    }
    return TframeData::eventFilter(watched, event);
}

QLineEdit* TframeDefaultEditor::edtParameterValue() const
{
    return ui->edtParameterValue;
}

} // namespace nodiconf
