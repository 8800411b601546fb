#include "layout/container.h"

#include "base/files.h"
#include "layout/cipher.h"
#include "layout/layout.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <vector>

namespace tamb {

namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kEntryHead = 16;
// Files of 2 GiB or more are not layouts.
constexpr std::uint64_t kMaxFileSize = 0x7FFFFFFF;
// Deflate expands at most about 1032:1; a raw length beyond that cannot be true.
constexpr std::uint64_t kMaxInflateRatio = 1032;

std::atomic<std::uint64_t> gOpens{0};

void putLe32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Reads up to maxBytes of a regular file (all of it by default); false when it cannot be opened,
// is no regular file, is too big or the read fails.
bool readFileBytes(const std::string& path, Bytes& out, std::uint64_t maxBytes = kMaxFileSize)
{
    vorn::RegularFile f = vorn::openRegularFile(path);
    if (!f.ok())
        return false;
    gOpens.fetch_add(1, std::memory_order_relaxed);
    // A whole read of a file past the limit is refused before anything is allocated; a read of
    // the first bytes (a header) takes them from any size.
    bool ok = !(f.size > kMaxFileSize && maxBytes >= kMaxFileSize);
    if (ok) {
        const std::size_t want = static_cast<std::size_t>(std::min(f.size, maxBytes));
        out.resize(want);
        ok = std::fread(out.data(), 1, want, f.file) == want;
    }
    std::fclose(f.file);
    return ok;
}

bool isContainer(const Bytes& file)
{
    return file.size() >= kHeaderSize && std::memcmp(file.data(), "AACS", 4) == 0;
}

std::uint32_t chunkSizeOf(const std::uint8_t* header)
{
    const std::int32_t c = readLeI32(header + 4);
    return c < 1 ? kDefaultChunkSize : static_cast<std::uint32_t>(c);
}

std::string perFileKeyText(const Bytes& file)
{
    const std::uint32_t seed = readLe32(file.data() + file.size() - 4);
    char text[9];
    std::snprintf(text, sizeof text, "%08x", containerKeySeed(seed));
    return std::string(text, 8);
}

// The key of an enciphered file: the per-file key text, then the fixed one.
bool findFileKey(const Bytes& file, ContainerKey& key)
{
    makeContainerKey(perFileKeyText(file), key);
    if (checkBlockMatches(file.data(), key))
        return true;
    makeContainerKey(kFixedKeyText, key);
    return checkBlockMatches(file.data(), key);
}

// A raw length the stored bytes can hold (deflate's best ratio) and that no layout exceeds.
bool entryRawFits(std::size_t length, std::uint32_t rawLength)
{
    return rawLength <= kMaxLayoutRaw &&
           rawLength <= static_cast<std::uint64_t>(length) * kMaxInflateRatio + 64;
}

// Room an entry unpacks into: its raw length, and one byte for an entry that declares none.
std::size_t entryRoom(std::uint32_t rawLength)
{
    return rawLength ? rawLength : 1;
}

// Unpacks a zlib stream, else raw deflate, into room bytes at out; true when the stream ends
// within them.
bool inflateInto(const std::uint8_t* data, std::size_t length, std::uint8_t* out, std::size_t room,
                 std::size_t& produced)
{
    for (int windowBits : {15, -15}) {
        z_stream zs{};
        if (inflateInit2(&zs, windowBits) != Z_OK)
            continue;
        zs.next_in = const_cast<Bytef*>(data);
        zs.avail_in = static_cast<uInt>(length);
        zs.next_out = out;
        zs.avail_out = static_cast<uInt>(room);
        const int rc = inflate(&zs, Z_FINISH);
        produced = zs.total_out;
        inflateEnd(&zs);
        if (rc == Z_STREAM_END)
            return true;
    }
    produced = 0;
    return false;
}

struct EntrySpan {
    std::uint64_t offset; // of the stored bytes
    std::uint32_t stored;
    std::uint32_t raw;
};

// Entries at or above this many stored bytes in total are unpacked on several threads: each
// entry is its own zlib stream and restarts the cipher chaining, so they decode independently.
constexpr std::uint64_t kParallelStoredBytes = std::uint64_t{1} << 20;
constexpr unsigned kMaxDecodeThreads = 8;
constexpr std::uint64_t kMaxParallelRatio = 64;

// Deciphers (when keyed) and unpacks one entry into its own buffer.
bool decodeEntry(Bytes& file, const EntrySpan& e, const ContainerKey* key, Bytes& out)
{
    std::uint8_t* data = file.data() + e.offset;
    if (key)
        aacsDecrypt(data, e.stored, key->aes, key->iv);
    return inflateEntry(data, e.stored, e.raw, out);
}

// Walks the entries of a whole file. An entry that cannot be unpacked makes the read Damaged;
// the walk goes on so that a caller can salvage the rest.
void walkEntries(Bytes& file, const ContainerKey* key, ContainerRead& result)
{
    result.status = ContainerStatus::Ok;
    const std::uint64_t size = file.size();
    const std::uint32_t count = readLe32(file.data() + 12);
    std::vector<EntrySpan> entries;
    std::uint64_t storedTotal = 0, rawTotal = 0;
    // The claimed raw lengths are added up before anything is unpacked: a file whose entries would
    // unpack past the limits is refused whole, so a small hostile file cannot claim gigabytes.
    std::uint64_t claimed = 0, claimedStored = 0;
    for (std::uint64_t i = 0, q = kHeaderSize; i < count && size - q >= kEntryHead; ++i) {
        const std::uint64_t stored = readLe32(file.data() + q);
        if (stored > size - q - kEntryHead)
            break;
        claimed += readLe32(file.data() + q + 4);
        claimedStored += stored;
        q += kEntryHead + stored;
    }
    if (claimed > kMaxLayoutRaw || claimed > claimedStored * kMaxLayoutRatio + 64) {
        result.status = ContainerStatus::TooLarge;
        return;
    }
    std::uint64_t p = kHeaderSize;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (size - p < kEntryHead) {
            result.truncated = true;
            break;
        }
        const std::uint32_t stored = readLe32(file.data() + p);
        const std::uint32_t raw = readLe32(file.data() + p + 4);
        if (stored > size - p - kEntryHead) {
            result.truncated = true;
            break;
        }
        entries.push_back({p + kEntryHead, stored, raw});
        storedTotal += stored;
        // Raw lengths the stored bytes can hold only, for one reservation of the whole result.
        rawTotal += std::min<std::uint64_t>(raw, stored * kMaxInflateRatio + 64);
        p += kEntryHead + stored;
    }
    if (rawTotal <= kMaxLayoutRaw)
        result.data.reserve(static_cast<std::size_t>(rawTotal));

    const unsigned threads = std::min<unsigned>({std::max(1u, std::thread::hardware_concurrency()),
                                                 kMaxDecodeThreads, static_cast<unsigned>(entries.size())});
    // The slots are allocated before anything is unpacked, so raw lengths far beyond what such
    // stored bytes usually give (a claim, not yet a fact) are left to the walk that grows as it goes.
    const bool parallel = threads >= 2 && storedTotal >= kParallelStoredBytes && rawTotal <= kMaxLayoutRaw &&
                          rawTotal <= storedTotal * kMaxParallelRatio;
    if (!parallel) {
        for (const EntrySpan& e : entries) {
            if (decodeEntry(file, e, key, result.data))
                ++result.entries;
            else
                result.status = ContainerStatus::Damaged;
        }
        return;
    }
    // Each entry unpacks into its own slot of the result, sized by its raw length; the slots are
    // then closed up in order, so the bytes are those of the walk one entry after another.
    std::vector<std::uint64_t> slot(entries.size() + 1, 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const EntrySpan& e = entries[i];
        slot[i + 1] = slot[i] + (entryRawFits(e.stored, e.raw) ? entryRoom(e.raw) : 0);
    }
    result.data.resize(static_cast<std::size_t>(slot.back()));
    std::vector<std::size_t> produced(entries.size(), 0);
    std::vector<char> ok(entries.size(), 0);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < entries.size();) {
            const EntrySpan& e = entries[i];
            if (!entryRawFits(e.stored, e.raw))
                continue;
            std::uint8_t* data = file.data() + e.offset;
            if (key)
                aacsDecrypt(data, e.stored, key->aes, key->iv);
            ok[i] = inflateInto(data, e.stored, result.data.data() + slot[i], entryRoom(e.raw), produced[i])
                        ? 1
                        : 0;
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    try {
        for (unsigned t = 1; t < threads; ++t)
            pool.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads than asked for: the ones running (this one at least) take the rest.
    }
    work();
    for (std::thread& t : pool)
        t.join();
    std::size_t end = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!ok[i]) {
            result.status = ContainerStatus::Damaged;
            continue;
        }
        if (end != slot[i])
            std::memmove(result.data.data() + end, result.data.data() + slot[i], produced[i]);
        end += produced[i];
        ++result.entries;
    }
    result.data.resize(end);
}

ContainerRead readImpl(const std::string& path, const std::string* keyText)
{
    Bytes file;
    if (!readFileBytes(path, file)) {
        ContainerRead r;
        struct stat st {};
        r.status = vorn::fileExists(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                           static_cast<std::uint64_t>(st.st_size) > kMaxFileSize
                       ? ContainerStatus::FileTooLarge
                       : ContainerStatus::CannotOpen;
        return r;
    }
    return decodeContainer(std::move(file), keyText);
}

struct CacheState {
    int depth = 0;
    std::string name;
    std::int64_t size = -1;
    std::int64_t mtimeNs = 0;
    Bytes bytes;
};

thread_local CacheState tlsCache;

bool statFile(const std::string& path, std::int64_t& size, std::int64_t& mtimeNs)
{
    struct stat st {};
    if (vorn::fileExists(path.c_str(), &st) != 0)
        return false;
    size = static_cast<std::int64_t>(st.st_size);
    mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

// One entry: CRC, zlib stream, optionally enciphered.
bool appendChunk(const std::uint8_t* raw, std::size_t n, const ContainerKey* key, Bytes& out,
                 std::uint32_t& endOffset)
{
    uLongf bound = compressBound(static_cast<uLong>(n));
    Bytes packed(bound > 0 ? bound : 1);
    static const std::uint8_t empty = 0;
    if (compress2(packed.data(), &bound, n ? raw : &empty, static_cast<uLong>(n), Z_DEFAULT_COMPRESSION) !=
        Z_OK)
        return false;
    packed.resize(bound);
    if (key)
        aacsEncrypt(packed.data(), packed.size(), key->aes, key->iv);
    endOffset += static_cast<std::uint32_t>(kEntryHead + packed.size());
    appendLe32(out, static_cast<std::uint32_t>(packed.size()));
    appendLe32(out, static_cast<std::uint32_t>(n));
    appendLe32(out, crc32Raw(n ? raw : &empty, n));
    appendLe32(out, endOffset);
    out.insert(out.end(), packed.begin(), packed.end());
    return true;
}

// Header (count replaced) and chunked entries.
bool buildEntries(const Bytes& data, const std::uint8_t* header, const ContainerKey* key, bool progress,
                  Bytes& out)
{
    const std::uint64_t chunk = chunkSizeOf(header);
    const std::uint64_t total = data.size();
    const std::uint64_t chunks = total == 0 ? 1 : (total + chunk - 1) / chunk;
    if (chunks > kMaxContainerEntries)
        return false;
    out.assign(header, header + kHeaderSize);
    putLe32(out.data() + 12, static_cast<std::uint32_t>(chunks));
    std::uint32_t endOffset = kHeaderSize;
    const auto& hook = saveProgressHooks().container;
    std::uint64_t stored = 0;
    for (std::uint64_t i = 0; i < chunks; ++i) {
        const std::uint64_t from = i * chunk;
        const std::uint64_t n = std::min<std::uint64_t>(chunk, total - from);
        const std::size_t before = out.size();
        if (!appendChunk(data.data() + from, static_cast<std::size_t>(n), key, out, endOffset))
            return false;
        stored += out.size() - before - kEntryHead;
        if (progress && hook)
            hook(total == 0 ? 100 : static_cast<int>((from + n) * 100 / total), stored);
    }
    return true;
}

bool fail(std::string* error, const char* text)
{
    if (error)
        *error = text;
    return false;
}

bool writeOut(const std::string& path, const Bytes& bytes, std::string* error)
{
    if (!vorn::writeFileAtomic(path, bytes.data(), bytes.size()))
        return fail(error, "the layout file cannot be written");
    return true;
}

} // namespace

ContainerRead decodeContainer(Bytes file, const std::string* keyText)
{
    ContainerRead r;
    if (file.size() < kHeaderSize) {
        r.status = ContainerStatus::TooShort;
        return r;
    }
    if (!isContainer(file)) {
        r.status = ContainerStatus::NotContainer;
        return r;
    }
    if (readLe32(file.data() + 12) > kMaxContainerEntries) {
        r.status = ContainerStatus::TooManyEntries;
        return r;
    }
    const bool enciphered = file[22] != 0;
    ContainerKey key;
    if (enciphered) {
        bool found;
        if (keyText) {
            makeContainerKey(*keyText, key);
            found = checkBlockMatches(file.data(), key);
        } else {
            found = findFileKey(file, key);
        }
        if (!found) {
            r.status = ContainerStatus::UnknownKey;
            return r;
        }
    }
    walkEntries(file, enciphered ? &key : nullptr, r);
    return r;
}

const char* containerStatusText(ContainerStatus status)
{
    switch (status) {
    case ContainerStatus::Ok: return "";
    case ContainerStatus::CannotOpen: return "the layout file cannot be opened";
    case ContainerStatus::TooShort: return "the layout file is too short to be a layout";
    case ContainerStatus::NotContainer: return "the file is not a layout container";
    case ContainerStatus::TooManyEntries: return "the layout container declares too many parts";
    case ContainerStatus::UnknownKey:
        return "this layout is enciphered with a key this version does not have";
    case ContainerStatus::Damaged: return "the layout file is damaged: a part of it cannot be unpacked";
    case ContainerStatus::TooLarge:
        return "the layout would unpack to more than 512 MiB, or to more than 1,000 times its stored size";
    case ContainerStatus::FileTooLarge: return "the layout file is 2 GiB or larger";
    }
    return "";
}

ContainerRead readContainerChecked(const std::string& path)
{
    return readImpl(path, nullptr);
}

ContainerRead readContainerWithKeyChecked(const std::string& path, const std::string& keyText)
{
    return readImpl(path, &keyText);
}

Bytes readContainer(const std::string& path)
{
    ContainerRead r = readContainerChecked(path);
    return r.ok() ? std::move(r.data) : Bytes{};
}

Bytes readContainerWithKey(const std::string& path, const std::string& keyText)
{
    ContainerRead r = readContainerWithKeyChecked(path, keyText);
    return r.ok() ? std::move(r.data) : Bytes{};
}

Bytes readContainerCached(const std::string& path)
{
    CacheState& c = tlsCache;
    if (c.depth == 0)
        return readContainer(path);
    std::int64_t size = -1, mtime = 0;
    const bool stated = statFile(path, size, mtime);
    if (stated && size == c.size && mtime == c.mtimeNs && path == c.name)
        return c.bytes;
    Bytes result = readContainer(path);
    if (stated && !result.empty()) {
        c.name = path;
        c.size = size;
        c.mtimeNs = mtime;
        c.bytes = result;
    }
    return result;
}

void LayoutFileCache::enter()
{
    ++tlsCache.depth;
}

void LayoutFileCache::leave()
{
    CacheState& c = tlsCache;
    if (c.depth > 0 && --c.depth == 0) {
        c.name.clear();
        c.size = -1;
        c.mtimeNs = 0;
        Bytes().swap(c.bytes);
    }
}

int LayoutFileCache::depth()
{
    return tlsCache.depth;
}

std::uint64_t containerFileOpens()
{
    return gOpens.load(std::memory_order_relaxed);
}

bool exportContainer(const Bytes& data, const std::string& templatePath, const std::string& outputPath,
                     std::string* error)
{
    Bytes tmpl;
    if (!readFileBytes(templatePath, tmpl))
        return fail(error, "the template layout cannot be read");
    if (!isContainer(tmpl))
        return fail(error, "the template is not a layout container");
    const bool enciphered = tmpl[22] != 0;
    ContainerKey key;
    if (enciphered && !findFileKey(tmpl, key))
        return fail(error, containerStatusText(ContainerStatus::UnknownKey));
    Bytes out;
    if (!buildEntries(data, tmpl.data(), enciphered ? &key : nullptr, true, out))
        return fail(error, "the layout cannot be compressed");
    if (enciphered)
        out.insert(out.end(), tmpl.end() - 4, tmpl.end());
    return writeOut(outputPath, out, error);
}

bool writeContainer(const Bytes& data, const std::string& templatePath, const std::string& keyText,
                    const std::string& outputPath, std::string* error)
{
    Bytes header;
    if (!readFileBytes(templatePath, header, kHeaderSize) || header.size() < kHeaderSize)
        return fail(error, "the template layout cannot be read");
    if (!isContainer(header))
        return fail(error, "the template is not a layout container");
    if (header[22] == 0)
        return fail(error, "the template container is not enciphered");
    ContainerKey key;
    makeContainerKey(keyText, key);
    makeCheckBlock(key, header.data() + 28);
    Bytes out;
    if (!buildEntries(data, header.data(), &key, false, out))
        return fail(error, "the layout cannot be compressed");
    return writeOut(outputPath, out, error);
}

bool writePlainContainer(const Bytes& raw, const std::string& sourcePath, const std::string& outputPath,
                         std::string* error)
{
    Bytes header;
    if (!readFileBytes(sourcePath, header, kHeaderSize + kEntryHead) || header.size() < kHeaderSize)
        return fail(error, "the source layout cannot be read");
    if (!isContainer(header))
        return fail(error, "the source is not a layout container");
    header.resize(kHeaderSize);
    header[22] = 0;
    putLe32(header.data() + 12, 1);
    Bytes out = header;
    std::uint32_t endOffset = kHeaderSize;
    if (!appendChunk(raw.data(), raw.size(), nullptr, out, endOffset))
        return fail(error, "the layout cannot be compressed");
    return writeOut(outputPath, out, error);
}

bool writeContainerTemplate(const std::string& path, bool enciphered, std::uint32_t seed,
                            std::uint32_t chunkSize)
{
    Bytes out(kHeaderSize, 0);
    std::memcpy(out.data(), "AACS", 4);
    putLe32(out.data() + 4, chunkSize);
    if (enciphered) {
        out[22] = 1;
        char text[9];
        std::snprintf(text, sizeof text, "%08x", containerKeySeed(seed));
        ContainerKey key;
        makeContainerKey(std::string_view(text, 8), key);
        makeCheckBlock(key, out.data() + 28);
        appendLe32(out, seed);
    }
    return vorn::writeFileAtomic(path, out.data(), out.size());
}

bool inflateEntry(const std::uint8_t* data, std::size_t length, std::uint32_t rawLength, Bytes& out)
{
    if (!entryRawFits(length, rawLength))
        return false;
    const std::size_t before = out.size();
    out.resize(before + entryRoom(rawLength));
    std::size_t produced = 0;
    const bool ok = inflateInto(data, length, out.data() + before, entryRoom(rawLength), produced);
    out.resize(before + (ok ? produced : 0));
    return ok;
}

std::uint32_t crc32Raw(const std::uint8_t* data, std::size_t length)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < length; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

} // namespace tamb
