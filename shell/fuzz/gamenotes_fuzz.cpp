// Any bytes as a game's notes file: at most the six labelled facts come out, in their order, each
// trimmed and not empty, and a second reading of the same bytes gives the same facts.
#include "shell/libraryrows.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    static const QStringList labels = {QStringLiteral("Manufacturer"), QStringLiteral("Release Date"),
                                       QStringLiteral("Machine Type"), QStringLiteral("Technology"),
                                       QStringLiteral("Stakes"),       QStringLiteral("Prizes")};
    const QList<vorn::NoteFact> facts = vorn::gameNotesFacts(bytes);
    if (facts.size() > 6)
        std::abort();
    qsizetype last = -1;
    for (const vorn::NoteFact& f : facts) {
        const qsizetype at = labels.indexOf(f.label);
        if (at <= last || f.value.isEmpty() || f.value != f.value.trimmed())
            std::abort();
        last = at;
    }
    const QList<vorn::NoteFact> again = vorn::gameNotesFacts(bytes);
    if (again.size() != facts.size())
        std::abort();
    for (qsizetype i = 0; i < facts.size(); ++i)
        if (again[i].label != facts[i].label || again[i].value != facts[i].value)
            std::abort();
    return 0;
}
