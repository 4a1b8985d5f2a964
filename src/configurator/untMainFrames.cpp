// The configurator main window's parameter frames: which frames show the focused node, and how
// what is typed in them is taken over and checked when the frames are left.

#include "untMain.h"

#include "ConfiguratorDocument.h"
#include "ui_untMain.h"
#include "untDictionary.h"
#include "untElement.h"
#include "untFrameDefaultData.h"
#include "untFrameDefaultEditor.h"
#include "untFrameDictionaryData.h"
#include "untFrameFormulaEditor.h"
#include "untFrameParameterName.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace nodiconf {

void TfrmMain::buildFrames()
{
    QWidget* content = m_area->scrMainContent;
    m_frameLayout = m_area->layFrames;
    // From the top: the name; the value editor; the entry's data, or the data sheet's.
    FrameParameterName = new nodiconf::TframeParameterName(content);
    FrameDictionaryData = new nodiconf::TframeDictionaryData(content);
    FrameFormulaEditor = new nodiconf::TframeFormulaEditor(content);
    FrameDefaultEditor = new nodiconf::TframeDefaultEditor(content);
    FrameDefaultData = new nodiconf::TframeDefaultData(content);
    for (nodiconf::TframeData* frame : frames()) {
        frame->SetHost(this);
        frame->hide();
        m_frameLayout->addWidget(frame);
    }
    m_frameLayout->addStretch(1);
}

QList<nodiconf::TframeData*> TfrmMain::frames() const
{
    return {FrameParameterName, FrameDictionaryData, FrameFormulaEditor, FrameDefaultEditor,
            FrameDefaultData};
}

void TfrmMain::ShowFrame(nodiconf::TframeData* frame)
{
    const bool client = frame->Align == nodiconf::TframeData::Alignment::Client;
    m_frameLayout->setStretchFactor(frame, client ? 1 : 0);
    if (client)
        m_frameLayout->setStretch(m_frameLayout->count() - 1, 0);
    frame->show();
    if (!frame->ShowLater)
        frame->ShowData();
}

void TfrmMain::HideFrame(nodiconf::TframeData* frame)
{
    frame->hide();
    m_frameLayout->setStretchFactor(frame, 0);
}

void TfrmMain::HideAllFrames()
{
    for (nodiconf::TframeData* frame : frames()) {
        frame->HideData();
        HideFrame(frame);
    }
    m_frameLayout->setStretch(m_frameLayout->count() - 1, 1);
}

void TfrmMain::dropFrameData()
{
    // Before anything is hidden: a frame that loses the keyboard focus gives its text back, and
    // must not give it to an entry that is about to go.
    FrameDefaultData->SetElement(nullptr);
    FrameDefaultEditor->SetElement(nullptr);
    FrameFormulaEditor->SetNode(QModelIndex());
    FrameDictionaryData->SetDictionary(nullptr);
    HideAllFrames();
}

void TfrmMain::ShowDictionaryFrames()
{
    scrMain->setUpdatesEnabled(false);
    EnableReadSelected(false);
    EnableWriteSelected(false);
    HideAllFrames();
    FrameDictionaryData->SetDictionary(&m_document->Dictionary());
    const QString root = m_document->RootName().isEmpty() ? m_document->Dictionary().NodeName
                                                          : m_document->RootName();
    FrameParameterName->SetParameterName(root);
    ShowFrame(FrameDictionaryData);
    ShowFrame(FrameParameterName);
    FrameDictionaryData->ShowData();
    FrameParameterName->ShowData();
    scrMain->setUpdatesEnabled(true);
}

void TfrmMain::ShowElementFrames(TElement* element)
{
    scrMain->setUpdatesEnabled(false);
    HideAllFrames();
    EnableReadSelected(true);
    EnableWriteSelected(element->AccessType != 1 && element->AccessType != 6);
    FrameDefaultData->SetElement(element);
    ShowFrame(FrameDefaultData);
    // A formula has its own editor; structures, arrays and records have no value of their own
    // to edit.
    if (element->DataType == TElement::DataTypeFormula) {
        FrameFormulaEditor->SetDocument(m_document.get());
        FrameFormulaEditor->SetNode(m_document->FocusedNode());
        ShowFrame(FrameFormulaEditor);
    } else if (element->ObjectType != 6 && !element->IsContainer()) {
        FrameDefaultEditor->SetElement(element);
        ShowFrame(FrameDefaultEditor);
    }
    FrameParameterName->SetParameterName(element->ParameterName);
    ShowFrame(FrameParameterName);
    for (nodiconf::TframeData* frame : frames())
        if (!frame->isHidden() && frame->ShowLater)
            frame->ShowData();
    scrMain->setUpdatesEnabled(true);
}

void TfrmMain::vtvDictionaryFocusChanged(const QModelIndex& node)
{
    if (!m_document || !node.isValid())
        return;
    // What was typed for the node left behind goes to its entry first.
    if (node != m_document->FocusedNode())
        ApplyPendingValue();
    m_focusChanging = true;
    m_document->SetFocusedNode(node);
    const TDictionaryTree& tree = m_document->Tree();
    if (tree.Level(node) == 0)
        ShowDictionaryFrames();
    else if (TElement* element = tree.Element(node))
        ShowElementFrames(element);
    m_focusChanging = false;
}

void TfrmMain::scrMainExit(QWidget* old, QWidget* now)
{
    // Only a move to another control of this window leaves the frames: a box or another window
    // that takes the focus for a while gives it back to the same control. A frame shown for a
    // newly focused node is no leaving either: the node left behind was taken over before.
    if (!old || !now || m_focusChanging || now->window() != this)
        return;
    if (scrMain->isAncestorOf(old) && !scrMain->isAncestorOf(now))
        ApplyPendingValue();
}

void TfrmMain::leaveFrames()
{
    tlbMain->setFocus();
    ApplyPendingValue();
}

void TfrmMain::SetValueChanged(bool on)
{
    m_document->SetValueChanged(on);
}

void TfrmMain::SetModified(bool on)
{
    m_document->SetModified(on);
}

bool TfrmMain::IsSelectedWritable() const
{
    return m_document && m_document->IsSelectedWritable();
}

bool TfrmMain::EditText(const TElement* element, QString* text) const
{
    if (element && !FrameFormulaEditor->isHidden() &&
        FrameFormulaEditor->CurrentElement() == element) {
        if (text)
            *text = FrameFormulaEditor->Edit().text();
        return true;
    }
    if (!element || FrameDefaultEditor->isHidden() || FrameDefaultEditor->Element() != element)
        return false;
    if (text)
        *text = FrameDefaultEditor->edtParameterValue()->text();
    return true;
}

void TfrmMain::SetEditText(const TElement* element, const QString& text)
{
    if (element && !FrameFormulaEditor->isHidden() &&
        FrameFormulaEditor->CurrentElement() == element)
        FrameFormulaEditor->Edit().setText(text);
    else if (EditText(element, nullptr))
        FrameDefaultEditor->edtParameterValue()->setText(text);
}

bool TfrmMain::ApplyCurrentValue()
{
    if (!m_document || m_document->Loading())
        return true;
    const QModelIndex node = m_document->FocusedNode();
    if (m_document->Tree().Level(node) == 0) {
        FrameDictionaryData->memDicCommentsExit();
        return true;
    }
    TElement* element = m_document->SelectedElement();
    if (!element)
        return true;
    if (element->DataType == TElement::DataTypeFormula) {
        // The formula on screen is compiled from its editor, which then shows the normal text
        // or the error.
        if (!FrameFormulaEditor->isHidden() && FrameFormulaEditor->CurrentElement() == element)
            return m_document->ApplyFormula(node, FrameFormulaEditor->Edit());
        return m_document->CheckNode(node);
    }
    // Only the editor that shows this very entry gives its text: a node without an editor (a
    // renamed array) never takes another parameter's value.
    if (m_document->ValueChanged() && EditText(element, nullptr))
        FrameDefaultEditor->TakeValue();
    return m_document->CheckValue(node);
}

void TfrmMain::ApplyPendingValue()
{
    if (!m_document || !m_document->ValueChanged())
        return;
    ApplyCurrentValue();
    m_document->SetValueChanged(false);
}

void TfrmMain::FocusNextNode()
{
    const QModelIndex current = m_document->FocusedNode();
    const QModelIndex next = vtvDictionary->indexBelow(current);
    if (!next.isValid())
        return;
    vtvDictionary->setCurrentIndex(next);
    vtvDictionary->selectionModel()->select(next, QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
}

void TfrmMain::EnableReadSelected(bool on)
{
    for (const char* name : {"mnuMain_ReadCurrent", "tlbtnReadCurrent"})
        setItemEnabled(QLatin1String(name), on);
}

void TfrmMain::EnableWriteSelected(bool on)
{
    for (const char* name : {"mnuMain_WriteCurrent", "tlbtnWriteCurrent"})
        setItemEnabled(QLatin1String(name), on);
}

} // namespace nodiconf
