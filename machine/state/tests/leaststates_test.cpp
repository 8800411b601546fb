// The field lists of the Z80 and Z180 drivers against the member order their snapshots are laid
// out by (docs/SAVESTATE.md, 2d): the members a list shares with its reference keep the reference's
// order, save the few recorded here that the machines' first snapshots already held elsewhere, and
// the members only ours have are the recorded ones. A derived driver's list sits inside its base's
// group; a driver joins with one row once its golden list exists.
#include "machine/state/driverstate.h"
#include "machine/state/tests/stateschema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The expected member order of one class. A word starting with ^ names a base-class group, and it
// takes a place in the order like an ordinary member.
struct LeastReference {
    const char* name; // a driver, or the base class of several
    // Split on whitespace by leastWords. Adjacent literals are joined without a separator, so each
    // piece but the last must end in a space or two names would fuse into one.
    const char* members;
};

// Each reference's members in snapshot order: base groups, devices, arrays and values alike.
const LeastReference kLeastReferences[] = {
    {"TACEVIDEO20",
     "^TSystem board meterBank lamps triacBank meter triac snd fx rom ram vram vidrom nib dipOrder bmp "
     "romSize stepCount outA002 outA003 outA004 nmi irq vblTimer vbl column colTimer f7A391C toneTimer "
     "tonePeriod outA005 toneLevel sprIdx sprCnt sprP0 sprP2 sprP1 sprRow cellMode changes cycles64 "
     "frame frameSerial unmappedReads unmappedWrites irqTaken irqRequests outs toneChanges reloadOther "
     "vidList"},
    {"TCLEARTONE",
     "^TSystem board lamps seg7 snd dk reels triac rom speech ram out irqLine irqEnd irqLost payouts "
     "coinLast coinPass out1Last irqLeft dkAcc dkLast cycles64 irqs unmappedReads unmappedWrites "
     "progRoms"},
    {"TCOINMASTER20",
     "^TSystem board meterBank lamps triacBank ay pia ayStream meter triac mem quest chr gal galMap "
     "qPerm stepCount strobe irqLatch frameAcc crtcReg frameReady videoOn qA0 qA1 qBank cycles64 frame "
     "crtc unmappedReads unmappedWrites romWrites irqTaken frames questReads crtcReads progBytes "
     "chrBytes questBytes galBytes chrList questList cmMap vblankAcc vblankCycles visW visH"},
    {"TECOIN20",
     "^TSystem main snd seg7 lamp vfd meterBank triacBank hopper rng datapak protocol meter triac sched "
     "reels secFitted sec display2 hopOut hopIn uartTx uartRx lampWrites reelWrites portReads dbgGate"},
    {"TINDER20", "^TSystem board leds meterBank lamps triacBank sn hopper hopperRng meter mem romSize irqAcc "
                 "hopperAcc irqFlag row cycles64 snStream fx irqTaken unmappedReads unmappedWrites snWrites "
                 "lampWrites ledWrites meterWrites"},
    {"TMARIANVID",
     "^TSystem board lamps seg7 triac rom data gfx buster ram nv vram crtc crtcSel io7c out snd toneHz "
     "toneAcc toneLevel meterPulses meter meterBank triacBank meterLeft irqLine frameLeft bankShift "
     "cycles64 irqs frames unmappedReads unmappedWrites lastUnR lastUnW"},
    {"TMMM20",
     "^TSystem board leds reels lamps triacBank ay ctc datapak triac mem strobeOf reelCode romSize "
     "ramBase strobe irqDepth triacWord triacSent strobeWrites serCount serByte serBit serOnes portB6 "
     "reelAcc cycles64 ayStream fx irqTaken unmappedReads unmappedWrites romWrites serBytes serErrors "
     "lampWrites ledWrites"},
    {"TOXO", "^TPHOENIX2_20 hopper hopRng hopAcc sec secClk secReplies secLastCmd secPrevId volState volData "
             "volLine volBits volWord volAt volAckTo volLevel volLast volFrames volGood usExpectMode usMode "
             "usCmd usTxBuf usTxFull usShiftTo usTxCount usTxLast protocol dpRx dpRxHead dpRxTail dpRxBytes "
             "dpRxLost resets pcFrom pcTo"},
    {"TPHOENIX20",
     "^TPHOENIXBASE20 ay ym ayStream ymStream int0Held int1Held int0Acc int1Acc strobe lampHalves "
     "ledWrites lampLo lampHi reelLatch resetTimer ymAcc lampWord"},
    {"TPHOENIX2_20",
     "^TPHOENIXBASE20 oki okiRom resetTimer strobe lampHalves ledWrites lampLo lampHi f17F f184 "
     "squareAcc square ledWord triacHi okiChannel okiPhrase okiAtten okiPending okiBank ledTable "
     "lampWord"},
    {"TPHOENIXBASE20",
     "^TSystem board leds lamps triacBank meterBank reels ppi datapak meter triac rom ram cycles64 "
     "meterDiv reelAcc resetReq machineType highReads highWrites unmappedReads unmappedWrites int0Taken "
     "int1Taken dpBytes"},
    {"TPROCONN20",
     "^TSystem board leds alpha term reels meterBank lamps triacBank ay pio ctc sio hopper hopperRng "
     "datapak upd updRom ayStream meter triac seg7 protocol proconnType proconnDisplay rom ram lcdFitted "
     "pio6 lcd lcdLines lcdCd lcdDrive lcdOut lcdCgRom lcdWrites lcdCommands meterDiv50 meterDiv20 "
     "meterDiv2 strobe sndBusy sndLast sndPending sndLatch reelLast reelTimer hopperAcc sndTime sndDelay "
     "noteState noteTimer noteEnable noteHeld notePeriod reelAcc dpReply dpReplyByte cycles64 "
     "unmappedReads unmappedWrites highReads highWrites irqTaken sndStarts sndStops scommWrites"},
    {"TSUMMITVID",
     "^TSystem board lamps seg7 triac meter meterBank meterLeft rom gfx attr vram ram soundLatch out2 "
     "out3 irqLine frameLeft cycles64 irqs frames soundWrites unmappedReads unmappedWrites lastUnR "
     "lastUnW"},
    {"TSYS1_20",
     "^TSystem board leds reels meterBank lamps triacBank ay ppi alpha bfm dataPort datapak ayStream "
     "meter triac seg7 sys1ReelType sys1Stepper rom ram meterSteps strobe nmiReq irqReq nmiAcc irqAcc "
     "meterTog strobeNew triacLast meterByte ledHeld ledHeldOn lampHeld lampHeldOn txLine txTime "
     "oddStrobeTime reelAcc cycles64 irqTaken nmiTaken ioAccess romWrites unmapped dpBytes reelSteps"},
};

// One nesting level of one driver's golden list and what comparing it with a reference should
// give. A driver with several levels has a row for each, as TOXO has three.
struct LeastList {
    const char* driver;     // whose golden list
    // Must end in a dot: leastMembers cuts exactly this prefix off and reads the next path
    // component as the member name.
    const char* group;      // the group's path prefix in it
    const char* reference;  // the order it follows
    // Compared as one string, so the words stand in the order the golden list meets them, not in
    // the reference's order, with single spaces between them.
    const char* departures; // shared members kept elsewhere than the reference order
    // Each name once, in order of first appearance in the golden list; an empty string asserts
    // that there are none.
    const char* ours;       // members the reference does not have
};

// In the shorter-prefix rows of a nested driver the inner group counts as a single member, such as
// ^TPHOENIX2_20 under "board."; the row with the longer prefix checks what is inside it.
const LeastList kLeastLists[] = {
    {"TACEVIDEO20", "board.", "TACEVIDEO20", "nib irqTaken column tonePeriod vbl triac frameSerial",
     "auxWord mem samples samplesTaken lastSample colourUse meterBits outputBits"},
    {"TCLEARTONE", "board.", "TCLEARTONE", "", "auxWord mem reel third legacyDisplay"},
    {"TINDER20", "board.", "TINDER20", "mem leds", "auxWord sound meterBits"},
    {"TMARIANVID", "board.", "TMARIANVID", "", "auxWord legacyDisplay outputBits mem"},
    {"TMMM20", "board.", "TMMM20", "mem reels leds ramBase", "auxWord sound"},
    {"TSUMMITVID", "board.", "TSUMMITVID", "", "auxWord legacyDisplay outputBits mem"},
    {"TOXO", "board.", "TOXO", "", ""},
    {"TOXO", "board.^TPHOENIX2_20.", "TPHOENIX2_20", "", ""},
    {"TOXO", "board.^TPHOENIX2_20.^TPHOENIXBASE20.", "TPHOENIXBASE20", "triac", "outputBits auxWord"},
    {"TPHOENIX20", "board.", "TPHOENIX20", "", "ayLatch"},
    {"TPHOENIX20", "board.^TPHOENIXBASE20.", "TPHOENIXBASE20", "triac", "outputBits auxWord"},
    {"TPHOENIX2_20", "board.", "TPHOENIX2_20", "", ""},
    {"TPHOENIX2_20", "board.^TPHOENIXBASE20.", "TPHOENIXBASE20", "triac", "outputBits auxWord"},
    {"TSYS1_20", "board.", "TSYS1_20", "reels triac",
     "auxWord sound legacyDisplay alphaDisplay alphaBrightness outputBits meters mem"},
    {"TPROCONN20", "board.", "TPROCONN20", "reels triac lcd lcdCommands upd",
     "auxWord sound legacyDisplay alphaDisplay alphaBrightness outputBits meters mem lcdData lcdIgnored "
     "speechStarts speechStops"},
    {"TCOINMASTER20", "board.", "TCOINMASTER20", "mem triac", "auxWord sound outputBits meters frameClock"},
    {"TECOIN20", "board.", "TECOIN20", "sec",
     "credit cycles64 streams lampLevels legacyDisplay outputBits auxPort leds uartMode uartCommand "
     "uartStatus uartSent uartTaken chipWrites latch8 latch10"},
};

// Runs of spaces count as one separator, and an empty text gives an empty vector.
std::vector<std::string> leastWords(const char* text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// The reverse of leastWords for single-spaced text. An empty vector gives "", which is what a row
// with nothing recorded expects.
std::string leastJoin(const std::vector<std::string>& words)
{
    std::string t;
    for (const auto& w : words)
        t += (t.empty() ? "" : " ") + w;
    return t;
}

// Returns a pointer into the static table, or null for an unknown name, which the test asserts
// against before using it.
const LeastReference* leastReference(const std::string& name)
{
    for (const LeastReference& r : kLeastReferences)
        if (name == r.name)
            return &r;
    return nullptr;
}

// The members of a group in saved order: the first path component below the prefix, with the
// level of a base class of our own that the reference has no tag for stepped into, and a RAM
// range's "@first" cut.
std::vector<std::string> leastMembers(const std::string& golden, const std::string& prefix,
                                      const std::vector<std::string>& reference)
{
    std::vector<std::string> members;
    std::istringstream in(golden);
    for (std::string line; std::getline(in, line);) {
        // The path ends at the first space. With no space find gives npos, and the whole line is
        // taken as the path.
        const std::string path = line.substr(0, line.find(' '));
        // rfind from position 0 can only match at the start, so this is a prefix test.
        if (path.rfind(prefix, 0) != 0)
            continue;
        std::string rest = path.substr(prefix.size());
        // Each pass drops one leading ^ component the reference does not know. If ^X is not in the
        // reference, "^X.lamps.a" becomes "lamps.a" and counts as lamps; ^TSystem is in the
        // reference, so it stops the loop and stays a member. The last component is never dropped,
        // as it has no dot after it.
        for (;;) {
            const std::size_t dot = rest.find('.');
            const std::string first = rest.substr(0, dot);
            if (dot == std::string::npos || first.empty() || first[0] != '^' ||
                std::find(reference.begin(), reference.end(), first) != reference.end())
                break;
            rest = rest.substr(dot + 1);
        }
        // Cuts at whichever comes first of a sub-field, an index or a range mark, so "ram@0" gives
        // "ram".
        const std::string name = rest.substr(0, rest.find_first_of(".[@"));
        // Only neighbouring repeats are merged. A member whose entries are split by another member
        // appears twice, and its second appearance then counts as a departure if the reference
        // places it before the one between.
        if (members.empty() || members.back() != name)
            members.push_back(name);
    }
    return members;
}

// Walks each golden list once against its reference and sorts the members into three kinds: in
// order, shared but out of order, and ours alone. The last two must match the row exactly, so
// adding, moving or removing such a member means editing the table too.
TEST(LeastStatesFieldLists, GoldenListsKeepTheReferenceOrderOfTheMembersTheyHave)
{
    int checked = 0;
    for (const LeastList& row : kLeastLists) {
        SCOPED_TRACE(std::string(row.driver) + " " + row.group);
        const LeastReference* ref = leastReference(row.reference);
        ASSERT_NE(ref, nullptr);
        const std::string golden = statetest::golden(std::string(row.driver) + ".schm");
        // Stays false for a driver without a row in the portable table; such a list row is skipped
        // and does not count towards the minimum below.
        bool portable = false;
        for (const PortableDriverRow& r : portableDriverTable())
            portable |= std::strcmp(r.name, row.driver) == 0;
        // A driver of another board has its golden list from the day it gets its row.
        EXPECT_EQ(portable, !golden.empty());
        if (!portable)
            continue;
        ++checked;
        const std::vector<std::string> reference = leastWords(ref->members);
        const std::vector<std::string> members = leastMembers(golden, row.group, reference);
        // Stops here on an empty result, because front() on an empty vector is undefined.
        ASSERT_FALSE(members.empty());
        EXPECT_EQ(members.front(), reference.front()) << "the list opens with the reference's base group";
        std::vector<std::string> departures, ours;
        // The highest reference position met so far; -1 means that the first shared member can
        // never be a departure.
        std::ptrdiff_t furthest = -1;
        for (const std::string& m : members) {
            const auto at = std::find(reference.begin(), reference.end(), m);
            if (at == reference.end()) {
                // The names are kept unique here, while a departure is recorded at every
                // appearance.
                if (std::find(ours.begin(), ours.end(), m) == ours.end())
                    ours.push_back(m);
                continue;
            }
            const std::ptrdiff_t i = at - reference.begin();
            // With reference A B C D and saved order A C B D, B has position 1 below furthest 2
            // and is recorded, while D at 3 passes. With A D B C it is B and C that are recorded,
            // not the D that moved forward.
            if (i < furthest)
                departures.push_back(m);
            // Taking the maximum keeps a departure from lowering the mark; otherwise members after
            // it would be judged against too early a position.
            furthest = std::max(furthest, i);
        }
        EXPECT_EQ(leastJoin(departures), row.departures);
        EXPECT_EQ(leastJoin(ours), row.ours);
    }
    // Counts table rows, not drivers, so TOXO adds three. It keeps the test from passing because
    // most rows were skipped.
    EXPECT_GE(checked, 13);
    // Every reference has a list: a Z80 or Z180 driver with a row has its order checked here.
    for (const LeastReference& r : kLeastReferences) {
        // Looks only at the table, whether or not the row's driver is portable.
        bool listed = false;
        for (const LeastList& row : kLeastLists)
            listed |= std::strcmp(row.reference, r.name) == 0;
        EXPECT_TRUE(listed) << r.name;
    }
}

// Compares committed texts only; no machine is built. Regenerating one of the two lists without
// the other breaks the match.
TEST(LeastStatesShape, OxoListHoldsThePhoenix2ListWhichHoldsThePhoenixBaseList)
{
    // The OXO list holds the PHOENIX2 list, which holds the PHOENIX base's: every entry of the
    // three levels is where the nesting puts it.
    const std::string oxo = statetest::golden("TOXO.schm");
    const std::string phoenix2 = statetest::golden("TPHOENIX2_20.schm");
    ASSERT_FALSE(oxo.empty());
    ASSERT_FALSE(phoenix2.empty());
    std::istringstream in(oxo), inner(phoenix2);
    std::vector<std::string> outer, nested;
    for (std::string line; std::getline(in, line);)
        outer.push_back(line);
    for (std::string line; std::getline(inner, line);)
        nested.push_back(line);
    // Strictly greater, because OXO must add entries of its own. It also keeps the indexing below
    // in range, including outer[nested.size()].
    ASSERT_GT(outer.size(), nested.size());
    // Declared outside the loop so that the second loop carries on where the shared part ends.
    std::size_t i = 0;
    // Whole lines are compared, so what follows the path must agree as well as the name and its
    // place.
    for (; i < nested.size(); ++i) {
        // "board.x" of the PHOENIX2 list is "board.^TPHOENIX2_20.x" in OXO's.
        ASSERT_EQ(outer[i], "board.^TPHOENIX2_20." + nested[i].substr(std::strlen("board."))) << i;
    }
    EXPECT_EQ(outer[0].rfind("board.^TPHOENIX2_20.^TPHOENIXBASE20.^TSystem.", 0), 0u);
    for (; i < outer.size(); ++i)
        EXPECT_EQ(outer[i].rfind("board.^", 0), std::string::npos)
            << outer[i] << ": OXO's own follow the group";
    // The reference puts hopper, hopRng and hopAcc before sec. With sec first here and no
    // departures in OXO's row, those three cannot be in the golden list at all.
    EXPECT_EQ(outer[nested.size()].rfind("board.sec.", 0), 0u);
}

// The leading "board." is the prefix of the whole list, so a member called board would show as
// "board.board.".
TEST(LeastStatesShape, TheElectrocoinSavesItsTwoProcessorsAsMainAndSndAndNoBoard)
{
    const std::string golden = statetest::golden("TECOIN20.schm");
    ASSERT_FALSE(golden.empty());
    std::istringstream in(golden);
    int mainEntries = 0, sndEntries = 0;
    bool sndAfterMain = true;
    for (std::string line; std::getline(in, line);) {
        EXPECT_NE(line.rfind("board.board.", 0), 0u) << line;
        if (line.rfind("board.main.", 0) == 0) {
            ++mainEntries;
            // Turns false for good once a main entry comes after a snd entry. Other members may
            // stand between the two groups.
            sndAfterMain = sndAfterMain && sndEntries == 0;
        }
        // Adds the comparison's result as 0 or 1.
        sndEntries += line.rfind("board.snd.", 0) == 0;
    }
    // Without these two counts the order check would also hold for a list that lacks either group.
    EXPECT_GT(mainEntries, 0);
    EXPECT_GT(sndEntries, 0);
    EXPECT_TRUE(sndAfterMain) << "the sound board follows the main board";
}

} // namespace
