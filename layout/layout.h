#pragma once
// The layout document: the glass size, the z20 header with its numbered tags, the component
// records (the editable truth) and one typed list per component family derived from them.
// Owned by value by its user (a cabinet, a tool window, a loader's scratch copy); no locks.
#include "layout/layouttypes.h"
#include "layout/rectags.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tamb {

class Layout;

// Reads a whole z20 stream into a freshly constructed layout; true when at least one component
// was decoded. A damaged header refuses the stream; damage among the records ends the walk and
// the rest is kept as the tail.
// Records and pictures are views into the stream: a shared stream is used as it is (and kept alive
// by them), a moved-in one is taken over, and any other is copied once.
bool parseZ20(const Bytes& stream, Layout& out);
bool parseZ20(Bytes&& stream, Layout& out);
bool parseZ20(const std::shared_ptr<const Bytes>& stream, Layout& out);
bool parseZ20(const std::uint8_t* data, std::size_t size, Layout& out);

// Progress callbacks of a save, per thread, empty unless a caller sets them around one save:
// encode gets (records written, record count, stream bytes so far); container gets (percent of
// the data consumed, stored bytes so far).
struct SaveProgressHooks {
    std::function<void(int, int, std::uint64_t)> encode;
    std::function<void(int, std::uint64_t)> container;
};
SaveProgressHooks& saveProgressHooks();
inline std::function<void(int, int, std::uint64_t)>& encodeProgress()
{
    return saveProgressHooks().encode;
}
inline std::function<void(int, std::uint64_t)>& writeProgressHook()
{
    return saveProgressHooks().container;
}

// Header entries up to the end marker; false when the bytes end before the marker or an entry
// runs past the end (the entries found until then are returned). Tags 67 to 69 keep their
// blocks with the length words as their value.
bool splitHeader(const Bytes& header, std::vector<std::pair<std::uint32_t, Bytes>>& entries);

// True for a name of at least 5 characters ending in ".tzk" in any mixture of case.
bool isZendryLayoutName(std::string_view name);

class Layout {
public:
    std::int32_t width = 800;
    std::int32_t height = 600;
    std::int32_t group = 0;
    // The stream's header exactly as read or last rewritten, end marker included.
    Bytes headerRaw;
    std::vector<LayoutRecord> records;
    Bytes tail;
    std::int32_t headerTag40 = -1;
    std::int32_t headerTag76 = 0;
    std::int32_t headerTag77 = 0;
    std::int32_t headerTag102 = 0;
    std::int32_t headerTag132 = 255;
    std::int32_t headerTag141 = 255;
    std::int32_t headerTag133 = 255;
    std::int32_t headerTag142 = 255;
    std::map<std::int32_t, std::int32_t> headerIntMap;
    std::map<std::int32_t, std::vector<std::int32_t>> headerIntListMap;
    bool hasBackgroundPicture = false;
    SharedBytes backgroundPicture;
    std::int32_t backgroundOffsetX = 0;
    std::int32_t backgroundOffsetY = 0;
    std::uint32_t backgroundColour = 0xF0F0F0;
    std::uint32_t fillColour = 0xC0C0C0;
    bool hasAlpha = false;
    std::int32_t alphaX = 0, alphaY = 0, alphaWidth = 0, alphaHeight = 0;
    bool alphaReversed = false;
    SharedBytes alphaPicture;
    std::int32_t alphaColumns = 16;
    std::uint32_t alphaColour = 0xFF00;
    std::vector<LayoutAlpha> alphas;
    bool hasAceMatrix = false;
    std::int32_t aceX = 0, aceY = 0, aceWidth = 0, aceHeight = 0;
    std::int32_t aceDotSize = 7;
    std::vector<LayoutLampImage> lampImages;
    std::vector<LayoutLamp> lamps;
    std::vector<LampDetail> lampDetails;
    std::vector<LayoutLed> leds;
    std::vector<LayoutPrismLamp> prismLamps;
    std::vector<LayoutReel> reels;
    std::vector<LayoutDiscReel> discReels;
    std::vector<LayoutReelDetail> reelDetails;
    std::vector<LayoutDotAlpha> dotAlphas;
    std::vector<LayoutDotLcd> dotLcds;
    std::vector<LayoutEpochAlpha> epochAlphas;
    std::vector<LayoutEpochMatrix> epochMatrices;
    std::vector<LayoutPlasma> plasmaDisplays;
    std::vector<LayoutIgtVfd> igtVfds;
    std::vector<LayoutScreenVideo> bfmVideos;
    std::vector<LayoutVideo> videos;
    std::vector<LayoutVideo> videos33;
    std::vector<LayoutVideo47> videos47;
    std::vector<LayoutMaygayVideo> maygayVideos;
    std::vector<LayoutRgbLed> rgbLeds;
    std::vector<LayoutDotMatrix> dotMatrices;
    std::vector<LayoutDotMatrix> astraMatrices;
    std::vector<LayoutDotMatrix> maygayMatrices;
    std::vector<LayoutProconnMatrix> proconnMatrices;
    std::vector<LayoutAceMatrix> aceMatrices;
    std::vector<LayoutBfmColourLed> bfmColourLeds;
    std::vector<LayoutSevenSeg> sevenSegs;
    std::vector<LayoutSevenSegBlock> sevenSegBlocks;
    std::vector<LayoutButton> buttons;
    std::vector<LayoutLabel> labels;
    std::vector<LayoutBitmap> bitmaps;
    std::vector<LayoutFrame> frames;
    std::vector<LayoutCheckbox> checkboxes;
    std::vector<LayoutBorder> borders;
    Bytes switchBlock;
    LayoutGraphicLcd graphicLcd;
    std::vector<std::int32_t> checkedSwitches;

    // The z20 stream: header bytes, every record, the tail.
    Bytes encode() const;
    // Re-derives everything from the records and header by encoding and parsing again. When
    // the parse fails the records, header and tail are kept (typed lists and maps emptied).
    bool rebuild();
    // An empty layout: a header of only the end marker and one Background record.
    void makeBlank(int width, int height, std::uint32_t colour);
    // Encodes and writes a container modelled on the template; false without records and header.
    bool saveContainer(const std::string& templatePath, const std::string& outputPath) const;
    bool saveWithTemplate(const std::string& templatePath, const std::string& outputPath) const
    {
        return saveContainer(templatePath, outputPath);
    }
    // Puts records in screen order: the main screen, then each screen header with its records,
    // then records of groups without a header; records that fit nowhere are kept, last.
    void orderRecords();

    // Header operations on the first entry of a tag.
    Bytes headerBytes(int tag) const;
    bool findHeaderTag(int tag, Bytes& out) const;
    std::int32_t headerInt(int tag, std::int32_t fallback) const;
    std::vector<std::int32_t> headerInts(int tag, int n) const;
    std::string headerString(int tag) const;
    std::vector<std::string> headerStrings(int tag) const;
    void setHeaderBytes(int tag, const Bytes& value);
    void setHeaderInt(int tag, std::int32_t value);
    void setHeaderInts(int tag, const std::vector<std::int32_t>& values);
    void setHeaderStrings(int tag, const std::vector<std::string>& values);
    void removeHeaderTag(int tag);

private:
    void rewriteHeader(const std::vector<std::pair<std::uint32_t, Bytes>>& entries);
    // rebuild without a stream: 1 decoded, 0 nothing decoded (records kept), -1 not possible.
    int rebuildInPlace();
    friend bool parseZ20(const std::uint8_t* data, std::size_t size, Layout& out);
};

} // namespace tamb
