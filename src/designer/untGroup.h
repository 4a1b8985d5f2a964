#pragma once

// The zone dialog: one zone number for the selected nodes, 0 for none, no higher than the
// selection accepts. Made once and reused, so it shows the zone chosen last time.

#include <QDialog>
#include <QtGlobal>

#include <memory>

namespace nodiplan {

namespace Ui {
class TfrmGroup;
}

class TfrmGroup : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmGroup(QWidget* parent = nullptr);
    ~TfrmGroup() override;

    // The highest zone offered (0 to 255); with 0 only "no zone" can be chosen.
    void SetMaxZone(int maxZone);
    int MaxZone() const { return m_maxZone; }
    bool Execute();
    // The zone chosen, held within 0 and the highest zone offered.
    quint8 Zone() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TfrmGroup> ui;
    int m_maxZone = 255;
};

} // namespace nodiplan
