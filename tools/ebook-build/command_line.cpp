/*
 * Turns the arguments into one command run and an exit status. RunEbookBuild has Parse fill a
 * Parsed, answers help and version before any work, and lets RunCommand check the operands and
 * call the command's function; afterwards it prints the collected diagnostics and, for a build, a
 * summary line. Wrong usage travels as a UsageError from wherever it is noticed and ends in
 * kExitUsage with the usage text. Other exceptions from a command become a diagnostic and
 * kExitBookErrors. Commands write their results to `out`, while diagnostics go to `err`.
 */
#include "ebook-build/command_line.h"

#include <getopt.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>

#include "ebook-build/book_build.h"
#include "ebook-build/book_commands.h"
#include "ebook-build/diagnostics.h"
#include "ebook-build/import/import_book.h"
#include "ebook-build/new_book.h"

#ifndef EBOOK_VERSION
// Used when the build defines no version. It has to be a string, since --version streams it as it
// is.
#define EBOOK_VERSION "0"
#endif

namespace ebook {

namespace {

// The usage texts for single commands appear only in that command's help. A usage error prints
// kUsage instead, which repeats these lines, so a changed synopsis has to be edited in both
// places.
constexpr const char* kBuildUsage =
    "usage: ebook-build build <folder> -o <book> [--viewer <program>] [--portable] [--verbose]\n"
    "                         [-q] [--warnings-as-errors]\n";
constexpr const char* kListUsage = "usage: ebook-build list <book>\n";
constexpr const char* kLicencesUsage = "usage: ebook-build licences <book>\n";
constexpr const char* kVerifyUsage =
    "usage: ebook-build verify <book> [-q] [--warnings-as-errors]\n";
constexpr const char* kExtractUsage =
    "usage: ebook-build extract <book> <folder> [-q] [--warnings-as-errors]\n";

constexpr const char* kUnpackUsage =
    "usage: ebook-build unpack <book> <folder> [-q] [--warnings-as-errors]\n";

constexpr const char* kNewUsage = "usage: ebook-build new <folder> [-q]\n";

constexpr const char* kImportUsage =
    "usage: ebook-build import <source> -o <folder> [-q] [--warnings-as-errors]\n";

// Printed after a usage error, when no command is given, and at the head of the general help.
constexpr const char* kUsage =
    "usage: ebook-build build <folder> -o <book> [--viewer <program>] [--portable] [--verbose]\n"
    "       ebook-build list <book>\n"
    "       ebook-build licences <book>\n"
    "       ebook-build verify <book>\n"
    "       ebook-build extract <book> <folder>\n"
    "       ebook-build unpack <book> <folder>\n"
    "       ebook-build new <folder>\n"
    "       ebook-build import <source> -o <folder>\n"
    "       ebook-build help [<command>] | --help | -V | --version\n"
    "  with any command: -q, --quiet (only errors shown), --warnings-as-errors\n";

// Help() joins these texts without separators, so each ends with its own newline and keeps the
// same indent and name column.
constexpr const char* kBuildHelp =
    "  build    turn a book folder into a book: a copy of the viewer with the folder's\n"
    "           archive appended; ends with a summary line\n";
constexpr const char* kListHelp =
    "  list     one line per record: name, compressed size, inflated size\n";
constexpr const char* kLicencesHelp =
    "  licences one line per package whose licence text a portable book carries:\n"
    "           the package, the licences its copyright file names\n";
constexpr const char* kVerifyHelp =
    "  verify   check that every record inflates and is found by the viewer's lookup,\n"
    "           and that a portable book's runtime unpacks to its hashes\n";
constexpr const char* kExtractHelp =
    "  extract  write every record of a book below a folder (created when missing)\n";

constexpr const char* kUnpackHelp =
    "  unpack   the book folder back from a book, into a new or empty folder: pages,\n"
    "           book.ini as stored, toc.txt from the contents, splash and toolbar\n"
    "           pictures; building that folder gives the same book\n";

constexpr const char* kNewHelp =
    "  new      book.ini (every setting explained, a fresh enumber, the first page's\n"
    "           title) and toc.txt (the pages in the order the first one links them)\n"
    "           for a folder of pages; a file that exists is left as it is\n";

constexpr const char* kImportHelp =
    "  import   a book folder (pages, book.ini, toc.txt, .ebookignore) from an EPUB,\n"
    "           a compiled HTML help file (.chm), or an mdBook or Sphinx HTML output\n"
    "           folder, with its title, first page and contents; -o names the new\n"
    "           (or empty) folder\n";

// Starts with an empty line because it is appended straight after a command's text. The number of
// warnings shown is typed out here, apart from kShownWarningsOfAKind, so the two have to be
// changed together.
constexpr const char* kBuildOptions =
    "\n"
    "  -o, --output=<book>  the book to write: a new name, or a regular file that it\n"
    "           replaces. Never written over: a folder, device, pipe or socket, the\n"
    "           viewer, ebook-build, the launcher, or a file of the book folder; a\n"
    "           symbolic link is refused, neither replaced nor followed (name the\n"
    "           file it leads to). '-' writes the book to standard output, which must\n"
    "           not be a terminal; the summary then goes to standard error.\n"
    "  --viewer=<program>  the viewer the book is made from (by default the one\n"
    "           installed with ebook-build, or 'ebook' beside it in a build folder)\n"
    "  --portable  put the viewer's Qt runtime into the book, so that it opens where\n"
    "           no Qt is installed (its first start unpacks the runtime into\n"
    "           ~/.cache/ebook)\n"
    "  --verbose   show every warning; by default the first 20 of each kind\n";

// Ends every help text, whether for one command or for all. The exit statuses are written as
// numbers here, while the code uses the kExit constants.
constexpr const char* kCommonOptions =
    "\n"
    "  -q, --quiet  show only errors: no warnings, summary or progress\n"
    "  --warnings-as-errors  any warning ends with exit status 1 (build: and nothing\n"
    "           is written)\n"
    "  -h, --help   this help; 'ebook-build help <command>' or '<command> --help' for\n"
    "           one command\n"
    "  -V, --version  the version\n"
    "\n"
    "A build, an extraction or an unpacking stopped by SIGINT, SIGTERM or SIGHUP\n"
    "removes the file it was writing and ends by that signal.\n"
    "\n"
    "Exit status: 0 done, 1 the folder or the book has errors, 2 wrong usage.\n";

struct CommandText {
  const char* name;
  const char* usage;
  const char* help;
};

// Serves the help and the name check of "help <command>", and its order is the order of the
// general help. Running a command does not go through this table: RunCommand has its own chain of
// names, so a new command needs an entry in both.
constexpr CommandText kCommands[] = {{"build", kBuildUsage, kBuildHelp},
                                     {"list", kListUsage, kListHelp},
                                     {"licences", kLicencesUsage, kLicencesHelp},
                                     {"verify", kVerifyUsage, kVerifyHelp},
                                     {"extract", kExtractUsage, kExtractHelp},
                                     {"unpack", kUnpackUsage, kUnpackHelp},
                                     {"new", kNewUsage, kNewHelp},
                                     {"import", kImportUsage, kImportHelp}};

// The match is exact and the result points into the static table. Null means unknown, which
// includes the empty name.
const CommandText* FindCommand(const std::string& name) {
  for (const CommandText& command : kCommands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

// A name that is not in the table gets the general help. That covers a bare --help, where the name
// is empty, and also --help beside an unknown command, because help is answered before the command
// is looked at.
std::string Help(const std::string& command) {
  if (const CommandText* one = FindCommand(command)) {
    return std::string(one->usage) + "\n" + one->help + (command == "build" ? kBuildOptions : "") +
           kCommonOptions;
  }
  std::string help = std::string(kUsage) + "\n";
  for (const CommandText& each : kCommands) help += each.help;
  return help + kBuildOptions + kCommonOptions;
}

// Not derived from std::exception, so the handler for unforeseen failures in RunEbookBuild cannot
// take a usage mistake for a book error.
struct UsageError {
  std::string text;
};

// The two values are optional so that an option not given differs from one given an empty value,
// and so that a second use can be noticed.
struct Parsed {
  std::string command;
  std::vector<std::string> operands;
  std::optional<std::string> output;
  std::optional<std::string> viewer;
  bool verbose = false;
  bool portable = false;
  bool quiet = false;
  bool warnings_as_errors = false;
  bool help = false;
  bool version = false;
};

// Starts at 256, above any character code, so these cannot collide with the short option letters
// or with the 1, ':' and '?' that getopt_long itself returns.
enum LongOnly : int { kViewer = 256, kVerbose, kPortable, kWarningsAsErrors };

// Options with a short form return that letter, so both spellings reach the same case in Parse.
// The row of nulls ends the table for getopt_long.
constexpr option kOptions[] = {{"output", required_argument, nullptr, 'o'},
                               {"viewer", required_argument, nullptr, kViewer},
                               {"verbose", no_argument, nullptr, kVerbose},
                               {"portable", no_argument, nullptr, kPortable},
                               {"quiet", no_argument, nullptr, 'q'},
                               {"warnings-as-errors", no_argument, nullptr, kWarningsAsErrors},
                               {"help", no_argument, nullptr, 'h'},
                               {"version", no_argument, nullptr, 'V'},
                               {nullptr, 0, nullptr, 0}};

// The option as typed, without a value after "=".
std::string OptionText(const char* argument) {
  // "--output=a=b" gives "--output": the cut is at the first "=". Without one, find returns npos
  // and the whole text is kept.
  const std::string text(argument);
  return text.substr(0, text.find('='));
}

// What getopt refused, said as a person would.
std::string RefusedOption(const char* argument, int short_option) {
  const std::string text = OptionText(argument);
  // A short option may sit inside a bundle such as "-qx", so the letter that getopt reported is
  // named, not the argument as typed.
  if (text.rfind("--", 0) != 0) return "unknown option -" + std::string(1, char(short_option));
  const std::string name = text.substr(2);
  // getopt_long reports unknown, ambiguous and wrongly valued options all with the same code, so
  // the prefix match is repeated here to tell them apart. "--ver" matches --verbose and --version
  // and is reported as ambiguous with both listed.
  std::vector<std::string> matches;
  for (const option& each : kOptions) {
    if (each.name != nullptr && std::strncmp(each.name, name.c_str(), name.size()) == 0)
      matches.push_back(std::string("--") + each.name);
  }
  if (matches.size() > 1) {
    std::string list;
    for (const std::string& match : matches) list += (list.empty() ? "" : ", ") + match;
    return "option " + text + " is ambiguous (" + list + ")";
  }
  // For a known option given a value it does not take, getopt leaves that option's code in optopt;
  // for an unknown one it leaves 0. So "--quiet=1" ends here, and "--nope" falls through to the
  // line below.
  if (matches.size() == 1 && short_option != 0) return "option " + matches[0] + " takes no value";
  return "unknown option " + text;
}

// getopt_long over the arguments, options anywhere (before the command too) and in their order
// whatever POSIXLY_CORRECT says; "--" ends them.
Parsed Parse(const std::vector<std::string>& args) {
  // getopt_long expects a program name at index 0 and starts scanning at 1. It also wants mutable
  // char pointers, hence the copy of the arguments.
  std::vector<std::string> storage;
  storage.reserve(args.size() + 1);
  storage.push_back("ebook-build");
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of `storage`, so it must not grow or change from here on.
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());

  Parsed parsed;
  std::vector<std::string> operands;
  // The option's name as typed: a long one perhaps shortened, a short one without its bundle.
  const auto name_of = [](const char* typed, int option) {
    // "--view=x" is named "--view", while the o of a bundle "-qo" is named "-o".
    return std::string(typed).rfind("--", 0) == 0 ? OptionText(typed)
                                                  : "-" + std::string(1, char(option));
  };
  // Only options with a value are refused when repeated, since two values would conflict; a
  // repeated flag merely sets the same bool again.
  const auto set_once = [&](std::optional<std::string>& slot, const char* typed, int option) {
    if (slot) throw UsageError{name_of(typed, option) + " given twice"};
    slot = optarg;
  };
  optind = 0;  // a fresh scan: the command line may be parsed more than once in a process
  // Silences getopt's own messages; the failures are worded here and thrown as UsageError.
  opterr = 0;
  for (;;) {
    // Where this option begins: getopt moves on only once an element is done.
    const int begins = optind == 0 ? 1 : optind;
    // The leading "-" hands over operands in place as code 1 without reordering argv, which the
    // index in `begins` relies on. The ":" after it makes a missing value come back as ':' and not
    // as '?'.
    const int option = getopt_long(argc, argv.data(), "-:o:qhV", kOptions, nullptr);
    if (option == -1) break;
    // The clamp keeps the index on a real argument and off the closing null pointer.
    const char* typed = argv[std::min(begins, argc - 1)];
    switch (option) {
      case 1:
        operands.push_back(optarg);
        break;
      case 'o':
        set_once(parsed.output, typed, option);
        break;
      case kViewer:
        set_once(parsed.viewer, typed, option);
        break;
      case kVerbose:
        parsed.verbose = true;
        break;
      case kPortable:
        parsed.portable = true;
        break;
      case 'q':
        parsed.quiet = true;
        break;
      case kWarningsAsErrors:
        parsed.warnings_as_errors = true;
        break;
      case 'h':
        parsed.help = true;
        break;
      case 'V':
        parsed.version = true;
        break;
      // optopt holds the code of the option whose value is missing: a final "-o" yields "-o needs
      // a value".
      case ':':
        throw UsageError{name_of(typed, optopt) + " needs a value"};
      default:
        throw UsageError{RefusedOption(typed, optopt)};
    }
  }
  // What is left here stood after "--", so it is taken as operands even where it begins with a
  // dash.
  for (int i = optind; i < argc; ++i) operands.push_back(argv[i]);
  // The first operand is the command wherever it stands: "-q verify b" gives the command verify
  // with the one operand b.
  if (!operands.empty()) {
    parsed.command = operands.front();
    parsed.operands.assign(operands.begin() + 1, operands.end());
  }
  return parsed;
}

void ExpectOperands(const Parsed& parsed, size_t count) {
  if (parsed.operands.size() != count) {
    throw UsageError{parsed.command + " takes " + std::to_string(count) +
                     (count == 1 ? " operand" : " operands")};
  }
}

// For commands that take none of these options. Import accepts -o, so it makes a narrower check of
// its own.
void ExpectNoBuildOptions(const Parsed& parsed) {
  if (parsed.output || parsed.viewer || parsed.verbose || parsed.portable) {
    throw UsageError{"-o, --viewer, --portable and --verbose belong to build"};
  }
}

// In each branch the usage checks come before the command's function is called, so a UsageError
// leaves no work half done.
int RunCommand(const Parsed& parsed, std::ostream& out, std::ostream& err,
               Diagnostics& diagnostics) {
  // What only reports on the work (summaries, counts) goes nowhere with --quiet.
  std::ostream nowhere(nullptr);
  // A stream without a buffer is in a failed state from the start and discards what is written to
  // it, so commands need not know about --quiet.
  std::ostream& report = parsed.quiet ? nowhere : out;
  bool ok = false;
  if (parsed.command == "build") {
    ExpectOperands(parsed, 1);
    if (!parsed.output) throw UsageError{"build needs -o <book>"};
    // Cleared (by going out of scope) before the diagnostics are printed.
    TerminalProgress bar =
        parsed.quiet ? TerminalProgress(-1, false) : TerminalProgress::OnStderr();
    BuildWork work;
    // The callback holds a reference to `bar`, which is declared before `work` and therefore
    // destroyed after it.
    work.progress = [&bar](const BuildProgress& progress) { bar.show(progress); };
    PortableSummary portable;
    // `work` keeps only a pointer, so `portable` has to stay in scope until BuildBook has
    // returned; its figures are read below.
    work.portable = &portable;
    work.piece_cache = PackedPieceCacheFolder();
    // An empty viewer name stands for no --viewer given.
    BuildOptions options{parsed.operands[0], *parsed.output, parsed.viewer.value_or("")};
    options.portable = parsed.portable;
    options.warnings_as_errors = parsed.warnings_as_errors;
    ok = BuildBook(options, diagnostics, work);
    // Standard output holds the book itself when it is the output.
    std::ostream& summary = *parsed.output == kStandardOutputName ? err : report;
    // The check of `quiet` is needed here as well: when the book goes to standard output,
    // `summary` is `err`, which --quiet has not replaced.
    if (ok && parsed.portable && !parsed.quiet) {
      summary << "portable: runtime " << portable.hash.substr(0, 16) << ", " << portable.files
              << " files of " << (portable.raw_bytes >> 20) << " MB packed into "
              << (portable.packed_bytes >> 20) << " MB (" << portable.pieces_from_cache << " of "
              << portable.pieces << " pieces from " << work.piece_cache << ")\n";
    }
  } else if (parsed.command == "list") {
    ExpectOperands(parsed, 1);
    ExpectNoBuildOptions(parsed);
    // Written to `out` and not to `report`, because the listing is the result itself and has to
    // appear even with --quiet.
    ok = ListBook(parsed.operands[0], out, diagnostics);
  } else if (parsed.command == "licences") {
    ExpectOperands(parsed, 1);
    ExpectNoBuildOptions(parsed);
    ok = ListLicences(parsed.operands[0], out, diagnostics);
  } else if (parsed.command == "verify") {
    ExpectOperands(parsed, 1);
    ExpectNoBuildOptions(parsed);
    ok = VerifyBook(parsed.operands[0], report, diagnostics);
  } else if (parsed.command == "extract") {
    ExpectOperands(parsed, 2);
    ExpectNoBuildOptions(parsed);
    ok = ExtractBook(parsed.operands[0], parsed.operands[1], report, diagnostics);
  } else if (parsed.command == "unpack") {
    ExpectOperands(parsed, 2);
    ExpectNoBuildOptions(parsed);
    ok = UnpackBook(parsed.operands[0], parsed.operands[1], report, diagnostics);
  } else if (parsed.command == "new") {
    ExpectOperands(parsed, 1);
    ExpectNoBuildOptions(parsed);
    ok = NewBook(parsed.operands[0], report, diagnostics);
  } else if (parsed.command == "import") {
    ExpectOperands(parsed, 1);
    // Here -o names the new book folder and not a book, but it is just as required as for build.
    if (!parsed.output) throw UsageError{"import needs -o <folder>"};
    if (parsed.viewer || parsed.verbose || parsed.portable)
      throw UsageError{"--viewer, --portable and --verbose belong to build"};
    ok = ImportBook(parsed.operands[0], *parsed.output, report, diagnostics);
  } else {
    // An unknown command is noticed only here, unless help or version was asked for, as those are
    // answered first.
    throw UsageError{"unknown command " + parsed.command};
  }
  return ok ? kExitDone : kExitBookErrors;
}

}  // namespace

int RunEbookBuild(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Parsed parsed;
  try {
    parsed = Parse(args);
    // "help build" is rewritten into the same state as "build --help", so one path below prints
    // both. Unlike --help beside an unknown command, an unknown name after "help" is refused.
    if (parsed.command == "help") {
      if (parsed.operands.size() > 1) throw UsageError{"help takes at most one command"};
      parsed.help = true;
      parsed.command = parsed.operands.empty() ? "" : parsed.operands.front();
      if (!parsed.command.empty() && !FindCommand(parsed.command))
        throw UsageError{"unknown command " + parsed.command};
    }
  } catch (const UsageError& usage) {
    err << "ebook-build: " << usage.text << '\n' << kUsage;
    return kExitUsage;
  }
  // Comes before the checks on operands and required options, so "build --help" works on its own.
  // Help wins when both help and version are given.
  if (parsed.help) {
    out << Help(parsed.command);
    return kExitDone;
  }
  if (parsed.version) {
    out << "ebook-build " << EBOOK_VERSION << '\n';
    return kExitDone;
  }
  // Options without a command are wrong usage, so the text goes to `err` and the status is not
  // kExitDone.
  if (parsed.command.empty()) {
    err << kUsage;
    return kExitUsage;
  }

  // Declared outside the try block, so that findings collected before an exception are still
  // printed below.
  Diagnostics diagnostics;
  int code = kExitDone;
  try {
    code = RunCommand(parsed, out, err, diagnostics);
  } catch (const UsageError& usage) {
    err << "ebook-build: " << usage.text << '\n' << kUsage;
    return kExitUsage;
  } catch (const std::exception& failure) {
    // Anything the checks did not foresee still ends as a book error with its message.
    diagnostics.error(parsed.operands.empty() ? parsed.command : parsed.operands.front(),
                      failure.what());
    code = kExitBookErrors;
  }
  // True only when -o was given too, which is what allows *parsed.output to be read in the summary
  // part.
  const bool build = parsed.command == "build" && parsed.output;
  size_t hidden = 0;
  // The most warnings shown of one kind: none with --quiet, a fixed number for a build without
  // --verbose, and otherwise no limit.
  const size_t per_kind = parsed.quiet               ? 0
                          : build && !parsed.verbose ? kShownWarningsOfAKind
                                                     : SIZE_MAX;
  // Has to run before the summary, since it sets `hidden`, which BuildSummary reports.
  for (const Diagnostic* diagnostic : DiagnosticsToShow(diagnostics, per_kind, hidden))
    err << FormatDiagnostic(*diagnostic) << '\n';
  // A command may return true although errors were recorded; the recorded errors decide.
  if (code == kExitDone && diagnostics.has_errors()) code = kExitBookErrors;
  // Counts all warnings, not just the ones shown: with --quiet a single warning is not printed but
  // still changes the exit status.
  if (parsed.warnings_as_errors && diagnostics.warning_count() > 0) code = kExitBookErrors;
  // Comes after `code` is final, so that the summary and the exit status agree.
  if (build && !parsed.quiet) {
    std::string line =
        BuildSummary(OutputShownName(*parsed.output), code == kExitDone, diagnostics, hidden);
    // Names the option when no error was recorded that would explain the failure.
    if (code != kExitDone && !diagnostics.has_errors() && parsed.warnings_as_errors)
      line += " (--warnings-as-errors)";
    (*parsed.output == kStandardOutputName ? err : out) << line << '\n';
  }
  return code;
}

}  // namespace ebook
