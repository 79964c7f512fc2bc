#pragma once
// Folder trees handled through descriptors of folders already open: a link is taken as a link,
// never followed, and no path is looked up again from the top.

#include <string>
#include <string_view>
#include <vector>

namespace ebook {

// The names in the folder `fd`, without "." and "..".
bool ListFolder(int fd, std::vector<std::string>& names);
// Removes everything in the folder `fd` except the entry `kept` (empty: nothing kept).
bool RemoveFolderContents(int fd, std::string_view kept);
// The folder `name` inside the folder `fd`, made first when missing (`mode`), opened as a folder
// without following a link; -1 with errno set when it cannot be.
int OpenOrMakeFolderAt(int fd, const std::string& name, unsigned mode = 0777);
// Creates or replaces the file `name` inside the folder `fd` and writes all bytes; a link in its
// place is not followed. 0, or the errno of the failure.
int WriteWholeFileAt(int fd, const std::string& name, std::string_view bytes, unsigned mode = 0666);

// Whether `path` names a file that lies at `relative` below the folder `fd`: the file is reached
// from the descriptor without following any link and without "..", and opening `path` itself
// reaches that very file (same device and inode). A folder swapped for another since `fd` was
// opened, or a link inside it, fails.
bool IsFileBelowFolder(int fd, std::string_view relative, const std::string& path);

}  // namespace ebook
