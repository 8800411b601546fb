#pragma once
// The LED array tool ("Disco LED Setup"): a modal dialog that puts a ring of twelve two-colour LED
// components around the component selected in the layout designer and keeps the ring following
// its fields until it is closed or the ring deleted. It reaches the layout only through the hooks
// its host hands it; the host makes it once and keeps it.
#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace tamb {
struct RecTags;
}

namespace tooldisco {

// A rectangle in layout pixels.
struct ObjRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// One LED of the ring as the create hook receives it.
struct DiscoLed {
    std::int32_t index = 0; // 0 to 11, clockwise from the top
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t size = 0;       // width and height
    std::uint32_t offColour = 0; // 0xAARRGGBB, alpha 0xFF
    std::int32_t red = -2;       // lamp numbers, -2 for none
    std::int32_t green = -2;
    std::int32_t blue = -2;
    std::int32_t white = -2;
};

class DiscoForm {
public:
    // Colours in and out of pickColour and modifyColour are 0x00BBGGRR; those of the clipboard
    // hooks 0xAARRGGBB. An id of 0 from createLed means nothing was made.
    struct Hooks {
        std::function<bool(ObjRect&)> selectedRect;
        std::function<std::uint32_t(const DiscoLed&)> createLed;
        std::function<void(std::uint32_t)> deleteComponent;
        std::function<void()> refresh;
        std::function<bool(std::uint32_t&)> pickColour;
        std::function<bool(std::uint32_t&)> modifyColour;
        std::function<void(std::uint32_t)> copyColour;
        std::function<bool(std::uint32_t&)> pasteColour;
        std::function<bool()> canPaste;
    };

    DiscoForm(QWidget* parent, Hooks hooks);
    ~DiscoForm();
    DiscoForm(const DiscoForm&) = delete;
    DiscoForm& operator=(const DiscoForm&) = delete;

    // Runs the dialog modally; its result, or 0 when there is no dialog to run.
    int exec();
    // The dialog; null when its form text could not be built or the window is gone.
    QWidget* widget() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

// The record of a new LED component: position and size, its off colour and the flags of a plain
// two-colour LED. The caller sets the lamp slots.
void fillDiscoLedTags(tamb::RecTags& tags, const DiscoLed& led);

} // namespace tooldisco
