// What a snapshot of the machine holds and how it goes back into the machine: the walk of the
// driver and of the host's own state, the description that identifies what it was taken from,
// and the restore with its checks. The driver's visit comes from the save-state code above
// this library (SetSnapshotOps).
#include "machine/host/machinehost.h"

#include "devices/barbus.h"
#include "devices/cctalkset.h"
#include "machine/host/setsnapshots.h"

#include "base/buildinfo.h"
#include "base/diagswitch.h"
#include "base/files.h"
#include "base/snapshot/postloadfixups.h"
#include "base/snapshot/savestategen.h"
#include "base/snapshot/snapshotfile.h"
#include "base/snapshot/snapshotwriter.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace {

// One cached file identity. A file rewritten in place changes its change time even when its
// size and modification second stay, and a file replaced by another changes its inode, so all
// of them key the entry; times are taken in nanoseconds.
struct IdentityKey {
    uint64_t size = 0;
    int64_t mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
    uint64_t device = 0, inode = 0;
    // The comparison covers each member, so a change in one of them alone makes fileIdentity read
    // the file again.
    bool operator==(const IdentityKey&) const = default;
};

// text holds the finished "name:size:checksum" string. fileIdentity sets key and text together
// after a successful read, so a failed read leaves an entry whose text is still empty or whose key
// is the older one.
struct IdentityEntry {
    std::optional<IdentityKey> key; // none until the file was first read
    std::string text;
};

// fileIdentity holds this lock through the stat, the read and the checksum. The reference it takes
// into the cache stays protected for that whole time, and two threads asking for the same file do
// not both read it.
std::mutex& identityMutex()
{
    static std::mutex m;
    return m;
}

// Keyed by the path as the caller gives it, before toHostPath. Entries are overwritten when a file
// changes.
std::map<std::string, IdentityEntry>& identityCache()
{
    static std::map<std::string, IdentityEntry> cache;
    return cache;
}

// Field list texts by the shape of the walk that made them (SnapshotArchive::shape): a machine
// whose shape did not change since its last save or restore saves and checks without names.
struct SchemaText {
    // text is the whole field list, count its number of entries and crc the checksum of text. The
    // last two make up the "schema" value of a snapshot, so a cached list gives all three without
    // being walked or summed again.
    std::string text;
    uint32_t count = 0;
    uint32_t crc = 0;
};

std::mutex& schemaCacheMutex()
{
    static std::mutex m;
    return m;
}

std::map<uint64_t, SchemaText>& schemaCache()
{
    static std::map<uint64_t, SchemaText> cache;
    return cache;
}

// Copies the entry out while the lock is held, because keepSchema on another thread may erase it
// right after. out is left alone when the shape is unknown.
bool cachedSchema(uint64_t shape, SchemaText& out)
{
    std::lock_guard lock(schemaCacheMutex());
    const auto it = schemaCache().find(shape);
    if (it == schemaCache().end())
        return false;
    out = it->second;
    return true;
}

uint32_t textCrc(const std::string& text)
{
    return crc32Large(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Holds at most 16 lists. A new shape arriving at a full cache pushes out the entry with the
// lowest shape number, since the map is ordered by key and not by age; a shape already present is
// overwritten without an eviction. Losing an entry costs one more named walk, not correctness. The
// checksum is computed before the lock is taken to keep the locked part short.
void keepSchema(uint64_t shape, const std::string& text, uint32_t count)
{
    const uint32_t crc = textCrc(text);
    std::lock_guard lock(schemaCacheMutex());
    auto& cache = schemaCache();
    if (cache.size() >= 16 && !cache.count(shape))
        cache.erase(cache.begin());
    cache[shape] = SchemaText{text, count, crc};
}

// Eight upper-case digits with leading zeros, so 0x1A2B becomes "00001A2B". Identities are
// compared as text, which makes the fixed width part of the format.
std::string hex8(uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

// First words of game file lines that gameFileIdentity leaves out, so that changing such a line
// does not make a snapshot foreign. Adding or removing a word here changes the identity of every
// game file that uses it, and snapshots saved under the old identity then stop matching.
const char* const kSettingWords[] = {
    "REEL",       "SetPercent",   "TotalIn",    "TotalOut",        "Played",          "MasterVolume",
    "Hidden",     "Rating",       "Position",   "DisplayPosition", "CroppedPosition", "BNVkey",
    "MechBNVkey", "Hop1BNVkey",   "Hop2BNVkey", "BNVDeskey",       "MechDeskey",      "Hop1Deskey",
    "Hop2Deskey", "TicketNumber",
};

// The operations are function pointers filled in from above this library, so a null pointer is
// treated like a refusal. A null board name means the driver's board is not supported. reason is
// written only when the result is false.
bool snapshotChecksOn(const SetSnapshotOps& ops, const TSystem& driver, std::string& reason)
{
    if (!ops.boardName || !ops.boardName(driver)) {
        reason = "this board has no portable state yet";
        return false;
    }
    if (!ops.available || !ops.available()) {
        reason = "the save-state code is out of date for this build";
        return false;
    }
    return true;
}

// A field of the machine's globals that may be missing in a machine built without them: the
// walk then uses a scratch value so the field list stays the same.
template <class T> T* orScratch(T* p, T* scratch)
{
    // On a save the zeroed scratch value is written in place of the absent field; on a load the
    // stored value lands in the scratch and is dropped.
    return p ? p : scratch;
}

} // namespace

// Text that is already valid UTF-8 comes back unchanged; other text is read as Windows-1252, where
// byte 0xE9 becomes C3 A9. Snapshot metadata goes through here because file and game names may be
// in either encoding.
std::string asUtf8(const std::string& text)
{
    if (vorn::isValidUtf8(text))
        return text;
    // Byte by byte; the five bytes Windows-1252 leaves undefined keep their own value as code
    // points, so that no two names become the same text.
    std::string out;
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) {
            // UTF-8 encodes the code points 0x80 to 0xBF as C2 followed by the byte itself, so
            // 0x81 becomes C2 81.
            out += static_cast<char>(0xC2);
            out += ch;
        } else {
            out += vorn::cp1252ToUtf8(std::string_view(&ch, 1));
        }
    }
    return out;
}

// Gives text such as "linux-x64-gcc13-lp64". It is stored as "host" and shown in the message of a
// successful restore; restoreSnapshot does not compare it, so a different build platform alone is
// no reason to refuse.
std::string abiDescription()
{
    std::string compiler;
#if defined(__clang__)
    // Clang defines __GNUC__ too, so its own macro has to be tested first.
    compiler = "clang" + std::to_string(__clang_major__);
#elif defined(__GNUC__)
    compiler = "gcc" + std::to_string(__GNUC__);
#else
    compiler = "cc";
#endif
    // A long of 8 bytes is the 64-bit Unix model; 64-bit Windows keeps it at 4.
    const char* model = sizeof(long) == 8 ? "lp64" : "llp64";
#if defined(__linux__)
    const char* os = "linux";
#elif defined(_WIN32)
    const char* os = "windows";
#else
    const char* os = "unix";
#endif
#if defined(__x86_64__) || defined(_M_X64)
    const char* cpu = "x64";
#elif defined(__aarch64__)
    const char* cpu = "arm64";
#else
    const char* cpu = "cpu";
#endif
    return std::string(os) + "-" + cpu + "-" + compiler + "-" + model;
}

// Keeps the last two colon-separated parts of each item, so "a.bin:65536:1A2B3C4D" becomes
// "65536:1A2B3C4D" and a renamed file still matches. Items with fewer than two colons, such as
// "none" or "a.bin:missing", stay whole. The search runs from the right because the name comes
// first and may hold colons itself.
std::string identityWithoutNames(const std::string& list)
{
    std::string out;
    size_t start = 0;
    bool first = true;
    for (;;) {
        const size_t end = list.find(';', start);
        const std::string item =
            list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const size_t last = item.rfind(':');
        // With the last colon at index 0, last - 1 would wrap to npos and rfind would search the
        // whole item and find the same colon again.
        const size_t second =
            last == std::string::npos || last == 0 ? std::string::npos : item.rfind(':', last - 1);
        if (!first)
            out += ';';
        out += second == std::string::npos ? item : item.substr(second + 1);
        first = false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

// ---- identities

std::string MachineHost::fileIdentity(const std::string& path)
{
    // The result is "name:size:checksum", or the name with ":missing" or ":unreadable". The two
    // failure texts are not cached, so a file that turns up later is seen at the next call.
    const std::string name = vorn::fileNameOf(path);
    std::lock_guard lock(identityMutex());
    struct stat st {};
    if (path.empty() || ::stat(vorn::toHostPath(path).c_str(), &st) != 0)
        return name + ":missing";
    IdentityKey key;
    key.size = static_cast<uint64_t>(st.st_size);
    key.mtimeSec = st.st_mtim.tv_sec;
    key.mtimeNsec = st.st_mtim.tv_nsec;
    key.ctimeSec = st.st_ctim.tv_sec;
    key.ctimeNsec = st.st_ctim.tv_nsec;
    key.device = static_cast<uint64_t>(st.st_dev);
    key.inode = static_cast<uint64_t>(st.st_ino);
    IdentityEntry& entry = identityCache()[path];
    // A match returns without opening the file, which keeps repeated saves cheap even with large
    // ROMs.
    if (entry.key && *entry.key == key && !entry.text.empty())
        return entry.text;
    std::vector<uint8_t> bytes;
    if (!readFileBytes(vorn::toHostPath(path), bytes))
        return name + ":unreadable";
    char tail[48];
    std::snprintf(tail, sizeof tail, ":%zu:%08X", bytes.size(), crc32Large(bytes.data(), bytes.size()));
    // The key comes from the stat made before the read. If the file is written to after that stat,
    // its new times no longer match this key and the next call reads it again.
    entry.key = key;
    entry.text = name + tail;
    return entry.text;
}

// Joined with ';', the separator identityWithoutNames splits on. The order of romList is part of
// the identity: the same files listed in another order compare as different.
std::string MachineHost::romsIdentity() const
{
    if (romList.empty())
        return "none";
    std::string out;
    for (const std::string& rom : romList) {
        if (!out.empty())
            out += ';';
        out += fileIdentity(rom);
    }
    return out;
}

// Gives the number of lines that count and a checksum over them, such as "42:0A1B2C3D". Settings
// lines, blank lines and trailing blanks do not count, so a file with CRLF endings and one with LF
// endings get the same identity. buildSnapshot stores the form without the Game and Version lines;
// restoreSnapshot accepts either form.
std::string MachineHost::gameFileIdentity(bool keepGameAndVersion) const
{
    if (gameFilePath_.empty())
        return "none";
    std::vector<uint8_t> bytes;
    if (!readFileBytes(vorn::toHostPath(gameFilePath_), bytes))
        return "missing";
    uint32_t crc = 0;
    int count = 0;
    size_t pos = 0;
    const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The position may equal the size, which yields one empty last line and ends the loop. An
    // empty file thus gives "0:00000000".
    while (pos <= all.size()) {
        size_t end = all.find('\n', pos);
        if (end == std::string_view::npos)
            end = all.size();
        std::string line(all.substr(pos, end - pos));
        pos = end + 1;
        while (!line.empty() &&
               (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.empty()) {
            if (end == all.size())
                break;
            continue;
        }
        size_t w = 0;
        // The word ends at the first space or tab, or after 63 characters. A line that starts with
        // a blank has an empty word, matches no skip rule and is counted.
        while (w < line.size() && w < 63 && line[w] != ' ' && line[w] != '\t')
            ++w;
        const std::string word = line.substr(0, w);
        // "SEC" followed directly by a digit is skipped, as in "SEC5"; "SECTION" or a bare "SEC"
        // is not.
        bool skip = word.size() > 3 && word.compare(0, 3, "SEC") == 0 && word[3] >= '0' && word[3] <= '9';
        for (const char* s : kSettingWords)
            skip = skip || word == s;
        if (!keepGameAndVersion && (word == "Game" || word == "Version"))
            skip = true;
        if (!skip) {
            // An Instance line counts only with its first quoted text: Instance 3 "Left" 10
            // becomes Instance "Left". Without a pair of quotes just the word remains, so the
            // other values on the line may change freely.
            if (word == "Instance") {
                const size_t q1 = line.find('"');
                const size_t q2 = q1 == std::string::npos ? q1 : line.find('"', q1 + 1);
                line = q2 == std::string::npos ? std::string("Instance")
                                               : "Instance " + line.substr(q1, q2 - q1 + 1);
            }
            line += '\n';
            // The running checksum is passed back in as the start value, so the order of the lines
            // matters. The newline added before it keeps the line boundaries in the sum: "ab" and
            // "c" differ from "a" and "bc".
            crc = crc32Large(reinterpret_cast<const uint8_t*>(line.data()), line.size(), crc);
            ++count;
        }
        if (end == all.size())
            break;
    }
    return std::to_string(count) + ":" + hex8(crc);
}

// Sums the board's buffer in memory, not a file on disk, so the value moves whenever the machine
// writes to it. A resume therefore has to compare it before the machine has run on.
std::string MachineHost::nvramIdentity() const
{
    if (!board.persistence.nvram || board.persistence.nvramLength <= 0)
        return "none";
    return std::to_string(board.persistence.nvramLength) + ":" +
           hex8(crc32Large(board.persistence.nvram, static_cast<uint64_t>(board.persistence.nvramLength)));
}

// ---- the walk

bool MachineHost::canSnapshot() const
{
    // Tells whether this machine can be saved at all, not whether it can be saved now: a running
    // coin pulse is left to buildSnapshot, which reports it with its own code.
    if (!(isProcess || snapshotsEnabled) || !driver_ || closed)
        return false;
    std::string reason;
    return snapshotChecksOn(setSnapshotOps(), *driver_, reason);
}

// releaseCountdown is not part of the walk and alignAfterLoad clears it, so a snapshot taken
// during a switch pulse would lose the pending release. The mech's countdown counts only while one
// of its two flags is on; otherwise its value is ignored.
bool MachineHost::checkNoCoinPulse(std::string& reason) const
{
    if ((mechActive || mechTimedByBoard) && hostMech.countdown > 0) {
        reason = "a coin pulse is in progress";
        return false;
    }
    for (int n = 0; n < kSwitches; ++n) {
        if (releaseCountdown[static_cast<size_t>(n)] > 0) {
            reason = "switch " + std::to_string(n) + " is being pulsed";
            return false;
        }
    }
    return true;
}

// Without a driver there is no pulse to wait for, so the answer is true.
bool MachineHost::atQuietMoment() const
{
    std::string reason;
    return !driver_ || checkNoCoinPulse(reason);
}

// The one walk behind saving, checking, loading and the shape; the archive's mode decides what
// happens to each field. The order of the visits is the file format, so moving or adding a field
// makes older snapshots differ. The driver comes first because visitGlobals measures against the
// cycle count it loads. The sound manager stays on the context stack during the whole walk and has
// to be popped exactly when it was pushed.
void MachineHost::visitMachine(SnapshotArchive& ar)
{
    const auto visit = setSnapshotOps().visitDriver;
    Z20SoundManager* sm = audio.hostSm.get();
    if (sm)
        ar.pushContext(sm);
    if (!driver_ || !visit || !visit(ar, *driver_))
        ar.fail("this board has no portable state yet");
    if (!ar.failed)
        visitGlobals(ar);
    if (sm)
        ar.popContext();
}

// Several members pass through local copies and are written back only when load is set and nothing
// has failed. A Check pass also reads the data, and must not change the machine with it.
void MachineHost::visitGlobals(SnapshotArchive& ar)
{
    const bool load = ar.mode == SnapshotArchive::Load;
    const uint32_t cycles = driver_ ? driver_->Total_cycles : 0;
    ar.pushName("globals");
    std::array<uint8_t, 32> matrixScratch{};
    int32_t intScratch[2] = {};
    std::array<int32_t, 31> counterScratch{};
    std::array<char, 248> stringScratch{};
    ar.field("matrix", orScratch(globals.matrix, matrixScratch.data()), 32);
    ar.field("cointimer", *orScratch(globals.cointimer, &intScratch[0]));
    ar.field("coinTag", *orScratch(globals.coinTag, &intScratch[1]));
    ar.field("SEC_Counters", orScratch(globals.SEC_Counters, counterScratch.data()), 31);
    ar.field("SEC_Strings", reinterpret_cast<uint8_t*>(orScratch(globals.SEC_Strings, stringScratch.data())),
             248);

    // Cycle stamps as distances back from the driver's count, which the driver's visit has
    // already loaded.
    std::array<uint32_t, kSwitches> held{};
    // The unsigned subtraction holds across a wrap of the counter: with cycles at 100 and a stamp
    // of 0xFFFFFFF0 the distance is 116, and 100 - 116 gives the same stamp back on a load.
    for (int n = 0; n < kSwitches; ++n)
        held[static_cast<size_t>(n)] = cycles - pressedAt[static_cast<size_t>(n)];
    ar.field("switchHeldCycles", held.data(), kSwitches);
    // renderCycle is signed, so it is cast first to make this the same wrapping difference as for
    // the switches.
    uint32_t sinceMix = cycles - static_cast<uint32_t>(audio.renderCycle);
    ar.field("audioSinceMix", sinceMix);
    if (load && !ar.failed) {
        for (int n = 0; n < kSwitches; ++n)
            pressedAt[static_cast<size_t>(n)] = cycles - held[static_cast<size_t>(n)];
        audio.renderCycle = static_cast<int32_t>(cycles - sinceMix);
    }

    // Each chip saves its own noise seed with the board; these two words stay in the file for
    // older readers and are passed over on load.
    uint32_t ymSeed = 0xFFFF;
    uint32_t emuSeed = 0xFFFF;
    ar.field("ym2413NoiseSeed", ymSeed);
    ar.field("emu2413NoiseSeed", emuSeed);

    // Whether this group is in the field list depends on the machine's setup. A snapshot from a
    // machine set up the other way has a different list and fails the check before anything is
    // loaded.
    if (mechActive || mechTimedByBoard) {
        ar.pushName("hostMech");
        ar.field("countdown", hostMech.countdown);
        ar.field("position", hostMech.position);
        ar.field("length", hostMech.length);
        ar.field("clearAt", hostMech.clearAt);
        ar.field("post", hostMech.post);
        ar.field("state", hostMech.state);
        ar.field("value", hostMech.value);
        ar.field("timer", hostMech.timer);
        ar.field("period", hostMech.period);
        ar.popName();
    }
    if (noteActive) {
        ar.pushName("hostNote");
        ar.field("countdown", hostNote.countdown);
        // The row addresses a byte of the switch matrix.
        savestate_detail::ranged<int32_t>(ar, "row", hostNote.row, 0, 15);
        ar.field("length", hostNote.length);
        ar.field("clearAt", hostNote.clearAt);
        ar.field("value", hostNote.value);
        ar.field("timer", hostNote.timer);
        ar.field("period", hostNote.period);
        ar.popName();
    }

    const SetSnapshotOps& ops = setSnapshotOps();
    if (audio.hostSm && ops.visitSoundManager) {
        ar.pushName("hostSm");
        ops.visitSoundManager(ar, *audio.hostSm);
        ar.popName();
        ar.vector("hostSmOut", audio.hostSmOut, 268435456u);
        // The read position and the cycle count go through locals of fixed width, so the file does
        // not depend on the width of the members.
        uint64_t read = audio.hostSmRd;
        ar.field("hostSmRd", read);
        int64_t cyc = audio.hostSmCyc;
        ar.field("hostSmCyc", cyc);
        if (load && !ar.failed) {
            audio.hostSmRd = read;
            audio.hostSmCyc = static_cast<int32_t>(cyc);
        }
    }
    // Snapshots written before a load set up the game's effect sounds have none of their state:
    // the effects then go on as a fresh load left them, and the rest of the machine resumes.
    bool fxStored = !(ar.reading() && fxAbsentInLoad);
    // Only here can the stored field list be asked whether the effects group exists. The answer is
    // kept in fxAbsentInChecked, and restoreSnapshot hands it to the nameless load pass as
    // fxAbsentInLoad; without it that pass would take the bytes of the following fields for effect
    // state.
    if (ar.reading() && ar.tracking()) {
        fxStored = ar.storedGroupIs("hostFx");
        fxAbsentInChecked = !fxStored;
    }
    if (audio.hostFx && ops.visitCabinetEffects && fxStored) {
        ar.pushName("hostFx");
        ops.visitCabinetEffects(ar, *audio.hostFx);
        ar.popName();
    }

    if (board.displays.lamps) {
        ar.pushName("z20LampShown");
        // Each lamp's record of sequence, on and level is split into three arrays, stored as
        // separate fields and put together again after a load. alignAfterLoad needs the sequence
        // to replay the changes in order.
        std::array<uint32_t, 640> seq{};
        std::array<int32_t, 640> on{}, level{};
        for (size_t i = 0; i < 640; ++i) {
            seq[i] = static_cast<uint32_t>(lampShown.last[i][0]);
            on[i] = lampShown.last[i][1];
            level[i] = lampShown.last[i][2];
        }
        ar.field("on", lampShown.on.data(), 640);
        ar.field("level", lampShown.level.data(), 640);
        ar.field("lastSeq", seq.data(), 640);
        ar.field("lastOn", on.data(), 640);
        ar.field("lastLevel", level.data(), 640);
        ar.field("seq", lampShown.sequence);
        if (load && !ar.failed) {
            for (size_t i = 0; i < 640; ++i)
                lampShown.last[i] = {static_cast<int32_t>(seq[i]), on[i], level[i]};
        }
        ar.popName();
    }
    if (board.displays.classicLamps)
        ar.field("lampBright", lampBrightness.data(), 640);
    ar.field("triacSeen", triacSeen);
    ar.field("aux1Seen", aux1Seen);
    ar.field("aux2Seen", aux2Seen);

    // The MPU5's bus objects, only on a machine that has them: a snapshot of one loads only into
    // a machine with the same (the presence byte says which is missing). The Barbus saves its
    // units with it and rebuilds them on a load.
    if (ccTalkSet || (ar.reading() && ar.storedFieldIs("mpu5CcTalk"))) {
        ar.objectPresence("mpu5CcTalk", ccTalkSet, [&](Z20Mpu5CcTalk& set) {
            if (ops.visitMpu5CcTalk)
                ops.visitMpu5CcTalk(ar, set);
        });
    }
    if (mpu5Barbus || (ar.reading() && ar.storedFieldIs("mpu5Barbus"))) {
        ar.objectPresence("mpu5Barbus", mpu5Barbus, [&](Z20Mpu5Barbus& bus) {
            if (ops.visitMpu5Barbus)
                ops.visitMpu5Barbus(ar, bus);
        });
    }

    if (ccTalkBus) {
        ar.pushName("ccAutoPair");
        // The phase picks the fields that follow and the pairing's next step: 0 watching,
        // 1 pairing, 2 finished.
        uint8_t phase = pairing.state;
        phase = ar.controlValue("phase", phase);
        if (ar.reading() && !ar.failed && phase > 2)
            ar.fail("value out of range for this system");
        // The member is set only on a load, while the branch below follows the local phase. A
        // Check pass over a snapshot in phase 1 therefore expects "seen" and "dest" even if this
        // machine is in phase 0.
        if (load && !ar.failed)
            pairing.state = phase;
        ar.field("lastMask", pairing.maskSeen);
        ar.field("ms", pairing.timeMs);
        ar.field("lastChange", pairing.lastChangeMs);
        if (phase == 1) {
            ar.field("seen", pairing.reached);
            ar.field("dest", pairing.addressSeen);
        }
        ar.popName();
    }

    if (boot.on) {
        ar.pushName("bootAssist");
        // boot.visit calls this once per member with its name. The key list is the one type of
        // variable length and goes through vector with its upper limit; the rest are plain fields.
        boot.visit([&](const char* name, auto& value) {
            using T = std::remove_reference_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::vector<int32_t>>)
                ar.vector(name, value, static_cast<uint32_t>(BootAssistState::kMaxKeys));
            else
                ar.field(name, value);
        });
        ar.popName();
    }

    std::array<bool, 31> sec = secSeen;
    ar.field("secEntries", sec.data(), 31);
    if (load && !ar.failed) {
        // The hook gets -1 first and then each stored entry in rising order: with entries 2 and 5
        // set it is called with -1, 2 and 5. secSeen is emptied before, so entries this machine
        // saw but the snapshot did not are dropped.
        secSeen.fill(false);
        if (secEntryHook)
            secEntryHook(-1);
        for (int n = 0; n < 31; ++n) {
            if (sec[static_cast<size_t>(n)]) {
                secSeen[static_cast<size_t>(n)] = true;
                if (secEntryHook)
                    secEntryHook(n);
            }
        }
    }

    // What the displays last showed. The walk stores these frames but not the queues to the view;
    // alignAfterLoad fills the queues from them.
    ar.pushName("shown");
    for (size_t r = 0; r < 2; ++r) {
        DotRowShown& row = dotRows[r];
        ar.pushIndex(r);
        ar.pushName("dots");
        // The fixed arrays are stored as vectors with a length. On a load at most 96 bytes are
        // copied back and the rest stays zero, so a stored row of another length cannot run past
        // the array.
        std::vector<uint8_t> last(row.last.begin(), row.last.end()), any(row.any.begin(), row.any.end());
        ar.vector("last", last, 0x10000000);
        ar.vector("any", any, 0x10000000);
        ar.popName();
        ar.field("hasFirst", row.seen[0]);
        ar.field("hasAlt", row.seen[1]);
        ar.field("hasLast", row.seen[2]);
        ar.field("first", row.values[0]);
        ar.field("alt", row.values[1]);
        ar.field("last", row.values[2]);
        if (load && !ar.failed) {
            row.last.fill(0);
            row.any.fill(0);
            std::copy_n(last.begin(), std::min<size_t>(last.size(), 96), row.last.begin());
            std::copy_n(any.begin(), std::min<size_t>(any.size(), 96), row.any.begin());
        }
        ar.popName();
    }
    struct Channel {
        const char* name;
        FrameKind kind;
    };
    // The order and the names in this table are the order and names in the file, so both belong to
    // the format.
    static constexpr Channel kChannels[] = {
        {"plasma", FrameKind::Plasma},
        {"epoch", FrameKind::Epoch},
        {"dotMatrix", FrameKind::DotMatrix},
        {"astraMatrix", FrameKind::AstraMatrix},
        {"colourLed", FrameKind::ColourLed},
        {"aceMatrix", FrameKind::Ace},
        {"maygayMatrix", FrameKind::MaygayMatrix},
    };
    // Every channel but maygayMatrix is stored even when its frames are empty, which keeps the
    // field list the same whether or not a display has shown something yet.
    for (const Channel& c : kChannels) {
        if (c.kind == FrameKind::MaygayMatrix && !board.displays.maygayMatrix)
            continue;
        FrameCache& f = frames_[static_cast<size_t>(c.kind)];
        ar.pushName(c.name);
        ar.vector("last", f.last, 0x10000000);
        ar.vector("any", f.any, 0x10000000);
        ar.popName();
    }
    ar.popName();

    // The sampled-sound engine; sample positions inside a ROM are kept as offsets into the span
    // on the context stack (empty here: no board of this library lends its ROM to the engine).
    if (sampledSound() && sampleEngine() && ops.visitSample) {
        // The context stack holds the address of this local, so it has to be popped before the
        // block ends.
        qlm::rules::RomSpan rom;
        ar.pushContext(&rom);
        ar.pushName("sample");
        ops.visitSample(ar, *sampleEngine());
        ar.popName();
        ar.popContext();
    }
    ar.popName();
}

// Returns 0 when image is complete, 1 when no game is loaded or the board has no support, 2 when
// the machine is busy and a later try can succeed, and 4 when the walk failed. error may be null.
// image is left as it was when the call is refused before the walk; after a failed walk it holds
// partial data and must not be used.
int MachineHost::buildSnapshot(SnapshotImage& image, bool resume, std::string* error,
                               const std::string& setId)
{
    auto say = [&](const std::string& text) {
        if (error)
            *error = text;
    };
    if (!driver_ || closed) {
        say("no game loaded");
        return 1;
    }
    const SetSnapshotOps& ops = setSnapshotOps();
    if (std::string reason; !snapshotChecksOn(ops, *driver_, reason)) {
        say(reason);
        return 1;
    }
    if (std::string reason; !checkNoCoinPulse(reason)) {
        say(reason);
        return 2;
    }
    image = SnapshotImage{};
    // The data without names first; the field list comes from the last walk of the same shape,
    // or from a second walk with names when there was none.
    SchemaText list;
    {
        SnapshotArchive ar(SnapshotArchive::Save);
        ar.namesOn = false;
        ar.attachOutput(image.data);
        visitMachine(ar);
        ar.finish();
        if (ar.failed) {
            say(ar.error);
            return ar.busy ? 2 : 4;
        }
        if (!cachedSchema(ar.shape, list)) {
            // The named walk writes all the data again, so the bytes of the first walk have to go
            // or the data would be there twice.
            image.data.clear();
            SnapshotArchive named(SnapshotArchive::Save);
            named.attachOutput(image.data);
            visitMachine(named);
            named.finish();
            if (named.failed) {
                say(named.error);
                return named.busy ? 2 : 4;
            }
            list.text = snapshotSchemaText(named.schema);
            list.count = static_cast<uint32_t>(named.schema.size());
            list.crc = textCrc(list.text);
            // The next save looks the list up by the shape of its nameless walk, so the list is
            // kept only when both walks came to the same shape.
            if (named.shape == ar.shape)
                keepSchema(named.shape, list.text, list.count);
        }
    }
    image.schm = std::move(list.text);
    char schema[32];
    std::snprintf(schema, sizeof schema, "%u:%08X", static_cast<unsigned>(list.count), list.crc);
    // restoreSnapshot compares format, kind, linkset, system, board, roms, layout, gam and nvram;
    // changing how one of these is written makes existing snapshots refuse to load. saved and host
    // only appear in its message.
    image.setMeta("format", "1");
    image.setMeta("kind", resume ? "resume" : "manual");
    if (!setId.empty())
        image.setMeta("linkset", setId);
    image.setMeta("system", systemName_);
    image.setMeta("board", ops.boardName(*driver_));
    image.setMeta("schema", schema);
    image.setMeta("roms", asUtf8(romsIdentity()));
    image.setMeta("layout", layoutPath_.empty() ? std::string("none") : asUtf8(fileIdentity(layoutPath_)));
    image.setMeta("gam", gameFileIdentity(false));
    image.setMeta("nvram", nvramIdentity());
    image.setMeta("cycles", std::to_string(driver_->Total_cycles));
    image.setMeta("cpu_hz", std::to_string(clockRate()));
    image.setMeta("game", asUtf8(gameName_));
    image.setMeta("host", abiDescription());
    const vorn::BuildInfo& build = vorn::buildInfo();
    image.setMeta("vorn", vorn::versionText());
    image.setMeta("vorn_commit", build.commit);
    image.setMeta("vorn_platform", build.platform);
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // gmtime_r fills the caller's struct, where gmtime would use a buffer shared by all threads.
    // The Z in the format below marks the time as UTC.
    gmtime_r(&now, &utc);
    char saved[32];
    std::strftime(saved, sizeof saved, "%Y-%m-%dT%H:%M:%SZ", &utc);
    image.setMeta("saved", saved);
    return 0;
}

namespace {

// The machine's fields as bare bytes: no names, no field list.
bool bareState(MachineHost& host, std::vector<uint8_t>& out, std::string& reason)
{
    // Used both for stateBytes and as the way back when a restore fails. Without a field list the
    // bytes can be read only by a walk of the same shape.
    out.clear();
    SnapshotArchive ar(SnapshotArchive::Save);
    ar.namesOn = false;
    ar.attachOutput(out);
    host.visitMachine(ar);
    if (ar.failed) {
        reason = ar.error;
        return false;
    }
    return true;
}

} // namespace

// Does not test for a coin pulse, so it also works in the middle of one.
bool MachineHost::stateBytes(std::vector<uint8_t>& out, std::string& reason)
{
    if (!canSnapshot()) {
        reason = "unsupported";
        return false;
    }
    return bareState(*this, out, reason);
}

// Gives the linked set's id of a resume snapshot without needing a loaded game. An empty result
// comes with a message: no file, a damaged one, another kind, or a resume snapshot saved outside a
// set.
std::string MachineHost::snapshotSummary(const std::string& path, std::string& message)
{
    std::vector<uint8_t> bytes;
    if (!readFileBytes(vorn::toHostPath(path), bytes)) {
        message = "no snapshot";
        return {};
    }
    SnapshotImage image;
    if (!readSnapshot(bytes, image, message))
        return {};
    if (image.metaValue("format") == "1" && image.metaValue("kind") == "resume") {
        std::string id = image.metaValue("linkset");
        if (id.empty())
            message = "saved outside a set (an autosave, or a close without its top box's cut)";
        return id;
    }
    message = "not a resume snapshot";
    return {};
}

// ---- restore

namespace {

// The post-load fixups are cleared and run without naming a machine, so two hosts loading at the
// same time would mix theirs. The lock spans clearing, loading and running them.
std::mutex& restoreLock()
{
    static std::mutex m;
    return m;
}

} // namespace

// Returns 0 on success, 1 without a usable game, 3 when the file cannot be read, 4 when the
// snapshot belongs to another machine or setup, 5 when it is damaged or the load fails, and 7 when
// it is from another linked set. The comparisons and the check walk come before the load pass, so
// a snapshot that does not fit is refused while the machine still has its own state.
int MachineHost::restoreSnapshot(const std::string& path, bool resumeChecks, std::string& message,
                                 const std::string& expectedSetId)
{
    // A save of this path may still be with the writer; reading before it is done could give an
    // older or incomplete file.
    if (!path.empty())
        SnapshotWriter::instance().waitIdle(path);
    if (!driver_ || closed || path.empty()) {
        message = "no game loaded";
        return 1;
    }
    const SetSnapshotOps& ops = setSnapshotOps();
    if (std::string reason; !snapshotChecksOn(ops, *driver_, reason)) {
        message = reason;
        return 1;
    }
    std::vector<uint8_t> file;
    if (!readFileBytes(vorn::toHostPath(path), file)) {
        message = "no snapshot";
        return 3;
    }
    SnapshotImage image;
    if (std::string error; !readSnapshot(file, image, error)) {
        message = error;
        return 5;
    }

    auto differsExactly = [&](const char* key, const std::string& now, const char* what) {
        const std::string was = image.metaValue(key);
        if (was == now)
            return false;
        message = std::string(what) + " differs (snapshot " + was + ", now " + now + ")";
        return true;
    };
    // Compares sizes and checksums, so renaming a file does no harm, but the message shows the
    // full identities. The current one goes through asUtf8 because the stored one did so when it
    // was saved.
    auto differsIgnoringNames = [&](const char* key, const std::string& now, const char* what) {
        const std::string was = image.metaValue(key);
        if (identityWithoutNames(was) == identityWithoutNames(now))
            return false;
        message = std::string(what) + " (snapshot " + was + ", now " + asUtf8(now) + ")";
        return true;
    };

    if (const std::string format = image.metaValue("format"); format != "1") {
        message = "snapshot format " + format;
        return 4;
    }
    if (resumeChecks && image.metaValue("kind") != "resume") {
        message = "not a resume snapshot";
        return 4;
    }
    if (!expectedSetId.empty() && image.metaValue("linkset") != expectedSetId) {
        const std::string id = image.metaValue("linkset");
        message = id.empty() ? std::string("saved outside its linked set") : "from linked set " + id;
        return 7;
    }
    if (differsExactly("system", systemName_, "the system"))
        return 4;
    if (differsExactly("board", ops.boardName(*driver_), "the board"))
        return 4;
    const std::string roms = romsIdentity();
    // Compared here first so that the environment switch matters only when the files really
    // differ. The call further down then finds the same difference and writes the message.
    if (identityWithoutNames(image.metaValue("roms")) != identityWithoutNames(roms)) {
        // Read at every restore, not cached: a test switch for one run, never a setting.
        if (vorn::environmentSet("VORN_STATE_IGNORE_ROMS")) {
            std::fprintf(stderr,
                         "[STATE] TEST ONLY: VORN_STATE_IGNORE_ROMS set - resuming a snapshot saved under "
                         "other ROM files (snapshot %s, now %s)\n",
                         image.metaValue("roms").c_str(), asUtf8(roms).c_str());
            std::fflush(stderr);
        } else if (differsIgnoringNames("roms", roms, "the ROM files differ")) {
            return 4;
        }
    }
    if (differsIgnoringNames("layout", layoutPath_.empty() ? std::string("none") : fileIdentity(layoutPath_),
                             "the layout file differs"))
        return 4;
    // The snapshot may hold either form of the identity, with or without the Game and Version
    // lines. Only when neither matches is the message written.
    if (image.metaValue("gam") != gameFileIdentity(true) &&
        differsExactly("gam", gameFileIdentity(false), "the .gam settings"))
        return 4;
    // A manual restore passes over this test, so it also works after the RAM contents have moved
    // on.
    if (resumeChecks && differsExactly("nvram", nvramIdentity(), "the RAM file"))
        return 4;

    // A walk without names over the data: when its shape has a kept field list that is the
    // snapshot's own, the field lists agree and the named check is not needed.
    bool listsAgree = false;
    {
        // A failure here is not an error: the named check below then runs and gives the precise
        // message. All the data must be used up, and the kept list is compared as full text, so an
        // equal shape number alone is not enough.
        SnapshotArchive quick(SnapshotArchive::Check);
        quick.attachInput(image.data.data(), image.data.size(), nullptr);
        visitMachine(quick);
        quick.finish();
        SchemaText kept;
        listsAgree = !quick.failed && quick.position == image.data.size() &&
                     cachedSchema(quick.shape, kept) && kept.text == image.schm;
    }
    std::vector<SchemaEntry> schema;
    if (!listsAgree && !parseSnapshotSchema(image.schm, schema)) {
        message = "snapshot schema damaged";
        return 5;
    }
    if (!listsAgree) {
        SnapshotArchive check(SnapshotArchive::Check);
        check.attachInput(image.data.data(), image.data.size(), &schema);
        visitMachine(check);
        check.finish();
        if (check.failed) {
            message = check.error;
            // A field list that does not match the machine is reported as 4, unreadable data as 5.
            return check.differs ? 4 : 5;
        }
        if (check.position != image.data.size()) {
            message = "snapshot data longer than the machine's state";
            return 5;
        }
        // Lets a later restore with the same list pass by the quick walk.
        keepSchema(check.shape, image.schm, static_cast<uint32_t>(schema.size()));
    }
    {
        // A load pass that fails half way would leave a machine of two states: it is put back
        // from the bare state taken just before.
        std::vector<uint8_t> before;
        std::string reason;
        const bool haveBefore = bareState(*this, before, reason);
        std::lock_guard lock(restoreLock());
        clearPostLoadFixups();
        // The field lists agree: the load needs no names.
        SnapshotArchive load(SnapshotArchive::Load);
        load.namesOn = false;
        load.attachInput(image.data.data(), image.data.size(), nullptr);
        // fxAbsentInChecked is set by the named check and may be left from an earlier restore, so
        // it counts only if that check has just run.
        fxAbsentInLoad = !listsAgree && fxAbsentInChecked;
        visitMachine(load);
        // Cleared before any way back is taken: the bare state was saved with the effects' fields,
        // and the walk that reads it has to expect them.
        fxAbsentInLoad = false;
        load.finish();
        if (load.failed) {
            // Fixups registered by the broken load would act on a state that is about to be
            // replaced, so they are dropped without being run.
            clearPostLoadFixups();
            message = load.error;
            if (haveBefore) {
                SnapshotArchive back(SnapshotArchive::Load);
                back.namesOn = false;
                back.attachInput(before.data(), before.size(), nullptr);
                visitMachine(back);
            }
            clearPostLoadFixups();
            return 5;
        }
        // Run after the whole walk, when all the state they may need is in place.
        runPostLoadFixups();
    }
    alignAfterLoad();
    message = std::to_string(file.size()) + " bytes, saved " + image.metaValue("saved") + " on " +
              image.metaValue("host");
    return 0;
}

// Sets up what the walk does not store: the queues to the view, the clock offset and the release
// countdowns. It runs only after a load that succeeded, since it works from the restored members.
void MachineHost::alignAfterLoad()
{
    // Lamps: the cabinet view sees the restored lamps change in the order they last changed;
    // without the lamp table it redraws every lamp.
    lampChanges.clear();
    lampChangesOverflow = true;
    if (board.displays.lamps) {
        std::vector<size_t> order;
        // Lamps with sequence 0 are left out and the others are sorted by it. With lamps 3, 7 and
        // 9 at sequences 12, 0 and 5, the view gets lamp 9 and then lamp 3; equal sequences stay
        // in lamp order.
        for (size_t i = 0; i < 640; ++i)
            if (lampShown.last[i][0] != 0)
                order.push_back(i);
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return lampShown.last[a][0] < lampShown.last[b][0]; });
        for (size_t i : order)
            lampChanges.push_back({static_cast<int32_t>(i), lampShown.last[i][1], lampShown.last[i][2]});
        lampChangesWanted = true;
        lampChangesOverflow = false;
    }
    clockRate();
    int64_t fixedClock = clockOverride;
    // A negative clockOverride means none is set, and the environment is asked instead. Zero
    // counts as a fixed clock.
    if (fixedClock < 0) {
        if (const auto text = vorn::environmentText("TAMB_CLOCK"))
            fixedClock = std::strtoll(text->c_str(), nullptr, 10);
    }
    // With no fixed clock the offset is the machine's own seconds negated, so that the two add up
    // to 0 at this moment.
    rtcOffset = board.persistence.machineSeconds && fixedClock < 0 ? -board.persistence.machineSeconds() : 0;
    releaseCountdown.fill(0);

    for (DotRowShown& row : dotRows) {
        row.queue.clear();
        const bool anyDots =
            std::any_of(row.last.begin(), row.last.end(), [](uint8_t b) { return b != 0; }) ||
            std::any_of(row.any.begin(), row.any.end(), [](uint8_t b) { return b != 0; });
        auto dots = [&](const std::array<uint8_t, 96>& d) {
            DotRowEntry e;
            e.dots = d;
            e.hasDots = true;
            row.queue.push_back(e);
        };
        if (anyDots) {
            // The older picture goes in first and the current one second, so the view ends on what
            // was showing at the save. When both are equal one entry is enough.
            if (row.any != row.last)
                dots(row.any);
            dots(row.last);
        }
        // Queued in the order first, alt, last, so the last value also arrives last; values not
        // seen are skipped.
        for (size_t k = 0; k < 3; ++k) {
            if (row.seen[k]) {
                DotRowEntry e;
                e.value = row.values[k];
                e.hasValue = true;
                row.queue.push_back(e);
            }
        }
    }
    for (FrameKind kind : {FrameKind::Plasma, FrameKind::Epoch, FrameKind::DotMatrix, FrameKind::AstraMatrix,
                           FrameKind::ColourLed, FrameKind::Ace, FrameKind::MaygayMatrix}) {
        FrameCache& f = frames_[static_cast<size_t>(kind)];
        f.queue.clear();
        // Nothing stored for this display, so its queue stays empty.
        if (f.last.empty())
            continue;
        if (kind == FrameKind::Ace) {
            // The ACE matrix frame is rebuilt from the row map in "last" and the lit dots in "any".
            if (f.last.size() != 256 || f.any.size() != 168)
                continue;
            std::vector<uint8_t> frame(256, 0);
            for (int j = 0; j <= 20; ++j) {
                // Bytes 192 to 212 hold the row map from the end backwards: byte 212 - j names the
                // source row of row j. The rebuilt frame maps each row to itself, because its dots
                // are written in place. With last[209] = 5, the lit dot 2 of row 3 takes its value
                // from last[42] and goes to frame[26].
                frame[static_cast<size_t>(212 - j)] = static_cast<uint8_t>(j);
                int r = f.last[static_cast<size_t>(212 - j)];
                // The limit keeps the index below inside the 256 bytes: 8 * 30 + 7 is 247.
                if (r > 30)
                    r = 20;
                for (int k = 0; k < 8; ++k) {
                    if (f.any[static_cast<size_t>(8 * j + k)] == 0)
                        continue;
                    uint8_t v = f.last[static_cast<size_t>(8 * r + k)];
                    if (k == 7)
                        v &= 0x0F;
                    // A lit dot whose stored value is 0 gets 1, or it would vanish from the
                    // rebuilt frame.
                    frame[static_cast<size_t>(8 * j + k)] = v ? v : 1;
                }
            }
            // As with the other displays, the rebuilt picture goes first and the last real frame
            // ends the queue.
            f.push(frame.data(), frame.size());
            f.push(f.last.data(), f.last.size());
            continue;
        }
        if (f.any != f.last)
            f.push(f.any.data(), f.any.size());
        f.push(f.last.data(), f.last.size());
    }
}
