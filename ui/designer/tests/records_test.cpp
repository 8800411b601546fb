// The designer's record operations: unpacked lamps and unique file names.
#include "ui/designer/records.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

// Checks two designer helpers by their results: the lamp record that unpackedLampRecord builds
// from a rectangle, a lamp number and a source record, and the file names that uniqueFileName
// picks in a temporary folder. The first test runs a table of source tags through the helper, then
// encodes the record and decodes it, so the tags and their stored form are both covered. The
// second adds files step by step and asks for a name in between, so the order of its calls
// matters.
TEST(DesignerRecordHelpers, UnpackedLampRecord)
{
    struct Case {
        const char* what;
        tamb::TagList sourceType;
        bool hasLed;
    };
    const Case cases[] = {
        {"LED source", {{36, {1}}}, true},
        {"source without the flag", {}, false},
        {"source whose flag is 0", {{36, {0}}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tamb::RecTags source;
        source.type = 4;
        source.typeTags = c.sourceType;
        tamb::RecTags out;
        // What was in the output before goes.
        tamb::setTagByte(out.typeTags, 36, 1);
        // Tag 99 is in no expected result: finding it later would mean that the helper added to
        // the old tags instead of replacing them.
        tamb::setTagInt(out.base, 99, 5);
        tamb::RecTags& back = designer::unpackedLampRecord(out, QRect(10, 20, 30, 40), 77, source);
        EXPECT_EQ(&back, &out);
        EXPECT_EQ(out.type, 4);
        int x = 0, y = 0, w = 0, h = 0;
        const std::optional<tamb::LayoutRecord> rec = tamb::encodeRecord(out);
        ASSERT_TRUE(rec.has_value());
        ASSERT_TRUE(rec->bounds(x, y, w, h));
        EXPECT_EQ(QRect(x, y, w, h), QRect(10, 20, 30, 40));
        EXPECT_EQ(tamb::findTag(out.base, 99), nullptr);

        EXPECT_EQ(tamb::tagInt(out.base, 56, -1), 12);
        EXPECT_EQ(tamb::tagInt(out.base, 28, -1), 1);
        // Only the first of the twelve slots gets 77; the others must read -2.
        std::vector<int> slots(12, -2);
        slots[0] = 77;
        EXPECT_EQ(out.lampSlots(12), slots);
        for (int tag : {7, 23, 8}) {
            ASSERT_NE(tamb::findTag(out.typeTags, tag), nullptr) << tag;
            EXPECT_EQ(tamb::findTag(out.typeTags, tag)->value,
                      tamb::Bytes{static_cast<std::uint8_t>(tag == 8 ? 0 : 1)})
                << tag;
        }
        const tamb::RecTagEntry* led = tamb::findTag(out.typeTags, 36);
        if (c.hasLed) {
            ASSERT_NE(led, nullptr);
            EXPECT_EQ(led->value, tamb::Bytes{1});
        } else {
            // A source flag of 0 leaves the tag out, just as a missing flag does; it does not
            // store a 0.
            EXPECT_EQ(led, nullptr);
        }
        // The record is one a layout keeps: it decodes back to the same tags.
        tamb::RecTags again;
        ASSERT_TRUE(rec->decode(again));
        EXPECT_EQ(again, out);
    }
}

TEST(DesignerRecordHelpers, UniqueFileName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir folder(dir.path());
    EXPECT_EQ(designer::uniqueFileName(folder, QStringLiteral("ticket"), QStringLiteral("png")),
              QStringLiteral("ticket.png"));
    // A failed ASSERT_TRUE leaves only this lambda: the test runs on, already marked as failed.
    const auto touch = [&](const char* name) {
        QFile f(folder.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    touch("ticket.png");
    EXPECT_EQ(designer::uniqueFileName(folder, QStringLiteral("ticket"), QStringLiteral("png")),
              QStringLiteral("ticket_2.png"));
    touch("ticket_2.png");
    EXPECT_EQ(designer::uniqueFileName(folder, QStringLiteral("ticket"), QStringLiteral("png")),
              QStringLiteral("ticket_3.png"));
    // A gap is filled; another extension is another name; nothing is created.
    touch("ticket_4.png");
    EXPECT_EQ(designer::uniqueFileName(folder, QStringLiteral("ticket"), QStringLiteral("png")),
              QStringLiteral("ticket_3.png"));
    EXPECT_EQ(designer::uniqueFileName(folder, QStringLiteral("ticket"), QStringLiteral("jpg")),
              QStringLiteral("ticket.jpg"));
    EXPECT_EQ(folder.entryList(QDir::Files).size(), 3);
}
