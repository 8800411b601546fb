/*
 * Connects the editor's hooks to the Qt desktop. discReelDesktopHooks fills the table with lambdas
 * that use the host's replacement when one is set and a Qt dialog otherwise, and picture loading
 * goes through loadDiscReelPicture. Hooks that hand back a value write it through a reference and
 * only on success, so a cancelled dialog, an unreadable file or foreign clipboard data leaves the
 * caller's value as it was. Colours are converted here between 0x00BBGGRR, QColor and RGB hex
 * text.
 */
#include "editors/discreel/discreelhooks.h"

#include "editors/lookalike/imageconvert.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QMessageBox>
#include <QMimeData>

namespace tooldisc {

bool loadDiscReelPicture(const QString& path, Img32& image)
{
    if (path.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = file.readAll();
        Img32 decoded = Img32::fromBmp(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                       static_cast<std::size_t>(bytes.size()));
        // A broken BMP is refused here: another reader would guess at it from its contents.
        if (decoded.isEmpty())
            return false;
        image = std::move(decoded);
        return true;
    }
    QImageReader reader(path);
    const QImage picture = reader.read();
    if (picture.isNull())
        return false;
    Img32 converted = img32FromQImage(picture);
    if (converted.isEmpty())
        return false;
    image = std::move(converted);
    return true;
}

bool discReelColourDialog(QColor& colour, const QString& title, QWidget* parent)
{
    QColorDialog chooser(colour, parent);
    chooser.setWindowTitle(title);
    chooser.setOption(QColorDialog::DontUseNativeDialog);
    // selectedColor becomes valid when the dialog is accepted; the colour given to the constructor
    // only preselects.
    if (chooser.exec() != QDialog::Accepted || !chooser.selectedColor().isValid())
        return false;
    colour = chooser.selectedColor();
    return true;
}

DiscReelEditor::Hooks discReelDesktopHooks(DiscReelHostParts parts)
{
    // The lambdas hold parts by copy, so the hooks stay usable after this function returns. The
    // parent is asked for when a dialog opens, not now, so the host may create or change its
    // window later.
    auto parent = [parts] { return parts.dialogParent ? parts.dialogParent() : nullptr; };
    DiscReelEditor::Hooks h;
    h.pickColour = [parts, parent](std::uint32_t& colorRef) {
        // Red sits in the low byte: 0x00302010 becomes red 0x10, green 0x20, blue 0x30.
        QColor colour(static_cast<int>(colorRef & 255), static_cast<int>(colorRef >> 8 & 255),
                      static_cast<int>(colorRef >> 16 & 255));
        const QString title = QStringLiteral("Colour");
        const bool chosen = parts.colourChooser ? parts.colourChooser(colour, title)
                                                : discReelColourDialog(colour, title, parent());
        if (!chosen)
            return false;
        colorRef = static_cast<std::uint32_t>(colour.red()) |
                   static_cast<std::uint32_t>(colour.green()) << 8 |
                   static_cast<std::uint32_t>(colour.blue()) << 16;
        return true;
    };
    h.chooseImageFile = [parts, parent](QString& path) {
        const QString title = QStringLiteral("Open");
        const QString filter = QStringLiteral("Images (*.bmp *.jpg *.png)");
        const QString chosen = parts.fileChooser
                                   ? parts.fileChooser(parent(), title, filter)
                                   : QFileDialog::getOpenFileName(parent(), title, QString(), filter);
        if (chosen.isEmpty())
            return false;
        path = chosen;
        return true;
    };
    h.loadImage = [](const QString& path, Img32& image) { return loadDiscReelPicture(path, image); };
    // The properties window keeps RGB on this clipboard type; the editor's opaque ARGB is written
    // and read the same way, so a colour moved between the two keeps its channels.
    h.copyColour = [](std::uint32_t argb) {
        // The clipboard takes ownership in setMimeData, so this is not deleted here.
        auto* data = new QMimeData;
        // The alpha byte is masked off and the hex is not padded: opaque blue 0xFF0000FF is
        // written as "ff", which the paste hook reads back as 0x0000FF.
        data->setData(QLatin1String(kDiscReelColourMime), QByteArray::number(argb & 0xFFFFFFu, 16));
        QApplication::clipboard()->setMimeData(data);
    };
    h.pasteColour = [](std::uint32_t& argb) {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        if (!data || !data->hasFormat(QLatin1String(kDiscReelColourMime)))
            return false;
        bool ok = false;
        // Text that is not hex, is empty or exceeds 32 bits clears ok, and the paste is refused.
        const std::uint32_t value = data->data(QLatin1String(kDiscReelColourMime)).trimmed().toUInt(&ok, 16);
        if (!ok)
            return false;
        // Bits above the 24 of RGB are dropped and the alpha forced to opaque: "12ff0000" gives
        // 0xFFFF0000.
        argb = 0xFF000000u | (value & 0xFFFFFFu);
        return true;
    };
    h.showError = [parts, parent](const QString& message) {
        const QString title = QApplication::applicationDisplayName();
        if (parts.errorBox) {
            parts.errorBox(title, message);
            return;
        }
        QMessageBox::critical(parent(), title, message);
    };
    return h;
}

} // namespace tooldisc
