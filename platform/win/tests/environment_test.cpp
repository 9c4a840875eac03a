// The environment with Windows rules, and the user's locale.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "windows.h"

extern char** environ;

namespace {

// The entries of an environment block, up to its empty entry.
std::vector<std::string> entries_of(const char* block) {
  std::vector<std::string> out;
  for (const char* p = block; *p; p += std::strlen(p) + 1) out.emplace_back(p);
  return out;
}

// Gives the process its environment back at the end of a test that empties it.
class SavedEnvironment {
 public:
  SavedEnvironment() {
    for (char** p = environ; *p; ++p) saved_.emplace_back(*p);
  }
  ~SavedEnvironment() {
    clearenv();
    for (const auto& e : saved_) {
      size_t eq = e.find('=');
      if (eq != std::string::npos && eq > 0) setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
    }
  }

 private:
  std::vector<std::string> saved_;
};

struct SizeCase {
  const char* name;
  DWORD size;
  DWORD returned;
  const char* buffer;  // what the buffer holds afterwards
};

class GetVariableSizes : public testing::TestWithParam<SizeCase> {};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

TEST_P(GetVariableSizes, FollowWindowsRules) {
  const auto& c = GetParam();
  ASSERT_TRUE(SetEnvironmentVariableA("VD_TEST_VAR", "hello"));
  char buffer[32] = "untouched";
  EXPECT_EQ(GetEnvironmentVariableA("VD_TEST_VAR", c.size ? buffer : nullptr, c.size), c.returned);
  EXPECT_STREQ(buffer, c.buffer);
}

INSTANTIATE_TEST_SUITE_P(Table, GetVariableSizes,
                         testing::Values(SizeCase{"NoBufferGivesTheSizeWithNul", 0, 6, "untouched"},
                                         SizeCase{"OneShortGivesTheSizeWithNul", 5, 6, "untouched"},
                                         SizeCase{"ExactFitGivesTheLength", 6, 5, "hello"},
                                         SizeCase{"RoomyBufferGivesTheLength", 32, 5, "hello"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EnvironmentVariables, NamesMatchWithoutRegardToCaseAndKeepTheirSpelling) {
  ASSERT_TRUE(SetEnvironmentVariableA("Vd_Mixed", "1"));
  char buffer[16];
  ASSERT_EQ(GetEnvironmentVariableA("VD_MIXED", buffer, sizeof buffer), 1u);
  EXPECT_STREQ(buffer, "1");
  ASSERT_TRUE(SetEnvironmentVariableA("VD_MIXED", "2"));
  ASSERT_NE(std::getenv("Vd_Mixed"), nullptr) << "the variable lost the spelling of its name";
  EXPECT_STREQ(std::getenv("Vd_Mixed"), "2");
  EXPECT_EQ(std::getenv("VD_MIXED"), nullptr) << "a second variable was made";
}

TEST(EnvironmentVariables, MissingEmptyAndDeleted) {
  char buffer[16] = "x";
  SetLastError(0);
  EXPECT_EQ(GetEnvironmentVariableA("VD_SURELY_NOT_SET", buffer, sizeof buffer), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));

  ASSERT_TRUE(SetEnvironmentVariableA("VD_EMPTY", ""));
  SetLastError(ERROR_ENVVAR_NOT_FOUND);
  EXPECT_EQ(GetEnvironmentVariableA("VD_EMPTY", buffer, sizeof buffer), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "an empty value looks missing";
  EXPECT_STREQ(buffer, "");

  ASSERT_TRUE(SetEnvironmentVariableA("vd_empty", nullptr));
  EXPECT_EQ(GetEnvironmentVariableA("VD_EMPTY", buffer, sizeof buffer), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND)) << "a null value did not delete";
}

TEST(EnvironmentVariables, RefuseNamesThatCannotBeSet) {
  for (const char* name : {"", "A=B", "=C:"}) {
    EXPECT_FALSE(SetEnvironmentVariableA(name, "v")) << name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << name;
  }
}

TEST(EnvironmentBlock, RoundTripsEntriesInOrderWithTheDriveEntries) {
  SavedEnvironment saved;
  clearenv();
  static char drive_entry[] = "=C:=C:\\Proj";  // the per-drive current folder of Windows
  ASSERT_TRUE(SetEnvironmentVariableA("A", "1"));
  ASSERT_TRUE(SetEnvironmentVariableA("B", "2"));
  ASSERT_EQ(putenv(drive_entry), 0);

  LPCH block = GetEnvironmentStrings();
  ASSERT_NE(block, nullptr);
  std::vector<std::string> entries = entries_of(block);
  EXPECT_EQ(entries, (std::vector<std::string>{"A=1", "B=2", "=C:=C:\\Proj"}));
  char value[32];
  EXPECT_EQ(GetEnvironmentVariableA("=c:", value, sizeof value), 7u) << "the drive entry is not a variable";

  // Back into an empty environment, and out again: the same block.
  size_t bytes = 0;
  for (const auto& e : entries) bytes += e.size() + 1;
  std::string first(block, bytes + 1);
  ASSERT_TRUE(FreeEnvironmentStrings(block));
  clearenv();
  for (const auto& e : entries) {
    size_t eq = e.find('=', 1);
    if (e[0] == '=') ASSERT_EQ(putenv(drive_entry), 0);
    else ASSERT_TRUE(SetEnvironmentVariableA(e.substr(0, eq).c_str(), e.c_str() + eq + 1));
  }
  LPCH again = GetEnvironmentStringsA();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(std::string(again, bytes + 1), first);
  FreeEnvironmentStringsA(again);
}

TEST(EnvironmentBlock, EmptyEnvironmentGivesTheEndOnly) {
  SavedEnvironment saved;
  clearenv();
  LPCH block = GetEnvironmentStringsA();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[0], '\0');
  EXPECT_EQ(block[1], '\0');
  EXPECT_TRUE(entries_of(block).empty());
  EXPECT_TRUE(FreeEnvironmentStringsA(block));
}

struct ExpandCase {
  const char* in;
  const char* out;
};

class Expand : public testing::TestWithParam<ExpandCase> {};
void PrintTo(const ExpandCase& c, std::ostream* os) { *os << '"' << c.in << '"'; }

TEST_P(Expand, ReplacesKnownNames) {
  const auto& c = GetParam();
  ASSERT_TRUE(SetEnvironmentVariableA("VD_HOME", "C:\\Users\\ann"));
  ASSERT_TRUE(SetEnvironmentVariableA("Vd_Sub", "sub"));
  char buffer[128];
  DWORD n = ExpandEnvironmentStringsA(c.in, buffer, sizeof buffer);
  EXPECT_EQ(n, std::strlen(c.out) + 1) << "for " << c.in;
  EXPECT_STREQ(buffer, c.out) << "for " << c.in;
}

INSTANTIATE_TEST_SUITE_P(Table, Expand,
                         testing::Values(ExpandCase{"%VD_HOME%\\a.c", "C:\\Users\\ann\\a.c"},
                                         ExpandCase{"%vd_home%", "C:\\Users\\ann"},
                                         ExpandCase{"a%VD_SUB%b%vd_sub%", "asubbsub"},
                                         ExpandCase{"%VD_NOT_SET%\\a", "%VD_NOT_SET%\\a"},
                                         ExpandCase{"100%", "100%"}, ExpandCase{"%%", "%%"},
                                         ExpandCase{"", ""}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(ExpandSizes, ShortBufferGivesTheSizeAndStaysUntouched) {
  ASSERT_TRUE(SetEnvironmentVariableA("VD_HOME", "C:\\Users\\ann"));
  EXPECT_EQ(ExpandEnvironmentStringsA("%VD_HOME%", nullptr, 0), 13u);
  char buffer[8] = "keep";
  EXPECT_EQ(ExpandEnvironmentStringsA("%VD_HOME%", buffer, sizeof buffer), 13u);
  EXPECT_STREQ(buffer, "keep");
}

struct LocaleCase {
  const char* name;
  const char* setting;  // null: no setting
  LCID lcid;
};

class UserLocale : public testing::TestWithParam<LocaleCase> {};
void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.name; }

TEST_P(UserLocale, ComesFromTheUsersInternationalSettings) {
  const auto& c = GetParam();
  if (c.setting) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\International", 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "Locale", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.setting),
                             static_cast<DWORD>(std::strlen(c.setting) + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  EXPECT_EQ(GetUserDefaultLCID(), c.lcid);
  EXPECT_EQ(GetUserDefaultLangID(), static_cast<LANGID>(c.lcid));
  EXPECT_EQ(GetSystemDefaultLCID(), c.lcid);
}

INSTANTIATE_TEST_SUITE_P(Table, UserLocale,
                         testing::Values(LocaleCase{"NotSetIsUsEnglish", nullptr, 0x0409},
                                         LocaleCase{"Japanese", "00000411", 0x0411},
                                         LocaleCase{"LowerCaseHex", "0000040c", 0x040C},
                                         LocaleCase{"NotHexIsUsEnglish", "Japan", 0x0409}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
