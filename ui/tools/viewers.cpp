/*
 * Shows machine graphics in two windows, reading them through the callbacks of a GraphicsSource.
 * In SpriteViewer an edit goes through editChanged, which stores the value and calls redraw to
 * decode memory and refresh both pictures. In VideoViewer a button or the scroll bar leads to
 * showFrame, which queries the board, has videoAnswerImage check the answer and paints it over a
 * checkerboard. Both check built() before touching their form. Their lifetimes differ: the sprite
 * window outlasts closing, while closing the video window also ends its viewer.
 */
#include "ui/tools/viewers.h"

#include "forms/form.h"
#include "forms/inputs.h"
#include "forms/layouter.h"
#include "forms/panels.h"
#include "ui/tools/autoplay.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTransform>
#include <QWidget>

#include <algorithm>
#include <cstring>

// The callbacks keep a plain pointer to the machine, so it must outlive this source and every copy
// of it, including the one each viewer stores.
GraphicsSource GraphicsSource::of(MachineCalls& machine)
{
    MachineCalls* m = &machine;
    GraphicsSource s;
    s.gameLoaded = [m] { return m->isGameLoaded(); };
    s.peekByte = [m](uint32_t address) { return m->peekByte(address); };
    s.videoQuery = [m](int address, std::vector<uint32_t>& pixels, int& width, int& height) {
        return m->videoQuery(address, &pixels, &width, &height);
    };
    return s;
}

// Nothing guards against overflow: digits beyond eight push the earliest ones out, so "123456789"
// reads as 0x23456789. "0x1F" reads as 0x1F because the x is skipped, and text without digits
// gives 0.
uint32_t lenientHex(const QString& text)
{
    uint32_t v = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c >= u'0' && c <= u'9')
            v = v * 16 + uint32_t(c - u'0');
        else if (c >= u'a' && c <= u'f')
            v = v * 16 + uint32_t(c - u'a' + 10);
        else if (c >= u'A' && c <= u'F')
            v = v * 16 + uint32_t(c - u'A' + 10);
    }
    return v;
}

QImage videoAnswerImage(const std::vector<uint32_t>& pixels, int width, int height)
{
    constexpr int kMaxSide = 16384;
    // The sides are tested before the product, so negative values never reach the size_t casts.
    // Surplus pixels are accepted and ignored.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        pixels.size() < size_t(width) * size_t(height))
        return QImage();
    QImage image(width, height, QImage::Format_ARGB32);
    // The source rows are packed without gaps, so row y starts at pixel y * width; each pixel is a
    // 32-bit ARGB value, as the image format expects.
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), pixels.data() + size_t(y) * size_t(width), size_t(width) * 4);
    return image;
}

// ---------------------------------------------------------------------------------------------
// Sprite viewer

SpriteViewer::SpriteViewer(QWidget* parent, GraphicsSource source) : source_(std::move(source))
{
    initToolForms();
    // The palette is set before the form is tested, so it holds the default colours even when the
    // form could not be built.
    std::copy(std::begin(kDefaultPalette), std::end(kDefaultPalette), palette.begin());
    form_ = std::make_unique<dfm::Form>(QStringLiteral("TSpriteViewForm"), parent, false);
    if (!built())
        return;
    // Closing must not destroy the window, because the viewer owns it and deletes it in its
    // destructor.
    form_->window->setAttribute(Qt::WA_DeleteOnClose, false);
    form_->window->setWindowFlag(Qt::Tool, true);
    form_->bindEvent(QStringLiteral("EditChange"), [this](const dfm::Event& e) { editChanged(e.sender); });
    form_->bind(QStringLiteral("CheckBoxClick"), [this] { redraw(); });
    form_->bindEvent(QStringLiteral("PaletteClick"), [this](const dfm::Event& e) {
        if (e.sender)
            paletteClick(e.sender->property("Tag").toInt());
    });
    QImage black(32, 32, QImage::Format_ARGB32);
    black.fill(0xFF000000);
    showPicture(QStringLiteral("SpriteImage"), black);
    showPicture(QStringLiteral("CharImage"), black);
}

SpriteViewer::~SpriteViewer()
{
    if (form_ && form_->window)
        delete form_->window.data();
}

bool SpriteViewer::built() const
{
    return form_ && form_->window;
}

QWidget* SpriteViewer::window() const
{
    return built() ? form_->window.data() : nullptr;
}

// The text is parsed both as hexadecimal and as decimal, and the control's Tag decides which value
// is used and where it goes. Tags 0 to 2, 14 and 15 take hexadecimal, 3 to 5 and 16 decimal. Text
// that is no whole decimal number counts as 0, so "12a" is 0x12A in an address box but 0 in a
// number box.
void SpriteViewer::editChanged(QObject* edit)
{
    auto* e = qobject_cast<QLineEdit*>(edit);
    if (!e)
        return;
    const uint32_t hex = lenientHex(e->text());
    bool ok = false;
    int dec = e->text().trimmed().toInt(&ok, 10);
    if (!ok)
        dec = 0;
    const int tag = e->property("Tag").toInt();
    switch (tag) {
    case 0: redPlane = hex; break;
    case 1: greenPlane = hex; break;
    case 2: bluePlane = hex; break;
    case 3: spriteNumber = dec; break;
    case 4: widthBytes = dec; break;
    case 5: height = dec; break;
    case 14: romSize = hex; break;
    case 15: glyphAddress = hex; break;
    case 16: glyphNumber = dec; break;
    default:
        // Tags 6 to 13 are colours 0 to 7, while the shapes are numbered from 1: tag 8 sets
        // palette[2] and recolours Palette3. Only the low 24 bits are kept, and alpha is forced to
        // opaque.
        if (tag >= 6 && tag <= 13) {
            palette[size_t(tag - 6)] = 0xFF000000u | (hex & 0xFFFFFFu);
            dfm::setShapeColour(form_->find(QStringLiteral("Palette%1").arg(tag - 5)),
                                QColor::fromRgba(palette[size_t(tag - 6)]));
        }
        break;
    }
    redraw();
}

void SpriteViewer::setEditText(const QString& name, const QString& text)
{
    if (!built())
        return;
    auto* e = qobject_cast<QLineEdit*>(form_->find(name));
    if (!e)
        return;
    e->setText(text);
    // Called directly because setText sends no textChanged when the text stays the same. If the
    // form has already reported the change, this only parses and draws the same values again.
    editChanged(e);
}

void SpriteViewer::showPicture(const QString& name, const QImage& image)
{
    if (!built() || image.isNull())
        return;
    auto* label = qobject_cast<QLabel*>(form_->find(name));
    if (!label)
        return;
    // The picture is stretched to fill the label, without smoothing so that single pixels keep
    // hard edges. The size is raised to at least 1 x 1, since scaling to an empty size gives a
    // null image.
    label->setPixmap(QPixmap::fromImage(
        image.scaled(label->size().expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio, Qt::FastTransformation)));
}

void SpriteViewer::redraw()
{
    if (!built())
        return;
    const int w = widthBytes, h = height;
    if (auto* up = qobject_cast<dfm::VclUpDown*>(form_->find(QStringLiteral("UpDown1")))) {
        // The highest sprite number follows from how many sprites fit in romSize: 0x800 bytes at 4
        // x 32 bytes each hold 16, so max is 15. The 64-bit product keeps large typed sizes from
        // overflowing.
        const int64_t area = int64_t(w) * int64_t(h);
        up->max = area > 0 ? int(std::min<int64_t>(int64_t(romSize) / area - 1, INT32_MAX)) : 0;
        if (up->position > up->max)
            up->position = std::max(up->max, up->min);
    }
    // Sizes out of range leave the last pictures standing. The limit also bounds the images
    // allocated below and the number of memory reads.
    if (w <= 0 || h <= 0 || w > 256 || h > 1024)
        return;
    QImage sprite(8 * w, h, QImage::Format_ARGB32);
    sprite.fill(0xFF000000);
    QImage glyph(32, 32, QImage::Format_ARGB32);
    glyph.fill(0xFF000000);
    // Without a game both pictures stay black but are still stored and shown.
    if (source_.gameLoaded && source_.gameLoaded() && source_.peekByte) {
        const uint32_t base = uint32_t(int64_t(spriteNumber) * w * h);
        const uint32_t glyphBase = glyphAddress + 8u * uint32_t(glyphNumber);
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<uint32_t*>(sprite.scanLine(y));
            for (int x = 0; x < 8 * w; ++x) {
                // Each plane stores the sprite row by row, w bytes to a row, with the leftmost
                // pixel in the high bit. For sprite 3 at 4 x 32, pixel (10, 2) is byte 3 * 128 + 2
                // * 4 + 1 = 393, mask 0x20.
                const uint32_t offset = uint32_t(x / 8 + y * w) + base;
                const int mask = 0x80 >> (x % 8);
                // The three planes supply bits 0, 1 and 2 of the colour number: red and blue set
                // with green clear gives 1 + 4 = 5.
                const int index = ((source_.peekByte(offset + redPlane) & mask) ? 1 : 0) +
                                  ((source_.peekByte(offset + greenPlane) & mask) ? 2 : 0) +
                                  ((source_.peekByte(offset + bluePlane) & mask) ? 4 : 0);
                line[x] = palette[size_t(index)];
                // The character's bytes are columns from left to right, with bit 0 at the top, and
                // each bit fills a 4 x 4 square. Pixel (9, 5) thus tests bit 1 of byte 2.
                if (x < 32 && y < 32 && (source_.peekByte(glyphBase + uint32_t(x / 4)) & (1 << (y / 4))))
                    glyph.setPixel(x, y, 0xFFFFFFFF);
            }
        }
    }
    spriteDecoded = sprite;
    auto checked = [this](const char* name) {
        auto* b = qobject_cast<QAbstractButton*>(form_->find(QLatin1String(name)));
        return b && b->isChecked();
    };
    // Rotation is a quarter turn anticlockwise and comes before the flips, so FlipX and FlipY act
    // on the picture as it is seen; the other order would give a different result.
    if (checked("Rotate"))
        sprite = sprite.transformed(QTransform().rotate(-90), Qt::FastTransformation);
    const bool fx = checked("FlipX"), fy = checked("FlipY");
    if (fx || fy)
        sprite = sprite.mirrored(fx, fy);
    spritePicture = sprite;
    charPicture = glyph;
    showPicture(QStringLiteral("SpriteImage"), spritePicture);
    showPicture(QStringLiteral("CharImage"), charPicture);
}

void SpriteViewer::paletteClick(int index)
{
    if (!built() || index < 0 || index > 7)
        return;
    const QColor chosen =
        QColorDialog::getColor(QColor::fromRgba(palette[size_t(index)]), window(), QString());
    if (!chosen.isValid())
        return;
    // Writing the colour into its edit lets editChanged store it, recolour the shape and redraw,
    // so text and palette agree. Index 2 goes to Edit5, which must therefore carry Tag 8. Six
    // digits keep leading zeros, as in "00ff00".
    setEditText(QStringLiteral("Edit%1").arg(index + 3),
                QString::asprintf("%06x", unsigned(chosen.rgb() & 0xFFFFFFu)));
}

// ---------------------------------------------------------------------------------------------
// Video viewer

VideoViewer::VideoViewer(QWidget* parent, GraphicsSource source) : QObject(parent), source_(std::move(source))
{
    initToolForms();
    form_ = std::make_unique<dfm::Form>(QStringLiteral("TVideoViewerForm"), parent, false);
    if (!built())
        return;
    QWidget* w = form_->window.data();
    // The reverse of the sprite viewer: closing destroys the window, and its destroyed signal then
    // deletes the viewer. The viewer must therefore be created with new and not be owned elsewhere
    // by a smart pointer.
    w->setAttribute(Qt::WA_DeleteOnClose, true);
    // The window goes on close; the viewer follows it on the event loop.
    connect(w, &QObject::destroyed, this, [this] { deleteLater(); });
    if (source_.gameLoaded && source_.gameLoaded() && source_.videoQuery) {
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        // This query only finds out whether a board answers and how large its screen is; the
        // pixels are dropped. A 640 x 480 screen gives picture controls of 320 x 240.
        if (source_.videoQuery(-1, pixels, width, height) && width > 0 && height > 0) {
            hasVideoBoard = true;
            screenWidth = width;
            screenHeight = height;
            for (const char* name : {"Image321", "Image322"})
                if (auto* l = qobject_cast<QWidget*>(form_->find(QLatin1String(name))))
                    dfm::setControlRect(l, QRect(l->pos(), QSize(width / 2, height / 2)));
        }
    }
    if (!hasVideoBoard)
        w->setWindowTitle(w->windowTitle() + QStringLiteral(" - no video board"));
    const char* edits[] = {"Edit1", "Edit2", "Edit3", "Edit4"};
    // The first button draws into Image321, the other three share Image322 with the scroll bar.
    for (int i = 0; i < 4; ++i) {
        const QString edit = QLatin1String(edits[i]);
        const QString picture = i == 0 ? QStringLiteral("Image321") : QStringLiteral("Image322");
        form_->bind(QStringLiteral("SpeedButton%1Click").arg(i + 1),
                    [this, edit, picture] { showAddressField(edit, picture); });
    }
    form_->bindEvent(QStringLiteral("ScrollBar1Change"), [this](const dfm::Event& e) {
        if (auto* bar = qobject_cast<QScrollBar*>(e.sender))
            showFrame(bar->value(), QStringLiteral("Image322"));
    });
}

VideoViewer::~VideoViewer()
{
    // When the window was closed first, this relies on form_->window reading as null by now;
    // otherwise the window would be deleted twice.
    if (form_ && form_->window)
        delete form_->window.data();
}

bool VideoViewer::built() const
{
    return form_ && form_->window;
}

QWidget* VideoViewer::window() const
{
    return built() ? form_->window.data() : nullptr;
}

void VideoViewer::showAddressField(const QString& edit, const QString& picture)
{
    if (!built())
        return;
    auto* e = qobject_cast<QLineEdit*>(form_->find(edit));
    // A missing edit or one without digits gives address 0. "FFFFFFFF" becomes -1, which asks for
    // the current screen.
    showFrame(e ? int(lenientHex(e->text())) : 0, picture);
}

void VideoViewer::showFrame(int address, const QString& picture)
{
    if (!built())
        return;
    auto* label = qobject_cast<QLabel*>(form_->find(picture));
    if (!label || !source_.gameLoaded || !source_.gameLoaded() || !source_.videoQuery)
        return;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    if (!source_.videoQuery(address, pixels, width, height))
        return;
    const QImage frame = videoAnswerImage(pixels, width, height);
    if (frame.isNull() || label->width() <= 0 || label->height() <= 0)
        return;
    QImage canvas(label->size(), QImage::Format_ARGB32);
    const QVariant sizeProp = label->property("vclCheckerSize");
    // A missing or non-positive cell size falls back to 10, which also keeps the loops below
    // advancing and the divisions valid.
    const int d = sizeProp.isValid() && sizeProp.toInt() > 0 ? sizeProp.toInt() : 10;
    const QVariant onProp = label->property("vclCheckerOn"), offProp = label->property("vclCheckerOff");
    const QColor on = onProp.isValid() ? onProp.value<QColor>() : QColor(192, 192, 192);
    const QColor off = offProp.isValid() ? offProp.value<QColor>() : QColor(Qt::white);
    QPainter p(&canvas);
    // The cells cover the whole canvas, whose pixels start out uninitialised. The top left cell
    // takes the "on" colour and its neighbours the "off" colour.
    for (int y = 0; y < canvas.height(); y += d)
        for (int x = 0; x < canvas.width(); x += d)
            p.fillRect(x, y, d, d, ((x / d + y / d) % 2) ? off : on);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The frame is stretched to the control and blended by its alpha, so the checkerboard shows
    // through wherever the frame is transparent.
    p.drawImage(canvas.rect(), frame);
    p.end();
    label->setPixmap(QPixmap::fromImage(canvas));
}
