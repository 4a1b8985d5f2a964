#pragma once

// The plan window's drawing surface: it shows the window's back buffer and hands its mouse,
// resize and drag events to the window, which does all the work.

#include <QWidget>

namespace nodiplan {

class TfrmPlan;

class TPlanPaintBox : public QWidget
{
public:
    explicit TPlanPaintBox(QWidget* parent = nullptr);

    // The window served; none: the surface shows nothing and takes nothing.
    void SetForm(TfrmPlan* form) { m_form = form; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void dragMove(QDragMoveEvent* event);

    TfrmPlan* m_form = nullptr;
};

} // namespace nodiplan
