// Large containers are unpacked on several threads; the bytes and the damage rules must be
// those of the one-entry-after-another walk.
#include "layout/container.h"

#include "base/testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

tamb::Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return tamb::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Barely compressible bytes, so that the stored entries pass the size at which threads start.
tamb::Bytes noise(std::size_t n)
{
    tamb::Bytes b(n);
    std::uint32_t x = 0x9E3779B9u;
    for (auto& v : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v = static_cast<std::uint8_t>(x);
    }
    return b;
}

TEST(ContainerParallel, SameBytesAndDamageRules)
{
    testsupport::TempDir dir;
    const std::uint32_t chunk = 0x40000;
    const tamb::Bytes data = noise(9 * chunk + 1234); // ten entries, the last one short
    for (bool enciphered : {false, true}) {
        SCOPED_TRACE(enciphered ? "enciphered" : "plain");
        const std::string tpl = dir.file("template.kpw"), file = dir.file("big.kpw");
        ASSERT_TRUE(tamb::writeContainerTemplate(tpl, enciphered, 0x1234, chunk));
        ASSERT_TRUE(tamb::exportContainer(data, tpl, file));
        const tamb::Bytes bytes = readFile(file);
        const tamb::ContainerRead whole = tamb::decodeContainer(bytes);
        EXPECT_EQ(whole.status, tamb::ContainerStatus::Ok);
        EXPECT_EQ(whole.entries, 10);
        EXPECT_TRUE(whole.data == data);

        // An entry that declares more raw bytes than it holds gives just its bytes, in place.
        tamb::Bytes generous = bytes;
        const std::size_t second = 128 + 16 + tamb::readLe32(generous.data() + 128);
        const std::uint32_t raw = tamb::readLe32(generous.data() + second + 4);
        for (int k = 0; k < 4; ++k)
            generous[second + 4 + k] = static_cast<std::uint8_t>((raw + 1000) >> (8 * k));
        const tamb::ContainerRead roomy = tamb::decodeContainer(generous);
        EXPECT_EQ(roomy.status, tamb::ContainerStatus::Ok);
        EXPECT_TRUE(roomy.data == data);

        // Damage in the fourth entry: that entry alone is lost, the others keep their order.
        tamb::Bytes damaged = bytes;
        std::size_t p = 128;
        for (int i = 0; i < 3; ++i)
            p += 16 + tamb::readLe32(damaged.data() + p);
        for (std::size_t k = 16; k < 48; ++k)
            damaged[p + k] ^= 0x5A;
        const tamb::ContainerRead r = tamb::decodeContainer(damaged);
        EXPECT_EQ(r.status, tamb::ContainerStatus::Damaged);
        EXPECT_EQ(r.entries, 9);
        tamb::Bytes expected(data.begin(), data.begin() + 3 * chunk);
        expected.insert(expected.end(), data.begin() + 4 * chunk, data.end());
        EXPECT_TRUE(r.data == expected);
    }
}

} // namespace
