// Command lines by the Windows C runtime's rules: splitting, quoting, and paths that cannot be
// quoted safely.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "win/machine.h"

namespace {

using Args = std::vector<std::string>;

std::string show(const Args& args) {
  std::string s;
  for (const auto& a : args) s += "[" + a + "]";
  return s;
}

struct SplitCase {
  const char* name;
  const char* line;
  Args args;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitCommandLine : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLine, GivesTheArgvOfTheRuntime) {
  const auto& c = GetParam();
  auto got = win::split_command_line(c.line);
  EXPECT_EQ(got, c.args) << "line <" << c.line << "> gave " << show(got) << ", wanted " << show(c.args);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitCommandLine,
    testing::Values(
        SplitCase{"BlanksAndTabsSeparate", "prog a\t\tb  c", {"prog", "a", "b", "c"}},
        SplitCase{"TrailingBlanksGiveNothing", "prog a  \t", {"prog", "a"}},
        SplitCase{"EmptyLineIsAnEmptyProgramName", "", {""}},
        SplitCase{"LeadingBlankGivesAnEmptyProgramName", " prog a", {"", "prog", "a"}},
        SplitCase{"QuotedProgramKeepsBlanks", "\"C:\\Program Files\\t.exe\" -a", {"C:\\Program Files\\t.exe", "-a"}},
        SplitCase{"UnquotedProgramEndsAtBlank", "C:\\Program Files\\t.exe", {"C:\\Program", "Files\\t.exe"}},
        SplitCase{"ProgramQuotesOnlySwitchBlanks", "\"a b\"c d", {"a bc", "d"}},
        SplitCase{"ProgramBackslashBeforeQuoteIsPlain", "\"C:\\dir\\\" x", {"C:\\dir\\", "x"}},
        SplitCase{"UnterminatedProgramQuote", "\"prog a", {"prog a"}},
        SplitCase{"QuotesGroup", "p \"a b\" c", {"p", "a b", "c"}},
        SplitCase{"QuotesInsideAWord", "p a\"b c\"d", {"p", "ab cd"}},
        SplitCase{"EmptyQuotedArgument", "p \"\" x", {"p", "", "x"}},
        SplitCase{"DoubledQuoteInsideQuotesIsLiteral", "p \"a\"\"b\"", {"p", "a\"b"}},
        SplitCase{"FourQuotesGiveOneQuote", "p \"\"\"\"", {"p", "\""}},
        SplitCase{"OddBackslashesEscapeTheQuote", "p a\\\\\\\"b", {"p", "a\\\"b"}},
        SplitCase{"EvenBackslashesThenDelimiter", "p a\\\\\\\\\"b c\"", {"p", "a\\\\b c"}},
        SplitCase{"BackslashesNotBeforeQuoteAreLiteral", "p a\\\\b\\c", {"p", "a\\\\b\\c"}},
        SplitCase{"TrailingBackslashUnquoted", "p C:\\dir\\", {"p", "C:\\dir\\"}},
        SplitCase{"QuotedTrailingBackslashEscapesTheQuote", "p \"C:\\dir\\\" x", {"p", "C:\\dir\" x"}},
        SplitCase{"QuotedDoubledTrailingBackslash", "p \"C:\\dir\\\\\" x", {"p", "C:\\dir\\", "x"}},
        SplitCase{"UnterminatedQuoteRunsToTheEnd", "p \"a  b", {"p", "a  b"}},
        SplitCase{"QuotedTab", "p \"a\tb\"", {"p", "a\tb"}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

struct RoundTripCase {
  const char* name;
  Args args;
  const char* line;  // the line build_command_line writes
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class CommandLineRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(CommandLineRoundTrip, BuildsALineThatSplitsBack) {
  const auto& c = GetParam();
  std::string line = win::build_command_line(c.args);
  EXPECT_EQ(line, c.line) << "for " << show(c.args);
  auto back = win::split_command_line(line);
  EXPECT_EQ(back, c.args) << "line <" << line << "> gave " << show(back);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineRoundTrip,
    testing::Values(
        RoundTripCase{"PlainWordsUnquoted", {"prog", "a", "b"}, "prog a b"},
        RoundTripCase{"Blank", {"prog", "a b"}, "prog \"a b\""},
        RoundTripCase{"Tab", {"prog", "a\tb"}, "prog \"a\tb\""},
        RoundTripCase{"EmptyArguments", {"prog", "", "", "x"}, "prog \"\" \"\" x"},
        RoundTripCase{"Quote", {"prog", "a\"b"}, "prog \"a\\\"b\""},
        RoundTripCase{"LoneQuote", {"prog", "\""}, "prog \"\\\"\""},
        RoundTripCase{"AlreadyQuotedText", {"prog", "\"x\""}, "prog \"\\\"x\\\"\""},
        RoundTripCase{"BackslashesBeforeQuote", {"prog", "a\\\\\"b"}, "prog \"a\\\\\\\\\\\"b\""},
        RoundTripCase{"TrailingBackslashNeedsNoQuotes", {"prog", "C:\\dir\\"}, "prog C:\\dir\\"},
        RoundTripCase{"TrailingBackslashWithBlank", {"prog", "C:\\My Dir\\"}, "prog \"C:\\My Dir\\\\\""},
        RoundTripCase{"TrailingBackslashesWithBlank", {"prog", "a b\\\\"}, "prog \"a b\\\\\\\\\""},
        RoundTripCase{"InnerBackslashesStay", {"prog", "\\\\srv\\sh are\\a"}, "prog \"\\\\srv\\sh are\\a\""},
        RoundTripCase{"ProgramWithBlank", {"C:\\Program Files\\t.exe", "x"}, "\"C:\\Program Files\\t.exe\" x"},
        RoundTripCase{"ProgramTrailingBackslashNotDoubled", {"C:\\a b\\", "x"}, "\"C:\\a b\\\" x"},
        RoundTripCase{"EmptyProgram", {"", "a"}, "\"\" a"},
        RoundTripCase{"Utf8", {"prog", "Grüße ✓"}, "prog \"Grüße ✓\""}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

TEST(CommandLine, ProgramNameWithAQuoteCannotBeWritten) {
  EXPECT_EQ(win::build_command_line({"a\"b", "x"}), "") << "a quote in the program name has no spelling";
}

TEST(QuotePath, QuotesAndDoublesTrailingBackslashes) {
  struct Case {
    const char* path;
    const char* quoted;
  };
  for (const Case& c : {Case{"C:\\My Dir\\a.c", "\"C:\\My Dir\\a.c\""}, Case{"C:\\dir\\", "\"C:\\dir\\\\\""},
                        Case{"\\\\srv\\share", "\"\\\\srv\\share\""}, Case{"", "\"\""}}) {
    auto q = win::quote_path(c.path);
    ASSERT_TRUE(q.has_value()) << "refused " << c.path;
    EXPECT_EQ(*q, c.quoted);
    EXPECT_EQ(win::split_command_line("tool " + *q), (Args{"tool", c.path})) << "does not split back: " << *q;
  }
}

TEST(QuotePath, RefusesQuotesAndControlCharacters) {
  for (const char* path : {"C:\\a\"b", "\"C:\\quoted\"", "C:\\a\nb", "C:\\a\tb", "C:\\a\rb", "C:\\a\x7f"}) {
    EXPECT_FALSE(win::quote_path(path).has_value()) << "passed on an unsafe path: " << path;
  }
}

}  // namespace
