/*
 * Turns a .pfd descriptor, a page of JSON-like text, into an FpgaDescriptor and the host's pulse
 * and display settings. The path is derived from the game file's, the file is read into one
 * string, and the parser picks its values out of that. No syntax tree is built: a key is found by
 * plain text search and its value is whatever follows the next colon, so the first match from the
 * starting point counts. Absent numbers take defaults, some of them computed from keys read
 * earlier, which fixes the order of those reads. Both results are built in local copies and handed
 * over at the end, so a refused text leaves the caller's records as they were.
 */
#include "machine/loader/pfdfile.h"

#include "base/files.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A descriptor file is a page of text; anything longer is not one.
constexpr std::uint64_t kPfdMaxBytes = 1 << 20;

// Holds a view, not a copy, so the text must outlive the reader. Every lookup starts afresh and
// keeps no position between calls, which lets keys stand in any order in the file.
class PfdTextReader {
public:
    explicit PfdTextReader(std::string_view text) : t_(text) {}

    size_t find(std::string_view what, size_t from = 0) const { return t_.find(what, from); }

    // The number after "key": (hexadecimal after 0x, else a C literal); d when absent or malformed.
    long number(const char* key, long d, size_t from = 0) const
    {
        // The quotes belong to the search, so "id" does not match inside "id_off".
        const std::string quoted = std::string("\"") + key + "\"";
        size_t p = t_.find(quoted, from);
        if (p == std::string::npos)
            return d;
        p = t_.find(':', p + quoted.size());
        if (p == std::string::npos)
            return d;
        ++p;
        // Skipping a quote lets "0x20" in quotes read as 32, just like the bare number. Line
        // breaks are not skipped: a value on the line after its colon yields the default.
        while (p < t_.size() && (t_[p] == ' ' || t_[p] == '\t' || t_[p] == '"'))
            ++p;
        if (p >= t_.size())
            return d;
        long v = 0;
        // Base 16 starts past the prefix. If the text ends right after 0x, the copy is empty and
        // the default is returned.
        if (p + 1 < t_.size() && t_[p] == '0' && (t_[p + 1] == 'x' || t_[p + 1] == 'X')) {
            return literal(p + 2, 16, v) ? v : d;
        }
        // Base 0 makes a leading zero octal: 010 reads as 8.
        if (t_[p] == '-' || (t_[p] >= '0' && t_[p] <= '9'))
            return literal(p, 0, v) ? v : d;
        return d;
    }

    // The text between the first two double quotes after the key's ":"; false when absent.
    bool quotedValue(const char* key, std::string& out, bool quotedKey) const
    {
        // Without quotedKey the bare name matches at its first occurrence, even inside a longer
        // word. On failure the caller's string keeps its earlier content.
        const std::string k = quotedKey ? std::string("\"") + key + "\"" : std::string(key);
        size_t p = t_.find(k);
        if (p == std::string::npos)
            return false;
        p = t_.find(':', p + k.size());
        if (p == std::string::npos)
            return false;
        const size_t open = t_.find('"', p + 1);
        if (open == std::string::npos)
            return false;
        const size_t close = t_.find('"', open + 1);
        if (close == std::string::npos)
            return false;
        out = std::string(t_.substr(open + 1, close - open - 1));
        return true;
    }

    // A text value of the VFD object: only before the object's first "}".
    std::string vfdText(const char* key, size_t vfd) const
    {
        const std::string quoted = std::string("\"") + key + "\"";
        const size_t p = t_.find(quoted, vfd);
        const size_t end = t_.find('}', vfd);
        // A key beyond the closing brace belongs to another object and counts as absent.
        if (p == std::string::npos || (end != std::string::npos && p > end))
            return {};
        size_t v = t_.find(':', p + quoted.size());
        if (v == std::string::npos)
            return {};
        ++v;
        while (v < t_.size() && (t_[v] == ' ' || t_[v] == '"'))
            ++v;
        // The value may be quoted or bare, so true and "true" give the same text; a bare one ends
        // at a comma, line break or brace.
        size_t e = v;
        while (e < t_.size() && t_[e] != '"' && t_[e] != ',' && t_[e] != '\n' && t_[e] != '\r' &&
               t_[e] != '}')
            ++e;
        return std::string(t_.substr(v, e - v));
    }

private:
    // strtol needs a terminated text: a bounded copy of the digits' neighbourhood.
    bool literal(size_t p, int base, long& out) const
    {
        // The view need not end in a zero byte. Forty characters hold any ordinary number, and
        // strtol stops by itself at the comma or quote behind it.
        const std::string s(t_.substr(p, 40));
        char* end = nullptr;
        const long v = std::strtol(s.c_str(), &end, base);
        if (end == s.c_str())
            return false;
        out = v;
        return true;
    }

    std::string_view t_;
};

// "offset:bit" items separated by blanks or commas; stops at the first that does not read.
void pfdReadPairs(const std::string& value, FpgaDescriptor::BitList& list, int limit)
{
    // The list is emptied first, so a key that is present replaces the defaults even when no item
    // reads. The limit must not exceed the list's capacity. For example "0x10:3, 17:9" gives
    // offset 16 bit 3, then offset 17 bit 1, since only the low three bits of 9 are kept.
    list = {};
    size_t p = 0;
    while (list.count < limit) {
        while (p < value.size() && (value[p] == ' ' || value[p] == ','))
            ++p;
        if (p >= value.size())
            return;
        size_t e = p;
        while (e < value.size() && value[e] != ' ' && value[e] != ',')
            ++e;
        const std::string item = value.substr(p, e - p);
        p = e;
        const size_t colon = item.find(':');
        if (colon == std::string::npos || colon == 0 || colon + 1 >= item.size())
            return;
        const std::string off = item.substr(0, colon), bit = item.substr(colon + 1);
        char* endOff = nullptr;
        char* endBit = nullptr;
        const long o = std::strtol(off.c_str(), &endOff, 0);
        const long b = std::strtol(bit.c_str(), &endBit, 0);
        // Both halves must be numbers to their last character; items stored before a bad one stay
        // in the list.
        if (*endOff != '\0' || *endBit != '\0')
            return;
        list.offsets[list.count] = static_cast<uint8_t>(o);
        list.bits[list.count] = static_cast<uint8_t>(b & 7);
        ++list.count;
    }
}

// Entry n receives the segment number of the nth name, a to g being 0-6 and dp 7:
// "b,a,c,d,e,f,g,dp" gives 1,0,2,3,4,5,6,7. Blanks are not accepted. The output is written as
// names are read, so after a false return it may be partly filled.
bool pfdReadPermutation(const std::string& value, std::array<uint8_t, 8>& perm)
{
    int n = 0;
    unsigned seen = 0;
    size_t p = 0;
    while (true) {
        const size_t e = value.find(',', p);
        const std::string item = value.substr(p, e == std::string::npos ? std::string::npos : e - p);
        int seg;
        if (item.size() == 1 && item[0] >= 'a' && item[0] <= 'g')
            seg = item[0] - 'a';
        else if (item == "dp")
            seg = 7;
        else
            return false;
        // Tested before the write, which keeps n inside the array; eight names without a repeat
        // must be a full permutation.
        if (n >= 8 || ((seen >> seg) & 1))
            return false;
        seen |= 1u << seg;
        perm[n++] = static_cast<uint8_t>(seg);
        if (e == std::string::npos)
            break;
        p = e + 1;
    }
    return n == 8;
}

// Keeps the value modulo 256: 300 becomes 44 and -1 becomes 255.
uint8_t pfdLow8(long v)
{
    return static_cast<uint8_t>(v);
}

} // namespace

bool parsePfdText(std::string_view text, FpgaDescriptor& record, PfdHostSettings& host, std::string* warnings)
{
    if (text.size() < 10 || text.find("\"xcra_off\"") == std::string_view::npos)
        return false;
    const PfdTextReader t(text);
    FpgaDescriptor d = FpgaDescriptor::pfdDefaults();
    d.xcra_off = pfdLow8(t.number("xcra_off", 16));
    // Later defaults build on offsets already stored, so xcra_off must be read first. With
    // xcra_off 32 alone, xmpx_off becomes 33, xdra_off 34 and id_off 33; reel01_off likewise feeds
    // reel23_off and optos_off.
    d.xmpx_off = pfdLow8(t.number("xmpx_off", d.xcra_off + 1));
    d.xdra_off = pfdLow8(t.number("xdra_off", d.xcra_off + 2));
    d.id = pfdLow8(t.number("id", 0));
    d.id_off = pfdLow8(t.number("id_off", d.xmpx_off));
    d.reel01_off = pfdLow8(t.number("reel01_off", 0));
    d.reel23_off = pfdLow8(t.number("reel23_off", d.reel01_off + 2));
    d.reel45_off = pfdLow8(t.number("reel45_off", 255));
    d.optos_off = pfdLow8(t.number("optos_off", d.reel01_off));
    d.inputs1_off = pfdLow8(t.number("inputs1_off", 2));
    d.inputs2_off = pfdLow8(t.number("inputs2_off", 4));
    d.dil_off = pfdLow8(t.number("dil_off", 0));
    d.meters_off = pfdLow8(t.number("meters_off", 14));
    d.hopper_off = pfdLow8(t.number("hopper_off", 10));
    d.sfx1_off = pfdLow8(t.number("sfx1_off", 22));
    d.sfx2_off = pfdLow8(t.number("sfx2_off", 23));
    d.aux_off = pfdLow8(t.number("aux_off", 24));
    d.lamp_off = pfdLow8(t.number("lamp_off", 128));
    const size_t vfdAt = t.find("\"vfd1\"");
    // The three display lines are looked up from the "vfd1" key onward, or from the start of the
    // text when it is absent.
    const size_t vfdFrom = vfdAt == std::string_view::npos ? 0 : vfdAt;
    d.reset_off = pfdLow8(t.number("reset_off", 24, vfdFrom));
    d.clk_off = pfdLow8(t.number("clk_off", 25, vfdFrom));
    d.data_off = pfdLow8(t.number("data_off", 26, vfdFrom));
    d.rtc = pfdLow8(t.number("rtc", 0)) != 0;
    if (vfdAt != std::string_view::npos) {
        const std::string reset = t.vfdText("reset_active_high", vfdAt);
        const std::string inverted = t.vfdText("data_inverted", vfdAt);
        const std::string edge = t.vfdText("clock_edge", vfdAt);
        // The polarity is taken only when all three texts are present; otherwise the defaults
        // stand. True, false and rising give 1 + 4 = 5.
        if (!reset.empty() && !inverted.empty() && !edge.empty()) {
            d.vfd1_pol_given = true;
            d.vfd1_pol = static_cast<uint8_t>((reset == "true" ? 1 : 0) | (inverted == "true" ? 2 : 0) |
                                              (edge == "rising" ? 4 : 0));
        }
    }
    // Matches this exact spelling, with one blank after the colon.
    if (t.find("\"input_scheme\": \"muxaddr\"") != std::string_view::npos)
        d.input_scheme = 1;
    d.mux_addr_off = pfdLow8(t.number("mux_addr_off", 0));
    d.reel_opto_invert = pfdLow8(t.number("reel_opto_invert", 0));
    std::string value;
    if (t.quotedValue("mech_lines", value, true))
        pfdReadPairs(value, d.mech_lines, 8);
    d.mech_first_switch = pfdLow8(t.number("mech_first_switch", 0));
    if (t.quotedValue("hopper_return_bits", value, true))
        pfdReadPairs(value, d.hopper_return_bits, 2);
    if (t.quotedValue("hopper_motor_bits", value, true))
        pfdReadPairs(value, d.hopper_motor_bits, 2);
    if (t.quotedValue("led_segment_perm", value, true)) {
        // A scratch array, because a failed read can leave it half written.
        std::array<uint8_t, 8> perm{};
        if (pfdReadPermutation(value, perm)) {
            d.led_segment_perm_given = true;
            d.led_segment_perm = perm;
        } else if (value != "identity") {
            char line[200];
            std::snprintf(line, sizeof line,
                          "PLUTO5: .pfd led_segment_perm \"%s\" not 8 distinct a..g/dp names, ignored\n",
                          vorn::printable(value.substr(0, 64)).c_str());
            if (warnings)
                *warnings += line;
            else
                std::fputs(line, stderr);
        }
    }
    d.meter_mask = pfdLow8(t.number("meter_mask", 0));

    // Starting from the caller's settings carries over whatever is not assigned below.
    PfdHostSettings h = host;
    const size_t tube = t.find("\"vfd_tube\"");
    if (tube != std::string_view::npos) {
        const size_t colon = t.find(":", tube + 10);
        const size_t quote = colon == std::string_view::npos ? colon : t.find("\"", colon + 1);
        // The closing quote is part of the comparison, so a longer name beginning with seg16 does
        // not match.
        h.seg16 = quote != std::string_view::npos && text.substr(quote + 1, 6) == "seg16\"";
    } else {
        h.seg16 = false;
    }
    h.pulseSwitches.fill(false);
    if (t.quotedValue("pulse_switches", value, false)) {
        size_t p = 0;
        while (p <= value.size()) {
            size_t e = value.find_first_of(",; ", p);
            if (e == std::string::npos)
                e = value.size();
            const int n = std::atoi(value.substr(p, e - p).c_str());
            // The e > p test drops the empty pieces between neighbouring separators, which atoi
            // would turn into switch 0: "3; 7" sets 3 and 7 only.
            if (e > p && n >= 0 && n < 128)
                h.pulseSwitches[static_cast<size_t>(n)] = true;
            p = e + 1;
        }
    }
    h.coinPulseMs = static_cast<int>(t.number("coin_pulse_ms", 100));
    record = d;
    host = h;
    return true;
}

bool readPfdFile(const std::string& path, FpgaDescriptor& record, PfdHostSettings& host)
{
    vorn::RegularFile f = vorn::openRegularFile(path);
    if (!f.ok())
        return false;
    std::string text;
    char block[4096];
    size_t n;
    while (text.size() < kPfdMaxBytes && (n = std::fread(block, 1, sizeof block, f.file)) > 0)
        text.append(block, n);
    std::fclose(f.file);
    if (text.size() > kPfdMaxBytes)
        return false;
    return parsePfdText(text, record, host);
}

std::string pfdPathFor(const std::string& gamePath)
{
    // Only a dot in the file's own name starts its extension.
    const size_t dot = gamePath.rfind('.');
    const size_t slash = gamePath.find_last_of("/\\");
    // In "games.v2/fruit" the last dot lies before the slash, so the result is
    // "games.v2/fruit.pfd"; "games/fruit.rom" becomes "games/fruit.pfd".
    const bool extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (extension ? gamePath.substr(0, dot) : gamePath) + ".pfd";
}
