/*
 * Checks the boot assist in two halves: the decision whether a game wants it, and the setup of the
 * host's boot fields from a layout. The decision depends on the platform name, the state of the
 * RAM file on disk and an environment variable. The setup is run twice on one host, first on and
 * then off, so the second call also shows that nothing from the first survives.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "base/testsupport/scopedenv.h"
#include "base/testsupport/tempdir.h"
#include "layout/layout.h"
#include "machine/host/machinecontext.h"
#include "machine/loader/bootassistsetup.h"

TEST(BootAssist, OnlyAnEpochWithoutARamFileIsAssisted)
{
    testsupport::ScopedEnv env;
    testsupport::TempDir dir;
    // Each temporary stream closes at the end of its statement, so a file of no bytes and a file
    // of one byte are on disk before the cases run, while none.ram is not created at all.
    std::ofstream(dir.file("empty.ram"));
    std::ofstream(dir.file("full.ram")) << "x";
    struct Case {
        const char* name;
        const char* system;
        std::string ram;
        bool noAssist;
        bool wanted;
    };
    const Case cases[] = {
        {"no RAM file", "EPOCH", dir.file("none.ram"), false, true},
        {"an empty RAM file", "EPOCH", dir.file("empty.ram"), false, true},
        {"no RAM path", "EPOCH", "", false, true},
        {"a non-empty RAM file", "EPOCH", dir.file("full.ram"), false, false},
        {"another platform", "MPU4", dir.file("none.ram"), false, false},
        {"switched off", "EPOCH", dir.file("none.ram"), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.noAssist)
            env.set("TAMB_NO_BOOTASSIST", "1");
        EXPECT_EQ(bootAssistWanted(c.system, c.ram), c.wanted);
        // Cleared after each case, so the variable cannot leak from a switched-off case into a
        // later one.
        env.unset("TAMB_NO_BOOTASSIST");
    }
}

TEST(BootAssist, SetUpFromTheLayoutButtons)
{
    MachineContext ctx;
    MachineHost& host = ctx.host();
    // Stale values are planted here so that the checks after the setup prove a reset, not just
    // untouched defaults.
    host.boot.state = 4;
    host.boot.t = 99.0;

    tamb::Layout layout;
    // The holds stand out of order on purpose: START's 9 becomes the one entry of keys, the holds
    // come out as 1, 2 in more, and Collect's 30 lands in neither.
    const std::pair<const char*, int> buttons[] = {
        {"Hold 2", 2}, {"START", 9}, {"Collect", 30}, {"Hold 1", 1}};
    for (const auto& [caption, sw] : buttons) {
        layout.buttons.emplace_back();
        layout.buttons.back().caption = caption;
        layout.buttons.back().switchNumber = sw;
    }
    setupBootAssist(host, &layout, true);
    EXPECT_TRUE(host.boot.on);
    EXPECT_EQ(host.boot.state, 1); // every field back to its value at load
    EXPECT_EQ(host.boot.t, 0.0);
    EXPECT_EQ(host.boot.keys, std::vector<int32_t>{9});
    EXPECT_EQ(host.boot.more, (std::vector<int32_t>{1, 2}));

    // Without a layout there are no captions to search, so keys falls back to 6 and 5 and more is
    // emptied of the holds found before.
    setupBootAssist(host, nullptr, false);
    EXPECT_FALSE(host.boot.on);
    EXPECT_EQ(host.boot.keys, (std::vector<int32_t>{6, 5}));
    EXPECT_TRUE(host.boot.more.empty());
    host.runSlice(1000); // no driver, and off: nothing moves
    EXPECT_EQ(host.boot.t, 0.0);
}
