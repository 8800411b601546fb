#pragma once
// "Create Reel Gradient": a small tool window that paints a reel's shading picture, a band of one
// colour around an origin row (or column) fading to black, with an optional grey ramp across the
// columns, and hands it to its host on Apply. Made once by its host and retargeted by every open;
// GUI thread only.
#include "editors/mask/maskhelpers.h"
#include "render/core/img32.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>

class QAbstractButton;
class QWidget;

namespace dfm {
class Form;
}

class GradientTool {
public:
    using Params = devmask::GradientParams;
    struct Hooks {
        std::function<void(std::uint64_t id, const Img32& image, int slot)> apply; // may be empty
    };

    GradientTool(QWidget* parent, Hooks hooks);
    ~GradientTool();
    GradientTool(const GradientTool&) = delete;
    GradientTool& operator=(const GradientTool&) = delete;

    // Retargets the tool; its dialog window runs modally, so this returns when it closes.
    void open(std::uint64_t id, int w, int h, int slot);
    // Reads the fields and renders; throws devmask::ConvertError for a field that is no integer
    // and for a ramp that cannot be drawn.
    void draw();
    Params params();

    QWidget* window() const { return ui_.window(); }
    dfm::Form* form() const { return &ui_.form(); }
    const Img32& image() const { return image_; }

private:
    Hooks hooks_;
    devmask::ToolForm ui_;
    devmask::UpDown height_, fade_, origin_, levelLo_, levelHi_, originX_;
    Img32 image_;
    int w_ = -1, h_ = -1;
    std::uint64_t id_ = 0;
    int slot_ = 0;
    std::uint32_t lastChosen_ = 0;
    QPointer<QAbstractButton> lastRadio_;
};
