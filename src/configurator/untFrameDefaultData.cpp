/*
 * Fills the frame for the entry given to SetElement. Each ShowData first hides every panel and
 * then shows again only those with something to show, so nothing from the previously focused entry
 * stays on screen. The panels are the description, the sub-entry count of index containers, the
 * limits and default value, and the type and access panel, which is shown whenever an entry is
 * set. The texts and flags come from the ParameterTexts helpers and from the TElement itself. The
 * restore button writes the default into the entry and then drives the host: the editor's text,
 * the changed and modified flags, and finally ApplyCurrentValue.
 */
#include "untFrameDefaultData.h"

#include "ParameterTexts.h"
#include "ui_untFrameDefaultData.h"
#include "untIndex.h"

namespace nodiconf {

TframeDefaultData::TframeDefaultData(QWidget* parent)
    : TframeData(parent), ui(std::make_unique<Ui::TframeDefaultData>())
{
    // The pictures are registered before setupUi, so the access-mark images can be loaded while
    // the form is built.
    InitFrameResources();
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrameDefaultData"));
    // Keeps the limits and default boxes at the top of their panel when one of them is hidden.
    ui->pnlLimitsDef->layout()->setAlignment(Qt::AlignTop);
    connect(ui->btnDefaultValue, &QPushButton::clicked, this,
            &TframeDefaultData::btnDefaultValueClick);
    // Every panel starts hidden until ShowData has an entry to show.
    hidePanels();
}

TframeDefaultData::~TframeDefaultData() = default;

void TframeDefaultData::hidePanels()
{
    for (QWidget* panel :
         {ui->pnlParameterAccessType, ui->pnlLimitsDef, ui->pnlSubNumber, ui->pnlDenotation})
        panel->hide();
}

void TframeDefaultData::ShowData()
{
    hidePanels();
    const TElement* e = m_element;
    if (!e)
        return;
    using namespace ParameterTexts;

    if (!e->Denotation.isEmpty()) {
        ui->memDenotation->setPlainText(e->Denotation);
        ui->pnlDenotation->show();
    }
    if (e->Kind == TElement::KindIndex && e->IsContainer()) {
        // The label shows SubCount less one: with SubCount 4 it reads 3.
        const int subs = static_cast<const TIndex*>(e)->SubCount();
        ui->lblSubNumber->setText(QString::number(subs - 1));
        ui->pnlSubNumber->show();
    }
    if (LimitsPanelShown(*e)) {
        const bool hasDefault = !e->DefaultValue.isEmpty();
        // The default box shows only when the entry has a default, and the button's enabled state
        // is set only then; it follows the host's writability at the time of this ShowData.
        ui->gbxDefaultValue->setVisible(hasDefault);
        if (hasDefault) {
            ui->lblDefaultValue->setText(e->DisplayValue(e->DefaultValue));
            // A const value is never restored either, so its button is not offered.
            ui->btnDefaultValue->setEnabled(m_host && m_host->IsSelectedWritable() &&
                                            !ReadOnlyValue(*e));
        }
        // The limits box is independent of the default box; the panel itself is shown whenever
        // LimitsPanelShown says so, even when both of its boxes end up hidden.
        const Limits limits = LimitsOf(*e);
        ui->gbxLimits->setVisible(limits.Shown);
        if (limits.Shown) {
            ui->gbxLimits->setTitle(limits.Caption);
            ui->lblLimits->setText(limits.Text);
        }
        ui->pnlLimitsDef->show();
    }

    // Read and write each have an enabled and a disabled picture, and exactly one of each pair is
    // visible.
    const bool readable = Readable(*e);
    const bool writable = Writable(*e);
    ui->lblAccessTypeRead->setEnabled(readable);
    ui->lblAccessTypeWrite->setEnabled(writable);
    ui->imgAccessTypeReadEn->setVisible(readable);
    ui->imgAccessTypeReadDis->setVisible(!readable);
    ui->imgAccessTypeWriteEn->setVisible(writable);
    ui->imgAccessTypeWriteDis->setVisible(!writable);
    ui->lblParameterType->setText(TypeText(*e));
    ui->pnlParameterAccessType->show();
}

void TframeDefaultData::HideData()
{
    // The group boxes are hidden as well as the panels, since ShowData sets their visibility only
    // for entries that reach the limits panel.
    ui->gbxLimits->hide();
    ui->gbxDefaultValue->hide();
    hidePanels();
}

void TframeDefaultData::btnDefaultValueClick()
{
    TElement* e = m_element;
    // The guard repeats part of the button's enabled condition because the slot can also be called
    // directly.
    if (!e || !m_host || ParameterTexts::ReadOnlyValue(*e))
        return;
    // The value as the editor shows it; without an editor for this entry, the entry's own.
    QString current;
    const bool inEditor = m_host->EditText(e, &current);
    if (!inEditor)
        current = e->DisplayValue(e->ParameterValue);
    // Nothing happens when the value already shows as the default, so pressing the button twice
    // does not mark the document modified.
    if (current == e->DisplayValue(e->DefaultValue))
        return;
    // The entry and any editor showing it both take the default, so ApplyCurrentValue finds the
    // same value in either place.
    e->ParameterValue = e->DefaultValue;
    if (inEditor)
        m_host->SetEditText(e, e->DisplayValue(e->DefaultValue));
    m_host->SetValueChanged(true);
    m_host->SetModified(true);
    m_host->ApplyCurrentValue();
}

QLabel* TframeDefaultData::lblParameterType() const
{
    return ui->lblParameterType;
}

QLabel* TframeDefaultData::lblAccessTypeRead() const
{
    return ui->lblAccessTypeRead;
}

QLabel* TframeDefaultData::lblAccessTypeWrite() const
{
    return ui->lblAccessTypeWrite;
}

QLabel* TframeDefaultData::lblSubNumber() const
{
    return ui->lblSubNumber;
}

QLabel* TframeDefaultData::lblLimits() const
{
    return ui->lblLimits;
}

QLabel* TframeDefaultData::lblDefaultValue() const
{
    return ui->lblDefaultValue;
}

QPushButton* TframeDefaultData::btnDefaultValue() const
{
    return ui->btnDefaultValue;
}

QPlainTextEdit* TframeDefaultData::memDenotation() const
{
    return ui->memDenotation;
}

} // namespace nodiconf
