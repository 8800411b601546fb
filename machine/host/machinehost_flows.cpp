// The machine's resume snapshot beside its game file: saved on request, in the background and
// for a linked set, resumed after a load, and brought in line with the RAM file at power-down;
// and the game saved under a new name with its companion files.
#include "machine/host/machinehost.h"
#include "machine/host/setsnapshots.h"

#include "base/errorlog.h"
#include "base/files.h"
#include "base/snapshot/snapshotfile.h"
#include "base/snapshot/snapshotwriter.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace {

void stateLine(const std::string& text)
{
    std::fprintf(stderr, "[STATE] %s\n", text.c_str());
    std::fflush(stderr);
}

// Opening for reading is the test, so a file that exists but cannot be read counts as absent.
bool canOpen(const std::string& path)
{
    std::FILE* f = vorn::openFileStr(path, "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

} // namespace

// Waits for the whole queue, whatever the path; buildAndWriteSnapshot waits for its own path only.
void MachineHost::waitSnapshotWriter()
{
    SnapshotWriter::instance().waitIdle();
}

// Returns 0 with the written size in text, 1 without a path, 6 when encoding or writing fails, and
// otherwise the code buildSnapshot gave. Callers go by these codes: saveSnapshot, for one, stays
// quiet about 2.
int MachineHost::buildAndWriteSnapshot(const std::string& path, int kind, std::string& text,
                                       const std::string& setId)
{
    if (path.empty()) {
        text = "no snapshot path";
        return 1;
    }
    SnapshotImage image;
    if (const int r = buildSnapshot(image, kind == kSnapshotResume, &text, setId); r != 0)
        return r;
    // An older state of the same file still queued or being written must not land after this.
    SnapshotWriter::instance().waitIdle(path);
    std::vector<uint8_t> bytes;
    if (!writeSnapshot(image, bytes)) {
        text = "the snapshot could not be encoded";
        return 6;
    }
    std::string error;
    if (!writeFileReplacing(vorn::toHostPath(path), bytes, error, kind == kSnapshotManual)) {
        text = error;
        return 6;
    }
    text = std::to_string(bytes.size()) + " bytes";
    return 0;
}

// Passes an empty set id; saveResumeState is the way to a snapshot that carries one.
int MachineHost::writeSnapshotFile(const std::string& path, int kind, std::string& text)
{
    return buildAndWriteSnapshot(path, kind, text, std::string());
}

// Writes before it returns, so true means the file is on disk. A state already saved for a linked
// set blocks it through resumeStateSaved, or the snapshot with the set id would be replaced by one
// without.
bool MachineHost::saveSnapshot()
{
    if (!driver_ || noSave || resumeStateSaved || !canSnapshot())
        return false;
    if (booting) {
        stateLine("snapshot not saved: the machine's power-on boot has not settled");
        return false;
    }
    std::string text;
    const int r = writeSnapshotFile(snapshotPath(), kSnapshotResume, text);
    // Code 2 passes without a line; the caller still gets false.
    if (r != 0 && r != 2)
        stateLine("snapshot not saved: " + text);
    return r == 0;
}

// Builds the image during the call and hands it to the background writer, so true means queued,
// not yet on disk. A machine held for its set is passed over too, a test saveSnapshot does not
// make.
bool MachineHost::autosaveSnapshot()
{
    if (!driver_ || noSave || setPaused || resumeStateSaved || !canSnapshot())
        return false;
    if (booting) {
        stateLine("snapshot not saved: the machine's power-on boot has not settled");
        return false;
    }
    SnapshotImage image;
    std::string text;
    if (const int r = buildSnapshot(image, true, &text, std::string()); r != 0) {
        if (r != 2)
            stateLine("snapshot not saved: " + text);
        return false;
    }
    const std::string path = snapshotPath();
    if (path.empty())
        return false;
    SnapshotWriter::instance().enqueue(path, image);
    return true;
}

// Success raises resumeStateSaved, which blocks further saves here, in saveSnapshot and in
// autosaveSnapshot until releaseSetHold clears it. A failed save leaves the flag down, so the call
// can be repeated.
bool MachineHost::saveResumeState(const std::string& setId, std::string& status)
{
    if (driver_ && !noSave && !resumeStateSaved && canSnapshot()) {
        // The RAM file goes out first, so it and the snapshot come from the same moment of the
        // machine.
        writeRamFile();
        if (buildAndWriteSnapshot(snapshotPath(), kSnapshotResume, status, setId) != 0)
            return false;
        resumeStateSaved = true;
        return true;
    }
    // The tests follow the order of the condition above, so the last text is reached only when
    // canSnapshot said no.
    status = !driver_           ? "no game"
             : noSave           ? "run without saving"
             : resumeStateSaved ? "already saved"
                                : "no portable state";
    return false;
}

// Takes the id in the top box's snapshot as the reference and compares the members' files with it,
// stopping at the first that differs. If the top box and the first member hold id A and the second
// member holds B, the result is empty and reason names the second member.
std::string MachineHost::checkSetSnapshots(std::string& reason)
{
    std::string why;
    const std::string id = snapshotSummary(snapshotPath(), why);
    if (id.empty()) {
        reason = "the top box's snapshot: " + why;
        return {};
    }
    for (const std::string& member : setMembers) {
        std::string memberWhy;
        const std::string memberId = snapshotSummary(member + ".qsnap", memberWhy);
        if (memberId != id) {
            reason = vorn::fileNamePart(member) +
                     ".qsnap: " + (memberId.empty() ? memberWhy : "from another set (" + memberId + ")");
            return {};
        }
    }
    return id;
}

// True means the machine now holds the snapshot's state. Three cases lead to the one restore: a
// lone machine with an empty expected id, a set member with the id handed to it, and a top box
// with the id checked across the set's files.
bool MachineHost::resumeFromSnapshot()
{
    if (!driver_ || closed || !(isProcess || snapshotsEnabled))
        return false;
    if (const SetSnapshotOps& ops = setSnapshotOps();
        !ops.boardName || !ops.boardName(*driver_) || !ops.available || !ops.available())
        return false;
    std::string message, expected;
    if (resumeAsSetMember) {
        // The swap empties pendingSetId, so an id serves one load; a later load without a new id
        // stops at the next test.
        expected.swap(pendingSetId);
        if (expected.empty())
            return false;
        // A member waits for its set's run message whatever the outcome.
        setPaused = true;
        resumeStateSaved = true;
    } else if (!setMembers.empty()) {
        // Read and cleared before the test, so this load uses up the skip even when topBoxResume
        // is off.
        const bool skip = skipResumeOnce;
        skipResumeOnce = false;
        if (!topBoxResume || skip)
            return false;
        expected = checkSetSnapshots(message);
        if (expected.empty()) {
            stateLine("linked set not resumed (the set boots): " + message);
            return false;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    const std::string path = snapshotPath();
    const int r = restoreSnapshot(path, true, message, expected);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (r == 0) {
        // A machine restored as part of a set stays paused, with its saves blocked, until
        // releaseSetHold.
        if (!expected.empty()) {
            currentSetId = expected;
            setPaused = true;
            resumeStateSaved = true;
        }
        char line[512];
        std::snprintf(line, sizeof line,
                      "resumed from snapshot (%s%s%s) in %.1f ms - instant load, reels stay homed",
                      message.c_str(), expected.empty() ? "" : ", linked set ", expected.c_str(), ms);
        stateLine(line);
        return true;
    }
    // Code 7 is reported with the set id and leaves the file in place, because it is not put aside
    // like a damaged one.
    if (r == 7) {
        stateLine("snapshot not used: " + message + " (linked set " + expected + ")");
        return false;
    }
    // These two codes end without a message, and the file is left alone.
    if (r == 1 || r == 3)
        return false;
    // Set aside once, so the next load does not try it again.
    bool moved = false;
    // Tries .unused, then .unused2 up to .unused9. A taken name is passed over because a rename
    // could replace that file, and a failed rename goes on to the next name. If none works, the
    // snapshot stays where it is.
    for (int n = 1; n <= 9 && !moved; ++n) {
        const std::string aside = path + ".unused" + (n == 1 ? std::string() : std::to_string(n));
        if (canOpen(aside))
            continue;
        std::error_code ec;
        std::filesystem::rename(vorn::toHostPath(path), vorn::toHostPath(aside), ec);
        moved = !ec;
    }
    stateLine("snapshot not used: " + message + (moved ? " (kept as .unused)" : ""));
    // The game starts afresh instead of where the player left it: that is told in the window.
    const std::string name = vorn::printable(vorn::fileNameOf(path));
    loadWarnings_.push_back("the snapshot " + name + (r == 5 ? " is damaged" : " does not fit this game") +
                            " (" + vorn::printable(message) + "), so the game starts afresh" +
                            (moved ? "; the file is kept as " + name + ".unused" : ""));
    return false;
}

// The order matters: background writes finish, the live state is saved, and the RAM file is
// written, before the program's power-fail handling can change the machine. That handling runs
// only if the snapshot was saved in this very call, since the snapshot is the way back.
void MachineHost::powerDown()
{
    SnapshotWriter::instance().waitIdle();
    const bool saved = saveSnapshot();
    writeRamFile();
    if (!board.persistence.powerDown || !saved || !driver_ || closed || noSave || resumeStateSaved ||
        !board.persistence.nvram || ramPath.empty())
        return;
    const std::string path = snapshotPath();
    std::vector<uint8_t> bytes;
    SnapshotImage image;
    std::string error;
    // Read back and decoded before the handling runs, because an unreadable file would leave
    // nothing to restore from. The decoded image is reused below to carry the new RAM identity.
    bool readable = readFileBytes(vorn::toHostPath(path), bytes);
    if (!readable)
        error = "cannot read " + path;
    else
        readable = readSnapshot(bytes, image, error);
    if (!readable) {
        stateLine("power-down not run: the snapshot just written is not readable (" + error + ")");
        return;
    }
    // The program's own power-fail handling leaves its checksum in the RAM; the machine is then
    // put back into the state the snapshot holds, from before the handling ran.
    std::string message;
    if (board.persistence.powerDown()) {
        writeRamFile();
        // The RAM file has just been rewritten, so the snapshot takes the identity of the new
        // contents; with the old one the two would no longer match.
        image.setMeta("nvram", nvramIdentity());
        bool checks = true;
        std::vector<uint8_t> out;
        std::string why;
        if (!writeSnapshot(image, out))
            why = "the snapshot could not be encoded";
        else if (!writeFileReplacing(vorn::toHostPath(path), out, why, false) && why.empty())
            why = "cannot replace " + path;
        if (!why.empty()) {
            stateLine("snapshot not given the powered-down RAM file: " + why + " (the next start boots)");
            // The file on disk was not updated and may still name the earlier RAM contents, so the
            // restore below runs without its checks.
            checks = false;
        }
        if (restoreSnapshot(path, checks, message) != 0)
            stateLine("the machine could not be restored after its power-down: " + message);
        else
            stateLine("power-down at close: RAM file written with the program's checksum");
    } else if (restoreSnapshot(path, false, message) != 0) {
        stateLine("power-down did not finish and the machine could not be restored: " + message);
    } else {
        stateLine("power-down did not finish: the RAM file as written before");
    }
    std::fflush(stderr);
}

// The game is copied and its companions are moved, so the old game file stays. A failed copy
// returns false before a companion is touched, while a failed move is logged and the rest go on.
// With an unchanged path, just the settings flush and the permissions remain.
bool MachineHost::renameGameFiles(const std::string& newPath)
{
    if (gameFilePath_.empty() || newPath.empty())
        return false;
    // A snapshot still queued would otherwise be written under the old name after the move.
    SnapshotWriter::instance().waitIdle();
    const std::string oldPath = gameFilePath_;
    if (!vorn::samePath(newPath, oldPath)) {
        std::string game;
        if (!vorn::readWholeFile(oldPath, game))
            return false;
        if (!vorn::writeFileAtomic(vorn::toHostPath(newPath), game))
            return false;
        // Two naming schemes are in play: the first list replaces the game's extension, the second
        // is added to the full name. For game.abc that gives game.ram but game.abc.qsnap.
        const std::string oldBase = vorn::stripExtension(oldPath), newBase = vorn::stripExtension(newPath);
        struct Move {
            std::string from, to;
        };
        std::vector<Move> moves;
        for (const char* ext : {".ram", ".ram.romid", ".db", ".eep", ".wsp", ".bmp", ".jpg"})
            moves.push_back({oldBase + ext, newBase + ext});
        for (const char* ext : {".z20.sta", ".qsnap"})
            moves.push_back({oldPath + ext, newPath + ext});
        for (const Move& m : moves) {
            if (!canOpen(m.from))
                continue;
            // Renamed over the target in one step: a companion is never lost between a delete
            // and a rename that fails.
            std::error_code ec;
            std::filesystem::rename(vorn::toHostPath(m.from), vorn::toHostPath(m.to), ec);
            if (ec)
                vorn::logError("cannot move " + m.from + " to " + m.to + ": " + ec.message());
        }
        const std::string newFolder = vorn::folderPart(newPath);
        // These files are copied, not moved, and a file of the same name already in the new folder
        // is kept.
        if (!vorn::samePath(vorn::folderPart(oldPath), newFolder)) {
            for (const std::string& file : gameFiles) {
                const std::string target = newFolder + vorn::fileNamePart(file);
                if (canOpen(target))
                    continue;
                std::string bytes;
                if (vorn::readWholeFile(file, bytes))
                    vorn::writeFileAtomic(vorn::toHostPath(target), bytes);
            }
        }
        // The path follows the game only if it was formed from the old name; a RAM file named
        // otherwise keeps its place.
        if (!ramPath.empty() && vorn::samePath(vorn::stripExtension(ramPath), oldBase))
            ramPath = newBase + ".ram";
        gameFilePath_ = newPath;
    }
    if (flushGameSettingsHook)
        flushGameSettingsHook();
    else
        flushGameSettings();
    std::error_code ec;
    // Adds the owner's read and write bits and leaves the others as they are. An error ends in ec
    // and does not change the result.
    std::filesystem::permissions(vorn::toHostPath(gameFilePath_),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ec);
    return true;
}
