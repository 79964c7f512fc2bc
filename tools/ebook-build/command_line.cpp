#include "ebook-build/command_line.h"

#include <cstdint>
#include <exception>
#include <optional>

#include "ebook-build/book_build.h"
#include "ebook-build/book_commands.h"
#include "ebook-build/diagnostics.h"

#ifndef EBOOK_VERSION
#define EBOOK_VERSION "0"
#endif

namespace ebook {

namespace {

constexpr const char* kUsage =
    "usage: ebook-build build <folder> -o <book> [--viewer <program>] [--portable] [--verbose]\n"
    "       ebook-build list <book>\n"
    "       ebook-build verify <book>\n"
    "       ebook-build extract <book> <folder>\n"
    "       ebook-build --help | --version\n";

constexpr const char* kHelp =
    "\n"
    "  build    turn a book folder into a book: a copy of the viewer with the folder's\n"
    "           archive appended (the viewer defaults to the one installed with\n"
    "           ebook-build, or to 'ebook' beside it in a build folder);\n"
    "           ends with a summary line; of each kind of warning the first 20 are\n"
    "           shown, and --verbose shows them all; --portable puts the viewer's\n"
    "           Qt runtime into the book, so that it opens where no Qt is installed\n"
    "           (its first start unpacks the runtime into ~/.cache/ebook)\n"
    "  list     one line per record: name, compressed size, inflated size\n"
    "  verify   check that every record inflates and is found by the viewer's lookup,\n"
    "           and that a portable book's runtime unpacks to its hashes\n"
    "  extract  write every record of a book below a folder\n"
    "\n"
    "Exit status: 0 done, 1 the folder or the book has errors, 2 wrong usage.\n";

struct UsageError {
  std::string text;
};

struct Parsed {
  std::string command;
  std::vector<std::string> operands;
  std::optional<std::string> output;
  std::optional<std::string> viewer;
  bool verbose = false;
  bool portable = false;
};

Parsed Parse(const std::vector<std::string>& args) {
  Parsed parsed;
  parsed.command = args.front();
  bool options_end = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!options_end && arg == "--") {
      options_end = true;
    } else if (!options_end && (arg == "-o" || arg == "--output" || arg == "--viewer")) {
      if (i + 1 >= args.size()) throw UsageError{arg + " needs a value"};
      std::optional<std::string>& slot = arg == "--viewer" ? parsed.viewer : parsed.output;
      if (slot) throw UsageError{arg + " given twice"};
      slot = args[++i];
    } else if (!options_end && arg == "--verbose") {
      parsed.verbose = true;
    } else if (!options_end && arg == "--portable") {
      parsed.portable = true;
    } else if (!options_end && arg.size() > 1 && arg.front() == '-') {
      throw UsageError{"unknown option " + arg};
    } else {
      parsed.operands.push_back(arg);
    }
  }
  return parsed;
}

void ExpectOperands(const Parsed& parsed, size_t count) {
  if (parsed.operands.size() != count) {
    throw UsageError{parsed.command + " takes " + std::to_string(count) +
                     (count == 1 ? " operand" : " operands")};
  }
}

void ExpectNoBuildOptions(const Parsed& parsed) {
  if (parsed.output || parsed.viewer || parsed.verbose || parsed.portable) {
    throw UsageError{"-o, --viewer, --portable and --verbose belong to build"};
  }
}

int RunCommand(const Parsed& parsed, std::ostream& out, Diagnostics& diagnostics) {
  bool ok = false;
  if (parsed.command == "build") {
    ExpectOperands(parsed, 1);
    if (!parsed.output) throw UsageError{"build needs -o <book>"};
    // Cleared (by going out of scope) before the diagnostics are printed.
    TerminalProgress bar = TerminalProgress::OnStderr();
    BuildWork work;
    work.progress = [&bar](const BuildProgress& progress) { bar.show(progress); };
    PortableSummary portable;
    work.portable = &portable;
    work.piece_cache = PackedPieceCacheFolder();
    BuildOptions options{parsed.operands[0], *parsed.output, parsed.viewer.value_or("")};
    options.portable = parsed.portable;
    ok = BuildBook(options, diagnostics, work);
    if (ok && parsed.portable) {
      out << "portable: runtime " << portable.hash.substr(0, 16) << ", " << portable.files
          << " files of " << (portable.raw_bytes >> 20) << " MB packed into "
          << (portable.packed_bytes >> 20) << " MB (" << portable.pieces_from_cache << " of "
          << portable.pieces << " pieces from " << work.piece_cache << ")\n";
    }
  } else if (parsed.command == "list") {
    ExpectOperands(parsed, 1);
    ExpectNoBuildOptions(parsed);
    ok = ListBook(parsed.operands[0], out, diagnostics);
  } else if (parsed.command == "verify") {
    ExpectOperands(parsed, 1);
    ExpectNoBuildOptions(parsed);
    ok = VerifyBook(parsed.operands[0], out, diagnostics);
  } else if (parsed.command == "extract") {
    ExpectOperands(parsed, 2);
    ExpectNoBuildOptions(parsed);
    ok = ExtractBook(parsed.operands[0], parsed.operands[1], out, diagnostics);
  } else {
    throw UsageError{"unknown command " + parsed.command};
  }
  return ok ? kExitDone : kExitBookErrors;
}

}  // namespace

int RunEbookBuild(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << kUsage;
    return kExitUsage;
  }
  if (args.front() == "--help" || args.front() == "-h") {
    out << kUsage << kHelp;
    return kExitDone;
  }
  if (args.front() == "--version") {
    out << "ebook-build " << EBOOK_VERSION << '\n';
    return kExitDone;
  }
  Diagnostics diagnostics;
  int code = kExitDone;
  Parsed parsed;
  try {
    parsed = Parse(args);
    code = RunCommand(parsed, out, diagnostics);
  } catch (const UsageError& usage) {
    err << "ebook-build: " << usage.text << '\n' << kUsage;
    return kExitUsage;
  } catch (const std::exception& failure) {
    // Anything the checks did not foresee still ends as a book error with its message.
    diagnostics.error(args.size() > 1 ? args[1] : args.front(), failure.what());
    code = kExitBookErrors;
  }
  const bool build = parsed.command == "build" && parsed.output;
  size_t hidden = 0;
  const size_t per_kind = build && !parsed.verbose ? kShownWarningsOfAKind : SIZE_MAX;
  for (const Diagnostic* diagnostic : DiagnosticsToShow(diagnostics, per_kind, hidden))
    err << FormatDiagnostic(*diagnostic) << '\n';
  if (code == kExitDone && diagnostics.has_errors()) code = kExitBookErrors;
  if (build) out << BuildSummary(*parsed.output, code == kExitDone, diagnostics, hidden) << '\n';
  return code;
}

}  // namespace ebook
