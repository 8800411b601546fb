#pragma once
// The Reel Editor: the layout designer's tool window for the band pictures of a layout's reel
// components (Reel, BandReel and FlipReel). It holds one strip per reel, a preview, an overlay and
// a scratchpad, and reaches the layout and the cabinet only through the host record it is handed.
// The host keeps the one editor it makes and deletes it on a later turn of the event loop after
// its window closed. GUI thread only.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QImage;
class QObject;
class QWidget;

namespace devtool {
struct Bmp32;
}
namespace tamb {
class Layout;
}

namespace toolreel {

class ReelEditor {
public:
    // Any callback may be empty; the editor skips an empty one.
    struct Host {
        // The layout whose band records are edited; null gives an editor without reels.
        std::function<tamb::Layout*()> layout;
        // Afterwards every record of the layout carries a non-zero serial (its run-time id).
        std::function<void()> numberRecords;
        std::function<void()> markModified;
        // The cabinet rebuilds its component lists and renderers and redraws, keeping its selection.
        std::function<void()> rebuildCabinet;
        // A properties window showing that record takes the tag's new bytes.
        std::function<void(int recordIndex, std::uint8_t tag, const std::vector<std::uint8_t>& bytes)>
            tagChanged;
        // written(true) asks whether the editor still exists, written(false) follows a write back.
        std::function<void(devtool::Bmp32* picture, std::function<bool(bool)> written,
                           std::function<void()> closed)>
            openGraphicEditor;
        // A picture preview window over parent showing the image, or null when it cannot be made.
        // The editor deletes what it gets when it is destroyed, unless it went before.
        std::function<QObject*(QWidget* parent, const QImage& image)> previewWindow;
        // The window closed: delete the editor later, never from inside this call.
        std::function<void()> closed;
        // The host's own file chooser, given Qt name filters: the chosen files (none for a cancel),
        // or no answer when the host has none, in which case the editor asks with its own dialog.
        std::function<std::optional<QStringList>(const QString& filter, bool save)> chooseFiles;
    };

    ReelEditor(QWidget* parent, Host host);
    ~ReelEditor();
    ReelEditor(const ReelEditor&) = delete;
    ReelEditor& operator=(const ReelEditor&) = delete;

    // Shows and activates the window, loading the reels when it was hidden.
    void show();
    // The layout changed outside the editor: reloads when a band record came, went or was renumbered.
    void layoutChanged();
    // The properties window changed a component of this type: reloads for the reel types.
    void componentEdited(unsigned type);
    // One text command of a scripted run; its answer line.
    QString test(const QString& command);

    // The editor's window; null after a form that could not be built is gone.
    QWidget* window() const;

    struct Impl;
    Impl& impl() { return *d; }

private:
    std::unique_ptr<Impl> d;
};

} // namespace toolreel
