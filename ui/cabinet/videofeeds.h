#pragma once
// The video screens of a front: MPU4 video, the COINMASTER screen (type 47), M1 video, ACE video
// and the BFM video outputs. Fetches the machine's frames through a small record of calls, keeps each
// screen's picture and draws it. Owned by the Cabinet by value; rebuilt with its renderers.
#include "layout/layouttypes.h"
#include "render/core/img32.h"
#include "render/videodraw.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPainter;

struct VideoFrameSource {
    std::function<const std::uint32_t*(int&, int&)> videoFrame;
    std::function<std::string()> systemName;
    // The M1 board's 640 x 300 frame and its number; null until a machine has one.
    std::function<const std::uint32_t*(std::int32_t&)> m1VideoFrame;
    std::function<bool()> hasVideoQueue;
    std::function<void()> pullVideoFrames;
    std::function<const std::uint32_t*(int, int&, int&, std::uint32_t&)> queuedVideoFrame;
    // The ACE video board's frame and its frame counter; 0 (and null) without the board.
    std::function<int(const std::uint32_t*&, int&, int&)> aceVideoFrame;
};

struct Mpu4VideoEntry {
    tamb::LayoutVideo element;
    std::shared_ptr<Mpu4VideoDraw> draw;
};

struct M1VideoEntry {
    tamb::LayoutVideoScreen element;
    std::shared_ptr<M1VideoDraw> draw;
};

struct AceVideoEntry {
    tamb::LayoutVideo element;
    std::shared_ptr<AceVideoDraw> draw;
};

struct BfmVideoEntry {
    tamb::LayoutScreenVideo element;
    std::int32_t output = 0;
    Img32 picture, foreground;
    std::uint32_t serial = 0;
    bool hasSerial = false;
};

struct VideoFeeds {
    std::vector<Mpu4VideoEntry> mpu4Videos;
    std::vector<tamb::LayoutVideo47> videoScreens;
    std::vector<M1VideoEntry> m1Videos;
    std::vector<BfmVideoEntry> bfmVideos;
    std::vector<AceVideoEntry> aceVideos;
    // One frame picture shared by every BFM entry.
    Img32 bfmFrame;
    // The counter of the ACE frame the entries show (0: none yet).
    std::int32_t lastAceFrame = 0;
    // Frames handed to the MPU4 renderers since the build, for the tests.
    std::int64_t mpu4Frames = 0;

    void build(const std::vector<tamb::LayoutVideo>& mpu4, const std::vector<tamb::LayoutVideo47>& screens,
               const std::vector<tamb::LayoutVideoScreen>& m1,
               const std::vector<tamb::LayoutScreenVideo>& bfm,
               const std::vector<tamb::LayoutVideo>& ace = {});
    void clear();
    bool empty() const
    {
        return mpu4Videos.empty() && videoScreens.empty() && m1Videos.empty() && bfmVideos.empty() &&
               aceVideos.empty();
    }

    // Fetches the BFM outputs' frames into the entries; only a Cabinet that is neither a picture
    // nor an extra screen advances the machine's queue, every Cabinet reads the outputs.
    void pullBfmVideo(const VideoFrameSource& machine, bool advanceQueue, const std::string& dumpPrefix);
    // Copies a new ACE frame (its counter changed) into every ACE entry's picture, resampled
    // linearly; only a live Cabinet (neither a picture nor an extra screen) asks the machine.
    void pullAceVideo(const VideoFrameSource& machine, bool live);
    // The screens' kinds in the ordered draw list of the front, in the order a layout without
    // component records draws them.
    static constexpr int kMpu4Video = 12, kVideoScreen = 16, kM1Video = 17, kBfmVideo = 18, kAceVideo = 19;
    static constexpr int kKinds[] = {kMpu4Video, kVideoScreen, kM1Video, kBfmVideo, kAceVideo};
    std::size_t count(int kind) const;
    // The component record an entry stands for (its draw key), -1 for a classic layout's screen.
    std::int32_t recordOf(int kind, std::size_t index) const;
    // Where the machine's touch screen lies on the front, in layout pixels: the first visible BFM
    // screen of output 0, else the first visible MPU4 screen; empty when there is none.
    QRect touchScreenArea() const;

    // A paint begins: the machine's MPU4 or COINMASTER frame is read at most once per paint.
    void beginFrame();
    // Feeds and draws one visible screen; a picture Cabinet (readMachine false) fetches nothing.
    // onLayout is the on-layout test of the front.
    void drawEntry(QPainter& p, int kind, std::size_t index, const VideoFrameSource& machine,
                   bool readMachine, const std::function<bool(int, int, int, int)>& onLayout);
    // The screens without a component record, kind after kind; the others are drawn at their
    // place in the front's ordered list.
    void drawUnordered(QPainter& p, const VideoFrameSource& machine, bool readMachine,
                       const std::function<bool(int, int, int, int)>& onLayout);
    // Every screen, kind after kind, as one paint.
    void draw(QPainter& p, const VideoFrameSource& machine, bool readMachine,
              const std::function<bool(int, int, int, int)>& onLayout);

private:
    bool currentFrame(const VideoFrameSource& machine, bool readMachine);
    const std::uint32_t* frame_ = nullptr;
    int frameWidth_ = 0, frameHeight_ = 0;
    bool frameRead_ = false, coinmasterAsked_ = false, coinmaster_ = false;
};
