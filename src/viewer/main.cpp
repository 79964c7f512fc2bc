// The viewer's entry. The window comes next; for now the program opens its own book and lists
// what it carries, so a built book can be checked from the command line.
#include <cstdio>
#include <exception>

#include "units/exe_image.h"
#include "units/record_walk.h"

int main() {
  try {
    ebook::LoadExeImage();
    ebook::RecordWalk walk(ebook::ExeImage());
    ebook::WalkedRecord record;
    size_t count = 0;
    while (walk.next(record)) {
      std::printf("%.*s\n", static_cast<int>(record.name.size()), record.name.data());
      ++count;
    }
    std::printf("%zu records\n", count);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ebook: %s\n", error.what());
    return 1;
  }
}
