// Component type names of the two tables, and the control a popup was opened on.
#include "forms/form.h"
#include "layout/rectags.h"
#include "ui/designer/fields.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>

TEST(ComponentTypeNames, BothTables)
{
    struct Case {
        std::uint32_t type;
        const char* name;
        const char* listName;
    };
    const Case cases[] = {
        {0, "", ""},
        {1, "Background", "Background"},
        {2, "", "RubberBand"},
        {3, "Reel", "Reel"},
        {22, "DotAlpha", "DotAlpha"},
        {23, "", ""},
        {24, "", ""},
        {29, "Block", "Block"},
        {37, "DotLCD", "DotLCD"},
        {41, "Prism Lamp", "Prism Lamp"},
        {42, "", ""},
        {45, "FlipReel", "FlipReel"},
        {47, "Video", "Video"},
        {48, "", "Lasso"},
        {49, "", ""},
        {0xFFFFFFFFu, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(tamb::componentTypeName(c.type), c.name) << c.type;
        EXPECT_STREQ(tamb::componentListTypeName(c.type), c.listName) << c.type;
    }
}

TEST(ComponentTypeNames, SharedNames)
{
    const std::pair<const char*, std::vector<std::uint32_t>> shared[] = {
        {"Video", {15, 33, 40, 47}}, {"Alpha", {7, 25}}, {"DotAlpha", {19, 22}}};
    for (const auto& [name, types] : shared) {
        std::vector<std::uint32_t> found;
        for (std::uint32_t t = 0; t <= 48; ++t)
            if (std::string(tamb::componentTypeName(t)) == name)
                found.push_back(t);
        EXPECT_EQ(found, types) << name;
    }
    // Apart from the list's two, the tables agree everywhere.
    for (std::uint32_t t = 0; t <= 60; ++t)
        if (t != 2 && t != 48)
            EXPECT_STREQ(tamb::componentTypeName(t), tamb::componentListTypeName(t)) << t;
}

TEST(ComponentTypeNames, PopupComponentOfAnItem)
{
    QWidget control;
    QWidget other;
    QMenu menu;
    QMenu* sub = menu.addMenu(QStringLiteral("Sub"));
    QAction* deep = sub->addAction(QStringLiteral("Deep"));
    QAction* top = menu.addAction(QStringLiteral("Top"));

    dfm::Event e;
    e.sender = deep;
    // Not opened on a control: nothing above the item carries it.
    EXPECT_EQ(designer::popupComponentOf(e), nullptr);

    menu.setProperty("PopupComponent", QVariant::fromValue<QWidget*>(&control));
    EXPECT_EQ(designer::popupComponentOf(e), &control);
    e.sender = top;
    EXPECT_EQ(designer::popupComponentOf(e), &control);

    // The nearest menu that carries it answers.
    sub->setProperty("PopupComponent", QVariant::fromValue<QWidget*>(&other));
    e.sender = deep;
    EXPECT_EQ(designer::popupComponentOf(e), &other);

    // A property that holds no widget gives null, as does an event without a sender.
    sub->setProperty("PopupComponent", QVariant(42));
    EXPECT_EQ(designer::popupComponentOf(e), nullptr);
    sub->setProperty("PopupComponent", QVariant::fromValue<QObject*>(&menu));
    EXPECT_EQ(designer::popupComponentOf(e), &menu);
    e.sender = nullptr;
    EXPECT_EQ(designer::popupComponentOf(e), nullptr);
}
