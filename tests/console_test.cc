// The glyphs a terminal shows for the bytes of code page 437.
#include <gtest/gtest.h>

#include "runtime/screen.h"

namespace dosrt {

namespace {

TEST(ConsoleTest, BytesShowAsTheirCodePageGlyphs) {
  const std::pair<unsigned char, const char*> cases[] = {
      {0x00, " "}, {0x03, "♥"}, {0x05, "♣"}, {0x1A, "→"},
      {0x1B, "←"}, {'A', "A"},  {'~', "~"},  {0x7F, "⌂"},
      {0x80, "Ç"}, {0x84, "ä"}, {0x8E, "Ä"}, {0xB3, "│"},
      {0xDB, "█"}, {0xE1, "ß"}, {0xFB, "√"}, {0xFF, "\xC2\xA0"},
  };
  for (auto [byte, want] : cases) {
    EXPECT_EQ(Cp437Glyph(byte), want) << int(byte);
  }
}

}  // namespace

}  // namespace dosrt
