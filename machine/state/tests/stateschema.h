#pragma once
// The state tests' golden field lists (machine/state/tests/golden): one line per entry, path,
// kind name, form and count, as the cores' golden lists are written.
#include "base/snapshot/snapshotarchive.h"
#include "machine/state/driverstate.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace statetest {

inline std::string schemaText(const std::vector<SchemaEntry>& schema)
{
    std::string t;
    for (const auto& e : schema)
        t += e.path + ' ' + SnapshotArchive::kindName(e.kind) + ' ' + std::to_string(e.form) + ' ' +
             std::to_string(e.count) + '\n';
    return t;
}

inline std::string golden(const std::string& name)
{
    std::ifstream in(std::string(SAVESTATE_GOLDEN_DIR) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Empty when TEXT matches the committed NAME; else the first differing entry, and the actual
// list is written as NAME.actual in the working folder for review.
inline std::string goldenDifference(const std::string& name, const std::string& text)
{
    const std::string g = golden(name);
    if (g == text)
        return {};
    std::ofstream(name + ".actual") << text;
    std::istringstream gs(g), ts(text);
    std::string lg, lt;
    while (true) {
        const bool hg = static_cast<bool>(std::getline(gs, lg));
        const bool ht = static_cast<bool>(std::getline(ts, lt));
        if (!hg && !ht)
            return name + ": differs only in line ends";
        if (!hg)
            return name + ": extra entry " + lt;
        if (!ht)
            return name + ": missing entry " + lg;
        if (lg != lt)
            return name + ": first differing entry " + lt + " (golden: " + lg + ")";
    }
}

// A driver's saved bytes through its row of the driver table; schema, when given, takes the
// field list they were written with.
inline std::vector<uint8_t> saveDriverState(TSystem& driver, std::vector<SchemaEntry>* schema = nullptr)
{
    std::vector<uint8_t> bytes;
    SnapshotArchive ar(SnapshotArchive::Save);
    ar.attachOutput(bytes);
    EXPECT_TRUE(visitDriver(ar, driver));
    EXPECT_FALSE(ar.failed) << ar.error;
    if (schema)
        *schema = ar.schema;
    return bytes;
}

} // namespace statetest
