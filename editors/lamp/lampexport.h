#pragma once
// The lamp export window ("Lamp Image Import/Export/Mask"): writes the picture lamps of the
// layout's current screen out as one BMP per lamp and state, or one sheet per state, reads such
// files back into the lamps their names (or the sheets) point to, creating missing lamps, and
// runs four batch tools over every lamp of the screen. It reaches the layout only through its
// Host. Made by the main window on first use and kept; GUI thread only.
#include "editors/bmp32.h"
#include "editors/layoutrec.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace dfm {
class Form;
}

class LampExport {
public:
    struct Host : layoutrec::Host {
        // The current screen's Background picture (its type tag 3); null without one.
        std::function<QImage()> backgroundPicture;
        // Stores the picture as that tag, a null picture removing it, and writes the record back.
        std::function<void(const QImage&)> setBackgroundPicture;
        // Only the layout background inside the rectangle (layout coordinates); null without a
        // Background, for an empty rectangle or one not wholly inside the drawing area.
        std::function<QImage(const QRect&)> backgroundImageOf;
        // The folder of the game file, else of the layout file, else the program's; native
        // separators.
        std::function<QString()> gameFolder;
        // The folder last chosen with Browse, else the program's folder.
        std::function<QString()> exportFolder;
        std::function<void(const QString&)> setExportFolder;
    };

    // Lamp states by index 0 (Off) to 4 (On4); the image slot of state s is s + 1.
    static constexpr int kStates = 5;
    static const char* const kStateSuffixes[kStates]; // "_Off" ... "_On4"

    LampExport(QWidget* parent, Host host);
    ~LampExport();
    LampExport(const LampExport&) = delete;
    LampExport& operator=(const LampExport&) = delete;

    // True when the form text was read and the window built.
    bool isBuilt() const;
    QWidget* widget() const;
    // Shows, raises and activates the window.
    void showWindow();

    // The buttons' work, also reached from the handlers.
    void exportImages();
    void exportSheets();
    void importImages();
    void importSheets();
    void extractBackground();
    void maskImages();
    void copyToBackground();
    void setToGraphic();

    // Whether the lamp record at index intersects another lamp of the screen (touching is not).
    bool overlapsOtherLamp(int index);
    // The sheet size, the current screen's first record being its Background; false otherwise.
    bool backgroundSize(int& width, int& height);
    // The folder walk of Import All: subfolders in, linked folders never entered.
    void importFolder(const QString& folder);
    void importFile(const QString& path);
    // Reads a picture file: 24- and 32-bit BMP with their alpha bytes, anything else Qt reads.
    // False, bitmap untouched, when the file holds no picture.
    static bool loadBmpFile(const QString& path, devtool::Bmp32& bitmap);
    // The lamp picture file name of a lamp at (x, y), its lamp number, state and sequence number.
    static QString pictureName(int x, int y, int lamp, int state, int sequence);

    std::unique_ptr<dfm::Form> form;
    Host host;
    std::int32_t lampsCreated = 0;   // lamps created by the current picture import
    std::int32_t imagesImported = 0; // files taken over by the current picture import

private:
    struct Lamp {
        int index;
        tamb::RecTags tags;
        layoutrec::LampInfo info;
    };
    // The picture lamps of the current screen that decode, in record order, read afresh.
    std::vector<Lamp> lamps();
    // Files of one export: written ones count, failed ones are counted apart and the first named.
    struct Writes {
        int written = 0, failed = 0;
        QString firstFailed;
        void save(const devtool::Bmp32& bitmap, const QString& path);
        QString summary(const QString& done) const;
    };
    bool writeBackground(const QString& folder, Writes& writes);
    void bindHandlers();
    void formShow();
    void gameDirClick();
    void browseClick();
    void updateExportButtons();
    void updateImportButtons();
    void updateApply(const char* group, const char* button);
    int index(const char* control) const;
    bool checked(const char* control) const;
    void setEnabled(const char* control, bool on);
    QString exportPath() const;
    void inform(const QString& text);
    void changed(bool clearSelection);
    void edited();
};
