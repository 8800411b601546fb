#pragma once
// The graphic editor: a tool window that edits one picture as a background and layers above it,
// each layer with its own undo ring. Its opener lends it dialogs, image loading, the clipboard and
// the other image tools through a Host record and hands it the picture with edit(); Apply writes
// the current layer back into that picture. Made anew for every opening; GUI thread only.
#include "editors/bmp32.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QObject;
class QWidget;

class GraphicEditor {
public:
    // A member left empty makes its control do nothing.
    struct Host {
        std::function<QString(QWidget*)> openImage;                // empty text for cancel
        std::function<QString(QWidget*)> saveImage;                // empty text for cancel
        std::function<bool(const QString&, devtool::Bmp32&)> load; // the picture in out
        std::function<void(const devtool::Bmp32&)> copyBitmap;
        std::function<void(std::uint32_t)> copyColour;    // opaque ARGB
        std::function<std::uint32_t()> pasteColour;       // ARGB, 0 when the clipboard has none
        std::function<bool(std::uint32_t&)> modifyColour; // 0x00BBGGRR in and out
        std::function<void(int, int, std::function<void(const devtool::Bmp32&)>)> lampMask;
        std::function<void(int, int, std::function<void(const devtool::Bmp32&)>)> gradientMask;
        std::function<void(int, int, devtool::Bmp32*, bool, std::function<void(const devtool::Bmp32&)>)>
            discReel;
        std::function<bool(int&, int&)> resize;
        std::function<void(GraphicEditor*)> closed; // the opener disposes of the editor
    };

    struct EditSource {
        std::int32_t enabled = 0;
        std::int32_t reserved = 0;
        std::int32_t width = 0, height = 0;
        QString componentName;
        devtool::Bmp32 image;
    };

    struct Impl;

    // Builds the window hidden.
    GraphicEditor(QWidget* parent, Host host);
    ~GraphicEditor();
    GraphicEditor(const GraphicEditor&) = delete;
    GraphicEditor& operator=(const GraphicEditor&) = delete;

    // Loads the picture (a blank page without one) and shows the window. When owner is given,
    // Apply writes nothing once that object is gone, whatever target pointer it left behind.
    void edit(devtool::Bmp32* target, const EditSource& source, bool applyAllowed,
              std::function<bool(bool)> onApply, std::function<void()> onApplied,
              const QObject* owner = nullptr);

    QWidget* window() const;
    Impl& impl() { return *impl_; }

    // Shared by every editor of the process.
    static inline std::int32_t brightnessPreset = 255;
    static inline std::int32_t contrastPreset = 255;

private:
    std::unique_ptr<Impl> impl_;
};
