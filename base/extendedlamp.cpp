#include "base/extendedlamp.h"

namespace vorn {

ExtendedLampCheck& extendedLampCheck()
{
    static ExtendedLampCheck check;
    return check;
}

bool isAcceptedExtendedLamp(int lamp)
{
    const ExtendedLampCheck& check = extendedLampCheck();
    return check && check(lamp);
}

} // namespace vorn
