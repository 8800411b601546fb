// Which driver classes have portable state, against the loader's table: every class a System
// builds in this version has its row (a machine of a least board joins with its row), the
// first-generation classes never do, and a System this version refuses builds nothing to save.
#include "drivers/acez80.h"
#include "drivers/space.h"
#include "machine/loader/driverfactory.h"
#include "machine/state/driverstate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace {

// The classes whose snapshots carry their own class name as the board, in their matching order.
const char* const kPortableClassNames[] = {
    "TMPU4_20",     "TMPU3",         "TSPACE20",    "TM1A",         "TSCORPION1_20", "TSRU20",
    "TMACH2000A20", "TMACH2000E20",  "TBLACKBOX20", "TSYS85_20",    "TSYS83_20",     "TMPU2_20",
    "TMPU1",        "TMMM20",        "TINDER20",    "TELECTRO20",   "TIGTSPLUS_20",  "TSCORPION2_20",
    "TSYS1_20",     "TPROCONN20",    "TPHOENIX20",  "TPHOENIX2_20", "TOXO",          "TIMPACT",
    "TSCORPION4",   "TSCORPION5_20", "TMPU5",       "TPluto5",      "TMPU6_20",      "TMPS2",
    "TSYS80_20",    "TMPU4PLASMA",   "TM1VIDEO",    "TMPU4VID",     "TCOINMASTER20", "TACEVIDEO20",
    "TIGTS2000_20", "TECOIN20",      "TSYSA1",      "TSYS5",        "TEPOCH20",      "TPluto6",
    "TPCLMAXI20",   "TWHITTAKER",    "TTRIDENT",    "TCLEARTONE",   "TSUMMIT",       "TSUMMITVID",
    "TMARIAN",      "TMARIANVID",    "TACE100",     "TACE1000",     "TSYS5V",        "TGUAB",
    "TSCORPION2V",  "TMPU4DEALEM",   "TIMPACTV",    "TMAYGAYM2",
};

// Built only when a first-generation switch asks for them.
const char* const kFirstGenerationClasses[] = {"TMPU4",    "TSCORPION2", "TSPACE", "TACE1",
                                               "TProconn", "TSYS80",     "TMPU6"};

bool leastHasRow(std::string_view name)
{
    for (const PortableDriverRow& r : portableDriverTable())
        if (name == r.name)
            return true;
    return false;
}

TEST(LeastStatesTable, PortableRowsAreExactlyTheListedClassesThisVersionBuilds)
{
    static_assert(std::size(kPortableClassNames) == 58);
    std::vector<std::string> seen;
    for (const PortableDriverRow& r : portableDriverTable()) {
        SCOPED_TRACE(r.name);
        EXPECT_NE(std::find_if(std::begin(kPortableClassNames), std::end(kPortableClassNames),
                               [&](const char* n) { return std::strcmp(n, r.name) == 0; }),
                  std::end(kPortableClassNames));
        EXPECT_EQ(std::count(seen.begin(), seen.end(), r.name), 0) << "one row a class";
        seen.emplace_back(r.name);
    }
    for (const DriverEntry& e : driverTable()) {
        SCOPED_TRACE(std::string(e.system) + " " + e.driverClass);
        const bool firstGeneration = std::find_if(std::begin(kFirstGenerationClasses),
                                                  std::end(kFirstGenerationClasses), [&](const char* n) {
                                                      return std::strcmp(n, e.driverClass) == 0;
                                                  }) != std::end(kFirstGenerationClasses);
        if (firstGeneration)
            EXPECT_FALSE(leastHasRow(e.driverClass));
        else if (e.branch)
            EXPECT_TRUE(leastHasRow(e.driverClass)) << "a class this version builds is saved";
        else
            EXPECT_FALSE(leastHasRow(e.driverClass)) << "a refused System builds nothing to save";
    }
    // A row names its class by the exact type: the first-generation drivers of the least boards
    // share their bases with saved drivers but have no row of their own.
    for (const std::type_index t :
         {std::type_index(typeid(TSPACE)), std::type_index(typeid(TACE1)), std::type_index(typeid(TProconn))})
        for (const PortableDriverRow& r : portableDriverTable())
            EXPECT_NE(r.type, t) << r.name;
}

} // namespace
