#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ks/clp.h"
#include "win/machine.h"

namespace {

std::vector<std::string> split(const char* line) {
  clp_hdl* h = clp_create_hdl_using_string(line, "", 0);
  EXPECT_NE(h, nullptr) << line;
  std::vector<std::string> out;
  std::vector<char*> texts;
  char* arg = nullptr;
  while (h && clp_get_next_arg(h, &arg) == 0) {
    out.emplace_back(arg);
    texts.push_back(arg);
  }
  EXPECT_EQ(arg, nullptr) << "the end yields no argument";
  // Every text handed out is still intact until the splitter goes.
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(out[i], texts[i]) << line;
  clp_destroy_hdl(&h);
  EXPECT_EQ(h, nullptr);
  return out;
}

struct Case {
  const char* name;
  const char* line;
  std::vector<std::string> args;
};

class SplitterTable : public testing::TestWithParam<Case> {};

TEST_P(SplitterTable, SplitsLineIntoArguments) {
  EXPECT_EQ(split(GetParam().line), GetParam().args) << "line: [" << GetParam().line << "]";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SplitterTable,
    testing::Values(
        Case{"Empty", "", {}},
        Case{"OnlyBlanks", "  \t ", {}},
        Case{"BlanksSeparate", "co  -nc\tfile.c", {"co", "-nc", "file.c"}},
        Case{"LeadingAndTrailingBlanks", "   ls a   ", {"ls", "a"}},
        Case{"QuotesGroupBlanks", "ls \"C:\\My Proj\\a.c\" b", {"ls", "C:\\My Proj\\a.c", "b"}},
        Case{"QuotedAndPlainPartsJoin", "a\"b c\"d", {"ab cd"}},
        Case{"EmptyQuotedArgument", "mkelem -c \"\" x", {"mkelem", "-c", "", "x"}},
        Case{"EmptyQuotedArgumentAtEnd", "a \"\"", {"a", ""}},
        Case{"CaretQuoteIsLiteral", "mkattr PBL ^\"lib\\\\a.pbl^\" x@@",
             {"mkattr", "PBL", "\"lib\\\\a.pbl\"", "x@@"}},
        Case{"CaretQuoteInsideQuotes", "\"say ^\"hi^\" now\"", {"say \"hi\" now"}},
        Case{"CaretCaretIsOneCaret", "a^^b", {"a^b"}},
        Case{"LoneCaretStays", "a^b ^", {"a^b", "^"}},
        Case{"TrailingBackslashKept", "\"C:\\dir\\\" next", {"C:\\dir\\", "next"}},
        Case{"UnterminatedQuoteRunsToEnd", "co \"C:\\a b  ", {"co", "C:\\a b  "}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Splitter, RefusesReservedArgumentsAndNullLine) {
  EXPECT_EQ(clp_create_hdl_using_string(nullptr, "", 0), nullptr);
  EXPECT_EQ(clp_create_hdl_using_string("a", ",", 0), nullptr);
  EXPECT_EQ(clp_create_hdl_using_string("a", "", 1), nullptr);
  clp_destroy_hdl(nullptr);  // harmless
}

TEST(Splitter, KeepsReportingEndAfterLastArgument) {
  clp_hdl* h = clp_create_hdl_using_string("one", "", 0);
  char* arg = nullptr;
  ASSERT_EQ(clp_get_next_arg(h, &arg), 0);
  EXPECT_NE(clp_get_next_arg(h, &arg), 0);
  EXPECT_NE(clp_get_next_arg(h, &arg), 0);
  clp_destroy_hdl(&h);
}

TEST(UsageNote, IsRecordedInCallJournal) {
  const std::string longCall(300, 'x');
  win::clear_recorded_calls();
  EXPECT_EQ(clp_collectdatas("VC++ integration", "view_get_xstat()"), 0);
  EXPECT_EQ(clp_collectdatas("VC++ integration", longCall.c_str()), 0);
  EXPECT_EQ(clp_collectdatas(nullptr, nullptr), 0);
  EXPECT_EQ(win::recorded_calls(),
            (std::vector<std::string>{"clp_collectdatas(VC++ integration, view_get_xstat())",
                                      "clp_collectdatas(VC++ integration, " + longCall + ")",
                                      "clp_collectdatas(, )"}));
}

}  // namespace
