// The mistakes a new sysop makes, each run as a process: the last lines of
// its screen, which must point at the real cause, and its exit status.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/tool_runner.h"

namespace dosrt {
namespace {

const std::string kExiting = "\r\n\r\nExiting\r\n\r\n";
const std::string kNotMappedC =
    "Drive C: is not mapped; set DOSDRIVE_C to its directory or image.\r\n";

enum class Tool { kAreajoin, kAreadrop, kDiscfeed, kDiscareas };

std::string Program(Tool tool) {
  switch (tool) {
    case Tool::kAreajoin:
      return AREAJOIN_PATH;
    case Tool::kAreadrop:
      return AREADROP_PATH;
    case Tool::kDiscfeed:
      return DISCFEED_PATH;
    case Tool::kDiscareas:
      return DISCAREAS_PATH;
  }
  return {};
}

struct Mistake {
  const char* name;
  Tool tool;
  std::vector<std::string> args;
  // On top of DOSDRIVE_C (the sandbox's c/) and DOSDRIVE_D (its d/): an
  // empty value unsets a variable.
  std::map<std::string, std::string> env;
  std::string last_lines;  // the screen ends so
  int status;
  std::function<void(const Sandbox&)> setup = nullptr;
};

// `text` with every "{box}" made the sandbox's root.
std::string InBox(std::string text, const Sandbox& box) {
  const std::string root = box.root().string();
  for (size_t at = text.find("{box}"); at != std::string::npos;
       at = text.find("{box}", at + root.size())) {
    text.replace(at, 5, root);
  }
  return text;
}

// The board, the disc and AREAS.CD that every mistake starts from.
void PutBoard(const Sandbox& box) {
  box.Put("c/BBS/DFILES/FBOARDS.DAT",
          BoardBytes({MakeBoard("Games", "@FILES1", "D:\\GAMES\\"),
                      MakeBoard("Uploads", "UPLOADS", "C:\\BBS\\UP\\")}));
  box.MakeDir("c/BBS/UP");
  box.Put("d/GAMES/SFFILES.BBS", Crlf("PACMAN.ZIP   Eat the dots\n"));
  box.Put("d/GAMES/PACMAN.ZIP", "p");
  box.Put("work/AREAS.CD", Crlf("D:\\UTIL\n"));
}

ToolRun Run(const Mistake& m, const Sandbox& box) {
  std::map<std::string, std::string> env = {
      {"DOSDRIVE_C", box.Path("c").string()},
      {"DOSDRIVE_D", box.Path("d").string()},
      {"DOSTEST_DATE", "2024-03-15"}};
  for (const auto& [key, value] : m.env) {
    if (value.empty()) {
      env.erase(key);
    } else {
      env[key] = InBox(value, box);
    }
  }
  std::vector<std::string> args;
  for (const std::string& arg : m.args) args.push_back(InBox(arg, box));
  return RunTool({Program(m.tool), args, box.Path("work"), env});
}

// Each mistake in a sandbox of its own.
void Check(const std::vector<Mistake>& mistakes) {
  for (const Mistake& m : mistakes) {
    SCOPED_TRACE(m.name);
    Sandbox box;
    PutBoard(box);
    if (m.setup) m.setup(box);
    const ToolRun run = Run(m, box);
    EXPECT_EQ(run.status, m.status) << run.console << run.report;
    EXPECT_TRUE(run.console.ends_with(InBox(m.last_lines, box))) << run.console;
  }
}

const std::vector<std::string> kDiscfeed = {
    "SFFILES.BBS", "Sam", "Sysop", "D", "C:\\BBS\\DFILES", "0"};

// The drive a file of the run is on, said where the run ends.
std::vector<Mistake> DrivesNotThere() {
  return {
      {"discfeed, DOSDRIVE_C unset",
       Tool::kDiscfeed,
       kDiscfeed,
       {{"DOSDRIVE_C", ""}},
       "Adding FILES to FILES.DIR.\r\n" + kNotMappedC +
           "C:\\BBS\\DFILES\\fboards.dat: path not found\r\n",
       3},
      {"areajoin, DOSDRIVE_C unset",
       Tool::kAreajoin,
       {"C:\\BBS\\DFILES"},
       {{"DOSDRIVE_C", ""}},
       "Adding AREAS.CD to C:\\BBS\\DFILES\\FBOARDS.DAT.\r\n" + kNotMappedC +
           "C:\\BBS\\DFILES\\FBOARDS.DAT not found...." + kExiting,
       1},
      {"areadrop, DOSDRIVE_C unset",
       Tool::kAreadrop,
       {"C:\\BBS\\DFILES", "D"},
       {{"DOSDRIVE_C", ""}},
       "Updating C:\\BBS\\DFILES\\FBOARDS.DAT.\r\n" + kNotMappedC +
           "C:\\BBS\\DFILES\\FBOARDS.DAT not found...." + kExiting,
       1},
      {"discareas, DOSDRIVE_C unset",
       Tool::kDiscareas,
       {"D", "SFFILES.BBS", "C:\\BBS\\DFILES"},
       {{"DOSDRIVE_C", ""}},
       kNotMappedC + "C:\\BBS\\DFILES\\FBOARDS.DAT not found...." + kExiting,
       1},
      {"areajoin, DOSDRIVE_C names nothing",
       Tool::kAreajoin,
       {"C:\\BBS\\DFILES"},
       {{"DOSDRIVE_C", "{box}/nowhere"}},
       "Drive C: is not ready; DOSDRIVE_C names {box}/nowhere.\r\n"
       "C:\\BBS\\DFILES\\fboards.dat: drive not ready\r\n",
       152},
      // The disc drive's line comes second and again at the end, when the
      // listing that ends the run is on it too.
      {"discfeed, a listing on the unmapped disc drive",
       Tool::kDiscfeed,
       kDiscfeed,
       {{"DOSDRIVE_D", ""}},
       "Adding FILES to FILES.DIR.\r\n"
       "Drive D: is not mapped; set DOSDRIVE_D to the disc's directory or "
       "image.\r\n"
       "@FILES1.dir     \r\n"
       "CDROM Dir C:\\BBS\\DFILES\\FILES1.dir   \r\n"
       "Opening D:\\GAMES\\SFFILES.BBS\r\n"
       "UPLOADS.dir     \r\n"
       "HD Dir D:\\GAMES\\UPLOADS.dir   \r\n"
       "Drive D: is not mapped; set DOSDRIVE_D to its directory or image.\r\n"
       "D:\\GAMES\\UPLOADS.dir: path not found\r\n",
       3,
       [](const Sandbox& box) {
         box.Put("c/BBS/DFILES/FBOARDS.DAT",
                 BoardBytes({MakeBoard("Games", "@FILES1", "D:\\GAMES\\"),
                             MakeBoard("Disc", "UPLOADS", "D:\\GAMES\\")}));
       }},
      // A board record's name that starts with '/' is on drive C.
      {"discfeed, a listing of the board on drive C, the board a host path",
       Tool::kDiscfeed,
       {"SFFILES.BBS", "Sam", "Sysop", "D", "{box}/c/BBS/DFILES", "0"},
       {{"DOSDRIVE_C", ""}},
       "HD Dir /BBS/UP\\UPLOADS.dir   \r\n" + kNotMappedC +
           "/BBS/UP\\UPLOADS.dir: path not found\r\n",
       3,
       [](const Sandbox& box) {
         box.Put("c/BBS/DFILES/FBOARDS.DAT",
                 BoardBytes({MakeBoard("Uploads", "UPLOADS", "/BBS/UP")}));
       }},
      // Names relative to the working directory or given as host paths lie
      // on no drive.
      {"areajoin, a host path that is not there",
       Tool::kAreajoin,
       {"{box}/nowhere"},
       {{"DOSDRIVE_C", ""}},
       "Adding AREAS.CD to {box}/nowhere\\FBOARDS.DAT.\r\n"
       "{box}/nowhere\\FBOARDS.DAT not found...." +
           kExiting,
       1},
      {"areajoin, a relative path that is not there",
       Tool::kAreajoin,
       {"BBS"},
       {{"DOSDRIVE_C", ""}},
       "Adding AREAS.CD to BBS\\FBOARDS.DAT.\r\nBBS\\FBOARDS.DAT not "
       "found...." +
           kExiting,
       1},
  };
}

// A drive that a line of DOSDRIVE_CONF tried to mount and could not: that
// line is the cause, in every line that says the drive is not mapped.
std::vector<Mistake> MountsThatFailed() {
  const auto conf = [](const std::string& lines) {
    return [lines](const Sandbox& box) {
      box.Put("bbs/dosbox.conf", "[autoexec]\r\n" + lines);
      box.Put("bbs/notes.txt", "not a disc");
      box.Put("c/BBS/DFILES/FBOARDS.DAT",
              BoardBytes({MakeBoard("Games", "@FILES1", "D:\\GAMES\\"),
                          MakeBoard("Disc", "UPLOADS", "D:\\GAMES\\")}));
    };
  };
  const std::map<std::string, std::string> no_d = {
      {"DOSDRIVE_D", ""}, {"DOSDRIVE_CONF", "{box}/bbs/dosbox.conf"}};
  const std::map<std::string, std::string> no_c = {
      {"DOSDRIVE_C", ""}, {"DOSDRIVE_CONF", "{box}/bbs/dosbox.conf"}};
  const std::string listing_lines =
      "UPLOADS.dir     \r\nHD Dir D:\\GAMES\\UPLOADS.dir   \r\n";
  return {
      // discfeed's second line and the line at its end.
      {"discfeed, a mistyped image", Tool::kDiscfeed, kDiscfeed, no_d,
       "Adding FILES to FILES.DIR.\r\n"
       "Drive D: is not mapped; {box}/bbs/dosbox.conf line 2 mounts "
       "discs/Walnut Creek CPN.iso, which is not there.\r\n"
       "@FILES1.dir     \r\n"
       "CDROM Dir C:\\BBS\\DFILES\\FILES1.dir   \r\n"
       "Opening D:\\GAMES\\SFFILES.BBS\r\n" +
           listing_lines +
           "Drive D: is not mapped; {box}/bbs/dosbox.conf line 2 mounts "
           "discs/Walnut Creek CPN.iso, which is not there.\r\n"
           "D:\\GAMES\\UPLOADS.dir: path not found\r\n",
       3, conf("imgmount d \"discs/Walnut Creek CPN.iso\" -t iso\r\n")},
      {"discfeed, a mount of a file", Tool::kDiscfeed, kDiscfeed, no_d,
       listing_lines +
           "Drive D: is not mapped; {box}/bbs/dosbox.conf line 2 mounts "
           "notes.txt, which is no directory.\r\n"
           "D:\\GAMES\\UPLOADS.dir: path not found\r\n",
       3, conf("mount d notes.txt\r\n")},
      {"discfeed, an image of a file that is none", Tool::kDiscfeed, kDiscfeed,
       no_d,
       listing_lines +
           "Drive D: is not mapped; {box}/bbs/dosbox.conf line 3 mounts "
           "notes.txt, which is no CD image.\r\n"
           "D:\\GAMES\\UPLOADS.dir: path not found\r\n",
       3, conf("@echo off\r\nimgmount d notes.txt -t cdrom\r\n")},
      // discareas' first line.
      {"discareas, a mount of a type there is none of",
       Tool::kDiscareas,
       {"D", "SFFILES.BBS"},
       no_d,
       "Drive D: is not mapped; {box}/bbs/dosbox.conf line 2 mounts "
       "../d, which DOSBox does not mount.\r\n",
       1,
       conf("mount d ../d -t tape\r\n")},
      // The line at the end for the board's drive.
      {"areajoin, a board's drive mounted from a path not there",
       Tool::kAreajoin,
       {"C:\\BBS\\DFILES"},
       no_c,
       "Drive C: is not mapped; {box}/bbs/dosbox.conf line 2 mounts c, which "
       "is not there.\r\n"
       "C:\\BBS\\DFILES\\FBOARDS.DAT not found...." +
           kExiting,
       1,
       conf("mount c c\r\n")},
      {"areajoin, the board's drive unmounted after the failed line",
       Tool::kAreajoin,
       {"C:\\BBS\\DFILES"},
       no_c,
       kNotMappedC + "C:\\BBS\\DFILES\\FBOARDS.DAT not found...." + kExiting,
       1,
       conf("mount c c\r\nmount -u c\r\n")},
  };
}

// A DOS path given without quotes: the shell took its backslashes away.
std::vector<Mistake> PathsTheShellTookApart() {
  const std::string kHint =
      "A DOS path needs quotes on a Unix shell, which otherwise drops its "
      "backslashes: 'C:\\BBS\\DFILES'.\r\n";
  std::vector<std::string> eaten = kDiscfeed;
  eaten[4] = "C:BBSDFILES";
  return {
      {"discfeed",
       Tool::kDiscfeed,
       eaten,
       {},
       "Adding FILES to FILES.DIR.\r\n"
       "C:BBSDFILES\\fboards.dat: path not found\r\n" +
           kHint,
       3},
      {"areajoin",
       Tool::kAreajoin,
       {"C:BBSDFILES"},
       {},
       "Adding AREAS.CD to C:BBSDFILES\\FBOARDS.DAT.\r\n"
       "C:BBSDFILES\\FBOARDS.DAT not found....\r\n" +
           kHint + "\r\nExiting\r\n\r\n",
       1},
      {"areadrop",
       Tool::kAreadrop,
       {"C:BBSDFILES", "D"},
       {},
       "Updating C:BBSDFILES\\FBOARDS.DAT.\r\n"
       "C:BBSDFILES\\FBOARDS.DAT not found....\r\n" +
           kHint + "\r\nExiting\r\n\r\n",
       1},
      {"discareas",
       Tool::kDiscareas,
       {"D", "SFFILES.BBS", "C:BBSDFILES"},
       {},
       "C:BBSDFILES\\FBOARDS.DAT not found....\r\n" + kHint +
           "\r\nExiting\r\n\r\n",
       1},
      {"areajoin, on a drive that is not mapped either",
       Tool::kAreajoin,
       {"C:BBSDFILES"},
       {{"DOSDRIVE_C", ""}},
       kNotMappedC + "C:BBSDFILES\\FBOARDS.DAT not found....\r\n" + kHint +
           "\r\nExiting\r\n\r\n",
       1},
      // The board found where the shell's path leads; a listing that the
      // run cannot find is then a report 3 too.
      {"discfeed, a report 3 for a listing",
       Tool::kDiscfeed,
       eaten,
       {},
       "HD Dir Q:\\UP\\UPLOADS.dir   \r\n"
       "Drive Q: is not mapped; set DOSDRIVE_Q to its directory or image.\r\n"
       "Q:\\UP\\UPLOADS.dir: path not found\r\n" +
           kHint,
       3,
       [](const Sandbox& box) {
         box.Put("c/BBSDFILES/FBOARDS.DAT",
                 BoardBytes({MakeBoard("Up", "UPLOADS", "Q:\\UP\\")}));
       }},
      // Paths that are whole, or no DOS path at all, get no such line.
      {"a drive alone",
       Tool::kAreajoin,
       {"Q:"},
       {},
       "Adding AREAS.CD to Q:\\FBOARDS.DAT.\r\n"
       "Drive Q: is not mapped; set DOSDRIVE_Q to its directory or image.\r\n"
       "Q:\\FBOARDS.DAT not found...." +
           kExiting,
       1},
      {"forward slashes",
       Tool::kAreajoin,
       {"C:/BBS/NONE"},
       {},
       "Adding AREAS.CD to C:/BBS/NONE\\FBOARDS.DAT.\r\n"
       "C:/BBS/NONE\\FBOARDS.DAT not found...." +
           kExiting,
       1},
      {"no drive",
       Tool::kAreajoin,
       {"BBSDFILES"},
       {},
       "Adding AREAS.CD to BBSDFILES\\FBOARDS.DAT.\r\n"
       "BBSDFILES\\FBOARDS.DAT not found...." +
           kExiting,
       1},
  };
}

// areadrop given a drive that holds no area of the board: the copy is
// written as ever, and the run says that it dropped nothing.
std::vector<Mistake> DropsOfNothing() {
  const std::string kContains =
      "\r\nNew FBOARDS.DAT contains : \r\n"
      "Games in D:\\GAMES\\\r\n"
      "Uploads in C:\\BBS\\UP\\\r\n"
      "\r\nDone. Now you must copy FBOARDS.DAT to C:\\BBS\\DFILES\\\r\n"
      "\r\n";
  return {
      {"a drive without areas",
       Tool::kAreadrop,
       {"C:\\BBS\\DFILES", "E"},
       {},
       "Checking D:\\GAMES\\ for drive E:\r\n"
       "Checking C:\\BBS\\UP\\ for drive E:\r\n"
       "No area of the board is on drive E:.\r\n" +
           kContains,
       1},
      {"a drive with a colon and a path, in lower case",
       Tool::kAreadrop,
       {"C:\\BBS\\DFILES", "e:\\games"},
       {},
       "Checking D:\\GAMES\\ for drive E:\r\n"
       "Checking C:\\BBS\\UP\\ for drive E:\r\n"
       "No area of the board is on drive E:.\r\n" +
           kContains,
       1},
  };
}

// One table of the mistakes, each run in a sandbox of its own.
TEST(MistakesTest, EachEndsWithItsCause) {
  std::vector<Mistake> table;
  for (auto part : {DrivesNotThere, MountsThatFailed, PathsTheShellTookApart,
                    DropsOfNothing}) {
    const std::vector<Mistake> rows = part();
    table.insert(table.end(), rows.begin(), rows.end());
  }
  Check(table);
}

}  // namespace
}  // namespace dosrt
