#pragma once
// The dark look the layout designer panel and the windows opened from it share.
#include <QString>

namespace placement {

QString panelStyleSheet();

} // namespace placement
