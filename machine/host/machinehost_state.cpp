// The machine object's colour lamp, dot VFD column, ticket printer, snapshot and power-down operations. The
// snapshot bodies belong to the save-state code above this library (SetSnapshotOps); here are
// the checks, the file handling and the answers a machine gives while it has none.
#include "machine/host/machinehost.h"
#include "machine/host/setsnapshots.h"
#include "machine/snapshot/snapshotfile.h"

#include <cstdio>

bool MachineHost::reelLampColour(int lamp, uint32_t& value) const
{
    value = 0;
    if (lamp < 0 || !displays.rgbLampRoute || !displays.rgbLampOutput)
        return false;
    int board = -1, channel = -1;
    if (!displays.rgbLampRoute(lamp, board, channel) || board < 0 || board > 7 || channel < 0 || channel > 2)
        return false;
    uint32_t v = 0;
    if (!displays.rgbLampOutput(board, channel, v))
        return false;
    value = v;
    return true;
}

int MachineHost::vfdColumnByte(int group, int column) const
{
    if (group < 0 || group > 1 || column < 0 || column > 191)
        return 0;
    if (displays.vfdColumn)
        return displays.vfdColumn(group, column) & 0xFF;
    int v = 0;
    for (int k = 0; k < 8; ++k)
        v |= alphaPixel(column, 8 * group + k) << k;
    return v;
}

bool MachineHost::pollTicketPrinter(uint32_t& tickets, double& travel, int32_t& number)
{
    return ticketPollHook && ticketPollHook(tickets, travel, number);
}

bool MachineHost::stateBytes(std::vector<uint8_t>& out)
{
    const auto op = setSnapshotOps().stateBytes;
    std::string reason;
    return driver_ && op && op(*this, out, reason);
}

int MachineHost::writeSnapshotFile(const std::string& path, int kind, std::string& text)
{
    if (path.empty()) {
        text = "no snapshot path";
        return 1;
    }
    const auto build = setSnapshotOps().buildSnapshot;
    if (!driver_ || !build) {
        text = driver_ ? "no portable state" : "no game";
        return 1;
    }
    SnapshotImage image;
    if (const int r = build(*this, kind, image, text); r != 0)
        return r;
    std::vector<uint8_t> bytes;
    if (!writeSnapshot(image, bytes)) {
        text = "the snapshot could not be encoded";
        return 6;
    }
    std::string error;
    if (!writeFileReplacing(path, bytes, error, kind == 0)) {
        text = error;
        return 6;
    }
    text = std::to_string(bytes.size()) + " bytes";
    return 0;
}

int MachineHost::restoreSnapshot(const std::string& path, int kind, std::string& error)
{
    const auto load = setSnapshotOps().loadSnapshot;
    if (!driver_) {
        error = "no game";
        return 1;
    }
    std::vector<uint8_t> bytes;
    if (path.empty() || !readFileBytes(path, bytes)) {
        error = "cannot read " + path;
        return 1;
    }
    SnapshotImage image;
    if (!readSnapshot(bytes, image, error))
        return 3;
    if (!load) {
        error = "no portable state";
        return 1;
    }
    return load(*this, image, kind, error);
}

bool MachineHost::resumeFromSnapshot()
{
    return ::resumeFromSnapshot(*this);
}

bool MachineHost::queueResumeSnapshot()
{
    if (!driver_ || noSave || !setSnapshotOps().buildSnapshot)
        return false;
    if (booting) {
        std::fprintf(stderr, "[STATE] snapshot not saved: the machine's power-on boot has not settled\n");
        return false;
    }
    // There is no writer thread yet: the snapshot is written here, through a temporary file.
    std::string text;
    const int r = writeSnapshotFile(snapshotPath(), 1, text);
    if (r != 0 && r != 2)
        std::fprintf(stderr, "[STATE] snapshot not saved: %s\n", text.c_str());
    return r == 0;
}

void MachineHost::powerDown()
{
    if (!driver_ || closed || noSave)
        return;
    const bool saved = ::saveSnapshot(*this);
    writeRamFile();
    if (!powerDownHook || !saved || noSave || !nvram || ramPath.empty())
        return;
    // The program's own power-fail handling leaves its checksum in the RAM file; the machine is
    // then put back into the state the snapshot holds, from before the handling ran.
    powerDownHook();
    writeRamFile();
    std::string error;
    if (restoreSnapshot(snapshotPath(), 0, error) != 0)
        std::fprintf(stderr, "[STATE] the machine could not be restored after its power-down: %s\n",
                     error.c_str());
    std::fflush(stderr);
}
