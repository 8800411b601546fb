/*
 * Runs a floppy disk controller model on a simulated cycle clock and checks exactly when its data
 * requests, interrupts and status bits change. A test writes a command or register, advances time
 * with runUntil, and then plays the processor by taking or giving a byte whenever drq is up. Time
 * moves forward, so commands are placed at or after the moment where the setup helper stops.
 * Sector contents come from an in-memory image whose pattern lets a wrong offset show up, and
 * expected times follow from byte positions on a track at 256 cycles per byte.
 */
#include "video/wd1773.h"

#include "base/testsupport/tools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kRev = Wd1773::kRevolution;

// The second term makes neighbouring sectors differ. Since 7 * 256 is 0 in 8 bits, offset * 7
// alone would repeat in each sector; with it, offset 0 gives 1 and offset 256 gives 14.
uint8_t wdPattern(size_t offset)
{
    return static_cast<uint8_t>(offset * 7 + (offset >> 8) * 13 + 1);
}

// A controller with the GUAB format and a 737,280-byte image, restored to cylinder 0 and idle.
Wd1773 wdReady(bool withImage = true)
{
    Wd1773 w;
    if (withImage) {
        // 80 cylinders * 2 sides * 18 sectors * 256 bytes = 737,280.
        w.image.resize(737280);
        for (size_t i = 0; i < w.image.size(); ++i)
            w.image[i] = wdPattern(i);
    }
    w.reset(0);
    // Lets the restore started by reset finish, then stops 1000 cycles short of an index pulse, so
    // a test can place its first command at kRev.
    w.runUntil(kRev - 1000);
    return w;
}

// Writes a command at time AT and returns when it has been taken.
void wdCommandAt(Wd1773& w, uint64_t at, uint8_t c)
{
    w.runUntil(at);
    w.writeCommand(c);
}

// Finds a Python that can import crcmod by running a one-line import with each candidate. An empty
// result means neither has it, and the caller then skips the cross-check or, under CI, fails.
std::string wdCrcPython()
{
    for (const char* py : {ZENDRY_PYTHON, "/usr/bin/python3"}) {
        const std::string probe = std::string("\"") + py + "\" -c \"import crcmod\" >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0)
            return py;
    }
    return {};
}

} // namespace

TEST(Wd1773Timing, RestoreAfterReset)
{
    for (const int32_t from : {5, 0}) {
        SCOPED_TRACE(from);
        Wd1773 w;
        w.image.resize(737280);
        w.cyl = from;
        w.track = 9;
        // The duration follows the head's real cylinder and not the track register's 9. From
        // cylinder 5 the end is 1 + 5 * 240000 = 1200001; from cylinder 0 one step time still
        // passes, giving 240001.
        w.reset(0);
        // The restore starts at time 1 (a time of 0 means nothing scheduled).
        const uint64_t end = 1 + 240000ull * static_cast<uint64_t>(from == 0 ? 1 : from);
        w.runUntil(end - 1);
        EXPECT_TRUE(w.status & 1);
        w.runUntil(end);
        EXPECT_FALSE(w.status & 1);
        EXPECT_EQ(w.cyl, 0);
        EXPECT_EQ(w.track, 0);
        // Checked before readStatus, because on this controller a status read clears an ordinary
        // interrupt request.
        EXPECT_TRUE(w.intrq);
        EXPECT_EQ(w.readStatus() & 0x04, 0x04) << "track 0";
    }
}

TEST(Wd1773Timing, ReadSectorDeliversEveryByteCell)
{
    Wd1773 w = wdReady();
    w.writeSectorRegister(0);
    const uint64_t t = 2 * kRev;
    // A command of this kind starts 192 cycles after it is written, so the search begins right on
    // the index pulse at t.
    wdCommandAt(w, t - 192, 0x80);
    // The first ID ends after an 80-byte gap and a 22-byte ID field: 102 byte cells * 256 = 26112
    // cycles.
    w.runUntil(t + 26111);
    EXPECT_EQ(w.liveState, 1) << "still searching the ID";
    w.runUntil(t + 26112);
    EXPECT_EQ(w.liveState, 2) << "ID found";
    std::vector<uint8_t> got;
    for (int i = 0; i < 256; ++i) {
        // Sector data starts at byte 140 of the track and each byte is ready at the end of its
        // cell, so byte 0 arrives at 141 * 256 = 36096. Checking one cycle earlier pins the time
        // exactly and shows that reading the last byte dropped the request.
        const uint64_t at = t + 36096 + 256ull * static_cast<uint64_t>(i);
        w.runUntil(at - 1);
        ASSERT_FALSE(w.drq) << i;
        w.runUntil(at);
        ASSERT_TRUE(w.drq) << i;
        got.push_back(w.readData());
    }
    std::vector<uint8_t> want(w.image.begin(), w.image.begin() + 256);
    EXPECT_EQ(got, want);
    // The command ends after the two CRC bytes that follow the data: 140 + 256 + 2 = 398 cells, or
    // 36096 + 257 * 256 cycles.
    const uint64_t end = t + 36096 + 257 * 256;
    w.runUntil(end - 1);
    EXPECT_TRUE(w.status & 1);
    EXPECT_FALSE(w.intrq);
    w.runUntil(end);
    EXPECT_FALSE(w.status & 1);
    EXPECT_TRUE(w.intrq);
    EXPECT_EQ(w.readStatus() & 0x1F, 0);
    EXPECT_EQ(w.sectorsRead, 1u);
    EXPECT_EQ(w.lostData, 0u);
}

TEST(Wd1773Timing, SecondSideSectorAndSideCompare)
{
    Wd1773 w = wdReady();
    w.side = 1;
    w.writeSectorRegister(17);
    // Bit 1 turns the side comparison on and bit 3 gives the side wanted, so 0x8A asks for side 1
    // and 0x82 for side 0.
    wdCommandAt(w, kRev, 0x8A); // compare side 1
    std::vector<uint8_t> got;
    // Polling each 64 cycles looks four times per 256-cycle byte, often enough to take a byte
    // before the next one arrives.
    for (uint64_t at = kRev; got.size() < 256 && at < 3 * kRev; at += 64) {
        w.runUntil(at);
        if (w.drq)
            got.push_back(w.readData());
    }
    // The image runs sector by sector within a side, then side by side: on cylinder 0, side 1
    // begins after 18 sectors, so sector 17 is number 35, at offset 8960.
    const size_t off = 256 * (18 * 1 + 17);
    EXPECT_EQ(got, std::vector<uint8_t>(w.image.begin() + off, w.image.begin() + off + 256));

    // Comparing against the other side finds no sector: record not found after five index pulses.
    const uint64_t t = 4 * kRev;
    // Issued just after the pulse at t, which therefore does not count; the five pulses are those
    // at t + 1 to t + 5 revolutions.
    wdCommandAt(w, t + 1000, 0x82);
    w.runUntil(t + 5 * kRev - 1);
    EXPECT_TRUE(w.status & 1);
    w.runUntil(t + 5 * kRev);
    EXPECT_EQ(w.readStatus() & 0x11, 0x10);
    EXPECT_EQ(w.sectorsRead, 1u);
}

TEST(Wd1773Registers, IndexBitShowsTheFirst16000CyclesOfARevolution)
{
    Wd1773 w = wdReady();
    w.runUntil(3 * kRev + 15999);
    EXPECT_EQ(w.readStatus() & 0x02, 0x02);
    w.runUntil(3 * kRev + 16000);
    EXPECT_EQ(w.readStatus() & 0x02, 0);
    Wd1773 none = wdReady(false);
    // Ten cycles into a revolution, where a disk would show the index bit.
    none.runUntil(3 * kRev + 10);
    EXPECT_EQ(none.readStatus() & 0x82, 0x80) << "no disk, no index";
}

TEST(Wd1773Registers, RequestsInterruptsAndWriteRules)
{
    // Read address: the last byte still waits when the command ends.
    Wd1773 w = wdReady();
    // Read address delivers six bytes. Taking five leaves the sixth pending, so the command can
    // finish with its data request still up.
    wdCommandAt(w, kRev, 0xC0);
    int taken = 0;
    uint64_t at = kRev;
    while (taken < 5 && at < 3 * kRev) {
        w.runUntil(at += 64);
        if (w.drq) {
            w.readData();
            ++taken;
        }
    }
    while (!w.drq && at < 3 * kRev)
        w.runUntil(at += 64);
    EXPECT_FALSE(w.intrq);
    const uint8_t st = w.readStatus();
    EXPECT_EQ(st & 0x03, 0x02) << "busy clear, data request set";
    // Taking the pending byte releases the interrupt, which was held back although busy had
    // already cleared.
    w.readData();
    EXPECT_TRUE(w.intrq);

    // Force interrupt 0xD8: intrq 64 cycles later, kept over status reads until the next command.
    const uint64_t f = w.now + 1000;
    wdCommandAt(w, f, 0xD8);
    w.runUntil(f + 63);
    EXPECT_FALSE(w.intrq);
    w.runUntil(f + 64);
    EXPECT_TRUE(w.intrq);
    w.readStatus();
    w.readStatus();
    EXPECT_TRUE(w.intrq);
    // Writing any new command would do here; a restore drops the held interrupt at once, and the
    // wait below lets it finish so that the next case starts idle.
    w.writeCommand(0x03);
    EXPECT_FALSE(w.intrq);
    w.runUntil(w.now + 2 * 240000 + 1000);

    // Force interrupt 0xD4 while idle: intrq at the next index pulse.
    const uint64_t nextIndex = (w.now / kRev + 1) * kRev;
    w.writeCommand(0xD4);
    w.runUntil(nextIndex - 1);
    w.readStatus();
    EXPECT_FALSE(w.intrq);
    w.runUntil(nextIndex);
    EXPECT_TRUE(w.intrq);

    // Register writes take 64 cycles: the first of two track writes holds, the last sector write.
    w.writeTrackRegister(0x11);
    w.writeTrackRegister(0x22);
    w.writeSectorRegister(0x33);
    w.writeSectorRegister(0x44);
    w.runUntil(w.now + 63);
    EXPECT_EQ(w.track, 0);
    w.runUntil(w.now + 1);
    EXPECT_EQ(w.track, 0x11);
    EXPECT_EQ(w.sector, 0x44);

    // A command waiting to start gives way only to a force interrupt.
    w.writeCommand(0x80);
    w.writeCommand(0x00);
    EXPECT_EQ(w.cmdBuffer, 0x80);
    w.writeCommand(0xD0);
    EXPECT_EQ(w.cmdBuffer, 0xD0);
    // The waiting command sits in cmdBuffer and moves to command when its delay ends, 64 cycles
    // for a force interrupt.
    w.runUntil(w.now + 64);
    EXPECT_EQ(w.command, 0xD0);
    EXPECT_FALSE(w.status & 1);
}

TEST(Wd1773Layout, ReadAddressAndReadTrack)
{
    Wd1773 w = wdReady();
    // Moves the head directly and leaves the track register alone, so the 3 found later in the ID
    // and in the sector register must come from the disk side.
    w.cyl = 3;
    w.side = 1;
    wdCommandAt(w, kRev, 0xC0);
    std::vector<uint8_t> id;
    for (uint64_t at = kRev; id.size() < 6 && at < 3 * kRev; at += 64) {
        w.runUntil(at);
        if (w.drq)
            id.push_back(w.readData());
    }
    ASSERT_EQ(id.size(), 6u);
    EXPECT_EQ(id[0], 3);
    EXPECT_EQ(id[1], 1);
    EXPECT_EQ(id[3], 1) << "256-byte sectors";
    EXPECT_EQ(w.sector, 3) << "read address leaves C in the sector register";
    // The CRC covers the three 0xA1 marks and the 0xFE as well as the four ID bytes, starts at
    // 0xFFFF and is stored high byte first.
    const uint8_t marked[8] = {0xA1, 0xA1, 0xA1, 0xFE, id[0], id[1], id[2], id[3]};
    const uint16_t crc = Wd1773::crc16(marked, 8, 0xFFFF);
    EXPECT_EQ(id[4], crc >> 8);
    EXPECT_EQ(id[5], crc & 0xFF);

    // The published check value of CRC-16/CCITT-FALSE, and crcmod over the ID when it is there.
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Wd1773::crc16(check, 9, 0xFFFF), 0x29B1);
    const std::string py = wdCrcPython();
    if (py.empty()) {
        if (testsupport::underCi())
            ADD_FAILURE() << "Python's crcmod is not installed, and CI runs every oracle test";
    } else {
        char cmd[512];
        std::snprintf(cmd, sizeof cmd,
                      "\"%s\" -c \"import crcmod.predefined as p; "
                      "print(p.mkCrcFun('crc-ccitt-false')(bytes([0xA1,0xA1,0xA1,0xFE,%d,%d,%d,%d])))\"",
                      py.c_str(), id[0], id[1], id[2], id[3]);
        FILE* pipe = popen(cmd, "r");
        ASSERT_NE(pipe, nullptr);
        unsigned value = 0;
        EXPECT_EQ(std::fscanf(pipe, "%u", &value), 1);
        pclose(pipe);
        EXPECT_EQ(value, crc);
    }

    // Read track: the whole formatted track from the index on.
    const uint64_t start = 4 * kRev;
    // Issued 5000 cycles early to show that bytes begin at the index pulse. The loop below depends
    // on busy being set as soon as the command is written.
    wdCommandAt(w, start - 5000, 0xE0);
    std::vector<uint8_t> trackBytes;
    for (uint64_t at = start - 5000; at <= 6 * kRev && (w.status & 1); at += 64) {
        w.runUntil(at);
        if (w.drq)
            trackBytes.push_back(w.readData());
    }
    ASSERT_EQ(trackBytes.size(), 6250u);
    EXPECT_FALSE(w.status & 1);
    EXPECT_EQ(w.lostData, 0u);
    for (int i = 0; i < 80; ++i)
        ASSERT_EQ(trackBytes[static_cast<size_t>(i)], 0x4E) << i;
    // After the 80-byte gap come 12 sync bytes, three 0xA1 marks, 0xFE at 15, four ID bytes at 16
    // to 19 and the CRC at 20 and 21.
    EXPECT_EQ(trackBytes[80 + 12], 0xA1);
    EXPECT_EQ(trackBytes[80 + 15], 0xFE);
    // Compares with the CRC from the earlier read address, which met this same ID because it began
    // at the start of a revolution.
    EXPECT_EQ(trackBytes[80 + 20], crc >> 8) << "sector 0's ID CRC";
    EXPECT_EQ(trackBytes[80 + 21], crc & 0xFF);
    // Gap 80, ID field 22, second gap 22, then 16 bytes of sync and marks ending in 0xFB put the
    // first data byte at 140.
    const size_t dataAt = 80 + 22 + 22 + 16;
    // Cylinder 3, side 1 is side number 3 * 2 + 1 = 7, so its first sector is 18 * 7 = 126, at
    // offset 32256.
    const size_t off = 256 * (18 * (3 * 2 + 1));
    EXPECT_EQ(trackBytes[dataAt - 1], 0xFB);
    EXPECT_TRUE(
        std::equal(trackBytes.begin() + dataAt, trackBytes.begin() + dataAt + 256, w.image.begin() + off));
    EXPECT_EQ(trackBytes[6235], 0x4E);
    for (size_t i = 6236; i < 6250; ++i)
        EXPECT_EQ(trackBytes[i], 0x4E);
}

TEST(Wd1773Failures, NoImageOutsideTheFormatAndLostData)
{
    {
        SCOPED_TRACE("no image");
        Wd1773 w = wdReady(false);
        EXPECT_EQ(w.readStatus() & 0x80, 0x80);
        wdCommandAt(w, w.now, 0x80);
        // The command gives up as soon as its 192-cycle start delay ends and raises the interrupt
        // without searching.
        w.runUntil(w.now + 192);
        EXPECT_FALSE(w.status & 1);
        EXPECT_TRUE(w.intrq);
        EXPECT_EQ(w.readStatus() & 0x78, 0) << "no error bits";
        w.writeCommand(0xD4);
        w.runUntil(w.now + 3 * kRev);
        EXPECT_FALSE(w.intrq) << "no index pulses without a disk";
        w.writeCommand(0x04); // restore with verify
        w.runUntil(w.now + kRev);
        EXPECT_EQ(w.readStatus() & 0x11, 0x10) << "seek error";
    }
    {
        SCOPED_TRACE("cylinder outside the format");
        Wd1773 w = wdReady();
        w.writeTrackRegister(0);
        w.runUntil(w.now + 64);
        // The seek target is taken from the data register. The image covers cylinders 0 to 79, yet
        // the head still steps to 82; the missing IDs show when a sector is read.
        w.data = 82;
        wdCommandAt(w, w.now, 0x10);
        w.runUntil(w.now + 82 * 240000 + 1000);
        EXPECT_EQ(w.cyl, 82);
        EXPECT_EQ(w.track, 82);
        const uint64_t t = (w.now / kRev + 1) * kRev;
        wdCommandAt(w, t + 1000, 0x80);
        w.runUntil(t + 5 * kRev - 1);
        EXPECT_TRUE(w.status & 1) << "four index pulses seen";
        w.runUntil(t + 5 * kRev);
        EXPECT_TRUE(w.intrq);
        EXPECT_EQ(w.readStatus() & 0x11, 0x10) << "record not found after the fifth";
    }
    {
        SCOPED_TRACE("lost data on read");
        Wd1773 w = wdReady();
        w.writeSectorRegister(0);
        wdCommandAt(w, 2 * kRev - 192, 0x80);
        // Byte 0 is ready at 36096 and still unread when byte 1 arrives 256 cycles later, which
        // counts as one loss and sets status bit 2. The command still runs to its end and then
        // raises the interrupt.
        w.runUntil(2 * kRev + 36096 + 256);
        EXPECT_EQ(w.lostData, 1u);
        EXPECT_EQ(w.status & 0x04, 0x04);
        w.readData();
        w.runUntil(2 * kRev + 36096 + 1024);
        EXPECT_FALSE(w.drq) << "later bytes are not requested again";
        w.runUntil(3 * kRev);
        EXPECT_TRUE(w.intrq);
        EXPECT_EQ(w.readStatus() & 0x05, 0x04);
    }
    {
        SCOPED_TRACE("write whose first byte never came");
        Wd1773 w = wdReady();
        const std::vector<uint8_t> before = w.image;
        w.writeSectorRegister(2);
        wdCommandAt(w, kRev, 0xA0);
        // With no byte supplied, the write ends as lost data before anything reaches the image.
        w.runUntil(3 * kRev);
        EXPECT_EQ(w.readStatus() & 0x05, 0x04);
        EXPECT_FALSE(w.written);
        EXPECT_EQ(w.image, before);
    }
    {
        SCOPED_TRACE("write with a byte missed");
        Wd1773 w = wdReady();
        w.writeSectorRegister(2);
        wdCommandAt(w, kRev, 0xA0);
        int given = 0;
        for (uint64_t at = kRev; (w.status & 1) && at < 3 * kRev; at += 64) {
            w.runUntil(at);
            // After 100 bytes the answer is held back until a poll falls on a multiple of 512
            // cycles, two byte cells. Values count up from 0xC0 in 8 bits, so index 99 holds 0xC0
            // + 99 = 0x23.
            if (w.drq && given != 100) {
                w.writeData(static_cast<uint8_t>(0xC0 + given));
                ++given;
            } else if (w.drq && given == 100 && at % 512 == 0) {
                ++given; // the byte is late: it is lost, and 0 is stored in its place
            }
        }
        // Unlike a missing first byte, a byte missed midway does not cancel the write: the sector
        // counts as written, with the loss shown in status. Sector 2 starts at offset 512.
        EXPECT_TRUE(w.written);
        EXPECT_EQ(w.sectorsWritten, 1u);
        EXPECT_EQ(w.image[512 + 0], 0xC0);
        EXPECT_EQ(w.image[512 + 99], static_cast<uint8_t>(0xC0 + 99));
        EXPECT_GT(w.lostData, 0u);
        EXPECT_EQ(w.readStatus() & 0x05, 0x04);
    }
}

TEST(Wd1773TypeOne, StepsSeeksAndVerify)
{
    struct Case {
        const char* name;
        int32_t cylBefore;
        uint8_t trackBefore, data, command;
        int32_t cylAfter;
        uint8_t trackAfter, errorBits;
    };
    // Bit 4 of a step command updates the track register, and bit 2 asks for a verify. A seek
    // moves by data minus track register: with track 5 and data 9 it steps four times, from
    // cylinder 2 to 6, and the verify then finds cylinder 6 where the register says 9. The
    // repeated step goes out because the restore in wdReady moved that way last.
    const Case cases[] = {
        {"step in, updating the track", 4, 4, 0, 0x50, 5, 5, 0},
        {"step out, updating the track", 4, 4, 0, 0x70, 3, 3, 0},
        {"step in, track kept", 4, 4, 0, 0x40, 5, 4, 0},
        {"step repeats the last direction (out)", 4, 4, 0, 0x30, 3, 3, 0},
        {"step out stops at cylinder 0", 0, 0, 0, 0x60, 0, 0, 0},
        {"seek in with verify", 2, 2, 10, 0x14, 10, 10, 0},
        {"seek out", 10, 10, 3, 0x10, 3, 3, 0},
        {"seek onto its own track", 7, 7, 7, 0x14, 7, 7, 0},
        {"seek verify against a wrong track register", 2, 5, 9, 0x14, 6, 9, 0x10},
        {"restore with verify", 6, 6, 0, 0x04, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wd1773 w = wdReady();
        w.cyl = c.cylBefore;
        w.track = c.trackBefore;
        w.data = c.data;
        w.writeCommand(c.command);
        // Leaves room for the steps plus a verify that fails after several revolutions.
        w.runUntil(w.now + 8 * kRev);
        EXPECT_FALSE(w.status & 1);
        EXPECT_EQ(w.cyl, c.cylAfter);
        EXPECT_EQ(w.track, c.trackAfter);
        EXPECT_TRUE(w.intrq);
        EXPECT_EQ(w.readStatus() & 0x10, c.errorBits);
    }
}

TEST(Wd1773Failures, WriteTrackIsNotCarriedOut)
{
    Wd1773 w = wdReady();
    const std::vector<uint8_t> before = w.image;
    const uint64_t t = w.now;
    w.writeCommand(0xF0);
    // The 192-cycle start delay passes first; the command then stays busy for 580 cycles and ends
    // with status bit 6 set and the image untouched.
    w.runUntil(t + 192 + 579);
    EXPECT_TRUE(w.status & 1);
    w.runUntil(t + 192 + 580);
    EXPECT_FALSE(w.status & 1);
    EXPECT_EQ(w.readStatus() & 0x40, 0x40);
    EXPECT_EQ(w.unsupported, 1u);
    EXPECT_EQ(w.image, before);
}
