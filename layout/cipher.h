#pragma once
// The layout container's cipher: AES-128 (OpenSSL) under a key that is the RIPEMD-128 digest of
// a key text, with the container's own chaining, and the per-file key text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace tamb {

using Block16 = std::array<std::uint8_t, 16>;

// AES-128 with one expanded key for each direction. Not copyable; one per operation.
class Aes128 {
public:
    Aes128();
    ~Aes128();
    Aes128(const Aes128&) = delete;
    Aes128& operator=(const Aes128&) = delete;

    void setKey(const std::uint8_t key[16]);
    void encryptBlock(const std::uint8_t in[16], std::uint8_t out[16]) const;
    void decryptBlock(const std::uint8_t in[16], std::uint8_t out[16]) const;
    // ECB over whole blocks (count * 16 bytes), in place; the container's decipher decrypts
    // every block independently and chains with XOR afterwards.
    void decryptBlocks(std::uint8_t* data, std::size_t count) const;

private:
    struct Ctx;
    std::unique_ptr<Ctx> ctx_;
};

// Chaining: C = E(V ^ P), V ^= C; P = V ^ D(C), V ^= C. A final partial block is XORed with
// E(V). Both leave the caller's chaining value unchanged.
void aacsEncrypt(std::uint8_t* buffer, std::size_t length, const Aes128& key, const Block16& iv);
void aacsDecrypt(std::uint8_t* buffer, std::size_t length, const Aes128& key, const Block16& iv);

// RIPEMD-128 digest of exactly the given bytes.
void ripemd128Key(const std::uint8_t* text, std::size_t count, std::uint8_t out[16]);
inline void ripemd128Key(std::string_view text, std::uint8_t out[16])
{
    ripemd128Key(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), out);
}

// Scrambles a container's seed word into the word whose "%08x" text is the per-file key text.
std::uint32_t containerKeySeed(std::uint32_t seed);

// The fixed key text tried after the per-file one.
constexpr std::string_view kFixedKeyText = "4e09c3a1";
// The check block every enciphered container carries in header bytes 28..127, enciphered.
const std::array<std::uint8_t, 100>& containerCheckPattern();

// A key ready for use: the expanded key and its initial chaining value.
struct ContainerKey {
    Aes128 aes;
    Block16 iv{};
};
// Expands the digest of a key text and computes its initial chaining value.
void makeContainerKey(std::string_view keyText, ContainerKey& out);
// True when the header's check block deciphers to the check pattern under the key.
bool checkBlockMatches(const std::uint8_t* header128, const ContainerKey& key);
// The check pattern enciphered under the key (100 bytes at out).
void makeCheckBlock(const ContainerKey& key, std::uint8_t* out);

} // namespace tamb
