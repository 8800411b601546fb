// The per-platform panel table: its 22 rows as the platforms have them, the lookup by exact System
// name, the button captions, one table for every thread, and a row placed on a new layout.
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/techpanel.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// One row as text: system | type width x height #number reversed | buttons | S Door, C Door,
// Refill, Test ("-" for none).
std::string panelRowText(const techpanel::Panel& p)
{
    // The R follows the display number only when the display is reversed, as in "25 272x30 #1 R |"
    // for MPU5.
    std::string out = p.name + " | " + std::to_string(p.displayType) + " " + std::to_string(p.displayWidth) +
                      "x" + std::to_string(p.displayHeight) + " #" + std::to_string(p.displayNumber) +
                      (p.displayReversed ? " R" : "") + " |";
    // Each button is followed by a comma, the last one too, which is why the expected lists end in
    // ", |". A button without a caption shows its number alone.
    for (const techpanel::PanelButton& b : p.buttons)
        out += " " + std::to_string(b.switchNumber) + (b.label.empty() ? "" : " \"" + b.label + "\"") + ",";
    out += " |";
    // The four keys stand in a fixed order, so a dash keeps its place. The test is against
    // kNoSwitch and not against zero, as zero is a usable switch number: MPU3 has its Cancel
    // button there.
    for (int key : {p.doorSwitch, p.cashDoorSwitch, p.refillSwitch, p.testSwitch})
        out += key == techpanel::Panel::kNoSwitch ? " -" : " " + std::to_string(key);
    return out;
}

} // namespace

TEST(PlatformPanelTable, RowsAsThePlatformsHaveThem)
{
    // The order of the rows counts as well as their text, since the lookup test names rows by
    // index. The MPU4 row, for example, reads: display type 25 of 272 x 30, number 0, not
    // reversed; nine buttons, of which 28, 29, 30 and 47 have no caption; C Door on switch 38 and
    // no other key. A platform added to the table needs its row here at the same place.
    const char* const expected[] = {
        R"(MPU4 | 25 272x30 #0 | 24 "Cancel", 25 "Hold 25", 26 "Hold 26", 27 "Hold 27", 28, 29, 30, 31 "Start", 47, | - 38 - -)",
        R"(SCORPION4 | 19 323x27 #0 | 8 "Cancel", 9, 10, 11, 12, 16 "Exchange", 18 "Start", | - - - -)",
        R"(MPU5 | 25 272x30 #1 R | 32 "Start", 33, 34, 35, 36 "Hold 36", 37 "Hold 37", 38, 39 "Cancel", | - - - -)",
        R"(SCORPION5 | 26 323x27 #0 | 8 "Cancel", 9 "Hold 9", 10 "Hold 10", 11 "Hold 11", 12 "Collect", 16, 17 "Transfer", 18 "Start", 40 "Lo 40", 41 "Lo 41", 42 "Lo 42", | - - - -)",
        R"(IMPACT | 25 272x30 #0 R | 40 "Start", 41 "Exchange", 42, 43, 44, 45 "Hold", 46 "Cancel", | - - - -)",
        R"(MPS2 | 0 0x0 #0 | 3 "Start", 4 "Hold 4", 5 "Hold 5", 6 "Hold 6", 8 "Cancel", 9, 10 "Gamble", 24, 25, 26, 27, | - 38 - -)",
        R"(M1AB | 25 272x30 #0 R | 3, 27, 40 "Cancel", 41 "Hold", 42, 43, 45 "Collect", 46 "Exchange", 47 "Start", | 39 38 - -)",
        R"(ASTRASYSA1 | 0 0x0 #0 | 11, 52 "Start", 53, 54 "Hold 54", 55 "Hold 55", | - 22 23 -)",
        R"(EPOCH | 22 323x27 #0 | 1 "Hold 1", 2 "Hold 2", 3 "Hold 3", 4 "Collect", 5 "Exchange", 6 "Start", 8, 9, 10, | - - - -)",
        R"(MPU3 | 25 272x30 #0 | 0 "Cancel", 1, 2 "Hold 2", 3 "Hold 3", 4 "Hold 4", 10, 11, | - 38 - -)",
        R"(PROCONN | 0 0x0 #0 | 17 "Start", 19 "Cancel", 20, 24 "Hold 24", 25 "Hold 25", 26 "Hold 26", 37, | - - - -)",
        R"(SCORPION1 | 25 272x30 #0 R | 8 "Cancel", 9 "Hold", 10, 11, 12, 13, 17 "Start", | 20 18 19 -)",
        R"(SCORPION2 | 25 272x30 #0 R | 8, 9 "Hold", 10, 11, 12, 16 "Exchange", 18 "Start", 32, 33, 34, | - - - -)",
        R"(SYS5 | 25 272x30 #0 R | 16 "Start", 17, 18, 19, 20, 21 "Hold", 43, 44, 48, 49, 50, | - - 31 28)",
        R"(ELECTROCOIN | 0 0x0 #0 | 12 "Start", 21 "Transfer", 24, 25, 26, 28 "Cancel", | 20 13 - 14)",
        R"(SYSTEM80 | 0 0x0 #0 | 5, 8 "Hold 8", 9 "Hold 9", 10 "Hold 10", 11, 12 "Cancel", 13, | - 38 - -)",
        R"(ADDER5 | 31 600x800 #0 | 8, 9, 12, 16, 17 "Transfer", 18 "Start", | - - - -)",
        R"(spACE | 16 422x149 #0 | 8 "Start", 10, 11 "Hold 11", 12 "Hold 12", 13 "Hold 13", 14, 26, 27, | - - - -)",
        R"(SYS1 | 0 0x0 #0 | 8 "Hold 8", 9 "Hold 9", 10 "Hold 10", 11 "Collect", 12, 14, 19 "Start", 24, | 5 49 40 -)",
        R"(MPU4VIDEO | 15 504x296 #0 | 20, 24 "Collect", 25 "Hold 25", 26 "Hold 26", 27 "Hold 27", 28, 29 "Lo", 30 "Exchange", 31 "Start", | - - - -)",
        R"(SRU | 0 0x0 #0 | 7, 8 "Hold 1", 9 "Hold 2", 10 "Hold 3", 13, 14 "Start", 15 "Cancel", 16, 17, 20, | 18 - 19 -)",
        R"(SYS85 | 25 272x30 #1 R | 8, 9 "Hold 9", 10 "Hold 10", 11 "Hold 11", 12, 13, 14, 18, 19, 20, 21, 29, 30, | - - - -)",
    };
    const std::vector<techpanel::Panel>& table = platformPanelTable();
    // This has to stop the test on a mismatch, because the loop below uses the table's index to
    // read the expected rows.
    ASSERT_EQ(table.size(), std::size(expected));
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(panelRowText(table[i]), expected[i]);
    }
}

TEST(PlatformPanelTable, LookupByExactNameAndCaptions)
{
    // The misses are near ones on purpose: another case, a trailing space, an unknown number and
    // an empty name. Each must find nothing rather than the closest row.
    const struct {
        const char* name;
        int row; // -1: none
    } lookups[] = {{"spACE", 17}, {"SPACE", -1}, {"mpu4", -1}, {"MPU4", 0},  {"MPU6", -1},
                   {"", -1},      {"MPU4 ", -1}, {"SRU", 20},  {"SYS85", 21}};
    for (const auto& c : lookups) {
        SCOPED_TRACE(c.name);
        const techpanel::Panel* row = findPlatformPanels(c.name);
        // A hit is compared by address: the lookup gives a pointer to the table's own row and not
        // to a copy.
        if (c.row < 0)
            EXPECT_EQ(row, nullptr);
        else
            EXPECT_EQ(row, &platformPanelTable()[static_cast<std::size_t>(c.row)]);
    }
    // The explicit length of 6 keeps the zero byte and the x after it. A comparison that stopped
    // at the zero byte would see plain MPU4 and find row 0.
    EXPECT_EQ(findPlatformPanels(std::string("MPU4\0x", 6)), nullptr) << "every byte counts";

    const techpanel::Panel* mpu4 = findPlatformPanels("MPU4");
    const techpanel::Panel* mpu3 = findPlatformPanels("MPU3");
    ASSERT_TRUE(mpu4 && mpu3);
    // A button without a caption is named after its switch: the fifth MPU4 button is switch 28, so
    // "SW 28". A caption wins even on switch 0, and a negative number is printed as it stands.
    EXPECT_EQ(platformPanelButtonLabel(mpu4->buttons[4]), "SW 28");
    EXPECT_EQ(platformPanelButtonLabel(mpu3->buttons[0]), "Cancel");
    EXPECT_EQ(platformPanelButtonLabel(mpu3->buttons[1]), "SW 1");
    EXPECT_EQ(platformPanelButtonLabel({-3, ""}), "SW -3");
}

TEST(PlatformPanelTable, OneTableForEveryThread)
{
    const std::vector<techpanel::Panel>* seen[2] = {};
    // Each thread writes only its own element, and both are joined before the results are read, so
    // the test itself adds no race. When it runs on its own, the two calls may compete to be the
    // first to ask for the table.
    std::thread a([&seen] { seen[0] = &platformPanelTable(); });
    std::thread b([&seen] { seen[1] = &platformPanelTable(); });
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], &platformPanelTable());
    EXPECT_EQ(seen[0]->size(), 22u);
}

TEST(PlatformPanelTable, ARowPlacedOnANewLayout)
{
    Cabinet cab(nullptr);
    cab.designMenuHook = [](const QPoint&, int) {};
    // The returned text sums up what was added, so an empty one means the layout was left as it
    // was.
    EXPECT_EQ(addPlatformTechPanel(cab, "MPU6"), "") << "no row, nothing added";
    EXPECT_TRUE(cab.layout.records.empty());
    EXPECT_EQ(addPlatformTechPanel(cab, "MPU4"), "MPU4 panel: the display, 9 buttons, C Door on switch 38");
    EXPECT_EQ(cab.layout.buttons.size(), 9u);
    EXPECT_EQ(cab.layout.headerInt(32, -1), 38);
    // Placing the same row again adds only what is missing, so a second call neither doubles the
    // buttons nor reports anything.
    EXPECT_EQ(addPlatformTechPanel(cab, "MPU4"), "") << "nothing is missing any more";
    cab.setKeySwitch(1, 255);

    // A row without a display adds buttons and keys only.
    Cabinet bare(nullptr);
    bare.designMenuHook = [](const QPoint&, int) {};
    // The summary names only what the row has. The ELECTROCOIN row has no display and no Refill
    // switch, so both are left out, and its six buttons are 12, 21, 24, 25, 26 and 28.
    EXPECT_EQ(addPlatformTechPanel(bare, "ELECTROCOIN"),
              "ELECTROCOIN panel: 6 buttons, S Door on switch 20, C Door on switch 13, Test on switch 14");
    for (const tamb::LayoutRecord& r : bare.layout.records)
        EXPECT_TRUE(r.type == 1 || r.type == 5) << r.type;
    // One key for each switch in the summary, S Door, C Door and Test; the MPU4 row above has only
    // its C Door, and there key 1 alone is set.
    for (int key : {0, 1, 4})
        bare.setKeySwitch(key, 255);
}
