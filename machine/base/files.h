#pragma once
// File, path and text-encoding helpers shared by every library. Paths are narrow UTF-8 text;
// "\" and "/" are both accepted as separators, and folders given back end with a separator.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace vorn {

// Full path of the running program file; empty when it cannot be read.
std::string moduleFilePath();
// The program file's folder with its trailing separator; empty when there is none.
std::string programFolder();
std::string programDirectory();
std::string baseFolder();
char pathSeparator();
std::string withTrailingSeparator(std::string_view path);
// The last component of a path: what follows its last "\" or "/", or the whole text without one.
std::string fileNameOf(std::string_view path);

// Text encoding: wide text is UTF-16, narrow text UTF-8.
std::string toNarrow(std::u16string_view wide);
std::u16string toWide(std::string_view narrow);
// Windows-1252 bytes as UTF-8 text.
std::string cp1252ToUtf8(std::string_view bytes);
bool isValidUtf8(std::string_view bytes);

// The path the C library should open: a path whose components were stored in Windows-1252
// (bytes that are not valid UTF-8) is mapped component by component to UTF-8.
std::string toCrtPath(std::string_view path);
// toCrtPath with every "\\" turned into "/": the name to hand to the system's own calls.
std::string toHostPath(std::string_view path);

[[nodiscard]] std::FILE* openFile(const char* path, const char* mode);
[[nodiscard]] std::FILE* openFileStr(const std::string& path, const char* mode);
int fileExists(const char* path, struct stat* status);
int chmodFile(const char* path, unsigned mode);
bool isRegularFile(std::string_view path);
int regularFileStatus(std::string_view path);
std::vector<std::string> listFolderFiles(std::string_view folder);

// Moves a file onto the target in one step, replacing it, and syncs the result to disk.
bool replaceFile(std::string_view from, std::string_view to);
// Writes a whole file so that the target is never torn: a unique temporary in the same folder,
// synced, renamed over the target, then the folder synced. On failure the old target stays and
// no temporary is left behind.
bool writeFileAtomic(std::string_view target, const void* bytes, std::size_t length);
inline bool writeFileAtomic(std::string_view target, std::string_view bytes)
{
    return writeFileAtomic(target, bytes.data(), bytes.size());
}

// Removes trailing dots and blanks from path components, as Windows does when it opens them.
std::string normalizePath(std::string_view path);

// Reads a whole file; false (and out untouched) when it cannot be opened or read.
bool readWholeFile(std::string_view path, std::string& out, std::uint64_t maxBytes = UINT64_MAX);

} // namespace vorn
