#include "untFrameData.h"

// The pictures live in a static library, whose resources are not registered by themselves (and
// the registration must be named outside any namespace).
static void initFrameResources()
{
    Q_INIT_RESOURCE(frames);
}

namespace nodiconf {

void InitFrameResources()
{
    initFrameResources();
}

TframeData::TframeData(QWidget* parent) : QFrame(parent) {}

TframeData::~TframeData() = default;

bool TframeData::InitData()
{
    Align = Alignment::Top;
    ShowLater = false;
    return true;
}

void TframeData::ReleaseData() {}

void TframeData::ShowData() {}

void TframeData::HideData() {}

} // namespace nodiconf
