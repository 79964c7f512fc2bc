// ebook-build: makes books from folders and looks into built books.
#include <iostream>
#include <string>
#include <vector>

#include "ebook-build/command_line.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return ebook::RunEbookBuild(args, std::cout, std::cerr);
}
