// Writes the demo machine's layout at build time: a blank glass with the cabinet's three reels,
// in the older program's layout container, so that the game loader fits the reels from it just
// as it does for any other MPU4 game.
#include "demo/mpu4demo.h"
#include "layout/container.h"
#include "layout/layout.h"
#include "layout/rectags.h"

#include <cstdio>
#include <string>

namespace {

// Reel record tags: opto flag, stop count, step count.
constexpr int kReelType = 3;
constexpr int kOptoTag = 1;
constexpr int kStopsTag = 4;
constexpr int kStepsTag = 5;

void setScalar(tamb::RecTags& t, int tag, std::int32_t value)
{
    if (tamb::scalarTagWidth(t.type, tag, false) == 1)
        tamb::setTagByte(t.typeTags, tag, static_cast<std::uint8_t>(value));
    else
        tamb::setTagInt(t.typeTags, tag, value);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mpu4demo_layout output.kpw\n");
        return 2;
    }
    const std::string out = argv[1];
    tamb::Layout layout;
    layout.makeBlank(640, 480, 0x102030);
    for (int n = 0; n < mpu4demo::kReels; ++n) {
        tamb::RecTags reel = tamb::RecTags::make(kReelType, 80 + 170 * n, 120, 140, 220, n);
        setScalar(reel, kOptoTag, 0);
        setScalar(reel, kStopsTag, mpu4demo::kReelStops);
        setScalar(reel, kStepsTag, mpu4demo::kReelSteps);
        std::string why;
        const auto record = tamb::encodeRecord(reel, &why);
        if (!record) {
            std::fprintf(stderr, "mpu4demo_layout: reel %d: %s\n", n, why.c_str());
            return 1;
        }
        layout.records.push_back(*record);
    }
    layout.rebuild();
    // The container takes its header from a template; an empty plain one serves.
    const std::string templatePath = out + ".template";
    std::string error;
    const bool ok = tamb::writeContainerTemplate(templatePath, false) &&
                    tamb::exportContainer(layout.encode(), templatePath, out, &error);
    std::remove(templatePath.c_str());
    if (!ok) {
        std::fprintf(stderr, "mpu4demo_layout: %s cannot be written: %s\n", out.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
