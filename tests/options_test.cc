// A tool's options taken off the command tail before its positional
// arguments.
#include "runtime/options.h"

#include <gtest/gtest.h>

#include "runtime/arguments.h"

namespace dosrt {
namespace {

// An empty second field makes a flag that stands alone; a filled one, here PATH, makes an option
// that takes the next argument as its value.
constexpr OptionSpec kSpecs[] = {
    {"--diz", "", "descriptions from archives"},
    {"--area", "PATH", "one area"},
};

// Joins what is left on the tail with '|', so one comparison checks both the number of arguments
// and where they were split.
std::string Positional() {
  std::string all;
  for (int i = 1; i <= ParamCount(); ++i) {
    if (i > 1) all += '|';
    all += ParamStr(i).str();
  }
  return all;
}

TEST(OptionsTest, LeadingOptionsAreTakenOffTheTail) {
  struct Case {
    const char* tail;
    bool diz;
    const char* area;
    bool help;
    const char* positional;
  };
  const Case cases[] = {
      {"FILES.BBS Sam Sysop D C:\\BBS 0", false, "", false,
       "FILES.BBS|Sam|Sysop|D|C:\\BBS|0"},
      {"--diz FILES.BBS Sam", true, "", false, "FILES.BBS|Sam"},
      {"--area D:\\GAMES C:\\BBS", false, "D:\\GAMES", false, "C:\\BBS"},
      {"--area D:\\A --diz --area D:\\B X", true, "D:\\B", false, "X"},
      // An option after the first positional argument is positional.
      {"X --diz", false, "", false, "X|--diz"},
      {"--help", false, "", true, ""},
      {"--diz --help X", true, "", true, "X"},
      // A value option at the end takes an empty value.
      {"--area", false, "", false, ""},
      // "--" alone and "-x" are no options.
      {"-- X", false, "", false, "--|X"},
      {"-o F --diz", false, "", false, "-o|F|--diz"},
  };
  for (const Case& c : cases) {
    // The tail is state shared by Take, ParamCount and ParamStr, so each case sets it anew before
    // its options are taken.
    SetCommandTail(c.tail);
    ToolOptions options(kSpecs);
    ShortString unknown;
    ASSERT_TRUE(options.Take(&unknown)) << c.tail;
    EXPECT_EQ(options.Given("--diz"), c.diz) << c.tail;
    // The last of a repeated option wins, D:\B over D:\A. An empty value stands both for an option
    // not given and for one that ends the tail.
    EXPECT_EQ(options.Value("--area").str(), c.area) << c.tail;
    EXPECT_EQ(options.help(), c.help) << c.tail;
    EXPECT_EQ(Positional(), c.positional) << c.tail;
  }
}

TEST(OptionsTest, AnUnknownOptionLeavesTheTailAsItWas) {
  // The known --diz comes first, to show that a failed Take neither records nor removes the
  // options it had already passed.
  SetCommandTail("--diz --dizz FILES.BBS");
  ToolOptions options(kSpecs);
  ShortString unknown;
  EXPECT_FALSE(options.Take(&unknown));
  EXPECT_EQ(unknown.str(), "--dizz");
  EXPECT_FALSE(options.Given("--diz"));
  EXPECT_EQ(Positional(), "--diz|--dizz|FILES.BBS");
}

TEST(OptionsTest, DropArgumentsTakesNoMoreThanThereAre) {
  SetCommandTail("A B C");
  DropArguments(1);
  EXPECT_EQ(Positional(), "B|C");
  // Only B and C remain, so a count of 5 empties the tail.
  DropArguments(5);
  EXPECT_EQ(ParamCount(), 0);
  EXPECT_TRUE(ParamStr(1).empty());
}

}  // namespace
}  // namespace dosrt
