// How the hosts read their commands: typed lines, the COM hosts' command lines checked whole, and
// the host programs' exit statuses for good, failing and wrong commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostsupport/commandline.h"
#include "testsupport/programs.h"

namespace {

using hostsupport::TextTail;

struct ArgsCase {
  const char* rest;
  int plain;
  TextTail tail;
  std::vector<std::string> args;  // expected, when it fits
  const char* error;              // the start of the reason, when it does not
};

TEST(TypedLines, TheLastTextArgumentTakesTheRestOfTheLine) {
  const ArgsCase cases[] = {
      {"changed from the IDE", 0, TextTail::Required, {"changed from the IDE"}, nullptr},
      {"M:\\dev\\src\\my dir  ", 0, TextTail::Required, {"M:\\dev\\src\\my dir"}, nullptr},
      {"\"M:\\dev\\src\\my dir\"", 0, TextTail::Required, {"M:\\dev\\src\\my dir"}, nullptr},
      {"\"\"", 0, TextTail::Required, {""}, nullptr},
      {"M:\\dev ls -l \"my dir\"", 1, TextTail::Required, {"M:\\dev", "ls -l \"my dir\""}, nullptr},
      {"\"M:\\my dev\" ls", 1, TextTail::Required, {"M:\\my dev", "ls"}, nullptr},
      {"", 0, TextTail::Optional, {}, nullptr},
      {"Tolvar Checkbench", 0, TextTail::Optional, {"Tolvar Checkbench"}, nullptr},
      {"0x1000", 1, TextTail::None, {"0x1000"}, nullptr},
      {"", 0, TextTail::None, {}, nullptr},
      {"extra", 0, TextTail::None, {}, "too many arguments"},
      {"1 2", 1, TextTail::None, {}, "too many arguments"},
      {"", 0, TextTail::Required, {}, "missing argument"},
      {"M:\\dev", 1, TextTail::Required, {}, "missing argument"},
      {"\"M:\\dev", 0, TextTail::Required, {}, "a double quote is not closed"},
      {"\"M:\\dev ls", 1, TextTail::Required, {}, "a double quote is not closed"},
  };
  for (const ArgsCase& k : cases) {
    std::vector<std::string> args;
    std::string error;
    const bool ok = hostsupport::take_arguments(k.rest, k.plain, k.tail, args, error);
    if (k.error) {
      EXPECT_FALSE(ok) << "[" << k.rest << "] was taken";
      EXPECT_EQ(error.rfind(k.error, 0), 0u) << "[" << k.rest << "]: " << error;
    } else {
      EXPECT_TRUE(ok) << "[" << k.rest << "]: " << error;
      EXPECT_EQ(args, k.args) << "[" << k.rest << "]";
    }
  }
}

TEST(TypedLines, WordsAreSplitAtBlanksWithQuotesGrouping) {
  std::vector<std::string> words;
  std::string error;
  ASSERT_TRUE(hostsupport::split_words("  open \"M:\\a b\"c  d ", words, error));
  EXPECT_EQ(words, (std::vector<std::string>{"open", "M:\\a bc", "d"}));
  EXPECT_FALSE(hostsupport::split_words("open \"M:\\a", words, error));
  std::string command, rest;
  ASSERT_TRUE(hostsupport::split_command("comment  changed from the IDE", command, rest, error));
  EXPECT_EQ(command, "comment");
  EXPECT_EQ(rest, "changed from the IDE");
}

const std::vector<hostsupport::CommandShape> kShapes = {
    {"open", 0, TextTail::Required}, {"rename", 1, TextTail::Required}, {"init", 0, TextTail::Optional}, {"close"}};

TEST(CommandLines, EveryCommandIsCheckedBeforeAnyIsPlanned) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::vector<std::string>> plan;  // each command: its name, then its arguments
    const char* error;
  } cases[] = {
      {{}, {}, nullptr},
      {{"open", "C:\\my dir\\a.doc", "close"}, {{"open", "C:\\my dir\\a.doc"}, {"close"}}, nullptr},
      {{"rename", "a", "b c"}, {{"rename", "a", "b c"}}, nullptr},
      {{"open", ""}, {{"open", ""}}, nullptr},
      // An optional tail takes the next word unless it is a command.
      {{"init", "close"}, {{"init"}, {"close"}}, nullptr},
      {{"init", "me", "close"}, {{"init", "me"}, {"close"}}, nullptr},
      {{"close", "bogus"}, {}, "unknown command: bogus"},
      {{"close", "open"}, {}, "open: missing argument"},
      {{"rename", "a"}, {}, "rename: missing argument"},
  };
  for (const Case& k : cases) {
    std::vector<hostsupport::PlannedCommand> plan;
    std::string error;
    const bool ok = hostsupport::plan_words(k.words, kShapes, plan, error);
    const std::string line = ::testing::PrintToString(k.words);
    if (k.error) {
      EXPECT_FALSE(ok) << line << " was planned";
      EXPECT_EQ(error.rfind(k.error, 0), 0u) << line << ": " << error;
      continue;
    }
    ASSERT_TRUE(ok) << line << ": " << error;
    std::vector<std::vector<std::string>> got;
    for (const auto& p : plan) {
      got.push_back({p.name});
      got.back().insert(got.back().end(), p.args.begin(), p.args.end());
    }
    EXPECT_EQ(got, k.plan) << line;
  }
}

TEST(CommandLines, ATypedLineIsRefusedWithItsReason) {
  struct Case {
    const char* line;
    std::vector<std::string> planned;  // name, then arguments
    const char* error;
  } cases[] = {
      {"   ", {""}, nullptr},
      {"open C:\\my dir\\a.doc  ", {"open", "C:\\my dir\\a.doc"}, nullptr},
      {"open \"\"", {"open", ""}, nullptr},
      {"rename \"a b\" c d", {"rename", "a b", "c d"}, nullptr},
      {"bogus x", {}, "unknown command: bogus"},
      {"close now", {}, "close: too many arguments"},
      {"open", {}, "open: missing argument"},
      {"open \"C:\\a", {}, "open: a double quote is not closed"},
      {"\"open", {}, "a double quote is not closed"},
  };
  for (const Case& k : cases) {
    hostsupport::PlannedCommand p;
    std::string error;
    const bool ok = hostsupport::plan_line(k.line, kShapes, p, error);
    if (k.error) {
      EXPECT_FALSE(ok) << "[" << k.line << "] was planned";
      EXPECT_EQ(error.rfind(k.error, 0), 0u) << "[" << k.line << "]: " << error;
      continue;
    }
    ASSERT_TRUE(ok) << "[" << k.line << "]: " << error;
    std::vector<std::string> got{p.name};
    got.insert(got.end(), p.args.begin(), p.args.end());
    EXPECT_EQ(got, k.planned) << "[" << k.line << "]";
  }
}

// The COM host programs: 0 when every command did its work, 1 when one failed or a typed line was
// refused, 2 for a wrong command line, which runs nothing.
TEST(HostPrograms, TheExitStatusSaysWhetherTheCommandsDidTheirWork) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* input;  // typed at the prompt; null: nothing (the input is empty)
    int code;
    const char* says;  // in the output (stdout and stderr), or null
  } cases[] = {
      {"officehost", {"word", "new", "edit", "some text", "caption"}, nullptr, 0, "caption: Document1"},
      {"officehost", {"excel", "--scripted", "new", "quit", "close"}, nullptr, 0, "> quit"},
      {"officehost", {"word", "open", "C:\\nothere.doc"}, nullptr, 1, "[host] open failed"},
      {"officehost", {"word", "click", "Nothing"}, nullptr, 1, "[host] click failed"},
      {"officehost", {"powerpoint", "edit", "text"}, nullptr, 1, "edit failed: there is no document"},
      {"officehost", {"word", "unload", "No.Such"}, nullptr, 1, "[host] unload failed"},
      {"officehost", {"word", "bogus"}, nullptr, 2, "officehost: unknown command: bogus"},
      {"officehost", {"word", "new", "open"}, nullptr, 2, "officehost: open: missing argument"},
      {"officehost", {"word", "new", "--answer"}, nullptr, 2, "officehost: --answer needs a value"},
      {"officehost", {"word", "--answers", "ok"}, nullptr, 2, "officehost: unknown option: --answers"},
      {"officehost", {"notepad"}, nullptr, 2, "usage: officehost"},
      {"officehost", {}, nullptr, 2, "usage: officehost"},
      {"officehost", {"word"}, "new\ncaption\nquit\nbogus\n", 0, "caption: Document1"},
      {"officehost", {"word"}, "new\nbogus\n", 1, "refused: unknown command: bogus"},
      {"officehost", {"word"}, "close now\n", 1, "refused: close: too many arguments"},
      {"officehost", {"word"}, "open \"C:\\a\n", 1, "refused: open: a double quote is not closed"},
      {"officehost", {"word"}, "save\n", 1, "[host] save failed"},
      {"officehost", {"register", "Z:\\nothere\\lib.so"}, nullptr, 1, "officehost: cannot load"},
      {"vbide", {"vb", "--scripted", "component", "", "lastpath", "C:\\p", "bars"}, nullptr, 0, "bar Tools"},
      {"vbide", {"vs", "project", "J", "java", "item", "J", "C:\\j\\A.java", "select", "J", "-"}, nullptr, 0, nullptr},
      {"vbide", {"vs", "select", "X", "-"}, nullptr, 1, "[host] select failed: There is no project X."},
      {"vbide", {"vb", "button", "Nothing"}, nullptr, 1, "[host] button failed: There is no command Nothing."},
      {"vbide", {"vb", "load", "No.Such"}, nullptr, 1, "[host] load failed"},
      {"vbide", {"vs", "component", "C:\\a.frm"}, nullptr, 2, "vbide: unknown command: component"},
      {"vbide", {"vb", "solution", "C:\\a.sln"}, nullptr, 2, "vbide: unknown command: solution"},
      {"vbide", {"vs", "item", "J"}, nullptr, 2, "vbide: item: missing argument"},
      {"vbide", {"vb", "--answer"}, nullptr, 2, "vbide: --answer needs a value"},
      {"vbide", {"vb", "-x"}, nullptr, 2, "vbide: unknown command: -x"},
      {"vbide", {"basic"}, nullptr, 2, "usage: vbide"},
      {"vbide", {"vs"}, "project \"My J\" java\nselect \"My J\" -\n", 0, nullptr},
      {"vbide", {"vb"}, "component \"\"\nmenu Nothing\n", 1, "[host] menu failed"},
      {"vbide", {"vs"}, "unselect now\n", 1, "refused: unselect: too many arguments"},
      {"vbide", {"addin", "a\\b"}, nullptr, 1, "vbide: cannot write the add-in entry"},
  };
  for (const Case& k : cases) {
    const testsupport::ProgramResult r = k.input ? testsupport::run_build_program_with_input(k.program, k.args, k.input)
                                                 : testsupport::run_build_program(k.program, k.args);
    const std::string line = k.program + (" " + ::testing::PrintToString(k.args)) + (k.input ? " typed " : "") +
                             (k.input ? k.input : "");
    EXPECT_EQ(r.code, k.code) << line << "\n" << r.out << r.err;
    if (k.says) {
      EXPECT_NE((r.out + r.err).find(k.says), std::string::npos) << line << "\n" << r.out << r.err;
    }
    // A wrong command line runs nothing: the host neither starts nor shows a command.
    if (k.code == 2) {
      EXPECT_EQ(r.out, "") << line;
    }
  }
}

}  // namespace
