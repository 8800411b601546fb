// Layout header tags and .pac template files, hostile ones included.
#include "hardware/tests/pacfixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include <string>

namespace {

// Writes the bytes as they are, without text mode, so line ends and nul bytes reach the reader
// unchanged. The file is closed when the function returns.
std::string pacWrite(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    const QString path = dir.filePath(QString::fromUtf8(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path.toStdString();
}

// A file that cannot be opened reads as empty, which then fails the comparison with the expected
// contents.
QByteArray pacRead(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One entry for each way of using the fields: two lamps, a pulse count in value2, a coin count in
// value, a key, and a triac with a count.
void fillSample(PacIo& pac)
{
    pac.addEntry(pacEntry(1, PacKind::Lamp, 5, 6, 0, "Start lamp"));
    pac.addEntry(pacEntry(2, PacKind::Meter, 3, 2, 0, "Cash in"));
    pac.addEntry(pacEntry(3, PacKind::Hopper1, 4, 0, 0, "Hopper motor"));
    pac.addEntry(pacEntry(4, PacKind::HopperOpto1, 0, 0, 219, "Opto"));
    pac.addEntry(pacEntry(5, PacKind::TriacHopper2, 5, 3, 0, "Triac hopper"));
}

// The list is spread over three blocks that are matched by index: 16 bytes an entry for output,
// kind and both values, 21 for the label and 4 for the key. All three are needed to get an entry
// back whole.
TEST(PacFiles, TagsRoundTrip)
{
    PacIo a;
    fillSample(a);
    const auto e147 = a.entryTagBytes(), e148 = a.labelTagBytes(), e149 = a.keyTagBytes();
    EXPECT_EQ(e147.size(), 5u * 16);
    EXPECT_EQ(e148.size(), 5u * 21);
    EXPECT_EQ(e149.size(), 5u * 4);
    PacIo b;
    b.applyEntryTag(e147);
    b.applyLabelTag(e148);
    b.applyKeyTag(e149);
    const auto x = a.entries(), y = b.entries();
    ASSERT_EQ(x.size(), y.size());
    for (size_t i = 0; i < x.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(x[i].output, y[i].output);
        EXPECT_EQ(x[i].kind, y[i].kind);
        EXPECT_EQ(x[i].value, y[i].value);
        EXPECT_EQ(x[i].value2, y[i].value2);
        EXPECT_EQ(x[i].key, y[i].key);
        EXPECT_STREQ(x[i].label, y[i].label);
    }
}

TEST(PacFiles, EntryTagAloneKeepsTheTemplatesLabelsAndKeys)
{
    QTemporaryDir dir;
    // The fields of a line are output, quoted label, kind, value, value2 and key.
    pacWrite(dir, "template.pac", "1 \"Win\" 1 0 0 65\r\n2 \"Coin\" 2 0 0 0\r\n");
    PacFixture f;
    const std::string folder = dir.path().toStdString() + "/";
    f.pac.resetForLayout(folder);
    ASSERT_EQ(f.pac.entryCount(), 2);
    PacIo layout;
    layout.addEntry(pacEntry(1, PacKind::Lamp, 8));
    layout.addEntry(pacEntry(2, PacKind::Triac, 3));
    layout.addEntry(pacEntry(3, PacKind::AlwaysOn));
    // The entry block replaces output, kind and values by position and leaves label and key of the
    // same position alone. The third entry has no counterpart in the template and so no label.
    f.pac.applyEntryTag(layout.entryTagBytes());
    f.pac.rebuildOutputMap();
    ASSERT_EQ(f.pac.entryCount(), 3);
    EXPECT_STREQ(f.pac.outputEntry(0).label, "Win");
    EXPECT_EQ(f.pac.outputEntry(0).key, 65);
    EXPECT_EQ(f.pac.outputEntry(0).value, 8);
    EXPECT_STREQ(f.pac.outputEntry(1).label, "Coin");
    EXPECT_STREQ(f.pac.outputEntry(2).label, "");
    EXPECT_TRUE(f.pac.lampMapped(7));
    // The triac's value 3 is source 625.
    EXPECT_TRUE(f.pac.lampMapped(625));
}

TEST(PacFiles, EntryTagTakesWholeRecordsAndAtMost256)
{
    PacFixture f;
    // 41 bytes are two whole records and 9 bytes over, which are dropped. The second record is all
    // zero and still counts as an entry.
    std::vector<uint8_t> bytes(16 * 2 + 9, 0);
    bytes[0] = 7;
    bytes[4] = uint8_t(PacKind::AlwaysOn);
    f.pac.applyEntryTag(bytes);
    EXPECT_EQ(f.pac.entryCount(), 2);
    EXPECT_EQ(f.pac.outputEntry(0).output, 7);

    std::vector<uint8_t> big(16 * 300, 0);
    f.pac.applyEntryTag(big);
    EXPECT_EQ(f.pac.entryCount(), 256);
    f.pac.applyLabelTag(std::vector<uint8_t>(21 * 300, 'x'));
    f.pac.applyKeyTag(std::vector<uint8_t>(4 * 300, 1));
    EXPECT_EQ(f.pac.entryCount(), 256);
    // One message for each of the three blocks that is longer than 256 records.
    EXPECT_EQ(f.lines().size(), 3u);
    // The stored key has four bytes of 1, but a key keeps 16 bits, which leaves 0x0101.
    EXPECT_EQ(f.pac.outputEntry(255).key, 0x0101);
}

// The blocks may arrive in any order. Labels are therefore stored even where the list has no entry
// yet, without raising the count, and show up once the entry block brings the count past them.
// Offset 21 is the second label and offset 16 the second record's output.
TEST(PacFiles, LabelAndKeyTagsReachPastTheCount)
{
    PacIo pac;
    std::vector<uint8_t> labels(21 * 2, 0);
    std::memcpy(labels.data() + 21, "second", 6);
    pac.applyLabelTag(labels);
    EXPECT_EQ(pac.entryCount(), 0);
    std::vector<uint8_t> entries(32, 0);
    entries[16] = 9;
    pac.applyEntryTag(entries);
    EXPECT_STREQ(pac.outputEntry(1).label, "second");
    EXPECT_EQ(pac.outputEntry(1).output, 9);
}

TEST(PacFiles, PacRoundTripKeepsWhatBelongsToTheCabinet)
{
    QTemporaryDir dir;
    PacIo a;
    fillSample(a);
    const std::string path = dir.filePath("cab.pac").toStdString();
    ASSERT_TRUE(a.writePac(path));
    EXPECT_EQ(pacRead(path).left(21), QByteArray("1 \"Start lamp\" 1 0 0 "));
    PacIo b;
    ASSERT_TRUE(b.readPac(path));
    const auto x = a.entries(), y = b.entries();
    ASSERT_EQ(y.size(), x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(y[i].output, x[i].output);
        EXPECT_EQ(y[i].kind, x[i].kind);
        EXPECT_EQ(y[i].key, x[i].key);
        EXPECT_STREQ(y[i].label, x[i].label);
    }
    // Which numbers a file carries depends on the kind: lamps 5 and 6 were written as 0 and 0,
    // while counts of pulses and coins are kept.
    EXPECT_EQ(y[0].value, 0) << "lamp numbers are not stored";
    EXPECT_EQ(y[0].value2, 0);
    EXPECT_EQ(y[1].value2, 2) << "pulse counts are";
    EXPECT_EQ(y[2].value, 4) << "hopper counts are";
    EXPECT_EQ(y[4].value2, 3);
}

TEST(PacFiles, PacLinesForPresentOutputs)
{
    QTemporaryDir dir;
    PacIo pac;
    pac.addEntry(pacEntry(2, PacKind::Lamp, 7, 8, 66, "old"));
    pac.addEntry(pacEntry(3, PacKind::Triac, 4, 0, 0, "triac"));
    // The lines are out of order on purpose: the result has to be sorted by output whatever the
    // order in the file.
    const std::string path = pacWrite(dir, "t.pac", "3 \"Meter\" 3 0 4 0\r\n2 \"Lamp\" 1 9 5 0\r\n");
    ASSERT_TRUE(pac.readPac(path));
    const auto list = pac.entries();
    ASSERT_EQ(list.size(), 3u);
    // The meter line put a copy of output 3's entry before it and made that the meter.
    EXPECT_EQ(list[1].output, 3);
    EXPECT_EQ(list[1].kind, int(PacKind::Meter));
    EXPECT_EQ(list[1].value2, 4);
    EXPECT_EQ(list[1].value, 4) << "the copied triac number stays";
    EXPECT_STREQ(list[1].label, "Meter");
    EXPECT_EQ(list[2].kind, int(PacKind::Triac));
    // The lamp line changed output 2's entry in place and kept its key and lamp.
    EXPECT_EQ(list[0].kind, int(PacKind::Lamp));
    EXPECT_EQ(list[0].value, 7);
    // The line offers lamp 9, second number 5 and key 0. Only the 5 is taken over; the 9 is
    // ignored and the 0 does not wipe the key.
    EXPECT_EQ(list[0].value2, 5);
    EXPECT_EQ(list[0].key, 66);
    EXPECT_STREQ(list[0].label, "Lamp");
}

// In the two counts, -1 means that the number is not checked.
struct HostileCase {
    const char* name;
    QByteArray bytes;
    int entries;
    int messages;
};

TEST(PacFiles, HostileFilesLoadWhatIsWhole)
{
    // Outputs 1 to 100 come up twice, and a repeated meter line adds another entry instead of
    // changing the first, so the 300 lines do run into the limit of 256.
    QByteArray many;
    for (int i = 0; i < 300; ++i)
        many += QByteArray::number(1 + i % 200) + " \"x\" 3 0 2 0\n";
    QByteArray binary;
    // 37 is odd, so the pattern goes through all 256 byte values, line ends, quotes and nul
    // included.
    for (int i = 0; i < 2000; ++i)
        binary += char((i * 37) & 0xFF);
    // Each refused line costs one message, an empty line none, and the last line counts without a
    // line end. Lines after a refused one are still read. The length 17 is given because the text
    // has a nul inside, where the plain constructor would stop.
    const HostileCase cases[] = {
        {"empty label", "1 \"\" 11 0 0 0\r\n2 \"b\" 11 0 0 0\r\n", 2, 0},
        {"quote in a label", "1 \"a\"b\" 11 0 0 0\r\n2 \"ok\" 11 0 0 0\r\n", 1, 1},
        {"garbage lines", "hello\r\n\r\n5 \"no end 1 0 0 0\r\n3 \"c\" 11 0 0 0", 1, 2},
        {"numbers out of range",
         "0 \"a\" 1 0 0 0\n300 \"b\" 1 0 0 0\n1 \"c\" 15 0 0 0\n1 \"d\" 1 0 0 70000\n"
         "99999999999 \"e\" 1 0 0 0\n",
         0, 5},
        {"long label", "1 \"" + QByteArray(100, 'L') + "\" 11 0 0 0\n", 1, 0},
        {"300 lines", many, 256, 1},
        {"binary", binary, -1, -1},
        {"nul bytes", QByteArray("1 \"a\0b\" 11 0 0 0\n", 17), 1, 0},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        PacFixture f;
        const std::string path = pacWrite(dir, "h.pac", c.bytes);
        f.pac.readPac(path);
        if (c.entries >= 0)
            EXPECT_EQ(f.pac.entryCount(), c.entries);
        if (c.messages >= 0)
            EXPECT_EQ(int(f.lines().size()), c.messages);
        EXPECT_LE(f.pac.entryCount(), 256);
        for (const PacAssignment& e : f.pac.entries()) {
            EXPECT_GE(e.output, 1);
            EXPECT_LE(e.output, 256);
            // A label has up to 21 characters and its end mark at index 21, which has to hold for
            // the 100-character label too.
            EXPECT_EQ(e.label[21], 0);
        }
    }
}

TEST(PacFiles, GarbageLineMessageNamesTheLine)
{
    QTemporaryDir dir;
    PacFixture f;
    f.pac.readPac(pacWrite(dir, "g.pac", "1 \"a\" 11 0 0 0\nnonsense\n"));
    ASSERT_EQ(f.lines().size(), 1u);
    EXPECT_NE(f.lines()[0].find("line 2"), std::string::npos) << f.lines()[0];
}

TEST(PacFiles, WritePacTurnsQuotesAndReplacesAtomically)
{
    QTemporaryDir dir;
    PacFixture f;
    // A double quote ends the label in the file, so quotes inside it are written as single ones.
    // The label read back therefore differs from the one in memory.
    f.pac.addEntry(pacEntry(1, PacKind::AlwaysOn, 0, 0, 0, "say \"hi\""));
    const std::string path = pacWrite(dir, "q.pac", "old contents\n");
    ASSERT_TRUE(f.pac.writePac(path));
    EXPECT_EQ(pacRead(path), QByteArray("1 \"say 'hi'\" 11 0 0 0\r\n"));
    PacIo back;
    ASSERT_TRUE(back.readPac(path));
    EXPECT_STREQ(back.outputEntry(0).label, "say 'hi'");
    // Nothing written where no file can be: the call says so.
    EXPECT_FALSE(f.pac.writePac(dir.path().toStdString()));
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
    // Both failures, a folder in place of the file and a folder that does not exist, return false
    // and log one line each.
    EXPECT_FALSE(f.pac.writePac(dir.filePath("no/such/folder/x.pac").toStdString()));
    EXPECT_EQ(f.lines().size(), 2u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"q.pac"}) << "no temporary left";
}

TEST(PacFiles, AShortWriteLeavesTheOldTemplateWhole)
{
    QTemporaryDir dir;
    PacFixture f;
    f.pac.addEntry(pacEntry(1, PacKind::AlwaysOn, 0, 0, 0, "a label long enough"));
    const std::string path = pacWrite(dir, "full.pac", "old contents\n");
    // A file size limit fails the write part way, as a full disk does.
    struct rlimit was {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
    struct rlimit tight = was;
    // 8 bytes are fewer than the one line to be written. Only the soft limit is lowered, so it can
    // be raised again afterwards.
    tight.rlim_cur = 8;
    // Going over the limit raises SIGXFSZ, which ends the process by default; when it is ignored
    // the write reports an error instead.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    // The result is kept and checked later, so the limit is lifted before a failed check could
    // write any output of its own.
    const bool written = f.pac.writePac(path);
    ::setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(written);
    EXPECT_EQ(pacRead(path), QByteArray("old contents\n"));
    EXPECT_TRUE(f.logged("Template not saved: " + path));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"full.pac"}) << "no temporary left";
}

TEST(PacFiles, MissingFilesAndTemplates)
{
    QTemporaryDir dir;
    PacFixture f;
    EXPECT_FALSE(f.pac.readPac(dir.filePath("none.pac").toStdString()));
    const std::string folder = dir.path().toStdString() + "/";
    f.pac.addEntry(pacEntry(1, PacKind::AlwaysOn));
    // Starting a layout empties the list first, so the old entry goes even though there is no
    // template to take its place.
    f.pac.resetForLayout(folder);
    EXPECT_EQ(f.pac.entryCount(), 0) << "no template is no error";
    EXPECT_TRUE(f.lines().empty());
    pacWrite(dir, "template.pac", "4 \"t\" 11 0 0 0\n");
    // reloadTemplate only fills an empty list. It leaves this entry alone and reads the file once
    // resetEntries(true) has emptied the list.
    f.pac.addEntry(pacEntry(1, PacKind::AlwaysOff));
    f.pac.reloadTemplate(folder);
    EXPECT_EQ(f.pac.entryCount(), 1) << "a list that has entries keeps them";
    f.pac.resetEntries(true);
    f.pac.reloadTemplate(folder);
    ASSERT_EQ(f.pac.entryCount(), 1);
    EXPECT_EQ(f.pac.outputEntry(0).output, 4);
    // Kind 11 is always on and output 4 is bit 3, so the lit bit shows that the map was rebuilt
    // without a call from here.
    EXPECT_EQ(f.pac.group(0, 0).lamp, 1 << 3) << "reloading rebuilds";
}

} // namespace
