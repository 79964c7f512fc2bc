/*
 * Groups results by caption as they arrive and reports just the notes that a new result changes,
 * so a caller can update a growing list without redoing it. Results are numbered in the order of
 * the Add calls.
 */
#include "viewer/rules/result_captions.h"

namespace ebook {

std::string PageFolderOf(std::string_view record_name) {
  const size_t slash = record_name.rfind('/');
  if (slash == std::string_view::npos) return "/";
  return std::string(record_name.substr(0, slash + 1));
}

std::vector<ResultCaptions::Note> ResultCaptions::Add(std::u16string_view caption,
                                                      std::string_view record_name) {
  const size_t result = count_++;
  auto found = by_caption_.find(caption);
  if (found == by_caption_.end()) found = by_caption_.emplace(caption, Group()).first;
  Group& group = found->second;
  const size_t place = group.listed.size();
  group.listed.push_back({result, std::string(record_name), PageFolderOf(record_name)});
  std::vector<size_t>& same_folder = group.by_folder[group.listed.back().folder];
  same_folder.push_back(place);
  if (group.listed.size() < 2) return {};

  std::vector<size_t> changed;
  // With A/x, B/y and then A/z under one caption, the second call notes "A/" and "B/"; the third
  // turns x's note into "A/x" and adds "A/z". A fourth page in A/ changes no earlier note, as
  // those already show whole names.
  if (group.listed.size() == 2) {
    changed = {0, 1};
  } else {
    if (same_folder.size() == 2) changed.push_back(same_folder.front());
    changed.push_back(place);
  }
  std::vector<Note> notes;
  for (const size_t one : changed) {
    const Listed& listed = group.listed[one];
    // Pages of one folder with one caption differ only by their names.
    const bool folder_shared = group.by_folder.find(listed.folder)->second.size() > 1;
    notes.push_back({listed.result, folder_shared ? listed.record_name : listed.folder});
  }
  return notes;
}

}  // namespace ebook
