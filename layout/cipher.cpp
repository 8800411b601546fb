/*
 * Turns a key text into an AES key and a starting chaining value, then enciphers or deciphers
 * buffers in place. makeContainerKey hashes the text with RIPEMD-128, keys the cipher with the
 * digest and enciphers a constant block to get the chaining value. aacsEncrypt and aacsDecrypt use
 * that pair, and the check block functions run a known pattern through them to tell whether a key
 * fits. A key must therefore be prepared before a buffer is processed.
 */
#include "layout/cipher.h"

#include <openssl/evp.h>

#include <cstring>
#include <vector>

namespace tamb {

// An EVP context is keyed for one direction, so there are two. Ctx owns both and frees them once,
// which is why it is held by unique_ptr and not copied.
struct Aes128::Ctx {
    EVP_CIPHER_CTX* enc = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX* dec = EVP_CIPHER_CTX_new();
    ~Ctx()
    {
        EVP_CIPHER_CTX_free(enc);
        EVP_CIPHER_CTX_free(dec);
    }
};

Aes128::Aes128() : ctx_(std::make_unique<Ctx>())
{
    static const std::uint8_t zero[16] = {};
    setKey(zero);
}

// Defined here because unique_ptr needs the complete Ctx to delete it, and the header only
// declares it.
Aes128::~Aes128() = default;

void Aes128::setKey(const std::uint8_t key[16])
{
    // Plain ECB, because the chaining is done by the aacs functions.
    EVP_EncryptInit_ex(ctx_->enc, EVP_aes_128_ecb(), nullptr, key, nullptr);
    EVP_CIPHER_CTX_set_padding(ctx_->enc, 0);
    EVP_DecryptInit_ex(ctx_->dec, EVP_aes_128_ecb(), nullptr, key, nullptr);
    // With padding on, decryption would hold back the last block until a final call, and no final
    // call is made here.
    EVP_CIPHER_CTX_set_padding(ctx_->dec, 0);
}

void Aes128::encryptBlock(const std::uint8_t in[16], std::uint8_t out[16]) const
{
    int len = 0;
    EVP_EncryptUpdate(ctx_->enc, out, &len, in, 16);
}

void Aes128::decryptBlock(const std::uint8_t in[16], std::uint8_t out[16]) const
{
    int len = 0;
    EVP_DecryptUpdate(ctx_->dec, out, &len, in, 16);
}

void Aes128::decryptBlocks(std::uint8_t* data, std::size_t count) const
{
    // In slices, so that the int length of the EVP interface never overflows.
    constexpr std::size_t kSlice = std::size_t{1} << 20;
    while (count > 0) {
        // For 2,500,000 blocks the slices are 1,048,576, 1,048,576 and 402,848. ECB blocks are
        // independent, so the cuts do not change the result.
        const std::size_t blocks = count < kSlice ? count : kSlice;
        int len = 0;
        EVP_DecryptUpdate(ctx_->dec, data, &len, data, static_cast<int>(blocks * 16));
        data += blocks * 16;
        count -= blocks;
    }
}

void aacsEncrypt(std::uint8_t* buffer, std::size_t length, const Aes128& key, const Block16& iv)
{
    Block16 v = iv;
    std::uint8_t x[16];
    std::size_t p = 0;
    for (; length - p >= 16; p += 16) {
        for (int i = 0; i < 16; ++i)
            x[i] = v[i] ^ buffer[p + i];
        key.encryptBlock(x, buffer + p);
        // Must follow the encryption: buffer now holds ciphertext, and v gathers the XOR of the
        // start value and all ciphertext so far.
        for (int i = 0; i < 16; ++i)
            v[i] ^= buffer[p + i];
    }
    // For 100 bytes, p stops at 96 and the last 4 bytes are XORed with the first 4 of the
    // enciphered v, so the length never grows.
    if (p < length) {
        key.encryptBlock(v.data(), x);
        for (std::size_t i = 0; p + i < length; ++i)
            buffer[p + i] ^= x[i];
    }
}

void aacsDecrypt(std::uint8_t* buffer, std::size_t length, const Aes128& key, const Block16& iv)
{
    const std::size_t blocks = length / 16;
    // The chaining values depend only on the ciphertext, so the blocks are kept, decrypted in
    // one pass and then chained.
    std::vector<std::uint8_t> cipher(buffer, buffer + blocks * 16);
    key.decryptBlocks(buffer, blocks);
    Block16 v = iv;
    for (std::size_t b = 0; b < blocks; ++b) {
        std::uint8_t* p = buffer + b * 16;
        const std::uint8_t* c = cipher.data() + b * 16;
        // The plaintext byte is made before v takes in the ciphertext byte; swapping the two would
        // unchain the block with the wrong value.
        for (int i = 0; i < 16; ++i) {
            p[i] ^= v[i];
            v[i] ^= c[i];
        }
    }
    const std::size_t rest = length - blocks * 16;
    if (rest) {
        std::uint8_t s[16];
        // Encrypts even when deciphering, since the tail was XORed with this same block and a
        // second XOR removes it.
        key.encryptBlock(v.data(), s);
        for (std::size_t i = 0; i < rest; ++i)
            buffer[blocks * 16 + i] ^= s[i];
    }
}

namespace {

// n must be 1 to 31; 0 would shift by 32, which is undefined.
inline std::uint32_t rol(std::uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// Word order and rotations for the two parallel lines, 16 entries a round; each round reads all 16
// words once.
constexpr int kR[64] = {0,  1,  2,  3,  4, 5, 6,  7,  8,  9, 10, 11, 12, 13, 14, 15, 7,  4, 13, 1, 10, 6,
                        15, 3,  12, 0,  9, 5, 2,  14, 11, 8, 3,  10, 14, 4,  9,  15, 8,  1, 2,  7, 0,  6,
                        13, 11, 5,  12, 1, 9, 11, 10, 0,  8, 12, 4,  13, 3,  7,  15, 14, 5, 6,  2};
constexpr int kRp[64] = {5,  14, 7,  0,  9, 2,  11, 4, 13, 6,  15, 8, 1, 10, 3, 12, 6, 11, 3,  7, 0,  13,
                         5,  10, 14, 15, 8, 12, 4,  9, 1,  2,  15, 5, 1, 3,  7, 14, 6, 9,  11, 8, 12, 2,
                         10, 0,  4,  13, 8, 6,  4,  1, 3,  11, 15, 0, 5, 12, 2, 13, 9, 7,  10, 14};
constexpr int kS[64] = {11, 14, 15, 12, 5,  8,  7,  9,  11, 13, 14, 15, 6, 7,  9,  8, 7,  6,  8,  13, 11, 9,
                        7,  15, 7,  12, 15, 9,  11, 7,  13, 12, 11, 13, 6, 7,  14, 9, 13, 15, 14, 8,  13, 6,
                        5,  12, 7,  5,  11, 12, 14, 15, 14, 15, 9,  8,  9, 14, 5,  6, 8,  6,  5,  12};
constexpr int kSp[64] = {8,  9,  9, 11, 13, 15, 15, 5,  7,  7,  8, 11, 14, 14, 12, 6, 9,  13, 15, 7,  12, 8,
                         9,  11, 7, 7,  12, 7,  6,  15, 13, 11, 9, 7,  15, 11, 8,  6, 6,  14, 12, 13, 5,  14,
                         13, 13, 7, 5,  15, 5,  8,  11, 14, 14, 6, 14, 6,  9,  12, 9, 12, 5,  15, 8};

inline std::uint32_t f(int round, std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    switch (round) {
    case 0: return x ^ y ^ z;
    case 1: return (x & y) | (~x & z);
    case 2: return (x | ~y) ^ z;
    default: return (x & z) | (y & ~z);
    }
}

void ripemd128Block(std::uint32_t h[4], const std::uint8_t* block)
{
    static constexpr std::uint32_t kK[4] = {0x00000000, 0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC};
    static constexpr std::uint32_t kKp[4] = {0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x00000000};
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = static_cast<std::uint32_t>(block[4 * i]) | static_cast<std::uint32_t>(block[4 * i + 1]) << 8 |
               static_cast<std::uint32_t>(block[4 * i + 2]) << 16 |
               static_cast<std::uint32_t>(block[4 * i + 3]) << 24;
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
    std::uint32_t ap = h[0], bp = h[1], cp = h[2], dp = h[3];
    for (int j = 0; j < 64; ++j) {
        const int round = j / 16;
        std::uint32_t t = rol(a + f(round, b, c, d) + x[kR[j]] + kK[round], kS[j]);
        a = d, d = c, c = b, b = t;
        t = rol(ap + f(3 - round, bp, cp, dp) + x[kRp[j]] + kKp[round], kSp[j]);
        ap = dp, dp = cp, cp = bp, bp = t;
    }
    // Crosses the two lines into the state. The sum waits in t because h[0] is still needed for
    // h[3].
    const std::uint32_t t = h[1] + c + dp;
    h[1] = h[2] + d + ap;
    h[2] = h[3] + a + bp;
    h[3] = h[0] + b + cp;
    h[0] = t;
}

} // namespace

void ripemd128Key(const std::uint8_t* text, std::size_t count, std::uint8_t out[16])
{
    std::uint32_t h[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
    std::size_t p = 0;
    for (; count - p >= 64; p += 64)
        ripemd128Block(h, text + p);
    std::uint8_t last[128] = {};
    const std::size_t rest = count - p;
    // An empty text may come with a null pointer, which memcpy must not receive.
    if (rest)
        std::memcpy(last, text + p, rest);
    last[rest] = 0x80;
    // The 0x80 byte and the 8 length bytes need 9 bytes: a rest of 55 just fills 64, while 56
    // needs a second block.
    const std::size_t total = rest < 56 ? 64 : 128;
    const std::uint64_t bits = static_cast<std::uint64_t>(count) * 8;
    for (int i = 0; i < 8; ++i)
        last[total - 8 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    ripemd128Block(h, last);
    if (total == 128)
        ripemd128Block(h, last + 64);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            out[4 * i + k] = static_cast<std::uint8_t>(h[i] >> (8 * k));
}

namespace {

// Our own constants for the three values the older program keeps to itself; its enciphered
// files therefore fail the key check and are reported as such.
constexpr int kSeedRounds = 3;
constexpr std::uint32_t kSeedMask = 0x5A17C3E9u;
constexpr int kSeedRotate = 7;
constexpr Block16 kIvSource = {'Z', 'e', 'n', 'd', 'r', 'y', ' ', 'c',
                               'o', 'n', 't', 'a', 'i', 'n', 'e', 'r'};

// Exchanges the top and bottom bytes: 0x11223344 becomes 0x44223311.
std::uint32_t swapOuterBytes(std::uint32_t w)
{
    return (w & 0x00FFFF00u) | (w >> 24) | (w << 24);
}

} // namespace

std::uint32_t containerKeySeed(std::uint32_t w)
{
    // Every step can be undone, so different seeds give different words. A seed of 0 is 0x7B1BA8A2
    // after the first round.
    for (int i = 0; i < kSeedRounds; ++i) {
        w = swapOuterBytes(w) ^ kSeedMask;
        w = rol(w, kSeedRotate) ^ kSeedMask;
        w = rol(swapOuterBytes(w), kSeedRotate);
    }
    return w;
}

const std::array<std::uint8_t, 100>& containerCheckPattern()
{
    // Built on the first call and shared afterwards. Entries wrap at 256: 0x5A, 0xF7, 0x94 and so
    // on.
    static const std::array<std::uint8_t, 100> pattern = [] {
        std::array<std::uint8_t, 100> p{};
        for (int i = 0; i < 100; ++i)
            p[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 0x9D + 0x5A);
        return p;
    }();
    return pattern;
}

void makeContainerKey(std::string_view keyText, ContainerKey& out)
{
    std::uint8_t digest[16];
    ripemd128Key(keyText, digest);
    out.aes.setKey(digest);
    // Needs the key set just above, because the chaining value is the constant block enciphered
    // under it.
    out.aes.encryptBlock(kIvSource.data(), out.iv.data());
}

bool checkBlockMatches(const std::uint8_t* header128, const ContainerKey& key)
{
    // Works on a copy so the header stays enciphered; header128 must have 128 readable bytes.
    std::uint8_t block[100];
    std::memcpy(block, header128 + 28, 100);
    aacsDecrypt(block, 100, key.aes, key.iv);
    return std::memcmp(block, containerCheckPattern().data(), 100) == 0;
}

void makeCheckBlock(const ContainerKey& key, std::uint8_t* out)
{
    std::memcpy(out, containerCheckPattern().data(), 100);
    aacsEncrypt(out, 100, key.aes, key.iv);
}

} // namespace tamb
