#include "base/files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace vorn {

namespace {

// Windows-1252 code points for bytes 0x80-0x9F; the rest map to themselves (Latin-1).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// A zero byte would cut the path short in the C library and name another file.
bool hasNul(std::string_view path)
{
    return path.find('\0') != std::string_view::npos;
}

std::string hostPath(std::string_view path)
{
    return toHostPath(path);
}

bool syncFolderOf(const std::string& file)
{
    auto slash = file.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : file.substr(0, slash));
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

} // namespace

std::string moduleFilePath()
{
    std::string buf(260, '\0');
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n <= 0)
            return {};
        if (static_cast<std::size_t>(n) < buf.size()) {
            buf.resize(static_cast<std::size_t>(n));
            return buf;
        }
        buf.resize(buf.size() * 2);
    }
}

std::string programFolder()
{
    std::string p = moduleFilePath();
    auto cut = p.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
}

std::string programDirectory()
{
    return programFolder();
}
namespace {

std::mutex& baseFolderLock()
{
    static std::mutex lock;
    return lock;
}

std::string& baseFolderSet()
{
    static std::string folder;
    return folder;
}

} // namespace

std::string baseFolder()
{
    {
        std::lock_guard<std::mutex> hold(baseFolderLock());
        if (!baseFolderSet().empty())
            return baseFolderSet();
    }
    return programFolder();
}

void setBaseFolder(std::string_view folder)
{
    std::lock_guard<std::mutex> hold(baseFolderLock());
    baseFolderSet() = folder.empty() ? std::string() : withTrailingSeparator(folder);
}
// The program writes "/" on this platform; both are read everywhere.
char pathSeparator()
{
    return '/';
}

std::string withTrailingSeparator(std::string_view path)
{
    std::string p(path);
    if (!p.empty() && !isSeparator(p.back()))
        p += pathSeparator();
    return p;
}

std::string fileNameOf(std::string_view path)
{
    const std::size_t cut = path.find_last_of("\\/");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string toNarrow(std::u16string_view wide)
{
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::u16string toWide(std::string_view narrow)
{
    std::u16string out;
    out.reserve(narrow.size());
    std::size_t i = 0;
    while (i < narrow.size()) {
        auto b = static_cast<unsigned char>(narrow[i]);
        char32_t cp = 0xFFFD;
        std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 1) {
            cp = b;
        } else if (len > 1 && i + len <= narrow.size()) {
            cp = b & (0x7F >> len);
            bool ok = true;
            for (std::size_t k = 1; k < len; ++k) {
                auto cb = static_cast<unsigned char>(narrow[i + k]);
                if ((cb & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                cp = (cp << 6) | (cb & 0x3F);
            }
            // Overlong forms, surrogates and values past U+10FFFF are not text: one replacement
            // character per bad lead byte, as for any other broken sequence.
            constexpr char32_t kMinForLen[5] = {0, 0, 0x80, 0x800, 0x10000};
            if (ok && (cp < kMinForLen[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
                ok = false;
            if (!ok) {
                cp = 0xFFFD;
                len = 1;
            }
        } else {
            len = 1;
        }
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        char32_t cp = (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : b;
        appendUtf8(out, cp);
    }
    return out;
}

bool isValidUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size())
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            auto cb = static_cast<unsigned char>(s[i + k]);
            if (cb < 0x80 || cb > 0xBF)
                return false;
        }
        i += len;
    }
    return true;
}

std::string toCrtPath(std::string_view path)
{
    bool high = false;
    for (char c : path) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            high = true;
            break;
        }
    }
    if (!high)
        return std::string(path);
    {
        // Linux names are bytes: a name really stored in Windows-1252 opens as it is. Games
        // written on Windows separate with "\", so look it up the way the file helpers open it.
        std::string lookUp(path);
        for (char& c : lookUp) {
            if (c == '\\')
                c = '/';
        }
        struct stat st {};
        if (lookUp.find('\0') == std::string::npos && ::stat(lookUp.c_str(), &st) == 0)
            return std::string(path);
    }
    std::string out;
    out.reserve(path.size() * 2);
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        std::string_view comp = path.substr(start, end - start);
        out += isValidUtf8(comp) ? std::string(comp) : cp1252ToUtf8(comp);
        if (end < path.size())
            out += path[end];
        start = end + 1;
    }
    return out;
}

// Linux opens only "/"-separated paths; games written on Windows use "\\".
std::string toHostPath(std::string_view path)
{
    std::string p = toCrtPath(path);
    for (char& c : p) {
        if (c == '\\')
            c = '/';
    }
    return p;
}

std::FILE* openFile(const char* path, const char* mode)
{
    if (!path || !mode)
        return nullptr;
    return std::fopen(hostPath(path).c_str(), mode);
}

std::FILE* openFileStr(const std::string& path, const char* mode)
{
    return openFile(path.c_str(), mode);
}

int fileExists(const char* path, struct stat* status)
{
    if (!path)
        return -1;
    struct stat st {};
    if (::stat(hostPath(path).c_str(), &st) != 0)
        return -1;
    if (status)
        *status = st;
    return 0;
}

int chmodFile(const char* path, unsigned mode)
{
    if (!path)
        return -1;
    return ::chmod(hostPath(path).c_str(), static_cast<mode_t>(mode));
}

bool isRegularFile(std::string_view path)
{
    struct stat st {};
    return ::stat(hostPath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

int regularFileStatus(std::string_view path)
{
    return isRegularFile(path) ? 0 : 2;
}

std::vector<std::string> listFolderFiles(std::string_view folder)
{
    std::vector<std::string> out;
    std::string dirPath = hostPath(folder);
    DIR* d = ::opendir(dirPath.empty() ? "." : dirPath.c_str());
    if (!d)
        return out;
    std::string prefix = withTrailingSeparator(std::string(folder));
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        std::string full = withTrailingSeparator(dirPath) + name;
        if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            out.push_back(prefix + name);
    }
    ::closedir(d);
    return out;
}

bool replaceFile(std::string_view from, std::string_view to)
{
    if (hasNul(from) || hasNul(to))
        return false;
    std::string f = hostPath(from), t = hostPath(to);
    int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    if (::rename(f.c_str(), t.c_str()) != 0)
        return false;
    syncFolderOf(t);
    return true;
}

bool writeFileAtomic(std::string_view target, const void* bytes, std::size_t length)
{
    if (target.empty() || hasNul(target) || (length > 0 && !bytes))
        return false;
    std::string t = hostPath(target);
    std::string tmpl = t + ".tmp.XXXXXX";
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0 && errno == ENAMETOOLONG) {
        // A target name near the length limit still gets its temporary beside it.
        auto slash = t.find_last_of('/');
        tmpl = (slash == std::string::npos ? std::string() : t.substr(0, slash + 1)) + ".vorn.tmp.XXXXXX";
        fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    }
    if (fd < 0)
        return false;
    bool ok = true;
    // Keep the target's permissions when it exists; new files get the usual 0644.
    struct stat st {};
    ::fchmod(fd, ::stat(t.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
    const auto* p = static_cast<const unsigned char*>(bytes);
    std::size_t left = length;
    while (ok && left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (ok && ::fsync(fd) != 0)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    if (ok && ::rename(tmpl.c_str(), t.c_str()) != 0)
        ok = false;
    if (!ok) {
        ::unlink(tmpl.c_str());
        return false;
    }
    syncFolderOf(t);
    return true;
}

std::string normalizePath(std::string_view path)
{
    std::string out;
    out.reserve(path.size());
    std::size_t start = 0;
    std::size_t lastStart = 0;
    std::string_view lastComp;
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        std::string_view comp = path.substr(start, end - start);
        lastStart = out.size();
        lastComp = comp;
        bool allDots = !comp.empty() && comp.find_first_not_of('.') == std::string_view::npos;
        if (!allDots && comp.size() >= 1 && comp.back() == '.' &&
            (comp.size() < 2 || comp[comp.size() - 2] != '.'))
            out.append(comp.substr(0, comp.size() - 1));
        else
            out.append(comp);
        if (end < path.size())
            out += path[end];
        start = end + 1;
    }
    if (!out.empty() && !isSeparator(out.back()) && lastComp != "." && lastComp != "..") {
        std::size_t minLen = lastStart + 1;
        while (out.size() > minLen && (out.back() == ' ' || out.back() == '.'))
            out.pop_back();
    }
    return out;
}

std::string sizeText(std::uint64_t bytes)
{
    if (bytes > 0 && bytes % (1u << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes > 0 && bytes % 1024 == 0)
        return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

std::string printable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::string systemReason(int error)
{
    std::string text = std::strerror(error);
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

std::string RegularFile::problem() const
{
    if (file)
        return {};
    if (notRegular)
        return "is not a regular file";
    return "cannot be opened: " + systemReason(error ? error : ENOENT);
}

RegularFile openRegularFile(std::string_view path)
{
    RegularFile r;
    if (path.empty() || hasNul(path)) {
        r.error = ENOENT;
        return r;
    }
    const int fd = ::open(hostPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        r.error = errno;
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        r.error = errno;
        ::close(fd);
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.notRegular = true;
        ::close(fd);
        return r;
    }
    // Reads of a regular file never block, but the stream should behave as an ordinary one.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    r.file = ::fdopen(fd, "rb");
    if (!r.file) {
        r.error = errno;
        ::close(fd);
        return r;
    }
    r.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    return r;
}

bool readFileHead(std::string_view path, std::uint64_t limit, std::vector<std::uint8_t>& out,
                  std::uint64_t& size, std::string* problem)
{
    RegularFile f = openRegularFile(path);
    if (!f.ok()) {
        if (problem)
            *problem = f.problem();
        return false;
    }
    std::vector<std::uint8_t> data;
    data.reserve(static_cast<std::size_t>(std::min(f.size, limit)));
    std::uint64_t total = 0;
    std::uint8_t buf[65536];
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(buf, 1, sizeof buf, f.file);
        total += n;
        const std::uint64_t room = limit - std::min<std::uint64_t>(limit, data.size());
        data.insert(data.end(), buf, buf + static_cast<std::size_t>(std::min<std::uint64_t>(n, room)));
        // Past the limit the size the system reports tells the rest; only files that report
        // none (the system's own) are read to their end to be measured.
        if (n < sizeof buf || (data.size() >= limit && f.size > 0)) {
            ok = !std::ferror(f.file);
            if (!ok && problem)
                *problem = "cannot be read: " + systemReason(errno ? errno : EIO);
            break;
        }
    }
    std::fclose(f.file);
    if (!ok)
        return false;
    out = std::move(data);
    size = std::max(total, f.size);
    return true;
}

bool readWholeFile(std::string_view path, std::string& out, std::uint64_t maxBytes, std::string* problem)
{
    RegularFile f = openRegularFile(path);
    if (!f.ok()) {
        if (problem)
            *problem = f.problem();
        return false;
    }
    if (f.size > maxBytes) {
        std::fclose(f.file);
        if (problem)
            *problem = "is larger than " + sizeText(maxBytes);
        return false;
    }
    std::string data;
    // The size is a hint only: files of the system's own folders report 0 and still hold text.
    if (f.size > 0)
        data.reserve(static_cast<std::size_t>(f.size));
    char buf[65536];
    bool ok = true;
    for (;;) {
        std::size_t n = std::fread(buf, 1, sizeof buf, f.file);
        if (n > 0) {
            if (data.size() + n > maxBytes) {
                ok = false;
                if (problem)
                    *problem = "is larger than " + sizeText(maxBytes);
                break;
            }
            data.append(buf, n);
        }
        if (n < sizeof buf) {
            ok = !std::ferror(f.file);
            if (!ok && problem)
                *problem = "cannot be read: " + systemReason(errno ? errno : EIO);
            break;
        }
    }
    std::fclose(f.file);
    if (ok)
        out = std::move(data);
    return ok;
}

std::string stripExtension(std::string_view path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return std::string(path);
    if (path.find_first_of("/\\", dot) != std::string_view::npos)
        return std::string(path);
    return std::string(path.substr(0, dot));
}

bool samePath(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] == '\\' ? '/' : a[i];
        const char y = b[i] == '\\' ? '/' : b[i];
        if (x != y)
            return false;
    }
    return true;
}

std::string fileNamePart(std::string_view path)
{
    return fileNameOf(path);
}

std::string folderPart(std::string_view path)
{
    const size_t sep = path.find_last_of("/\\");
    return sep == std::string_view::npos ? std::string() : std::string(path.substr(0, sep + 1));
}

} // namespace vorn
