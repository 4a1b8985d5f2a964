#include "untPlanPaintBox.h"

#include "untPlanForm.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace nodiplan {

TPlanPaintBox::TPlanPaintBox(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPlanPaintBox::paintEvent(QPaintEvent*)
{
    if (!m_form)
        return;
    QPainter p(this);
    p.drawImage(0, 0, m_form->BackBuffer());
}

void TPlanPaintBox::resizeEvent(QResizeEvent*)
{
    if (!m_form)
        return;
    m_form->FitPicture();
    m_form->PaintPlan();
}

void TPlanPaintBox::mousePressEvent(QMouseEvent* e)
{
    if (m_form)
        m_form->pbxPlanMouseDown(e->button(), e->position().toPoint());
}

void TPlanPaintBox::mouseMoveEvent(QMouseEvent* e)
{
    if (m_form)
        m_form->pbxPlanMouseMove(e->position().toPoint(), e->buttons(), e->modifiers());
}

void TPlanPaintBox::mouseDoubleClickEvent(QMouseEvent*)
{
    if (m_form)
        m_form->pbxPlanDblClick();
}

void TPlanPaintBox::dragEnterEvent(QDragEnterEvent* e)
{
    dragMove(e);
    // A node list's drag stays with the picture from the moment it enters, also where it enters
    // beside the picture: an enter refused here would go on to the window, which would then get
    // every later move over the picture and the drop could never reach it. Each move says where
    // the nodes can go.
    if (m_form && e->mimeData()->hasFormat(TfrmPlan::NodesMimeType()))
        e->accept();
}

void TPlanPaintBox::dragMoveEvent(QDragMoveEvent* e)
{
    dragMove(e);
}

void TPlanPaintBox::dragMove(QDragMoveEvent* e)
{
    if (m_form && m_form->pbxPlanDragOver(e->position().toPoint(),
                                          e->mimeData()->hasFormat(TfrmPlan::NodesMimeType()))) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else {
        e->ignore();
    }
}

void TPlanPaintBox::dropEvent(QDropEvent* e)
{
    if (!m_form || !e->mimeData()->hasFormat(TfrmPlan::NodesMimeType()))
        return e->ignore();
    e->setDropAction(Qt::CopyAction);
    e->accept();
    m_form->DropNodes(m_form->DraggedNodes(), e->position().toPoint());
}

} // namespace nodiplan
