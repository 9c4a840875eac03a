#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdsyn_fixture.h"
#include "ks/clp.h"
#include "tooljournal/journal.h"

namespace cmdsyn_test {
namespace {

enum class Via { Engine, Tool };
void PrintTo(Via v, std::ostream* os) { *os << (v == Via::Engine ? "in process" : "vandtool"); }

Outcome run_via(Via via, const std::vector<std::string>& args) {
  return via == Via::Engine ? run_engine(args) : run_tool(args);
}

std::string joined(const std::vector<std::string>& args) { return win::build_command_line(args); }

// The arguments of a command text as the in-process runner splits it.
std::vector<std::string> split_like_runner(const std::string& line) {
  std::vector<std::string> args;
  clp_hdl* h = clp_create_hdl_using_string(line.c_str(), "", 0);
  char* arg = nullptr;
  while (h && clp_get_next_arg(h, &arg) == 0) args.emplace_back(arg);
  clp_destroy_hdl(&h);
  return args;
}

// ---- One scenario, in process and through vandtool. ----

class Scenario : public EngineTest, public ::testing::WithParamInterface<Via> {};

TEST_P(Scenario, MakeElementCheckOutChangeCheckInThenListingsAgree) {
  const Via via = GetParam();
  const std::string file = std::string(kDir) + "\\new.c";
  auto ok = [&](const std::vector<std::string>& args) {
    Outcome r = run_via(via, args);
    EXPECT_EQ(r.rc, 0) << joined(args) << "\n" << r;
    EXPECT_EQ(r.err, "") << joined(args);
    return r;
  };
  ok({"checkout", "-nc", kDir});
  ASSERT_TRUE(win::write_file(file.c_str(), "one\n"));
  EXPECT_EQ(ok({"mkelem", "-c", "new file", file}).out,
            "Created element \"" + file + "\" (type \"text_file\").\nChecked out \"" + file +
                "\" from version \"\\main\\0\".\n");
  EXPECT_EQ(ok({"checkin", "-nc", file}).out, "Checked in \"" + file + "\" version \"\\main\\1\".\n");
  ok({"ci", "-nc", kDir});
  EXPECT_EQ(ok({"co", "-c", "second", file}).out, "Checked out \"" + file + "\" from version \"\\main\\1\".\n");
  ASSERT_TRUE(win::write_file(file.c_str(), "one\ntwo\n"));
  Outcome quick = run_via(via, {"diff", "-options", "-status_only", "-predecessor", file});
  EXPECT_EQ(quick.rc, 1) << "a changed check-out differs from its predecessor\n" << quick;
  EXPECT_EQ(quick.out + quick.err, "") << "a status-only comparison prints nothing";
  EXPECT_EQ(ok({"ci", "-c", "second edit", file}).out, "Checked in \"" + file + "\" version \"\\main\\2\".\n");

  vdstore::PathInfo info = describe(file);
  EXPECT_TRUE(info.element && !info.checked_out) << "checked in";
  EXPECT_EQ(info.version.text(), "\\main\\2");
  vdstore::Result<std::string> v2 = store->read_version(file, {"main", 2});
  ASSERT_TRUE(v2.ok()) << v2.message();
  EXPECT_EQ(*v2, "one\ntwo\n");

  Outcome history = ok({"lshistory", file});
  EXPECT_NE(history.out.find("create version \"" + file + "@@\\main\\2\"\n  \"second edit\"\n"), std::string::npos)
      << history.out;
  EXPECT_EQ(ok({"ls", "-short", file}).out, file + "@@\\main\\2\n");

  // Whichever way it was made, the engine and the tool list it alike.
  for (const std::vector<std::string>& listing :
       std::vector<std::vector<std::string>>{{"ls", file},
                                             {"ls", "-long", kDir},
                                             {"lshistory", file},
                                             {"lsvtree", "-all", "-short", file},
                                             {"describe", file},
                                             {"describe", "-short", file + "@@"}}) {
    Outcome engine = run_engine(listing), tool = run_tool(listing);
    EXPECT_EQ(engine.rc, 0) << joined(listing) << "\n" << engine;
    EXPECT_EQ(tool.rc, 0) << joined(listing) << "\n" << tool;
    EXPECT_EQ(engine.out, tool.out) << joined(listing);
    EXPECT_FALSE(engine.out.empty()) << joined(listing);
  }
}

INSTANTIATE_TEST_SUITE_P(Runners, Scenario, ::testing::Values(Via::Engine, Via::Tool),
                         [](const ::testing::TestParamInfo<Via>& i) {
                           return i.param == Via::Engine ? std::string("InProcess") : std::string("Vandtool");
                         });

// ---- diff ----

struct DiffCase {
  const char* name;
  bool check_out;
  const char* new_content;  // written to a.c when not null
  const char* path;         // null: a.c
  int expected;
};

void PrintTo(const DiffCase& c, std::ostream* os) { *os << c.name; }

class QuickDiff : public EngineTest, public ::testing::WithParamInterface<DiffCase> {};

TEST_P(QuickDiff, StatusOnlyExitCodeTellsSameDifferentOrFailed) {
  const DiffCase& c = GetParam();
  if (c.check_out) {
    ASSERT_TRUE(store->checkout(kFileA, {}).ok());
  }
  if (c.new_content) {
    ASSERT_TRUE(win::write_file(kFileA, c.new_content));
  }
  const std::string path = c.path ? c.path : kFileA;
  if (c.path) {
    ASSERT_TRUE(win::write_file(c.path, "private\n"));
  }
  for (Via via : {Via::Engine, Via::Tool}) {
    Outcome r = run_via(via, {"diff", "-options", "-status_only", "-predecessor", path});
    EXPECT_EQ(r.rc, c.expected) << (via == Via::Engine ? "in process" : "vandtool") << "\n" << r;
    EXPECT_EQ(r.out, "") << "nothing on normal output";
    Outcome plain = run_via(via, {"diff", "-status_only", "-pred", path});
    EXPECT_EQ(plain.rc, c.expected) << "-status_only given directly\n" << plain;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuickDiff,
    ::testing::Values(DiffCase{"ChangedCheckout", true, "alpha\nmore\n", nullptr, 1},
                      DiffCase{"UnchangedCheckout", true, nullptr, nullptr, 0},
                      DiffCase{"CheckedInVersionAgainstEmptyFirst", false, nullptr, nullptr, 1},
                      DiffCase{"ViewPrivateFileCannotBeCompared", false, nullptr, "M:\\dev\\src\\dir\\p.c", 2},
                      DiffCase{"OutsideAnyViewCannotBeCompared", false, nullptr, "C:\\elsewhere.c", 2}),
    [](const ::testing::TestParamInfo<DiffCase>& i) { return std::string(i.param.name); });

TEST_F(EngineTest, TextDiffListsChangedLinesAndGraphicalDiffIsJournaled) {
  ASSERT_TRUE(store->checkout(kFileA, {}).ok());
  ASSERT_TRUE(win::write_file(kFileA, "alpha\nmore\n"));
  Outcome text = run_engine({"diff", "-pred", kFileA});
  EXPECT_EQ(text.rc, 1) << text;
  EXPECT_NE(text.out.find("<<< file 1: " + std::string(kFileA) + "@@\\main\\1\n>>> file 2: " + kFileA + "\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("1a2\n> more\n"), std::string::npos) << text.out;

  Outcome same = run_engine({"diff", std::string(kFileA) + "@@\\main\\1", std::string(kFileB) + "@@\\main\\1"});
  EXPECT_EQ(same.rc, 1) << "alpha and beta differ\n" << same;
  EXPECT_NE(same.out.find("1c1\n< alpha\n---\n> beta\n"), std::string::npos) << same.out;

  Outcome graphical = run_engine({"diff", "-pred", "-g", kFileA});
  EXPECT_EQ(graphical.rc, 0) << graphical;
  std::vector<tooljournal::JournalEntry> journal = tooljournal::read_journal(home);
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].tool, "vanddiff");
  EXPECT_EQ(journal[0].args, (std::vector<std::string>{std::string(kFileA) + "@@\\main\\1", kFileA}));
}

// ---- lsvtree ----

TEST_F(EngineTest, VersionTreeListsBranchBeforeVersionsWithCrLfAndCheckedOutLast) {
  ASSERT_TRUE(store->checkout(kFileA, {}).ok());
  ASSERT_TRUE(win::write_file(kFileA, "alpha 2\n"));
  ASSERT_TRUE(store->checkin(kFileA, {}).ok());
  ASSERT_TRUE(store->checkout(kFileA, {}).ok());
  const std::string a = kFileA;
  Outcome r = run_engine({"lsvtree", "-all", "-short", a});
  EXPECT_EQ(r.rc, 0) << r;
  EXPECT_EQ(r.out, a + "@@\\main\r\n" + a + "@@\\main\\0\r\n" + a + "@@\\main\\1\r\n" + a + "@@\\main\\2\r\n" + a +
                       "@@\\main\\CHECKEDOUT\r\n");
  Outcome tool = run_tool({"lsvtree", "-all", "-short", a});
  EXPECT_EQ(tool.out, r.out) << "vandtool passes the CR LF line ends on";

  Outcome long_form = run_engine({"lsvtree", a});
  EXPECT_NE(long_form.out.find(a + "@@\\main\\CHECKEDOUT view \"dev\"\r\n"), std::string::npos) << long_form.out;

  Outcome none = run_engine({"lsvtree", "-short", "M:\\dev\\src\\dir\\none.c"});
  EXPECT_EQ(none.rc, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err.rfind("Error: ", 0), 0u) << none.err;
}

// ---- ls ----

TEST_F(EngineTest, ListingLinesShowVersionRuleCheckOutAndPrivateFiles) {
  const std::string a = kFileA, b = kFileB, p = "M:\\dev\\src\\dir\\p.c";
  ASSERT_TRUE(store->checkout(kFileB, {}).ok());
  ASSERT_TRUE(win::write_file(p.c_str(), "mine\n"));
  EXPECT_EQ(run_engine({"ls", "-short", a, b, p}).out,
            a + "@@\\main\\1\n" + b + "@@\\main\\CHECKEDOUT\n" + p + "\n");
  Outcome normal = run_engine({"ls", a, b});
  EXPECT_EQ(normal.out, a + "@@\\main\\1  Rule: \\main\\LATEST\n" + b +
                            "@@\\main\\CHECKEDOUT from \\main\\1  Rule: CHECKEDOUT\n")
      << "the lines of the shared listing library";
  EXPECT_EQ(run_engine({"ls", "-long", p}).out, "view private object    " + p + "\n");
  EXPECT_EQ(run_engine({"ls", "-short", kDir}).out, a + "@@\\main\\1\n" + b + "@@\\main\\CHECKEDOUT\n" + p + "\n")
      << "a directory lists its entries";
  EXPECT_EQ(run_engine({"ls", "-short", "-directory", kDir}).out, std::string(kDir) + "@@\\main\\1\n");

  Outcome outside = run_engine({"ls", "-short", "C:\\"});
  EXPECT_EQ(outside.rc, 1) << "a path in no view cannot be listed";
  EXPECT_EQ(outside.err, "Error: \"C:\\\" is not in a view\n");
  Outcome missing = run_engine({"ls", "M:\\dev\\src\\dir\\none.c"});
  EXPECT_EQ(missing.rc, 1);
  EXPECT_NE(missing.err.find("does not exist"), std::string::npos) << missing.err;
}

TEST_F(EngineTest, SnapshotListingShowsHijackedCopyAndUpdateWithNulLogLoadsNewFiles) {
  const std::string snap_a = std::string(kSnapRoot) + "\\src\\dir\\a.c";
  Outcome first = run_engine({"update", "-log", "NUL", kSnapRoot});
  EXPECT_EQ(first.rc, 0) << first;
  ASSERT_EQ(read_win(snap_a), "alpha\n");

  ASSERT_TRUE(store->add_files("src", {{"dir\\late.c", "late\n"}}).ok());
  Outcome tool = run_tool({"update", "-log", "NUL", kSnapRoot});
  EXPECT_EQ(tool.rc, 0) << "NUL takes the log\n" << tool;
  EXPECT_EQ(read_win(std::string(kSnapRoot) + "\\src\\dir\\late.c"), "late\n");
  EXPECT_NE(tool.out.find("Done updating \"" + std::string(kSnapRoot) + "\".\n"), std::string::npos) << tool.out;

  const std::string log = "C:\\update.log";
  ASSERT_TRUE(store->add_files("src", {{"dir\\later.c", "later\n"}}).ok());
  EXPECT_EQ(run_engine({"update", "-log", log, kSnapRoot}).rc, 0);
  EXPECT_NE(read_win(log).find("Done updating"), std::string::npos) << "a named log receives the report";

  SetFileAttributesA(snap_a.c_str(), FILE_ATTRIBUTE_NORMAL);
  ASSERT_TRUE(win::write_file(snap_a.c_str(), "changed by hand\n"));
  Outcome ls = run_engine({"ls", snap_a});
  EXPECT_NE(ls.out.find(snap_a + "@@\\main\\1 [hijacked]"), std::string::npos) << ls.out;
}

// ---- rmname, mv ----

TEST_F(EngineTest, RemoveNameAndMoveChangeTheCheckedOutDirectory) {
  const std::string c = "M:\\dev\\src\\dir\\c.c";
  ASSERT_EQ(run_engine({"co", "-nc", kDir}).rc, 0);
  Outcome rm = run_engine({"rmname", "-nc", kFileB});
  EXPECT_EQ(rm.rc, 0) << rm;
  EXPECT_EQ(rm.out, "Removed \"" + std::string(kFileB) + "\".\n");
  Outcome mv = run_tool({"mv", kFileA, c});
  EXPECT_EQ(mv.rc, 0) << mv;
  EXPECT_EQ(mv.out, "Moved \"" + std::string(kFileA) + "\" to \"" + c + "\".\n");
  ASSERT_EQ(run_engine({"ci", "-nc", kDir}).rc, 0);
  EXPECT_TRUE(describe(c).element);
  EXPECT_EQ(read_win(c), "alpha\n");
  EXPECT_FALSE(describe(kFileA).element);
  EXPECT_FALSE(describe(kFileB).element);

  Outcome again = run_engine({"rmname", "-c", "gone", kFileB});
  EXPECT_EQ(again.rc, 1) << "no such element any more";
  EXPECT_EQ(again.err.rfind("Error: ", 0), 0u) << again.err;
  Outcome parent_in = run_engine({"mv", c, "M:\\dev\\src\\dir\\d.c"});
  EXPECT_EQ(parent_in.rc, 1) << "the directory is checked in again";
  EXPECT_NE(parent_in.err.find("must be checked out"), std::string::npos) << parent_in.err;
}

TEST_F(EngineTest, FailedOperationsPrintTheStoreMessageAndFail) {
  ASSERT_EQ(run_engine({"co", "-nc", kFileA}).rc, 0);
  Outcome twice = run_engine({"co", "-nc", kFileA});
  EXPECT_EQ(twice.rc, 1);
  EXPECT_EQ(twice.err, "Error: " + std::string(kFileA) + " is already checked out in view dev\n");
  Outcome identical = run_engine({"ci", "-nc", kFileA});
  EXPECT_EQ(identical.rc, 1) << "identical to its predecessor without -identical";
  EXPECT_TRUE(describe(kFileA).checked_out) << "a refused check-in keeps the check-out";
  EXPECT_EQ(run_engine({"ci", "-nc", "-identical", kFileA}).rc, 0);
}

TEST_F(EngineTest, UncheckoutKeepsTheEditsUnlessToldToRemoveThem) {
  ASSERT_TRUE(store->checkout(kFileA, {}).ok());
  ASSERT_TRUE(win::write_file(kFileA, "edited\n"));
  Outcome r = run_engine({"unco", kFileA});
  EXPECT_EQ(r.rc, 0) << r;
  EXPECT_EQ(r.out, "Private version of \"" + std::string(kFileA) + "\" saved in \"" + kFileA +
                       ".keep\".\nCheckout cancelled for \"" + kFileA + "\".\n");
  EXPECT_EQ(read_win(std::string(kFileA) + ".keep"), "edited\n");
  EXPECT_EQ(read_win(kFileA), "alpha\n");

  ASSERT_TRUE(store->checkout(kFileB, {}).ok());
  ASSERT_TRUE(win::write_file(kFileB, "dropped\n"));
  EXPECT_EQ(run_engine({"unco", "-rm", kFileB}).out, "Checkout cancelled for \"" + std::string(kFileB) + "\".\n");
  EXPECT_EQ(read_win(std::string(kFileB) + ".keep"), "<unreadable>");
}

// ---- attributes, as the PowerBuilder server sends them through the runner's splitter ----

TEST_F(EngineTest, AttributeCommandsTakeCaretQuotedStringValues) {
  ASSERT_TRUE(SetCurrentDirectoryA(kDir));
  Outcome t1 = run_engine(split_like_runner("mkattype -c \"Library containing the object\" PBL"));
  EXPECT_EQ(t1.rc, 0) << t1;
  EXPECT_EQ(t1.out, "Created attribute type \"PBL\".\n");
  Outcome again = run_engine(split_like_runner("mkattype -c \"Library containing the object\" PBL"));
  EXPECT_EQ(again.rc, 1) << "the type exists already";
  EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;

  const std::string a1 = "mkattr -c \"Library containing the object\" PBL ^\"Src\\\\shared.pbl^\" \"" +
                         std::string(kFileA) + "@@\"";
  Outcome set = run_engine(split_like_runner(a1));
  EXPECT_EQ(set.rc, 0) << a1 << "\n" << set;
  vdstore::Result<std::string> value = store->attribute(kFileA, "PBL");
  ASSERT_TRUE(value.ok()) << value.message();
  EXPECT_EQ(*value, "Src\\shared.pbl") << "the doubled backslash is one backslash in the value";

  EXPECT_EQ(run_engine(split_like_runner(a1)).rc, 1) << "without -rep an existing attribute stays";
  const std::string a2 = "mkattr -rep -c \"x\" PBL ^\"C:/Proj/app.pbl^\" \"" + std::string(kFileA) + "@@\"";
  EXPECT_EQ(run_engine(split_like_runner(a2)).rc, 0);
  EXPECT_EQ(store->attribute(kFileA, "PBL").value(), "C:/Proj/app.pbl");

  ASSERT_TRUE(SetCurrentDirectoryA("M:\\dev"));
  EXPECT_EQ(run_engine({"mkattype", "-nc", "-vtype", "string", "PB_VER@\\src"}).rc, 0)
      << "a repository named outside its folder";
  EXPECT_EQ(run_engine({"mkattr", "PB_VER", "\"8.0\"", kFileA}).rc, 0) << "a plain path is the selected version";
  EXPECT_EQ(store->attribute(kFileA, "PB_VER", true).value(), "8.0");

  Outcome desc = run_engine({"describe", std::string(kFileA) + "@@"});
  EXPECT_NE(desc.out.find("  Attributes:\n    PBL = \"C:/Proj/app.pbl\"\n"), std::string::npos) << desc.out;
}

// ---- merge ----

TEST_F(EngineTest, GraphicalMergeIsJournaledForACheckedOutTarget) {
  const std::string from = std::string(kFileA) + "@@\\main\\0";
  Outcome refused = run_engine({"merge", "-g", "-to", kFileA, from});
  EXPECT_EQ(refused.rc, 1) << "the target must be checked out";
  ASSERT_TRUE(store->checkout(kFileA, {}).ok());
  Outcome r = run_engine({"merge", "-g", "-to", kFileA, from});
  EXPECT_EQ(r.rc, 0) << r;
  std::vector<tooljournal::JournalEntry> journal = tooljournal::read_journal(home);
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].tool, "vandmerge");
  EXPECT_EQ(journal[0].args, (std::vector<std::string>{"-to", kFileA, from}));
  EXPECT_EQ(run_engine({"merge", "-g", "-to", kFileA, std::string(kFileA) + "@@\\main\\9"}).rc, 1)
      << "no such version";
}

// ---- usage errors ----

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  const char* error;  // part of the first error line
  bool usage;         // the usage line follows
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class Usage : public EngineTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(Usage, MisuseFailsWithAnErrorAndNoOutput) {
  const UsageCase& c = GetParam();
  Outcome r = run_engine(c.args);
  EXPECT_EQ(r.rc, 1) << r;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("Error: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("\nUsage: ") != std::string::npos, c.usage) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Usage,
    ::testing::Values(UsageCase{"NoCommand", {}, "No command given", false},
                      UsageCase{"UnknownCommand", {"frobnicate", "x"}, "Unrecognized command: \"frobnicate\"", false},
                      UsageCase{"UnknownOption", {"checkout", "-bogus", kFileA}, "Unrecognized option: \"-bogus\"", true},
                      UsageCase{"MissingValue", {"checkout", "-c"}, "needs a value", true},
                      UsageCase{"NoOperand", {"checkin", "-nc"}, "Too few arguments", true},
                      UsageCase{"CommentAndNoComment", {"co", "-c", "x", "-nc", kFileA}, "exclude each other", true},
                      UsageCase{"StatusOnlyGraphical", {"diff", "-status_only", "-g", "-pred", kFileA}, "exclude", true},
                      UsageCase{"UnknownCompareOption", {"diff", "-options", "-fast", "-pred", kFileA}, "-fast", true},
                      UsageCase{"MergeWithoutGraphical", {"merge", "-to", kFileA, kFileB}, "graphical", true},
                      UsageCase{"UpdateLogWithoutFile", {"update", "-log"}, "needs a value", true},
                      UsageCase{"MoveOneOperand", {"mv", kFileA}, "Give one element", true},
                      UsageCase{"NonStringAttributeType", {"mkattype", "-vtype", "integer", "N"}, "integer", true}),
    [](const ::testing::TestParamInfo<UsageCase>& i) { return std::string(i.param.name); });

TEST_F(EngineTest, VandtoolPrefixesErrorsWithItsNameAndExitsOne) {
  Outcome r = run_tool({"checkout", "-bogus", kFileA});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("vandtool: Error: Unrecognized option: \"-bogus\"\nvandtool: Usage: checkout", 0), 0u)
      << r.err;
  EXPECT_FALSE(describe(kFileA).checked_out) << "nothing was run";
}

TEST(EngineWithoutInstallation, FailsWithTheStoreMessage) {
  Outcome r = run_engine({"ls", "M:\\dev"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("not installed"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace cmdsyn_test
