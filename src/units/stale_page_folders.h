#pragma once
// Removing the page folders that runs which did not end normally left in the temporary folder.

#include <string>
#include <string_view>
#include <vector>

namespace ebook {

// Whether `name` has the form of a page folder's name: "TMP", digits, "-", digits.
bool IsPageFolderName(std::string_view name);

struct StalePageFolders {
  std::vector<std::string> removed;      // full paths
  std::vector<std::string> not_removed;  // stale, but the removal failed part way
};

// Removes every page folder directly in `temp_folder` that belongs to no running viewer: a real
// folder (not a link) of this user, named as page folders are, holding its marker (a lock file,
// see page_folder_lock.h) that can be locked now. Everything else is kept: a folder without the
// marker, another user's, a link, one whose viewer still holds its marker. The lock is held while
// the folder goes, and nothing inside it is followed. A folder whose removal failed keeps its
// marker and is tried again by the next start.
StalePageFolders RemoveStalePageFolders(const std::string& temp_folder);

}  // namespace ebook
