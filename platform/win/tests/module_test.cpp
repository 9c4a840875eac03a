// Modules and their resources, with the test libraries resdll_a, resdll_b (uses a) and resdll_c
// (uses a, has no resources).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "testsupport/machine_root.h"
#include "win/machine.h"
#include "windows.h"

namespace {

std::string host_file(const char* lib) { return testsupport::build_lib_dir() + "/lib" + lib + ".so"; }
std::string windows_file(const char* lib) { return win::to_windows_path(host_file(lib)); }

template <class Fn>
Fn proc(HMODULE m, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

std::string load_string(HINSTANCE m, UINT id, int size = 256) {
  std::string buffer(static_cast<size_t>(size), '\x7f');
  int n = LoadStringA(m, id, buffer.data(), size);
  EXPECT_EQ(std::strlen(buffer.c_str()), static_cast<size_t>(n)) << "the count does not match the text";
  return buffer.substr(0, static_cast<size_t>(n));
}

struct LoadCase {
  const char* name;
  const char* lib;
  std::string (*spelling)(const char* lib);
  const char* text;
};

class LoadLibraryWays : public testing::TestWithParam<LoadCase> {};
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

TEST_P(LoadLibraryWays, GivesTheModuleWithItsOwnStringsFileAndExports) {
  const auto& c = GetParam();
  std::string name = c.spelling(c.lib);
  HMODULE m = LoadLibraryA(name.c_str());
  ASSERT_NE(m, nullptr) << "cannot load " << name << ": error " << GetLastError();

  EXPECT_EQ(load_string(m, 100), c.text);

  char file[MAX_PATH * 2];
  DWORD n = GetModuleFileNameA(m, file, sizeof file);
  EXPECT_EQ(std::string(file, n), windows_file(c.lib));

  using ModuleFn = HMODULE (*)();
  auto own = proc<ModuleFn>(m, (std::string(c.lib) + "_module").c_str());
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own(), m) << "the library's own idea of its module differs from LoadLibraryA's";
  EXPECT_EQ(GetModuleHandleA((std::string(c.lib) + ".dll").c_str()), m);
  EXPECT_TRUE(FreeLibrary(m));
}

std::string by_windows_path(const char* lib) { return windows_file(lib); }
std::string by_bare_name(const char* lib) { return std::string(lib) + ".dll"; }
std::string by_bare_name_upper(const char* lib) { return win::fold_case(lib) + ".DLL"; }
// A Windows name in the folder of the file: x.dll is found as libx.so.
std::string by_dll_path(const char* lib) {
  return win::to_windows_path(testsupport::build_lib_dir()) + "\\" + lib + ".dll";
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoadLibraryWays,
    testing::Values(LoadCase{"AByWindowsPath", "resdll_a", by_windows_path, "Text of library A"},
                    LoadCase{"BByWindowsPath", "resdll_b", by_windows_path, "Text of library B"},
                    LoadCase{"AByBareName", "resdll_a", by_bare_name, "Text of library A"},
                    LoadCase{"BByBareName", "resdll_b", by_bare_name, "Text of library B"},
                    LoadCase{"BByBareNameInOtherCase", "resdll_b", by_bare_name_upper, "Text of library B"},
                    LoadCase{"AByDllPath", "resdll_a", by_dll_path, "Text of library A"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Resources, AreOnlyTheModulesOwnNotThoseOfALibraryItUses) {
  HMODULE b = LoadLibraryA("resdll_b.dll");
  HMODULE c = LoadLibraryA("resdll_c.dll");
  ASSERT_TRUE(b && c);
  char buffer[64];
  EXPECT_EQ(LoadStringA(c, 100, buffer, sizeof buffer), 0) << "library C showed A's text: " << buffer;
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
  EXPECT_EQ(LoadStringA(b, 101, buffer, sizeof buffer), 0) << "library B showed A's string 101";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(FindResourceA(c, MAKEINTRESOURCEA(101), RT_BITMAP), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
  FreeLibrary(c);
  FreeLibrary(b);
}

TEST(Exports, OnlyTheModulesOwnAreFound) {
  HMODULE b = LoadLibraryA("resdll_b.dll");
  ASSERT_TRUE(b);
  using AnswerFn = int (*)();
  auto answer = proc<AnswerFn>(b, "resdll_b_answer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 43);
  for (const char* name : {"resdll_a_answer", "no_such_function"}) {
    EXPECT_EQ(GetProcAddress(b, name), nullptr) << name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND)) << name;
  }
  EXPECT_EQ(GetProcAddress(b, MAKEINTRESOURCEA(1)), nullptr) << "ordinals are not exports here";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  FreeLibrary(b);
}

struct StringCase {
  UINT id;
  int size;
  const char* text;
};

class LoadStringSizes : public testing::TestWithParam<StringCase> {};
void PrintTo(const StringCase& c, std::ostream* os) { *os << "id " << c.id << ", size " << c.size; }

TEST_P(LoadStringSizes, CopyAtMostSizeMinusOneAndNeverHalfACharacter) {
  const auto& c = GetParam();
  HMODULE a = LoadLibraryA("resdll_a.dll");
  ASSERT_TRUE(a);
  EXPECT_EQ(load_string(a, c.id, c.size), c.text) << "id " << c.id << ", size " << c.size;
  FreeLibrary(a);
}

INSTANTIATE_TEST_SUITE_P(Table, LoadStringSizes,
                         testing::Values(StringCase{100, 1, ""}, StringCase{100, 5, "Text"},
                                         StringCase{100, 18, "Text of library A"},
                                         StringCase{101, 4, "Gr"},  // not "Gr" and half of "ü"
                                         StringCase{101, 5, "Gr\xC3\xBC"},
                                         StringCase{101, 8, "Gr\xC3\xBC\xC3\x9F" "e"}),
                         [](const auto& info) {
                           return "Id" + std::to_string(info.param.id) + "Size" + std::to_string(info.param.size);
                         });

TEST(DataResources, FoundByIdOrNameAndReadWhole) {
  HMODULE a = LoadLibraryA("resdll_a.dll");
  ASSERT_TRUE(a);
  HRSRC bitmap = FindResourceA(a, MAKEINTRESOURCEA(101), RT_BITMAP);
  ASSERT_NE(bitmap, nullptr);
  ASSERT_EQ(SizeofResource(a, bitmap), 6u);
  const void* bytes = LockResource(LoadResource(a, bitmap));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::memcmp(bytes, "BM\1\2\3\4", 6), 0);

  HRSRC named = FindResourceA(a, "CONFIG", RT_RCDATA);
  ASSERT_NE(named, nullptr) << "names are matched without regard to case";
  EXPECT_EQ(std::string(static_cast<const char*>(LockResource(LoadResource(a, named))), SizeofResource(a, named)),
            "named data");

  EXPECT_EQ(FindResourceA(a, MAKEINTRESOURCEA(999), RT_BITMAP), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(FindResourceA(a, MAKEINTRESOURCEA(101), RT_DIALOG), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));

  HMODULE b = LoadLibraryA("resdll_b.dll");
  ASSERT_TRUE(b);
  EXPECT_EQ(SizeofResource(b, bitmap), 0u) << "a resource of A was read through B";
  EXPECT_EQ(LoadResource(b, bitmap), nullptr);
  FreeLibrary(b);
  FreeLibrary(a);
}

TEST(ModuleFileName, TruncatesByWindowsRules) {
  HMODULE a = LoadLibraryA("resdll_a.dll");
  ASSERT_TRUE(a);
  const std::string full = windows_file("resdll_a");
  const DWORD len = static_cast<DWORD>(full.size());
  std::string buffer(len + 8, '\x7f');

  EXPECT_EQ(GetModuleFileNameA(a, buffer.data(), len + 1), len);
  EXPECT_EQ(buffer.c_str(), full);

  SetLastError(0);
  EXPECT_EQ(GetModuleFileNameA(a, buffer.data(), len), len) << "a short buffer gives its size";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(buffer.c_str(), full.substr(0, len - 1)) << "the cut text is not NUL-terminated in the buffer";

  EXPECT_EQ(GetModuleFileNameA(a, buffer.data(), 0), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  FreeLibrary(a);
}

TEST(MainProgram, IsTheNullModule) {
  HMODULE main = GetModuleHandleA(nullptr);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(win_this_module(), main);
  char file[MAX_PATH * 2];
  DWORD n = GetModuleFileNameA(nullptr, file, sizeof file);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(std::string(file, n), win::to_windows_path(std::filesystem::read_symlink("/proc/self/exe").string()));
  EXPECT_EQ(GetModuleFileNameA(main, file, sizeof file), n);
}

TEST(LoadFailures, MissingFileBadFileAndUnbalancedFree) {
  EXPECT_EQ(LoadLibraryA("vd_no_such_library.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(LoadLibraryA("C:\\nowhere\\x.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

  ASSERT_TRUE(win::write_file("C:\\text.dll", "not a library"));
  EXPECT_EQ(LoadLibraryA("C:\\text.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));

  EXPECT_EQ(GetModuleHandleA("vd_no_such_library.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

  HMODULE a1 = LoadLibraryA("resdll_a.dll");
  HMODULE a2 = LoadLibraryA(windows_file("resdll_a").c_str());
  ASSERT_TRUE(a1);
  EXPECT_EQ(a1, a2) << "two loads of one library gave two modules";
  EXPECT_TRUE(FreeLibrary(a1));
  EXPECT_TRUE(FreeLibrary(a2));
  EXPECT_FALSE(FreeLibrary(a1)) << "freed more often than loaded";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(FreeLibrary(GetModuleHandleA(nullptr))) << "the main program was never loaded by LoadLibraryA";
}

}  // namespace
