/*
 * Checks reading, listing and rewriting of INI files through the private-profile functions. The
 * fixture writes the same small sample file before each test, under the test's own name, and the
 * tests reach it through path_. Reads are checked for text, return count and fallback to the
 * default, and the lists for their NUL-separated layout. Since each test has a fresh file, the
 * writing test may delete keys and sections without disturbing the others.
 */
#include "win32/ini.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "win32/base.h"

namespace win32 {
namespace {

class Ini : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = DataDirectory() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
    // The directory must exist first, because an ofstream creates a file but not the directories
    // above it.
    std::system(("mkdir -p '" + DataDirectory() + "'").c_str());
    // The sample holds the awkward cases: CRLF endings, blanks after a value, blanks inside
    // quotes, an empty value, and Count in two sections. The temporary stream closes at the end of
    // the statement, so the text is on disk before a test reads it.
    std::ofstream(path_) << "; comment\r\n"
                            "[Config]\r\n"
                            "SoftwareName = Grabstudio  \r\n"
                            "Quoted=\"  spaced  \"\r\n"
                            "Count=42\r\n"
                            "Hex=0x1F\r\n"
                            "Negative=-3\r\n"
                            "Word=abc\r\n"
                            "Empty=\r\n"
                            "\r\n"
                            "[Other]\r\n"
                            "Count=7\r\n";
  }
  std::string path_;
};

TEST_F(Ini, ReadsValuesAndDefaults) {
  struct Case {
    const char* section;
    const char* key;
    const char* def;
    DWORD size;
    const char* text;
    DWORD result;
  } cases[] = {
      {"Config", "SoftwareName", "x", 64, "Grabstudio", 10},
      {"config", "softwarename", "x", 64, "Grabstudio", 10},  // names ignore case
      {"Config", "SoftwareName", "x", 5, "Grab", 4},           // cut to size - 1
      {"Config", "Quoted", "", 64, "  spaced  ", 10},
      {"Config", "Empty", "x", 64, "", 0},
      {"Config", "Missing", "fallback  ", 64, "fallback", 8},  // default's trailing blanks go
      {"Config", "Missing", nullptr, 64, "", 0},
      {"Nowhere", "Count", "d", 64, "d", 1},
      {"Other", "Count", "", 64, "7", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    char buf[64];
    // Filling the buffer with a visible character makes a missing terminator show up in the string
    // comparison.
    std::memset(buf, '#', sizeof buf);
    // The result counts characters without the NUL: a size of 5 leaves room for "Grab" and returns
    // 4.
    EXPECT_EQ(GetPrivateProfileStringA(c.section, c.key, c.def, buf, c.size, path_.c_str()), c.result);
    EXPECT_STREQ(buf, c.text);
  }
  char buf[8] = "?";
  // A file that cannot be opened acts like a missing key and yields the default.
  EXPECT_EQ(GetPrivateProfileStringA("Config", "Count", "d", buf, 8, "/nonexistent/x.ini"), 1u);
  EXPECT_STREQ(buf, "d");
}

TEST_F(Ini, ReadsNumbers) {
  // The default serves only a missing key. A value that is present but has no digits reads as 0,
  // and -3 comes back as its unsigned equivalent.
  struct Case {
    const char* key;
    int def;
    UINT value;
  } cases[] = {
      {"Count", 5, 42}, {"Hex", 5, 0x1F}, {"Negative", 5, UINT(-3)},
      {"Word", 5, 0},   {"Empty", 5, 0},  {"Missing", 5, 5},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetPrivateProfileIntA("Config", c.key, c.def, path_.c_str()), c.value) << c.key;
}

TEST_F(Ini, ListsSectionsAndKeysWithTruncation) {
  char buf[64];
  DWORD n = GetPrivateProfileSectionNamesA(buf, sizeof buf, path_.c_str());
  // "Config" and "Other" with a NUL each make 7 + 6 = 13; the final NUL that ends the list is not
  // counted.
  EXPECT_EQ(n, 13u);
  EXPECT_EQ(std::string(buf, n + 1), std::string("Config\0Other\0\0", 14));
  n = GetPrivateProfileSectionNamesA(buf, 10, path_.c_str());
  // A list that does not fit returns the size minus two: 8 characters are kept and the last two
  // bytes are both NUL.
  EXPECT_EQ(n, 8u);
  EXPECT_EQ(std::string(buf, 10), std::string("Config\0O\0\0", 10));
  // A null key asks for the section's key names instead of a value.
  n = GetPrivateProfileStringA("Other", nullptr, "", buf, sizeof buf, path_.c_str());
  EXPECT_EQ(std::string(buf, n + 1), std::string("Count\0\0", 7));
  n = GetPrivateProfileSectionA("Other", buf, sizeof buf, path_.c_str());
  EXPECT_EQ(std::string(buf, n + 1), std::string("Count=7\0\0", 9));
}

TEST_F(Ini, WritesAndDeletes) {
  // Names in another case must change the existing entry, not add a second one.
  ASSERT_TRUE(WritePrivateProfileStringA("config", "count", "43", path_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Config", "Added", "new", path_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Fresh", "Key", "v", path_.c_str()));
  EXPECT_EQ(GetPrivateProfileIntA("Config", "Count", 0, path_.c_str()), 43u);
  char buf[32];
  GetPrivateProfileStringA("Config", "Added", "", buf, sizeof buf, path_.c_str());
  EXPECT_STREQ(buf, "new");
  GetPrivateProfileStringA("Fresh", "Key", "", buf, sizeof buf, path_.c_str());
  EXPECT_STREQ(buf, "v");
  // The comment and the other section survive the rewrite.
  std::ifstream in(path_);
  std::string first;
  std::getline(in, first);
  // getline drops the line feed but keeps the carriage return, so this also shows that the line
  // ending survived.
  EXPECT_EQ(first, "; comment\r");
  EXPECT_EQ(GetPrivateProfileIntA("Other", "Count", 0, path_.c_str()), 7u);

  // A null value deletes the key, and a null key, further down, deletes the whole section.
  ASSERT_TRUE(WritePrivateProfileStringA("Config", "Count", nullptr, path_.c_str()));
  EXPECT_EQ(GetPrivateProfileIntA("Config", "Count", -1, path_.c_str()), UINT(-1));
  ASSERT_TRUE(WritePrivateProfileStringA("Config", nullptr, nullptr, path_.c_str()));
  EXPECT_EQ(GetPrivateProfileStringA("Config", "Word", "gone", buf, sizeof buf, path_.c_str()), 4u);
  EXPECT_EQ(GetPrivateProfileIntA("Other", "Count", 0, path_.c_str()), 7u);

  // A new file, named with backslashes as callers build paths.
  std::string windowsPath = DataDirectory() + "\\sub.ini";
  for (char& c : windowsPath)
    if (c == '/') c = '\\';
  ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "1", windowsPath.c_str()));
  // Reading back through the slash form proves that both spellings reach the same file.
  EXPECT_EQ(GetPrivateProfileIntA("S", "K", 0, (DataDirectory() + "/sub.ini").c_str()), 1u);
}

}  // namespace
}  // namespace win32
