// File nodes against the emulated product: an installation with a repository "src", the dynamic
// views "dev" and "other", the snapshot view "dev_sv", and one path in each repository state.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../../../product/lib/libulmoracmd/tests/fixture.h"
#include "FileNode.h"
#include "IdleTimer.h"
#include "tbs/product.h"
#include "win/machine.h"
#include "win/winfile.h"

namespace {

using statelibs_test::kSnapRoot;

int JournalCount(const std::string& call) {
  const auto calls = win::recorded_calls();
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}
int XstatCalls() { return JournalCount("clp_collectdatas(VC++ integration, view_get_xstat())"); }
int ListingCalls() { return JournalCount("clp_collectdatas(VC++ integration, cmd_ls_get_list - vandtool ls)"); }

std::string Snap(const std::string& rest) { return std::string(kSnapRoot) + rest; }

// The shared fixture, plus folders checked out: "tree" reserved in dev and unreserved in the
// snapshot view, so that the element has two check-out records.
class FileNodes : public statelibs_test::PathsTest {
 protected:
  void SetUp() override {
    PathsTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_OK(store->add_files("src", {{"tree\\t.c", "t\n"}}, "tree"));
    auto updated = store->update(Snap("\\src"));
    ASSERT_OK(updated);
    ASSERT_OK(store->checkout("M:\\dev\\src\\tree"));
    vdstore::CheckoutOptions unreserved;
    unreserved.reserved = false;
    ASSERT_OK(store->checkout(Snap("\\src\\tree"), unreserved));
    ASSERT_TRUE(CreateDirectoryA("C:\\Proj", nullptr));
    ASSERT_TRUE(win::write_file("C:\\Proj\\a.c", "int a;\n"));
  }
  // The timer thread that the uses started must not outlive the platform's clock at exit.
  void TearDown() override { g_IdleTimer.Stop(); }
};

// ---- One body per path ----

TEST_F(FileNodes, HandlesOfOnePathShareOneBodyWhateverTheCaseOrForm) {
  const int before = VDFnodeBodyCount();
  CVDFnode a("C:\\Proj\\a.c");
  CVDFnode b("c:\\proj\\A.C");
  ASSERT_NE(a.Rep(), nullptr);
  EXPECT_TRUE(a == b) << "C:\\Proj\\a.c and c:\\proj\\A.C must share a body";
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\Proj"));
  CVDFnode relative("a.c");
  CVDFnode dotted("C:\\Proj\\..\\Proj\\.\\a.c");
  EXPECT_TRUE(relative == a) << "a relative path and the absolute path it stands for";
  EXPECT_TRUE(dotted == a);
  EXPECT_EQ(a.Rep()->m_RefCount, 4);
  EXPECT_EQ(VDFnodeBodyCount(), before + 1);

  CVDFnode other("C:\\Proj\\b.c");
  EXPECT_FALSE(other == a);
  EXPECT_EQ(VDFnodeBodyCount(), before + 2);
}

TEST_F(FileNodes, ReferencesFollowCopiesAssignmentsAndReleasesAndTheLastOneFreesTheBody) {
  const int before = VDFnodeBodyCount();
  {
    CVDFnode a("C:\\Proj\\a.c");
    CVDFnodeRep* rep = a.Rep();
    {
      CVDFnode copy(a);
      CVDFnode assigned;
      assigned = a;
      EXPECT_EQ(rep->m_RefCount, 3);
      assigned = assigned;
      EXPECT_EQ(rep->m_RefCount, 3) << "self-assignment keeps the body";
      assigned.Release();
      EXPECT_EQ(assigned.Rep(), nullptr);
      EXPECT_EQ(rep->m_RefCount, 2);
    }
    EXPECT_EQ(rep->m_RefCount, 1);

    // Rebinding to the same path keeps the cached answers.
    a.IsControlled();
    a.SetPath("c:\\PROJ\\a.c");
    EXPECT_EQ(a.Rep(), rep);
    EXPECT_TRUE(rep->m_StatusKnown);

    a.SetPath("C:\\Proj\\other.c");
    EXPECT_NE(a.Rep(), rep) << "the old body went with its last handle";
    EXPECT_EQ(VDFnodeBodyCount(), before + 1);
  }
  EXPECT_EQ(VDFnodeBodyCount(), before);

  // A list holds one reference per element and releases them with itself.
  {
    CVDFnode a("C:\\Proj\\a.c");
    {
      CVDFnodeList list;
      list.AddTail(a);
      list.AddTail(a);
      EXPECT_EQ(a.Rep()->m_RefCount, 3);
    }
    EXPECT_EQ(a.Rep()->m_RefCount, 1);
  }
  EXPECT_EQ(VDFnodeBodyCount(), before);
}

TEST_F(FileNodes, AnEmptyHandleAnswersFalseOrEmpty) {
  CVDFnode empty;
  EXPECT_FALSE(empty.IsInView());
  EXPECT_FALSE(empty.RegisterSnapshotView());
  EXPECT_FALSE(empty.IsDirectory());
  EXPECT_FALSE(empty.IsControlled());
  EXPECT_FALSE(empty.IsCheckedOut());
  EXPECT_FALSE(empty.IsHijacked());
  EXPECT_FALSE(empty.IsReserved());
  int length = 7;
  ASSERT_NE(empty.GetListingText(&length), nullptr);
  EXPECT_STREQ(empty.GetListingText(nullptr), "");
  EXPECT_EQ(length, 0);
  EXPECT_EQ(empty.GetFullPath(), nullptr);
  EXPECT_EQ(empty.GetLeafName(), nullptr);
  EXPECT_TRUE(empty.GetParentDir().IsEmpty());
  EXPECT_EQ(empty.ToParent(), 0);
  empty.SetStatus(1, 1, 1);
  empty.Invalidate();
  empty.Release();
  EXPECT_TRUE(empty == CVDFnode());
}

// ---- View detection ----

struct ViewCase {
  const char* name;
  std::string path;
  bool in_view;
  bool snapshot;
  int location;
  bool vob_root;
};
void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name << " (" << c.path << ")"; }

class ViewDetection : public FileNodes, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(ViewDetection, FindsTheViewTheLocationAndTheRepositoryRoot) {
  const ViewCase& c = GetParam();
  CVDFnode node(c.path.c_str());
  ASSERT_NE(node.Rep(), nullptr);
  const CVDFnodeRep* rep = node.Rep();
  EXPECT_EQ(node.IsInView(), c.in_view) << c.path;
  EXPECT_EQ(rep->m_InSnapshotView, c.snapshot) << c.path;
  EXPECT_EQ(rep->m_Location, c.location) << c.path;
  EXPECT_EQ(rep->m_VobRoot, c.vob_root) << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ViewDetection,
    ::testing::Values(ViewCase{"DynamicViewRoot", "M:\\dev", true, false, 1, false},
                      ViewCase{"DynamicViewRootTrailing", "M:\\dev\\", true, false, 1, false},
                      ViewCase{"DynamicVobRoot", "M:\\dev\\src", true, false, 7, true},
                      ViewCase{"DynamicVobRootTrailing", "M:\\dev\\src\\", true, false, 7, true},
                      ViewCase{"DynamicFolder", "M:\\dev\\src\\dir", true, false, 7, false},
                      ViewCase{"DynamicFile", "M:\\dev\\src\\dir\\a.c", true, false, 7, false},
                      ViewCase{"ZelkDeviceOnly", "M:\\", false, false, 0, false},
                      ViewCase{"SnapshotViewRoot", Snap(""), true, true, 0, false},
                      ViewCase{"SnapshotVobRoot", Snap("\\src"), true, true, 7, true},
                      ViewCase{"SnapshotVobRootTrailing", Snap("\\src\\"), true, true, 7, true},
                      ViewCase{"SnapshotFolder", Snap("\\src\\dir"), true, true, 7, false},
                      ViewCase{"OutsideAnyView", "C:\\elsewhere\\x.txt", false, false, 0, false}),
    [](const ::testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

TEST_F(FileNodes, AViewRootAsksTheLibrariesNoStatus) {
  CVDFnode root("M:\\dev");
  const int before = XstatCalls();
  EXPECT_TRUE(root.IsInView());
  EXPECT_FALSE(root.IsControlled());
  EXPECT_FALSE(root.IsCheckedOut());
  EXPECT_FALSE(root.IsReserved());
  EXPECT_EQ(XstatCalls(), before) << "no extended status for a view's root";
}

TEST_F(FileNodes, ASnapshotNodeKeepsItsPathWithinTheView) {
  CVDFnode node(Snap("\\src\\dir\\a.c").c_str());
  EXPECT_STREQ(node.Rep()->m_ViewPath, "src\\dir\\a.c");
  EXPECT_TRUE(node.RegisterSnapshotView());
  CVDFnode outside("C:\\elsewhere\\x.txt");
  EXPECT_FALSE(outside.RegisterSnapshotView());
}

// ---- Status ----

struct StatusCase {
  const char* name;
  std::string path;
  ulmora::PathState state;
  bool in_view, controlled, checked_out, hijacked, reserved;
  bool reads_listing;  // the status computation itself reads the listing
};
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name << " (" << c.path << ")"; }

class StatusRows : public FileNodes, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusRows, EachRepositoryStateGivesItsStatus) {
  const StatusCase& c = GetParam();
  auto described = ulmoratbs::describe(c.path, true);
  ASSERT_OK(described);
  ASSERT_EQ(described->state, c.state) << c.path << " was not built in the state the case names";

  CVDFnode node(c.path.c_str());
  const int listings = ListingCalls();
  EXPECT_EQ(node.IsInView(), c.in_view) << c.path;
  EXPECT_EQ(node.IsControlled(), c.controlled) << c.path;
  EXPECT_EQ(node.IsCheckedOut(), c.checked_out) << c.path;
  EXPECT_EQ(node.IsHijacked(), c.hijacked) << c.path;
  EXPECT_EQ(ListingCalls() - listings, c.reads_listing ? 1 : 0) << "listing read by the status of " << c.path;
  EXPECT_EQ(node.IsReserved(), c.reserved) << c.path;
}

const char* kDir = "M:\\dev\\src\\dir\\";
std::string Dyn(const char* leaf) { return std::string(kDir) + leaf; }

INSTANTIATE_TEST_SUITE_P(
    States, StatusRows,
    ::testing::Values(
        StatusCase{"DynamicViewRoot", "M:\\dev", ulmora::PathState::DynamicViewRoot, true, false, false, false, false,
                   false},
        StatusCase{"SnapshotViewRoot", Snap(""), ulmora::PathState::SnapshotViewRoot, true, false, false, false,
                   false, false},
        StatusCase{"DynamicVobRoot", "M:\\dev\\src", ulmora::PathState::VobRoot, true, true, false, false, false,
                   false},
        StatusCase{"SnapshotVobRoot", Snap("\\src"), ulmora::PathState::VobRoot, true, true, false, false, false,
                   false},
        StatusCase{"DynamicCheckedIn", Dyn("a.c"), ulmora::PathState::CheckedInFile, true, true, false, false, false,
                   false},
        StatusCase{"SnapshotCheckedIn", Snap("\\src\\dir\\a.c"), ulmora::PathState::CheckedInFile, true, true, false,
                   false, false, false},
        StatusCase{"DynamicCheckedInDirectory", "M:\\dev\\src\\dir", ulmora::PathState::CheckedInDirectory, true,
                   true, false, false, false, false},
        StatusCase{"DynamicReserved", Dyn("b.c"), ulmora::PathState::CheckedOutReserved, true, true, true, false,
                   true, true},
        StatusCase{"SnapshotReserved", Snap("\\src\\dir\\f.c"), ulmora::PathState::CheckedOutReserved, true, true,
                   true, false, true, true},
        StatusCase{"DynamicUnreserved", Dyn("c.c"), ulmora::PathState::CheckedOutUnreserved, true, true, true, false,
                   false, true},
        StatusCase{"DynamicCheckedOutElsewhere", Dyn("d.c"), ulmora::PathState::CheckedOutElsewhere, true, true,
                   false, false, false, false},
        StatusCase{"OtherViewHoldsTheCheckOut", "M:\\other\\src\\dir\\d.c", ulmora::PathState::CheckedOutReserved,
                   true, true, true, false, true, true},
        StatusCase{"Hijacked", Snap("\\src\\dir\\e.c"), ulmora::PathState::Hijacked, true, true, false, true, false,
                   false},
        StatusCase{"DynamicViewPrivate", Dyn("private.txt"), ulmora::PathState::ViewPrivate, true, false, false,
                   false, false, false},
        StatusCase{"SnapshotViewPrivate", Snap("\\src\\dir\\private.txt"), ulmora::PathState::ViewPrivate, true,
                   false, false, false, false, false},
        StatusCase{"DynamicOutsideVob", "M:\\dev\\notes.txt", ulmora::PathState::OutsideVob, true, false, false,
                   false, false, false},
        StatusCase{"SnapshotOutsideVob", Snap("\\notes.txt"), ulmora::PathState::OutsideVob, true, false, false,
                   false, false, false},
        StatusCase{"DynamicMissing", Dyn("nothing.c"), ulmora::PathState::Missing, true, false, false, false, false,
                   false},
        StatusCase{"OutsideView", "C:\\elsewhere\\x.txt", ulmora::PathState::OutsideView, false, false, false, false,
                   false, false},
        // Folders checked out: the reservation comes from this view's check-out record.
        StatusCase{"DynamicDirectoryReserved", "M:\\dev\\src\\tree", ulmora::PathState::CheckedOutReserved, true,
                   true, true, false, true, true},
        StatusCase{"SnapshotDirectoryUnreserved", Snap("\\src\\tree"), ulmora::PathState::CheckedOutUnreserved, true,
                   true, true, false, false, true}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

TEST_F(FileNodes, TheListingTextIsTheLinePrintedForTheElement) {
  struct Row {
    std::string path;
    std::string suffix;  // after "<path>@@"
  };
  auto version = [&](const std::string& path) {
    auto d = ulmoratbs::describe(path, false);
    return d ? d->info.version.text() : std::string("?");
  };
  const Row rows[] = {
      {Dyn("b.c"), "\\main\\CHECKEDOUT from " + version(Dyn("b.c")) + "  Rule: CHECKEDOUT"},
      {Dyn("c.c"), "\\main\\CHECKEDOUT from " + version(Dyn("c.c")) + " (unreserved)  Rule: CHECKEDOUT"},
      {Dyn("a.c"), version(Dyn("a.c")) + "  Rule: \\main\\LATEST"},
      {Snap("\\src\\dir\\e.c"), version(Snap("\\src\\dir\\e.c")) + " [hijacked]  Rule: \\main\\LATEST"},
  };
  for (const Row& row : rows) {
    CVDFnode node(row.path.c_str());
    int length = -1;
    const std::string text = node.GetListingText(&length);
    EXPECT_EQ(text, row.path + "@@" + row.suffix) << row.path;
    EXPECT_EQ(length, static_cast<int>(text.size()));
  }
  CVDFnode outside("C:\\elsewhere\\x.txt");
  EXPECT_STREQ(outside.GetListingText(nullptr), "") << "no listing outside a view";
}

TEST_F(FileNodes, TheStatusIsComputedOnceBetweenInvalidations) {
  CVDFnode node(Dyn("b.c").c_str());
  CVDFnode same(Dyn("B.C").c_str());
  const int xstat = XstatCalls();
  const int listing = ListingCalls();
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(node.IsControlled());
    EXPECT_TRUE(same.IsCheckedOut());
    EXPECT_FALSE(node.IsHijacked());
    EXPECT_TRUE(same.IsReserved());
    EXPECT_NE(node.GetFullPath(), nullptr);
    EXPECT_STREQ(node.GetLeafName(), "b.c");
    EXPECT_NE(node.GetListingText(nullptr)[0], '\0');
  }
  EXPECT_EQ(XstatCalls() - xstat, 1) << "one extended status for every question about the path";
  EXPECT_EQ(ListingCalls() - listing, 1) << "one listing";

  same.Invalidate();
  EXPECT_FALSE(node.Rep()->m_StatusKnown);
  EXPECT_TRUE(node.Rep()->m_ListingText.IsEmpty());
  EXPECT_TRUE(node.IsCheckedOut());
  EXPECT_TRUE(node.IsReserved());
  EXPECT_EQ(XstatCalls() - xstat, 2) << "asked again after the invalidation";
  EXPECT_EQ(ListingCalls() - listing, 2);

  // A checked-in file needs no listing for its status; asking for the reservation reads it once.
  CVDFnode checkedIn(Dyn("a.c").c_str());
  const int listingBefore = ListingCalls();
  EXPECT_TRUE(checkedIn.IsControlled());
  EXPECT_EQ(ListingCalls(), listingBefore);
  EXPECT_FALSE(checkedIn.IsReserved());
  EXPECT_FALSE(checkedIn.IsReserved());
  EXPECT_EQ(ListingCalls() - listingBefore, 1);
}

TEST_F(FileNodes, SetStatusSticksOnlyOnceTheStatusWasComputed) {
  CVDFnode computed(Dyn("a.c").c_str());
  EXPECT_FALSE(computed.IsCheckedOut());
  computed.SetStatus(1, 1, 1);
  EXPECT_TRUE(computed.IsCheckedOut()) << "kept until the next invalidation";
  EXPECT_TRUE(computed.IsControlled());
  computed.Invalidate();
  EXPECT_FALSE(computed.IsCheckedOut()) << "asked again after the invalidation";

  CVDFnode fresh(Dyn("e.c").c_str());
  fresh.SetStatus(1, 1, 1);
  EXPECT_FALSE(fresh.IsCheckedOut()) << "the first status question computes and overrides";
}

// ---- Paths ----

TEST_F(FileNodes, LeafNameParentDirAndToParent) {
  CVDFnode file("C:\\a");
  EXPECT_STREQ(file.GetLeafName(), "a");
  EXPECT_STREQ(file.GetParentDir(), "C:");
  CVDFnode deep(Dyn("a.c").c_str());
  EXPECT_STREQ(deep.GetParentDir(), "M:\\dev\\src\\dir");
  EXPECT_EQ(deep.ToParent(), 1);
  EXPECT_STREQ(deep.GetFullPath(), "M:\\dev\\src\\dir");
  EXPECT_TRUE(deep.IsControlled()) << "the handle is rebound to the parent folder's node";

  // A short relative path whose full form does not fit the runtime's buffer gets the empty path:
  // no backslash, no parent.
  std::string folder = "C:";
  for (int i = 0; i < 6; ++i) {
    folder += "\\" + std::string(40, static_cast<char>('a' + i));
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
  }
  ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
  CVDFnode unnamed("some_file_with_a_name.c");
  ASSERT_NE(unnamed.Rep(), nullptr);
  EXPECT_STREQ(unnamed.GetFullPath(), "");
  EXPECT_STREQ(unnamed.GetLeafName(), "");
  EXPECT_TRUE(unnamed.GetParentDir().IsEmpty());
  CVDFnodeRep* before = unnamed.Rep();
  EXPECT_EQ(unnamed.ToParent(), 0);
  EXPECT_EQ(unnamed.Rep(), before) << "the handle stays as it was";
  EXPECT_FALSE(unnamed.IsInView());
  EXPECT_FALSE(unnamed.IsControlled());
}

TEST_F(FileNodes, IsDirectoryReadsTheAttributesAndAMissingPathCountsAsAFolder) {
  EXPECT_TRUE(CVDFnode("C:\\Proj").IsDirectory());
  EXPECT_FALSE(CVDFnode("C:\\Proj\\a.c").IsDirectory());
  EXPECT_TRUE(CVDFnode("C:\\Proj\\missing.c").IsDirectory());
  EXPECT_TRUE(CVDFnode("M:\\dev\\src\\dir").IsDirectory());
}

TEST_F(FileNodes, APathOverTheNarrowLimitGoesTheLongRouteAndIsStoredWithoutThePrefix) {
  std::string base = "C:\\Proj";
  std::string full = base;
  std::string given = base;
  for (int i = 0; i < 6; ++i) {
    const std::string part(50, static_cast<char>('k' + i));
    full += "\\" + part;
    given += "\\" + part + "\\x\\..";  // "x\.." is resolved away by the full-path function
  }
  full += "\\long.c";
  given += "\\.\\long.c";
  ASSERT_GT(given.size(), 256u);
  CVDFnode node(given.c_str());
  ASSERT_NE(node.Rep(), nullptr);
  EXPECT_EQ(std::string(node.GetFullPath()), full);
  CVDFnode folded(win::fold_case(full).c_str());
  EXPECT_TRUE(folded == node) << "the long form is a key like any other";

  // In a view, a long path is found in it.
  std::string inView = "M:\\dev\\src\\dir";
  while (inView.size() < 400) inView += "\\" + std::string(60, 'q');
  CVDFnode viewNode(inView.c_str());
  EXPECT_TRUE(viewNode.IsInView());
  EXPECT_EQ(viewNode.Rep()->m_Location, 7);
}

TEST_F(FileNodes, APathThatDoesNotFitItsBufferIsRefusedNeverCut) {
  // Two paths that agree in their first 1100 characters stay two nodes, neither in a view.
  std::string common = "M:\\dev\\src\\dir";
  while (common.size() < 1100) common += "\\" + std::string(100, 'z');
  CVDFnode first((common + "\\one.c").c_str());
  CVDFnode second((common + "\\two.c").c_str());
  ASSERT_NE(first.Rep(), nullptr);
  ASSERT_NE(second.Rep(), nullptr);
  EXPECT_FALSE(first == second) << "two long paths must not share a node";
  EXPECT_EQ(std::string(first.GetFullPath()), common + "\\one.c") << "kept whole";
  EXPECT_FALSE(first.IsInView());
  EXPECT_FALSE(first.IsControlled());
  EXPECT_FALSE(first.RegisterSnapshotView());
  EXPECT_STREQ(first.GetListingText(nullptr), "");

  // The path fits, its object name (\Device\zelk...) does not.
  std::string object = "M:\\dev\\src\\dir\\";
  object += std::string(1020 - object.size(), 'o');
  ASSERT_EQ(object.size(), 1020u);
  EXPECT_FALSE(CVDFnode(object.c_str()).IsInView()) << "object name over 1024 characters";
  std::string fitting = "M:\\dev\\src\\dir\\";
  fitting += std::string(900 - fitting.size(), 'o');
  EXPECT_TRUE(CVDFnode(fitting.c_str()).IsInView()) << "the same under the limit";

  // The path fits, its text within the snapshot view does not.
  std::string snapshot = Snap("\\src\\dir");
  while (snapshot.size() < 320) snapshot += "\\" + std::string(50, 's');
  EXPECT_FALSE(CVDFnode(snapshot.c_str()).IsInView()) << "snapshot text over 260 characters";
}

// ---- Directory entries ----

// Builds the records of one name as view_readdir_ext lays them out.
std::vector<unsigned char> Records(const std::vector<std::pair<uint32_t, uint32_t>>& kindsAndFlags,
                                   const std::string& name) {
  std::vector<unsigned char> out;
  for (const auto& [kind, flags] : kindsAndFlags) {
    const size_t size = VIEW_DIRENT_SIZE(name.size());
    std::vector<unsigned char> record(std::max(size, offsetof(view_dirent_t, name) + name.size() + 1), 0);
    std::memcpy(record.data() + offsetof(view_dirent_t, kind), &kind, 4);
    std::memcpy(record.data() + offsetof(view_dirent_t, flags), &flags, 4);
    const uint16_t length = static_cast<uint16_t>(name.size());
    std::memcpy(record.data() + offsetof(view_dirent_t, name_length), &length, 2);
    std::memcpy(record.data() + offsetof(view_dirent_t, name), name.data(), name.size());
    record.resize(size);
    out.insert(out.end(), record.begin(), record.end());
  }
  return out;
}

TEST(FileNodeEntries, TheDecidingRecordIsReadOnlyWithinTheReturnedBytes) {
  struct Row {
    const char* what;
    std::vector<std::pair<uint32_t, uint32_t>> records;
    size_t cut;  // bytes taken away from the end
    bool found;
    uint32_t kind, flags;
  };
  const Row rows[] = {
      {"one record", {{1, 0}}, 0, true, 1, 0},
      {"eclipsing record, then the repository's", {{9, 0x2 | 0x8}, {1, 0}}, 0, true, 1, 0},
      {"eclipsing record, then one with 0x100000", {{9, 0x2}, {1, 0x100000}}, 0, true, 9, 0x2},
      {"eclipsing record, then a white-out", {{9, 0x2}, {1, 0x4}}, 0, true, 9, 0x2},
      {"second record not returned", {{9, 0x2}, {1, 0}}, VIEW_DIRENT_SIZE(3), true, 9, 0x2},
      {"second record cut short", {{9, 0x2}, {1, 0}}, VIEW_DIRENT_SIZE(3) - 6, true, 9, 0x2},
      {"first record cut short", {{1, 0}}, 10, false, 0, 0},
  };
  for (const Row& row : rows) {
    const auto bytes = Records(row.records, "a.c");
    // Copied into a buffer of exactly the bytes returned, so a read beyond them is caught.
    std::vector<unsigned char> returned(bytes.begin(), bytes.end() - static_cast<long>(row.cut));
    uint32_t kind = 0, flags = 0;
    EXPECT_EQ(VDFnodeDecidingEntry(returned.data(), returned.size(), &kind, &flags), row.found) << row.what;
    if (!row.found) continue;
    EXPECT_EQ(kind, row.kind) << row.what;
    EXPECT_EQ(flags, row.flags) << row.what;
  }
}

// ---- Folder contents ----

std::vector<std::string> FileSystemOrder(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((dir + "\\*.*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (std::strcmp(found.cFileName, ".") && std::strcmp(found.cFileName, ".."))
      names.push_back(dir + "\\" + found.cFileName);
  } while (FindNextFileA(h, &found));
  FindClose(h);
  return names;
}

std::vector<std::string> ListPaths(CVDFnodeList& list) {
  std::vector<std::string> paths;
  for (POSITION pos = list.GetHeadPosition(); pos;) paths.push_back(list.GetNext(pos).GetFullPath());
  return paths;
}

TEST_F(FileNodes, AddDirectoryAppendsEveryEntryInTheFileSystemsOrder) {
  ASSERT_TRUE(CreateDirectoryA("C:\\Proj\\empty", nullptr));
  CVDFnodeList none;
  none.AddDirectory("C:\\Proj\\empty");
  EXPECT_EQ(none.GetCount(), 0);
  none.AddDirectory("C:\\Proj\\not_there");
  EXPECT_EQ(none.GetCount(), 0) << "a folder that cannot be searched adds nothing";

  ASSERT_TRUE(CreateDirectoryA("C:\\Proj\\two", nullptr));
  ASSERT_TRUE(CreateDirectoryA("C:\\Proj\\two\\sub", nullptr));
  ASSERT_TRUE(win::write_file("C:\\Proj\\two\\file.c", "x"));
  ASSERT_TRUE(win::write_file("C:\\Proj\\two\\sub\\inner.c", "x"));
  CVDFnodeList list;
  list.AddDirectory("C:\\Proj\\two");
  const auto expected = FileSystemOrder("C:\\Proj\\two");
  ASSERT_EQ(expected.size(), 2u);
  EXPECT_EQ(ListPaths(list), expected) << "the subfolder is added, not entered";

  CVDFnodeList view;
  view.AddDirectory("M:\\dev\\src\\dir");
  EXPECT_EQ(ListPaths(view), FileSystemOrder("M:\\dev\\src\\dir"));
}

TEST_F(FileNodes, AddDirectoryLeavesOutNamesThatDoNotFitItsBuffer) {
  std::string dir = "C:";
  while (dir.size() < 900) {
    dir += "\\" + std::string(200, 'd');
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
  }
  const std::string longName(1040 - dir.size(), 'n');
  ASSERT_TRUE(win::write_file((dir + "\\" + longName).c_str(), "x"));
  ASSERT_TRUE(win::write_file((dir + "\\s.c").c_str(), "x"));
  CVDFnodeList list;
  list.AddDirectory(dir.c_str());
  EXPECT_EQ(ListPaths(list), std::vector<std::string>{dir + "\\s.c"})
      << "an entry that does not fit 1040 characters is left out, not cut";

  std::string tooDeep = "C:\\" + std::string(1036, 'p');
  CVDFnodeList nothing;
  nothing.AddDirectory(tooDeep.c_str());
  EXPECT_EQ(nothing.GetCount(), 0);
}

// ---- Comments ----

TEST(FileNodeComments, CrLfToLfDropsOnlyTheCarriageReturnBeforeALineFeed) {
  const struct {
    const char* in;
    const char* out;
  } rows[] = {
      {nullptr, ""},
      {"", ""},
      {"one\r\ntwo", "one\ntwo"},
      {"lone\rreturn", "lone\rreturn"},
      {"\r\r\n\n", "\r\n\n"},
      {"end\r", "end\r"},
  };
  for (const auto& row : rows) EXPECT_STREQ(CrLfToLf(row.in), row.out) << (row.in ? row.in : "(null)");
}

// ---- Idle-timer uses ----

TEST_F(FileNodes, EveryMethodButConstructionSetStatusAndInvalidateCountsAnIdleTimerUse) {
  const std::string path = Dyn("b.c");
  struct Row {
    const char* method;
    std::function<void(CVDFnode&)> call;
    bool counts;
  };
  const Row rows[] = {
      {"constructor", [&](CVDFnode&) { CVDFnode other(path.c_str()); }, false},
      {"copy and destructor", [](CVDFnode& n) { CVDFnode copy(n); }, false},
      {"SetStatus", [](CVDFnode& n) { n.SetStatus(1, 0, 0); }, false},
      {"Invalidate", [](CVDFnode& n) { n.Invalidate(); }, false},
      {"SetPath", [&](CVDFnode& n) { n.SetPath(path.c_str()); }, true},
      {"assignment", [](CVDFnode& n) { CVDFnode other; other = n; }, true},
      {"Release", [](CVDFnode& n) { CVDFnode copy(n); copy.Release(); }, true},
      {"IsInView", [](CVDFnode& n) { n.IsInView(); }, true},
      {"RegisterSnapshotView", [](CVDFnode& n) { n.RegisterSnapshotView(); }, true},
      {"IsDirectory", [](CVDFnode& n) { n.IsDirectory(); }, true},
      {"IsControlled", [](CVDFnode& n) { n.IsControlled(); }, true},
      {"IsCheckedOut", [](CVDFnode& n) { n.IsCheckedOut(); }, true},
      {"IsHijacked", [](CVDFnode& n) { n.IsHijacked(); }, true},
      {"IsReserved", [](CVDFnode& n) { n.IsReserved(); }, true},
      {"GetListingText", [](CVDFnode& n) { n.GetListingText(nullptr); }, true},
      {"GetFullPath", [](CVDFnode& n) { n.GetFullPath(); }, true},
      {"GetLeafName", [](CVDFnode& n) { n.GetLeafName(); }, true},
      {"GetParentDir", [](CVDFnode& n) { n.GetParentDir(); }, true},
      {"ToParent", [](CVDFnode& n) { CVDFnode copy(n); copy.ToParent(); }, true},
      {"AddDirectory", [](CVDFnode&) { CVDFnodeList l; l.AddDirectory("M:\\dev\\src\\dir"); }, true},
  };
  CVDFnode node(path.c_str());
  for (const Row& row : rows) {
    // A fresh timer: the end of a use starts its thread.
    g_IdleTimer.Stop();
    g_IdleTimer.Enable();
    ASSERT_FALSE(g_IdleTimer.IsRunning());
    row.call(node);
    EXPECT_EQ(g_IdleTimer.IsRunning(), row.counts) << row.method;
    EXPECT_EQ(g_IdleTimer.Uses(), 0) << row.method << " left a use running";
  }
  g_IdleTimer.Stop();
  // A stopped timer is not started by a use.
  node.IsControlled();
  EXPECT_FALSE(g_IdleTimer.IsRunning());
}

// ---- Threads ----

TEST_F(FileNodes, ThreadsSharingNodesKeepTheListBodiesAndCountsWhole) {
  const int before = VDFnodeBodyCount();
  const std::vector<std::string> shared = {Dyn("a.c"), Dyn("b.c"), "C:\\Proj\\a.c", "C:\\elsewhere\\x.txt"};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      std::vector<CVDFnode> kept;
      for (int i = 0; i < 60; ++i) {
        CVDFnode node(shared[static_cast<size_t>(i + t) % shared.size()].c_str());
        CVDFnode own(("C:\\Proj\\t" + std::to_string(t) + "_" + std::to_string(i % 7) + ".c").c_str());
        CVDFnode copy(node);
        CVDFnode assigned;
        assigned = own;
        assigned = node;
        if (!(assigned == node) || !(copy == node)) ++wrong;
        if (i % 5 == 0) node.Invalidate();
        node.IsControlled();
        node.IsReserved();
        kept.push_back(own);
        if (kept.size() > 3) kept.erase(kept.begin());
        copy.SetPath(shared[static_cast<size_t>(i) % shared.size()].c_str());
        copy.Release();
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0) << "handles of one path must share one body";
  EXPECT_EQ(VDFnodeBodyCount(), before) << "every body is freed with its last handle";

  CVDFnode check(Dyn("b.c").c_str());
  EXPECT_EQ(check.Rep()->m_RefCount, 1);
  EXPECT_TRUE(check.IsCheckedOut());
}

}  // namespace
