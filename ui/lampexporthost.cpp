// The lamp export window's host: the main Cabinet's records through the layout record host, the
// current screen's Background picture, pictures of the layout background, and the game and
// export folders ("ExportDir" in the settings store).
#include "editors/lamp/lampexport.h"
#include "layout/rectags.h"
#include "machine/host/settingsstore.h"
#include "render/recimages.h"
#include "ui/cabinet/cabinet.h"
#include "ui/maincabinet.h"
#include "ui/mainwindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <string>

LampExport& MainWindow::lampExportForm()
{
    if (lampExport)
        return *lampExport;
    // The current screen's Background record, decoded; null without one or when it does not decode.
    auto backgroundAt = [this](tamb::RecTags& tags) -> tamb::LayoutRecord* {
        const int index = backgroundComponentIndex(*mainCabinet);
        if (index < 0)
            return nullptr;
        tamb::LayoutRecord& record = mainCabinet->layout.records[static_cast<std::size_t>(index)];
        return record.decode(tags) ? &record : nullptr;
    };
    LampExport::Host h;
    static_cast<layoutrec::Host&>(h) = layoutRecHost();
    h.backgroundPicture = [backgroundAt] {
        tamb::RecTags t;
        if (!backgroundAt(t))
            return QImage();
        const tamb::Bytes bmp = tamb::RecTags::bytes(t.typeTags, 3);
        return bmp.empty() ? QImage()
                           : imageFromBmpBytes(std::span<const std::uint8_t>(bmp.data(), bmp.size()));
    };
    h.setBackgroundPicture = [backgroundAt](const QImage& picture) {
        tamb::RecTags t;
        tamb::LayoutRecord* record = backgroundAt(t);
        if (!record)
            return;
        // The Background is drawn opaque: it is stored as a plain picture.
        const tamb::Bytes bmp =
            picture.isNull() ? tamb::Bytes() : imageToBmpBytes(picture.convertToFormat(QImage::Format_RGB32));
        if (bmp.empty())
            tamb::removeTag(t.typeTags, 3);
        else
            tamb::setTag(t.typeTags, 3, bmp);
        (void)record->fromRecTags(t);
    };
    h.backgroundImageOf = [this](const QRect& area) {
        const Cabinet& c = *mainCabinet;
        if (backgroundComponentIndex(c) < 0 || area.isEmpty() ||
            !QRect(0, 0, c.layoutWidth, c.layoutHeight).contains(area))
            return QImage();
        return c.backgroundImage(area);
    };
    h.gameFolder = [this] {
        QString folder;
        if (isGameLoaded())
            folder = QFileInfo(QString::fromLocal8Bit(gameFilePath().c_str())).absolutePath();
        else if (!mainCabinet->layoutPath.empty())
            folder = QFileInfo(QString::fromLocal8Bit(mainCabinet->layoutPath.c_str())).absolutePath();
        else
            folder = QCoreApplication::applicationDirPath();
        return QDir::toNativeSeparators(folder);
    };
    h.exportFolder = [] {
        std::string stored;
        if (vorn::settingsGet("ExportDir", stored) && !stored.empty())
            return QString::fromStdString(stored);
        return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    };
    h.setExportFolder = [](const QString& folder) {
        (void)vorn::settingsSet("ExportDir", folder.toStdString());
    };
    lampExport = std::make_unique<LampExport>(this, std::move(h));
    return *lampExport;
}
