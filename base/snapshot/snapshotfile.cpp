/*
 * Packs a SnapshotImage into one byte buffer and unpacks it again, checking as it goes. A buffer
 * is a magic and version prefix, then sections that each carry a header and a payload, closed by
 * an end section holding a CRC of everything before it. Writing runs each section through an
 * optional zero-page removal and then optional zlib compression; reading undoes these in the
 * opposite order, so both sides must agree on layout and order. META and SCHM travel as line-based
 * text, with a formatter and a parser for each that must stay in step. The file helpers at the end
 * move whole buffers to and from disk and know nothing of the format.
 */
#include "base/snapshot/snapshotfile.h"

#include "base/files.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <zlib.h>

namespace {

// Tag (4), flags (4), stored payload size (8) and decoded length (8), in that order.
constexpr std::uint64_t kHeaderBytes = 24;
// Eight magic bytes and the four-byte version; the first section header starts right after.
constexpr std::uint64_t kPrefixBytes = 12;
// zlib counts in unsigned int; larger buffers are fed in pieces of this size.
constexpr std::uint64_t kZlibPiece = 1ull << 30;

// Appends the value's bytes as they lie in memory, so the file takes the byte order of the machine
// that writes it. get() reads the same way, without swapping.
template <class T> void put(std::vector<std::uint8_t>& out, T value)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

// Copies with memcpy because fields may sit at any offset in the file, where a direct typed read
// could be misaligned. The caller must have checked that sizeof(T) bytes are there.
template <class T> T get(const std::uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Tests eight bytes at a time, then the remaining tail singly. An empty range counts as zero.
bool allZero(const std::uint8_t* p, std::size_t n)
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        if (get<std::uint64_t>(p + i) != 0)
            return false;
    }
    for (; i < n; ++i) {
        if (p[i])
            return false;
    }
    return true;
}

// Layout: page size, one bit per page, then only the pages that hold a non-zero byte. For n =
// 10000 there are 3 pages and a 1-byte bitmap; if just pages 0 and 2 have data, the bitmap is 5
// and the result is 4 + 1 + 4096 + 1808 = 5909 bytes.
std::vector<std::uint8_t> sparseEncode(const std::uint8_t* content, std::uint64_t n)
{
    const std::uint64_t pages = (n + kSnapshotPageSize - 1) / kSnapshotPageSize;
    std::vector<std::uint8_t> out;
    put(out, kSnapshotPageSize);
    const std::size_t bitmapAt = out.size();
    out.resize(bitmapAt + (pages + 7) / 8, 0);
    for (std::uint64_t i = 0; i < pages; ++i) {
        const std::uint64_t at = i * kSnapshotPageSize;
        const auto len = static_cast<std::size_t>(std::min<std::uint64_t>(kSnapshotPageSize, n - at));
        if (allZero(content + at, len))
            continue;
        // The bitmap is reached by index, not by a kept pointer, because the insert below may move
        // the buffer.
        out[bitmapAt + i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
        out.insert(out.end(), content + at, content + at + len);
    }
    return out;
}

// Rebuilds n bytes from sparseEncode's layout, taking the page size from the data rather than
// assuming kSnapshotPageSize. The caller must have bounded n, since it sets the allocation and
// enters the rounding sum below.
bool sparseDecode(const std::uint8_t* d, std::uint64_t size, std::uint64_t n, std::vector<std::uint8_t>& out)
{
    if (size < 4)
        return false;
    const std::uint32_t page = get<std::uint32_t>(d);
    if (page == 0 || page > kSnapshotMaxPageSize)
        return false;
    const std::uint64_t pages = (n + page - 1) / page;
    const std::uint64_t bitmap = (pages + 7) / 8;
    if (size - 4 < bitmap)
        return false;
    // Zero-filled up front, so pages whose bit is clear need no further work.
    out.assign(static_cast<std::size_t>(n), 0);
    std::uint64_t pos = 4 + bitmap;
    for (std::uint64_t i = 0; i < pages; ++i) {
        if (!(d[4 + i / 8] & (1u << (i % 8))))
            continue;
        const std::uint64_t at = i * page;
        const std::uint64_t len = std::min<std::uint64_t>(page, n - at);
        // pos never passes size: it starts within it and grows only by lengths checked here, so
        // the subtraction cannot wrap.
        if (size - pos < len)
            return false;
        std::memcpy(out.data() + at, d + pos, static_cast<std::size_t>(len));
        pos += len;
    }
    // Bytes left over after the last marked page mean the bitmap and the data disagree.
    return pos == size;
}

// Inflates a whole zlib stream that must give exactly `expected` bytes and use all of `in`.
// The output grows with what the stream really yields, never straight to a size the file
// merely claims.
bool inflateExact(const std::uint8_t* in, std::uint64_t inLen, std::uint64_t expected,
                  std::vector<std::uint8_t>& out)
{
    out.clear();
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return false;
    std::uint64_t inPos = 0;
    std::uint64_t outPos = 0;
    // First guess: four times the input, at least 64 KiB, but no more than expected. With inLen =
    // 1000 and expected = 100000 it starts at 65536, and the doubling below then stops at 100000.
    out.resize(static_cast<std::size_t>(
        std::min<std::uint64_t>(expected, std::max<std::uint64_t>(65536, inLen * 4))));
    bool ok = false;
    for (;;) {
        // Refilled only once zlib has used up the previous piece, since next_in is overwritten.
        if (zs.avail_in == 0 && inPos < inLen) {
            const std::uint64_t piece = std::min(inLen - inPos, kZlibPiece);
            zs.next_in = const_cast<Bytef*>(in + inPos);
            zs.avail_in = static_cast<uInt>(piece);
            inPos += piece;
        }
        // With the output full, zlib may still have to read the end of the stream and its
        // checksum, so inflate is called again with this one spare byte as its target.
        std::uint8_t probe = 0;
        bool probing = false;
        if (outPos == out.size()) {
            if (out.size() < expected) {
                out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(expected, out.size() * 2)));
            } else {
                // Full: one more byte of output means the stream is longer than it claims.
                probing = true;
            }
        }
        std::uint64_t room = 0;
        if (probing) {
            zs.next_out = &probe;
            zs.avail_out = 1;
        } else {
            room = std::min(out.size() - outPos, kZlibPiece);
            // Set anew on each pass because a resize may have moved the buffer.
            zs.next_out = out.data() + outPos;
            zs.avail_out = static_cast<uInt>(room);
        }
        const int ret = inflate(&zs, Z_NO_FLUSH);
        if (probing) {
            // The spare byte was filled, so the stream is longer than expected; ok stays false.
            if (zs.avail_out == 0)
                break;
        } else {
            outPos += room - zs.avail_out;
        }
        if (ret == Z_STREAM_END) {
            // Reaching the stream's end is not enough: a short result or unused input after it
            // also fails.
            ok = outPos == expected && zs.avail_in == 0 && inPos == inLen;
            break;
        }
        if (ret == Z_OK)
            continue;
        // Z_BUF_ERROR means no progress was possible. It is worth another pass only while input
        // remains; with none left, the stream was cut short.
        if (ret == Z_BUF_ERROR && !(zs.avail_in == 0 && inPos == inLen))
            continue;
        break;
    }
    inflateEnd(&zs);
    return ok;
}

// Keeps padding spaces, so comparisons must use the full four characters, as in "END ".
std::string tagText(const std::uint8_t* p)
{
    return std::string(reinterpret_cast<const char*>(p), 4);
}

} // namespace

// The first matching key wins if the list holds duplicates, which parseSnapshotMeta does not
// merge.
std::string SnapshotImage::metaValue(std::string_view key, std::string_view fallback) const
{
    for (const auto& [k, v] : meta) {
        if (k == key)
            return v;
    }
    return std::string(fallback);
}

// Replaces in place to keep the entry's position, which is also its order in the META text. New
// keys go last.
void SnapshotImage::setMeta(std::string_view key, std::string_view value)
{
    for (auto& [k, v] : meta) {
        if (k == key) {
            v.assign(value);
            return;
        }
    }
    meta.emplace_back(std::string(key), std::string(value));
}

std::uint32_t crc32Large(const std::uint8_t* bytes, std::uint64_t length, std::uint32_t start)
{
    uLong crc = start;
    while (length > 0) {
        const std::uint64_t piece = std::min(length, kZlibPiece);
        crc = crc32(crc, bytes, static_cast<uInt>(piece));
        bytes += piece;
        length -= piece;
    }
    return static_cast<std::uint32_t>(crc);
}

// Each stage is kept only if it makes the payload smaller, and the flags record which ones were.
// payload points at content, encoded or packed in turn, so those buffers must live until the final
// insert. content must not lie inside out, which grows before the copy.
void writeSnapshotSection(std::vector<std::uint8_t>& out, std::string_view tag, const std::uint8_t* content,
                          std::uint64_t length, bool compress, bool sparse)
{
    std::uint32_t flags = 0;
    std::vector<std::uint8_t> encoded;
    const std::uint8_t* payload = content;
    std::uint64_t payloadLength = length;
    std::uint64_t sparseLength = 0;
    if (sparse && length > 0) {
        encoded = sparseEncode(content, length);
        // Data without zero pages grows: 4096 non-zero bytes encode to 4 + 1 + 4096 = 4101, so the
        // raw form is used.
        if (encoded.size() < length) {
            flags |= kSectionSparse;
            payload = encoded.data();
            payloadLength = encoded.size();
            // Size before compression. The reader needs it as the exact inflate target, because
            // the header's length describes the fully decoded content.
            sparseLength = encoded.size();
        }
    }
    std::vector<std::uint8_t> packed;
    if (compress && payloadLength > 0) {
        uLongf bound = compressBound(static_cast<uLong>(payloadLength));
        packed.resize(bound);
        if (compress2(packed.data(), &bound, payload, static_cast<uLong>(payloadLength), 3) == Z_OK &&
            bound < payloadLength) {
            packed.resize(bound);
            flags |= kSectionCompressed;
            payload = packed.data();
            payloadLength = packed.size();
        }
    }
    // The sparse length field counts as part of the stored bytes, so a 100-byte sparse payload
    // gives 108. The reader skips from section to section by this number.
    const std::uint64_t stored = payloadLength + ((flags & kSectionSparse) ? 8 : 0);
    // Short tags are padded with spaces and longer ones cut to four characters.
    char name[4] = {' ', ' ', ' ', ' '};
    std::memcpy(name, tag.data(), std::min<std::size_t>(4, tag.size()));
    out.insert(out.end(), name, name + 4);
    put(out, flags);
    put(out, stored);
    put(out, length);
    if (flags & kSectionSparse)
        put(out, sparseLength);
    if (payloadLength)
        out.insert(out.end(), payload, payload + payloadLength);
}

bool writeSnapshot(const SnapshotImage& image, std::vector<std::uint8_t>& out)
{
    // Eight bytes leave out the literal's terminating zero.
    out.assign(kSnapshotMagic, kSnapshotMagic + 8);
    put(out, kSnapshotVersion);
    const std::string meta = snapshotMetaText(image);
    writeSnapshotSection(out, "META", reinterpret_cast<const std::uint8_t*>(meta.data()), meta.size(), false,
                         false);
    writeSnapshotSection(out, "SCHM", reinterpret_cast<const std::uint8_t*>(image.schm.data()),
                         image.schm.size(), true, false);
    writeSnapshotSection(out, "DATA", image.data.data(), image.data.size(), true, true);
    // Must be taken before the end section is appended: the reader computes it over the bytes up
    // to that section's header.
    const std::uint32_t crc = crc32Large(out.data(), out.size(), 0);
    std::uint8_t end[4];
    std::memcpy(end, &crc, 4);
    // Written without any encoding, because the reader takes these four bytes straight from the
    // payload.
    writeSnapshotSection(out, "END ", end, 4, false, false);
    return true;
}

// Sections are decoded into image as they are met, but the checksum is tested only at the end
// marker. A failure can therefore leave image partly overwritten.
bool readSnapshot(const std::uint8_t* file, std::uint64_t size, SnapshotImage& image, std::string& error,
                  std::uint64_t maxContent)
{
    // A caller may lower the cap, or raise it as far as the format's own bound.
    const std::uint64_t limit = std::min(maxContent, kSnapshotFormatLimit);
    if (size < kPrefixBytes || std::memcmp(file, kSnapshotMagic, 8) != 0) {
        error = "not a VORN snapshot";
        return false;
    }
    const std::uint32_t version = get<std::uint32_t>(file + 8);
    if (version != kSnapshotVersion) {
        error = "snapshot format version " + std::to_string(version) + " (this build reads version " +
                std::to_string(kSnapshotVersion) + ")";
        return false;
    }
    std::uint64_t p = kPrefixBytes;
    if (size == p) {
        error = "snapshot has no end marker (truncated)";
        return false;
    }
    if (size - p < kHeaderBytes) {
        error = "snapshot truncated (section header)";
        return false;
    }
    bool seenMeta = false, seenSchm = false, seenData = false;
    std::vector<std::uint8_t> work;
    std::vector<std::uint8_t> content;
    // On each pass at least kHeaderBytes remain at p. The checks before the loop and at its foot
    // keep this true, so the header reads stay inside the file.
    for (;;) {
        const std::uint8_t* h = file + p;
        const std::string tag = tagText(h);
        const std::uint32_t flags = get<std::uint32_t>(h + 4);
        const std::uint64_t stored = get<std::uint64_t>(h + 8);
        const std::uint64_t n = get<std::uint64_t>(h + 16);
        const std::uint64_t after = size - p - kHeaderBytes;
        // Compared with the bytes left instead of adding stored to p, because a huge stored value
        // would wrap that sum.
        if (stored > after) {
            error = "snapshot truncated (section " + tag + ")";
            return false;
        }
        const std::uint8_t* payload = h + kHeaderBytes;
        if (tag == "END ") {
            if (stored != 4) {
                error = "snapshot end marker damaged";
                return false;
            }
            if (crc32Large(file, p, 0) != get<std::uint32_t>(payload)) {
                error = "snapshot checksum mismatch (the file is damaged)";
                return false;
            }
            if (p + kHeaderBytes + 4 != size) {
                error = "data after the snapshot end marker";
                return false;
            }
            // Sections may come in any order, so their presence can be judged only here.
            if (!(seenMeta && seenSchm && seenData)) {
                error = "snapshot is missing a section";
                return false;
            }
            return true;
        }
        // An unknown flag could change how the payload is laid out, so it is refused rather than
        // ignored.
        if (flags & ~(kSectionCompressed | kSectionSparse)) {
            error = "snapshot section " + tag + " uses a format feature this build does not have";
            return false;
        }
        // Tested before any decoding, since n decides how much memory the content takes.
        if (n > limit) {
            error = "snapshot section " + tag + " too large";
            return false;
        }
        const std::uint8_t* body = payload;
        std::uint64_t bodyLength = stored;
        std::uint64_t expected = n;
        // For sparse sections the inflate target is the encoded size in the first eight payload
        // bytes, not n. For 10000 bytes that encoded to 5909, inflate must yield 5909 and
        // sparseDecode then restores 10000.
        if (flags & kSectionSparse) {
            if (stored < 8 || get<std::uint64_t>(payload) > limit) {
                error = "snapshot section " + tag + " damaged";
                return false;
            }
            expected = get<std::uint64_t>(payload);
            body = payload + 8;
            bodyLength = stored - 8;
        }
        if (flags & kSectionCompressed) {
            if (expected > 0 && !inflateExact(body, bodyLength, expected, work)) {
                error = "snapshot section " + tag + " does not decompress";
                return false;
            }
            // work still holds the previous compressed section's bytes, so it is emptied when
            // nothing is inflated.
            if (expected == 0)
                work.clear();
            body = work.data();
            bodyLength = work.size();
        } else if (bodyLength != expected) {
            error = "snapshot section " + tag + " length mismatch";
            return false;
        }
        if (flags & kSectionSparse) {
            if (!sparseDecode(body, bodyLength, n, content)) {
                error = "snapshot section " + tag + " damaged (blocks)";
                return false;
            }
        } else {
            content.assign(body, body + bodyLength);
        }
        // A section with another tag has been decoded and checked by now, but its content is
        // dropped. A repeated section replaces the earlier one.
        if (tag == "META") {
            const std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
            if (!parseSnapshotMeta(text, image)) {
                error = "snapshot META damaged";
                return false;
            }
            seenMeta = true;
        } else if (tag == "SCHM") {
            image.schm.assign(reinterpret_cast<const char*>(content.data()), content.size());
            seenSchm = true;
        } else if (tag == "DATA") {
            // Swapping avoids copying a large block. content is left with the image's former
            // bytes, which the next section overwrites before they are read.
            image.data.swap(content);
            seenData = true;
        }
        // stored was checked against the bytes left, so p can reach size but not pass it.
        p += kHeaderBytes + stored;
        if (p >= size) {
            error = "snapshot has no end marker (truncated)";
            return false;
        }
        if (size - p < kHeaderBytes) {
            error = "snapshot truncated (section header)";
            return false;
        }
    }
}

// Splits at the first '=', so "a=b=c" gives key "a" and value "b=c". Blank lines are skipped and
// the last line needs no newline. On false, the pairs read before the bad line remain in
// image.meta.
bool parseSnapshotMeta(std::string_view text, SnapshotImage& image)
{
    image.meta.clear();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return false;
        image.meta.emplace_back(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
    }
    return true;
}

namespace {

// A decimal number read as far as its digits go.
std::uint64_t leadingNumber(std::string_view s)
{
    // Stays 0 when there is no leading digit: "" and "x5" give 0, while "12x" gives 12.
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            break;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v;
}

} // namespace

// For "a b K 2 16" the spaces found are s3 = 7, s2 = 5 and s1 = 3, leaving "a b" as the path, K as
// the kind, 2 as the form and 16 as the count. One bad line fails the whole text, with the earlier
// entries left in list.
bool parseSnapshotSchema(std::string_view text, std::vector<SchemaEntry>& list)
{
    list.clear();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        // Split from the right: a path may hold spaces, the last three fields never do.
        const std::size_t s3 = line.rfind(' ');
        // Position 0 is refused because s3 - 1 would wrap to npos and restart the search from the
        // end of the line. The same test on s1 refuses an empty path.
        if (s3 == std::string_view::npos || s3 == 0)
            return false;
        const std::size_t s2 = line.rfind(' ', s3 - 1);
        if (s2 == std::string_view::npos || s2 == 0)
            return false;
        const std::size_t s1 = line.rfind(' ', s2 - 1);
        if (s1 == std::string_view::npos || s1 == 0)
            return false;
        const int kind = SnapshotArchive::kindFromName(line.substr(s1 + 1, s2 - s1 - 1));
        if (kind < 0)
            return false;
        list.push_back(SchemaEntry{std::string(line.substr(0, s1)), static_cast<std::uint8_t>(kind),
                                   static_cast<std::uint8_t>(leadingNumber(line.substr(s2 + 1, s3 - s2 - 1))),
                                   static_cast<std::uint32_t>(leadingNumber(line.substr(s3 + 1)))});
    }
    return true;
}

// Nothing is escaped, so the round trip through parseSnapshotMeta relies on keys without '=' and
// on keys and values without newlines.
std::string snapshotMetaText(const SnapshotImage& image)
{
    std::string out;
    for (const auto& [k, v] : image.meta) {
        out += k;
        out += '=';
        out += v;
        out += '\n';
    }
    return out;
}

// Field order must match parseSnapshotSchema, which finds the fields by counting spaces from the
// right. Paths may contain spaces but not newlines.
std::string snapshotSchemaText(const std::vector<SchemaEntry>& list)
{
    std::string out;
    for (const SchemaEntry& e : list) {
        out += e.path;
        out += ' ';
        out += SnapshotArchive::kindName(e.kind);
        out += ' ';
        out += std::to_string(e.form);
        out += ' ';
        out += std::to_string(e.count);
        out += '\n';
    }
    return out;
}

// The file is read into a string and then copied, so both copies exist for a moment. On failure
// bytes is left empty.
bool readFileBytes(std::string_view path, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    std::string text;
    if (!vorn::readWholeFile(path, text, 0x7FFFFFFFull))
        return false;
    bytes.assign(text.begin(), text.end());
    return true;
}

bool writeFileReplacing(std::string_view path, const std::vector<std::uint8_t>& bytes, std::string& error,
                        bool flushToDisk)
{
    // The atomic writer always syncs the new file and its folder, so a request not to flush
    // costs only time.
    (void)flushToDisk;
    // error is set only on failure; success leaves its old text in place.
    if (vorn::writeFileAtomic(path, bytes.data(), bytes.size()))
        return true;
    error = "cannot replace " + std::string(path);
    return false;
}
