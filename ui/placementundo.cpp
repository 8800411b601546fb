// The designer's undo and redo history of the main Cabinet: every step a whole copy of the
// records and of the own layout's lights, fed by the layout-changed hook and the panel's edits
// while the panel is on show.
#include "layout/layout.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

namespace {

// A push past this count drops the oldest step: the 31st state goes in at the back and the front
// one is erased, leaving 30.
constexpr std::size_t kMaxUndoStates = 30;

} // namespace

// The component ids and the layout are brought up to date before the renderers, which are built
// from that layout, and the old renderers go before new ones are made.
void rebuildAfterRecordChange(Cabinet& c)
{
    c.refreshComponentIds();
    c.layout.rebuild();
    if (c.layoutChangedHook)
        c.layoutChangedHook(&c);
    c.clearComponentRenderers();
    c.buildComponentRenderers(c.layout);
    c.rebuildComponentIndex();
    c.update();
    if (c.layoutEditedHook)
        c.layoutEditedHook();
}

PlacementState MainWindow::placementUndoSnapshot()
{
    const Cabinet* c = mainCabinet;
    PlacementState s;
    s.records = c->layout.records;
    s.lamps = c->nativeLayout.lamps;
    s.offLevel = c->nativeLayout.offLevel;
    s.lampBrightness = c->nativeLayout.lampBrightness;
    s.lampSpread = c->nativeLayout.lampSpread;
    return s;
}

// Call this after the change: lastState still holds the picture from before it, so that goes on
// the undo list and a fresh snapshot takes its place. A new edit also ends the redo line. While a
// step is being restored the lists stay as they are and only lastState moves on.
void MainWindow::pushPlacementUndo()
{
    if (!designer.panelVisible || !designer.panelVisible())
        return;
    if (!restoringState) {
        undoStates.push_back(std::move(lastState));
        if (undoStates.size() > kMaxUndoStates)
            undoStates.erase(undoStates.begin());
        redoStates.clear();
    }
    lastState = placementUndoSnapshot();
}

void MainWindow::placementEdited()
{
    if (mainCabinet->layoutEditedHook)
        mainCabinet->layoutEditedHook();
    pushPlacementUndo();
    mainCabinet->update();
    if (designer.panelExists && designer.panelExists() && designer.refresh)
        designer.refresh();
}

// The present state goes onto one list before the newest entry of the other replaces it, so the
// same code serves both directions.
void MainWindow::stepPlacementHistory(std::vector<PlacementState>& from, std::vector<PlacementState>& to)
{
    if (from.empty())
        return;
    to.push_back(placementUndoSnapshot());
    restoringState = true;
    PlacementState state = std::move(from.back());
    from.pop_back();
    Cabinet* c = mainCabinet;
    c->layout.records = std::move(state.records);
    if (c->nativeLayoutActive) {
        c->nativeLayout.lamps = std::move(state.lamps);
        c->nativeLayout.offLevel = state.offLevel;
        c->nativeLayout.lampBrightness = state.lampBrightness;
        c->nativeLayout.lampSpread = state.lampSpread;
        if (designer.setGlassLevel)
            designer.setGlassLevel(state.offLevel);
        c->addNativeLampLights();
        // The light list was just replaced, so a drag begun on the old one must not go on.
        c->draggedLight = -1;
    }
    c->selection.clear();
    c->moveActive = c->resizeActive = c->bandActive = false;
    rebuildAfterRecordChange(*c);
    restoringState = false;
}

void MainWindow::resetPlacementUndo()
{
    undoStates.clear();
    redoStates.clear();
    lastState = placementUndoSnapshot();
}
