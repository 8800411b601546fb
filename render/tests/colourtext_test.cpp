// The layout library reads manifest colours without Qt Gui; here its reading is held against
// QColor's own over every form of colour text, valid or not.
#include "layout/colourtext.h"

#include <QColor>
#include <QString>

#include <gtest/gtest.h>

namespace {

TEST(ColourText, ReadsAsQColorDoes)
{
    const char* texts[] = {
        "#abc",          "#ABC",          "#aabbcc",       "#AaBbCc",    "#80112233",
        "#123456789",    "#123456789abc", "#ffffffffffff", "#000",       "#1234",
        "#12345",        "#1234567",      "#ggg",          "#",          "",
        "  #ffffff",     "#ffffff ",      "red",           "Red",        "RED",
        " red",          "re d",          "red\t",         "light blue", "LightGoldenRodYellow",
        "transparent",   "Transparent",   "grey",          "darkgrey",   "DarkSlateGrey",
        "rebeccapurple", "nosuchcolour",  "yellowgreen",   "aliceblue",  "white",
        "black",         "magenta",       "cyan",          "fuchsia",    "aqua",
        "lime",          "navy",          "#fff4e0",       "-red",       "red2",
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        const QColor q = QColor::fromString(QString::fromLatin1(t));
        const std::optional<std::uint32_t> ours = tamb::parseColourText(t);
        ASSERT_EQ(ours.has_value(), q.isValid());
        if (ours)
            EXPECT_EQ(*ours, q.rgba());
    }
    // Every name QColor knows is known here too, with the same colour.
    for (const QString& name : QColor::colorNames()) {
        SCOPED_TRACE(name.toStdString());
        const std::optional<std::uint32_t> ours = tamb::parseColourText(name.toStdString());
        ASSERT_TRUE(ours.has_value());
        EXPECT_EQ(*ours, QColor::fromString(name).rgba());
    }
    EXPECT_EQ(tamb::colourHexText(0x80FFF4E0), "#fff4e0");
    EXPECT_EQ(QColor::fromString(QString::fromStdString(tamb::colourHexText(0xFF0A0B0C))).rgba(),
              0xFF0A0B0Cu);
}

} // namespace
