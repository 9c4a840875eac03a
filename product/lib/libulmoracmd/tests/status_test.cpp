// A status asked again and again, as the file nodes of the IDE provider ask it: the answer follows
// every change of the store (made by another process) and of the file on disk at once, and
// several threads asking at the same time each get their own path's answer.
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "testsupport/programs.h"
#include "win/machine.h"

namespace statelibs_test {
namespace {

struct Status {
  bool ok = false;
  std::string version;  // as the extended status gives it
  bool checked_out = false;
  uint64_t size = 0;
  uint32_t attributes = 0;
  std::string line;  // the listing's text
  int kind = 0;
  uint32_t flags = 0;
};

Status status_of(const std::string& path) {
  Status s;
  view_xstat_t x;
  tbs_fstat_t f;
  view_version_t v;
  if (view_get_xstat(path.c_str(), 1, &x, &f, &v, nullptr, nullptr) != 0) return s;
  s.version = v.text;
  s.checked_out = v.checked_out;
  s.size = f.size;
  s.attributes = f.attributes;
  Area area;
  cmd_ls_request_t request{1, area.get(), path.c_str(), 1, 0, 1, {}};
  char pname[CMD_PNAME_SIZE];
  vob_handle_t vob;
  cmd_ls_entry_t* entry = nullptr;
  int count = 0;
  const char* line = nullptr;
  if (cmd_ls_get_list(&request, path.c_str(), pname, &vob, &entry, &count) != 0 ||
      cmd_ls_get_ent_print_info(entry, nullptr, &line, &s.kind, &s.flags) != 0)
    return s;
  s.line = line;
  s.ok = true;
  return s;
}

int run(const std::vector<std::string>& args, const std::string& program = "vandsetup") {
  return testsupport::wait_program(testsupport::start_build_program(program, args));
}

void same_answer(const Status& before, const Status& after) {
  EXPECT_TRUE(after.ok);
  EXPECT_EQ(after.version, before.version);
  EXPECT_EQ(after.checked_out, before.checked_out);
  EXPECT_EQ(after.line, before.line);
  EXPECT_EQ(after.kind, before.kind);
  EXPECT_EQ(after.flags, before.flags);
}

TEST_F(PathsTest, AStatusAskedAgainFollowsEveryChangeOfTheStoreAndOfTheFile) {
  const std::string a = "M:\\dev\\src\\dir\\a.c";
  const std::string mine = "M:\\dev\\src\\dir\\private.txt";
  struct Step {
    const char* what;
    std::string path;
    std::function<bool()> change;
    std::function<void(const Status& before, const Status& after)> check;
  };
  const std::vector<Step> steps = {
      // Leaves the file in this view as it was: only the store tells.
      {"another process checks it out in another view", a,
       [] { return run({"checkout", "M:\\other\\src\\dir\\a.c", "-c", "there"}) == 0; },
       [](const Status& before, const Status& after) {
         EXPECT_FALSE(after.checked_out);
         EXPECT_TRUE(after.kind != before.kind || after.flags != before.flags || after.line != before.line)
             << after.line;
       }},
      {"and checks it in there", a,
       [] {
         return write_over("M:\\other\\src\\dir\\a.c", "second") &&
                run({"checkin", "M:\\other\\src\\dir\\a.c"}) == 0;
       },
       [](const Status& before, const Status& after) {
         EXPECT_EQ(before.version, "\\main\\1");
         EXPECT_EQ(after.version, "\\main\\2");
       }},
      {"another process adds a version", a, [] { return run({"add", "src\\dir\\a.c", "-content", "third"}) == 0; },
       [](const Status& before, const Status& after) {
         EXPECT_EQ(before.version, "\\main\\2");
         EXPECT_EQ(after.version, "\\main\\3");
         EXPECT_NE(after.line.find("\\main\\3"), std::string::npos) << after.line;
       }},
      {"another process checks it out", a, [&] { return run({"checkout", a, "-c", "edit"}) == 0; },
       [](const Status& before, const Status& after) {
         EXPECT_FALSE(before.checked_out);
         EXPECT_TRUE(after.checked_out);
         EXPECT_NE(after.line, before.line);
       }},
      // Changes that leave its answer as it was.
      {"another process adds a version of another element", a,
       [] { return run({"add", "src\\dir\\e.c", "-content", "e2"}) == 0; }, same_answer},
      {"another process adds an entry to its folder", a,
       [] { return run({"add", "src\\dir\\g.c", "-content", "g"}) == 0; }, same_answer},
      {"another process compacts the repository", a,
       [] {
         setenv("VDSTORE_JOURNAL_LIMIT", "0", 1);
         const int rc = run({"checkin", "M:\\other\\src\\dir\\e.c", "e3\n"}, "vdstore_worker");
         unsetenv("VDSTORE_JOURNAL_LIMIT");
         return rc == 0;
       },
       same_answer},
      {"the file grows on disk (asked by a name with a detour)", "M:\\dev\\src\\dir\\..\\dir\\private.txt", [&] { return win::write_file(mine.c_str(), "mine, and longer\n"); },
       [](const Status& before, const Status& after) {
         EXPECT_EQ(before.size, 5u);
         EXPECT_EQ(after.size, 17u);
       }},
      {"the file keeps its size but is made read-only", mine,
       [&] { return SetFileAttributesA(mine.c_str(), FILE_ATTRIBUTE_READONLY) != 0; },
       [](const Status& before, const Status& after) {
         EXPECT_FALSE(before.attributes & FILE_ATTRIBUTE_READONLY);
         EXPECT_TRUE(after.attributes & FILE_ATTRIBUTE_READONLY);
       }},
      {"the file is hidden: only its attributes, kept beside it, change", mine,
       [&] { return SetFileAttributesA(mine.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN) != 0; },
       [](const Status& before, const Status& after) {
         EXPECT_FALSE(before.attributes & FILE_ATTRIBUTE_HIDDEN);
         EXPECT_TRUE(after.attributes & FILE_ATTRIBUTE_HIDDEN);
       }},
      {"the file is made again, spelt in capitals", mine,
       [&] {
         return SetFileAttributesA(mine.c_str(), FILE_ATTRIBUTE_NORMAL) && DeleteFileA(mine.c_str()) &&
                win::write_file("M:\\dev\\src\\dir\\PRIVATE.TXT", "spelt anew\n");
       },
       [](const Status& before, const Status& after) {
         EXPECT_TRUE(after.ok);
         EXPECT_EQ(before.size, 17u);
         EXPECT_EQ(after.size, 11u);
       }},
      {"the file is removed", mine,
       [&] { return SetFileAttributesA(mine.c_str(), FILE_ATTRIBUTE_NORMAL) && DeleteFileA(mine.c_str()); },
       [](const Status& before, const Status& after) {
         EXPECT_NE(before.line, after.line);
         EXPECT_EQ(after.size, 0u);
       }},
      {"another process whites it out", "M:\\dev\\src\\dir\\d.c",
       [] { return run({"whiteout", "M:\\dev\\src\\dir\\d.c"}, "vdstore_worker") == 0; },
       [](const Status& before, const Status& after) {
         EXPECT_FALSE(after.ok && after.line == before.line) << after.line;
       }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    Status before, again;
    {
      // As a file node asks, in one outer call that looks at the disk once: the file, its folder,
      // the file again. The change comes after that call, and the next one must see it.
      win::CallScope node;
      before = status_of(step.path);
      status_of("M:\\dev\\src\\dir");
      again = status_of(step.path);
    }
    ASSERT_TRUE(before.ok);
    ASSERT_EQ(again.line, before.line) << "asked twice, answered alike";
    ASSERT_TRUE(step.change());
    step.check(before, status_of(step.path));
  }
}

TEST_F(PathsTest, AFaultSwitchedOnBetweenTwoQuestionsFailsTheSecond) {
  const std::string a = "M:\\dev\\src\\dir\\a.c";
  ASSERT_TRUE(status_of(a).ok);
  Messages messages;
  win::set_fault("cmd_ls_get_list", true);
  EXPECT_FALSE(status_of(a).ok);
  EXPECT_NE(messages.text().find("cmd_ls_get_list: the operation failed"), std::string::npos) << messages.text();
  win::set_fault("cmd_ls_get_list", false);
  EXPECT_TRUE(status_of(a).ok);
}

// Another process moves the installation (ProductHome) and switches faults between two
// questions of this one: the next exported call sees each change.
TEST_F(PathsTest, MachineChangesByAnotherProcessAreSeenAtTheNextCall) {
  const std::string a = "M:\\dev\\src\\dir\\a.c";
  const auto log_dir = [] {
    char buffer[512];
    return tbs_product_log_dir("x", buffer, sizeof buffer) == 0 ? std::string(buffer) : std::string("<failed>");
  };
  ASSERT_TRUE(status_of(a).ok);
  ASSERT_EQ(run({"install", "-home", "C:\\Elsewhere"}), 0);
  EXPECT_FALSE(status_of(a).ok) << "the new installation has no view dev";
  EXPECT_EQ(log_dir(), "C:\\Elsewhere\\var\\log\\x");
  ASSERT_EQ(run({"install"}), 0);
  EXPECT_TRUE(status_of(a).ok) << "back at the first installation";
  EXPECT_EQ(log_dir(), "C:\\Ulmora\\Vandrel\\var\\log\\x");

  const std::string helper = "winplat_sharedstate";
  for (const char* call : {"view_get_xstat", "cmd_ls_get_list", "cmd_ls_get_ent_print_info"}) {
    SCOPED_TRACE(call);
    ASSERT_EQ(testsupport::wait_program(testsupport::start_build_program(helper, {"set-fault", call, "1"})), 0);
    EXPECT_FALSE(status_of(a).ok);
    ASSERT_EQ(testsupport::wait_program(testsupport::start_build_program(helper, {"set-fault", call, "0"})), 0);
    EXPECT_TRUE(status_of(a).ok);
  }
}

TEST_F(PathsTest, ThreadsAskingAtOnceEachGetTheirOwnPathsAnswer) {
  const std::vector<std::string> paths = {"M:\\dev\\src\\dir\\a.c", "M:\\dev\\src\\dir\\b.c",
                                          "M:\\other\\src\\dir\\d.c", "M:\\dev\\src\\dir\\private.txt",
                                          std::string(kSnapRoot) + "\\src\\dir\\e.c"};
  std::vector<Status> expected;
  for (const auto& p : paths) {
    expected.push_back(status_of(p));
    ASSERT_TRUE(expected.back().ok) << p;
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (size_t t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        const size_t k = (t + static_cast<size_t>(i)) % paths.size();
        const Status s = status_of(paths[k]);
        if (!s.ok || s.line != expected[k].line || s.version != expected[k].version || s.size != expected[k].size)
          ++wrong;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace statelibs_test
