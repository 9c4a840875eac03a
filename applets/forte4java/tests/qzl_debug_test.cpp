// The control and the indentation settings are read when the library loads or first used, once per
// process, so each case runs the helper program with the environment it needs.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/machine_root.h"
#include "win/machine.h"

extern char** environ;

namespace {

struct HelperRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

const char* const kDebugVariables[] = {"ULMORA_QZL_DEBUG",  "ULMORA_QZL_DEBUG_FILE",    "QZL_INDENT_STRING",
                                       "QZL_INDENT_HEADER_FORMAT", "QZL_INDENT_FOOTER_FORMAT"};

// Runs the helper with the debug variables of `env` set and all others of them unset.
HelperRun RunHelper(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
  std::vector<std::string> entries;
  for (char** e = environ; *e; ++e) {
    bool ours = false;
    for (const char* name : kDebugVariables)
      ours |= std::strncmp(*e, name, std::strlen(name)) == 0 && (*e)[std::strlen(name)] == '=';
    if (!ours) entries.emplace_back(*e);
  }
  for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);

  const std::string program = testsupport::build_bin_dir() + "/qzl_debug_helper";
  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const std::string scratch = testsupport::machine_root().scratch("helper");
  const std::string out_path = scratch + "/out", err_path = scratch + "/err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  HelperRun run;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(rc);
    return run;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = testsupport::read_host_file(out_path);
  run.err = testsupport::read_host_file(err_path);
  return run;
}

struct LevelCase {
  const char* name;
  std::optional<std::string> spec;
  std::string levels;  // every level that is not 0
};
void PrintTo(const LevelCase& c, std::ostream* out) { *out << c.name; }

class QZLDebugLevels : public testing::TestWithParam<LevelCase> {};

TEST_P(QZLDebugLevels, LevelTextSetsTheLevelsAtLoad) {
  const LevelCase& c = GetParam();
  std::map<std::string, std::string> env;
  if (c.spec) env["ULMORA_QZL_DEBUG"] = *c.spec;
  const HelperRun run = RunHelper({"levels"}, env);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, c.levels + "\n") << "ULMORA_QZL_DEBUG=" << c.spec.value_or("(unset)");
}

INSTANTIATE_TEST_SUITE_P(
    Table, QZLDebugLevels,
    testing::Values(LevelCase{"unset", std::nullopt, ""},
                    LevelCase{"range_with_level_and_single", "3-5.2,7", "3=2 4=2 5=2 7=1"},
                    LevelCase{"backward_range_sets_nothing", "10-4", ""},
                    LevelCase{"level_zero", "5.3,5.0", ""},
                    LevelCase{"above_711", "800", "711=1"},
                    LevelCase{"too_large_for_32_bits", "99999999999999999999", "711=1"},
                    LevelCase{"range_past_the_end", "709-800.4", "709=4 710=4 711=4"},
                    LevelCase{"empty_item_is_category_0", "3,,5", "0=1 3=1 5=1"},
                    LevelCase{"blank_separator", "3 5", "3=1 5=1"},
                    LevelCase{"semicolon_separator", "3;5.6", "3=1 5=6"},
                    LevelCase{"missing_start", "-2", "0=1 1=1 2=1"},
                    LevelCase{"missing_end", "4-", ""},
                    LevelCase{"missing_level", "6.", ""},
                    LevelCase{"empty_text", "", "0=1"}),
    [](const testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

TEST(QZLDebug, TraceFileIsEmptiedAtLoadAndStaysEmptyWithoutTracing) {
  const std::string folder = testsupport::machine_root().scratch("trace");
  const std::string existing = folder + "/existing.log";
  testsupport::write_host_file(existing, "old trace lines\n");
  HelperRun run = RunHelper({"none"}, {{"ULMORA_QZL_DEBUG_FILE", win::to_windows_path(existing)}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(testsupport::read_host_file(existing), "") << "an existing trace file is emptied";

  const std::string fresh = folder + "/fresh.log";
  run = RunHelper({"none"}, {{"ULMORA_QZL_DEBUG_FILE", win::to_windows_path(fresh)}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists(fresh)) << "the trace file is created at load";
  EXPECT_EQ(testsupport::read_host_file(fresh), "");

  const std::string unreachable = folder + "/no such folder/x.log";
  run = RunHelper({"trace"}, {{"ULMORA_QZL_DEBUG_FILE", win::to_windows_path(unreachable)},
                              {"ULMORA_QZL_DEBUG", "3.2"}});
  EXPECT_EQ(run.exit_code, 0) << "a trace file that cannot be opened loses the lines silently";
  EXPECT_EQ(run.err, "");
}

const char* const kTraceLines =
    "....DEBUG:          Cls::m, hello\n"
    "....DEBUG: >>[   0] Outer::run\n"
    "....DEBUG:   >>[   2] Inner::step\n"
    "....DEBUG:            Inner::step, deep\n"
    "....DEBUG:   <<[   2] Inner::step\n"
    "....DEBUG: <<[   0] Outer::run\n";

TEST(QZLDebug, TraceLinesFollowTheLevelsAndIndentByDepth) {
  const std::string file = testsupport::machine_root().scratch("trace") + "/trace.log";
  const HelperRun to_file =
      RunHelper({"trace"}, {{"ULMORA_QZL_DEBUG_FILE", win::to_windows_path(file)}, {"ULMORA_QZL_DEBUG", "3.2"}});
  ASSERT_EQ(to_file.exit_code, 0) << to_file.err;
  EXPECT_EQ(testsupport::read_host_file(file), kTraceLines);
  EXPECT_EQ(to_file.err, "");

  const HelperRun to_stderr = RunHelper({"trace"}, {{"ULMORA_QZL_DEBUG", "3.2"}});
  ASSERT_EQ(to_stderr.exit_code, 0);
  EXPECT_EQ(to_stderr.err, kTraceLines) << "without a trace file the lines go to standard error";
}

struct IndentCase {
  const char* name;
  std::map<std::string, std::string> env;
  std::string scope_name;
  std::string out;
  std::string err;
};
void PrintTo(const IndentCase& c, std::ostream* out) { *out << c.name; }

class QZLIndentScope : public testing::TestWithParam<IndentCase> {};

TEST_P(QZLIndentScope, FramesAndIndentsStandardError) {
  const IndentCase& c = GetParam();
  const HelperRun run = RunHelper({"indent", c.scope_name}, c.env);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.err, c.err);
}

const std::string kLongName(5000, 'n');

INSTANTIATE_TEST_SUITE_P(
    Table, QZLIndentScope,
    testing::Values(
        IndentCase{"defaults",
                   {},
                   "outer",
                   "Did not find QZL_INDENT_STRING environment variable\n"
                   "Did not find QZL_INDENT_HEADER_FORMAT environment variable\n"
                   "Did not find QZL_INDENT_FOOTER_FORMAT environment variable\n",
                   "\nBEGIN outer\n body\ndepth 1\n\n BEGIN inner\n  Reference Count: 1\n END inner\nEND outer\n"},
        // The formats are text: only the first "%s" takes the name, however long it is.
        IndentCase{"formats_are_text",
                   {{"QZL_INDENT_STRING", ".."},
                    {"QZL_INDENT_HEADER_FORMAT", "%s%s %d %n [%s]"},
                    {"QZL_INDENT_FOOTER_FORMAT", "done"}},
                   kLongName,
                   "Got QZL_INDENT_STRING: ..\nGot QZL_INDENT_HEADER_FORMAT: %s%s %d %n [%s]\n"
                   "Got QZL_INDENT_FOOTER_FORMAT: done\n",
                   "\n" + kLongName + "%s %d %n [%s]\n..body\ndepth 1\n\n..inner%s %d %n [%s]\n"
                   "....Reference Count: 1\n..done\ndone\n"},
        IndentCase{"empty_header_still_indents",
                   {{"QZL_INDENT_HEADER_FORMAT", ""}},
                   "outer",
                   "Did not find QZL_INDENT_STRING environment variable\nGot QZL_INDENT_HEADER_FORMAT: \n"
                   "Did not find QZL_INDENT_FOOTER_FORMAT environment variable\n",
                   "\n body\ndepth 1\n\n  Reference Count: 1\n END inner\nEND outer\n"}),
    [](const testing::TestParamInfo<IndentCase>& info) { return std::string(info.param.name); });

}  // namespace
