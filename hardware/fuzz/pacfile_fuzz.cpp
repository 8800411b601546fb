// Any bytes as a .pac template and as the three assignment tags of a layout: the list never
// passes 256 entries, every entry read from the file has an output of 1 to 256 and a terminated
// label, and the rebuild that follows binds only within the tables.
#include "hardware/pacio.h"

#include <QFile>
#include <QTemporaryFile>

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QTemporaryFile file;
    if (!file.open())
        return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    PacIo pac;
    pac.messageHook = [](const std::string&) {};
    pac.installBoard(1, 0, 4, nullptr);
    pac.readPac(file.fileName().toStdString());
    if (pac.entryCount() > PacIo::kMaxEntries)
        std::abort();
    for (const PacAssignment& e : pac.entries())
        if (e.output < 1 || e.output > 256 || e.label[21] != 0)
            std::abort();
    pac.rebuildOutputMap();
    const std::vector<uint8_t> bytes(data, data + size);
    pac.applyEntryTag(bytes);
    pac.applyLabelTag(bytes);
    pac.applyKeyTag(bytes);
    pac.applyLegacyKinds(bytes);
    pac.applyLegacyValue2(bytes);
    pac.rebuildOutputMap();
    if (pac.entryCount() > PacIo::kMaxEntries || pac.entryTagBytes().size() != size_t(pac.entryCount()) * 16)
        std::abort();
    for (int n = 0; n < 700; ++n)
        pac.setLamp(n, true);
    pac.pollOnce();
    return 0;
}
