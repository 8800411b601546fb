// The PLUTO5 FPGA descriptor file: keys, defaults, the VFD object, the pair lists, the segment
// permutation and the host settings it carries.
#include "base/testsupport/tempdir.h"
#include "machine/loader/pfdfile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

// Feeds short descriptor texts to parsePfdText and checks what reaches the descriptor, the host
// settings and the warnings. Each table row pairs a text with a check function; parse() turns the
// text into one Parsed value, and the check reads only that, so the rows do not depend on each
// other. The second test leaves the parser's details aside and covers how the descriptor's path is
// derived from the game's path, and what a read from disk returns for a missing file, a folder and
// a good file.
struct Parsed {
    bool ok = false;
    FpgaDescriptor d;
    PfdHostSettings host;
    std::string warnings;
};

Parsed parse(const std::string& text)
{
    Parsed p;
    // Both values differ from what a successful parse leaves behind (100 ms and a cleared switch
    // table), so a check can tell settings that were reset from settings that were not touched.
    p.host.coinPulseMs = 55;
    p.host.pulseSwitches[9] = true;
    p.ok = parsePfdText(text, p.d, p.host, &p.warnings);
    return p;
}

} // namespace

TEST(PfdFile, KeysAndDefaults)
{
    struct Case {
        const char* name;
        std::string text;
        std::function<void(const Parsed&)> check;
    };
    const Case cases[] = {
        {"only xcra_off", R"({"xcra_off": 32})",
         [](const Parsed& p) {
             EXPECT_EQ(p.d.xcra_off, 32);
             // Three defaults are derived from xcra_off: with 32 given, xmpx_off and id_off land
             // one above it and xdra_off two above.
             EXPECT_EQ(p.d.xmpx_off, 33);
             EXPECT_EQ(p.d.xdra_off, 34);
             EXPECT_EQ(p.d.id_off, 33);
             EXPECT_EQ(p.d.reel23_off, 2);
             EXPECT_EQ(p.d.reel45_off, 255) << "absent: none";
             EXPECT_EQ(p.d.lamp_off, 128);
             EXPECT_EQ(p.d.reset_off, 24);
             EXPECT_EQ(p.d.name, "PFD");
             EXPECT_FALSE(p.d.vfd1_pol_given);
             EXPECT_EQ(p.host.coinPulseMs, 100);
         }},
        {"hexadecimal in quotes", R"({"xcra_off": "0x70"})",
         [](const Parsed& p) { EXPECT_EQ(p.d.xcra_off, 0x70); }},
        {"octal", R"({"xcra_off": 010})", [](const Parsed& p) { EXPECT_EQ(p.d.xcra_off, 8); }},
        {"malformed value keeps the default", R"({"xcra_off": 32, "lamp_off": true})",
         [](const Parsed& p) { EXPECT_EQ(p.d.lamp_off, 128); }},
        {"reel defaults follow reel01", R"({"xcra_off": 16, "reel01_off": 0x20})",
         [](const Parsed& p) {
             // reel23_off defaults to reel01_off + 2, here 0x20 + 2 = 0x22; the first case gives
             // no reel01_off and gets 2.
             EXPECT_EQ(p.d.reel23_off, 0x22);
             EXPECT_EQ(p.d.optos_off, 0x20);
         }},
        {"VFD lines only after vfd1",
         R"({"reset_off": 1, "xcra_off": 16, "vfd1": {"clk_off": 3, "reset_active_high": "true",
            "data_inverted": "false", "clock_edge": "rising"}})",
         [](const Parsed& p) {
             EXPECT_EQ(p.d.reset_off, 24) << "the key before vfd1 is not the VFD's";
             EXPECT_EQ(p.d.clk_off, 3);
             EXPECT_TRUE(p.d.vfd1_pol_given);
             EXPECT_EQ(p.d.vfd1_pol, 5);
         }},
        {"VFD polarity needs all three",
         R"({"xcra_off": 16, "vfd1": {"reset_active_high": true, "clock_edge": "rising"}})",
         [](const Parsed& p) { EXPECT_FALSE(p.d.vfd1_pol_given); }},
        {"pair lists", R"({"xcra_off": 16, "mech_lines": "3:1, 3:9", "hopper_motor_bits": "7:1 7:2 7:3"})",
         [](const Parsed& p) {
             // Each pair is offset:bit. The second pair, 3:9, is kept and not rejected: its bit
             // becomes 9 % 8 = 1.
             EXPECT_EQ(p.d.mech_lines.count, 2);
             EXPECT_EQ(p.d.mech_lines.offsets[1], 3);
             EXPECT_EQ(p.d.mech_lines.bits[0], 1);
             EXPECT_EQ(p.d.mech_lines.bits[1], 1) << "bit taken modulo 8";
             EXPECT_EQ(p.d.hopper_motor_bits.count, 2) << "at most two";
         }},
        {"a malformed pair keeps those before it", R"({"xcra_off": 16, "mech_lines": "4:2, x:1, 5:3"})",
         [](const Parsed& p) { EXPECT_EQ(p.d.mech_lines.count, 1); }},
        {"mux-address scheme", R"({"xcra_off": 16, "input_scheme": "muxaddr", "mux_addr_off": 0x30})",
         [](const Parsed& p) {
             EXPECT_EQ(p.d.input_scheme, 1);
             EXPECT_EQ(p.d.mux_addr_off, 0x30);
         }},
        {"segment permutation", R"({"xcra_off": 16, "led_segment_perm": "b,a,c,d,e,f,g,dp"})",
         [](const Parsed& p) {
             EXPECT_TRUE(p.d.led_segment_perm_given);
             // Entries hold the index of the named segment, with a = 0 up to dp = 7. The list
             // starts with b, so entry 0 is 1, and dp in last place gives 7.
             EXPECT_EQ(p.d.led_segment_perm[0], 1);
             EXPECT_EQ(p.d.led_segment_perm[7], 7);
             EXPECT_TRUE(p.warnings.empty());
         }},
        {"identity permutation", R"({"xcra_off": 16, "led_segment_perm": "identity"})",
         [](const Parsed& p) {
             // The identity is reported as no permutation, and silently; the next case ends with
             // the same flag but must leave a warning.
             EXPECT_FALSE(p.d.led_segment_perm_given);
             EXPECT_TRUE(p.warnings.empty());
         }},
        {"seven names", R"({"xcra_off": 16, "led_segment_perm": "a,b,c,d,e,f,g"})",
         [](const Parsed& p) {
             EXPECT_FALSE(p.d.led_segment_perm_given);
             EXPECT_NE(p.warnings.find("not 8 distinct a..g/dp names"), std::string::npos);
         }},
        {"host settings",
         R"({"xcra_off": 16, "vfd_tube": "seg16", "pulse_switches": "5;200,7", "coin_pulse_ms": 80})",
         [](const Parsed& p) {
             EXPECT_TRUE(p.host.seg16);
             // Semicolon and comma both separate entries, and the 200 between them does not stop
             // the list: 7 is still set.
             EXPECT_TRUE(p.host.pulseSwitches[5]);
             EXPECT_TRUE(p.host.pulseSwitches[7]);
             EXPECT_FALSE(p.host.pulseSwitches[9]) << "the table starts cleared";
             EXPECT_EQ(p.host.coinPulseMs, 80);
         }},
        {"no xcra_off: nothing changes", R"({"lamp_off": 1, "pulse_switches": "5"})",
         [](const Parsed& p) {
             // Without xcra_off the parse fails before it touches the host settings, so the 55 ms
             // and switch 9 set in parse() survive and switch 5 stays off.
             EXPECT_FALSE(p.ok);
             EXPECT_EQ(p.host.coinPulseMs, 55);
             EXPECT_TRUE(p.host.pulseSwitches[9]);
             EXPECT_FALSE(p.host.pulseSwitches[5]);
         }},
        {"the key alone: every default", R"("xcra_off")",
         [](const Parsed& p) { EXPECT_EQ(p.d.xcra_off, 16); }},
        {"too short", R"({"id":1})", [](const Parsed& p) { EXPECT_FALSE(p.ok); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed p = parse(c.text);
        // The two failing cases are recognised by their names, so renaming one of them, or giving
        // a good case a name containing "no xcra", changes what is checked here.
        if (std::string(c.name).find("no xcra") == std::string::npos && std::string(c.name) != "too short")
            EXPECT_TRUE(p.ok);
        c.check(p);
    }
}

TEST(PfdFile, ReadsTheFileBesideTheGame)
{
    EXPECT_EQ(pfdPathFor("/g/game.gam"), "/g/game.pfd");
    // Without an extension the suffix is appended; with one, as above, it is replaced.
    EXPECT_EQ(pfdPathFor("/g/game"), "/g/game.pfd");
    EXPECT_EQ(pfdPathFor("/g.d/game"), "/g.d/game.pfd") << "a dot in a folder is no extension";
    testsupport::TempDir dir;
    FpgaDescriptor d;
    PfdHostSettings host;
    EXPECT_FALSE(readPfdFile(dir.file("none.pfd"), d, host));
    EXPECT_FALSE(readPfdFile(dir.path(), d, host)) << "a folder";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the next line reads it.
    std::ofstream(dir.file("g.pfd")) << R"({"xcra_off": 0x30, "rtc": 1})";
    ASSERT_TRUE(readPfdFile(dir.file("g.pfd"), d, host));
    EXPECT_EQ(d.xcra_off, 0x30);
    EXPECT_TRUE(d.rtc);
}
