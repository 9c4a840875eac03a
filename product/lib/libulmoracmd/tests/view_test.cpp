// Directory listings, hidden names, snapshot workspaces and the product-information calls.
#include <string>

#include "fixture.h"
#include "testsupport/programs.h"
#include "ulmora/states.h"
#include "win/winreg.h"

namespace statelibs_test {
namespace {

struct Read {
  std::string name;
  uint32_t kind, flags;
};

std::vector<Read> walk(const unsigned char* buf, size_t bytes) {
  std::vector<Read> out;
  for (size_t at = 0; at < bytes;) {
    Read r;
    uint16_t n;
    std::memcpy(&r.kind, buf + at + offsetof(view_dirent_t, kind), 4);
    std::memcpy(&r.flags, buf + at + offsetof(view_dirent_t, flags), 4);
    std::memcpy(&n, buf + at + offsetof(view_dirent_t, name_length), 2);
    r.name.assign(reinterpret_cast<const char*>(buf + at + VIEW_DIRENT_NAME_OFFSET), n);
    EXPECT_EQ(buf[at + VIEW_DIRENT_NAME_OFFSET + n], 0) << "the name ends with a NUL inside its record";
    out.push_back(r);
    at += VIEW_DIRENT_SIZE(n);
  }
  return out;
}

class Dir {
 public:
  explicit Dir(const char* path) {
    EXPECT_EQ(view_get_handle_by_tag("dev", 0, &view), 0);
    EXPECT_EQ(view_get_fhandle(path, VIEW_FH_DIRECTORY, &fh), 0) << path;
  }
  ~Dir() { view_free_handle(view); }
  view_handle_t* view = nullptr;
  view_fhandle_t fh{};
};

TEST_F(PathsTest, ListingAFolderInPiecesReturnsEveryNameOnceAndOnlyWholeRecords) {
  Dir dir("M:\\dev\\src\\dir");
  std::vector<std::string> names;
  uint64_t cookie = 0;
  int eof = 0, calls = 0;
  while (!eof && calls < 100) {
    unsigned char buf[200];  // three records of short names at most
    size_t bytes = 0;
    uint64_t next = 0;
    ASSERT_EQ(view_readdir_ext(dir.view, &dir.fh, cookie, nullptr, VIEW_READDIR_ALL, sizeof buf, &next, &bytes, &eof, buf),
              0);
    ASSERT_LE(bytes, sizeof buf);
    for (const Read& r : walk(buf, bytes)) names.push_back(r.name);
    cookie = next;
    ++calls;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a.c", "b.c", "c.c", "d.c", "e.c", "f.c", "private.txt"}));
  EXPECT_GT(calls, 2);

  unsigned char small[40];
  size_t bytes = 1;
  Messages messages;
  EXPECT_EQ(view_readdir_ext(dir.view, &dir.fh, 0, "a.c", VIEW_READDIR_NAME, sizeof small, nullptr, &bytes, nullptr, small),
            ERROR_INSUFFICIENT_BUFFER)
      << "not even one record fits";
  EXPECT_EQ(bytes, 0u);
}

// Another process removes the folder between the folder's handle and the reading of a name in it.
TEST_F(PathsTest, ANameIsNotReadInAFolderAnotherProcessRemoved) {
  ASSERT_OK(store->add_files("src", {{"gone\\g.c", "g"}}, "second"));
  Dir dir("M:\\dev\\src\\gone");
  unsigned char buf[512];
  size_t bytes = 0;
  ASSERT_EQ(view_readdir_ext(dir.view, &dir.fh, 0, "g.c", VIEW_READDIR_NAME, sizeof buf, nullptr, &bytes, nullptr, buf),
            0);
  ASSERT_EQ(walk(buf, bytes).size(), 1u);
  const std::vector<std::string> remove = {"remove", "M:\\dev\\src\\gone"};
  ASSERT_EQ(testsupport::wait_program(testsupport::start_build_program("vdstore_worker", remove)), 0);
  Messages messages;
  EXPECT_EQ(view_readdir_ext(dir.view, &dir.fh, 0, "g.c", VIEW_READDIR_NAME, sizeof buf, nullptr, &bytes, nullptr, buf),
            ERROR_DIRECTORY)
      << "the folder is no longer there, yet a name was read in it";
}

TEST_F(PathsTest, AHiddenNameLeavesTheFolderAndComesBackWithItsContent) {
  const char* file = "M:\\dev\\src\\dir\\a.c";
  Dir dir("M:\\dev\\src\\dir");
  ASSERT_EQ(view_white_out(dir.view, &dir.fh, "a.c", 0), 0);
  EXPECT_EQ(GetFileAttributesA(file), INVALID_FILE_ATTRIBUTES) << "the IDE sees the file missing";

  unsigned char buf[632];
  size_t bytes = 0;
  ASSERT_EQ(view_readdir_ext(dir.view, &dir.fh, 0, "a.c", VIEW_READDIR_NAME, sizeof buf, nullptr, &bytes, nullptr, buf), 0);
  const std::vector<Read> records = walk(buf, bytes);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].kind, static_cast<uint32_t>(ulmora::kind::kWhiteOut));
  EXPECT_EQ(records[0].flags, ulmora::entry_flag::kEclipses | ulmora::entry_flag::kWhiteOut);
  EXPECT_EQ(records[1].kind, static_cast<uint32_t>(ulmora::kind::kVersion)) << "the element under the hidden name";

  view_xstat_t x;
  ASSERT_EQ(view_get_xstat("M:\\dev\\src\\dir", 0, &x, nullptr, nullptr, nullptr, nullptr), 0);
  uint32_t dropped = 7;
  EXPECT_EQ(view_inval_name("dev", &dir.fh, &x.object, file, 0, &dropped), 0);
  EXPECT_EQ(dropped, 0u);

  ASSERT_EQ(view_unwhite_out(dir.view, &dir.fh, "a.c"), 0);
  std::string content;
  ASSERT_TRUE(win::read_file(file, content));
  EXPECT_EQ(content, "a.c");
  Messages messages;
  EXPECT_EQ(view_unwhite_out(dir.view, &dir.fh, "a.c"), ERROR_FILE_NOT_FOUND) << "no longer hidden";
}

TEST_F(PathsTest, OnlyACheckedInFileCanBeHiddenSoNothingWrittenIsLost) {
  Dir dir("M:\\dev\\src\\dir");
  Messages messages;
  for (const char* leaf : {"private.txt", "b.c"}) {
    EXPECT_EQ(view_white_out(dir.view, &dir.fh, leaf, 0), ERROR_ACCESS_DENIED) << leaf;
    EXPECT_NE(GetFileAttributesA((std::string("M:\\dev\\src\\dir\\") + leaf).c_str()), INVALID_FILE_ATTRIBUTES)
        << leaf << " stays";
  }
  EXPECT_EQ(view_white_out(dir.view, &dir.fh, "..\\a.c", 0), ERROR_INVALID_NAME);
}

TEST_F(PathsTest, SnapshotWorkspaceCallsNameTheViewItsRootAndThePathWithin) {
  const char* file = "C:\\snap\\dev_sv\\src\\dir\\a.c";
  int in_ws = 0;
  char root[260];
  ASSERT_EQ(ws_is_in_ws(file, 3, &in_ws, 0, sizeof root, root), 0);
  EXPECT_EQ(in_ws, 1);
  EXPECT_TRUE(win::iequals(root, kSnapRoot)) << root;
  EXPECT_EQ(ws_register(root), 0);
  char small[8];
  Messages messages;
  EXPECT_EQ(ws_is_in_ws(file, 1, &in_ws, 0, sizeof small, small), ERROR_INSUFFICIENT_BUFFER)
      << "a root that does not fit is refused, not cut";
  EXPECT_EQ(ws_is_in_ws("M:\\dev\\src\\dir\\a.c", 1, &in_ws, 0, 0, nullptr), 0);
  EXPECT_EQ(in_ws, 0) << "a dynamic view is no workspace";
  EXPECT_NE(ws_register("C:\\snap"), 0);

  char text[260];
  ASSERT_EQ(ws_get_view(file, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 260, text), 0);
  EXPECT_STREQ(text, "src\\dir\\a.c");
  EXPECT_NE(ws_get_view(kSnapRoot, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 260, text),
            0)
      << "the view's root is no path within it";
}

TEST_F(PathsTest, ViewInformationAndHandlesAgreeWithTheStore) {
  char tag[1024], root[1024], storage[1024];
  tbs_uuid_t uuid;
  int snapshot = -1;
  ASSERT_EQ(cmd_utl_get_view_info("C:\\snap\\dev_sv\\src\\dir", 0, 1024, root, 1024, tag, 1024, storage, &snapshot,
                                  nullptr, &uuid),
            0);
  EXPECT_STREQ(tag, "dev_sv");
  EXPECT_EQ(snapshot, 1);
  view_handle_t* view = nullptr;
  ASSERT_EQ(view_get_handle_by_uuid(&uuid, tag, storage, 1, &view), 0);
  view_free_handle(view);
  Messages messages;
  EXPECT_NE(view_get_handle_by_uuid(&uuid, "dev", storage, 1, &view), 0) << "the tag must be the view's";
  EXPECT_EQ(view, nullptr);
  char t[1024];
  EXPECT_EQ(cmd_utl_get_view_tag("M:\\dev\\src", 1, sizeof t, t), 0);
  EXPECT_STREQ(t, "dev");
  EXPECT_EQ(cmd_utl_get_view_tag("C:\\elsewhere", 1, sizeof t, t), ERROR_BAD_PATHNAME);
}

TEST(ProductInformation, LogFolderPathIsBuiltForPlainNamesThatFit) {
  ASSERT_OK(vdstore::Installation::create());
  char buf[1024];
  ASSERT_EQ(tbs_product_log_dir("vdscc.log", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, (vdstore::installed_product_home() + "\\var\\log\\vdscc.log").c_str());
  EXPECT_EQ(tbs_product_log_dir("..\\x", buf, sizeof buf), ERROR_INVALID_NAME);
  char small[8];
  EXPECT_EQ(tbs_product_log_dir("vdscc.log", small, sizeof small), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_STREQ(small, "");
}

TEST(ProductInformation, FileSystemDriverFlagsComeFromTheRegistry) {
  EXPECT_EQ(tbs_zelk_ws_flags(), 0u) << "absent: 0";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, vdstore::kProductKey, &key), ERROR_SUCCESS);
  const DWORD value = TBS_ZELK_WS_UNAVAILABLE;
  ASSERT_EQ(RegSetValueExA(key, ulmoratbs::kZelkWsFlagsValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                           sizeof value),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(tbs_zelk_ws_flags(), TBS_ZELK_WS_UNAVAILABLE);
}

TEST(ProductInformation, UuidsCompareByTheirBytesAndTheNullUuidIsZero) {
  tbs_uuid_t a, b;
  ASSERT_TRUE(ulmoratbs::uuid_from_text("0123abcd-0000-4000-8000-00000000002a", &a));
  EXPECT_EQ(ulmoratbs::uuid_text(a), "0123abcd-0000-4000-8000-00000000002a");
  b = a;
  EXPECT_TRUE(tbs_uuid_eq(&a, &b));
  b.bytes[15] ^= 1;
  EXPECT_FALSE(tbs_uuid_eq(&a, &b));
  EXPECT_TRUE(tbs_uuid_eq(&TBS_UUID_NULL, nullptr));
  EXPECT_FALSE(ulmoratbs::uuid_from_text("0123abcd-0000-4000-8000-00000000002", &a)) << "one digit short";
}

TEST(ProductInformation, OnlyTheDashedFormOfThirtyTwoHexDigitsIsAUuid) {
  struct Case {
    const char* text;
    bool uuid;
  };
  const Case cases[] = {
      {"0123ABCD-0000-4000-8000-00000000002A", true},
      {"0123abcd-0000-4000-8000-00000000002a0", false},
      {"0123abcd0000-4000-8000-00000000002a", false},
      {"0123abc-d0000-4000-8000-00000000002a", false},
      {"0123abcd-0000-4000-8000-0000000000-2a", false},
      {"0123abcd-0000-4000-8000-00000000002g", false},
      {"0123abcd-0000-4000-8000-0000 000002a", false},
      {"", false},
  };
  for (const Case& c : cases) {
    tbs_uuid_t u{};
    u.bytes[0] = 0x5a;
    EXPECT_EQ(ulmoratbs::uuid_from_text(c.text, &u), c.uuid) << c.text;
    if (c.uuid)
      EXPECT_EQ(ulmoratbs::uuid_text(u), "0123abcd-0000-4000-8000-00000000002a") << "read back in lower case";
    else
      EXPECT_EQ(u.bytes[0], 0x5a) << c.text << ": a refused text leaves the uuid as it was";
  }
}

}  // namespace
}  // namespace statelibs_test
