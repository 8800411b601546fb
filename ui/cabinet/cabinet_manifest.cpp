// The plain-text front description: a folder's "manifest.txt" read into the slot lists when the
// game's own layout does not read. The layout document, the key-to-button map, the component
// index and the draw order stay as they are.
#include "ui/cabinet/cabinet.h"
#include "ui/cabinet/manifestlines.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cstdio>

namespace {

using cabinetmanifest::Item;
using MKind = cabinetmanifest::Kind;

// Pictures past this many pixels are not read: a manifest cannot make the cabinet allocate
// gigabytes.
constexpr qint64 kMaxManifestPixels = 64LL * 1024 * 1024;

// The side limits are tested before the product, so the multiplication runs on small non-negative
// numbers and cannot overflow. A zero side passes. The pixel limit is 67,108,864, which 8192 by
// 8192 meets exactly.
bool sizeAllowed(qint64 w, qint64 h)
{
    return w >= 0 && h >= 0 && w <= Cabinet::kMaxLayoutSide && h <= Cabinet::kMaxLayoutSide &&
           w * h <= kMaxManifestPixels;
}

// The picture beside the manifest; null for "-", for one that does not read and, with a line,
// for one too large to read.
QImage manifestPicture(const std::string& folder, const std::string& name)
{
    // An empty field and a dash both mean that no picture is wanted, so neither reaches the disk
    // or prints a message.
    if (name.empty() || name == "-")
        return {};
    QImageReader reader(QString::fromStdString(folder + "/" + name));
    // The size comes from the picture's header, so a picture that is too large is refused before
    // memory for its pixels is taken.
    const QSize size = reader.size();
    if (size.isValid() && !sizeAllowed(size.width(), size.height())) {
        std::fprintf(stderr, "[LAYOUT] manifest picture %s is %dx%d, too large; not read\n", name.c_str(),
                     size.width(), size.height());
        return {};
    }
    QImage picture = reader.read();
    // Some formats do not tell their size beforehand and size() is then invalid. Such a picture is
    // measured after decoding instead and dropped here without a message.
    if (!picture.isNull() && !sizeAllowed(picture.width(), picture.height()))
        return {};
    return picture;
}

QFont manifestFont(int pixelSize, bool bold)
{
    QFont f(QStringLiteral("Arial Black"));
    // QFont accepts only a pixel size above zero, so a size of zero or less leaves the font at its
    // default size.
    if (pixelSize > 0)
        f.setPixelSize(pixelSize);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    return f;
}

// The top byte of the number is replaced by full opacity, so 0x00FF8000 and 0x12FF8000 both give
// the same solid orange.
QColor manifestColour(std::uint32_t rgb)
{
    return QColor::fromRgb(static_cast<QRgb>(0xFF000000u | (rgb & 0xFFFFFFu)));
}

// Each pixel's red, green and blue times darkness / 255; a darkness of 255 or more changes nothing.
QImage darkenedBand(const QImage& band, int darkness)
{
    if (darkness >= 255)
        return band;
    // A negative darkness counts as 0 and gives a black band. With 128, a red of 200 becomes 200 *
    // 128 / 255 = 100, since the division drops the fraction.
    const int d = std::max(darkness, 0);
    // RGB32 stores a pixel in one 32-bit word, which is what lets the loop below treat a scan line
    // as an array of QRgb. Without the conversion a paletted or 24-bit picture would be misread.
    QImage out = band.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            row[x] = qRgba(qRed(row[x]) * d / 255, qGreen(row[x]) * d / 255, qBlue(row[x]) * d / 255, 255);
    }
    return out;
}

} // namespace

QString manifestCaption(const char* line)
{
    return line ? QString::fromUtf8(cabinetmanifest::captionBytes(line)) : QString();
}

// Lines are applied in file order, which is also the order in which the slots of a list are later
// painted. A manifest that does not open leaves the slots as they were.
void Cabinet::readManifest(const std::string& folder)
{
    QFile file(QString::fromStdString(folder + "/manifest.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    // readLine keeps the last byte for its terminating zero, so the extra byte leaves room for
    // kMaxLine bytes of text.
    char buffer[cabinetmanifest::kMaxLine + 1];
    for (;;) {
        const qint64 n = file.readLine(buffer, sizeof buffer);
        // Zero bytes and the -1 of a read error both end the loop. The items added before an error
        // stay.
        if (n <= 0)
            break;
        const std::string_view text(buffer, static_cast<std::size_t>(n));
        if (const std::optional<Item> item = cabinetmanifest::parseLine(text))
            addManifestItem(*item, folder, QString::fromUtf8(item->caption));
    }
    // This runs once after the loop, when the lamp and reel lists have received their last slot.
    feedDrawnLamps();
}

// An index passed to n, text or colour is the position of the field in the line, whatever its
// type. A reel, for example, has numbers at 0 to 4, its picture at 5 and numbers again from 6, so
// a new field in the middle shifts the indexes after it.
void Cabinet::addManifestItem(const cabinetmanifest::Item& it, const std::string& folder,
                              const QString& caption)
{
    auto n = [&it](std::size_t i) { return it.number(i); };
    switch (it.kind) {
    case MKind::Background:
    case MKind::Size: {
        // A background line has its picture name at 0 and the size at 1 and 2, while a size line
        // starts with the width at 0.
        const std::size_t first = it.kind == MKind::Background ? 1 : 0;
        // The smallest 64-bit value marks a number the line does not give. Width and height are
        // tested separately, so a line may set one side and leave the other at its earlier value.
        const bool hasW = it.numbers[first] != std::numeric_limits<std::int64_t>::min();
        const bool hasH = it.numbers[first + 1] != std::numeric_limits<std::int64_t>::min();
        // A side that is not given counts as 0 and passes. The test stands before any assignment,
        // so a refused line changes neither the picture nor the size.
        if ((hasW || hasH) && !sizeAllowed(hasW ? n(first) : 0, hasH ? n(first + 1) : 0)) {
            std::fprintf(stderr, "[LAYOUT] manifest size %dx%d is too large; line skipped\n", n(first),
                         n(first + 1));
            return;
        }
        if (it.kind == MKind::Background)
            layoutBackground = manifestPicture(folder, it.text(0));
        if (hasW)
            layoutWidth = n(first);
        if (hasH)
            layoutHeight = n(first + 1);
        return;
    }
    case MKind::BackgroundColour: layoutBackgroundColour = manifestColour(it.colour(0)); return;
    case MKind::Alpha: alphaRect = textDisplay.rect = QRect(n(0), n(1), n(2), n(3)); return;
    case MKind::Image: {
        BitmapSlot s;
        s.picture = manifestPicture(folder, it.text(4));
        // An image whose picture did not read gets no slot, whereas lamps, reels and buttons are
        // added without their pictures.
        if (s.picture.isNull())
            return;
        s.x = n(0), s.y = n(1), s.w = n(2), s.h = n(3);
        bitmapSlots.push_back(std::move(s));
        return;
    }
    case MKind::Label: {
        LabelSlot s;
        s.x = n(0), s.y = n(1), s.w = n(2), s.h = n(3);
        s.font = manifestFont(n(4), n(5) != 0);
        s.colour = manifestColour(it.colour(6));
        // drawLayout reads 0 as left, 1 as right and other values as centred.
        s.alignment = n(7);
        s.caption = caption;
        labelSlots.push_back(std::move(s));
        return;
    }
    case MKind::ShapeLamp: {
        LampSlot s;
        s.number = n(0), s.x = n(1), s.y = n(2), s.w = n(3), s.h = n(4);
        s.shape = n(5);
        s.litColour = manifestColour(it.colour(6));
        s.unlitColour = manifestColour(it.colour(7));
        s.borderColour = manifestColour(it.colour(8));
        s.borderWidth = n(9);
        // For shapes 2 and 3, drawLamp takes this as a percentage of half the longer side.
        s.roundness = n(10);
        s.font = manifestFont(n(11), n(12) != 0);
        s.textColour = manifestColour(it.colour(13));
        s.caption = caption;
        lampSlots.push_back(std::move(s));
        return;
    }
    case MKind::Lamp: {
        PictureLampSlot s;
        s.number = n(0), s.x = n(1), s.y = n(2), s.w = n(3), s.h = n(4);
        s.litPicture = manifestPicture(folder, it.text(5));
        s.unlitPicture = manifestPicture(folder, it.text(6));
        pictureLampSlots.push_back(std::move(s));
        return;
    }
    case MKind::Reel: {
        ReelSlot s;
        s.number = n(0), s.x = n(1), s.y = n(2), s.w = n(3), s.h = n(4);
        // At least one symbol is assumed, so a missing, zero or negative count cannot leave the
        // reel with none.
        s.symbols = std::max(n(6), 1);
        QImage band = manifestPicture(folder, it.text(5));
        if (!band.isNull()) {
            band = band.convertToFormat(QImage::Format_RGB32);
            if (s.w > 0 && s.w != band.width()) {
                // The height follows the width in proportion, worked out in 64 bits before
                // scaling. A band of 100 by 1600 in a slot 50 wide becomes 1600 * 50 / 100 = 800
                // high. If that or the window is too large, the whole reel is left out.
                const qint64 scaledHeight = static_cast<qint64>(band.height()) * s.w / band.width();
                if (!sizeAllowed(s.w, scaledHeight) || !sizeAllowed(s.w, s.h)) {
                    std::fprintf(stderr, "[LAYOUT] manifest reel %d would be %dx%lld; line skipped\n",
                                 s.number, s.w, static_cast<long long>(scaledHeight));
                    return;
                }
                band =
                    band.scaledToWidth(s.w, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
            }
            // This also covers a band that needed no scaling. It must come before the canvas is
            // made, because the canvas takes the band's width and the window's height.
            if (!sizeAllowed(band.width(), s.h)) {
                std::fprintf(stderr, "[LAYOUT] manifest reel %d window %dx%d is too large; line skipped\n",
                             s.number, band.width(), s.h);
                return;
            }
            // Without a window height the canvas stays null, and drawReel then returns without
            // drawing.
            if (s.h > 0) {
                s.canvas = QImage(band.width(), s.h, QImage::Format_RGB32);
                s.canvas.fill(Qt::black);
            }
            // The copy is made from the scaled band, so both have the same size, and it must come
            // before the band is moved into the slot.
            s.darkPicture = darkenedBand(band, n(8));
            s.band = std::move(band);
        }
        for (int row = 0; row < 3; ++row) {
            s.rowLamps[static_cast<std::size_t>(row)] = n(9 + static_cast<std::size_t>(row));
            // A negative lamp number asks for the lamp that reelLamp gives for this reel and row.
            // That may be negative too, which leaves the row without a lamp.
            if (s.rowLamps[static_cast<std::size_t>(row)] < 0)
                s.rowLamps[static_cast<std::size_t>(row)] = reelLamp(s.number, row);
        }
        const bool anyRowLamp =
            std::any_of(s.rowLamps.begin(), s.rowLamps.end(), [](int l) { return l >= 0; });
        // Three things must hold for the flag: the line asks for it, some row has a lamp, and the
        // darkness is below 255, where dimming would change nothing.
        s.darkFlag = n(7) != 0 && anyRowLamp && n(8) < 255 ? 1 : 0;
        reelSlots.push_back(std::move(s));
        return;
    }
    case MKind::Segment: {
        SegmentSlot s;
        s.number = n(0), s.x = n(1), s.y = n(2), s.w = n(3), s.h = n(4);
        segmentSlots.push_back(std::move(s));
        return;
    }
    // Both button kinds share fields 0 to 6. From 7 on they differ: a picture button has its
    // colour there, a shaped one its coin mark, with the colour moved to 8.
    case MKind::Button:
    case MKind::ShapeButton: {
        ButtonSlot s;
        s.switchNumber = n(0);
        s.shortcut = n(1);
        s.x = n(2), s.y = n(3), s.width = n(4), s.height = n(5);
        s.lamp = n(6);
        if (it.kind == MKind::Button) {
            s.colour = manifestColour(it.colour(7));
            s.onPicture = manifestPicture(folder, it.text(8));
            s.offPicture = manifestPicture(folder, it.text(9));
        } else {
            s.shaped = 1;
            s.coin = n(7) != 0 ? 1 : 0;
            s.colour = manifestColour(it.colour(8));
            // A factor of 165 divides the brightness by 1.65, so a value of 255 falls to about
            // 155.
            s.darkColour = s.colour.darker(165);
            s.font = manifestFont(n(9), n(10) != 0);
            s.textColour = manifestColour(it.colour(11));
            s.caption = caption;
        }
        // A shortcut of zero or less is no key, and a coin button is kept out of the map. When two
        // buttons name the same key, the later line replaces the earlier one.
        if (s.shortcut > 0 && !s.coin)
            keySwitchMap[s.shortcut] = s.switchNumber;
        buttonSlots.push_back(std::move(s));
        return;
    }
    }
}
