#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "SccOptions.h"
#include "nt/ntregy.h"

namespace {

const char* const kSccParameters[] = {"GetEnabled",     "PopulateList",     "PromptActivity",       "coEclipsePtime",
                                      "ciEclipsePtime", "ciAllowIdentical", "ciVSNETAllowIdentical"};

enum class Stored { Absent, Number0, Number1, Text0, Text1, TextEmpty, TextX };

const char* Name(Stored s) {
  switch (s) {
    case Stored::Absent: return "Absent";
    case Stored::Number0: return "Number0";
    case Stored::Number1: return "Number1";
    case Stored::Text0: return "Text0";
    case Stored::Text1: return "Text1";
    case Stored::TextEmpty: return "TextEmpty";
    case Stored::TextX: return "TextX";
  }
  return "?";
}

void Store(const char* name, Stored s) {
  DWORD number = s == Stored::Number1 ? 1 : 0;
  const char* text = s == Stored::Text0 ? "0" : s == Stored::Text1 ? "1" : s == Stored::TextEmpty ? "" : "x";
  DWORD rc = 0;
  if (s == Stored::Absent) return;
  if (s == Stored::Number0 || s == Stored::Number1)
    rc = ntregy_set_app_param("SCC", name, NTREGY_PARAM_NUMBER, &number, sizeof number);
  else
    rc = ntregy_set_app_param("SCC", name, NTREGY_PARAM_TEXT, text, 0);
  ASSERT_EQ(rc, 0u) << name;
}

struct WordsCase {
  int mode;
  Stored stored;  // in every parameter of "SCC"
  unsigned checkout, checkin, add, uncheckout;
  // 1/0 for IsGetEnabled, IsPopulateList, IsPromptActivity, CoPreserveTime, CiPreserveTime,
  // AllowIdentical.
  const char* getters;
};
void PrintTo(const WordsCase& c, std::ostream* os) { *os << "mode " << c.mode << ", " << Name(c.stored); }

class OptionWords : public ::testing::TestWithParam<WordsCase> {};

// The common dialogs' preserve-time defaults are set to differ (check-out on, check-in off), so
// that each word shows which store its preserve-time bit came from.
TEST_P(OptionWords, FollowTheModeAndTheStoredValues) {
  const WordsCase& c = GetParam();
  CSccOptions options;
  ASSERT_TRUE(options.SetCheckoutPreserveTime(TRUE));
  ASSERT_TRUE(options.SetCheckinPreserveTime(FALSE));
  for (const char* name : kSccParameters) Store(name, c.stored);
  options.SetMode(c.mode);

  char got[32];
  std::snprintf(got, sizeof got, "%d%d%d%d%d%d", options.IsGetEnabled(), options.IsPopulateList(),
                options.IsPromptActivity(), options.CoPreserveTime(), options.CiPreserveTime(),
                options.AllowIdentical());
  EXPECT_STREQ(got, c.getters) << "getters: get, populate, prompt, co ptime, ci ptime, identical";
  EXPECT_EQ(options.CheckoutFlags(), c.checkout) << std::hex << options.CheckoutFlags();
  EXPECT_EQ(options.CheckinFlags(), c.checkin) << std::hex << options.CheckinFlags();
  EXPECT_EQ(options.AddFlags(), c.add) << std::hex << options.AddFlags();
  EXPECT_EQ(options.UncheckoutFlags(), c.uncheckout) << std::hex << options.UncheckoutFlags();
}

// Text parameters are judged by their first byte (a number's first byte is never "0"); number
// parameters by their four bytes (a text "0" is the byte 0x30, so on).
INSTANTIATE_TEST_SUITE_P(
    Table, OptionWords,
    ::testing::Values(
        WordsCase{0, Stored::Absent, 0x3002, 0x2000, 0x2000, 0x0800, "101100"},
        WordsCase{0, Stored::Number0, 0x3002, 0x2000, 0x2000, 0x0800, "110100"},
        WordsCase{0, Stored::Number1, 0x3002, 0x2008, 0x2000, 0x0800, "111101"},
        WordsCase{0, Stored::Text0, 0x3002, 0x2008, 0x2000, 0x0800, "001101"},
        WordsCase{0, Stored::Text1, 0x3002, 0x2008, 0x2000, 0x0800, "111101"},
        WordsCase{0, Stored::TextEmpty, 0x3002, 0x2000, 0x2000, 0x0800, "110100"},
        WordsCase{0, Stored::TextX, 0x3002, 0x2008, 0x2000, 0x0800, "111101"},
        WordsCase{1, Stored::Absent, 0x3002, 0x2008, 0x2000, 0x0800, "101101"},
        WordsCase{1, Stored::Number0, 0x3002, 0x2000, 0x2000, 0x0800, "110100"},
        WordsCase{1, Stored::Number1, 0x3002, 0x2008, 0x2000, 0x0800, "111101"},
        WordsCase{1, Stored::Text0, 0x3002, 0x2008, 0x2000, 0x0800, "001101"},
        WordsCase{1, Stored::Text1, 0x3002, 0x2008, 0x2000, 0x0800, "111101"},
        WordsCase{1, Stored::TextEmpty, 0x3002, 0x2000, 0x2000, 0x0800, "110100"},
        WordsCase{1, Stored::TextX, 0x3002, 0x2008, 0x2000, 0x0800, "111101"},
        WordsCase{16, Stored::Absent, 0x3002, 0x3000, 0x3000, 0x0800, "101110"},
        WordsCase{16, Stored::Number0, 0x2002, 0x2000, 0x2000, 0x0800, "110000"},
        WordsCase{16, Stored::Number1, 0x3002, 0x3008, 0x3000, 0x0800, "111111"},
        WordsCase{16, Stored::Text0, 0x3002, 0x3008, 0x3000, 0x0800, "001111"},
        WordsCase{16, Stored::Text1, 0x3002, 0x3008, 0x3000, 0x0800, "111111"},
        WordsCase{16, Stored::TextEmpty, 0x2002, 0x2000, 0x2000, 0x0800, "110000"},
        WordsCase{16, Stored::TextX, 0x3002, 0x3008, 0x3000, 0x0800, "111111"}),
    [](const ::testing::TestParamInfo<WordsCase>& info) {
      return "Mode" + std::to_string(info.param.mode) + "_" + Name(info.param.stored);
    });

// What a parameter of "SCC" holds now: "absent", "n<number>" or "t<text>".
std::string Held(const char* name) {
  char buffer[64] = {};
  DWORD type = 0;
  if (ntregy_get_app_param("SCC", name, sizeof buffer, buffer, &type) != 0) return "absent";
  if (type == NTREGY_PARAM_NUMBER) {
    DWORD n;
    std::memcpy(&n, buffer, sizeof n);
    return "n" + std::to_string(n);
  }
  return "t" + std::string(buffer);
}

struct WriteCase {
  const char* name;
  int mode;
  void (*write)(CSccOptions&);
  const char* parameter;  // of "SCC", or null when the write goes to the common dialogs' defaults
  const char* held;
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class OptionWrites : public ::testing::TestWithParam<WriteCase> {};

TEST_P(OptionWrites, GoToTheStoreOfTheMode) {
  const WriteCase& c = GetParam();
  CSccOptions options;
  options.SetMode(c.mode);
  CUserOptions defaults;
  const BOOL coBefore = defaults.CheckoutPreserveTime(), ciBefore = defaults.CheckinPreserveTime();
  c.write(options);
  for (const char* name : kSccParameters) {
    const std::string expected = c.parameter && std::strcmp(name, c.parameter) == 0 ? c.held : "absent";
    EXPECT_EQ(Held(name), expected) << name;
  }
  if (c.parameter) {
    EXPECT_EQ(defaults.CheckoutPreserveTime(), coBefore) << "the common dialogs' default changed";
    EXPECT_EQ(defaults.CheckinPreserveTime(), ciBefore) << "the common dialogs' default changed";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OptionWrites,
    ::testing::Values(
        WriteCase{"CoPreserveTimeEclipse", 16, [](CSccOptions& o) { o.SetCoPreserveTime(7); }, "coEclipsePtime", "n1"},
        WriteCase{"CiPreserveTimeEclipse", 16, [](CSccOptions& o) { o.SetCiPreserveTime(FALSE); }, "ciEclipsePtime",
                  "n0"},
        WriteCase{"CoPreserveTimeAny", 0, [](CSccOptions& o) { o.SetCoPreserveTime(TRUE); }, nullptr, ""},
        WriteCase{"AllowIdenticalVsNet", 1, [](CSccOptions& o) { o.SetAllowIdentical(TRUE); },
                  "ciVSNETAllowIdentical", "n1"},
        WriteCase{"AllowIdenticalEclipse", 16, [](CSccOptions& o) { o.SetAllowIdentical(TRUE); }, "ciAllowIdentical",
                  "n1"},
        WriteCase{"GetEnabledOff", 0, [](CSccOptions& o) { o.SetGetEnabled(FALSE); }, "GetEnabled", "t0"},
        WriteCase{"PopulateListOn", 1, [](CSccOptions& o) { o.SetPopulateList(2); }, "PopulateList", "t1"},
        WriteCase{"PromptActivityOn", 16, [](CSccOptions& o) { o.SetPromptActivity(-1); }, "PromptActivity", "n1"}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST(OptionSetters, CommonDialogDefaultsReachTheWords) {
  CSccOptions options;
  options.SetCheckoutModes(FALSE, TRUE, TRUE);
  options.SetCoPreserveTime(FALSE);
  options.SetCiPreserveTime(TRUE);
  options.SetUncheckoutKeep(FALSE);
  EXPECT_EQ(options.CheckoutFlags(), 0x6004u) << std::hex << options.CheckoutFlags();
  EXPECT_EQ(options.AddFlags(), 0x3000u) << "add follows the check-in preserve-time choice";
  EXPECT_EQ(options.CheckinFlags(), 0x3000u);
  EXPECT_EQ(options.UncheckoutFlags(), 0u) << "never 0x2000";
  options.SetUncheckoutKeep(5);
  EXPECT_EQ(options.UncheckoutFlags(), 0x0800u);
}

TEST(OptionSetters, TheProcessWideOptionsStartInModeZero) { EXPECT_EQ(g_Options.m_Mode, 0); }

}  // namespace
