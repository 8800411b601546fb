#pragma once
// The golden field lists of the saved core types: a core's field list is the contract between
// two builds' snapshots, so a renamed, retyped, added or dropped member must show up here.
#include "base/snapshot/snapshotarchive.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace corestate_test {

// One line per entry: path, kind name, form and count.
inline std::string schemaText(const std::vector<SchemaEntry>& schema)
{
    std::string t;
    for (const auto& e : schema)
        t += e.path + ' ' + SnapshotArchive::kindName(e.kind) + ' ' + std::to_string(e.form) + ' ' +
             std::to_string(e.count) + '\n';
    return t;
}

template <class T> std::vector<SchemaEntry> describe(T& object)
{
    SnapshotArchive ar(SnapshotArchive::Describe);
    ar.visit(object);
    return ar.schema;
}

// Empty when the text matches the committed file; else the first differing line (the path it
// names), and the actual text is written to the working folder for review.
inline std::string firstSchemaDifference(const std::string& name, const std::string& actual,
                                         bool writeActual = true)
{
    const std::string path = std::string(CORESTATE_GOLDEN_DIR) + "/" + name + ".schm";
    std::ifstream in(path);
    std::stringstream golden;
    golden << in.rdbuf();
    if (golden.str() == actual)
        return {};
    if (writeActual)
        std::ofstream(name + ".schm.actual") << actual;
    std::istringstream a(actual), g(golden.str());
    std::string la, lg;
    while (true) {
        const bool ha = static_cast<bool>(std::getline(a, la));
        const bool hg = static_cast<bool>(std::getline(g, lg));
        if (!ha && !hg)
            return "differs only in line ends";
        if (!hg)
            return "extra entry " + la;
        if (!ha)
            return "missing entry " + lg;
        if (la != lg)
            return "first differing path: " + la.substr(0, la.find(' ')) + " (golden: " + lg + ")";
    }
}

} // namespace corestate_test
