/*
 * Checks the node list text format in both directions. Most tests pass text to Reading, which
 * hooks up message capture and then parses into its own Model, so a test can compare the lists,
 * the groups and the exact messages. Other tests write the model back with nodeListText() and read
 * that again, expecting the same text. The last test goes through real files instead, covering the
 * backup copy and writes that fail.
 */
#include "em/model/emmodel.h"

#include "base/files.h"

#include "base/testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace z20em;
namespace fs = std::filesystem;

using testsupport::TempDir;

namespace {

// Parses one text into a fresh model and keeps what the reader reported, in order. The reporter
// lambda captures this, so an object must stay where it was constructed: a copy or a move would
// leave the callback adding to the old object's msgs.
struct Reading {
    Model m;
    std::vector<std::string> msgs;
    explicit Reading(const std::string& text)
    {
        // Set before the parse, because messages raised while reading would otherwise miss this
        // callback and msgs would stay empty.
        m.reporter = [this](const char* s) { msgs.emplace_back(s); };
        m.readNodeListText(text);
    }
};

// A circuit that touches every record kind the writer emits.
const char* kFull = R"(Rail "Supply" "T" 24
End Rail

Rail "Ground" "G" 0
End Rail

Switch "Start" 1
  SoundOn 3
  Contact "K1" "c" "no" "nc"
  End Contact
End Switch

Motor "Main" "m1" "m2" 24 50 10 90
  SoundOff 4
  Cam "Cam1" "10-20, 30-31"
    Contact "CK" "c" "no" "nc"
    End Contact
  End Cam
  Wiper "W" 4 10
  End Wiper
End Motor

Lamp "L1" "A" "B" 24 100
End Lamp

Relay "R1" "1" "2" 24 200
  Contact "RK" "c" "no" "nc"
  End Contact
End Relay

Meter "M1" "1" "2" 24 300
End Meter

Bell "B1" "1" "2" 24 20
End Bell

Solenoid "S1" "1" "2" 24 60
End Solenoid

Fuse "F1" "1" "2" 5
End Fuse

Hopper "H"
  Motor "HM" "1" "2" 24 10 30
  End Motor
  Contact "HK" "c" "no" "nc"
  End Contact
End Hopper

Stepper "St" 10 1
  Solenoid "Up" "1" "2" 24 50 0
  End Solenoid
  Solenoid "Down" "1" "2" 24 50 1
  End Solenoid
  Contact "SK" "c" "no" "nc"
  End Contact
  Wiper "SW"
  End Wiper
End Stepper

CreditCounter "CC" 99 0
  Solenoid "Add" "1" "2" 24 50 0
  End Solenoid
End CreditCounter

ReelMech "RM"
  Motor "RMM" "1" "2" 24 10 30 -1
  End Motor
  ReelMotor "RMot" "1" "2" "3" 24 10 30
  End ReelMotor
  Reel "R1" 20
    Solenoid "Stop" "1" "2" 24 50
    End Solenoid
    ReelWiper "RW" 4
      WiperContact "WC0"
      End WiperContact
      WiperContact "WC1"
      End WiperContact
    End ReelWiper
  End Reel
End ReelMech

Capacitor "C1" "1" "2" 470
End Capacitor

Resistor "Rs" "1" "2" 33
End Resistor

Diode "D1" "1" "2"
End Diode

Connections 5
  Node "Supply.T" Rail
  Node "Start.K1.c" Switch.Contact
End Connections

Connections 0
  Node "Start.K1.no" Switch.Contact
  Node "L1.A" Lamp
End Connections

Connections 0
  Node "Ground.G" Rail
  Node "L1.B" Lamp
End Connections

)";

// Builds the line ends the writer uses from a literal with bare line feeds. It does not look for
// an existing carriage return, so text that already has "\r\n" would come out with "\r\r\n".
std::string crlf(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    return out;
}

} // namespace

// Ties each count and index to the records in kFull, so a record added there needs its numbers
// changed here. The casts are unchecked: an entry has to be of the kind its list implies.
TEST(EmNodeList, ReadsEveryRecordKind)
{
    Reading r(kFull);
    // front() is evaluated just when the expectation fails, and then msgs has at least one entry,
    // so the empty vector of a passing run is not touched.
    EXPECT_TRUE(r.msgs.empty()) << r.msgs.front();
    const Model& m = r.m;
    EXPECT_EQ(m.lists[LRails].size(), 2u);
    EXPECT_EQ(m.lists[LSwitches].size(), 1u);
    EXPECT_EQ(m.lists[LMotors].size(), 2u); // Main and the hopper's motor
    // The motor and the reel motor inside the ReelMech block make two; they are kept apart from
    // the plain motors counted above.
    EXPECT_EQ(m.lists[LMechMotors].size(), 2u);
    EXPECT_EQ(m.lists[LRelays].size(), 1u);
    EXPECT_EQ(m.lists[LLamps].size(), 1u);
    EXPECT_EQ(m.lists[LMeters].size(), 1u);
    EXPECT_EQ(m.lists[LBells].size(), 1u);
    // kFull has five Solenoid records, but those inside the stepper, the credit counter and the
    // reel do not count here. S1 alone stands at the top level.
    EXPECT_EQ(m.lists[LSolenoids].size(), 1u);
    EXPECT_EQ(m.lists[LPassives].size(), 3u);
    // K1, CK, RK, HK and SK make five, whatever block they sit in. The two WiperContact records
    // are not part of this count.
    EXPECT_EQ(m.lists[LContacts].size(), 5u);
    EXPECT_EQ(m.groups.size(), 3u);
    EXPECT_EQ(m.groups[0]->colour, 5);
    EXPECT_EQ(m.groups[0]->members[0]->fullName(), "Supply.T");

    auto* sw = static_cast<Switch*>(m.lists[LSwitches][0]);
    EXPECT_EQ(sw->inverted, 1);
    EXPECT_EQ(sw->onSnd.index, 3);
    auto* mainMotor = static_cast<Motor*>(m.lists[LMotors][0]);
    EXPECT_EQ(mainMotor->initial, 90);
    EXPECT_EQ(mainMotor->offSnd.index, 4);
    ASSERT_EQ(mainMotor->cams.size(), 1u);
    auto* cam = static_cast<Cam*>(mainMotor->cams[0]);
    EXPECT_EQ(formatCamProfile(cam->profile.data()), "10-20, 30-31");
    auto* st = static_cast<Stepper*>(m.lists[LSteppers][0]);
    ASSERT_EQ(st->solenoids.size(), 2u);
    EXPECT_EQ(st->solenoids[1]->inverted, 1);
    ASSERT_EQ(st->wipers.size(), 1u);
    // The wiper record in the stepper carries no stud count of its own; the 10 comes from the
    // first number of the Stepper record.
    EXPECT_EQ(static_cast<WiperBase*>(st->wipers[0])->studs, 10);
    auto* mechMotor = static_cast<Motor*>(m.lists[LMechMotors][0]);
    EXPECT_EQ(mechMotor->dir, -1);
    auto* reel = static_cast<Reel*>(m.lists[LReels][0]);
    auto* rw = static_cast<ReelWiper*>(reel->wipers[0]);
    // The reel wiper's single number, 4, lands in half, while studs is taken from the 20 stops of
    // the enclosing reel.
    EXPECT_EQ(rw->studs, 20);
    EXPECT_EQ(rw->half, 4);
    EXPECT_EQ(rw->contactList.size(), 2u);
    // A wiper contact's stud is its position within the reel wiper, counted from 0, so the second
    // record gets 1. Changing the order of these records changes the wiring.
    EXPECT_EQ(static_cast<WiperContact*>(rw->contactList[1])->stud, 1);
}

// Compares whole texts, so kFull must keep the writer's own record order, spacing and trailing
// blank line. The text is then read and written once more, which also shows that the reader
// accepts CRLF line ends without a message.
TEST(EmNodeList, WriteThenReadGivesTheSameCircuit)
{
    Reading first(kFull);
    std::string text = first.m.nodeListText();
    // The writer's own output is the canonical form: CRLF line ends, two-space indents.
    EXPECT_EQ(text, crlf(kFull));
    Reading second(text);
    EXPECT_TRUE(second.msgs.empty());
    EXPECT_EQ(second.m.nodeListText(), text);
    // An ASSERT, not an EXPECT, because the loop uses one index for both lists and would run past
    // the shorter one if the sizes differed.
    ASSERT_EQ(second.m.lists[LAll].size(), first.m.lists[LAll].size());
    for (size_t i = 0; i < first.m.lists[LAll].size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(second.m.lists[LAll][i]->fullName(), first.m.lists[LAll][i]->fullName());
        EXPECT_EQ(second.m.lists[LAll][i]->type, first.m.lists[LAll][i]->type);
    }
}

// Each case compares the complete message list, so an extra, missing or reordered message fails
// it. An empty list means that the text has to be read in silence.
TEST(EmNodeList, ReaderMessages)
{
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> msgs;
    };
    // Position matters: Bogus ahead of a record is reported, but as the last word of the text it
    // is not. After None the quoted argument is judged as a type too, giving two messages. A reel
    // count of 2333333333333 shows up as 2147483647, the largest int, before the range check
    // replaces it with 0.
    const Case cases[] = {
        {"stray keyword", "Bogus\nRail \"A\" \"T\" 5\nEnd Rail\n", {"Invalid Type Bogus"}},
        {"None keyword",
         "None \"x\"\nRail \"A\" \"T\" 5\nEnd Rail\n",
         {"Invalid Type None", "Invalid Type \"x\""}},
        {"end without start", "End Rail\nRail \"A\" \"T\" 5\nEnd Rail", {"End Rail without start!!"}},
        {"mismatched end",
         "Switch \"S\" 0\nEnd Lamp\nEnd Switch\nLamp \"L\" \"a\" \"b\" 1 1\nEnd Lamp",
         {"End Lamp for start Switch !!"}},
        {"unknown node", "Connections 0\n  Node \"X.Y\" Lamp\nEnd Connections\n", {"Cannot find node X.Y!"}},
        {"node outside connections",
         "Rail \"A\" \"T\" 5\nEnd Rail\nNode \"A.T\" Rail\n",
         {"Bad connection list for A.T!"}},
        {"end of file inside a block", "Switch \"S\" 0\n  Contact \"K\" \"c\" \"no\" \"nc\"\n", {}},
        {"bare End at the end", "Rail \"A\" \"T\" 5\nEnd Rail\nEnd", {}},
        {"stray keyword at the end", "Rail \"A\" \"T\" 5\nEnd Rail\nBogus", {}},
        {"Counter reads as Meter", "Counter \"C\" \"a\" \"b\" 24 10\nEnd Counter\n", {}},
        {"wiper with more studs than degrees",
         "Motor \"M\" \"1\" \"2\" 24 50 10 90\n  Wiper \"W\" 2147483647 0\n  End Wiper\nEnd Motor\n",
         {"Wiper W: 2147483647 studs is out of range; 0 used"}},
        {"wiper with a negative stud count",
         "Motor \"M\" \"1\" \"2\" 24 50 10 90\n  Wiper \"W\" -3 0\n  End Wiper\nEnd Motor\n",
         {"Wiper W: -3 studs is out of range; 0 used"}},
        {"stepper wiper with more studs than degrees",
         "Stepper \"St\" 2147483647 0\n  Wiper \"SW\"\n  End Wiper\nEnd Stepper\n",
         {"Wiper SW: 2147483647 studs is out of range; 0 used"}},
        // A reel wiper takes a stud per stop of its reel: an unbounded count took minutes to map.
        {"reel with more stops than degrees",
         "ReelMech \"M\"\n  Reel \"R\" 2333333333333\n    ReelWiper \"RW\" 4\n    End ReelWiper\n  End Reel\n"
         "End ReelMech\n",
         {"Reel R: 2147483647 stops is out of range; 0 used"}},
        {"reel with a negative stop count",
         "ReelMech \"M\"\n  Reel \"R\" -1\n  End Reel\nEnd ReelMech\n",
         {"Reel R: -1 stops is out of range; 0 used"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reading r(c.text);
        EXPECT_EQ(r.msgs, c.msgs);
    }
}

// Covers which open block a record attaches to and what happens when a name is repeated. Each part
// reads its own text, so nothing carries over between them.
TEST(EmNodeList, ContextRules)
{
    // With a relay and a switch both open, the contact goes to the relay.
    Reading r1(
        "Switch \"S\" 0\nRelay \"R\" \"1\" \"2\" 24 10\n  Contact \"K\" \"c\" \"no\" \"nc\"\n  End Contact\n"
        "End Relay\nEnd Switch\n");
    auto* relay = static_cast<Relay*>(r1.m.lists[LRelays][0]);
    EXPECT_EQ(relay->contacts.size(), 1u);
    EXPECT_TRUE(static_cast<Switch*>(r1.m.lists[LSwitches][0])->contacts.empty());

    // A contact with no owner builds nothing; its End still matches.
    Reading r2("Contact \"K\" \"c\" \"no\" \"nc\"\nEnd Contact\n");
    EXPECT_TRUE(r2.m.lists[LAll].empty());
    EXPECT_TRUE(r2.msgs.empty());

    // SoundOn with 60 keeps the number; -1 means none.
    Reading r3("Lamp \"L\" \"a\" \"b\" 24 10\n  SoundOn 60\n  SoundOff -1\nEnd Lamp\n");
    EXPECT_EQ(r3.m.lists[LLamps][0]->onSnd.index, 60);
    EXPECT_EQ(r3.m.lists[LLamps][0]->offSnd.index, -1);

    // A terminal named twice stays in one group (the latest).
    Reading r4("Lamp \"L\" \"a\" \"b\" 24 10\nEnd Lamp\nConnections 0\n  Node \"L.a\" Lamp\nEnd Connections\n"
               "Connections 0\n  Node \"L.a\" Lamp\n  Node \"L.a\" Lamp\nEnd Connections\n");
    // Both Connections blocks yield a group even though they name the same terminal. The second
    // block takes the terminal away from the first, leaving that group empty, and the repeated
    // name inside the second block adds no second member.
    ASSERT_EQ(r4.m.groups.size(), 2u);
    EXPECT_TRUE(r4.m.groups[0]->members.empty());
    EXPECT_EQ(r4.m.groups[1]->members.size(), 1u);
    // Removing the lamp takes its terminal out of the last group that has a member. The group
    // count drops from two to one; which group is left is not checked.
    r4.m.removeNode(r4.m.lists[LLamps][0]);
    EXPECT_EQ(r4.m.groups.size(), 1u);

    // An empty cam profile written as "" reads back as a clear cam without messages.
    Reading r5("Motor \"M\" \"1\" \"2\" 24 10 10 0\n  Cam \"C\" \"\"\n  End Cam\nEnd Motor\n");
    EXPECT_TRUE(r5.msgs.empty());
    ASSERT_EQ(static_cast<Motor*>(r5.m.lists[LMotors][0])->cams.size(), 1u);
}

// Runs damaged texts through read, reset, energise, write and read again. The comparison is
// between the two written texts and not with the input, since the reader may drop or adjust parts
// of a bad text.
TEST(EmNodeList, BadInputNeverCrashes)
{
    // Opens 100000 blocks and closes none. A reader, or a writer, that recursed once per open
    // block would need 100000 levels of stack here.
    std::string nested;
    for (int i = 0; i < 100000; ++i)
        nested += "Switch \"S\" 0\n";
    const std::string cases[] = {
        "Motor \"M\" \"1\" \"2\"\nEnd Motor",
        "Rail \"" + std::string(5000, 'x') + "\" \"T\" 24\nEnd Rail",
        "Rail \"A\" \"T\" 99999999999999999999\nEnd Rail",
        "Stepper \"S\" -5 0\n  Wiper \"W\"\n  End Wiper\nEnd Stepper",
        "ReelMech \"R\"\n  Reel \"r\" -3\n    ReelWiper \"w\" 2\n      WiperContact \"c\"\n",
        "Rail \"unterminated\n",
        std::string(300, 'K'),
        nested,
    };
    // Whatever part of a bad text is kept, the model runs and writes it out as a node list that
    // reads back to the same text.
    for (const auto& text : cases) {
        // Trimmed because the nested case alone is 100000 times 13 characters, which would flood a
        // failure report.
        SCOPED_TRACE(text.substr(0, 40));
        Reading r(text);
        r.m.reset();
        r.m.energise();
        const std::string written = r.m.nodeListText();
        Reading again(written);
        EXPECT_EQ(again.m.nodeListText(), written);
    }
}

// Follows one path through its states: no file, first write, replacement, then writes that must
// fail. The steps depend on each other, since the backup checked later is the file left by the
// first write.
TEST(EmNodeList, FilesAreReplacedSafely)
{
    TempDir dir;
    std::string path = dir.file("machine.txt");
    Model m;
    std::vector<std::string> msgs;
    m.reporter = [&](const char* s) { msgs.emplace_back(s); };
    EXPECT_FALSE(m.readNodeList(path));
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0], "Cannot open node list " + path);

    // The returned pointer is dropped on purpose: passing the model to the constructor is enough
    // to enter the node in it, as the text written next shows.
    new Rail(&m, "A", 24, "T");
    ASSERT_TRUE(m.writeNodeList(path));
    EXPECT_FALSE(fs::exists(path + ".bak"));
    new Lamp(&m, "L", 24, 10, "a", "b");
    // The second write finds a file to replace, so the rail-only text moves to the .bak name and
    // the path itself gets the rail and the lamp.
    ASSERT_TRUE(m.writeNodeList(path));
    std::string bak, cur;
    ASSERT_TRUE(vorn::readWholeFile(path + ".bak", bak));
    ASSERT_TRUE(vorn::readWholeFile(path, cur));
    EXPECT_EQ(bak, "Rail \"A\" \"T\" 24\r\nEnd Rail\r\n\r\n");
    EXPECT_EQ(cur, m.nodeListText());

    Model back;
    ASSERT_TRUE(back.readNodeList(path));
    EXPECT_EQ(back.lists[LAll].size(), 2u);

    // A folder that cannot be written keeps the old file and reports failure.
    if (::geteuid() != 0) {
        // Read and execute rights still let the old file be opened, but no entry can be created or
        // renamed in the folder. Root is left out because it bypasses these permission bits and
        // the write would succeed.
        fs::permissions(fs::path(dir.path()), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(m.writeNodeList(path));
        // Restored ahead of the ASSERT below, which leaves the function on failure and would
        // otherwise leave the folder read-only.
        fs::permissions(fs::path(dir.path()), fs::perms::owner_all);
        ASSERT_TRUE(vorn::readWholeFile(path, cur));
        EXPECT_EQ(cur, m.nodeListText());
    }
    // A missing parent folder counts as a failure; the writer is expected to return false and not
    // to create the folder.
    EXPECT_FALSE(m.writeNodeList((fs::path(dir.path()) / "missing" / "x.txt").string()));
}
