#pragma once
// Two inspection windows for machines with graphics: the sprite viewer decodes three-plane
// eight-colour sprites and one-bit 8 x 8 characters straight out of machine memory, so graphics
// can be found in a ROM by trying addresses and sizes; the video viewer shows frames of a video
// board's video RAM for boards whose driver answers video queries.
#include "machine/host/machinecalls.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QWidget;

namespace dfm {
class Form;
}

// What the viewers read of a machine. Filled from a MachineCalls by `of`; tests lend their own.
struct GraphicsSource {
    std::function<bool()> gameLoaded;
    std::function<int(uint32_t address)> peekByte;
    // Address -1 asks for the current screen. True with width x height ARGB pixels, rows from
    // the top.
    std::function<bool(int address, std::vector<uint32_t>& pixels, int& width, int& height)> videoQuery;

    static GraphicsSource of(MachineCalls& machine);
};

// Decimal digits and the letters a to f in either case are digits; everything else is skipped.
uint32_t lenientHex(const QString& text);

// A video query's answer as a picture, or a null image when it is not one: sides from 1 to
// 16384, and at least width x height pixels.
QImage videoAnswerImage(const std::vector<uint32_t>& pixels, int width, int height);

class SpriteViewer {
public:
    static constexpr uint32_t kDefaultPalette[8] = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFFFFFFFF,
                                                    0xFF0000FF, 0xFFFFFF00, 0xFFFF7F00, 0xFF7F3F1F};

    SpriteViewer(QWidget* parent, GraphicsSource source);
    ~SpriteViewer();
    SpriteViewer(const SpriteViewer&) = delete;
    SpriteViewer& operator=(const SpriteViewer&) = delete;

    bool built() const;
    QWidget* window() const;
    dfm::Form* form() const { return form_.get(); }

    void editChanged(QObject* edit);
    void setEditText(const QString& name, const QString& text);
    void showPicture(const QString& name, const QImage& image);
    void redraw();
    void paletteClick(int index);

    uint32_t redPlane = 0x0, greenPlane = 0x800, bluePlane = 0x1000, glyphAddress = 0x1800, romSize = 0x800;
    int spriteNumber = 0, glyphNumber = 0, widthBytes = 4, height = 32;
    std::array<uint32_t, 8> palette{};
    // The pictures last drawn: the sprite before and after rotation and flips, and the character.
    QImage spriteDecoded, spritePicture, charPicture;

private:
    GraphicsSource source_;
    std::unique_ptr<dfm::Form> form_;
};

class VideoViewer : public QObject {
    Q_OBJECT
public:
    VideoViewer(QWidget* parent, GraphicsSource source);
    ~VideoViewer() override;

    bool built() const;
    QWidget* window() const;
    dfm::Form* form() const { return form_.get(); }

    // Reads the address from the edit and shows that frame in the picture control.
    void showAddressField(const QString& edit, const QString& picture);
    // Shows the frame at the address over the control's checkerboard; nothing changes without a
    // game or an answer.
    void showFrame(int address, const QString& picture);

    int screenWidth = 0, screenHeight = 0;
    bool hasVideoBoard = false;

private:
    GraphicsSource source_;
    std::unique_ptr<dfm::Form> form_;
};
