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
// The base data folder: the one set by setBaseFolder (with a trailing separator), else the
// program's own folder.
std::string baseFolder();
// Sets the base data folder for the process; an empty text goes back to the program folder.
void setBaseFolder(std::string_view folder);
char pathSeparator();
std::string withTrailingSeparator(std::string_view path);
// The last component of a path: what follows its last "\" or "/", or the whole text without one.
std::string fileNameOf(std::string_view path);

// The game's companion file names: the path before its last "." (the whole path when it has
// none, or when a separator follows it, so a dot in a folder name is no extension); whether two
// paths name the same file (byte for byte once "\\" is taken as "/"; names keep their case, as
// the file system does); the name after the last separator; the folder up to and including it.
std::string stripExtension(std::string_view path);
bool samePath(std::string_view a, std::string_view b);
std::string fileNamePart(std::string_view path);
std::string folderPart(std::string_view path);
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

// A file named by a game or the user, opened for reading only when it is a regular file. The
// name is opened without blocking (a FIFO would otherwise wait for a writer forever) and the
// kind and size are taken from the open descriptor, so a name swapped between a check and the
// read cannot slip a device or a pipe past the check.
struct RegularFile {
    std::FILE* file = nullptr; // open for binary reading, blocking again; the caller closes it
    std::uint64_t size = 0;
    int error = 0;           // the system's error number when the name did not open
    bool notRegular = false; // a folder, FIFO, device or socket: refused, nothing read
    bool ok() const { return file != nullptr; }
    // Why the file cannot be read, ready to follow its name: "is not a regular file",
    // "cannot be opened: permission denied"; empty when it opened.
    std::string problem() const;
};
[[nodiscard]] RegularFile openRegularFile(std::string_view path);
// The system's text for an error number in lower case ("too many levels of symbolic links").
std::string systemReason(int error);

// A byte count for messages: "16 MiB", "512 KiB" when it is a whole number of them, else bytes.
std::string sizeText(std::uint64_t bytes);
// Text from a file made safe to print: control bytes become "\xNN", so that a game file cannot
// drive the terminal or forge lines of the log.
std::string printable(std::string_view text);

// Reads a whole regular file; false (and out untouched) when it cannot be opened or read, is not
// a regular file, or holds more than maxBytes (checked before anything is allocated). problem,
// when given, gets the reason as RegularFile::problem gives it, or "is larger than " and
// sizeText(maxBytes).
bool readWholeFile(std::string_view path, std::string& out, std::uint64_t maxBytes = UINT64_MAX,
                   std::string* problem = nullptr);
// Reads the first limit bytes of a regular file (all of a shorter one) into out, and its whole
// length into size, so that an oversized file costs no more memory than the part that is used.
// False (out and size untouched) as readWholeFile says, with problem filled alike.
bool readFileHead(std::string_view path, std::uint64_t limit, std::vector<std::uint8_t>& out,
                  std::uint64_t& size, std::string* problem = nullptr);

} // namespace vorn
