#include "layout/datsave.h"

#include "base/testsupport/tempdir.h"
#include "layout/container.h"
#include "layout/formlayout.h"
#include "layout/layout.h"
#include "layout/readlayout.h"
#include "layout/tests/formfixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using tamb::Bytes;
using testsupport::TempDir;

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The layout the reader makes of a stored form that starts at "TPF0".
tamb::Layout formLayout(const Bytes& form)
{
    tamb::Layout L;
    EXPECT_TRUE(tamb::readFormLayout(form.data(), form.size(), 4, L));
    return L;
}

// Offset of the value of the first property of that name after the object's name.
std::size_t valueOffset(const Bytes& stream, const std::string& object, const std::string& prop)
{
    auto find = [&](std::size_t from, const std::string& text) {
        Bytes needle = {static_cast<std::uint8_t>(text.size())};
        needle.insert(needle.end(), text.begin(), text.end());
        const auto it = std::search(stream.begin() + static_cast<std::ptrdiff_t>(from), stream.end(),
                                    needle.begin(), needle.end());
        return it == stream.end() ? stream.size()
                                  : static_cast<std::size_t>(it - stream.begin()) + needle.size();
    };
    return find(find(0, object), prop);
}

struct SaveFixture {
    TempDir dir;
    std::string source;
    Bytes form;
    tamb::Layout layout;

    // The fixture's form inside a plain container, with bytes before "TPF0" and after the root.
    bool make(const Bytes& stored, const Bytes& before = {}, const Bytes& after = {})
    {
        form = stored;
        layout = formLayout(form);
        Bytes raw = before;
        raw.insert(raw.end(), form.begin(), form.end());
        raw.insert(raw.end(), after.begin(), after.end());
        source = dir.file("source.dat");
        return formfixtures::writeContainer(dir.path(), source, raw);
    }
    // The decoded bytes of a save of the current layout, empty when the save failed.
    Bytes save(const std::string& name)
    {
        const std::string out = dir.file(name);
        if (!tamb::saveDatLayout(layout, source, out))
            return {};
        return tamb::readContainer(out);
    }
};

TEST(DatSave, UnchangedLayoutSavesTheSourceStream)
{
    LOAD_FORM_OR_SKIP(form, "datsave.bin");
    SaveFixture f;
    const Bytes before = {'h', 'e', 'a', 'd'}, after = {0, 't', 'a', 'i', 'l'};
    ASSERT_TRUE(f.make(form, before, after));
    Bytes expected = before;
    expected.insert(expected.end(), form.begin(), form.end());
    expected.insert(expected.end(), after.begin(), after.end());
    EXPECT_EQ(f.save("once.dat"), expected);
    // Saving again from the same layout gives the same file, byte for byte.
    EXPECT_EQ(f.save("twice.dat"), expected);
    EXPECT_EQ(readFile(f.dir.file("once.dat")), readFile(f.dir.file("twice.dat")));
    // Saving over the source itself works too.
    f.layout.labels[0].caption = "Go";
    ASSERT_TRUE(tamb::saveDatLayout(f.layout, f.source, f.source));
    tamb::Layout back;
    ASSERT_TRUE(tamb::readLayout(f.source, back));
    ASSERT_FALSE(back.labels.empty());
    EXPECT_EQ(back.labels[0].caption, "Go");
}

TEST(DatSave, MovedFirstLabelChangesOnlyItsPosition)
{
    LOAD_FORM_OR_SKIP(form, "datsave.bin");
    SaveFixture f;
    ASSERT_TRUE(f.make(form));
    ASSERT_EQ(f.layout.labels.size(), 2u);
    f.layout.labels[0].x = 300;
    f.layout.labels[0].y = -2;
    const Bytes saved = f.save("moved.dat");
    ASSERT_FALSE(saved.empty());

    // Left = 10 and Top = 11 were one-byte integers; each becomes a 32-bit one.
    Bytes expected = form;
    const std::size_t top = valueOffset(form, "LabelA", "Top");
    const std::size_t left = valueOffset(form, "LabelA", "Left");
    ASSERT_LT(left, top);
    expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(top),
                   expected.begin() + static_cast<std::ptrdiff_t>(top + 2));
    expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(top), {4, 0xFE, 0xFF, 0xFF, 0xFF});
    expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(left),
                   expected.begin() + static_cast<std::ptrdiff_t>(left + 2));
    expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(left), {4, 0x2C, 0x01, 0, 0});
    EXPECT_EQ(saved, expected);
}

TEST(DatSave, EntriesGoToTheObjectsTheReaderTookThemFrom)
{
    LOAD_FORM_OR_SKIP(form, "datsave.bin");
    SaveFixture f;
    ASSERT_TRUE(f.make(form));
    tamb::Layout& L = f.layout;
    ASSERT_EQ(L.labels.size(), 2u);
    ASSERT_EQ(L.lampImages.size(), 2u);
    // The reel before the read one has its only picture beyond its stop count, and the last
    // lamp's surface is text rather than an identifier: the reader skipped the one and drew
    // the other as a shape, and so does the save.
    ASSERT_EQ(L.lamps.size(), 3u);
    ASSERT_EQ(L.reels.size(), 1u);
    L.lamps[2].x = 95;
    // The lamp's button comes first in the list; the colour button takes the first entry
    // that is not a lamp's.
    ASSERT_EQ(L.buttons.size(), 2u);
    ASSERT_TRUE(L.buttons[0].fromLamp);
    L.buttons[1].x = 6;
    L.buttons[1].width = 51;
    L.alphaY = 3;
    ASSERT_EQ(L.sevenSegs.size(), 1u);
    // The second label has no "Left" or "Top"; it moves right only.
    L.labels[1].x = 7;
    L.labels[1].caption = "Collect";
    L.bitmaps[0].width = 31;
    // The second picture lamp finds the list used up: it keeps its values, and the shape lamp
    // after it still takes the first shape-lamp entry.
    L.lampImages.pop_back();
    L.lampImages[0].number = 44;
    L.lamps[0].y = 72;
    L.lamps[0].caption = "Lose";
    L.reels[0].x = 111;
    L.reels[0].lamp1 = 6;
    L.sevenSegs[0].number = 9;
    const std::string out = f.dir.file("edited.dat");
    ASSERT_TRUE(tamb::saveDatLayout(L, f.source, out));

    tamb::Layout back;
    ASSERT_TRUE(tamb::readLayout(out, back));
    ASSERT_EQ(back.labels.size(), 2u);
    EXPECT_EQ(back.labels[0].x, 10);
    EXPECT_EQ(back.labels[1].x, 7);
    EXPECT_EQ(back.labels[1].y, 0);
    EXPECT_EQ(back.labels[1].caption, "Collect");
    EXPECT_EQ(back.bitmaps[0].width, 31);
    ASSERT_EQ(back.lampImages.size(), 2u);
    EXPECT_EQ(back.lampImages[0].number, 44);
    EXPECT_EQ(back.lampImages[1].number, 9);
    EXPECT_EQ(back.lampImages[1].x, 60);
    ASSERT_EQ(back.lamps.size(), 3u);
    EXPECT_EQ(back.lamps[2].x, 95);
    EXPECT_EQ(back.lamps[0].y, 72);
    EXPECT_EQ(back.lamps[0].number, 12);
    EXPECT_EQ(back.lamps[0].caption, "Lose");
    ASSERT_EQ(back.reels.size(), 1u);
    EXPECT_EQ(back.reels[0].x, 111);
    EXPECT_EQ(back.reels[0].lamp1, 6);
    EXPECT_EQ(back.sevenSegs[0].number, 9);
    ASSERT_EQ(back.buttons.size(), 2u);
    EXPECT_EQ(back.buttons[0].x, 8);
    EXPECT_EQ(back.buttons[1].x, 6);
    EXPECT_EQ(back.buttons[1].y, 150);
    EXPECT_EQ(back.buttons[1].width, 51);
    EXPECT_EQ(back.alphaY, 3);

    // Only "Left" was added to the second label: its top is where the reader puts it anyway.
    const Bytes saved = tamb::readContainer(out);
    const std::size_t labelB = valueOffset(saved, "LabelB", "Left");
    EXPECT_LT(labelB, valueOffset(saved, "Pic", "Left"));
    EXPECT_GT(valueOffset(saved, "LabelB", "Top"), valueOffset(saved, "Pic", "Left"));
    // The empty-caption label between them kept its own values.
    EXPECT_EQ(saved[valueOffset(saved, "LabelEmpty", "Left") + 1], 3);
}

TEST(DatSave, EncipheredSourceIsSavedPlain)
{
    LOAD_FORM_OR_SKIP(form, "datsave.bin");
    SaveFixture f;
    ASSERT_TRUE(f.make(form));
    const std::string tpl = f.dir.file("cipher.kpw");
    const std::string enciphered = f.dir.file("enciphered.dat");
    ASSERT_TRUE(tamb::writeContainerTemplate(tpl, true, 0x1234));
    ASSERT_TRUE(tamb::exportContainer(form, tpl, enciphered));
    ASSERT_EQ(readFile(enciphered)[22], 1);
    f.layout.labels[0].x = 12;
    const std::string out = f.dir.file("plain.dat");
    ASSERT_TRUE(tamb::saveDatLayout(f.layout, enciphered, out));
    const Bytes file = readFile(out);
    ASSERT_GT(file.size(), 128u);
    EXPECT_EQ(file[22], 0);
    EXPECT_EQ(tamb::readContainer(out), f.save("from-plain.dat"));
}

TEST(DatSave, BadSourcesAndTargetsWriteNothing)
{
    LOAD_FORM_OR_SKIP(form, "datsave.bin");
    TempDir dir;
    const tamb::Layout L = formLayout(form);
    const std::string target = dir.file("target.dat");
    const Bytes oldTarget = {'o', 'l', 'd'};

    auto containerOf = [&](const std::string& name, const Bytes& raw) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(formfixtures::writeContainer(dir.path(), path, raw));
        return path;
    };
    // A binary value whose length reaches past the end of the stream.
    Bytes longBinary = {'T', 'P', 'F', '0',  3,    'T',  'X',  'y', 1,  'o',
                        1,   'D', 10,  0xF0, 0xFF, 0xFF, 0x0F, 'B', 'M'};
    Bytes damaged = readFile(containerOf("good.dat", form));
    damaged.back() ^= 0xFF;
    writeFile(dir.file("damaged.dat"), damaged);
    writeFile(dir.file("short.dat"), {'A', 'A', 'C', 'S'});

    struct Case {
        const char* name;
        std::string source;
    };
    const Case cases[] = {
        {"no TPF0", containerOf("nosig.dat", {'h', 'e', 'l', 'l', 'o'})},
        {"length past the end", containerOf("long.dat", longBinary)},
        {"missing source", dir.file("absent.dat")},
        {"damaged container", dir.file("damaged.dat")},
        {"not a container", dir.file("short.dat")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(target, oldTarget);
        EXPECT_FALSE(tamb::saveDatLayout(L, c.source, target));
        EXPECT_EQ(readFile(target), oldTarget);
    }

    // Every cut of the stream inside its root object is refused.
    std::size_t refused = 0;
    for (std::size_t cut = 4; cut < form.size(); cut += 3) {
        SCOPED_TRACE(cut);
        const std::string source =
            containerOf("cut.dat", Bytes(form.begin(), form.begin() + static_cast<long>(cut)));
        writeFile(target, oldTarget);
        EXPECT_FALSE(tamb::saveDatLayout(L, source, target));
        EXPECT_EQ(readFile(target), oldTarget);
        ++refused;
    }
    EXPECT_GT(refused, 50u);

    // A target that cannot be replaced (a folder with a file in it) stays as it was.
    const std::string folder = dir.file("folder.dat");
    std::filesystem::create_directory(folder);
    writeFile(folder + "/keep", oldTarget);
    EXPECT_FALSE(tamb::saveDatLayout(L, dir.file("good.dat"), folder));
    EXPECT_EQ(readFile(folder + "/keep"), oldTarget);
}

TEST(DatSave, SkipRulesSizeEveryValueType)
{
    struct Case {
        const char* name;
        Bytes value;
        bool complete;
    };
    const Case cases[] = {
        {"null", {0}, true},
        {"list", {1, 2, 5, 6, 1, 'a', 0}, true},
        {"list without end", {1, 2, 5}, false},
        {"int8", {2, 0xFF}, true},
        {"int16", {3, 0, 0x80}, true},
        {"int32", {4, 1, 2, 3, 4}, true},
        {"extended", {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
        {"string", {6, 2, 'a', 'b'}, true},
        {"string cut", {6, 3, 'a'}, false},
        {"ident", {7, 1, 'x'}, true},
        {"false and true", {8}, true},
        {"binary", {10, 2, 0, 0, 0, 'B', 'M'}, true},
        {"binary cut", {10, 9, 0, 0, 0, 'B'}, false},
        {"set", {11, 1, 'a', 2, 'b', 'c', 0}, true},
        {"set without end", {11, 1, 'a'}, false},
        {"long string", {12, 1, 0, 0, 0, 'z'}, true},
        {"collection", {14, 1, 1, 'n', 2, 7, 0, 2, 3, 1, 0, 0}, true},
        {"single", {15, 0, 0, 0xC0, 0x3F}, true},
        {"currency", {16, 0, 0, 0, 0, 0, 0, 0, 0}, true},
        {"date", {17, 0, 0, 0, 0, 0, 0, 0, 0}, true},
        {"wide string", {18, 1, 0, 0, 0, 'a', 0}, true},
        {"int64", {19, 1, 0, 0, 0, 0, 0, 0, 0}, true},
        {"utf-8 string", {20, 2, 0, 0, 0, 'h', 'i'}, true},
        {"double", {21, 0, 0, 0, 0, 0, 0, 0, 0}, true},
        {"unknown", {99}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes data = c.value;
        data.push_back(0xAA); // the byte after the value stays unread
        tamb::DatRewriter r(data.data(), c.complete ? data.size() : c.value.size());
        EXPECT_EQ(r.skipValue(), c.complete);
        EXPECT_EQ(r.position(), c.value.size());
    }
}

TEST(DatSave, Helpers)
{
    tamb::DatOverrides o;
    tamb::setDatBounds(o, 1, -1, 300, 0);
    EXPECT_EQ(o["Top"], (Bytes{4, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(o["Width"], (Bytes{4, 0x2C, 1, 0, 0}));
    tamb::setDatNumberText(o, "Hint", -12);
    EXPECT_EQ(o["Hint"], (Bytes{6, 3, '-', '1', '2'}));
    tamb::setDatCaption(o, std::string(256, 'x'));
    ASSERT_EQ(o["Caption"].size(), 261u);
    EXPECT_EQ(Bytes(o["Caption"].begin(), o["Caption"].begin() + 5), (Bytes{12, 0, 1, 0, 0}));
    EXPECT_TRUE(tamb::datOverride(o, "New").empty());
    EXPECT_EQ(o.count("New"), 1u);

    tamb::DatExtents e{{"A", {3, 9}}};
    ASSERT_TRUE(tamb::findDatProp(e, "A"));
    EXPECT_EQ(tamb::findDatProp(e, "A")->length(), 6u);
    EXPECT_FALSE(tamb::findDatProp(e, "a"));

    struct Case {
        const char* name;
        Bytes value;
        bool bitmap;
    };
    const Case cases[] = {
        {"BM first", {10, 2, 0, 0, 0, 'B', 'M'}, true},
        {"BM after a class name", {10, 4, 0, 0, 0, 1, 'x', 'B', 'M'}, true},
        {"BM inside the length", {10, 'B', 'M', 0, 0}, false},
        {"B at the end", {10, 1, 0, 0, 0, 'B'}, false},
        {"not binary", {12, 2, 0, 0, 0, 'B', 'M'}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tamb::valueHoldsBitmap(c.value.data(), c.value.size()), c.bitmap);
    }
}

} // namespace
