#pragma once
// The .qsnap snapshot file: the in-memory image, its writer and its checking reader, the text
// forms of the META and SCHM sections, and the whole-file helpers.
#include "base/snapshot/snapshotarchive.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A snapshot in memory: the key/value description, the field list as text and the data bytes.
struct SnapshotImage {
    std::vector<std::pair<std::string, std::string>> meta;
    std::string schm;
    std::vector<std::uint8_t> data;

    std::string metaValue(std::string_view key, std::string_view fallback = {}) const;
    void setMeta(std::string_view key, std::string_view value);
};

inline constexpr char kSnapshotMagic[] = "VORNSNAP";
inline constexpr std::uint32_t kSnapshotVersion = 1;
inline constexpr std::uint32_t kSnapshotPageSize = 4096;
inline constexpr std::uint32_t kSnapshotMaxPageSize = 0x1000000;
// Section flags.
inline constexpr std::uint32_t kSectionCompressed = 1;
inline constexpr std::uint32_t kSectionSparse = 2;
// The format's own bound on a decoded section or a sparse length.
inline constexpr std::uint64_t kSnapshotFormatLimit = 0x100000000ull;
// What this reader decodes at most, so that a small damaged file can never make it allocate
// gigabytes: well above any machine's state (the largest forms hold a few hundred MiB).
inline constexpr std::uint64_t kSnapshotReadLimit = 0x40000000ull;

[[nodiscard]] bool writeSnapshot(const SnapshotImage& image, std::vector<std::uint8_t>& out);
void writeSnapshotSection(std::vector<std::uint8_t>& out, std::string_view tag, const std::uint8_t* content,
                          std::uint64_t length, bool compress, bool sparse);

// Checks and decodes a whole file. On false the error holds the first problem found and the
// image must not be used. maxContent caps every decoded length (see kSnapshotReadLimit).
[[nodiscard]] bool readSnapshot(const std::uint8_t* file, std::uint64_t size, SnapshotImage& image,
                                std::string& error, std::uint64_t maxContent = kSnapshotReadLimit);
[[nodiscard]] inline bool readSnapshot(const std::vector<std::uint8_t>& file, SnapshotImage& image,
                                       std::string& error)
{
    return readSnapshot(file.data(), file.size(), image, error);
}

[[nodiscard]] bool parseSnapshotMeta(std::string_view text, SnapshotImage& image);
[[nodiscard]] bool parseSnapshotSchema(std::string_view text, std::vector<SchemaEntry>& list);
std::string snapshotMetaText(const SnapshotImage& image);
std::string snapshotSchemaText(const std::vector<SchemaEntry>& list);

// Whole files: reading refuses files of 2 GiB and more; writing goes through a temporary file
// renamed over the target, so the target is always the old file or the complete new one.
[[nodiscard]] bool readFileBytes(std::string_view path, std::vector<std::uint8_t>& bytes);
[[nodiscard]] bool writeFileReplacing(std::string_view path, const std::vector<std::uint8_t>& bytes,
                                      std::string& error, bool flushToDisk = true);

// CRC-32 as zlib computes it, over a buffer of any length.
std::uint32_t crc32Large(const std::uint8_t* bytes, std::uint64_t length, std::uint32_t start = 0);
