// Host files written whole: whatever was in the place, the writer leaves the old file or the new
// one and nothing beside them, also when it puts a rebuildable copy in place by an exchange.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <set>
#include <string>

#include "testsupport/machine_root.h"
#include "win/hostfile.h"
#include "win/machine.h"

namespace {

std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::string n = e->d_name; n != "." && n != "..") names.insert(n);
    ::closedir(d);
  }
  return names;
}

enum class Before { Nothing, File, ReadOnlyFile, LinkToFile, EmptyFolder, Folder };
struct Case {
  const char* name;
  Before before;
  int error;  // what the write gives
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class AtomicWrite : public testing::TestWithParam<std::tuple<Case, bool>> {};

TEST_P(AtomicWrite, LeavesTheOldFileOrTheNewOneAndNothingElse) {
  const auto& [c, rebuildable] = GetParam();
  const std::string folder = win::machine_root() + "/w";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string path = folder + "/f.c", other = win::machine_root() + "/other.c";
  testsupport::write_host_file(other, "linked");
  std::set<std::string> names = {"f.c"};
  switch (c.before) {
    case Before::Nothing: break;
    case Before::File: testsupport::write_host_file(path, "old"); break;
    case Before::ReadOnlyFile:
      testsupport::write_host_file(path, "old");
      ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
      break;
    case Before::LinkToFile: ASSERT_EQ(::symlink(other.c_str(), path.c_str()), 0); break;
    case Before::Folder:
      ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
      testsupport::write_host_file(path + "/inside", "kept");
      break;
    case Before::EmptyFolder: ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); break;
  }

  win::host::AtomicWrite how;
  how.mode = 0444;
  how.durable = false;
  how.rebuildable = rebuildable;
  EXPECT_EQ(win::host::write_atomic(path, "new", how), c.error);

  EXPECT_EQ(names_in(folder), names) << "a temporary file or the old one was left beside the file";
  struct stat st;
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  if (c.error == 0) {
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the new file is not in the place";
    EXPECT_EQ(testsupport::read_host_file(path), "new");
    EXPECT_EQ(st.st_mode & 0777, 0444u);
  } else {
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << "the folder is no longer in the place";
    EXPECT_EQ(names_in(path), c.before == Before::Folder ? std::set<std::string>{"inside"} : std::set<std::string>{});
  }
  EXPECT_EQ(testsupport::read_host_file(other), "linked") << "the write went through a link";
}

const Case kCases[] = {
    {"Nothing", Before::Nothing, 0},
    {"File", Before::File, 0},
    {"ReadOnlyFile", Before::ReadOnlyFile, 0},
    {"LinkToFile", Before::LinkToFile, 0},
    {"EmptyFolder", Before::EmptyFolder, EISDIR},
    {"Folder", Before::Folder, EISDIR},
};
INSTANTIATE_TEST_SUITE_P(Host, AtomicWrite, testing::Combine(testing::ValuesIn(kCases), testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_Rebuildable" : "_Renamed");
                         });

}  // namespace
