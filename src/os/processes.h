#pragma once
// The process services the start-up step needs, without Qt: the current folder, starting another
// program that outlives us, and the few file attributes a self-replacement touches.

#include <optional>
#include <string>
#include <vector>

namespace ebook {

// The process's current folder; empty when it cannot be read.
std::string CurrentFolder();
// Makes `path` the current folder; 0 on success, otherwise the errno of the failure.
int SetCurrentFolder(const std::string& path);

// Starts `program` (a path, taken relative to the current folder when it is not absolute; the
// PATH is not searched) with `arguments`, in a session of its own and with no tie to this process:
// it is not our child, so it leaves no zombie and lives on when we end. It inherits the current
// folder, the environment and the standard streams. 0 when the program was started, otherwise the
// errno of the failure (exec included).
int StartDetached(const std::string& program, const std::vector<std::string>& arguments);

// Deletes one file (or link); never a folder. 0 on success, otherwise the errno of the failure.
int RemoveFile(const std::string& path);

// Whether a process other than this one runs the program file at `path`. A running program's file
// may be deleted or written over here, so this is asked of the processes themselves: the file each
// one runs (/proc/<pid>/exe) is compared with `path` by device and inode, and so is the book
// file that a portable book's viewer holds open. Only processes whose program this user may see
// are seen (all of them as root). False when `path` does not exist.
bool IsRunByAnotherProcess(const std::string& path);

// Whether a process other than this one runs a program file that lies inside `folder` (an
// absolute path without a trailing "/"), as far as this user may see.
bool AnotherProcessRunsFrom(const std::string& folder);

// Read-only on this platform: the owner has no write permission. A link has no attributes of its
// own here, so a link is never read-only and is never changed.
bool IsReadOnly(const std::string& path);
// Adds the owner's write permission and leaves every other bit as it was.
bool ClearReadOnly(const std::string& path);

// The permission bits (07777) of a file, not following a link; nullopt when it cannot be read.
std::optional<unsigned> PermissionBits(const std::string& path);
bool SetPermissionBits(const std::string& path, unsigned bits);

}  // namespace ebook
