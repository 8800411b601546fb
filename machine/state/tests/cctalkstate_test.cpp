// A ccTalk line with a coin acceptor, a hopper and a note validator: saved in the middle of its
// traffic and loaded into a freshly built line, both answer the same frames alike.
#include "base/snapshot/snapshotfile.h"
#include "devices/cctalkcoin.h"
#include "devices/cctalkhopper.h"
#include "devices/cctalknote.h"
#include "devices/tests/cctalk_harness.h"
#include "machine/state/cctalk_generated.h"
#include "machine/state/tests/roundtrip.h"
#include "machine/state/tests/stateschema.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct CcTalkStateLine {
    Z20CcTalkBus bus;
    Z20CcTalkCoin coin{bus, 0, 2};
    Z20CcTalkHopper hopper{bus, 0, 3};
    Z20CcTalkNote note{bus, 0, 40};
    Line line{bus};
};

// The traffic both lines get after the save: polls of every device and reads of their event
// logs, with the time between.
std::vector<Bytes> ccTalkStateTraffic(CcTalkStateLine& l)
{
    std::vector<Bytes> replies;
    for (int round = 0; round < 6; ++round) {
        if (round == 2)
            l.coin.insertCoin(3);
        replies.push_back(l.line.ask(2, 229));  // the coin acceptor's credit log
        replies.push_back(l.line.ask(40, 159)); // the note validator's event log
        replies.push_back(l.line.ask(3, 166));  // the hopper's status
        replies.push_back(l.line.ask(2, 254));
        l.line.tick(12345);
    }
    return replies;
}

TEST(CcTalkState, LineRoundTripsAndAnswersAlike)
{
    auto a = std::make_unique<CcTalkStateLine>();
    a->coin.insertCoin(1);
    a->line.ask(2, 229);
    a->line.send(plainFrame(3, 254));
    a->line.tick(777); // a reply is under way
    const statetest::Saved s = statetest::saveObject(a->bus);
    ASSERT_EQ(s.error, "");

    auto b = std::make_unique<CcTalkStateLine>();
    ASSERT_EQ(statetest::readObject(SnapshotArchive::Check, b->bus, s), "");
    ASSERT_EQ(statetest::readObject(SnapshotArchive::Load, b->bus, s), "");
    EXPECT_EQ(statetest::saveObject(b->bus).bytes, s.bytes);
    b->line.now = a->line.now; // the machine's clock, saved with the machine
    const auto ra = ccTalkStateTraffic(*a);
    const auto rb = ccTalkStateTraffic(*b);
    EXPECT_EQ(ra, rb);
    EXPECT_FALSE(ra.front().empty());
    EXPECT_EQ(statetest::saveObject(a->bus).bytes, statetest::saveObject(b->bus).bytes);
    EXPECT_EQ(statetest::goldenDifference("Z20CcTalkBus.schm",
                                          statetest::schemaText(statetest::describeObject(a->bus))),
              "");
}

TEST(CcTalkState, ALineOfOtherDevicesIsRefused)
{
    auto a = std::make_unique<CcTalkStateLine>();
    const statetest::Saved s = statetest::saveObject(a->bus);
    Z20CcTalkBus other;
    Z20CcTalkCoin only{other, 0, 2};
    const auto before = statetest::saveObject(other).bytes;
    EXPECT_EQ(statetest::readObject(SnapshotArchive::Check, other, s),
              "the ccTalk line has a different number of devices");
    EXPECT_EQ(statetest::saveObject(other).bytes, before);
}

// A snapshot written while the register blocks were saved under their member names (reserved0,
// scratch[316], desSchedule as bytes, ...) still loads. The old visitor wrote each block member
// after member, which is the block's raw image, and so do the new fields: the old snapshot is
// the same bytes under the earlier field list, kept from before the change.
TEST(CcTalkState, SnapshotUnderTheEarlierFieldNamesLoads)
{
    auto a = std::make_unique<CcTalkStateLine>();
    a->coin.insertCoin(1);
    a->line.ask(2, 229);
    a->line.send(plainFrame(3, 254));
    a->line.tick(777);
    const statetest::Saved s = statetest::saveObject(a->bus);
    ASSERT_EQ(s.error, "");
    const auto& devices = a->bus.devices();
    ASSERT_EQ(devices.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        std::size_t offset = 0, width = 0;
        ASSERT_TRUE(statetest::fieldAt(s, "device[" + std::to_string(i) + "].^Z20CcTalkDevice.r.vtbl_",
                                       offset, width, {"devices_"}));
        ASSERT_LE(offset + sizeof(Z20CcTalkRegs), s.bytes.size());
        EXPECT_EQ(std::memcmp(s.bytes.data() + offset, &devices[static_cast<std::size_t>(i)]->r,
                              sizeof(Z20CcTalkRegs)),
                  0);
    }

    statetest::Saved earlier;
    earlier.bytes = s.bytes;
    ASSERT_TRUE(parseSnapshotSchema(statetest::golden("earlier/Z20CcTalkBus.schm"), earlier.schema));
    ASSERT_EQ(earlier.schema.size(), s.schema.size() - 3 * 4); // the later list cuts four more fields a block
    auto b = std::make_unique<CcTalkStateLine>();
    ASSERT_EQ(statetest::readObject(SnapshotArchive::Check, b->bus, earlier), "");
    ASSERT_EQ(statetest::readObject(SnapshotArchive::Load, b->bus, earlier), "");
    EXPECT_EQ(statetest::saveObject(b->bus).bytes, s.bytes);
    b->line.now = a->line.now;
    EXPECT_EQ(ccTalkStateTraffic(*a), ccTalkStateTraffic(*b));

    // An earlier list that is not the one the old visitor wrote is still refused, and nothing
    // is loaded.
    for (auto& e : earlier.schema)
        if (e.path == "device[1].^Z20CcTalkDevice.r.scratch")
            e.count = 315;
    auto c = std::make_unique<CcTalkStateLine>();
    const auto before = statetest::saveObject(c->bus).bytes;
    EXPECT_NE(statetest::readObject(SnapshotArchive::Check, c->bus, earlier).find("differs"),
              std::string::npos);
    EXPECT_EQ(statetest::saveObject(c->bus).bytes, before);
}

} // namespace
