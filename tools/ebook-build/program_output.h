#pragma once
// Runs a program of the builder's own system (ldd, the viewer it was given) and collects what it
// prints: started from an argument vector, never through a shell.

#include <chrono>
#include <string>
#include <vector>

namespace ebook {

struct ProgramOutput {
  int exit_status = 0;  // the status it ended with; 128 + the signal's number when killed
  std::string out;
  std::string err;
};

struct ProgramEnvironment {
  std::vector<std::string> unset;  // variable names taken out of the builder's environment
  std::vector<std::string> set;    // "NAME=value" put in
};

// `argv[0]` is looked up on PATH when it holds no "/". Throws RuntimeGatherError when the program
// cannot be started or has not ended within `limit` (it is then killed).
ProgramOutput RunProgram(const std::vector<std::string>& argv,
                         const ProgramEnvironment& environment, std::chrono::milliseconds limit);

}  // namespace ebook
