#pragma once
// The marker that tells the page folder of a running viewer from one left behind by a run that
// died (killed, crashed, power cut): a lock file inside the folder, locked for as long as its
// viewer runs. The system drops the lock when the process ends, however it ends, so a folder
// whose marker can be locked belongs to no running viewer.

#include <string>
#include <string_view>

namespace ebook {

// The lock file's name inside a page folder. No page can take it: the record lookup upper-cases
// a-z, so a record of this name is never found, and extraction refuses it by name besides (see
// NamesPageFolderLock).
inline constexpr std::string_view kPageFolderLockName = ".ebook-lock";

// Whether a record name, taken as a path inside the page folder, leads to the lock file or below
// it ("./" pieces and "\" separators included).
bool NamesPageFolderLock(std::string_view record_name);

// Puts the marker into the freshly made, still empty `folder` (no trailing "/") and holds its
// lock until ReleasePageFolderLock. The marker appears already locked, so nobody can find it free
// in between. Raises EFCreateError when the lock file cannot be created. On a file system without
// locks the folder is left unmarked, as if it belonged to a running viewer.
// With `folder_fd` (the folder's open descriptor) the marker is made through it, not the path.
void LockPageFolder(const std::string& folder, int folder_fd = -1);

// Lets go of the lock of `folder` (trailing "/" allowed); nothing when none is held.
void ReleasePageFolderLock(const std::string& folder);

}  // namespace ebook
