// The displays fed from the machine's frame queues: only a live Cabinet drains them, and every
// frame it takes also goes to its extra screens, which never read the machine themselves.
#include "ui/cabinet/cabinet.h"

#include "base/diagswitch.h"

#include <QImage>
#include <QPainter>

#include <optional>
#include <string>

// Brings the machine's pictures into the Cabinet's feeds and paints them on the layout. Two tables
// of callbacks, one for displays and one for video, let the feeds fetch frames without knowing the
// Cabinet. drawDisplayFeeds drains first, handing over the feeds of the extra screens too, then
// paints list by list. Video is pulled and painted by drawVideoFeeds, while drawVideoEntry paints
// a single entry of the drawing order. Pulling is switched by view: the display drain by
// isSecondaryView, the video pulls by picture mode and screen index.
std::vector<Cabinet*> Cabinet::mirrorCabinets() const
{
    std::vector<Cabinet*> out;
    // A QPointer turns null when its Cabinet is deleted, so closed screens drop out here. The raw
    // pointers returned carry no such guard and should be used at once, not kept.
    for (const QPointer<Cabinet>& c : screenCabinets)
        if (c)
            out.push_back(c.data());
    return out;
}

// The callbacks capture this, so the source must not outlive the Cabinet. It is built anew for
// each drain.
DisplayFrameSource Cabinet::displayFrameSource()
{
    DisplayFrameSource source;
    source.dotAlphaFrame = [this](int row, DotAlphaFrame& f) {
        return dotRow(row, f.level, f.columns.data(), f.hasLevel, f.hasColumns);
    };
    source.plasmaFrame = [this](std::uint8_t* buffer, bool& more) { return plasmaFrame(buffer, more); };
    source.epochMatrixFrame = [this](std::uint8_t* buffer) { return epochFrame(buffer); };
    source.dotMatrixFrame = [this](std::uint8_t* buffer) { return dotMatrixFrame(buffer); };
    source.aceMatrixFrame = [this](std::uint8_t* buffer) { return aceMatrixFrame(buffer); };
    source.hasDotMatrixHook = [this] { return hasDotMatrixHook(); };
    source.astraFrame = [this](std::uint8_t* buffer) { return astraMatrixFrame(buffer); };
    source.maygayFrame = [this](std::uint8_t* buffer) { return maygayMatrixFrame(buffer); };
    source.bfmColourLedFrame = [this](std::uint8_t* buffer) { return colourLedFrame(buffer); };
    // The IGT VFD, Epoch alpha, DotLCD and Proconn boards do not hand over frames yet: their
    // displays keep what their set-up drew.
    if (displaySourceHook)
        displaySourceHook(source);
    return source;
}

void Cabinet::drawDisplayFeeds(QPainter& p)
{
    if (displayFeeds.empty())
        return;
    // The drain comes before any painting, so the pictures below include what it has just taken.
    // The second argument gathers the live mirrors' feeds when called, and the last one is false
    // on a secondary view.
    displayFeeds.drain(
        displayFrameSource(),
        [this] {
            std::vector<DisplayFeeds*> feeds;
            for (Cabinet* c : mirrorCabinets())
                feeds.push_back(&c->displayFeeds);
            return feeds;
        },
        !isSecondaryView());
    // Draws at the picture's own size and skips an empty picture or one that onLayout rejects. The
    // lists below are painted in a fixed order, so where displays overlap the later list covers
    // the earlier.
    auto draw = [&](const Img32& img, int x, int y, bool opaque) {
        if (!img.isEmpty() && onLayout(x, y, img.width, img.height))
            drawImg32(p, img, x, y, img.width, img.height, opaque);
    };
    // TAMB_DOTA_DUMP is read at every frame: it can be set while the machine runs.
    const std::optional<std::string> dump = vorn::environmentText("TAMB_DOTA_DUMP");
    for (auto& e : displayFeeds.dotAlphas) {
        if (!e.draw || !e.draw->ready)
            continue;
        const Img32& img = e.draw->image();
        draw(img, e.x, e.y, false);
        // The QImage wraps the picture's pixels without copying them, at 4 bytes per pixel, which
        // holds because it is saved within the same statement. Each ready display writes to the
        // same path, so the file ends up with the last one.
        if (dump && !dump->empty() && !img.isEmpty())
            QImage(reinterpret_cast<const uchar*>(img.pixels.data()), img.width, img.height, img.width * 4,
                   QImage::Format_ARGB32)
                .save(QString::fromStdString(*dump));
    }
    for (const IgtVfdRecord& r : displayFeeds.igtVfds)
        draw(r.picture, r.x, r.y, false);
    for (const PlasmaRecord& r : displayFeeds.plasmaDisplays)
        draw(r.picture, r.x, r.y, false);
    for (const auto& e : displayFeeds.epochMatrices)
        draw(e.draw->image, e.x, e.y, false);
    for (auto& e : displayFeeds.epochAlphas)
        draw(e.draw->image(), e.x, e.y, false);
    for (auto& e : displayFeeds.dotLcds)
        draw(e.draw->image(), e.x, e.y, false);
    for (const DotMatrixRecord& r : displayFeeds.dotMatrices)
        draw(r.picture, r.x, r.y, false);
    for (const ProconnRecord& r : displayFeeds.proconnMatrices) {
        // Each side falls back on its own: a 64 x 32 picture with target 200 x 0 is drawn 200 x
        // 32. The bounds test therefore uses the target size, which the shared draw helper can't
        // do.
        const int w = r.targetWidth >= 1 ? r.targetWidth : r.picture.width;
        const int h = r.targetHeight >= 1 ? r.targetHeight : r.picture.height;
        if (r.picture.isEmpty() || !onLayout(r.x, r.y, w, h))
            continue;
        p.save();
        // Scaling without smoothing keeps the dots hard-edged; the save and restore confine the
        // hint to this picture.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        drawImg32(p, r.picture, r.x, r.y, w, h, false);
        p.restore();
    }
    for (const AceMatrixRecord& r : displayFeeds.aceMatrices)
        draw(r.picture, r.x, r.y, false);
    for (const AstraRecord& r : displayFeeds.astraMatrices)
        draw(r.picture, r.x, r.y, false);
    for (const MaygayRecord& r : displayFeeds.maygayMatrices)
        draw(r.picture, r.x, r.y, true);
    for (const auto& e : displayFeeds.bfmColourLeds)
        draw(e.draw->output, e.x, e.y, true);
}

// Like the display source, this holds callbacks bound to this Cabinet and must not outlive it. The
// queue trio works together: hasVideoQueue tells whether there is one, pullVideoFrames polls it,
// and queuedVideoFrame reads one output with its serial.
VideoFrameSource Cabinet::videoFrameSource()
{
    VideoFrameSource s;
    s.videoFrame = [this](int& w, int& h) { return videoFrame(w, h); };
    s.systemName = [this] { return systemName(); };
    s.m1VideoFrame = [this](std::int32_t& renders) { return m1VideoFrame(renders); };
    s.hasVideoQueue = [this] { return hasDualVideo(); };
    s.pullVideoFrames = [this] { pollDualVideo(); };
    s.queuedVideoFrame = [this](int output, int& w, int& h, std::uint32_t& serial) {
        return dualVideoFrame(output, w, h, serial);
    };
    s.aceVideoFrame = [this](const std::uint32_t*& pixels, int& w, int& h) {
        return aceVideoFrame(pixels, w, h);
    };
    return s;
}

void Cabinet::pullBfmVideo()
{
    const std::string dump = vorn::environmentText("TAMB_C31_DUMP").value_or(std::string());
    // The flag is true for screen index 0 or below outside picture mode; an extra screen with
    // index 1 passes false. An unset dump variable becomes an empty path.
    videoFeeds.pullBfmVideo(videoFrameSource(), !pictureMode && screenIndex <= 0, dump);
}

void Cabinet::pullAceVideo()
{
    videoFeeds.pullAceVideo(videoFrameSource(), !pictureMode && screenIndex <= 0);
}

void Cabinet::drawVideoFeeds(QPainter& p)
{
    if (videoFeeds.empty())
        return;
    // Both pulls precede beginFrame and the drawing, so this paint works with the newest frames.
    pullAceVideo();
    pullBfmVideo();
    videoFeeds.beginFrame();
    videoFeeds.drawUnordered(p, videoFrameSource(), !pictureMode,
                             [this](int x, int y, int w, int h) { return onLayout(x, y, w, h); });
}

// Doesn't call the pulls or beginFrame itself; those belong to drawVideoFeeds. The index is cast
// to an unsigned type, so it must not be negative.
void Cabinet::drawVideoEntry(QPainter& p, const DrawOrderEntry& d)
{
    videoFeeds.drawEntry(p, d.kind, static_cast<std::size_t>(d.index), videoFrameSource(), !pictureMode,
                         [this](int x, int y, int w, int h) { return onLayout(x, y, w, h); });
}
