#include "os/file_mapping.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

#include "os/file_descriptor.h"

namespace ebook {
namespace {

// The live mappings the SIGBUS guard answers for. A fixed table of atomics, since the handler may
// take no lock.
constexpr size_t kGuardedSlots = 64;
struct GuardedRange {
  std::atomic<uintptr_t> begin{0};
  std::atomic<uintptr_t> end{0};
};
GuardedRange guarded[kGuardedSlots];
std::atomic<size_t> cut_pages{0};
uintptr_t page_size = 4096;
struct sigaction previous_action {};

void PassOn(int signal, siginfo_t* info, void* context) {
  if (previous_action.sa_flags & SA_SIGINFO) {
    if (previous_action.sa_sigaction != nullptr) {
      previous_action.sa_sigaction(signal, info, context);
      return;
    }
  } else if (previous_action.sa_handler != SIG_DFL && previous_action.sa_handler != SIG_IGN) {
    previous_action.sa_handler(signal);
    return;
  }
  // The default action: returning runs the faulting access again, which now ends the program.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
}

void OnBusError(int signal, siginfo_t* info, void* context) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
  for (GuardedRange& range : guarded) {
    const uintptr_t begin = range.begin.load(std::memory_order_acquire);
    if (begin == 0 || address < begin || address >= range.end.load(std::memory_order_acquire))
      continue;
    void* page = reinterpret_cast<void*>(address & ~(page_size - 1));
    // Zero bytes where the file no longer has any; the access is then made again and succeeds.
    if (mmap(page, page_size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
        MAP_FAILED) {
      cut_pages.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    break;
  }
  PassOn(signal, info, context);
}

void InstallGuard() {
  static std::once_flag once;
  std::call_once(once, [] {
    page_size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &previous_action);
  });
}

bool GuardAgainstBusErrors(const char* data, size_t size) {
  const uintptr_t begin = reinterpret_cast<uintptr_t>(data);
  for (GuardedRange& range : guarded) {
    uintptr_t free_slot = 0;
    if (range.begin.compare_exchange_strong(free_slot, begin, std::memory_order_acq_rel)) {
      range.end.store(begin + size, std::memory_order_release);
      return true;
    }
  }
  return false;
}

void UnguardAgainstBusErrors(const char* data) {
  const uintptr_t begin = reinterpret_cast<uintptr_t>(data);
  for (GuardedRange& range : guarded) {
    if (range.begin.load(std::memory_order_acquire) != begin) continue;
    range.end.store(0, std::memory_order_release);
    range.begin.store(0, std::memory_order_release);
    return;
  }
}

}  // namespace

std::shared_ptr<const FileMapping> FileMapping::Map(const std::string& path) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return nullptr;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return nullptr;
  if (!S_ISREG(info.st_mode)) {
    errno = EINVAL;
    return nullptr;
  }
  const size_t size = static_cast<size_t>(info.st_size);
  if (size == 0) return std::shared_ptr<const FileMapping>(new FileMapping(nullptr, 0));
  InstallGuard();
  void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.get(), 0);
  if (data == MAP_FAILED) return nullptr;
  const char* bytes = static_cast<const char*>(data);
  // Beyond the table's slots a mapping goes unguarded: reading it is then only as safe as its
  // file is stable.
  GuardAgainstBusErrors(bytes, size);
  return std::shared_ptr<const FileMapping>(new FileMapping(bytes, size));
}

FileMapping::~FileMapping() {
  if (data_ == nullptr) return;
  UnguardAgainstBusErrors(data_);
  ::munmap(const_cast<char*>(data_), size_);
}

void FileMapping::ReleasePages(size_t offset, size_t size) const {
  if (offset >= size_) return;
  size = std::min(size, size_ - offset);
  // Whole pages around the stretch: a page shared with bytes still in use is only read in again.
  const uintptr_t begin = reinterpret_cast<uintptr_t>(data_) + offset;
  const uintptr_t first = begin & ~(page_size - 1);
  const uintptr_t end = (begin + size + page_size - 1) & ~(page_size - 1);
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

size_t CutMappingPagesSeen() {
  return cut_pages.load(std::memory_order_relaxed);
}

}  // namespace ebook
