// ebook-build: makes books from folders and looks into built books.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "ebook-build/command_line.h"
#include "ebook-build/standard_output.h"
#include "ebook-build/stop_cleanup.h"

int main(int argc, char** argv) {
  // First, before any thread: every thread then leaves the stop signals to the cleanup.
  ebook::CleanUpOnStopSignals();
  const std::vector<std::string> args(argv + 1, argv + argc);
  ebook::DescriptorOutput standard_output(STDOUT_FILENO);
  std::ostream out(&standard_output);
  const int code = ebook::RunEbookBuild(args, out, std::cerr);
  return ebook::FinishStandardOutput(standard_output, std::cerr, code);
}
