// File calls with Windows semantics: attributes, searches, moves, copies, the read-only attribute.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <string>
#include <vector>

#include "win/machine.h"
#include "windows.h"

namespace {

void make_file(const std::string& path, const std::string& content = "x") {
  ASSERT_TRUE(win::write_file(path.c_str(), content)) << "cannot write " << path << ": " << GetLastError();
}

std::vector<std::string> search(const char* pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(pattern, &data);
  if (h == INVALID_HANDLE_VALUE) return names;
  do names.push_back(data.cFileName);
  while (FindNextFileA(h, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(h));
  return names;
}

class Files : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(CreateDirectoryA("C:\\T", nullptr)); }
};

TEST_F(Files, SearchListsEntriesInCaseInsensitiveOrderWithHiddenOnes) {
  make_file("C:\\T\\b.txt");
  make_file("C:\\T\\A.txt");
  make_file("C:\\T\\c.TXT");
  make_file("C:\\T\\secret.txt");
  ASSERT_TRUE(SetFileAttributesA("C:\\T\\secret.txt", FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(CreateDirectoryA("C:\\T\\Dir", nullptr));
  EXPECT_EQ(search("C:\\T\\*.*"),
            (std::vector<std::string>{".", "..", "A.txt", "b.txt", "c.TXT", "Dir", "secret.txt"}));
  EXPECT_EQ(search("c:\\t\\*.TXT"), (std::vector<std::string>{"A.txt", "b.txt", "c.TXT", "secret.txt"}));
  EXPECT_EQ(search("C:\\T\\?.txt"), (std::vector<std::string>{"A.txt", "b.txt", "c.TXT"}));
  EXPECT_EQ(search("C:\\T\\B.TXT"), (std::vector<std::string>{"b.txt"}));

  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA("C:\\T\\secret.txt", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) << "hidden entries carry their attribute";
  FindClose(h);
  h = FindFirstFileA("C:\\T\\Dir", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  FindClose(h);
}

TEST_F(Files, SearchFailuresAndDriveRoot) {
  WIN32_FIND_DATAA data;
  EXPECT_EQ(FindFirstFileA("C:\\T\\*.c", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(FindFirstFileA("C:\\Missing\\*.*", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  std::vector<std::string> root = search("C:\\*.*");
  EXPECT_TRUE(std::find(root.begin(), root.end(), ".") == root.end()) << "a drive root has no \".\"";
  EXPECT_TRUE(std::find(root.begin(), root.end(), "T") != root.end());
}

TEST_F(Files, AttributesOfFilesFoldersAndMissingPaths) {
  make_file("C:\\T\\f.txt");
  EXPECT_EQ(GetFileAttributesA("C:\\T") & FILE_ATTRIBUTE_DIRECTORY, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesA("c:\\t\\F.TXT") & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY), 0u);
  EXPECT_EQ(GetFileAttributesA("C:\\T\\none.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesA("C:\\T\\nodir\\none.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// A link is a reparse point whose other facts are its target's, however its path is spelt.
TEST_F(Files, AttributesAndStatusThroughALink) {
  make_file("C:\\T\\target.txt", "12345");
  const std::string folder = win::to_host_path("C:\\T");
  ASSERT_EQ(::symlink((folder + "/target.txt").c_str(), (folder + "/Link.txt").c_str()), 0);
  ASSERT_EQ(::symlink((folder + "/gone.txt").c_str(), (folder + "/dangling.txt").c_str()), 0);
  for (const char* path : {"C:\\T\\Link.txt", "c:\\t\\LINK.TXT"}) {
    SCOPED_TRACE(path);
    const DWORD a = GetFileAttributesA(path);
    ASSERT_NE(a, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(a & FILE_ATTRIBUTE_REPARSE_POINT);
    struct stat st;
    DWORD attributes = 0;
    ASSERT_TRUE(win::file_status(path, st, attributes));
    EXPECT_EQ(st.st_size, 5) << "the size is the target's";
    EXPECT_EQ(attributes, a);
  }
  struct stat st;
  DWORD attributes = 0;
  EXPECT_FALSE(GetFileAttributesA("C:\\T\\target.txt") & FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_FALSE(win::file_status("C:\\T\\dangling.txt", st, attributes)) << "a link to nothing";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(win::file_status("C:\\T\\nodir\\none.txt", st, attributes));
}

// The tests run as root in CI, where the host would let every write through.
TEST_F(Files, ReadOnlyFileRefusesEveryWriteAlsoForRoot) {
  make_file("C:\\T\\ro.txt", "kept");
  ASSERT_TRUE(SetFileAttributesA("C:\\T\\ro.txt", FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(GetFileAttributesA("C:\\T\\ro.txt") & FILE_ATTRIBUTE_READONLY);
  make_file("C:\\T\\other.txt", "other");

  EXPECT_FALSE(win::write_file("C:\\T\\ro.txt", "lost"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  for (const char* mode : {"w", "a", "r+", "wb"}) {
    EXPECT_EQ(win::open_file("C:\\T\\RO.TXT", mode), nullptr) << "mode " << mode;
  }
  EXPECT_FALSE(DeleteFileA("C:\\T\\ro.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(CopyFileA("C:\\T\\other.txt", "C:\\T\\ro.txt", FALSE));
  EXPECT_FALSE(MoveFileExA("C:\\T\\other.txt", "C:\\T\\ro.txt", MOVEFILE_REPLACE_EXISTING));

  std::string content;
  ASSERT_TRUE(win::read_file("C:\\T\\ro.txt", content));
  EXPECT_EQ(content, "kept") << "a refused write must leave the file as it was";

  ASSERT_TRUE(SetFileAttributesA("C:\\T\\ro.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(win::write_file("C:\\T\\ro.txt", "changed"));
  EXPECT_TRUE(DeleteFileA("C:\\T\\ro.txt"));
}

struct MoveCase {
  const char* name;
  const char* from;
  const char* to;
  DWORD flags;
  DWORD error;  // 0: the move works
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class Moves : public Files, public testing::WithParamInterface<MoveCase> {};

TEST_P(Moves, FollowWindowsRules) {
  const MoveCase& c = GetParam();
  make_file("C:\\T\\a.txt", "a");
  make_file("C:\\T\\b.txt", "b");
  make_file("C:\\T\\ro.txt", "r");
  SetFileAttributesA("C:\\T\\ro.txt", FILE_ATTRIBUTE_READONLY);
  CreateDirectoryA("C:\\T\\D", nullptr);
  BOOL ok = MoveFileExA(c.from, c.to, c.flags);
  if (c.error == 0) {
    EXPECT_TRUE(ok) << "error " << GetLastError();
    std::string moved = win::true_case_path(c.to), wanted = c.to;
    EXPECT_EQ(moved.substr(moved.rfind('\\')), wanted.substr(wanted.rfind('\\'))) << "the target has the new name";
  } else {
    EXPECT_FALSE(ok);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_NE(GetFileAttributesA("C:\\T\\a.txt"), INVALID_FILE_ATTRIBUTES) << "a failed move keeps the source";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Moves,
    testing::Values(MoveCase{"ToNewName", "C:\\T\\a.txt", "C:\\T\\new.txt", 0, 0},
                    MoveCase{"OntoExisting", "C:\\T\\a.txt", "C:\\T\\b.txt", 0, ERROR_ALREADY_EXISTS},
                    MoveCase{"ReplaceExisting", "C:\\T\\a.txt", "C:\\T\\b.txt", MOVEFILE_REPLACE_EXISTING, 0},
                    MoveCase{"ReplaceReadOnly", "C:\\T\\a.txt", "C:\\T\\ro.txt", MOVEFILE_REPLACE_EXISTING,
                             ERROR_ACCESS_DENIED},
                    MoveCase{"ReplaceFolder", "C:\\T\\a.txt", "C:\\T\\D", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
                    MoveCase{"MissingSource", "C:\\T\\none.txt", "C:\\T\\x.txt", 0, ERROR_FILE_NOT_FOUND},
                    MoveCase{"MissingTargetFolder", "C:\\T\\a.txt", "C:\\T\\none\\x.txt", 0, ERROR_PATH_NOT_FOUND},
                    MoveCase{"CaseOnly", "C:\\T\\a.txt", "C:\\T\\A.TXT", 0, 0},
                    MoveCase{"IntoFolder", "C:\\T\\a.txt", "C:\\T\\d\\a.txt", 0, 0}),
    [](const testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST_F(Files, CopyKeepsOrRefusesTheTarget) {
  make_file("C:\\T\\a.txt", "a");
  make_file("C:\\T\\b.txt", "b");
  EXPECT_FALSE(CopyFileA("C:\\T\\a.txt", "C:\\T\\b.txt", TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  std::string content;
  ASSERT_TRUE(win::read_file("C:\\T\\b.txt", content));
  EXPECT_EQ(content, "b");
  EXPECT_TRUE(CopyFileA("C:\\T\\a.txt", "C:\\T\\b.txt", FALSE));
  ASSERT_TRUE(win::read_file("C:\\T\\b.txt", content));
  EXPECT_EQ(content, "a");
  EXPECT_TRUE(win::read_file("C:\\T\\a.txt", content)) << "the source stays";
}

TEST_F(Files, CurrentFolderIsOnePerProcessAndResolvesRelativePaths) {
  char buf[MAX_PATH];
  ASSERT_TRUE(SetCurrentDirectoryA("c:\\t\\"));
  ASSERT_GT(GetCurrentDirectoryA(sizeof buf, buf), 0u);
  EXPECT_STREQ(buf, "C:\\t");
  make_file("rel.txt", "r");
  EXPECT_NE(GetFileAttributesA("C:\\T\\rel.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(SetCurrentDirectoryA("C:\\T\\missing"));
  GetCurrentDirectoryA(sizeof buf, buf);
  EXPECT_STREQ(buf, "C:\\t") << "a failed change keeps the folder";
  char tiny[3];
  EXPECT_EQ(GetCurrentDirectoryA(sizeof tiny, tiny), 5u) << "too small a buffer gives the size needed";
}

TEST_F(Files, LongPathsNeedTheWideFullPath) {
  std::string path = "C:\\T";
  while (path.size() < 300) {
    path += "\\" + std::string(40, 'd');
    ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path.size();
  }
  std::string file = path + "\\f.txt";
  make_file(file, "deep");
  char buf[1024] = {};
  EXPECT_EQ(_fullpath(buf, file.c_str(), sizeof buf), nullptr) << "the narrow form stops at MAX_PATH";
  std::u16string wide = u"\\\\?\\" + win::utf8_to_utf16(file);
  WCHAR wbuf[1028];
  ASSERT_NE(_wfullpath(wbuf, wide.c_str(), 1028), nullptr);
  EXPECT_EQ(win::utf16_to_utf8(wbuf), "\\\\?\\" + file);
  std::string content;
  ASSERT_TRUE(win::read_file(file.c_str(), content));
  EXPECT_EQ(content, "deep");
  EXPECT_EQ(_fullpath(buf, "", sizeof buf), nullptr) << "an empty path names nothing";
  EXPECT_EQ(_wfullpath(wbuf, u"", 1028), nullptr);
}

TEST_F(Files, NulDeviceSwallowsWritesAndIsNeverReplaced) {
  make_file("C:\\T\\a.txt", "a");
  EXPECT_TRUE(win::write_file("C:\\T\\NUL", "gone"));
  EXPECT_TRUE(CopyFileA("C:\\T\\a.txt", "NUL", FALSE));
  EXPECT_FALSE(MoveFileExA("C:\\T\\a.txt", "nul", MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(DeleteFileA("NUL"));
  struct stat st;
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the host's null device must stay a device";
  std::FILE* f = win::open_file("nul", "w");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fputs("gone", f) >= 0, true);
  std::fclose(f);
}

TEST(TextConversion, Utf8AndUtf16WhateverTheLocale) {
  for (const char* locale : {"C", ""}) {
    std::setlocale(LC_ALL, locale);
    const char* text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E";  // a, e-acute, euro, a clef
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    ASSERT_EQ(n, 6) << "four characters, one of them a surrogate pair, and the NUL";
    std::vector<WCHAR> wide(static_cast<size_t>(n));
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n), n);
    EXPECT_EQ(wide[1], 0xE9);
    int m = WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
    std::string back(static_cast<size_t>(m), '\0');
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, back.data(), m, nullptr, nullptr), m);
    EXPECT_STREQ(back.c_str(), text);
    WCHAR small[2];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, small, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, "\xFF", 1, small, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  }
  std::setlocale(LC_ALL, "C");
}

TEST(CaseFolding, OneFunctionForEveryComparison) {
  EXPECT_TRUE(win::iequals("Proj\\A.C", "proj\\a.c"));
  EXPECT_TRUE(win::iequals("\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89"));  // accented letters fold too
  EXPECT_TRUE(win::iequals("\xD0\x96", "\xD0\xB6"));                    // Cyrillic
  EXPECT_FALSE(win::iequals("a", "b"));
  EXPECT_LT(win::icompare("apple", "Banana"), 0);
  EXPECT_EQ(win::fold_case("mIxEd\xFF"), "MIXED\xFF") << "bytes that are not UTF-8 stay as they are";
  EXPECT_EQ(win::fold_case("ab\xC3\xA9" "cd\xD0\xB6" "z"), "AB\xC3\x89" "CD\xD0\x96" "Z") << "folded before and after a letter that is not ASCII";
  EXPECT_EQ(win::fold_case(""), "");
}

}  // namespace
