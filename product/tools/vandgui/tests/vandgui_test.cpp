// The product's graphical tools: each records its call and says in one line what it would show.
#include <gtest/gtest.h>

#include <string>

#include "testsupport/programs.h"
#include "tooljournal/journal.h"
#include "vdstore/installation.h"

namespace {

TEST(GuiTools, EachSaysWhatItWouldShowAndRecordsTheCall) {
  vdstore::Result<vdstore::Installation> inst = vdstore::Installation::create();
  ASSERT_TRUE(inst.ok()) << inst.message();
  struct Case {
    const char* program;
    const char* recorded;
    const char* shows;
  } cases[] = {
      {"vandhistory", "vandhistory", "vandhistory: would show the history for M:\\dev\\a.c;"},
      {"vandvtree", "vandvtree", "vandvtree: would show the version tree for M:\\dev\\a.c;"},
      {"vandexplorer", "vandexplorer", "vandexplorer: would show the product's explorer for M:\\dev\\a.c;"},
      {"vandhelp", "help_start.topic.bat", "help_start.topic.bat: would show the product's help for M:\\dev\\a.c;"},
  };
  for (const Case& k : cases) {
    const testsupport::ProgramResult r = testsupport::run_build_program(k.program, {"M:\\dev\\a.c"});
    EXPECT_EQ(r.code, 0) << k.program << ": " << r.err;
    EXPECT_EQ(r.out.rfind(k.shows, 0), 0u) << r.out;
    EXPECT_NE(r.out.find("recorded in the tools journal " + tooljournal::journal_path(inst->home()) + "\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line: " << r.out;
    const std::vector<tooljournal::JournalEntry> journal = tooljournal::read_journal(inst->home());
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.back().tool, k.recorded);
    EXPECT_EQ(journal.back().args, std::vector<std::string>{"M:\\dev\\a.c"});
  }
}

}  // namespace
