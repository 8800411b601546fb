// The layout record host: the main Cabinet's records, their pictures and lamp slots, and the
// rebuild and edited notices, lent to the image and lamp tools.
#include "editors/layoutrec.h"
#include "render/recimages.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

layoutrec::Host MainWindow::layoutRecHost()
{
    layoutrec::Host h;
    h.records = [this]() -> std::vector<tamb::LayoutRecord>& { return mainCabinet->layout.records; };
    h.currentGroup = [this] { return mainCabinet->layout.group; };
    h.image = [](const tamb::RecTags& tags, int slot) { return tamb::image(tags, slot); };
    // Pictures the tools store keep their alpha: lamp pictures are cut out of the glass.
    h.setImage = [](tamb::RecTags& tags, int slot, const QImage& picture) {
        tamb::setImage(tags, slot, picture, true);
    };
    h.lampSlots = [](const tamb::RecTags& tags, int n) { return tags.lampSlots(n); };
    h.setLampSlots = [](tamb::RecTags& tags, const std::vector<int>& slots) { tags.setLampSlots(slots); };
    h.setTransparent = [](tamb::RecTags& tags, bool on) { tamb::setTransparent(tags, on, true); };
    h.setLampFlags = [](tamb::RecTags& tags, int value) { layoutrec::setLampFlags(tags, value); };
    h.layoutChanged = [this](bool clearSelection) {
        Cabinet& c = *mainCabinet;
        std::vector<int> kept;
        if (clearSelection) {
            c.selection.clear();
            c.picked = false;
        } else {
            kept = c.selection;
        }
        c.refreshAfterRecordEdit(true);
        if (!clearSelection) {
            // A tool that erased records may leave indices past the end: those go.
            const int count = static_cast<int>(c.layout.records.size());
            std::erase_if(kept, [count](int r) { return r < 0 || r >= count; });
            c.setSelection(std::move(kept));
        }
    };
    h.markEdited = [this] {
        if (mainCabinet->layoutEditedHook)
            mainCabinet->layoutEditedHook();
    };
    h.refreshProperties = [this] { refreshPropertiesWindow(); };
    h.recordId = [this](int index) -> std::uint32_t {
        std::vector<tamb::LayoutRecord>& records = mainCabinet->layout.records;
        Cabinet::assignComponentIds(records);
        if (index < 0 || static_cast<std::size_t>(index) >= records.size())
            return 0;
        return records[static_cast<std::size_t>(index)].id;
    };
    return h;
}

bool MainWindow::decodeRecordAt(int index, tamb::RecTags& out) const
{
    if (!mainCabinet || index < 0)
        return false;
    const std::vector<tamb::LayoutRecord>& records = mainCabinet->layout.records;
    if (static_cast<std::size_t>(index) >= records.size())
        return false;
    return records[static_cast<std::size_t>(index)].decode(out);
}

void MainWindow::openGraphicEditor(devtool::Bmp32& picture, const NamedPicture& second, bool editable,
                                   std::function<bool(bool)> result, std::function<void()> closed)
{
    if (hosts.openGraphicEditor) {
        hosts.openGraphicEditor(*this, picture, second, editable, std::move(result), std::move(closed));
        return;
    }
    // The window's own layered editor; the second picture, when there is one, is its erase source.
    GraphicEditor::EditSource source;
    source.enabled = second.picture.pixels.empty() ? 0 : 1;
    source.width = second.picture.width;
    source.height = second.picture.height;
    source.componentName = second.name;
    source.image = second.picture;
    openGraphicEditor(this, &picture, nullptr, source, editable, std::move(result), std::move(closed));
}

void MainWindow::editImageInGraphicEditor(devtool::Bmp32& picture, bool editable,
                                          std::function<bool(bool)> result, std::function<void()> closed)
{
    const NamedPicture none;
    openGraphicEditor(picture, none, editable, std::move(result), std::move(closed));
}
