#pragma once
// Search results that share a caption (many pages titled "Index", one struct's name in several
// modules) are told apart by the folder of their page, shown beside the caption.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ebook {

// The folder part of a record name, with its closing "/" ("STD/VEC/" of "STD/VEC/STRUCT.VEC.HTML"),
// or "/" for a page at the top of the book.
std::string PageFolderOf(std::string_view record_name);

// The results of one search, as they come: which of them need a note beside their caption.
class ResultCaptions {
 public:
  struct Note {
    size_t result;     // the result's place in the list, from 0
    std::string text;  // its page's folder; its whole name where the folder is shared too
    friend bool operator==(const Note&, const Note&) = default;
  };

  // Adds the next result; gives the notes that change with it: none while its caption is the
  // only one of its kind, the notes of both once a second one comes, and then the new one's
  // (with the one whose folder it shares, when that becomes shared).
  std::vector<Note> Add(std::u16string_view caption, std::string_view record_name);

 private:
  struct Listed {
    size_t result;
    std::string record_name;
    std::string folder;
  };
  struct Group {
    std::vector<Listed> listed;
    // Places in `listed`, by folder.
    std::map<std::string, std::vector<size_t>, std::less<>> by_folder;
  };
  std::map<std::u16string, Group, std::less<>> by_caption_;
  size_t count_ = 0;
};

}  // namespace ebook
