// Helpers for tests that run the tools as processes: a scratch directory
// removed at the end, files put and read there as bytes, and a run of a
// tool with its console (standard error), report (standard output) and exit
// status captured.
#ifndef TESTS_TOOL_RUNNER_H_
#define TESTS_TOOL_RUNNER_H_

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/board_record.h"
#include "host/host.h"

namespace dosrt {

namespace fs = std::filesystem;

class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  const fs::path& root() const { return root_; }
  fs::path Path(const std::string& relative) const { return root_ / relative; }
  // Writes `bytes` to `relative`, making the directories on the way.
  fs::path Put(const std::string& relative, const std::string& bytes) const;
  fs::path MakeDir(const std::string& relative) const;
  std::string Get(const std::string& relative) const;
  bool Exists(const std::string& relative) const;

 private:
  fs::path root_;
};

struct ToolRun {
  int status = -1;  // a signal that ended the process gives 128 + its number
  std::string console;  // standard error
  std::string report;   // standard output
  int signal = 0;       // the signal that ended the process, if one did
  bool core_dumped = false;
};

struct ToolCall {
  std::string program;
  std::vector<std::string> args;
  fs::path cwd;
  std::map<std::string, std::string> env;  // on top of PATH and HOME only
  // Resource limits (RLIMIT_FSIZE, ...) set in the tool's process, soft and
  // hard, before it starts.
  std::vector<std::pair<int, uint64_t>> limits = {};
};

ToolRun RunTool(const ToolCall& call);

// A tool started by StartTool and still running: its process and the files
// that catch its console and report.
struct RunningTool {
  int pid = -1;
  std::shared_ptr<Sandbox> capture;
  fs::path console_path() const { return capture->Path("stderr"); }
};
// Starts the tool as RunTool does, without waiting for it.
RunningTool StartTool(const ToolCall& call);
// Waits for the tool to end and gives what RunTool gives.
ToolRun FinishTool(const RunningTool& running);
// Waits, two minutes at most, until the tool's console is `console` or the
// tool has ended; gives the console then.
std::string AwaitConsole(const RunningTool& running,
                         const std::string& console);

// Runs the tool as RunTool does, but with a terminal in raw mode as its
// standard input, output and error: `console` is every byte the terminal
// got, `report` stays empty.
ToolRun RunOnTerminal(const ToolCall& call);

// The bytes of the file that `dos_name` opens through the host layer, in
// this process; "error N" when it cannot be opened or read.
std::string DosFileBytes(const std::string& dos_name,
                         host::NameFrom from = host::NameFrom::kFile);

// A command line that boardview refuses, and the first line of its
// message (after "boardview: ").
struct RefusedCommandLine {
  std::vector<std::string> args;
  std::string message;
};
// Runs boardview with each command line of `cases` in `cwd` and expects its
// refusal: status 2, nothing on standard output, the message first on
// standard error.
void ExpectBoardviewRefuses(const std::vector<RefusedCommandLine>& cases,
                            const fs::path& cwd);

// The program `name` on PATH; empty when there is none.
std::string FindProgram(const std::string& name);
// Makes `image`, the ISO 9660 image (volume DISC, no Joliet names) of the
// host directory `tree`, with xorriso and its mkisofs `options` before the
// rest ("-relaxed-filenames", "-untranslated-filenames": names kept as
// the tree has them); its run.
ToolRun MakeIsoImage(const fs::path& tree, const fs::path& image,
                     const std::vector<std::string>& options = {});

// The bytes of a text given with "\n" line ends, as CR LF lines.
std::string Crlf(const std::string& text);

// A board record with the three fields the tools read; other bytes zero
// unless `fill` is set, in which case bytes 111..131 hold a pattern.
BoardRecord MakeBoard(const std::string& area_name,
                      const std::string& list_name,
                      const std::string& area_path, bool fill = false);
std::string BoardBytes(const std::vector<BoardRecord>& records);
// The bytes of a listing's header record that counts `count` entries.
std::string HeaderBytes(uint16_t count);
// The bytes of a listing entry for the padded name `file_name`, added by
// Sam Sysop on the day `day` (dated `date`), the other bytes zero.
std::string EntryBytes(const std::string& file_name,
                       const std::string& description = "", uint16_t blocks = 1,
                       const std::string& date = "03/15/24",
                       int16_t day = 14318);
std::vector<BoardRecord> ParseBoard(const std::string& bytes);

}  // namespace dosrt

#endif  // TESTS_TOOL_RUNNER_H_
