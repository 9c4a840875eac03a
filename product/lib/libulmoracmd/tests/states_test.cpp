// Every row of the state table, made from a real repository state and read back through the
// calls that the file nodes of the IDE provider and the Java status native make, with their
// rules for reading the answers.
#include <cstring>
#include <string>

#include "cmd/listing.h"
#include "fixture.h"
#include "ks/fileutl.h"
#include "ulmora/states.h"

namespace statelibs_test {
namespace {

using ulmora::PathState;

struct NodeAnswer {
  bool in_view = false;
  bool controlled = false;
  bool checked_out = false;
  bool hijacked = false;
  bool reserved = false;
  bool operator==(const NodeAnswer&) const = default;
};

std::ostream& operator<<(std::ostream& os, const NodeAnswer& a) {
  return os << "{in_view " << a.in_view << ", controlled " << a.controlled << ", checked_out " << a.checked_out
            << ", hijacked " << a.hijacked << ", reserved " << a.reserved << "}";
}

uint32_t u32(const unsigned char* at) {
  uint32_t v;
  std::memcpy(&v, at, 4);
  return v;
}

// The directory entry that decides, by the provider's reading rule: the first record, or the
// second when the first has 0x2 and the second has none of the bits 0x10010e.
struct Entry {
  bool found = false;
  uint32_t kind = 0, flags = 0;
  int records = 0;
};
Entry deciding_entry(const unsigned char* buf, size_t bytes) {
  Entry e;
  if (bytes == 0) return e;
  e.found = true;
  e.records = 1;
  e.kind = u32(buf + offsetof(view_dirent_t, kind));
  e.flags = u32(buf + offsetof(view_dirent_t, flags));
  uint16_t name_length;
  std::memcpy(&name_length, buf + offsetof(view_dirent_t, name_length), 2);
  const size_t second = (62u + name_length) & ~3u;
  if (second < bytes) {
    e.records = 2;
    const uint32_t flags2 = u32(buf + second + offsetof(view_dirent_t, flags));
    if ((e.flags & 0x2) && !(flags2 & 0x10010e)) {
      e.kind = u32(buf + second + offsetof(view_dirent_t, kind));
      e.flags = flags2;
    }
  }
  return e;
}

bool hijack_test(const std::string& path) {
  char view_path[260];
  if (ws_get_view(path.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 260,
                  view_path) != 0)
    return false;
  tbs_fstat_t st;
  uint32_t type;
  if (tbs_get_fstat_db(path.c_str(), 0, &st, &type) != 0) return false;
  ws_handle_t* ws = nullptr;
  int modified = 0;
  if (ws_get_handle(path.c_str(), 0, &ws) == 0) ws_is_modified_wso(ws, 1, view_path, &st, 0, &modified);
  ws_free_handle(ws);
  return modified != 0;
}

// The provider's status computation over the libraries (view detection, extended status, the
// directory entry, the hijack test and the listing).
NodeAnswer node_status(const std::string& path, std::string* listing) {
  NodeAnswer a;
  bool snapshot = false, vob_root = false;
  int location = 0;
  if (fileutl_is_zelk_pn(path.c_str())) {
    char obj[1024];
    if (fileutl_absobjpn(path.c_str(), obj, sizeof obj) != 0) return a;
    std::string t = obj;
    if (t.rfind("\\Device\\zelk\\", 0) != 0) return a;
    t = t.substr(12);
    if (t.size() <= 1) return a;
    a.in_view = true;
    location = 7;
    int n = 0;
    for (char c : t) n += c == '\\';
    if (t.back() == '\\') --n;
    if (n == 1) location = 1;
    if (n == 2) vob_root = true;
  } else {
    int in_ws = 0;
    char root[260];
    if (ws_is_in_ws(path.c_str(), 1, &in_ws, 0, 260, root) == 0 && in_ws) {
      a.in_view = snapshot = true;
      char text[260];
      if (ws_get_view(path.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      260, text) == 0) {
        location = 7;
        std::string t = text;
        if (!t.empty() && t.back() == '\\') t.pop_back();
        vob_root = t.find('\\') == std::string::npos;
      }
    }
  }
  if (!a.in_view || location == 1) return a;
  view_xstat_t x;
  tbs_fstat_t f;
  view_version_t v;
  tbs_uuid_t uuid = TBS_UUID_NULL;
  if (view_get_xstat(path.c_str(), 1, &x, &f, &v, &uuid, nullptr) != 0) return a;
  int kind = x.kind;
  switch (kind) {
    case 0: case 6: case 9: case 22: case 23: case 26:
      return a;
    case 3: case 19: {
      char dir[1024], name[1024];
      if (vob_root) {
        std::strcpy(dir, path.c_str());
        std::strcpy(name, ".");
      } else if (fileutl_strip_leaf(path.c_str(), sizeof dir, dir, sizeof name, name) != 0) {
        return a;
      }
      char t1[1024], t2[1024], t3[1024];
      tbs_uuid_t view_uuid;
      if (cmd_utl_get_view_info(dir, 0, 1024, t1, 1024, t2, 1024, t3, nullptr, nullptr, &view_uuid) != 0) return a;
      view_handle_t* view = nullptr;
      if (view_get_handle_by_uuid(&view_uuid, t2, t3, 1, &view) != 0) return a;
      view_fhandle_t fh;
      unsigned char buf[632];
      uint64_t cookie = 0;
      size_t bytes = 0;
      int eof = 0;
      const bool read = view_get_fhandle(dir, 1, &fh) == 0 &&
                        view_readdir_ext(view, &fh, 0, name, 2, sizeof buf, &cookie, &bytes, &eof, buf) == 0;
      view_free_handle(view);
      if (!read) return a;
      const Entry e = deciding_entry(buf, bytes);
      if (!e.found) return a;
      if (e.kind == 2) {
        a.controlled = true;
        a.checked_out = e.flags & 0x20;
      } else if (e.kind == 7) {
        a.controlled = true;
      } else if (e.flags & 0x20) {
        a.controlled = a.checked_out = true;
      } else if (snapshot && hijack_test(path)) {
        a.controlled = a.hijacked = true;
      } else if (e.kind == 6 || e.kind == 9 || e.kind == 19 || e.kind == 22 || e.kind == 26) {
        return a;
      } else {
        a.controlled = true;
      }
      kind = static_cast<int>(e.kind);
      break;
    }
    default:
      a.controlled = true;
      if (snapshot) a.hijacked = hijack_test(path);
  }
  if (kind == 2 || kind == 3) {
    Area area;
    cmd_ls_request_t request{1, area.get(), path.c_str(), 1, 0, 1, {}};
    char pname[1024];
    vob_handle_t vob;
    cmd_ls_entry_t* entry;
    int count;
    vob_oid_t element;
    const char* line;
    int d;
    uint32_t g;
    if (cmd_ls_get_list(&request, path.c_str(), pname, &vob, &entry, &count) == 0 &&
        cmd_ls_get_ent_print_info(entry, &element, &line, &d, &g) == 0) {
      if (listing) *listing = line;
      if (d == 1 || d == 2) {
        a.checked_out = g & 0x1;
        a.reserved = a.checked_out && !(g & 0x10);
      }
    }
  }
  return a;
}

// The Java status native's reading of a resolution: a code 0..6, -1 for the "not a repository
// object" exception, -2 for an unexpected kind.
int java_status(const std::string& path, int* kind_out) {
  cmd_catobj_t record;
  if (cmd_resolve_catobj(path.c_str(), 1, 0, 3, 0, &record) != 0) return -1;
  const auto* raw = reinterpret_cast<const unsigned char*>(&record);
  int32_t kind;
  uint32_t vob, version, further;
  std::memcpy(&kind, raw + 2308, 4);
  std::memcpy(&vob, raw + 2312, 4);
  std::memcpy(&version, raw + 2336, 4);
  std::memcpy(&further, raw + 2340, 4);
  *kind_out = kind;
  switch (kind) {
    case 7: return 5;
    case 9: case 22: case 26: return 2;
    case 19: {
      int32_t flag = 0, second = 0;
      int32_t k = kind;
      return cmd_resolve_ws_obj(path.c_str(), &flag, &second, &vob, &version, &further, &k, 0, 0) == 0 && flag ? 6 : 0;
    }
    case 3: case 6: case 8: {
      int flag = 0;
      if (vob_ver_is_checked_out(vob, version, &flag) == 0 && flag) return 4;
      return kind == 6 ? 3 : 1;
    }
    default: return -2;
  }
}

struct Case {
  const char* name;
  const char* path;
  PathState state;
  NodeAnswer node;
  int java;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name << " (" << c.path << ")"; }

const Case kCases[] = {
    {"DynamicViewRoot", "M:\\dev", PathState::DynamicViewRoot, {true, false, false, false, false}, 5},
    {"SnapshotViewRoot", "C:\\snap\\dev_sv", PathState::SnapshotViewRoot, {true, false, false, false, false}, 5},
    {"DynamicVobRoot", "M:\\dev\\src", PathState::VobRoot, {true, true, false, false, false}, 3},
    {"SnapshotVobRoot", "C:\\snap\\dev_sv\\src", PathState::VobRoot, {true, true, false, false, false}, 3},
    {"DynamicCheckedInFile", "M:\\dev\\src\\dir\\a.c", PathState::CheckedInFile, {true, true, false, false, false}, 1},
    {"SnapshotCheckedInFile", "C:\\snap\\dev_sv\\src\\dir\\a.c", PathState::CheckedInFile,
     {true, true, false, false, false}, 1},
    {"DynamicCheckedInDirectory", "M:\\dev\\src\\dir", PathState::CheckedInDirectory,
     {true, true, false, false, false}, 3},
    {"SnapshotCheckedInDirectory", "C:\\snap\\dev_sv\\src\\dir", PathState::CheckedInDirectory,
     {true, true, false, false, false}, 3},
    {"DynamicCheckedOutReserved", "M:\\dev\\src\\dir\\b.c", PathState::CheckedOutReserved,
     {true, true, true, false, true}, 4},
    {"SnapshotCheckedOutReserved", "C:\\snap\\dev_sv\\src\\dir\\f.c", PathState::CheckedOutReserved,
     {true, true, true, false, true}, 4},
    {"DynamicCheckedOutUnreserved", "M:\\dev\\src\\dir\\c.c", PathState::CheckedOutUnreserved,
     {true, true, true, false, false}, 4},
    {"DynamicCheckedOutElsewhere", "M:\\dev\\src\\dir\\d.c", PathState::CheckedOutElsewhere,
     {true, true, false, false, false}, 1},
    {"SnapshotCheckedOutElsewhere", "C:\\snap\\dev_sv\\src\\dir\\d.c", PathState::CheckedOutElsewhere,
     {true, true, false, false, false}, 1},
    {"Hijacked", "C:\\snap\\dev_sv\\src\\dir\\e.c", PathState::Hijacked, {true, true, false, true, false}, 6},
    {"DynamicViewPrivate", "M:\\dev\\src\\dir\\private.txt", PathState::ViewPrivate,
     {true, false, false, false, false}, 2},
    {"SnapshotViewPrivate", "C:\\snap\\dev_sv\\src\\dir\\private.txt", PathState::ViewPrivate,
     {true, false, false, false, false}, 2},
    {"OutsideView", "C:\\elsewhere\\x.txt", PathState::OutsideView, {false, false, false, false, false}, -1},
    {"DynamicOutsideVob", "M:\\dev\\notes.txt", PathState::OutsideVob, {true, false, false, false, false}, 2},
    {"SnapshotOutsideVob", "C:\\snap\\dev_sv\\notes.txt", PathState::OutsideVob, {true, false, false, false, false},
     2},
    {"DynamicMissing", "M:\\dev\\src\\dir\\nothing.c", PathState::Missing, {true, false, false, false, false}, -1},
    {"SnapshotMissing", "C:\\snap\\dev_sv\\src\\dir\\nothing.c", PathState::Missing,
     {true, false, false, false, false}, -1},
};

class StateRows : public PathsTest, public ::testing::WithParamInterface<Case> {};

TEST_P(StateRows, LibrariesReportTheRowOfTheRepositoryState) {
  const Case& c = GetParam();
  const std::string path = c.path;
  auto described = ulmoratbs::describe(path, true);
  ASSERT_OK(described);
  ASSERT_EQ(described->state, c.state) << path << " was not built in the state the case names";
  const ulmora::StateRow& row = ulmora::state_row(c.state);
  const int col = described->column;
  const bool dir = described->directory;

  // Extended status.
  view_xstat_t x{};
  tbs_uuid_t uuid = TBS_UUID_NULL;
  const int xrc = view_get_xstat(path.c_str(), 1, &x, nullptr, nullptr, &uuid, nullptr);
  if (row.xstat_kind[col] == ulmora::kFails) {
    EXPECT_NE(xrc, 0) << "view_get_xstat of " << path;
  } else {
    ASSERT_EQ(xrc, 0) << path;
    EXPECT_EQ(x.kind, row.xstat_kind[col]) << "K of " << path;
    tbs_uuid_t view_uuid;
    ASSERT_TRUE(ulmoratbs::uuid_from_text(described->info.view.uuid, &view_uuid));
    EXPECT_TRUE(tbs_uuid_eq(&uuid, &view_uuid)) << "the status uuid is the view's";
  }

  // The directory entry of the name in its folder (a root: "." of itself).
  if (c.state != PathState::OutsideView) {
    const bool root = c.state == PathState::VobRoot || c.state == PathState::DynamicViewRoot ||
                      c.state == PathState::SnapshotViewRoot;
    char folder[1024], leaf[1024];
    if (root) {
      std::strcpy(folder, path.c_str());
      std::strcpy(leaf, ".");
    } else {
      ASSERT_EQ(fileutl_strip_leaf(path.c_str(), sizeof folder, folder, sizeof leaf, leaf), 0);
    }
    view_handle_t* view = nullptr;
    ASSERT_EQ(view_get_handle_by_tag(described->info.view.tag.c_str(), 0, &view), 0);
    view_fhandle_t fh;
    ASSERT_EQ(view_get_fhandle(folder, 1, &fh), 0) << folder;
    unsigned char buf[632];
    uint64_t cookie = 0;
    size_t bytes = 0;
    int eof = 0;
    const int rrc = view_readdir_ext(view, &fh, 0, leaf, 2, sizeof buf, &cookie, &bytes, &eof, buf);
    view_free_handle(view);
    ASSERT_EQ(rrc, 0) << path;
    const Entry e = deciding_entry(buf, bytes);
    if (row.entry_kind[col] == ulmora::kFails) {
      EXPECT_EQ(bytes, 0u) << "no entry for " << path;
    } else {
      ASSERT_TRUE(e.found) << path;
      EXPECT_EQ(e.records, row.leading_entry_kind ? 2 : 1) << path;
      EXPECT_EQ(static_cast<int>(e.kind), row.entry_kind[col]) << "E of " << path;
      EXPECT_EQ(e.flags, row.entry_flags | (dir ? ulmora::entry_flag::kDirectory : 0u)) << "F of " << path;
      EXPECT_EQ(bytes, VIEW_DIRENT_SIZE(std::strlen(leaf)) * static_cast<size_t>(e.records))
          << "records end exactly where the reading rule says";
    }
  }

  // The listing.
  {
    Area area;
    cmd_ls_request_t request{1, area.get(), path.c_str(), 1, 0, 1, {}};
    vob_handle_t vob = 0;
    cmd_ls_entry_t* entry = nullptr;
    int count = 0;
    const int lrc = cmd_ls_get_list(&request, path.c_str(), nullptr, &vob, &entry, &count);
    if (row.ls_kind == ulmora::kFails) {
      EXPECT_NE(lrc, 0) << "the listing of " << path;
    } else {
      ASSERT_EQ(lrc, 0) << path;
      vob_oid_t element = 0;
      const char* line = nullptr;
      int d = 0;
      uint32_t g = 0;
      ASSERT_EQ(cmd_ls_get_ent_print_info(entry, &element, &line, &d, &g), 0);
      EXPECT_EQ(d, row.ls_kind) << "D of " << path;
      EXPECT_EQ(g, row.ls_flags | (dir ? ulmora::ls_flag::kDirectory : 0u)) << "G of " << path;
      EXPECT_EQ(element != 0, described->info.element) << "an element object for elements only";
      const std::string v = described->info.version.text();
      std::string expected;
      switch (c.state) {
        case PathState::CheckedOutReserved: expected = path + "@@\\main\\CHECKEDOUT from " + v + "  Rule: CHECKEDOUT"; break;
        case PathState::CheckedOutUnreserved:
          expected = path + "@@\\main\\CHECKEDOUT from " + v + " (unreserved)  Rule: CHECKEDOUT";
          break;
        case PathState::Hijacked: expected = path + "@@" + v + " [hijacked]  Rule: \\main\\LATEST"; break;
        case PathState::VobRoot:
        case PathState::CheckedInFile:
        case PathState::CheckedInDirectory:
        case PathState::CheckedOutElsewhere: expected = path + "@@" + v + "  Rule: \\main\\LATEST"; break;
        default: expected = path;
      }
      EXPECT_EQ(line, expected);
    }
  }

  // What the two clients make of it.
  std::string listing;
  EXPECT_EQ(node_status(path, &listing), c.node) << "the provider's reading of " << path;
  int kind = 0;
  EXPECT_EQ(java_status(path, &kind), c.java) << "the Java native's reading of " << path;
  if (row.object_kind[col] != ulmora::kFails) {
    const int expected_kind =
        dir && described->info.element ? ulmora::object::kDirectoryVersion : row.object_kind[col];
    EXPECT_EQ(kind, expected_kind) << "object kind of " << path;
  }
}

INSTANTIATE_TEST_SUITE_P(EachState, StateRows, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ListingLine, NamesThatHoldAPlaceholdersTextArePrintedAsTheyAre) {
  auto info = std::make_shared<vdstore::PathInfo>();
  info->version.branch = "b{p}";
  info->version.number = 3;
  info->view.branch = "r{v}";
  ulmoratbs::Described d(info);
  d.row = &ulmora::state_row(PathState::CheckedInFile);
  EXPECT_EQ(ulmoracmd::listing_line(d, "M:\\dev\\{b}.c"), "M:\\dev\\{b}.c@@\\b{p}\\3  Rule: \\r{v}\\LATEST");
  d.row = &ulmora::state_row(PathState::CheckedOutReserved);
  EXPECT_EQ(ulmoracmd::listing_line(d, "a{r}"), "a{r}@@\\b{p}\\CHECKEDOUT from \\b{p}\\3  Rule: CHECKEDOUT");
}

}  // namespace
}  // namespace statelibs_test
