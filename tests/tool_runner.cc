/*
 * Gives tests a scratch directory, a way to run a program and capture what it prints, and builders
 * for binary board and listing records. A run goes through StartTool, which forks with the output
 * directed into files of a Sandbox of its own, and FinishTool, which reaps the process and reads
 * those files back; RunTool is the two in a row, and AwaitConsole can be called between them.
 * RunOnTerminal stands apart: it gives the child a pseudo-terminal and collects the bytes itself.
 * The record helpers work in memory, so their strings can go to Sandbox::Put or be compared with
 * Sandbox::Get.
 */
#include "tests/tool_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "board/listing_record.h"
#include "host/host.h"

namespace dosrt {

Sandbox::Sandbox() {
  std::string pattern =
      (fs::temp_directory_path() / "dostools-test-XXXXXX").string();
  // mkdtemp replaces the X's in the buffer itself, so root_ can be set only after it returns.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  root_ = pattern;
}

Sandbox::~Sandbox() {
  // With an error code remove_all reports a failure instead of throwing it, which out of a
  // destructor would end the test process.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

fs::path Sandbox::Put(const std::string& relative,
                      const std::string& bytes) const {
  fs::path path = root_ / relative;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

fs::path Sandbox::MakeDir(const std::string& relative) const {
  fs::path path = root_ / relative;
  fs::create_directories(path);
  return path;
}

// A file that cannot be opened reads as the empty string, so use Exists to tell a missing file
// from an empty one.
std::string Sandbox::Get(const std::string& relative) const {
  std::ifstream in(root_ / relative, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool Sandbox::Exists(const std::string& relative) const {
  return fs::exists(root_ / relative);
}

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The environment and the arguments of a tool's process, as execve takes
// them: PATH, no home of its own unless the call gives one, then the
// call's variables.
struct ProcessImage {
  // Both string lists are finished before pointers into them are taken, because a later push_back
  // could move the strings and leave the pointers dangling. For the same reason an image must not
  // be copied: the copy's pointers would still lead into the first one's strings.
  explicit ProcessImage(const ToolCall& call) {
    if (const char* path = std::getenv("PATH")) {
      env_strings.push_back(std::string("PATH=") + path);
    }
    if (call.env.count("HOME") == 0) env_strings.push_back("HOME=/nonexistent");
    for (const auto& [key, value] : call.env) {
      env_strings.push_back(key + "=" + value);
    }
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    argv_strings = {call.program};
    argv_strings.insert(argv_strings.end(), call.args.begin(), call.args.end());
    for (auto& a : argv_strings) argv.push_back(a.data());
    argv.push_back(nullptr);
  }
  std::vector<std::string> env_strings, argv_strings;
  std::vector<char*> envp, argv;
};

}  // namespace

RunningTool StartTool(const ToolCall& call) {
  RunningTool running;
  // Shared, so that copies of a RunningTool use one directory, which is removed when the last of
  // them goes.
  running.capture = std::make_shared<Sandbox>();
  fs::path out_path = running.capture->Path("stdout");
  fs::path err_path = running.capture->Path("stderr");
  ProcessImage image(call);

  pid_t pid = fork();
  if (pid == 0) {
    // The child creates the capture files, so for a moment after StartTool returns they may not
    // exist yet.
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // _exit skips the exit handlers and stdio buffers inherited from the test process, which would
    // otherwise run or be flushed a second time here. The failures before the tool runs have their
    // own statuses: 126 for the directory, 125 for a limit, 127 for execve.
    if (!call.cwd.empty() && chdir(call.cwd.c_str()) != 0) _exit(126);
    // Limits come after the redirection, so a tight one cannot stop the capture files from being
    // opened; execve then passes them on to the tool.
    for (const auto& [resource, limit] : call.limits) {
      const rlimit both{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      if (setrlimit(resource, &both) != 0) _exit(125);
    }
    execve(call.program.c_str(), image.argv.data(), image.envp.data());
    _exit(127);
  }
  running.pid = pid;
  return running;
}

ToolRun FinishTool(const RunningTool& running) {
  int wstatus = 0;
  // The wait comes before the files are read, so they hold all that the tool itself wrote. It also
  // reaps the process, so call FinishTool once for each started tool.
  waitpid(running.pid, &wstatus, 0);
  ToolRun run;
  // An exit with 2 gives 2, and a death by signal 9 gives 128 + 9 = 137. A tool may also exit with
  // 137 by itself; only `signal` tells the two apart.
  run.status =
      WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  if (WIFSIGNALED(wstatus)) {
    run.signal = WTERMSIG(wstatus);
    run.core_dumped = WCOREDUMP(wstatus);
  }
  run.console = ReadAll(running.capture->Path("stderr"));
  run.report = ReadAll(running.capture->Path("stdout"));
  return run;
}

void ExpectBoardviewRefuses(const std::vector<RefusedCommandLine>& cases,
                            const fs::path& cwd) {
  for (const RefusedCommandLine& c : cases) {
    ToolRun run = RunTool({BOARDVIEW_PATH, c.args, cwd, {}});
    EXPECT_EQ(run.status, 2) << c.message;
    // Without a line end find gives npos, and the whole console is compared.
    EXPECT_EQ(run.console.substr(0, run.console.find('\n')),
              "boardview: " + c.message);
    EXPECT_EQ(run.report, "") << c.message;
  }
}

std::string AwaitConsole(const RunningTool& running,
                         const std::string& console) {
  const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  std::string seen;
  // An empty `console` matches at once, so such a call returns without waiting.
  while (seen != console && std::chrono::steady_clock::now() < bound) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Opened anew on each pass and read from the start, so `seen` is the whole console so far, not
    // what was added.
    std::ifstream in(running.console_path(), std::ios::binary);
    seen.assign(std::istreambuf_iterator<char>(in),
                std::istreambuf_iterator<char>());
    // With WNOHANG waitid also returns 0 while the tool still runs; si_pid, zero from the start,
    // is what shows that it ended. WNOWAIT leaves the process unreaped, so that FinishTool can
    // still collect its status.
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(running.pid), &info,
               WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == running.pid) {
      break;  // it ended
    }
  }
  return seen;
}

ToolRun RunTool(const ToolCall& call) { return FinishTool(StartTool(call)); }

ToolRun RunOnTerminal(const ToolCall& call) {
  ProcessImage image(call);

  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    // Raw mode keeps the terminal from changing the output: otherwise a "\n" would typically
    // arrive as CR LF.
    termios raw;
    tcgetattr(STDIN_FILENO, &raw);
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    if (!call.cwd.empty() && chdir(call.cwd.c_str()) != 0) _exit(126);
    execve(call.program.c_str(), image.argv.data(), image.envp.data());
    _exit(127);
  }
  ToolRun run;
  char buffer[4096];
  // The output is drained before the wait, since a tool that fills the terminal's buffer would
  // block until somebody reads it.
  for (;;) {
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the tool's side is closed
    run.console.append(buffer, static_cast<size_t>(n));
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  close(master);
  run.status =
      WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return run;
}

std::string DosFileBytes(const std::string& dos_name, host::NameFrom from) {
  host::File file;
  IoStatus status = host::OpenFile(dos_name, false, &file, from);
  if (!status.ok()) return "error " + std::to_string(status.code());
  std::string bytes(static_cast<size_t>(file.size), '\0');
  size_t got = 0;
  // The file is closed before this status is looked at, so a failed read closes it too. A short
  // read gives only the `got` bytes, without the zeros behind them.
  status = host::ReadAt(file, 0, bytes.data(), bytes.size(), &got);
  IgnoreStatus(host::CloseFile(&file));  // the bytes are read
  if (!status.ok()) return "error " + std::to_string(status.code());
  return bytes.substr(0, got);
}

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  // Directories are tried in PATH order and the first hit wins; an empty entry means the current
  // directory, and an unset PATH finds nothing.
  std::istringstream dirs(path == nullptr ? "" : path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    fs::path program = fs::path(dir.empty() ? "." : dir) / name;
    if (access(program.c_str(), X_OK) == 0) return program.string();
  }
  return {};
}

ToolRun MakeIsoImage(const fs::path& tree, const fs::path& image,
                     const std::vector<std::string>& options) {
  std::vector<std::string> args = {"-as", "mkisofs"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"-V", "DISC", "-o", image.string(), tree.string()});
  // When xorriso is not on PATH the program name is empty, execve fails and the run's status is
  // 127.
  return RunTool({FindProgram("xorriso"), args, tree.parent_path(), {}});
}

std::string Crlf(const std::string& text) {
  std::string result;
  for (char c : text) {
    // Each "\n" gets a CR whatever stands before it, so text that already has CR LF ends would get
    // a second CR.
    if (c == '\n') result += '\r';
    result += c;
  }
  return result;
}

BoardRecord MakeBoard(const std::string& area_name,
                      const std::string& list_name,
                      const std::string& area_path, bool fill) {
  BoardRecord record{};
  SetAreaName(record, ShortString(area_name));
  SetListName(record, ShortString(list_name));
  SetAreaPath(record, ShortString(area_path));
  if (fill) {
    for (int i = 111; i < kBoardRecordSize; ++i) {
      // The cast keeps the low 8 bits: 0xA0 + 111 = 271 gives 0x0F at byte 111, and each byte
      // after it is one higher, so a shifted or lost byte shows.
      record[i] = static_cast<uint8_t>(0xA0 + i);
    }
  }
  return record;
}

std::string BoardBytes(const std::vector<BoardRecord>& records) {
  std::string bytes;
  for (const BoardRecord& r : records) {
    bytes.append(reinterpret_cast<const char*>(r.data()), r.size());
  }
  return bytes;
}

std::string HeaderBytes(uint16_t count) {
  // The header is a ListingRecord like an entry, so both have the same length.
  ListingRecord header{};
  SetEntryCount(header, count);
  return std::string(header.begin(), header.end());
}

std::string EntryBytes(const std::string& file_name,
                       const std::string& description, uint16_t blocks,
                       const std::string& date, int16_t day) {
  ListingRecord entry{};
  // The name is stored as given: the caller supplies the padding. Nothing checks that `date` and
  // `day` agree.
  SetFileName(entry, ShortString(file_name));
  SetDescription(entry, ShortString(description));
  SetSizeBlocks(entry, blocks);
  SetAddedBy(entry, ShortString("Sam Sysop"));
  SetAddedDate(entry, ShortString(date));
  SetAddedDay(entry, day);
  return std::string(entry.begin(), entry.end());
}

std::vector<BoardRecord> ParseBoard(const std::string& bytes) {
  std::vector<BoardRecord> records;
  // A partial record at the end is dropped: with records of 132 bytes, 300 bytes give two records
  // and leave 36 unread.
  for (size_t at = 0; at + kBoardRecordSize <= bytes.size();
       at += kBoardRecordSize) {
    BoardRecord r;
    std::copy(bytes.begin() + static_cast<long>(at),
              bytes.begin() + static_cast<long>(at + kBoardRecordSize),
              r.begin());
    records.push_back(r);
  }
  return records;
}

}  // namespace dosrt
