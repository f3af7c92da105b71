/*
 * Checks the string helpers. Trimming drops only codes 32 and below. Integer parsing accepts
 * signs, leading blanks and "$" or "0x" hexadecimal that wraps at 32 bits, and anything else
 * yields the default. Path splitting treats only "\" and ":" as dividers. Hex encoding is compared
 * against a plain byte-by-byte reference at every alignment. The backup timestamp follows a clock
 * that tests can set, read in the local time zone.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/StrUtils.h"

TEST(StrUtils, TrimDropsCode32AndBelowOnly) {
  const AnsiString s = std::string("\t\r\n \x01x y\x1F \x7F", 11);
  // Trimming from the right stops at 0x7F (127), so the inner 0x1F and the blank before it stay.
  EXPECT_EQ(Trim(s), "x y\x1F \x7F");
  EXPECT_EQ(TrimLeft(" \tx "), "x ");
  EXPECT_EQ(TrimRight(" x \n"), " x");
  EXPECT_EQ(Trim(std::string("\0 a\0", 4)), "a");
  EXPECT_EQ(Trim("\xA0x\xA0"), "\xA0x\xA0");  // the no-break space of the code page stays
  EXPECT_EQ(Trim(" \t "), "");
}

TEST(StrUtils, TextToInteger) {
  struct Case {
    const char* text;
    int value;  // -7 stands for "the default"
  };
  const Case cases[] = {
      {"0", 0},
      {"42", 42},
      {"-42", -42},
      {"+5", 5},
      {"007", 7},
      {"  12", 12},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"$1F", 31},
      {"$ff", 255},
      {"0x1f", 31},
      {"0X10", 16},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"$7FFFFFFF", 2147483647},
      {"2147483648", -7},
      {"$100000000", -7},
      {"", -7},
      {" ", -7},
      {"12 ", -7},
      {"1.5", -7},
      {"abc", -7},
      {"$", -7},
      {"0x", -7},
      {"x10", -7},
      {"$G1", -7},
      {"1e3", -7},
      {"--1", -7},
      {"true", -7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StrToIntDef(c.text, -7), c.value) << '"' << c.text << '"';
    int out = 99;
    // Parsing succeeds exactly for the cases with a real value; none of them uses -7 itself.
    EXPECT_EQ(TryStrToInt(c.text, out), c.value != -7) << c.text;
  }
}

TEST(StrUtils, IntegersAndBooleansAsText) {
  EXPECT_EQ(IntToStr(0), "0");
  // 2147483648 does not fit in an int, so the literal is written as long long before it is
  // negated.
  EXPECT_EQ(IntToStr(-2147483648LL), "-2147483648");
  EXPECT_EQ(BoolToStr01(true), "1");
  EXPECT_EQ(BoolToStr01(false), "0");
  EXPECT_TRUE(StrToBoolDef("1", false));
  EXPECT_TRUE(StrToBoolDef("-3", false));
  EXPECT_TRUE(StrToBoolDef("$A", false));
  EXPECT_FALSE(StrToBoolDef("0", true));
  EXPECT_FALSE(StrToBoolDef("0x0", true));
  // A non-number gives the default, so words such as "yes" or "True" are not parsed.
  EXPECT_TRUE(StrToBoolDef("yes", true));
  EXPECT_FALSE(StrToBoolDef("True", false));
}

TEST(StrUtils, PartsOfAPath) {
  struct Case {
    const char* path;
    const char* name;
    const char* folder;
    const char* ext;
  };
  const Case cases[] = {
      {"Z:\\game\\gamedata\\w_pistol.ltx", "w_pistol.ltx", "Z:\\game\\gamedata\\", ".ltx"},
      {"config\\weapons\\w.ltx", "w.ltx", "config\\weapons\\", ".ltx"},
      {"C:file.txt", "file.txt", "C:", ".txt"},
      {"Z:\\dir.d\\name", "name", "Z:\\dir.d\\", ""},
      {"Z:\\a\\", "", "Z:\\a\\", ""},
      {"C:", "", "C:", ""},
      {"plain", "plain", "", ""},
      {"arch.tar.gz", "arch.tar.gz", "", ".gz"},
      {"", "", "", ""},
      {"a/b.txt", "a/b.txt", "", ".txt"},  // only "\" and ":" divide, as the class library does
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
  }
  EXPECT_EQ(IncludeTrailingBackslash("Z:\\a"), "Z:\\a\\");
  EXPECT_EQ(IncludeTrailingBackslash("Z:\\a\\"), "Z:\\a\\");
}

TEST(StrUtils, HexStream) {
  EXPECT_EQ(BytesToHex(std::string("\x00\x0A\xFF\xC0", 4)), "000AFFC0");
  EXPECT_EQ(BytesToHex(""), "");
  EXPECT_EQ(HexToBytes("000aFFc0"), std::string("\x00\x0A\xFF\xC0", 4));
  EXPECT_EQ(HexToBytes("41424"), "AB");     // an odd last digit is ignored
  EXPECT_EQ(HexToBytes("4142ZZ43"), "AB");  // stops at the first pair that is not hexadecimal
  // Each single byte survives a round trip.
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(HexToBytes(BytesToHex(one)), one);
  }
  // Every byte in every lane of a block, runs ending on either side of a
  // block, and an append after what the string held.
  const auto plain = [](std::string_view bytes) {
    // One byte at a time with snprintf, as a reference for AppendHex.
    std::string hex;
    char pair[3];
    for (const char c : bytes) {
      std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(c));
      hex += pair;
    }
    return hex;
  };
  std::string all;
  // 7 is odd, so the first 256 values reach every byte once, for example 37*7 = 259, which wraps
  // to 3. Adding b/256 keeps the 15 extra bytes from repeating the start.
  for (int b = 0; b < 256 + 15; ++b) all += static_cast<char>(b * 7 + b / 256);
  // Offsets 0 to 15 cover every position within a 16-byte block. Sizes 15, 16, 17 and 33 end
  // before, on and after block edges, and the last size runs to the end.
  for (std::size_t from = 0; from < 16; ++from)
    for (const std::size_t size :
         {std::size_t{15}, std::size_t{16}, std::size_t{17}, std::size_t{33}, all.size() - from}) {
      const std::string_view run = std::string_view(all).substr(from, size);
      // The prefix checks that AppendHex appends instead of overwriting.
      std::string out = "pre";
      AppendHex(out, run);
      EXPECT_EQ(out, "pre" + plain(run)) << from << " " << size;
    }
}

TEST(StrUtils, BackupTimeComesFromTheSettableClock) {
  const char* oldTz = std::getenv("TZ");
  // getenv's pointer may not outlive the setenv calls below, so the value is copied.
  const std::string saved = oldTz ? oldTz : "";
  setenv("TZ", "UTC", 1);
  // tzset makes local-time conversion see the new TZ.
  tzset();
  SetClockForTests(std::time_t{1709474700});  // 2024-03-03 14:05 UTC
  EXPECT_EQ(FormatBackupTime(), "2024-03-03_[14-05]");
  SetClockForTests(std::time_t{1704067199});  // 2023-12-31 23:59:59
  // Seconds are dropped, not rounded, so 23:59:59 shows as 23-59.
  EXPECT_EQ(FormatBackupTime(), "2023-12-31_[23-59]");
  setenv("TZ", "UTC-3", 1);  // three hours east
  tzset();
  // In a POSIX TZ "UTC-3" is three hours ahead, so 23:59 becomes 02:59 of the next day and the
  // year rolls over.
  EXPECT_EQ(FormatBackupTime(), "2024-01-01_[02-59]");
  SetClockForTests(std::nullopt);
  // With the real clock only the length is fixed: 10 for the date, 2 for "_[", 5 for the time and
  // 1 for "]".
  EXPECT_EQ(FormatBackupTime().size(), 18u);
  if (oldTz)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  // The original zone is restored for later tests.
  tzset();
}
