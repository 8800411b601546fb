#pragma once
// The process-wide extended lamp check: whether a lamp number of 624 and above names a lamp of
// the default machine (its AWDS bank). Empty until start-up installs the machine host's answer,
// so renderers built without a machine accept none of those numbers.
#include <functional>

namespace vorn {

using ExtendedLampCheck = std::function<bool(int lamp)>;

// The installed check; empty by default. GUI thread only, like the renderers that ask it.
ExtendedLampCheck& extendedLampCheck();

// True when a check is installed and accepts the lamp.
bool isAcceptedExtendedLamp(int lamp);

} // namespace vorn
