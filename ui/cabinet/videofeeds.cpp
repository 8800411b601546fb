/*
 * Holds a front's video screens, in five kinds, and carries frames from the machine to the
 * painter. build() makes the entries, and two paths then feed them: the pull methods copy BFM and
 * ACE frames into the entries' pictures, while MPU4, COINMASTER and M1 frames are fetched inside
 * drawEntry(). MPU4 and COINMASTER share frame_, a pointer into the machine's memory that is
 * reused until the next beginFrame(). Each paint must therefore start with that call; draw() makes
 * it, drawUnordered() and drawEntry() leave it to their caller.
 */
#include "ui/cabinet/videofeeds.h"

#include "ui/cabinet/cabinet.h"

#include <QPainter>

#include <algorithm>

void VideoFeeds::build(const std::vector<tamb::LayoutVideo>& mpu4,
                       const std::vector<tamb::LayoutVideo47>& screens,
                       const std::vector<tamb::LayoutVideoScreen>& m1,
                       const std::vector<tamb::LayoutScreenVideo>& bfm,
                       const std::vector<tamb::LayoutVideo>& ace)
{
    clear();
    for (const auto& e : mpu4) {
        Mpu4VideoEntry v{e, std::make_shared<Mpu4VideoDraw>()};
        // A screen whose renderer refuses the setup is dropped, here and for M1, so an index into
        // these vectors need not match the layout's. The element's recordIndex keeps the link.
        if (v.draw->setup(e.width, e.height, 0, 0))
            mpu4Videos.push_back(std::move(v));
    }
    videoScreens = screens;
    for (const auto& e : m1) {
        M1VideoEntry v{e, std::make_shared<M1VideoDraw>()};
        if (v.draw->setup(e))
            m1Videos.push_back(std::move(v));
    }
    for (const auto& e : bfm) {
        BfmVideoEntry v;
        v.element = e;
        // Every number is forced onto output 0 or 1: a 3 reads output 1.
        v.output = std::clamp(e.number, 0, 1);
        // An oversized screen keeps an empty picture, which pullBfmVideo() skips, but its entry
        // stays and touchScreenArea() can still return it.
        if (e.width > 0 && e.height > 0 && e.width <= Cabinet::kMaxLayoutSide &&
            e.height <= Cabinet::kMaxLayoutSide)
            v.picture.setSize(e.width, e.height, 0xFF000000u);
        if (!e.picture.empty())
            v.foreground = Img32::fromBmp(e.picture);
        bfmVideos.push_back(std::move(v));
    }
    for (const auto& e : ace) {
        AceVideoEntry v{e, std::make_shared<AceVideoDraw>()};
        // The entry stays whatever setup() makes of the size; pullAceVideo() and drawEntry() pass
        // over an empty image.
        v.draw->setup(e.width, e.height);
        aceVideos.push_back(std::move(v));
    }
}

void VideoFeeds::clear()
{
    mpu4Videos.clear();
    videoScreens.clear();
    m1Videos.clear();
    bfmVideos.clear();
    aceVideos.clear();
    bfmFrame = Img32{};
    // Back to "none yet", so that the rebuilt entries take the machine's current frame even if its
    // counter has not moved since.
    lastAceFrame = 0;
}

void VideoFeeds::pullAceVideo(const VideoFrameSource& machine, bool live)
{
    if (aceVideos.empty() || !live || !machine.aceVideoFrame)
        return;
    const std::uint32_t* pixels = nullptr;
    int w = 0, h = 0;
    const std::int32_t n = machine.aceVideoFrame(pixels, w, h);
    if (!pixels || n == lastAceFrame || w <= 0 || h <= 0)
        return;
    lastAceFrame = n;
    Img32 frame;
    frame.setSize(w, h, 0);
    // The width is widened before the multiplication, so the product is not computed in int. The
    // source must hold w * h pixels without gaps between rows.
    std::copy(pixels, pixels + static_cast<std::size_t>(w) * h, frame.pixels.begin());
    for (AceVideoEntry& e : aceVideos) {
        Img32& picture = e.draw->image;
        if (picture.isEmpty())
            continue;
        gr32::Rect clip{0, 0, picture.width, picture.height};
        // The whole frame is stretched over the whole picture, whatever their proportions.
        picture.transfer({0, 0, picture.width, picture.height}, clip, frame, {0, 0, w, h}, 2, 0, 0, 255);
    }
}

void VideoFeeds::pullBfmVideo(const VideoFrameSource& machine, bool advanceQueue,
                              const std::string& dumpPrefix)
{
    // The first mention of hasVideoQueue tests that the call is set, the last one makes it.
    // Calling an empty std::function would throw, so the order matters.
    if (bfmVideos.empty() || !machine.hasVideoQueue || !machine.queuedVideoFrame || !machine.hasVideoQueue())
        return;
    // The queue moves before the outputs are read, so the loop below sees the result of this pull.
    if (advanceQueue && machine.pullVideoFrames)
        machine.pullVideoFrames();
    for (std::size_t i = 0; i < bfmVideos.size(); ++i) {
        BfmVideoEntry& e = bfmVideos[i];
        int w = 0, h = 0;
        std::uint32_t serial = 0;
        const std::uint32_t* f = machine.queuedVideoFrame(e.output, w, h, serial);
        // hasSerial lets the first frame through even when its serial is 0, the field's starting
        // value. The serial is kept per entry, so two screens on the same output both receive each
        // frame.
        if (!f || w <= 0 || h <= 0 || (e.hasSerial && serial == e.serial) || e.picture.isEmpty())
            continue;
        e.serial = serial;
        e.hasSerial = true;
        bfmFrame.setSize(w, h, 0);
        std::copy(f, f + static_cast<std::size_t>(w) * h, bfmFrame.pixels.begin());
        gr32::Rect clip{0, 0, e.picture.width, e.picture.height};
        e.picture.transfer({0, 0, e.picture.width, e.picture.height}, clip, bfmFrame, {0, 0, w, h}, 2, 0, 0,
                           255);
        // The transfer has just overwritten the whole picture, so the foreground must be laid over
        // it again after each new frame.
        if (!e.foreground.isEmpty())
            e.picture.drawWithMode(0, 0, e.foreground, {0, 0, e.foreground.width, e.foreground.height},
                                   gr32c::Mode{1, 1, 255, 0});
        if (!dumpPrefix.empty()) {
            // A dump that cannot be written is only a missed diagnostic picture.
            const QImage q(reinterpret_cast<const uchar*>(e.picture.pixels.data()), e.picture.width,
                           e.picture.height, QImage::Format_ARGB32);
            // The name carries only the entry's index, so with an unchanged prefix a later frame
            // replaces the earlier dump.
            q.save(QString::fromStdString(dumpPrefix) + QStringLiteral("_%1.png").arg(i));
        }
    }
}

void VideoFeeds::beginFrame()
{
    frame_ = nullptr;
    frameWidth_ = frameHeight_ = 0;
    // The system name is forgotten as well and asked for again in the next paint, so a change of
    // machine is noticed.
    frameRead_ = coinmasterAsked_ = coinmaster_ = false;
}

bool VideoFeeds::currentFrame(const VideoFrameSource& machine, bool readMachine)
{
    if (!frameRead_ && readMachine && machine.videoFrame) {
        frame_ = machine.videoFrame(frameWidth_, frameHeight_);
        // Set even when the machine returned null, so a paint without a frame does not ask again
        // for each screen.
        frameRead_ = true;
    }
    return frame_ && frameWidth_ > 0 && frameHeight_ > 0;
}

QRect VideoFeeds::touchScreenArea() const
{
    for (const BfmVideoEntry& e : bfmVideos) {
        const tamb::LayoutScreenVideo& v = e.element;
        if (e.output == 0 && v.visible && v.width > 0 && v.height > 0)
            return QRect(v.x, v.y, v.width, v.height);
    }
    for (const Mpu4VideoEntry& e : mpu4Videos) {
        const tamb::LayoutVideo& v = e.element;
        if (v.visible && v.width > 0 && v.height > 0)
            return QRect(v.x, v.y, v.width, v.height);
    }
    return {};
}

// The index must be below count(kind); nothing checks it here. For an unknown kind count() is 0,
// so loops over it never get this far.
std::int32_t VideoFeeds::recordOf(int kind, std::size_t index) const
{
    switch (kind) {
    case kMpu4Video: return mpu4Videos[index].element.recordIndex;
    case kVideoScreen: return videoScreens[index].recordIndex;
    case kM1Video: return m1Videos[index].element.recordIndex;
    case kBfmVideo: return bfmVideos[index].element.recordIndex;
    case kAceVideo: return aceVideos[index].element.recordIndex;
    default: return -1;
    }
}

std::size_t VideoFeeds::count(int kind) const
{
    switch (kind) {
    case kMpu4Video: return mpu4Videos.size();
    case kVideoScreen: return videoScreens.size();
    case kM1Video: return m1Videos.size();
    case kBfmVideo: return bfmVideos.size();
    case kAceVideo: return aceVideos.size();
    default: return 0;
    }
}

void VideoFeeds::drawEntry(QPainter& p, int kind, std::size_t index, const VideoFrameSource& machine,
                           bool readMachine, const std::function<bool(int, int, int, int)>& onLayout)
{
    switch (kind) {
    case kMpu4Video: {
        Mpu4VideoEntry& v = mpu4Videos[index];
        const tamb::LayoutVideo& e = v.element;
        if (!e.visible || !onLayout(e.x, e.y, e.width, e.height))
            return;
        // Only the first MPU4 video board sends frames; further screens keep their first picture.
        if (e.number == 0 && currentFrame(machine, readMachine)) {
            Img32 img;
            img.setSize(frameWidth_, frameHeight_, 0);
            // The alpha byte is forced to 255: 0x00123456 becomes 0xFF123456.
            for (std::size_t i = 0; i < img.pixels.size(); ++i)
                img.pixels[i] = frame_[i] | 0xFF000000u;
            v.draw->setFrame(std::move(img));
            ++mpu4Frames;
        }
        // Drawn with or without a new frame, so the renderer's last image stays on screen.
        drawImg32(p, v.draw->image, e.x, e.y, e.width, e.height, !v.draw->warp);
        return;
    }
    case kVideoScreen: {
        const tamb::LayoutVideo47& e = videoScreens[index];
        if (!e.visible || !onLayout(e.x, e.y, e.width, e.height))
            return;
        if (!coinmasterAsked_) {
            coinmasterAsked_ = true;
            coinmaster_ = readMachine && machine.systemName && machine.systemName() == "COINMASTER";
        }
        const QRect r(e.x, e.y, e.width, e.height);
        if (coinmaster_ && currentFrame(machine, readMachine)) {
            // The QImage wraps the machine's memory without copying it, so it must not outlive
            // this draw. The format ignores the top byte, so no alpha fix is needed as for MPU4.
            const QImage q(reinterpret_cast<const uchar*>(frame_), frameWidth_, frameHeight_,
                           QImage::Format_RGB32);
            p.save();
            p.drawImage(r, q);
            p.restore();
        } else {
            // Another machine, a missing frame or a picture Cabinet gives a black screen.
            p.fillRect(r, QColor(0, 0, 0));
        }
        return;
    }
    case kM1Video: {
        M1VideoEntry& v = m1Videos[index];
        const tamb::LayoutVideoScreen& e = v.element;
        if (!e.visible || !onLayout(e.x, e.y, e.width, e.height))
            return;
        if (readMachine && machine.m1VideoFrame) {
            std::int32_t number = 0;
            // The call reports no size, so its buffer must hold the full kFrameWidth *
            // kFrameHeight pixels. On null the previous output is drawn again.
            if (const std::uint32_t* f = machine.m1VideoFrame(number))
                v.draw->copyFrame(f, std::size_t{M1VideoDraw::kFrameWidth} * M1VideoDraw::kFrameHeight,
                                  number);
        }
        drawImg32(p, v.draw->output, e.x, e.y, e.width, e.height, true);
        return;
    }
    case kBfmVideo: {
        const BfmVideoEntry& v = bfmVideos[index];
        const tamb::LayoutScreenVideo& e = v.element;
        // Nothing is fetched here: the picture is the one pullBfmVideo() last filled, or the one
        // from build() before the first frame.
        if (e.visible && onLayout(e.x, e.y, e.width, e.height))
            drawImg32(p, v.picture, e.x, e.y, e.width, e.height, true);
        return;
    }
    case kAceVideo: {
        const AceVideoEntry& v = aceVideos[index];
        const tamb::LayoutVideo& e = v.element;
        if (e.visible && !v.draw->image.isEmpty() && onLayout(e.x, e.y, e.width, e.height))
            drawImg32(p, v.draw->image, e.x, e.y, e.width, e.height, true);
        return;
    }
    default: return;
    }
}

void VideoFeeds::drawUnordered(QPainter& p, const VideoFrameSource& machine, bool readMachine,
                               const std::function<bool(int, int, int, int)>& onLayout)
{
    for (int kind : kKinds)
        for (std::size_t i = 0; i < count(kind); ++i)
            if (recordOf(kind, i) < 0)
                drawEntry(p, kind, i, machine, readMachine, onLayout);
}

void VideoFeeds::draw(QPainter& p, const VideoFrameSource& machine, bool readMachine,
                      const std::function<bool(int, int, int, int)>& onLayout)
{
    beginFrame();
    for (int kind : kKinds)
        for (std::size_t i = 0; i < count(kind); ++i)
            drawEntry(p, kind, i, machine, readMachine, onLayout);
}
