// The displays fed from the machine's frame queues: only a live Cabinet drains them, and every
// frame it takes also goes to its extra screens, which never read the machine themselves.
#include "ui/cabinet/cabinet.h"

#include "machine/base/diagswitch.h"

#include <QPainter>

std::vector<Cabinet*> Cabinet::mirrorCabinets() const
{
    std::vector<Cabinet*> out;
    for (const QPointer<Cabinet>& c : screenCabinets)
        if (c)
            out.push_back(c.data());
    return out;
}

void Cabinet::drawDisplayFeeds(QPainter& p)
{
    if (displayFeeds.empty())
        return;
    if (!isSecondaryView()) {
        DisplayFrameSource source;
        source.plasmaFrame = [this](std::uint8_t* buffer, bool& more) { return plasmaFrame(buffer, more); };
        source.dotMatrixFrame = [this](std::uint8_t* buffer) { return dotMatrixFrame(buffer); };
        source.aceMatrixFrame = [this](std::uint8_t* buffer) { return aceMatrixFrame(buffer); };
        source.hasDotMatrixHook = [this] { return hasDotMatrixHook(); };
        displayFeeds.drain(source, [this] {
            std::vector<DisplayFeeds*> feeds;
            for (Cabinet* c : mirrorCabinets())
                feeds.push_back(&c->displayFeeds);
            return feeds;
        });
    }
    auto draw = [&](const Img32& img, int x, int y) {
        if (!img.isEmpty() && onLayout(x, y, img.width, img.height))
            drawImg32(p, img, x, y, img.width, img.height, false);
    };
    for (const PlasmaRecord& r : displayFeeds.plasmaDisplays)
        draw(r.picture, r.x, r.y);
    for (const DotMatrixRecord& r : displayFeeds.dotMatrices)
        draw(r.picture, r.x, r.y);
    for (const AceMatrixRecord& r : displayFeeds.aceMatrices)
        draw(r.picture, r.x, r.y);
}

VideoFrameSource Cabinet::videoFrameSource()
{
    VideoFrameSource s;
    s.videoFrame = [this](int& w, int& h) { return videoFrame(w, h); };
    s.systemName = [this] { return systemName(); };
    s.hasVideoQueue = [this] { return hasDualVideo(); };
    s.pullVideoFrames = [this] { pollDualVideo(); };
    s.queuedVideoFrame = [this](int output, int& w, int& h, std::uint32_t& serial) {
        return dualVideoFrame(output, w, h, serial);
    };
    return s;
}

void Cabinet::pullBfmVideo()
{
    const std::string dump = vorn::environmentText("TAMB_C31_DUMP").value_or(std::string());
    videoFeeds.pullBfmVideo(videoFrameSource(), !pictureMode && screenIndex <= 0, dump);
}

void Cabinet::drawVideoFeeds(QPainter& p)
{
    if (videoFeeds.empty())
        return;
    pullBfmVideo();
    videoFeeds.draw(p, videoFrameSource(), !pictureMode,
                    [this](int x, int y, int w, int h) { return onLayout(x, y, w, h); });
}
