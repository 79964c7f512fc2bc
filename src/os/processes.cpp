#include "processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

namespace ebook {

std::string CurrentFolder() {
  std::string path(256, '\0');
  while (::getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE || path.size() > (1u << 20)) return std::string();
    path.resize(path.size() * 2);
  }
  path.resize(path.find('\0'));
  return path;
}

int SetCurrentFolder(const std::string& path) {
  return ::chdir(path.c_str()) == 0 ? 0 : errno;
}

namespace {

void ReportAndExit(int pipe_end, int error, int code) {
  // Nothing to do if the parent is gone: it then does not wait for the report.
  [[maybe_unused]] const ssize_t written = ::write(pipe_end, &error, sizeof error);
  ::_exit(code);
}

}  // namespace

int StartDetached(const std::string& program, const std::vector<std::string>& arguments) {
  // Everything the children use is built before forking: after a fork only async-signal-safe
  // calls are allowed (the viewer has threads by then).
  std::vector<std::string> texts;
  texts.reserve(arguments.size() + 1);
  texts.push_back(program);
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  // The grandchild reports a failed exec through this pipe; a successful exec closes it.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return errno;

  const pid_t child = ::fork();
  if (child < 0) {
    const int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return error;
  }
  if (child == 0) {
    // A new session, then a second fork: the program is no session leader (it cannot take a
    // terminal) and, once this child ends, nobody's child but init's.
    ::close(report[0]);
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild < 0) ReportAndExit(report[1], errno, 1);
    if (grandchild == 0) {
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::execv(argv[0], argv.data());
      ReportAndExit(report[1], errno, 127);
    }
    ::_exit(0);
  }

  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t n = 0;
  do {
    n = ::read(report[0], &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  return n == static_cast<ssize_t>(sizeof error) ? error : 0;
}

int RemoveFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

namespace {

// Whether `matches` holds for the /proc folder ("/proc/<pid>") of a process other than this one,
// among those this user may see.
bool AnyOtherProcess(const std::function<bool(const std::string&)>& matches) {
  DIR* processes = ::opendir("/proc");
  if (processes == nullptr) return false;
  const std::string own = std::to_string(::getpid());
  bool found = false;
  while (const dirent* entry = ::readdir(processes)) {
    const std::string name = entry->d_name;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || name == own)
      continue;
    if (matches("/proc/" + name)) {
      found = true;
      break;
    }
  }
  ::closedir(processes);
  return found;
}

// The path of the program a process runs; empty for one that ended meanwhile or that we may not
// look into.
std::string ProgramOf(const std::string& process) {
  char program[4096];
  const ssize_t length = ::readlink((process + "/exe").c_str(), program, sizeof program - 1);
  return length > 0 ? std::string(program, static_cast<size_t>(length)) : std::string();
}

// A portable book runs as a viewer in a runtime folder (".../runtime-<hash>/ebook") that holds
// the book file open; only such processes have their descriptors looked at.
bool RunsPortableBook(const std::string& process, const struct stat& book) {
  const std::string path = ProgramOf(process);
  const size_t slash = path.rfind('/');
  const size_t parent =
      slash == std::string::npos || slash == 0 ? std::string::npos : path.rfind('/', slash - 1);
  if (parent == std::string::npos || path.compare(parent + 1, 8, "runtime-") != 0) return false;
  DIR* descriptors = ::opendir((process + "/fd").c_str());
  if (descriptors == nullptr) return false;
  bool holds = false;
  while (const dirent* entry = ::readdir(descriptors)) {
    struct stat file {};
    if (entry->d_name[0] == '.' || ::stat((process + "/fd/" + entry->d_name).c_str(), &file) != 0)
      continue;
    if (file.st_dev == book.st_dev && file.st_ino == book.st_ino) {
      holds = true;
      break;
    }
  }
  ::closedir(descriptors);
  return holds;
}

}  // namespace

bool IsRunByAnotherProcess(const std::string& path) {
  struct stat target {};
  if (::stat(path.c_str(), &target) != 0) return false;
  return AnyOtherProcess([&](const std::string& process) {
    // A process that ended meanwhile, or one we may not look into, has no link to follow.
    struct stat program {};
    if (::stat((process + "/exe").c_str(), &program) != 0) return false;
    return (program.st_dev == target.st_dev && program.st_ino == target.st_ino) ||
           RunsPortableBook(process, target);
  });
}

bool AnotherProcessRunsFrom(const std::string& folder) {
  const std::string prefix = folder + "/";
  return AnyOtherProcess([&](const std::string& process) {
    return ProgramOf(process).compare(0, prefix.size(), prefix) == 0;
  });
}

bool IsReadOnly(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) return false;
  return (info.st_mode & S_IWUSR) == 0;
}

bool ClearReadOnly(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) return false;
  return ::chmod(path.c_str(), (info.st_mode & 07777) | S_IWUSR) == 0;
}

std::optional<unsigned> PermissionBits(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<unsigned>(info.st_mode & 07777);
}

bool SetPermissionBits(const std::string& path, unsigned bits) {
  return ::chmod(path.c_str(), static_cast<mode_t>(bits & 07777)) == 0;
}

}  // namespace ebook
