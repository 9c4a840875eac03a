// Windows path semantics over the machine root.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "testsupport/machine_root.h"
#include "win/machine.h"
#include "windows.h"

namespace {

struct FullPathCase {
  const char* cwd;
  const char* in;
  const char* out;
};

void PrintTo(const FullPathCase& c, std::ostream* os) { *os << c.in << " in " << c.cwd; }

class FullPath : public testing::TestWithParam<FullPathCase> {};

TEST_P(FullPath, ResolvesLikeWindows) {
  const auto& c = GetParam();
  ASSERT_TRUE(CreateDirectoryA("C:\\Proj", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(CreateDirectoryA("C:\\Proj\\Sub", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(SetCurrentDirectoryA(c.cwd)) << "cannot enter " << c.cwd;
  EXPECT_EQ(win::full_windows_path(c.in), c.out) << "for " << c.in << " in " << c.cwd;
  // Taken as its own full path exactly when it is one, but for the drive letter's case.
  std::string same = c.in;
  if (same.size() > 1 && same[1] == ':') same[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(same[0])));
  EXPECT_EQ(win::is_full_windows_path(c.in), same == c.out) << "for " << c.in;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FullPath,
    testing::Values(FullPathCase{"C:\\Proj", "a.c", "C:\\Proj\\a.c"},
                    FullPathCase{"C:\\Proj\\Sub", "..\\a.c", "C:\\Proj\\a.c"},
                    FullPathCase{"C:\\Proj", "..\\..\\..\\a.c", "C:\\a.c"},  // never above the root
                    FullPathCase{"C:\\Proj", "C:\\x\\.\\y\\..\\z", "C:\\x\\z"},
                    FullPathCase{"C:\\Proj", "C:\\x\\", "C:\\x\\"},           // trailing backslash kept
                    FullPathCase{"C:\\Proj", "c:/x//y", "C:\\x\\y"},
                    FullPathCase{"C:\\Proj", "\\top", "C:\\top"},
                    FullPathCase{"C:\\Proj", "C:", "C:\\Proj"},
                    FullPathCase{"C:\\Proj", "D:rel", "D:\\rel"},
                    FullPathCase{"C:\\", "..", "C:\\"},
                    FullPathCase{"C:\\Proj", "\\\\srv\\share\\a\\..\\b", "\\\\srv\\share\\b"},
                    FullPathCase{"C:\\Proj", "nul", "\\\\.\\NUL"},
                    // Paths that are nearly full already: only the drive letter or nothing changes.
                    FullPathCase{"C:\\Proj", "m:\\dev\\src\\a.c", "M:\\dev\\src\\a.c"},
                    FullPathCase{"C:\\Proj", "C:\\", "C:\\"},
                    FullPathCase{"C:\\Proj", "C:\\x\\\\", "C:\\x\\"},
                    FullPathCase{"C:\\Proj", "C:\\x\\..", "C:\\"},
                    FullPathCase{"C:\\Proj", "C:\\x\\.\\", "C:\\x\\"},
                    FullPathCase{"C:\\Proj", "C:\\x\\...\\y", "C:\\x\\...\\y"},
                    FullPathCase{"C:\\Proj", "C:\\x\\y/z", "C:\\x\\y\\z"},
                    FullPathCase{"C:\\Proj", "C:\\x\\Nul.txt", "\\\\.\\NUL"},
                    // The device's name is the leaf's up to its first dot, spaces trimmed.
                    FullPathCase{"C:\\Proj", "C:\\x\\nUL .c", "\\\\.\\NUL"},
                    FullPathCase{"C:\\Proj", "C:\\x/nul", "\\\\.\\NUL"},
                    FullPathCase{"C:\\Proj", "C:\\x\\null", "C:\\x\\null"},
                    FullPathCase{"C:\\Proj", "C:\\x\\nu", "C:\\x\\nu"},
                    FullPathCase{"C:\\Proj", "C:\\nul\\a", "C:\\nul\\a"}),
    [](const testing::TestParamInfo<FullPathCase>& info) { return "case" + std::to_string(info.index); });

TEST(HostPaths, CaseInsensitiveLookupKeepsTheCaseOnDisk) {
  ASSERT_TRUE(CreateDirectoryA("C:\\Proj", nullptr));
  ASSERT_TRUE(win::write_file("C:\\Proj\\MixedCase.TXT", "x"));
  EXPECT_EQ(win::true_case_path("c:\\proj\\mixedcase.txt"), "C:\\Proj\\MixedCase.TXT");
  EXPECT_EQ(win::to_host_path("C:\\PROJ\\MIXEDCASE.txt"), win::drive_folder('C') + "/Proj/MixedCase.TXT");
  EXPECT_EQ(win::true_case_path("C:\\Proj\\missing.txt"), "");
  EXPECT_NE(CreateDirectoryA("C:\\PROJ", nullptr), TRUE) << "a folder differing only in case exists";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
}

TEST(HostPaths, ZDriveIsTheHostRootAndBack) {
  std::string scratch = testsupport::machine_root().scratch("z");
  std::string w = win::to_windows_path(scratch);
  ASSERT_EQ(w.substr(0, 3), "Z:\\");
  EXPECT_EQ(win::to_host_path(w), scratch);
  EXPECT_EQ(win::to_windows_path(win::drive_folder('C') + "/Proj/a.c"), "C:\\Proj\\a.c");
  EXPECT_EQ(win::to_windows_path(win::drive_folder('C')), "C:\\");
}

TEST(HostPaths, UnknownDriveAndUncHaveNoHostFolder) {
  EXPECT_EQ(win::to_host_path("Q:\\a"), "");
  EXPECT_EQ(win::to_host_path("\\\\server\\share\\a"), "");
  EXPECT_EQ(GetFileAttributesA("Q:\\a"), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
