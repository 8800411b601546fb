#pragma once
// "Create Lamp Mask": a small tool window that paints a lamp's mask picture around an origin set by
// typing or by dragging in its preview, and hands the picture and its parameters to its host on
// Apply. Made once by its host and retargeted by every open; GUI thread only.
#include "editors/mask/maskhelpers.h"
#include "render/core/img32.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace dfm {
class Form;
}

// Hands the preview's mouse presses, releases and moves to one callback, in whole pixels.
class MouseTap : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(int type, int x, int y)>; // a QEvent::Type
    MouseTap(QObject* parent, Callback callback) : QObject(parent), callback_(std::move(callback)) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Callback callback_;
};

class LampMaskTool {
public:
    using Record = devmask::MaskRecord;
    // Any member may be empty.
    struct Hooks {
        std::function<int(int maskIndex)> lampForMask; // negative: no lamp
        std::function<void(std::uint64_t id, const Img32& image, int slot, const Record& record)> apply;
        std::function<bool(QWidget* panel)> modifyColour; // true when the colour changed
        std::function<void(const QString& text)> message;
    };

    LampMaskTool(QWidget* parent, Hooks hooks);
    ~LampMaskTool();
    LampMaskTool(const LampMaskTool&) = delete;
    LampMaskTool& operator=(const LampMaskTool&) = delete;

    // Retargets the tool to one image (w or h 0: the default size) and shows it.
    void open(std::uint64_t id, int w, int h, int defaultW, int defaultH, int slot, const Record* record);
    void close();
    void hide();
    bool isVisible() const;

    void previewMouseDown(int x, int y);
    void previewMouseMove(int x, int y);
    void redraw();

    QWidget* window() const { return ui_.window(); }
    dfm::Form* form() const { return &ui_.form(); }
    const Img32& image() const { return image_; }
    const Record& lastApplied() const { return last_; }
    bool dragging() const { return dragging_; }

private:
    void bindHandlers();
    void drawMask(int ox, int oy);
    void chooseColour(QWidget* panel);
    void mouse(int type, int x, int y);

    Hooks hooks_;
    devmask::ToolForm ui_;
    devmask::UpDown originX_, originY_, diameter_, fade_, edge_, dark_, spare_;
    Img32 image_;
    int w_ = -1, h_ = -1;
    std::uint64_t id_ = 0;
    int slot_ = 0;
    Record last_;
    int hold_ = 0;
    bool dragging_ = false;
    std::uint32_t lastChosen_ = 0;
    QString title_;
};
