// boardview: shows a board file ("fboards.dat") or a listing file
// ("<name>.dir") as a table, one row a record with every field decoded, or
// with --json as one JSON object for scripts (one_file.h); with --all, lists
// every file of a board, area by area, as text or as one web page
// (all_files.h); with --orphans, the listing files of a data directory that
// no area of its board uses (orphans.h); with --missing, the entries whose
// file is no longer in their area's directory (missing.h). It only reads.
//
// Which file it is: a name ending in ".dat" (in any case) is a board file,
// one ending in ".dir" a listing file; --board and --listing say so for any
// name. How the file is found: a name with a drive ("C:...") or a backslash
// is a DOS name, found through the host layer as the tools find theirs (the
// DOSDRIVE_ drives, any case, 8.3 names); any other name is a host path,
// opened as it is, however long.
//
// Exit status: 0 when the file was shown (its warnings included), 1 when it
// cannot be read or the output cannot be written (with --all: when any
// listing could not be read), 2 for a wrong command line. It installs no
// signal handler: it only reads, so a signal (SIGPIPE from a reader that
// went away too) ends it by the signal's own action, wherever it is.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "boardview/all_files.h"
#include "boardview/board_json.h"
#include "boardview/missing.h"
#include "boardview/one_file.h"
#include "boardview/orphans.h"
#include "boardview/output.h"
#include "text/version.h"

namespace dosrt {
namespace {

const char kUsage[] =
    "Usage: boardview [--json] [--board | --listing] FILE\n"
    "       boardview --all [--cp437 | --html] [--new DAYS] DATADIR\n"
    "       boardview --all --json DATADIR\n"
    "       boardview --orphans DATADIR\n"
    "       boardview --missing DATADIR\n"
    "\n"
    "Shows a board file (FBOARDS.DAT) or a listing file (NAME.DIR) as a\n"
    "table, one row a record with every field decoded. With --all, lists\n"
    "every file of the board in DATADIR, area by area. It only reads.\n"
    "\n"
    "  --json     one JSON object instead of the table (with --all: the\n"
    "             whole board, each area with its listing's entries)\n"
    "  --board    read FILE as a board file, whatever its name\n"
    "  --listing  read FILE as a listing file, whatever its name\n"
    "  --all      the list of all files: FBOARDS.DAT in DATADIR and every\n"
    "             area's listing, as UTF-8 text\n"
    "  --cp437    the list's text in code page 437 with CR LF line ends,\n"
    "             as stored, to post on the board\n"
    "  --html     the list as one web page\n"
    "  --new DAYS with --all, only the files added in the last DAYS days\n"
    "             (1: today), and only the areas that have any\n"
    "  --orphans  the listing files (NAME.DIR) in DATADIR that no area of\n"
    "             its board uses, one host path a line, to remove\n"
    "  --missing  the entries of the board's listings whose file is not in\n"
    "             their area's directory, one DOS name a line\n"
    "  --help     show this screen (-h too)\n"
    "  --version  show the version\n"
    "\n"
    "Without --board or --listing, a name ending in .dat is a board file and\n"
    "one ending in .dir a listing file. A name with a drive or a backslash\n"
    "(C:\\BBS\\DFILES\\FBOARDS.DAT) is a DOS name on the DOSDRIVE_ drives;\n"
    "any other name is a host path.\n";

// What the command line asks for.
struct Options {
  bool json = false;
  bool all_files = false;
  bool orphans = false;
  bool missing = false;
  bool cp437 = false;
  bool html = false;
  int new_days = 0;  // --new: 1 to 32767
  FileKind kind = FileKind::kUnknown;
  std::string name;  // the file, or the data directory
  ListForm Form() const {
    return html ? ListForm::kHtml : cp437 ? ListForm::kCp437 : ListForm::kText;
  }
};

[[noreturn]] void WrongUsage(const std::string& message) {
  Say(message);
  std::fprintf(stderr, "\n%s", kUsage);
  std::exit(kWrongUsage);
}

[[noreturn]] void ShowAndExit(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::exit(std::fflush(stdout) == 0 ? kShown : kNotRead);
}

// The number of days that --new takes: a whole number from 1 to 32767,
// written in decimal digits; 0 for any other text.
int NewDays(std::string_view text) {
  if (text.empty() || text.size() > 5) return 0;
  int days = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    days = days * 10 + (c - '0');
  }
  return days <= 32767 ? days : 0;
}

// Ends the run when --missing or --orphans, named `option`, which write one
// `what` a line, come with an option of the table or the list, or with no
// data directory.
void CheckOneALine(const Options& options, const char* option,
                   const char* what) {
  if (options.json || options.kind != FileKind::kUnknown || options.cp437 ||
      options.html) {
    WrongUsage(std::string(option) + " writes one " + what +
               " a line: no --json, --board, --listing, --cp437 or --html");
  }
  if (options.name.empty()) WrongUsage("no data directory named");
}

// Ends the run when the options of --all do not go together.
void CheckAllFiles(const Options& options) {
  if (options.json && (options.cp437 || options.html || options.new_days)) {
    WrongUsage(
        "--all --json writes the whole board: no --cp437, --html or --new");
  }
  if (options.kind != FileKind::kUnknown) {
    WrongUsage(
        "--all reads the board and its listings: no --board or "
        "--listing");
  }
  if (options.cp437 && options.html) {
    WrongUsage("--cp437 or --html, not both");
  }
  if (options.name.empty()) WrongUsage("no data directory named");
}

// Ends the run when the options of one file's table or JSON do not go
// together; the file's kind, when no option says it, comes from its name.
void CheckOneFile(Options* options) {
  if (options->cp437 || options->html) {
    WrongUsage("--cp437 and --html go with --all");
  }
  if (options->name.empty()) WrongUsage("no file named");
  if (options->kind == FileKind::kUnknown) {
    options->kind = KindFromName(options->name);
  }
  if (options->kind == FileKind::kUnknown) {
    WrongUsage(options->name +
               ": neither .dat nor .dir; say --board or --listing");
  }
}

// Ends the run with its message and the usage when the options do not go
// together or name nothing.
void CheckOptions(Options* options) {
  if (options->new_days != 0 && !options->all_files) {
    WrongUsage("--new goes with --all");
  }
  if (options->missing) {
    if (options->all_files || options->orphans) {
      WrongUsage("--missing goes alone: no --all or --orphans");
    }
    CheckOneALine(*options, "--missing", "name");
  } else if (options->orphans) {
    if (options->all_files) WrongUsage("--all or --orphans, not both");
    CheckOneALine(*options, "--orphans", "path");
  } else if (options->all_files) {
    CheckAllFiles(*options);
  } else {
    CheckOneFile(options);
  }
}

// The options of the command line; --help and --version end the run with
// their text, a wrong command line with its message and the usage.
Options TakeArguments(int argc, char** argv) {
  Options options;
  bool names_only = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (!names_only && (arg == "--help" || arg == "-h")) {
      ShowAndExit(kUsage);
    } else if (!names_only && arg == "--version") {
      ShowAndExit(std::string("boardview ") + ToolsVersion() + "\n");
    } else if (!names_only && arg == "--json") {
      options.json = true;
    } else if (!names_only && arg == "--board") {
      options.kind = FileKind::kBoard;
    } else if (!names_only && arg == "--listing") {
      options.kind = FileKind::kListing;
    } else if (!names_only && arg == "--all") {
      options.all_files = true;
    } else if (!names_only && arg == "--orphans") {
      options.orphans = true;
    } else if (!names_only && arg == "--missing") {
      options.missing = true;
    } else if (!names_only && arg == "--new") {
      options.new_days = i + 1 < argc ? NewDays(argv[++i]) : 0;
      if (options.new_days == 0) {
        WrongUsage("--new takes a number of days from 1 to 32767");
      }
    } else if (!names_only && arg == "--cp437") {
      options.cp437 = true;
    } else if (!names_only && arg == "--html") {
      options.html = true;
    } else if (!names_only && arg == "--") {
      names_only = true;
    } else if (!names_only && arg.size() > 1 && arg[0] == '-') {
      WrongUsage("unknown option " + std::string(arg));
    } else if (options.name.empty()) {
      options.name = arg;
    } else {
      WrongUsage(options.all_files || options.orphans || options.missing
                     ? "one data directory at a time"
                     : "one file at a time");
    }
  }
  CheckOptions(&options);
  return options;
}

}  // namespace
}  // namespace dosrt

int main(int argc, char** argv) {
  const dosrt::Options options = dosrt::TakeArguments(argc, argv);
  if (options.orphans) return dosrt::ListOrphans(options.name);
  if (options.missing) return dosrt::ListMissing(options.name);
  if (options.all_files && options.json) {
    return dosrt::WriteBoardJson(options.name);
  }
  if (options.all_files) {
    return dosrt::ListAllFiles(options.name, options.Form(), options.new_days);
  }
  return dosrt::ShowFile(options.name, options.kind, options.json);
}
