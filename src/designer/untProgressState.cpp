#include "untProgressState.h"

#include <algorithm>

namespace nodiplan {

void TProgressState::SetMaximum(int maximum)
{
    m_maximum = std::max(0, maximum);
    m_position = std::min(m_position, m_maximum);
}

void TProgressState::Reset()
{
    m_position = 0;
    m_emptyDone = false;
}

void TProgressState::StepIt()
{
    SetPosition(m_position + 1);
}

void TProgressState::SetPosition(int position)
{
    m_position = std::clamp(position, 0, m_maximum);
    m_emptyDone = m_maximum <= 0;
}

void TProgressState::Fill()
{
    m_position = m_maximum;
    m_emptyDone = true;
}

int TProgressState::Percent() const
{
    // An operation of no steps has nothing left to do; no division by its empty range.
    if (m_maximum <= 0)
        return m_emptyDone ? 100 : 0;
    return int(qint64(m_position) * 100 / m_maximum);
}

QString TProgressState::PercentText() const
{
    return QString::number(Percent()) + QLatin1Char('%');
}

} // namespace nodiplan
