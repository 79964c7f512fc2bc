#pragma once
// The operating system's file services the archive layer needs, without Qt: the program's own
// file, the temporary folder, whole-file reads and writes, folder trees.

#include <cstdint>
#include <string>
#include <string_view>

namespace ebook {

// The link to the running program's own file: opened, it gives the file this process runs
// even when its name has been deleted or given to another file since.
inline constexpr const char* kProgramLink = "/proc/self/exe";
// The running program's full path and folder (empty when the link cannot be read): the launcher,
// the builder, the viewer before it takes a book over.
std::string ProgramPath();
std::string ProgramFolder();

// The book file is the running program, unless a portable book's launcher has handed its file
// over as a descriptor (runtime/book_handover.h). From then on the book file below is that one,
// for the image, the folder made current, the self-replacement and deltemp.
void SetBookFileDescriptor(int fd);
// kProgramLink, or /proc/self/fd/<n> for a handed-over book: the same kind of link.
std::string BookFileLink();
// Full path of the book file, and the folder that holds it.
std::string BookFilePath();
std::string BookFileFolder();

// Reads the file whole: its size at opening is the length, and exactly that many bytes are read.
bool ReadWholeFile(const std::string& path, std::string& bytes);
// The same, with the errno of the failure (0 when all was read; EISDIR for a folder, EINVAL for
// anything else that is not a regular file).
int ReadWholeFileError(const std::string& path, std::string& bytes);
// Creates or replaces the file and writes all bytes; `mode` applies to a file it creates.
bool WriteWholeFile(const std::string& path, std::string_view bytes, unsigned mode = 0666);
// The same, with the errno of the failure (0 when all was written).
int WriteWholeFileError(const std::string& path, std::string_view bytes, unsigned mode = 0666);

// Reads exactly `size` bytes at `offset` of the open file; false when it ends sooner or fails.
bool ReadAt(int fd, char* out, size_t size, uint64_t offset);
// Writes all of `bytes` at `offset`; 0, or the errno of the failure (EIO for a write of none).
int WriteAt(int fd, std::string_view bytes, uint64_t offset);

// $TMPDIR when set, otherwise /tmp; no trailing "/".
std::string SystemTempPath();

// The user's cache folder: $XDG_CACHE_HOME when it is an absolute path, otherwise
// <home>/.cache with the home folder from $HOME or the user database; empty when none is known.
std::string UserCacheHome();

enum class FolderCreation { kCreated, kExists, kFailed };
// Creates one folder, failing rather than reusing one that exists; `owner_only` makes it readable
// and writable by the user alone.
FolderCreation CreateFolder(const std::string& path, bool owner_only);
// Makes every missing folder of the absolute `path` with `mode`; 0, or the errno of the first
// folder that could not be made (with the failing folder in `failed` when given).
int CreateFolders(const std::string& path, unsigned mode, std::string* failed = nullptr);

bool IsFolder(const std::string& path);
bool PathExists(const std::string& path);

// Folder trees, as the shell's file operations do them. Links are removed or copied as links,
// never followed.
bool RemoveTree(const std::string& path);
bool CopyTree(const std::string& source, const std::string& target);
bool MoveTree(const std::string& source, const std::string& target);

}  // namespace ebook
