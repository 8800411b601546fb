// Until the main window exists the program's main job is a headless report of what it holds.
#include "machine/base/buildinfo.h"
#include "machine/base/devswitches.h"
#include "machine/base/errorlog.h"
#include "machine/host/settingsstore.h"

#include <cstdio>
#include <string>

int main()
{
    // The developer switch is settled and the developer environment cleared before anything
    // else reads a variable; the first settings read also fixes the settings key and file.
    std::string developer;
    if (vorn::settingsGet("DeveloperFeatures", developer) && developer == "1")
        vorn::setZidFeatures(true);
    vorn::clearDebugEnvironment();
    vorn::setLogHeader(vorn::startBanner());
    (void)vorn::diagnosticsFolder();

    std::printf("%s\n", vorn::startBanner().c_str());
    std::printf("Zendry: built libraries: %s\n", ZENDRY_LIBRARY_LIST);
    return 0;
}
