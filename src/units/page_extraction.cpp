#include "page_extraction.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <new>
#include <system_error>
#include <utility>

#include "archive_format.h"
#include "byte_text.h"
#include "errors.h"
#include "file_helpers.h"
#include "marker_scan.h"
#include "os/file_descriptor.h"
#include "os/folder_at.h"
#include "os/usable_cores.h"
#include "page_folder_lock.h"
#include "path_collision_chains.h"
#include "record_errors.h"
#include "record_index.h"
#include "record_walk.h"
#include "temp_page_folder.h"

namespace ebook {

namespace {

constexpr size_t kNoMarker = static_cast<size_t>(-1);
// The walk gives back the pages it has passed in steps of this size, and the writers those of the
// records behind all of them.
constexpr size_t kReleaseStep = size_t{4} << 20;
// A read maps the pages of up to this much around it that the page cache holds (the kernel's
// fault-around), those of records already written too: the pages given back behind the writers
// reach this far back again.
constexpr size_t kFaultAround = size_t{64} << 10;

// The key a path is found by: its resolved pieces, letters upper-cased, as links of a book
// written for a case-insensitive file system name its pages.
std::string PathKey(std::string_view path) {
  return ResolvedPathKey(UpperAsciiLetters(path));
}

// Writes one page below the folder `folder_fd`, level by level through descriptors, never
// through the folder's path; the reason it could not, or empty.
std::string ExtractPage(const ArchiveImage& image, const std::optional<RecordLocation>& where,
                        std::string_view name, int folder_fd, const std::string& folder) {
  if (std::string why = WhyNotExtractable(name); !why.empty()) return why;
  if (NamesPageFolderLock(name)) return "its name is that of the page folder's lock file";
  if (folder.size() + name.size() >= kMaxPath) {
    return "its path is longer than " + std::to_string(kMaxPath) + " bytes";
  }
  Bytes content;
  if (where) {
    try {
      image.get_record(*where, name, content);
    } catch (const EZDecompressionError& error) {
      return WhyRecordUnreadable(error);
    } catch (const std::bad_alloc&) {
      return "there is not enough memory for its content";
    }
  }
  if (content.empty()) return std::string();
  const auto cannot_write = [](int error) {
    return std::string("its file cannot be written (") + std::strerror(error) + ")";
  };
  std::vector<std::string> pieces;
  SplitString(ToSlashes(name), "/", pieces, true);
  FileDescriptor parent(::fcntl(folder_fd, F_DUPFD_CLOEXEC, 0));
  if (parent.get() < 0) return cannot_write(errno);
  for (size_t i = 0; i + 1 < pieces.size(); ++i) {
    if (pieces[i].empty() || pieces[i] == ".") continue;
    parent.reset(OpenOrMakeFolderAt(parent.get(), pieces[i]));
    if (parent.get() < 0) return cannot_write(errno);
  }
  const std::string& leaf = pieces.back();
  const int error = WriteWholeFileAt(parent.get(), leaf, content);
  if (error == 0) return std::string();
  // A half-written page would be shown as if whole (a full disk stops it anywhere).
  struct stat info {};
  if (::fstatat(parent.get(), leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISDIR(info.st_mode))
    ::unlinkat(parent.get(), leaf.c_str(), 0);
  return cannot_write(error);
}

}  // namespace

PageExtraction::PageExtraction(const ArchiveImage& image, int folder_fd, std::string folder,
                               unsigned threads, std::function<void()> on_end, bool asked_only)
    : image_(image),
      folder_fd_(folder_fd),
      folder_(std::move(folder)),
      on_end_(std::move(on_end)),
      asked_only_(asked_only) {
  if (threads == 0) threads = static_cast<unsigned>(UsableCores());
  runner_ = std::thread([this, threads] { run(threads); });
}

PageExtraction::~PageExtraction() {
  {
    const std::lock_guard<std::mutex> hold(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  if (runner_.joinable()) runner_.join();
}

void PageExtraction::write_all() {
  {
    const std::lock_guard<std::mutex> hold(mutex_);
    asked_only_ = false;
  }
  changed_.notify_all();
}

void PageExtraction::run(unsigned threads) {
  try {
    walk();
  } catch (...) {
    const std::lock_guard<std::mutex> hold(mutex_);
    failure_ = std::current_exception();
    failed_ = true;
  }
  {
    std::vector<std::jthread> pool;
    const size_t helpers =
        failed_ ? 0 : std::min<size_t>(threads, chains_.size()) - (chains_.empty() ? 0 : 1);
    for (size_t t = 0; t < helpers; ++t) {
      try {
        pool.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        break;  // fewer threads only take longer
      }
    }
    if (!failed_) work();
  }  // joined
  {
    const std::lock_guard<std::mutex> hold(mutex_);
    walked_ = true;
    over_.store(true, std::memory_order_release);
  }
  changed_.notify_all();
  // The writers' freed buffers go back to the system, not to each thread's heap.
  ::malloc_trim(0);
  if (on_end_) on_end_();
}

// The walk is cheap next to inflating and writing; the pages it passes are given back.
void PageExtraction::walk() {
  const std::string_view bytes = image_.bytes();
  // The markers are searched on several threads, the pages given back piece by piece; a region
  // with more markers than any archive holds is walked by the plain search.
  MarkerScanOptions options;
  options.stop = &stop_;
  options.piece_done = [this](size_t offset, size_t size) {
    image_.release_pages(image_.region_begin() + offset, size);
  };
  std::optional<std::vector<size_t>> markers =
      FindStartMarkers(image_.region(), RecordIndex::MaxMarkers(image_.region().size()), options);
  if (stop_) return;
  RecordWalk walk = markers ? RecordWalk(image_, std::move(*markers)) : RecordWalk(image_);
  markers.reset();
  std::vector<bool> stored_as_is;
  WalkedRecord record;
  size_t released = image_.region_begin();
  while (!stop_ && walk.next(record)) {
    if (RecordExtension(record.name) != kInternalExtension) {
      // A name stored exactly as a look-up asks for it (upper-case, nothing trimmed): the first
      // marker of that name is the one the look-up finds.
      const size_t name_begin = record.marker_offset + kRecordStartMarker.size();
      const size_t name_end = name_begin + record.name.size();
      stored_as_is.push_back(record.name.data() == bytes.data() + name_begin &&
                             name_end < bytes.size() && bytes[name_end] == kNameTerminator);
      names_.emplace_back(record.name);
      marker_of_.push_back(record.marker_offset);
    }
    if (record.marker_offset - released >= kReleaseStep) {
      image_.release_pages(released, record.marker_offset - released);
      released = record.marker_offset;
    }
  }
  image_.release_pages(released, bytes.size() - released);
  // Only the copies are read from here on: names in the mapping would map its pages back in.
  std::unordered_map<std::string_view, size_t> first_marker_of;
  for (size_t i = 0; i < names_.size(); ++i) {
    if (stored_as_is[i]) first_marker_of.try_emplace(names_[i], marker_of_[i]);
  }
  first_marker_.resize(names_.size(), kNoMarker);
  for (size_t i = 0; i < names_.size(); ++i) {
    // An upper-case form that names an internal record is found as a look-up finds it.
    const Bytes upper = UpperAsciiLetters(names_[i]);
    if (RecordExtension(upper) == kInternalExtension) continue;
    const auto found = first_marker_of.find(upper);
    if (found != first_marker_of.end()) first_marker_[i] = found->second;
  }
  std::vector<std::vector<size_t>> chains =
      PathCollisionChains(std::vector<std::string_view>(names_.begin(), names_.end()));
  std::unordered_map<std::string, size_t> chain_of_path;
  for (size_t c = 0; c < chains.size(); ++c) {
    for (const size_t i : chains[c]) chain_of_path.try_emplace(PathKey(names_[i]), c);
  }
  std::vector<ChainState> state(chains.size(), ChainState::kPending);
  std::vector<std::string> why(names_.size());
  {
    const std::lock_guard<std::mutex> hold(mutex_);
    chains_ = std::move(chains);
    chain_of_path_ = std::move(chain_of_path);
  }
  settle_early_pages(state, why);
  {
    const std::lock_guard<std::mutex> hold(mutex_);
    state_ = std::move(state);
    why_ = std::move(why);
    released_below_ = image_.region_begin();
    walked_ = true;
  }
  changed_.notify_all();
}

RecordLocation PageExtraction::location_of(size_t record) const {
  return image_.location_at(first_marker_[record], UpperAsciiLetters(names_[record]));
}

bool PageExtraction::take_chain(size_t& chain) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    while (!wanted_.empty()) {
      chain = wanted_.back();
      wanted_.pop_back();
      if (state_[chain] == ChainState::kPending) {
        state_[chain] = ChainState::kTaken;
        return true;
      }
    }
    if (stop_ || failed_) return false;
    if (!asked_only_) break;
    changed_.wait(lock);
  }
  while (next_chain_ < chains_.size() && state_[next_chain_] != ChainState::kPending) ++next_chain_;
  if (next_chain_ == chains_.size()) return false;
  chain = next_chain_++;
  state_[chain] = ChainState::kTaken;
  return true;
}

void PageExtraction::work() {
  size_t chain = 0;
  while (!stop_ && !failed_ && take_chain(chain)) write_chain(chain);
}

// Each thread holds one inflated record at a time.
void PageExtraction::write_chain(size_t chain) {
  size_t skipped = 0;
  for (const size_t i : chains_[chain]) {
    const std::string_view name = names_[i];
    try {
      std::optional<RecordLocation> where;
      // A name stored otherwise (lower case, blanks around it) is found as a look-up finds it.
      if (first_marker_[i] != kNoMarker) {
        where = location_of(i);
      } else {
        where = image_.locate(name);
      }
      why_[i] = ExtractPage(image_, where, name, folder_fd_, folder_);
      if (where) {
        const size_t end = std::min(image_.bytes().size(),
                                    where->data_end + kRecordEndMarker.size() + name.size());
        image_.release_pages(where->marker_offset, end - where->marker_offset);
      }
      if (!why_[i].empty()) ++skipped;
    } catch (...) {
      // As one writer would: the error of the first record in archive order leaves.
      const std::lock_guard<std::mutex> hold(mutex_);
      if (!failure_ || i < failed_record_) {
        failed_record_ = i;
        failure_ = std::current_exception();
      }
      failed_ = true;
      break;
    }
  }
  {
    const std::lock_guard<std::mutex> hold(mutex_);
    state_[chain] = ChainState::kDone;
    skipped_count_.fetch_add(skipped, std::memory_order_acq_rel);
  }
  changed_.notify_all();
  release_behind();
}

// Gives back, in steps, the pages before the first record of the lowest chain not yet written.
void PageExtraction::release_behind() {
  size_t from = 0;
  size_t below = 0;
  {
    const std::lock_guard<std::mutex> hold(mutex_);
    while (lowest_open_chain_ < chains_.size() && state_[lowest_open_chain_] == ChainState::kDone)
      ++lowest_open_chain_;
    below = lowest_open_chain_ < chains_.size() ? marker_of_[chains_[lowest_open_chain_].front()]
                                                : image_.bytes().size();
    if (below < released_below_ + kReleaseStep && lowest_open_chain_ < chains_.size()) return;
    from = released_below_ - std::min(released_below_ - image_.region_begin(), kFaultAround);
    released_below_ = std::max(released_below_, below);
  }
  if (below > from) image_.release_pages(from, below - from);
}

bool PageExtraction::write_early(std::string_view path) {
  const std::lock_guard<std::mutex> hold(early_mutex_);
  if (early_closed_) return false;
  const std::string key = PathKey(path);
  if (key.empty()) return false;
  if (early_.contains(key)) return true;
  std::string backslashed(path);
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  for (const std::string_view asked : {path, std::string_view(backslashed)}) {
    const Bytes name = UpperAsciiLetters(asked);
    if (RecordExtension(name) == kInternalExtension) return false;
    const std::optional<RecordLocation> where = image_.locate(name);
    if (!where) continue;
    EarlyPage page{name, where->marker_offset,
                   ExtractPage(image_, where, name, folder_fd_, folder_)};
    if (!page.why.empty()) skipped_count_.fetch_add(1, std::memory_order_acq_rel);
    early_.emplace(key, std::move(page));
    return true;
  }
  return false;
}

void PageExtraction::settle_early_pages(std::vector<ChainState>& state,
                                        std::vector<std::string>& why) {
  const std::lock_guard<std::mutex> hold(early_mutex_);
  early_closed_ = true;
  for (auto& [key, page] : early_) {
    const auto found = chain_of_path_.find(key);
    if (found != chain_of_path_.end()) {
      const std::vector<size_t>& chain = chains_[found->second];
      const size_t i = chain.front();
      if (chain.size() == 1 && first_marker_[i] == page.marker &&
          UpperAsciiLetters(names_[i]) == page.name) {
        state[found->second] = ChainState::kDone;
        why[i] = std::move(page.why);
        continue;
      }
    }
    if (!page.why.empty()) skipped_count_.fetch_sub(1, std::memory_order_acq_rel);
    remove_early_page(page.name);
  }
  early_.clear();
}

// The file and the folders made for it (those left empty), through descriptors.
void PageExtraction::remove_early_page(const std::string& name) const {
  std::vector<std::string> pieces;
  SplitString(ToSlashes(name), "/", pieces, true);
  std::deque<FileDescriptor> folders;  // descriptors are not moved
  folders.emplace_back(::fcntl(folder_fd_, F_DUPFD_CLOEXEC, 0));
  std::vector<std::string> folder_names;
  for (size_t i = 0; i + 1 < pieces.size() && folders.back().get() >= 0; ++i) {
    if (pieces[i].empty() || pieces[i] == ".") continue;
    folders.emplace_back(::openat(folders.back().get(), pieces[i].c_str(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    folder_names.push_back(pieces[i]);
  }
  if (folders.back().get() < 0) return;
  struct stat info {};
  const int parent = folders.back().get();
  if (::fstatat(parent, pieces.back().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISDIR(info.st_mode))
    ::unlinkat(parent, pieces.back().c_str(), 0);
  for (size_t i = folder_names.size(); i > 0; --i)
    ::unlinkat(folders[i - 1].get(), folder_names[i - 1].c_str(), AT_REMOVEDIR);
}

bool PageExtraction::chain_at(std::string_view path, size_t& chain) const {
  const auto found = chain_of_path_.find(PathKey(path));
  if (found == chain_of_path_.end()) return false;
  chain = found->second;
  return true;
}

void PageExtraction::want(std::string_view path) {
  if (write_early(path)) return;
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return walked_; });
  size_t chain = 0;
  if (over_ || !chain_at(path, chain)) return;
  if (state_[chain] == ChainState::kPending) wanted_.push_back(chain);
  lock.unlock();
  changed_.notify_all();
}

void PageExtraction::wait_for(std::string_view path) {
  if (finished() || write_early(path)) return;
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return walked_; });
  size_t chain = 0;
  if (over_ || !chain_at(path, chain)) return;
  if (state_[chain] == ChainState::kPending) {
    wanted_.push_back(chain);
    changed_.notify_all();
  }
  changed_.wait(lock, [this, chain] { return state_[chain] == ChainState::kDone || over_; });
}

std::vector<SkippedRecord> PageExtraction::skipped_so_far() const {
  std::vector<SkippedRecord> skipped;
  {
    const std::lock_guard<std::mutex> hold(early_mutex_);
    for (const auto& [key, page] : early_) {
      if (!page.why.empty()) skipped.push_back({page.name, page.why});
    }
  }
  std::vector<size_t> records;
  const std::lock_guard<std::mutex> hold(mutex_);
  for (size_t c = 0; c < state_.size(); ++c) {
    if (state_[c] != ChainState::kDone) continue;
    for (const size_t i : chains_[c]) {
      if (!why_[i].empty()) records.push_back(i);
    }
  }
  std::sort(records.begin(), records.end());
  for (const size_t i : records) skipped.push_back({names_[i], why_[i]});
  return skipped;
}

std::vector<SkippedRecord> PageExtraction::finish() {
  if (runner_.joinable()) runner_.join();
  if (failure_) std::rethrow_exception(failure_);
  std::vector<SkippedRecord> skipped;
  for (size_t i = 0; i < names_.size(); ++i) {
    if (!why_[i].empty()) skipped.push_back({names_[i], why_[i]});
  }
  return skipped;
}

}  // namespace ebook
