#pragma once
// The "AACS" layout container of the older program (.kpw, .dat, .grp): a 128-byte header and a
// run of zlib-compressed entries, optionally enciphered. Readers give the entries' raw bytes
// joined; writers model the new file on an existing one and replace the target atomically.
#include "layout/rectags.h"

#include <cstdint>
#include <string>

namespace tamb {

enum class ContainerStatus {
    Ok,
    CannotOpen,
    TooShort,
    NotContainer,
    TooManyEntries,
    UnknownKey,
    Damaged,
    TooLarge,     // the entries would unpack past kMaxLayoutRaw or kMaxLayoutRatio
    FileTooLarge, // the file itself is 2 GiB or more
};

// Short user text of a status (empty for Ok).
const char* containerStatusText(ContainerStatus status);

struct ContainerRead {
    ContainerStatus status = ContainerStatus::CannotOpen;
    Bytes data;
    int entries = 0;        // entries decoded
    bool truncated = false; // the file ended before the declared entry count
    bool ok() const { return status == ContainerStatus::Ok; }
};

constexpr std::uint32_t kDefaultChunkSize = 0x80000;
constexpr std::uint32_t kMaxContainerEntries = 100000;
// Limits on what a container's entries unpack to, all together: a layout is tens of megabytes at
// most, and real ones compress a few times, not a thousand.
constexpr std::uint64_t kMaxLayoutRaw = std::uint64_t{512} << 20;
constexpr std::uint64_t kMaxLayoutRatio = 1000;
// The fixed key text of component group files.
constexpr const char* kGroupKeyText = "wp47rz9";

// Full reads with the reason of a failure. An entry that cannot be unpacked makes the read
// Damaged (data then holds what could be unpacked, for a caller that wants to salvage it).
ContainerRead readContainerChecked(const std::string& path);
ContainerRead readContainerWithKeyChecked(const std::string& path, const std::string& keyText);

// The same on the bytes of a whole file (the key text, when given, is the only candidate).
ContainerRead decodeContainer(Bytes file, const std::string* keyText = nullptr);

// Decoded bytes; empty on any failure, a damaged file included.
Bytes readContainer(const std::string& path);
Bytes readContainerCached(const std::string& path);
Bytes readContainerWithKey(const std::string& path, const std::string& keyText);

// Per-thread one-entry cache of the last container read inside an open scope.
class LayoutFileCache {
public:
    static void enter();
    static void leave();
    static int depth();
};

// RAII scope of the cache.
class LayoutFileCacheScope {
public:
    LayoutFileCacheScope() { LayoutFileCache::enter(); }
    ~LayoutFileCacheScope() { LayoutFileCache::leave(); }
    LayoutFileCacheScope(const LayoutFileCacheScope&) = delete;
    LayoutFileCacheScope& operator=(const LayoutFileCacheScope&) = delete;
};

// Number of container files opened for reading by this process (a cache hit opens none).
std::uint64_t containerFileOpens();

// Writes the data as a container modelled on the template (header, chunk size, cipher and key).
bool exportContainer(const Bytes& data, const std::string& templatePath, const std::string& outputPath,
                     std::string* error = nullptr);
// Writes an enciphered container under the key text (component groups).
bool writeContainer(const Bytes& data, const std::string& templatePath, const std::string& keyText,
                    const std::string& outputPath, std::string* error = nullptr);
// One plain entry of the whole raw bytes, with the source container's header (the .dat save).
bool writePlainContainer(const Bytes& raw, const std::string& sourcePath, const std::string& outputPath,
                         std::string* error = nullptr);
// A container without entries to serve as a template: plain, or enciphered under the key text
// derived from the seed word (which ends the file).
bool writeContainerTemplate(const std::string& path, bool enciphered, std::uint32_t seed = 0,
                            std::uint32_t chunkSize = kDefaultChunkSize);

// Unpacks one entry (zlib, else raw deflate) and appends the bytes produced; false when neither
// works or the raw length is beyond what the stored bytes can hold.
bool inflateEntry(const std::uint8_t* data, std::size_t length, std::uint32_t rawLength, Bytes& out);

// Reflected CRC-32 (0xEDB88320) from 0, not inverted at the end.
std::uint32_t crc32Raw(const std::uint8_t* data, std::size_t length);
inline std::uint32_t crc32Raw(const Bytes& data)
{
    return crc32Raw(data.data(), data.size());
}

} // namespace tamb
