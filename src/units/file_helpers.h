#pragma once
// Small file and text helpers of the archive layer.

#include <string>
#include <string_view>
#include <vector>

namespace ebook {

// Writes all bytes to `path`, replacing an existing file; a relative path is taken relative to the
// executable's folder. Does nothing for empty bytes. Raises EFCreateError when it cannot write.
void WriteStringToFile(std::string_view bytes, const std::string& path);

// Splits `text` at every `separator` into `list` (emptied first). Empty pieces are kept only when
// `keep_empty` is set, and never the last one. An empty separator gives the text as one piece.
void SplitString(std::string_view text, std::string_view separator, std::vector<std::string>& list,
                 bool keep_empty);

// Books are written with "\" as folder separator; on disk both become "/".
std::string ToSlashes(std::string_view name);

// Creates, level by level, the subfolders a record name needs below `folder` (which ends in "/").
void MakeRecordFolders(std::string_view name, const std::string& folder);

}  // namespace ebook
