#pragma once

// What a progress window shows, without the window: a bar from 0 to a maximum and the
// percentage text under it. The designer's two progress windows keep one each.

#include <QString>

namespace nodiplan {

class TProgressState
{
public:
    // The number of steps; a maximum below 1 is an empty range whose bar is always full.
    void SetMaximum(int maximum);
    int Maximum() const { return m_maximum; }
    int Position() const { return m_position; }

    // Bar to its minimum, "0%".
    void Reset();
    // One step; the bar never runs past its maximum.
    void StepIt();
    // The bar at a position, kept inside 0 .. maximum.
    void SetPosition(int position);
    // The bar at its maximum, "100%".
    void Fill();

    // position x 100 / maximum, truncated, followed by "%". An empty range shows "0%" after a
    // reset and "100%" once stepped or filled.
    QString PercentText() const;
    int Percent() const;

private:
    int m_maximum = 100;
    int m_position = 0;
    bool m_emptyDone = false;
};

} // namespace nodiplan
