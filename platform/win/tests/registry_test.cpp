// The registry: Windows semantics of the calls, and hive files shared by processes.
#include <gtest/gtest.h>
#include <pthread.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/machine_root.h"
#include "win/hostfile.h"
#include "win/machine.h"
#include "windows.h"
#include "../src/registry_store.h"

extern char** environ;

namespace {

// A key handle closed at the end of the test.
struct Key {
  HKEY h = nullptr;
  ~Key() {
    if (h) RegCloseKey(h);
  }
  HKEY* out() { return &h; }
  operator HKEY() const { return h; }
};

LONG create(HKEY root, const char* path, Key& key, DWORD* disposition = nullptr, REGSAM access = KEY_ALL_ACCESS) {
  return RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, key.out(),
                         disposition);
}

LONG set_sz(HKEY key, const char* name, const char* text) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                        static_cast<DWORD>(std::strlen(text) + 1));
}

LONG set_dword(HKEY key, const char* name, DWORD value) {
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// The value's text, or "<error N>".
std::string get_sz(HKEY key, const char* name) {
  char buf[512];
  DWORD size = sizeof buf;
  LONG rc = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size);
  if (rc != ERROR_SUCCESS) return "<error " + std::to_string(rc) + ">";
  return std::string(buf, size ? size - 1 : 0);
}

std::vector<std::string> subkey_names(HKEY key) {
  std::vector<std::string> names;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD chars = sizeof name;
    LONG rc = RegEnumKeyExA(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) {
      names.push_back("<error " + std::to_string(rc) + ">");
      break;
    }
    names.emplace_back(name, chars);
  }
  return names;
}

std::vector<std::string> value_names(HKEY key) {
  std::vector<std::string> names;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD chars = sizeof name;
    LONG rc = RegEnumValueA(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) {
      names.push_back("<error " + std::to_string(rc) + ">");
      break;
    }
    names.emplace_back(name, chars);
  }
  return names;
}

std::string hive_path(const char* hive) { return win::registry_folder() + "/" + hive + ".hive"; }

std::string hex(const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

struct Child {
  pid_t pid = -1;
  int out = -1;
};

// Starts the registry helper program with its stdout on a pipe.
Child start_helper(const std::vector<std::string>& args) {
  std::string program = testsupport::build_bin_dir() + "/winplat_reg";
  std::vector<char*> argv{program.data()};
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  Child c;
  if (posix_spawn(&c.pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  c.out = fds[0];
  return c;
}

// Waits for the child; its exit code (or -1) and what it printed.
std::pair<int, std::string> finish(Child c) {
  std::string text;
  char buf[4096];
  ssize_t n;
  while (c.out >= 0 && (n = read(c.out, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  if (c.out >= 0) close(c.out);
  int status = 0;
  if (c.pid < 0 || waitpid(c.pid, &status, 0) != c.pid || !WIFEXITED(status)) return {-1, text};
  return {WEXITSTATUS(status), text};
}

std::pair<int, std::string> run_helper(const std::vector<std::string>& args) { return finish(start_helper(args)); }

// ---- Keys ----

TEST(RegistryKeys, CreateMakesEveryLevelAndOpensExistingWithoutRegardToCase) {
  Key a, b, parent;
  DWORD disposition = 0;
  ASSERT_EQ(create(HKEY_CURRENT_USER, "Software\\Ulmora\\Vandrel", a, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  ASSERT_EQ(create(HKEY_CURRENT_USER, "SOFTWARE\\ulmora\\vandrel", b, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY)) << "a second key differing in case was made";
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software", 0, KEY_READ, parent.out()), ERROR_SUCCESS);
  EXPECT_EQ(subkey_names(parent), std::vector<std::string>{"Ulmora"}) << "the first spelling is kept";
  // Both handles name the same key.
  ASSERT_EQ(set_sz(a, "ProductHome", "C:\\Ulmora"), ERROR_SUCCESS);
  EXPECT_EQ(get_sz(b, "PRODUCTHOME"), "C:\\Ulmora");
}

struct PathCase {
  const char* label;
  bool create;
  const char* path;
  LONG expected;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.label; }

class RegistryPaths : public testing::TestWithParam<PathCase> {};

TEST_P(RegistryPaths, OpenAndCreateTakeOrRefuseThePath) {
  const auto& c = GetParam();
  Key existing, key;
  ASSERT_EQ(create(HKEY_LOCAL_MACHINE, "Software\\Ulmora", existing), ERROR_SUCCESS);
  LONG rc = c.create ? create(HKEY_LOCAL_MACHINE, c.path, key)
                     : RegOpenKeyExA(HKEY_LOCAL_MACHINE, c.path, 0, KEY_READ, key.out());
  EXPECT_EQ(rc, c.expected) << (c.create ? "create " : "open ") << c.path;
  EXPECT_EQ(key.h != nullptr, c.expected == ERROR_SUCCESS) << "the result handle";
}

INSTANTIATE_TEST_SUITE_P(
    Table, RegistryPaths,
    testing::Values(PathCase{"OpenMissing", false, "Software\\Missing", ERROR_FILE_NOT_FOUND},
                    PathCase{"OpenMissingParent", false, "Nothing\\Ulmora", ERROR_FILE_NOT_FOUND},
                    PathCase{"OpenOtherCase", false, "SOFTWARE\\ULMORA", ERROR_SUCCESS},
                    PathCase{"OpenLeadingBackslash", false, "\\Software\\Ulmora", ERROR_SUCCESS},
                    PathCase{"OpenTrailingBackslash", false, "Software\\Ulmora\\", ERROR_SUCCESS},
                    PathCase{"OpenEmptyIsTheRoot", false, "", ERROR_SUCCESS},
                    PathCase{"OpenEmptyName", false, "Software\\\\Ulmora", ERROR_BAD_PATHNAME},
                    PathCase{"CreateLeadingBackslash", true, "\\Software\\New", ERROR_BAD_PATHNAME},
                    PathCase{"CreateEmptyName", true, "Software\\\\New", ERROR_BAD_PATHNAME},
                    PathCase{"CreateTrailingBackslash", true, "Software\\New\\", ERROR_SUCCESS}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.label); });

TEST(RegistryKeys, HandlesAreCheckedAndClosed) {
  Key key;
  HKEY bogus = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x1234));
  EXPECT_EQ(RegOpenKeyExA(bogus, "x", 0, KEY_READ, key.out()), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExA(nullptr, "x", nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "x", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS) << "closing a predefined key does nothing";

  HKEY opened = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\A", &opened), ERROR_SUCCESS);
  HKEY same = nullptr;
  ASSERT_EQ(RegOpenKeyA(opened, "", &same), ERROR_SUCCESS);
  EXPECT_EQ(same, opened) << "RegOpenKey with no subkey gives the handle back";
  EXPECT_EQ(RegFlushKey(opened), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(opened), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(opened), ERROR_INVALID_HANDLE) << "a key closed twice";
  EXPECT_EQ(RegFlushKey(opened), ERROR_INVALID_HANDLE);
}

TEST(RegistryKeys, TheHandleRightsAreEnforced) {
  Key full, reader, writer;
  ASSERT_EQ(create(HKEY_CURRENT_USER, "Software\\Rights", full), ERROR_SUCCESS);
  ASSERT_EQ(set_sz(full, "v", "1"), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Rights", 0, KEY_READ, reader.out()), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Rights", 0, KEY_SET_VALUE, writer.out()), ERROR_SUCCESS);
  EXPECT_EQ(get_sz(reader, "v"), "1");
  EXPECT_EQ(set_sz(reader, "v", "2"), ERROR_ACCESS_DENIED) << "write through a KEY_READ handle";
  EXPECT_EQ(RegDeleteValueA(reader, "v"), ERROR_ACCESS_DENIED);
  Key sub;
  EXPECT_EQ(create(reader, "Sub", sub), ERROR_ACCESS_DENIED) << "a subkey made through a KEY_READ handle";
  EXPECT_EQ(get_sz(writer, "v"), "<error 5>") << "read through a KEY_SET_VALUE handle";
  EXPECT_EQ(subkey_names(writer), std::vector<std::string>{"<error 5>"});
  EXPECT_EQ(set_sz(writer, "v", "3"), ERROR_SUCCESS);
  EXPECT_EQ(get_sz(full, "v"), "3");
}

// ---- Values ----

struct ValueCase {
  const char* label;
  DWORD type;
  std::string given;   // the bytes passed to RegSetValueEx
  std::string stored;  // what every read gives back
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.label; }

class RegistryValueSizes : public testing::TestWithParam<ValueCase> {};

TEST_P(RegistryValueSizes, SizeQueryShortBufferAndExactRead) {
  const auto& c = GetParam();
  Key key;
  ASSERT_EQ(create(HKEY_CURRENT_USER, "Software\\Values", key), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "v", 0, c.type, reinterpret_cast<const BYTE*>(c.given.data()),
                           static_cast<DWORD>(c.given.size())),
            ERROR_SUCCESS);
  DWORD type = 99, size = 12345;
  ASSERT_EQ(RegQueryValueExA(key, "v", nullptr, &type, nullptr, &size), ERROR_SUCCESS) << "size query";
  EXPECT_EQ(type, c.type);
  EXPECT_EQ(size, c.stored.size()) << "the size, terminators counted";

  std::vector<BYTE> buf(c.stored.size() + 8, 0xCC);
  if (!c.stored.empty()) {
    size = static_cast<DWORD>(c.stored.size() - 1);
    EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, &type, buf.data(), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, c.stored.size()) << "ERROR_MORE_DATA gives the size needed";
  }
  size = static_cast<DWORD>(c.stored.size());
  ASSERT_EQ(RegQueryValueExA(key, "v", nullptr, &type, buf.data(), &size), ERROR_SUCCESS) << "exact buffer";
  EXPECT_EQ(hex(std::string(buf.begin(), buf.begin() + size)), hex(c.stored));
  EXPECT_EQ(buf[size], 0xCC) << "wrote past the data";
}

INSTANTIATE_TEST_SUITE_P(
    Table, RegistryValueSizes,
    testing::Values(ValueCase{"Sz", REG_SZ, std::string("abc", 4), std::string("abc", 4)},
                    ValueCase{"SzWithoutTerminator", REG_SZ, "abc", std::string("abc", 4)},
                    ValueCase{"EmptySz", REG_SZ, "", std::string(1, '\0')},
                    ValueCase{"ExpandSz", REG_EXPAND_SZ, std::string("%HOME%\\x", 9), std::string("%HOME%\\x", 9)},
                    ValueCase{"MultiSz", REG_MULTI_SZ, std::string("a\0bc\0\0", 6), std::string("a\0bc\0\0", 6)},
                    ValueCase{"MultiSzUnterminated", REG_MULTI_SZ, std::string("a\0bc", 4),
                              std::string("a\0bc\0\0", 6)},
                    ValueCase{"Binary", REG_BINARY, std::string("\0\xff\n\"%", 5), std::string("\0\xff\n\"%", 5)},
                    ValueCase{"Dword", REG_DWORD, std::string("\x04\x03\x02\x01", 4),
                              std::string("\x04\x03\x02\x01", 4)},
                    ValueCase{"None", REG_NONE, "", ""}),
    [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.label); });

TEST(RegistryValues, NamesIgnoreCaseKeepTheirSpellingAndMissingOnesAreNotFound) {
  Key key;
  ASSERT_EQ(create(HKEY_CURRENT_USER, "Software\\Names", key), ERROR_SUCCESS);
  EXPECT_EQ(get_sz(key, "Missing"), "<error 2>");
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(set_sz(key, "DebugTrace", "1"), ERROR_SUCCESS);
  ASSERT_EQ(set_sz(key, "DEBUGTRACE", "2"), ERROR_SUCCESS);
  EXPECT_EQ(get_sz(key, "debugtrace"), "2");
  EXPECT_EQ(value_names(key), std::vector<std::string>{"DebugTrace"}) << "one value, first spelling";
  // The default value: a null name and the empty name are the same.
  ASSERT_EQ(set_sz(key, nullptr, "default"), ERROR_SUCCESS);
  EXPECT_EQ(get_sz(key, ""), "default");
  // A REG_SZ "1" read into a DWORD gives its character and terminator.
  DWORD number = 0;
  size = sizeof number;
  ASSERT_EQ(RegQueryValueExA(key, "DebugTrace", nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(number, 50u);
  EXPECT_EQ(RegDeleteValueA(key, "debugTRACE"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(key, "DebugTrace"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(get_sz(key, "DebugTrace"), "<error 2>");
}

// ---- Enumeration and information ----

TEST(RegistryEnum, NamesComeInCaseInsensitiveOrderThenNoMoreItems) {
  Key key;
  ASSERT_EQ(create(HKEY_CURRENT_USER, "Software\\Enum", key), ERROR_SUCCESS);
  for (const char* name : {"beta", "Zeta", "_under", "Alpha", "alpha2"}) {
    Key sub;
    ASSERT_EQ(create(key, name, sub), ERROR_SUCCESS) << name;
    ASSERT_EQ(set_dword(key, name, 1), ERROR_SUCCESS) << name;
  }
  // Upper-case order: '_' comes after the letters.
  std::vector<std::string> expected{"Alpha", "alpha2", "beta", "Zeta", "_under"};
  EXPECT_EQ(subkey_names(key), expected);
  EXPECT_EQ(value_names(key), expected);

  char name[8];
  DWORD chars = 6;  // "alpha2" needs 7 with its terminator
  EXPECT_EQ(RegEnumKeyExA(key, 1, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  chars = 6;
  EXPECT_EQ(RegEnumValueA(key, 1, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  chars = sizeof name;
  DWORD type = 0, data = 0, size = 2;
  EXPECT_EQ(RegEnumValueA(key, 0, name, &chars, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u) << "the data size needed";
  chars = sizeof name;
  EXPECT_EQ(RegEnumValueA(key, 5, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

TEST(RegistryEnum, QueryInfoKeyGivesCountsAndLongestLengths) {
  Key key, sub;
  ASSERT_EQ(create(HKEY_LOCAL_MACHINE, "Software\\Info", key), ERROR_SUCCESS);
  ASSERT_EQ(create(key, "ab", sub), ERROR_SUCCESS);
  ASSERT_EQ(create(key, "abcdef", sub), ERROR_SUCCESS);
  ASSERT_EQ(set_sz(key, "n", "0123456789"), ERROR_SUCCESS);
  ASSERT_EQ(set_dword(key, "longname", 7), ERROR_SUCCESS);
  DWORD subkeys = 0, max_subkey = 0, values = 0, max_name = 0, max_data = 0, class_chars = 4;
  char cls[4] = "xyz";
  ASSERT_EQ(RegQueryInfoKeyA(key, cls, &class_chars, nullptr, &subkeys, &max_subkey, nullptr, &values, &max_name,
                             &max_data, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 2u);
  EXPECT_EQ(max_subkey, 6u) << "without the terminator";
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(max_name, 8u);
  EXPECT_EQ(max_data, 11u) << "bytes, the string's terminator counted";
  EXPECT_STREQ(cls, "");
  EXPECT_EQ(class_chars, 0u);
}

// ---- Deleting ----

TEST(RegistryDelete, KeyWithSubkeysIsRefusedTreeGoesWhole) {
  Key key;
  ASSERT_EQ(create(HKEY_CURRENT_USER, "Software\\Del\\A\\B", key), ERROR_SUCCESS);
  ASSERT_EQ(set_sz(key, "v", "x"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Del\\A"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(get_sz(key, "v"), "x") << "a refused delete removed something";
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "software\\del\\a\\b"), ERROR_SUCCESS) << "a leaf with values";
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Del\\A\\B"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED) << "the hive's root";

  Key tree, other;
  ASSERT_EQ(create(HKEY_CURRENT_USER, "Software\\Del\\T\\x\\y", tree), ERROR_SUCCESS);
  ASSERT_EQ(create(HKEY_CURRENT_USER, "Software\\Del\\Other", other), ERROR_SUCCESS);
  ASSERT_EQ(set_sz(tree, "v", "x"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Del\\T"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Del\\T"), ERROR_FILE_NOT_FOUND);
  Key del;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Del", 0, KEY_ALL_ACCESS, del.out()), ERROR_SUCCESS);
  EXPECT_EQ(subkey_names(del), (std::vector<std::string>{"A", "Other"}));

  // No subkey: everything inside goes, the key stays.
  ASSERT_EQ(set_sz(del, "v", "x"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTreeA(del, nullptr), ERROR_SUCCESS);
  EXPECT_TRUE(subkey_names(del).empty());
  EXPECT_TRUE(value_names(del).empty());
  EXPECT_EQ(set_sz(del, "still", "here"), ERROR_SUCCESS);
}

TEST(RegistryDelete, AKeyDeletedUnderAnOpenHandleGivesKeyDeleted) {
  Key key, again, sub;
  ASSERT_EQ(create(HKEY_CURRENT_USER, "Software\\Gone\\Inner", key), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Gone"), ERROR_SUCCESS);
  EXPECT_EQ(get_sz(key, "v"), "<error 1018>");
  EXPECT_EQ(set_sz(key, "v", "x"), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteValueA(key, "v"), ERROR_KEY_DELETED);
  EXPECT_EQ(subkey_names(key), std::vector<std::string>{"<error 1018>"});
  EXPECT_EQ(create(key, "Sub", sub), ERROR_KEY_DELETED) << "a subkey made below a deleted key";
  EXPECT_EQ(RegOpenKeyExA(key, "", 0, KEY_READ, again.out()), ERROR_KEY_DELETED);
  EXPECT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_KEY_DELETED);
  // A key of the same name made anew is found by path, as the handle remembers the path.
  Key remade;
  ASSERT_EQ(create(HKEY_CURRENT_USER, "Software\\Gone\\Inner", remade), ERROR_SUCCESS);
  EXPECT_EQ(set_sz(key, "v", "x"), ERROR_SUCCESS);
}

// ---- Sharing between processes ----

TEST(RegistryProcesses, AChildReadsWhatTheParentWroteAndTheParentSeesTheChildsChange) {
  Key key;
  ASSERT_EQ(create(HKEY_LOCAL_MACHINE, "Software\\Ulmora\\Vandrel\\CurrentVersion", key), ERROR_SUCCESS);
  ASSERT_EQ(set_sz(key, "ProductHome", "C:\\Ulmora"), ERROR_SUCCESS);
  std::string every_byte;
  for (int i = 0; i < 256; ++i) every_byte += static_cast<char>(i);
  const char* odd_name = "a \"q\" %25 \\ \xc3\xa9\nx";
  ASSERT_EQ(RegSetValueExA(key, odd_name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(every_byte.data()), 256),
            ERROR_SUCCESS);

  auto [rc, out] = run_helper({"get", "HKLM", "software\\ulmora\\vandrel\\currentversion", "PRODUCTHOME"});
  EXPECT_EQ(rc, 0) << out;
  EXPECT_EQ(out, "1 " + hex(std::string("C:\\Ulmora", 10)) + "\n");
  std::tie(rc, out) = run_helper({"get", "HKLM", "Software\\Ulmora\\Vandrel\\CurrentVersion", odd_name});
  EXPECT_EQ(out, "3 " + hex(every_byte) + "\n") << "bytes and name must survive the hive file";
  std::tie(rc, out) = run_helper({"get", "HKLM", "Software\\Ulmora\\Vandrel\\CurrentVersion", "Missing"});
  EXPECT_EQ(out, "error 2\n");

  // The parent has the hive cached; the child's change must still be seen.
  std::tie(rc, out) = run_helper({"set", "HKLM", "Software\\Ulmora\\Vandrel\\CurrentVersion", "ProductHome", "D:\\U"});
  ASSERT_EQ(rc, 0) << out;
  EXPECT_EQ(get_sz(key, "ProductHome"), "D:\\U");
}

TEST(RegistryProcesses, ConcurrentWritersInTwoProcessesAndTwoThreadsLoseNothing) {
  constexpr DWORD kCount = 200, kThreadCount = 100;
  const char* path = "Software\\Load";
  Child first = start_helper({"fill", "HKCU", path, "p1_", std::to_string(kCount)});
  Child second = start_helper({"fill", "HKCU", path, "p2_", std::to_string(kCount)});
  auto writer = [&](const std::string& prefix, LONG* result) {
    Key key;
    *result = create(HKEY_CURRENT_USER, path, key);
    for (DWORD i = 0; i < kThreadCount && *result == ERROR_SUCCESS; ++i)
      *result = set_dword(key, (prefix + std::to_string(i)).c_str(), i);
  };
  LONG r1 = -1, r2 = -1;
  std::thread t1(writer, "t1_", &r1), t2(writer, "t2_", &r2);
  t1.join();
  t2.join();
  auto [rc1, out1] = finish(first);
  auto [rc2, out2] = finish(second);
  ASSERT_EQ(rc1, 0) << out1;
  ASSERT_EQ(rc2, 0) << out2;
  ASSERT_EQ(r1, ERROR_SUCCESS);
  ASSERT_EQ(r2, ERROR_SUCCESS);

  Key key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, key.out()), ERROR_SUCCESS);
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(values, 2 * kCount + 2 * kThreadCount) << "values were lost";
  int wrong = 0;
  for (const char* prefix : {"p1_", "p2_", "t1_", "t2_"}) {
    for (DWORD i = 0; i < (prefix[0] == 'p' ? kCount : kThreadCount); ++i) {
      DWORD data = 0, size = sizeof data;
      std::string name = prefix + std::to_string(i);
      if (RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size) !=
              ERROR_SUCCESS ||
          data != i) {
        if (++wrong <= 5) ADD_FAILURE() << name << " is missing or wrong";
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// ---- Damaged and unwritable hive files ----

// "k\k\...\k", `levels` names.
std::string nested_path(size_t levels) {
  std::string path = "k";
  for (size_t i = 1; i < levels; ++i) path += "\\k";
  return path;
}

struct DamageCase {
  const char* label;
  std::string text;
  int line;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.label; }

class RegistryDamagedHive : public testing::TestWithParam<DamageCase> {};

TEST_P(RegistryDamagedHive, EveryCallGivesBadDbAndTheFileStaysAsItWas) {
  const auto& c = GetParam();
  testsupport::write_host_file(hive_path("hkcu"), c.text);
  testing::internal::CaptureStderr();
  Key key;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, key.out()), ERROR_BADDB);
  EXPECT_EQ(create(HKEY_CURRENT_USER, "Software\\New", key), ERROR_BADDB);
  EXPECT_EQ(RegSetValueExA(HKEY_CURRENT_USER, "v", 0, REG_NONE, nullptr, 0), ERROR_BADDB);
  EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "Software"), ERROR_BADDB);
  std::string err = testing::internal::GetCapturedStderr();
  std::string where = hive_path("hkcu") + ":" + std::to_string(c.line) + ":";
  EXPECT_NE(err.find(where), std::string::npos) << "the message should name " << where << "; it was: " << err;
  EXPECT_EQ(err.find(where), err.rfind(where)) << "reported more than once: " << err;
  EXPECT_EQ(testsupport::read_host_file(hive_path("hkcu")), c.text) << "the damaged file was changed";

  // Another process is refused too; the other hives work.
  auto [rc, out] = run_helper({"set", "HKCU", "Software", "v", "x"});
  EXPECT_EQ(out, "error 1009\n");
  EXPECT_EQ(testsupport::read_host_file(hive_path("hkcu")), c.text) << "the child changed the damaged file";
  Key fine;
  EXPECT_EQ(create(HKEY_LOCAL_MACHINE, "Software", fine), ERROR_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RegistryDamagedHive,
    testing::Values(DamageCase{"NoHeader", "key \"Software\"\n", 1},
                    DamageCase{"EmptyFile", "", 1},
                    DamageCase{"BadEscape", "vdreg-hive 1\nkey \"Software\"\nvalue \"v\" sz \"%G1\"\n", 3},
                    DamageCase{"UnknownLine", "vdreg-hive 1\nkey \"Software\"\n\ngarbage\n", 4},
                    DamageCase{"ValueTwice", "vdreg-hive 1\nvalue \"v\" dword \"\"\nvalue \"V\" sz \"\"\n", 3},
                    DamageCase{"EmptyKeyName", "vdreg-hive 1\nkey \"Software\\\\\\\\X\"\n", 2},
                    DamageCase{"Unquoted", "vdreg-hive 1\nkey Software\n", 2},
                    DamageCase{"NoEndLine", "vdreg-hive 2\nkey \"Software\"\n", 3},
                    DamageCase{"TextAfterTheEnd", "vdreg-hive 2\nend\nkey \"Software\"\nend\n", 3},
                    DamageCase{"KeyName256Chars", "vdreg-hive 2\nkey \"Software\\" + std::string(256, 'k') + "\"\nend\n", 2},
                    DamageCase{"Key513LevelsDeep", "vdreg-hive 2\nkey \"" + nested_path(513) + "\"\nend\n", 2},
                    DamageCase{"ValueName16384Chars", "vdreg-hive 2\nvalue \"" + std::string(16384, 'v') + "\" sz \"\"\nend\n", 2}),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.label); });

TEST(RegistryDamagedHive, ARepairedFileIsReadAgain) {
  testsupport::write_host_file(hive_path("hklm"), "not a hive\n");
  testing::internal::CaptureStderr();
  Key key;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, key.out()), ERROR_BADDB);
  testing::internal::GetCapturedStderr();
  testsupport::write_host_file(hive_path("hklm"), "vdreg-hive 1\nkey \"Software\"\nvalue \"v\" sz \"ok%00\"\n");
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, key.out()), ERROR_SUCCESS);
  EXPECT_EQ(get_sz(key, "v"), "ok");
}

TEST(RegistryWriteFailure, AFailedWriteIsReportedAndLeavesTheOldValues) {
  Key key;
  ASSERT_EQ(create(HKEY_CURRENT_USER, "Software\\Keep", key), ERROR_SUCCESS);
  ASSERT_EQ(set_sz(key, "v", "old"), ERROR_SUCCESS);
  std::string before = testsupport::read_host_file(hive_path("hkcu"));
  // The new file cannot be made where a folder is in its way.
  std::string blocker = win::host::temp_path_for(hive_path("hkcu"));
  ASSERT_TRUE(std::filesystem::create_directory(blocker));
  EXPECT_NE(set_sz(key, "v", "new"), ERROR_SUCCESS) << "a write that did not reach the disk was reported done";
  EXPECT_NE(set_sz(key, "other", "x"), ERROR_SUCCESS);
  EXPECT_EQ(get_sz(key, "v"), "old") << "the process kept a change that is not on disk";
  EXPECT_EQ(get_sz(key, "other"), "<error 2>");
  EXPECT_EQ(testsupport::read_host_file(hive_path("hkcu")), before);
  std::filesystem::remove(blocker);
  EXPECT_EQ(set_sz(key, "v", "new"), ERROR_SUCCESS);
  EXPECT_EQ(get_sz(key, "v"), "new");
}

TEST(RegistryDamagedHive, AFileCutShortAtAnyByteIsRefused) {
  {
    Key key;
    ASSERT_EQ(create(HKEY_CURRENT_USER, "Software\\Ulmora\\Vandrel", key), ERROR_SUCCESS);
    ASSERT_EQ(set_sz(key, "ProductHome", "C:\\Ulmora"), ERROR_SUCCESS);
    ASSERT_EQ(set_dword(key, "Flags", 1), ERROR_SUCCESS);
    Key other;
    ASSERT_EQ(create(HKEY_CURRENT_USER, "Software\\Zeta", other), ERROR_SUCCESS);
    ASSERT_EQ(set_sz(other, "", "default"), ERROR_SUCCESS);
  }
  const std::string whole = testsupport::read_host_file(hive_path("hkcu"));
  ASSERT_GT(whole.size(), 40u);
  testing::internal::CaptureStderr();
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    const std::string part = whole.substr(0, cut);
    testsupport::write_host_file(hive_path("hkcu"), part);
    Key key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, key.out()), ERROR_BADDB)
        << "the file cut after " << cut << " of " << whole.size() << " bytes was read as whole:\n" << part;
    ASSERT_EQ(testsupport::read_host_file(hive_path("hkcu")), part) << "the cut file was changed";
  }
  testing::internal::GetCapturedStderr();
  testsupport::write_host_file(hive_path("hkcu"), whole);
  Key key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Ulmora\\Vandrel", 0, KEY_READ, key.out()), ERROR_SUCCESS);
  EXPECT_EQ(get_sz(key, "ProductHome"), "C:\\Ulmora");
}

TEST(RegistryDamagedHive, AFileOfTheFirstVersionIsReadAndWrittenInTheCurrentOne) {
  testsupport::write_host_file(hive_path("hklm"), "vdreg-hive 1\nkey \"Software\"\nvalue \"v\" sz \"ok%00\"\n");
  Key key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_ALL_ACCESS, key.out()), ERROR_SUCCESS);
  EXPECT_EQ(get_sz(key, "v"), "ok");
  ASSERT_EQ(set_sz(key, "w", "new"), ERROR_SUCCESS);
  EXPECT_EQ(testsupport::read_host_file(hive_path("hklm")),
            "vdreg-hive 2\nkey \"Software\"\nvalue \"v\" sz \"ok%00\"\nvalue \"w\" sz \"new%00\"\nend\n");
}

// ---- Windows' limits ----

struct LimitCase {
  const char* label;
  std::string path;  // below HKCU\Software
  LONG expected;
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.label; }

class RegistryKeyLimits : public testing::TestWithParam<LimitCase> {};

TEST_P(RegistryKeyLimits, CreateTakesWhatWindowsTakesAndRefusesTheRestUntouched) {
  const auto& c = GetParam();
  Key software;
  ASSERT_EQ(create(HKEY_CURRENT_USER, "Software", software), ERROR_SUCCESS);
  const std::string before = testsupport::read_host_file(hive_path("hkcu"));
  Key key;
  EXPECT_EQ(create(software, c.path.c_str(), key), c.expected);
  if (c.expected != ERROR_SUCCESS) {
    EXPECT_EQ(key.h, nullptr);
    EXPECT_EQ(testsupport::read_host_file(hive_path("hkcu")), before) << "a refused key was partly made";
    return;
  }
  // What was made is read back, also by a fresh reading of the file.
  Key again;
  EXPECT_EQ(RegOpenKeyExA(software, c.path.c_str(), 0, KEY_READ, again.out()), ERROR_SUCCESS);
  auto [rc, out] = run_helper({"get", "HKCU", "Software\\" + c.path, "none"});
  EXPECT_EQ(out, "error 2\n") << "another process could not read the key back (the key exists, the value not)";
}

std::string repeat(const char* unit, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += unit;
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RegistryKeyLimits,
    testing::Values(LimitCase{"Name255Chars", std::string(255, 'n'), ERROR_SUCCESS},
                    LimitCase{"Name256Chars", std::string(256, 'n'), ERROR_INVALID_PARAMETER},
                    LimitCase{"Name255TwoByteChars", repeat("\xC3\xA9", 255), ERROR_SUCCESS},
                    LimitCase{"Name128CharsOutsideThePlane", repeat("\xF0\x9F\x98\x80", 128), ERROR_INVALID_PARAMETER},
                    LimitCase{"LongNameDeepDown", "a\\b\\" + std::string(256, 'n'), ERROR_INVALID_PARAMETER},
                    LimitCase{"Depth512", nested_path(511), ERROR_SUCCESS},
                    LimitCase{"Depth513", nested_path(512), ERROR_INVALID_PARAMETER},
                    LimitCase{"Depth50000", nested_path(49999), ERROR_INVALID_PARAMETER}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.label); });

TEST(RegistryLimits, DepthCountsFromTheHiveRootAlsoThroughAnOpenHandle) {
  Key deep;
  ASSERT_EQ(create(HKEY_CURRENT_USER, nested_path(500).c_str(), deep), ERROR_SUCCESS);
  Key key;
  EXPECT_EQ(create(deep, nested_path(13).c_str(), key), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(create(deep, nested_path(12).c_str(), key), ERROR_SUCCESS);
}

TEST(RegistryLimits, ValueNamesUpTo16383Chars) {
  Key key;
  ASSERT_EQ(create(HKEY_CURRENT_USER, "Software", key), ERROR_SUCCESS);
  const std::string longest(16383, 'v'), too_long(16384, 'v');
  EXPECT_EQ(set_sz(key, longest.c_str(), "x"), ERROR_SUCCESS);
  EXPECT_EQ(get_sz(key, longest.c_str()), "x");
  EXPECT_EQ(set_sz(key, too_long.c_str(), "x"), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(get_sz(key, too_long.c_str()), "<error 2>");
}

// Runs `work` on a thread with a stack of `bytes`.
void on_small_stack(size_t bytes, const std::function<void()>& work) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t thread;
  auto run = [](void* w) -> void* {
    (*static_cast<const std::function<void()>*>(w))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&work)), 0);
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
}

// A tree deeper than any hive may hold is written and freed in a small, fixed stack: a walk that
// recursed would need a frame per level.
TEST(RegistryLimits, ATreeOfAnyDepthIsWrittenAndFreedWithoutRecursion) {
  const size_t levels = 5000;
  auto root = std::make_unique<win::reg::Key>();
  win::reg::Key* k = root.get();
  for (size_t i = 0; i < levels; ++i) k = (k->subkeys["k"] = std::make_unique<win::reg::Key>()).get();
  k->values.emplace("v", win::reg::Value{REG_SZ, std::string("deep\0", 5)});
  std::string text;
  on_small_stack(128 * 1024, [&] {
    text = win::reg::format_hive(*root);
    root.reset();
  });
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(levels + 3));
  EXPECT_EQ(text.substr(text.size() - 4), "end\n");
  // The reader refuses such a file at its first key line too deep.
  win::reg::Key read;
  size_t line = 0;
  std::string reason;
  EXPECT_FALSE(win::reg::parse_hive(text, read, line, reason));
  EXPECT_EQ(line, 514u);
  EXPECT_NE(reason.find("deeper than 512"), std::string::npos) << reason;
}

}  // namespace
