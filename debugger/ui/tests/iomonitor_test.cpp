// The I/O monitor on the test machine: what one picture reads, where its cells and boxes are
// painted, which rows it leaves out, the 7-segment table and the click that clears what was seen.
#include "debugger/ui/iomonitor.h"
#include "faketarget.h"
#include "machine/host/machinehost.h"
#include "machine/loader/loadgame.h"
#include "machine/loader/testrig.h"

#include "base/testsupport/tempdir.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>

using debugui::IoMonitor;
using debugui::IoPicture;

namespace {

// A host with a loaded game and a monitor over it. The host is the shared default machine, so what
// a test sets on it outlives this object unless it is undone. The board outputs are replaced after
// the load, which gives the tests known triac and meter values.
struct RigMonitor {
    testsupport::TempDir dir;
    MachineHost& host = defaultMachine();
    TTestRig* rig = nullptr;
    // Bits 0 and 15, the two ends of the row, so a shifted or reversed row of boxes shows up.
    uint16_t triacs = 0x8001;
    std::unique_ptr<IoMonitor> monitor;

    RigMonitor()
    {
        installGameLoader();
        installTestRig();
        std::ofstream(dir.file("rig.gam")) << "System TESTRIG\n";
        // A constructor cannot use the ASSERT macros, which return from the function. A failed
        // load is only recorded here, so each test checks rig before it goes on.
        EXPECT_TRUE(host.loadGame(dir.file("rig.gam"))) << host.lastLoadError();
        rig = testRigOf(host);
        // The board gets the address of this member, so the object must stay where it was built
        // for as long as the board may read the port.
        host.board.outputs.triacPort = &triacs;
        host.board.outputs.meterLines = [] { return 0x05; };
        monitor = std::make_unique<IoMonitor>();
    }
    ~RigMonitor()
    {
        // The monitor goes first, while the game it reads is still loaded.
        monitor.reset();
        host.closeGame();
    }
    debugtest::PaintRecord paint() { return debugtest::paintOf(monitor.get()); }
};

// Compares whole painted texts, blanks included. A label painted in two pieces would not be found.
bool ioPainted(const debugtest::PaintRecord& r, const QString& text)
{
    for (const auto& t : r.texts)
        if (t.text == text)
            return true;
    return false;
}

} // namespace

TEST(IoMonitor, OnePictureShowsLampsSwitchesMetersAndTriacs)
{
    RigMonitor m;
    ASSERT_NE(m.rig, nullptr);
    m.rig->setLamp(3, true);
    m.host.setSwitch(9, true);
    // Bit 8 is clear in the 0x8001 of the port, so the two triac rows cannot be mistaken for each
    // other.
    m.host.triacSeen = 0x0100;
    const IoPicture p = m.monitor->read();
    EXPECT_TRUE(p.lamps[3]);
    EXPECT_FALSE(p.lamps[4]);
    // Counting the bytes that are not zero shows that one switch changes one byte, without
    // assuming which one.
    int set = 0;
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(p.switches[size_t(i)], m.host.switchByte(i)) << i;
        set += p.switches[size_t(i)] != 0;
    }
    EXPECT_EQ(set, 1);
    EXPECT_EQ(p.meters, 5);
    EXPECT_EQ(p.triacsNow, 0x8001u);
    EXPECT_EQ(p.triacsSeen, 0x0100u);

    const auto r = m.paint();
    const QColor unlit(52, 52, 58);
    // Lamp cells from y 29 in rows of 40, the switch grid from 142, the meters from 255.
    EXPECT_TRUE(r.filled(QRectF(10 + 33, 29, 9, 9), QColor(80, 255, 120)));
    EXPECT_TRUE(r.filled(QRectF(10 + 44, 29, 9, 9), unlit));
    // The cell is taken from the bits that were read, not from switch number 9. Bit b of byte n is
    // cell 8n + b, in rows of 16: cell 9 would be at x 10 + 99 = 109, y 142.
    int switchCell = -1;
    for (int i = 0; i < 128; ++i)
        if ((p.switches[size_t(i / 8)] >> (i % 8)) & 1)
            switchCell = i;
    ASSERT_GE(switchCell, 0);
    EXPECT_TRUE(r.filled(QRectF(10 + 11 * (switchCell % 16), 142 + 11 * (switchCell / 16), 9, 9),
                         QColor(255, 90, 90)));
    // The meter value 5 is binary 101, so cells 0 and 2 (x 10 and 32) are lit and the other six
    // are not.
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(r.filled(QRectF(10 + 11 * i, 255, 9, 9), (5 >> i) & 1 ? QColor(255, 200, 60) : unlit))
            << i;
    // Triac boxes at 291 (now) and 333 (seen on).
    EXPECT_TRUE(r.filled(QRectF(10, 291, 20, 13), QColor(120, 180, 255)));
    EXPECT_TRUE(r.filled(QRectF(10 + 22 * 15, 291, 20, 13), QColor(120, 180, 255)));
    EXPECT_TRUE(r.filled(QRectF(10 + 22, 291, 20, 13), unlit));
    // Seen bit 8 gives the box at x 10 + 176 = 186.
    EXPECT_TRUE(r.filled(QRectF(10 + 22 * 8, 333, 20, 13), QColor(255, 140, 80)));
    EXPECT_TRUE(ioPainted(r, QStringLiteral("Triacs now  (MPU4 = PIA IC6 ORB bit):")));
}

TEST(IoMonitor, AuxRowsReelsDigitsAndSound)
{
    RigMonitor m;
    ASSERT_NE(m.rig, nullptr);
    // Each case says which AUX rows exist and what reels 4 and 5 hold. Those two reels are listed
    // when their value is not zero, as 0 and 7 give "R5=7" without an R4.
    struct Case {
        bool aux1, aux2;
        int reel4, reel5;
        const char* reels;
    };
    const Case cases[] = {
        {true, false, 0, 7, "Reels:  R0=1  R1=2  R2=3  R3=4  R5=7  "},
        {false, true, 9, 0, "Reels:  R0=1  R1=2  R2=3  R3=4  R4=9  "},
        {false, false, 0, 0, "Reels:  R0=1  R1=2  R2=3  R3=4  "},
    };
    for (int r = 0; r < 4; ++r)
        m.rig->reels[size_t(r)] = r + 1;
    m.rig->aux1 = 0x81;
    for (const Case& c : cases) {
        // The outputs stay set on the host from one case to the next, so both branches assign. An
        // empty function is what takes the row away.
        if (c.aux1)
            m.host.board.outputs.aux1 = [rig = m.rig] { return int(rig->aux1); };
        else
            m.host.board.outputs.aux1 = nullptr;
        if (c.aux2)
            m.host.board.outputs.aux2 = [] { return 0x42; };
        else
            m.host.board.outputs.aux2 = nullptr;
        m.rig->reels[4] = c.reel4;
        m.rig->reels[5] = c.reel5;
        const auto rec = m.paint();
        // Comparing with the flag checks both directions: the label is there with the output and
        // gone without it.
        EXPECT_EQ(ioPainted(rec, QStringLiteral("AUX1 out  (pia3.ora \u2014 reel/hopper + spare):")), c.aux1)
            << c.reels;
        EXPECT_EQ(ioPainted(rec, QStringLiteral("AUX1 seen on:")), c.aux1) << c.reels;
        EXPECT_EQ(ioPainted(rec, QStringLiteral("AUX2 out  (pia3.orb):")), c.aux2) << c.reels;
        EXPECT_EQ(ioPainted(rec, QStringLiteral("AUX2 seen on:")), c.aux2) << c.reels;
        EXPECT_TRUE(ioPainted(rec, QLatin1String(c.reels))) << c.reels;
        EXPECT_TRUE(ioPainted(rec, QStringLiteral("(no sound channels for this board)")));
    }
    // AUX1 boxes follow the two triac rows.
    m.host.board.outputs.aux1 = [rig = m.rig] { return int(rig->aux1); };
    const auto rec = m.paint();
    EXPECT_TRUE(rec.filled(QRectF(10, 375, 20, 13), QColor(120, 255, 200)));
    // 0x81 has bits 0 and 7, so the second lit box is at x 10 + 154 = 164.
    EXPECT_TRUE(rec.filled(QRectF(10 + 22 * 7, 375, 20, 13), QColor(120, 255, 200)));
    EXPECT_TRUE(rec.filled(QRectF(10 + 22, 375, 20, 13), QColor(52, 52, 58)));

    m.rig->ledDigits = {};
    m.rig->ledDigits[0] = 6;
    m.rig->ledDigits[1] = 63 | 0x80; // the point segment is not part of the pattern
    // No digit has this pattern, so it shows as a dot. With five blank digits after it the text is
    // eight characters long.
    m.rig->ledDigits[2] = 0x49;
    EXPECT_TRUE(ioPainted(m.paint(), QStringLiteral("7-seg:  10.     ")));
}

TEST(IoMonitor, SegmentTable)
{
    // Zero is a blank and a pattern that is no digit is a dot. Bit 0x80 is dropped before the
    // lookup, so 0x80 | 91 reads as 91 does.
    const std::pair<int, char> cases[] = {{0, ' '},   {6, '1'},   {91, '2'},   {79, '3'},       {102, '4'},
                                          {109, '5'}, {125, '6'}, {7, '7'},    {127, '8'},      {111, '9'},
                                          {63, '0'},  {1, '.'},   {0x7E, '.'}, {0x80 | 91, '2'}};
    for (const auto& [segments, ch] : cases)
        EXPECT_EQ(debugui::segmentCharacter(segments), QLatin1Char(ch)) << segments;
}

// Needs no machine: the picture is filled by hand and given straight to the painting function.
TEST(IoMonitor, SoundVoicesOfAPluto5Picture)
{
    IoPicture p;
    p.voiceCount = 2;
    // The address is painted as six small hex digits, 01abcd. Voice 1 keeps its defaults and so
    // reads as silent.
    p.voices[0] = {true, true, 0x01ABCD, 42};
    debugtest::PaintLog log(470, 760);
    {
        // The inner block ends the painter before the record is read.
        QPainter painter(&log);
        IoMonitor::paintPicture(painter, p);
    }
    EXPECT_TRUE(ioPainted(log.record, QStringLiteral("ch0  BUSY  42%  src=01abcd  (loop)")));
    EXPECT_TRUE(ioPainted(log.record, QStringLiteral("ch1  silent")));
    EXPECT_FALSE(ioPainted(log.record, QStringLiteral("(no sound channels for this board)")));
}

TEST(IoMonitor, AClickClearsWhatWasSeenButNotTheOutputs)
{
    RigMonitor m;
    ASSERT_NE(m.rig, nullptr);
    m.host.board.outputs.aux1 = [rig = m.rig] { return int(rig->aux1); };
    m.host.board.outputs.aux2 = [] { return 0x42; };
    m.rig->aux1 = 0x81;
    m.host.triacSeen = 0xF0F0;
    m.host.aux1Seen = 0x11;
    m.host.aux2Seen = 0x22;
    m.monitor->resize(470, 760);
    m.monitor->show();
    // No slice runs between the click and the read. The seen values stay zero although the outputs
    // still have bits set, so reading does not add the present outputs to them.
    QTest::mouseClick(m.monitor.get(), Qt::RightButton, {}, QPoint(200, 600));
    const IoPicture p = m.monitor->read();
    EXPECT_EQ(p.triacsSeen, 0u);
    EXPECT_EQ(p.aux1Seen, 0u);
    EXPECT_EQ(p.aux2Seen, 0u);
    EXPECT_EQ(p.triacsNow, 0x8001u);
    EXPECT_EQ(p.aux1, 0x81);
    EXPECT_EQ(p.aux2, 0x42);
    EXPECT_EQ(m.monitor->windowTitle(), QStringLiteral("I/O Monitor"));
}
