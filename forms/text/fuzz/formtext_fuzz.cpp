// Form texts must parse or fail with a message, never crash, whatever bytes they hold; every
// reader must accept every value the parser keeps.
#include "forms/text/node.h"

#include <cstdint>
#include <cstdlib>

namespace {

void readAll(const dfm::Node& n, int depth)
{
    for (const auto& [name, value] : n.properties) {
        (void)n.boolProp(name, false);
        (void)n.intProp(name, 0);
        (void)n.stringProp(name);
        (void)n.listProp(name);
        (void)n.setProp(name);
    }
    for (const auto& c : n.collections)
        for (const auto& item : c.items)
            for (const auto& p : item)
                (void)dfm::propertyText(p.second);
    if (depth < 64)
        for (const auto& c : n.children)
            readAll(c, depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    dfm::Node root;
    QString error;
    bool ok = dfm::parseFormText(text, root, &error);
    if (ok != error.isEmpty())
        std::abort();
    if (ok) {
        readAll(root, 0);
        (void)root.findNode("Button1");
    }
    return 0;
}
