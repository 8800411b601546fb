// The designer's undo history over the main Cabinet's records and the own layout's lights,
// recorded only while the (faked) panel is on show.
#include "ui/tests/layoutfixture.h"

using layouttest::LayoutWindow;

namespace {

struct UndoWindow : LayoutWindow {
    bool panelShown = true;
    std::vector<double> glassLevels;
    UndoWindow()
    {
        w().designer.panelExists = [] { return true; };
        w().designer.panelVisible = [this] { return panelShown; };
        w().designer.setGlassLevel = [this](double level) { glassLevels.push_back(level); };
        cab().newLayout(400, 300);
        w().resetPlacementUndo();
    }
    // One edit: a lamp more, as the panel reports it.
    void edit(int n)
    {
        cab().layout.records.push_back(rigtest::lampRecord(n, n, n, 5, 5));
        w().placementEdited();
    }
    void undo() { w().stepPlacementHistory(w().undoStates, w().redoStates); }
    void redo() { w().stepPlacementHistory(w().redoStates, w().undoStates); }
};

bool sameRecords(const std::vector<tamb::LayoutRecord>& a, const std::vector<tamb::LayoutRecord>& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](const auto& x, const auto& y) { return x.type == y.type && x.props == y.props; });
}

bool sameLights(const std::vector<NativeLampLight>& a, const std::vector<NativeLampLight>& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
               return x.output == y.output && x.name == y.name && x.x == y.x && x.y == y.y &&
                      x.brightness == y.brightness && x.spread == y.spread && x.colour == y.colour;
           });
}

} // namespace

TEST(DesignerUndo, ThirtyStepsAtMost)
{
    UndoWindow u;
    const std::size_t start = u.cab().layout.records.size();
    for (int i = 0; i < 31; ++i)
        u.edit(i);
    EXPECT_EQ(u.w().undoStates.size(), 30u);
    for (int i = 0; i < 31; ++i)
        u.undo();
    EXPECT_EQ(u.cab().layout.records.size(), start + 1) << "thirty edits undone, the first kept";
    EXPECT_TRUE(u.w().undoStates.empty());
    EXPECT_EQ(u.w().redoStates.size(), 30u);
}

TEST(DesignerUndo, AnEditAfterUndoEmptiesRedo)
{
    UndoWindow u;
    u.edit(1);
    u.edit(2);
    u.undo();
    ASSERT_EQ(u.w().redoStates.size(), 1u);
    u.edit(3);
    EXPECT_TRUE(u.w().redoStates.empty());
    EXPECT_EQ(u.w().undoStates.size(), 2u);
}

TEST(DesignerUndo, HiddenPanelRecordsNothing)
{
    UndoWindow u;
    u.panelShown = false;
    u.edit(1);
    EXPECT_TRUE(u.w().undoStates.empty());
    u.panelShown = true;
    u.edit(2);
    ASSERT_EQ(u.w().undoStates.size(), 1u);
    u.undo();
    EXPECT_EQ(u.cab().layout.records.size(), 1u)
        << "back to the state last recorded, before lamp 1 came while the panel was hidden";
}

TEST(DesignerUndo, UndoRedoRestoresRecordsLightsAndLevels)
{
    struct Case {
        const char* name;
        bool ownLayout;
    };
    for (const Case& c : {Case{"own layout", true}, Case{"older layout: records only", false}}) {
        SCOPED_TRACE(c.name);
        UndoWindow u;
        Cabinet& cab = u.cab();
        cab.nativeLayoutActive = c.ownLayout;
        cab.nativeLayout.lamps = {{1, QStringLiteral("Start"), 10, 20, 1.0, 22.0}};
        cab.nativeLayout.offLevel = 0.6;
        cab.nativeLayout.lampBrightness = 1.0;
        cab.nativeLayout.lampSpread = 1.0;
        u.w().resetPlacementUndo();
        const auto beforeRecords = cab.layout.records;
        const auto beforeLamps = cab.nativeLayout.lamps;

        cab.layout.records.push_back(rigtest::lampRecord(4, 40, 40, 5, 5));
        cab.nativeLayout.lamps.push_back({2, QStringLiteral("Hold"), 30, 30, 0.5, 10.0});
        cab.nativeLayout.offLevel = 0.3;
        cab.nativeLayout.lampBrightness = 1.5;
        cab.nativeLayout.lampSpread = 2.0;
        u.w().placementEdited();
        const auto afterRecords = cab.layout.records;
        const auto afterLamps = cab.nativeLayout.lamps;
        cab.selection = {1};
        u.w().layoutEdited = false;

        u.undo();
        EXPECT_TRUE(sameRecords(cab.layout.records, beforeRecords));
        EXPECT_TRUE(cab.selection.empty());
        EXPECT_TRUE(u.w().layoutEdited);
        if (c.ownLayout) {
            EXPECT_TRUE(sameLights(cab.nativeLayout.lamps, beforeLamps));
            EXPECT_DOUBLE_EQ(cab.nativeLayout.offLevel, 0.6);
            EXPECT_DOUBLE_EQ(cab.nativeLayout.lampBrightness, 1.0);
            EXPECT_DOUBLE_EQ(cab.nativeLayout.lampSpread, 1.0);
            EXPECT_EQ(u.glassLevels, std::vector<double>{0.6});
        } else {
            EXPECT_TRUE(sameLights(cab.nativeLayout.lamps, afterLamps))
                << "lights are not the older layout's";
            EXPECT_TRUE(u.glassLevels.empty());
        }
        u.redo();
        EXPECT_TRUE(sameRecords(cab.layout.records, afterRecords));
        EXPECT_TRUE(sameLights(cab.nativeLayout.lamps, afterLamps));
        if (c.ownLayout) {
            EXPECT_DOUBLE_EQ(cab.nativeLayout.offLevel, 0.3);
            EXPECT_DOUBLE_EQ(cab.nativeLayout.lampBrightness, 1.5);
            EXPECT_DOUBLE_EQ(cab.nativeLayout.lampSpread, 2.0);
        }
        EXPECT_EQ(u.w().undoStates.size(), 1u);
        EXPECT_TRUE(u.w().redoStates.empty());
    }
}
