#pragma once
// The Disc Reel Editor: a modal tool window from its form text in which the user loads a picture
// of a vertical reel band, sets the geometry and colours, draws the disc and its overlay and
// applies both pictures to a disc reel component. It reaches files, colours and the clipboard
// only through the hooks its host hands it. GUI thread only.
#include "editors/disc/discdraw.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace tooldisc {

class DiscReelEditor {
public:
    // Colours of pickColour are 0x00BBGGRR, those of the clipboard hooks opaque 0xAARRGGBB.
    struct Hooks {
        std::function<bool(std::uint32_t& colorRef)> pickColour;
        std::function<bool(QString& path)> chooseImageFile;
        std::function<bool(const QString& path, Img32& image)> loadImage;
        std::function<void(std::uint32_t argb)> copyColour;
        std::function<bool(std::uint32_t& argb)> pasteColour;
        std::function<void(int which, const Bitmap32&)> storeImage;
        std::function<void(const QString& message)> showError;
    };

    DiscReelEditor(QWidget* parent, Hooks hooks);
    ~DiscReelEditor();
    DiscReelEditor(const DiscReelEditor&) = delete;
    DiscReelEditor& operator=(const DiscReelEditor&) = delete;

    // Called by Apply Disc (which = 0) and Apply Overlay (which = 1) in component mode.
    std::function<void(int which, const Bitmap32&)> applied;

    // Binds the editor to a component of that size (at least 1 x 1) and stop count; fresh resets
    // the positions of the up-down edits, as for an editor just made.
    void setupComponent(int width, int height, int stops, bool fresh);
    // Runs the dialog modally and returns its result; 0 without a dialog.
    int showModal();

    // The dialog; null when its form text could not be built.
    QWidget* widget() const;
    // The pictures and the state of the last drawing.
    const DiscDrawing& drawing() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace tooldisc
