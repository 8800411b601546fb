#include "layout/cipher.h"
#include "layout/container.h"

#include "builders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testz20;

namespace {

struct AesCase {
    const char* name;
    const char* key;
    const char* plain;
    const char* cipher;
};

// FIPS-197 appendix B and appendix C.1.
constexpr AesCase kAes[] = {
    {"appendix B", "2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
     "3925841d02dc09fbdc118597196a0b32"},
    {"appendix C.1", "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
     "69c4e0d86a7b0430d8cdb78070b4c55a"},
};

TEST(Aes128, Fips197Vectors)
{
    for (const auto& c : kAes) {
        SCOPED_TRACE(c.name);
        tamb::Aes128 aes;
        aes.setKey(fromHex(c.key).data());
        Bytes in = fromHex(c.plain), out(16), back(16);
        aes.encryptBlock(in.data(), out.data());
        EXPECT_EQ(toHex(out.data(), 16), c.cipher);
        aes.decryptBlock(out.data(), back.data());
        EXPECT_EQ(back, in);
        Bytes many = out;
        many.insert(many.end(), out.begin(), out.end());
        aes.decryptBlocks(many.data(), 2);
        EXPECT_EQ(toHex(many.data() + 16, 16), c.plain);
    }
}

TEST(Ripemd128, PublishedVectors)
{
    const std::string million(1000000, 'a');
    const std::pair<std::string, const char*> cases[] = {
        {"", "cdf26213a150dc3ecb610f18f6b38b46"},
        {"a", "86be7afa339d0fc7cfc785e72f578d33"},
        {"abc", "c14a12199c66e4ba84636b0f69144c77"},
        {"message digest", "9e327b3d6e523062afc1132d7df9d1b8"},
        {"abcdefghijklmnopqrstuvwxyz", "fd2aa607f71dc8f510714922b371834e"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "a1aa0689d0fafa2ddc22e88b49133a06"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d1e959eb179c911faea4624c60c5c702"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "3f45ef194732c2dbb2c4a2c769795fa3"},
        {million, "4a7f5723f954eba1216c9d8f6320431f"},
    };
    for (const auto& [text, digest] : cases) {
        SCOPED_TRACE(text.substr(0, 20));
        std::uint8_t out[16];
        tamb::ripemd128Key(text, out);
        EXPECT_EQ(toHex(out, 16), digest);
    }
}

TEST(ContainerCipher, ChainingRoundTripsEveryLength)
{
    tamb::ContainerKey key;
    tamb::makeContainerKey("a key text", key);
    for (std::size_t n : {0, 1, 15, 16, 17, 100, 4096 + 7}) {
        SCOPED_TRACE(n);
        Bytes plain(n);
        for (std::size_t i = 0; i < n; ++i)
            plain[i] = static_cast<std::uint8_t>(i * 7 + 3);
        Bytes buf = plain;
        const tamb::Block16 iv = key.iv;
        tamb::aacsEncrypt(buf.data(), n, key.aes, key.iv);
        EXPECT_EQ(key.iv, iv) << "the caller's chaining value is left alone";
        if (n >= 16) {
            EXPECT_NE(buf, plain);
        }
        tamb::aacsDecrypt(buf.data(), n, key.aes, key.iv);
        EXPECT_EQ(buf, plain);
    }
}

TEST(ContainerCipher, ShortBufferIsOnlyXoredWithTheEncipheredChainingValue)
{
    tamb::ContainerKey key;
    tamb::makeContainerKey("k", key);
    Bytes buf(15, 0);
    tamb::aacsEncrypt(buf.data(), buf.size(), key.aes, key.iv);
    std::uint8_t s[16];
    key.aes.encryptBlock(key.iv.data(), s);
    EXPECT_EQ(buf, Bytes(s, s + 15));
}

TEST(ContainerCipher, ChainingCarriesCiphertextForward)
{
    tamb::ContainerKey key;
    tamb::makeContainerKey("k", key);
    Bytes plain(64, 0x11);
    Bytes c = plain;
    tamb::aacsEncrypt(c.data(), c.size(), key.aes, key.iv);
    // Equal plain blocks give different cipher blocks; two buffers from the same start agree.
    EXPECT_NE(Bytes(c.begin(), c.begin() + 16), Bytes(c.begin() + 16, c.begin() + 32));
    Bytes again = plain;
    tamb::aacsEncrypt(again.data(), again.size(), key.aes, key.iv);
    EXPECT_EQ(again, c);
    // A changed byte in block 1 garbles blocks 1 and later, never block 0.
    c[16 + 3] ^= 0x40;
    tamb::aacsDecrypt(c.data(), c.size(), key.aes, key.iv);
    EXPECT_EQ(Bytes(c.begin(), c.begin() + 16), Bytes(plain.begin(), plain.begin() + 16));
    for (int blk = 1; blk < 4; ++blk)
        EXPECT_NE(Bytes(c.begin() + 16 * blk, c.begin() + 16 * blk + 16),
                  Bytes(plain.begin() + 16 * blk, plain.begin() + 16 * blk + 16))
            << "block " << blk;
}

TEST(ContainerCipher, KeySeedIsAPermutationOnSamples)
{
    // Different seeds must give different key texts, or two files would share a key.
    std::vector<std::uint32_t> seen;
    for (std::uint32_t s : {0u, 1u, 2u, 0x80000000u, 0xFFFFFFFFu, 0x12345678u, 0x87654321u}) {
        std::uint32_t k = tamb::containerKeySeed(s);
        for (auto o : seen)
            EXPECT_NE(o, k);
        seen.push_back(k);
    }
}

TEST(Crc32Raw, IsTheUninvertedReflectedCrc)
{
    const std::string check = "123456789";
    EXPECT_EQ(tamb::crc32Raw(reinterpret_cast<const std::uint8_t*>(check.data()), check.size()), 0x2DFD2D88u);
    EXPECT_EQ(tamb::crc32Raw(nullptr, 0), 0u);
}

} // namespace
