#pragma once
// A file mapped read-only, as a byte view that costs memory only for the pages read.
//
// The mapping is private and its length is the file's size at opening. Pages read are shared with
// the page cache and can be given back (ReleasePages) without changing what the view holds. A file
// cut shorter while mapped would make reading past its new end raise SIGBUS; a guard catches that
// fault inside a live mapping and puts a page of zero bytes in its place, so the reader sees
// damaged data (and reports it as such) instead of the program ending. The running executable
// cannot be opened for writing while it runs (ETXTBSY), so a mapping of it always holds the file
// as it was at the start.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace ebook {

class FileMapping {
 public:
  // Maps the regular file at `path`; null, with errno set, when it cannot be opened or mapped.
  static std::shared_ptr<const FileMapping> Map(const std::string& path);

  ~FileMapping();
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;

  std::string_view bytes() const { return {data_, size_}; }

  // Drops the pages that hold [offset, offset + size) from this process's memory; the next read
  // maps them again from the page cache, so the view's bytes stay as they are.
  void ReleasePages(size_t offset, size_t size) const;

 private:
  FileMapping(const char* data, size_t size) : data_(data), size_(size) {}

  const char* data_;
  size_t size_;
};

// How many pages of live mappings have read as zeros because their file had been cut shorter.
size_t CutMappingPagesSeen();

}  // namespace ebook
