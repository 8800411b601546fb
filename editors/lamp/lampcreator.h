#pragma once
// The lamp creator: a tool window over four full-size sheets of the glass (off, on, a second on
// and a mask) from which the lamp pictures of a layout are made and written back. It reaches the
// layout, the other editors and the main window's services only through its Host. Made by the
// main window on first use, deleted by it after the window reports closing; GUI thread only.
#include "editors/bmp32.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace dfm {
class Form;
}

class LampCreator {
public:
    // One component of the layout as the sheet operations see it.
    struct Comp {
        std::int32_t type = 0; // 4 a lamp; 0 for an index out of range
        devtool::Rect bounds;  // x, y, x + width, y + height
        std::int32_t x = 0, y = 0;
        std::int32_t width = 0, height = 0;
        bool imageLamp = false;   // a lamp drawn from its pictures
        bool transparent = false; // its pictures key out their bottom-left colour
        bool hasPicture = false;  // a component with a picture of its own
    };

    // Lamp picture states: 1 off, 2 on, 3 second on, 4 and 5 two further pictures. Any member may
    // be empty; the sheet operations need the component and picture members once they reach them.
    struct Host {
        std::function<devtool::Bmp32()> background;
        std::function<void(const devtool::Bmp32&)> setBackground;
        std::function<void(int width, int height)> setLayoutSize;
        std::function<int()> componentCount;
        std::function<Comp(int i)> component;
        std::function<devtool::Bmp32(int i, int state)> lampImage;
        std::function<bool(int i, int state)> hasLampImage;
        std::function<void(int i, int state, const devtool::Bmp32&)> setLampImage;
        std::function<void(int i, bool on)> setLampTransparent;
        std::function<devtool::Bmp32(int i)> componentImage;
        std::function<void(int i, const devtool::Bmp32&)> setComponentImage;
        std::function<void()> beforeRemask;
        std::function<void()> layoutChanged;
        std::function<void()> refreshProperties;
        std::function<void()> markModified;
        std::function<bool(const QString& path, devtool::Bmp32& out)> loadImage;
        std::function<void(const QString& text, const QString& caption)> errorBox;
        std::function<void(const devtool::Bmp32&)> preview;
        std::function<void(devtool::Bmp32* target, bool applyAllowed, std::function<bool(bool)> onApply,
                           std::function<void()> onApplied)>
            openGraphicEditor;
        std::function<bool(devtool::Bmp32* mask, devtool::Bmp32* off, devtool::Bmp32* on,
                           devtool::Bmp32* on2)>
            openLampWizard;
        std::function<void()> maskChanged;
        std::function<void()> closed;
    };

    // View indices of the four pictures.
    enum View { On2View = 0, OnView = 1, OffView = 2, MaskView = 3 };

    LampCreator(QWidget* parent, Host host);
    ~LampCreator();
    LampCreator(const LampCreator&) = delete;
    LampCreator& operator=(const LampCreator&) = delete;

    void showWindow();
    QWidget* widget() const;
    void wizardClosed();
    void graphicEditorClick();
    dfm::Form* formPtr() const { return form.get(); }

    // The sheet operations, also reached from the buttons.
    void buildSheets();
    void pasteLampImages();
    void maskFromLampImages();
    void maskFromSheets(int mode);
    // Writes the sheet of tag 1 (off), 2 (on) or 3 (on2) back; true (the layout marked modified)
    // when anything was stored.
    bool updateFromSheet(int tag);
    // True when any picture was stored or a transparent flag cleared.
    bool remaskImages();

    // The sheet of a view; null for any other index.
    devtool::Bmp32* sheet(int view);
    // The view the pop-up menu was opened on, -1 for none.
    int currentView() const;
    void showView(int view);
    void enableCommands();

    std::unique_ptr<dfm::Form> form;
    Host host;
    devtool::Bmp32 onSheet;
    devtool::Bmp32 offSheet;
    devtool::Bmp32 maskSheet;
    devtool::Bmp32 on2Sheet;
    devtool::Bmp32 onSource;
    devtool::Bmp32 on2Source;
    devtool::Bmp32 offSource;
    bool busy = false;
    std::int32_t transparentColour = 0x00FF00; // VCL 0x00BBGGRR
    bool wizardOpen = false;
    std::shared_ptr<bool> alive;

private:
    void bindHandlers();
    void commitSource(int view);
    void setSlider(const char* name, int value);
    void setEnabled(const char* name, bool on);
    void popupOpened();
    void loadImage();
    void saveImage();
    void getBackground();
    void resetImage();
    void sliderChanged(int row);
    void formClose();
    void wizardClick();
    void pickTransparentColour();
    std::uint32_t transparentKey() const;
    // A lamp drawn from its pictures whose box lies on the off sheet, edges included.
    bool placedImageLamp(const Comp& c) const;
};
