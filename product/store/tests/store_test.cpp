#include <fcntl.h>
#include <sys/stat.h>

#include "testsupport/winfiles.h"
#include "store_fixture.h"
#include "win/winreg.h"

namespace vdstore_test {
namespace {

using vdstore::CheckinOptions;
using vdstore::CheckoutOptions;
using vdstore::ElementKind;
using vdstore::ErrorKind;

TEST_F(StoreTest, InstallationHasItsFilesAndProductHome) {
  EXPECT_EQ(vdstore::installed_product_home(), "C:\\Ulmora\\Vandrel");
  for (const char* file : {vdstore::kHelpLauncherFile, vdstore::kJBuilderConfiguratorFile, vdstore::kMakeFile}) {
    std::string path = std::string("C:\\Ulmora\\Vandrel\\") + file;
    EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << path << " is missing";
  }
  EXPECT_NE(read_win("C:\\Ulmora\\Vandrel\\bin\\vcmake.mak").find(".c.obj"), std::string::npos);
  EXPECT_EQ(GetFileAttributesA("C:\\Ulmora\\Vandrel\\var\\log") & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, vdstore::kCommonKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  if (key) RegCloseKey(key);

  // Installing again keeps the repositories and what a person changed.
  ASSERT_TRUE(win::write_file("C:\\Ulmora\\Vandrel\\bin\\vcmake.mak", "mine\n"));
  ASSERT_OK(vdstore::Installation::create());
  EXPECT_EQ(read_win("C:\\Ulmora\\Vandrel\\bin\\vcmake.mak"), "mine\n");
  EXPECT_OK(store->find_vob("src"));
}

TEST_F(StoreTest, RepositoryFilesReadBackThroughBothViews) {
  EXPECT_EQ(read_win(kDevFile), "alpha\n");
  EXPECT_EQ(read_win(kSnapFile), "alpha\n");
  EXPECT_EQ(read_win("M:\\DEV\\Src\\DIR\\B.C"), "beta\n") << "names match without regard to case";
  EXPECT_EQ(GetFileAttributesA(kDevFile) & FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(GetFileAttributesA(kSnapFile) & FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY);
}

TEST_F(StoreTest, DescribeTellsWhereAPathLies) {
  struct Case {
    const char* path;
    bool in_view, view_root, in_vob, vob_root, element;
  };
  ASSERT_TRUE(win::write_file("M:\\dev\\src\\dir\\notes.txt", "mine"));
  const Case cases[] = {
      {"C:\\elsewhere\\a.c", false, false, false, false, false},
      {"M:\\nosuchview\\src", false, false, false, false, false},
      {"M:\\dev", true, true, false, false, false},
      {"M:\\dev\\src", true, false, true, true, true},
      {"M:\\dev\\src\\", true, false, true, true, true},
      {"M:\\dev\\src\\dir\\a.c", true, false, true, false, true},
      {"M:\\dev\\src\\dir\\notes.txt", true, false, true, false, false},
      {"C:\\snap\\dev_sv", true, true, false, false, false},
      {"c:\\SNAP\\dev_sv\\src", true, false, true, true, true},
      {"C:\\snap\\dev_sv\\src\\dir\\b.c", true, false, true, false, true},
  };
  for (const Case& c : cases) {
    vdstore::PathInfo i = describe(c.path);
    EXPECT_EQ(i.in_view, c.in_view) << c.path;
    EXPECT_EQ(i.view_root, c.view_root) << c.path;
    EXPECT_EQ(i.in_vob, c.in_vob) << c.path;
    EXPECT_EQ(i.vob_root, c.vob_root) << c.path;
    EXPECT_EQ(i.element, c.element) << c.path;
  }
  vdstore::PathInfo priv = describe("M:\\dev\\src\\dir\\notes.txt");
  EXPECT_TRUE(priv.view_private);
  vdstore::PathInfo a = describe("C:\\snap\\dev_sv\\src\\dir\\a.c");
  EXPECT_EQ(a.view.kind, vdstore::ViewKind::Snapshot);
  EXPECT_EQ(a.view_relative, "src\\dir\\a.c");
  EXPECT_EQ(a.vob_relative, "dir\\a.c");
  EXPECT_EQ(a.version.text(), "\\main\\1");
}

TEST_F(StoreTest, CheckinMakesANewVersionAndTheViewFileReadOnlyAgain) {
  ASSERT_OK(store->checkout(kDevFile, {"to change", true}));
  vdstore::PathInfo out = describe(kDevFile);
  EXPECT_TRUE(out.checked_out && out.reserved);
  EXPECT_EQ(GetFileAttributesA(kDevFile) & FILE_ATTRIBUTE_READONLY, 0u) << "a checked-out file is writable";
  ASSERT_TRUE(win::write_file(kDevFile, "alpha 2\n"));
  ASSERT_OK(store->checkin(kDevFile, {}));

  vdstore::Result<vdstore::History> h = store->history(kDevFile);
  ASSERT_OK(h);
  ASSERT_EQ(h->versions.size(), 3u);
  EXPECT_EQ(h->versions[2].id.text(), "\\main\\2");
  EXPECT_EQ(h->versions[2].comment, "to change") << "the check-out's comment goes on";
  EXPECT_EQ(h->versions[2].user, vdstore::current_user());
  EXPECT_TRUE(h->checkouts.empty());
  vdstore::Result<std::string> content = store->read_version(kDevFile, {"main", 2});
  ASSERT_OK(content);
  EXPECT_EQ(*content, "alpha 2\n");
  EXPECT_EQ(read_win(kDevFile), "alpha 2\n");
  EXPECT_EQ(describe(kDevFile).version.text(), "\\main\\2");

  // Read-only again, also for root.
  EXPECT_FALSE(win::write_file(kDevFile, "lost"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(win::open_file(kDevFile, "wb"), nullptr);
  EXPECT_EQ(read_win(kDevFile), "alpha 2\n");
}

TEST_F(StoreTest, IdenticalCheckinIsRefusedUnlessAsked) {
  ASSERT_OK(store->checkout(kDevFile, {}));
  vdstore::Status s = store->checkin(kDevFile, {});
  EXPECT_EQ(s.kind(), ErrorKind::Identical) << s.message();
  EXPECT_NE(s.message().find("identical"), std::string::npos) << s.message();
  EXPECT_TRUE(describe(kDevFile).checked_out) << "a refused check-in keeps the check-out";
  CheckinOptions go_on;
  go_on.identical = true;
  ASSERT_OK(store->checkin(kDevFile, go_on));
  EXPECT_EQ(describe(kDevFile).version.text(), "\\main\\2");
}

TEST_F(StoreTest, CheckinOptionsKeepCheckedOutAndPreserveTime) {
  ASSERT_OK(store->checkout(kDevFile, {}));
  ASSERT_TRUE(win::write_file(kDevFile, "kept\n"));
  const int64_t old_time = 946684800;  // 2000-01-01
  ASSERT_TRUE(testsupport::set_modification_time(kDevFile, old_time));
  CheckinOptions o;
  o.keep_checked_out = true;
  o.preserve_time = true;
  ASSERT_OK(store->checkin(kDevFile, o));
  vdstore::PathInfo i = describe(kDevFile);
  EXPECT_TRUE(i.checked_out);
  EXPECT_EQ(i.version.text(), "\\main\\2");
  EXPECT_EQ(GetFileAttributesA(kDevFile) & FILE_ATTRIBUTE_READONLY, 0u);
  vdstore::Result<vdstore::History> h = store->history(kDevFile);
  ASSERT_OK(h);
  EXPECT_EQ(h->versions.back().mtime, old_time);
}

TEST_F(StoreTest, AddingFilesRefusesOnlyTheElementThatIsCheckedOut) {
  const std::string b = "M:\\dev\\src\\dir\\b.c";
  ASSERT_OK(store->checkout(b, {}));
  EXPECT_EQ(store->add_files("src", {{"dir\\b.c", "beta 2\n"}}).kind(), ErrorKind::ReservedElsewhere);
  // Another element's check-out holds back no new version of this one.
  ASSERT_OK(store->add_files("src", {{"dir\\a.c", "alpha 2\n"}}));
  EXPECT_EQ(describe(kDevFile).version.text(), "\\main\\2");
  EXPECT_EQ(read_win(kDevFile), "alpha 2\n");
}

TEST_F(StoreTest, ReservedCheckoutLeavesOthersOnlyUnreserved) {
  ASSERT_OK(store->make_view("dev2"));
  const std::string other = "M:\\dev2\\src\\dir\\a.c";
  ASSERT_OK(store->checkout(kDevFile, {}));

  vdstore::Status s = store->checkout(other, {});
  EXPECT_EQ(s.kind(), ErrorKind::ReservedElsewhere);
  EXPECT_NE(s.message().find("dev"), std::string::npos) << s.message();
  EXPECT_NE(s.message().find("unreserved"), std::string::npos) << s.message();

  CheckoutOptions fallback;
  fallback.unreserved_if_reserved = true;
  ASSERT_OK(store->checkout(other, fallback));
  vdstore::PathInfo o = describe(other);
  EXPECT_TRUE(o.checked_out);
  EXPECT_FALSE(o.reserved);
  EXPECT_EQ(store->checkout(kDevFile, {}).kind(), ErrorKind::AlreadyCheckedOut);

  // The reserved one checks in first; the unreserved one must then merge.
  ASSERT_TRUE(win::write_file(kDevFile, "from dev\n"));
  ASSERT_OK(store->checkin(kDevFile, {}));
  ASSERT_TRUE(win::write_file(other.c_str(), "from dev2\n"));
  s = store->checkin(other, {});
  EXPECT_EQ(s.kind(), ErrorKind::NotLatest) << s.message();
  EXPECT_EQ(read_win(other), "from dev2\n") << "the refused check-in keeps the edits";

  vdstore::Result<std::vector<vdstore::CheckoutInfo>> cos = store->checkouts(kDevFile);
  ASSERT_OK(cos);
  ASSERT_EQ(cos->size(), 1u);
  EXPECT_EQ((*cos)[0].view_tag, "dev2");
  EXPECT_FALSE((*cos)[0].reserved);
}

TEST_F(StoreTest, CheckedOutElsewhereCountsOnlyOtherViewsOfThatElement) {
  ASSERT_OK(store->make_view("dev2"));
  const std::string mine = kDevFile, theirs = "M:\\dev2\\src\\dir\\a.c";
  auto elsewhere = [&](const std::string& path) {
    vdstore::Result<bool> r = store->checked_out_elsewhere(describe(path));
    EXPECT_TRUE(r.ok()) << path << ": " << r.status().message();
    return r.ok() && *r;
  };
  EXPECT_FALSE(elsewhere(mine)) << "nothing is checked out";
  // Other elements, on both sides of the file's in the store.
  ASSERT_OK(store->checkout("M:\\dev2\\src\\dir", {}));
  ASSERT_OK(store->checkout("M:\\dev2\\src\\dir\\b.c", {}));
  EXPECT_FALSE(elsewhere(mine)) << "another element's check-out counted";
  ASSERT_OK(store->checkout(mine, {}));
  EXPECT_FALSE(elsewhere(mine)) << "the view's own check-out counted";
  EXPECT_TRUE(elsewhere(theirs)) << "the other view's check-out missed";

  ASSERT_TRUE(win::write_file("M:\\dev\\src\\dir\\private.c", "x\n"));
  EXPECT_EQ(store->checked_out_elsewhere(describe("M:\\dev\\src\\dir\\private.c")).kind(),
            ErrorKind::NotElement);
}

TEST_F(StoreTest, UncheckoutRestoresTheVersionAndCanKeepACopy) {
  ASSERT_OK(store->checkout(kDevFile, {}));
  ASSERT_TRUE(win::write_file(kDevFile, "draft\n"));
  vdstore::UncheckoutOptions keep;
  keep.keep_copy = true;
  ASSERT_OK(store->uncheckout(kDevFile, keep));
  EXPECT_EQ(read_win(kDevFile), "alpha\n");
  EXPECT_EQ(read_win("M:\\dev\\src\\dir\\a.c.keep"), "draft\n");
  EXPECT_FALSE(describe(kDevFile).checked_out);
  EXPECT_EQ(store->uncheckout(kDevFile, {}).kind(), ErrorKind::NotCheckedOut);

  // A second kept copy does not replace the first.
  ASSERT_OK(store->checkout(kDevFile, {}));
  ASSERT_TRUE(win::write_file(kDevFile, "draft 2\n"));
  ASSERT_OK(store->uncheckout(kDevFile, keep));
  EXPECT_EQ(read_win("M:\\dev\\src\\dir\\a.c.keep"), "draft\n");
  EXPECT_EQ(read_win("M:\\dev\\src\\dir\\a.c.keep.1"), "draft 2\n");
}

TEST_F(StoreTest, SnapshotCopyChangedWithoutCheckoutIsHijacked) {
  EXPECT_FALSE(describe(kSnapFile).hijacked);
  ASSERT_EQ(SetFileAttributesA(kSnapFile, FILE_ATTRIBUTE_NORMAL), TRUE);
  ASSERT_TRUE(win::write_file(kSnapFile, "hijacked\n"));
  vdstore::PathInfo i = describe(kSnapFile);
  EXPECT_TRUE(i.hijacked);
  EXPECT_FALSE(i.checked_out);

  // A new version elsewhere: the update keeps the hijacked copy.
  ASSERT_OK(change(kDevFile, "alpha 2\n"));
  vdstore::Result<vdstore::UpdateReport> r = store->update(kSnapRoot);
  ASSERT_OK(r);
  EXPECT_EQ(read_win(kSnapFile), "hijacked\n");
  // A check-out takes the hijacked copy as it is.
  ASSERT_OK(store->checkout(kSnapFile, {}));
  EXPECT_EQ(read_win(kSnapFile), "hijacked\n");
  EXPECT_FALSE(describe(kSnapFile).hijacked);
}

TEST_F(StoreTest, SnapshotViewShowsNewVersionsAfterUpdate) {
  ASSERT_OK(change(kDevFile, "alpha 2\n"));
  ASSERT_OK(store->add_files("src", {{"new\\c.c", "gamma\n"}}));
  EXPECT_EQ(read_win(kSnapFile), "alpha\n") << "a snapshot changes only by update";
  EXPECT_EQ(describe(kSnapFile).version.text(), "\\main\\1");
  EXPECT_EQ(read_win("M:\\dev\\src\\new\\c.c"), "gamma\n") << "a dynamic view shows it at once";

  vdstore::Result<vdstore::UpdateReport> r = store->update(kSnapRoot);
  ASSERT_OK(r);
  EXPECT_EQ(read_win(kSnapFile), "alpha 2\n");
  EXPECT_EQ(read_win("C:\\snap\\dev_sv\\src\\new\\c.c"), "gamma\n");
  EXPECT_EQ(describe(kSnapFile).version.text(), "\\main\\2");
  EXPECT_FALSE(describe(kSnapFile).hijacked);

  // Checking out in the snapshot takes the latest, checking in makes the copy read-only.
  ASSERT_OK(change(kSnapFile, "alpha 3\n"));
  EXPECT_EQ(read_win(kDevFile), "alpha 3\n");
  EXPECT_EQ(GetFileAttributesA(kSnapFile) & FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(describe(kSnapFile).hijacked);
}

TEST_F(StoreTest, MakeElementNeedsItsParentCheckedOut) {
  const std::string dir = "M:\\dev\\src\\dir";
  const std::string file = "M:\\dev\\src\\dir\\c.c";
  ASSERT_TRUE(win::write_file(file.c_str(), "gamma\n"));
  vdstore::Status s = store->make_element(file, ElementKind::File, "new");
  EXPECT_EQ(s.kind(), ErrorKind::ParentNotCheckedOut) << s.message();
  EXPECT_TRUE(describe(file).view_private);

  ASSERT_OK(store->checkout(dir, {}));
  ASSERT_OK(store->make_element(file, ElementKind::File, "new"));
  vdstore::PathInfo i = describe(file);
  EXPECT_TRUE(i.element && i.checked_out);
  EXPECT_EQ(i.version.text(), "\\main\\0");
  EXPECT_EQ(read_win(file), "gamma\n") << "the private file becomes the element's content";
  EXPECT_EQ(store->make_element(file, ElementKind::File).kind(), ErrorKind::AlreadyExists);
  EXPECT_FALSE(describe("M:\\dev2x\\src\\dir\\c.c").in_view);

  ASSERT_OK(store->make_view("dev2"));
  EXPECT_FALSE(describe("M:\\dev2\\src\\dir\\c.c").exists) << "not visible before the directory is checked in";
  ASSERT_OK(store->checkin(file, {}));
  ASSERT_OK(store->checkin(dir, {}));
  EXPECT_EQ(read_win("M:\\dev2\\src\\dir\\c.c"), "gamma\n");
  EXPECT_EQ(describe("M:\\dev2\\src\\dir\\c.c").version.text(), "\\main\\1");
}

TEST_F(StoreTest, RemoveNameAndMoveChangeTheCheckedOutDirectory) {
  const std::string dir = "M:\\dev\\src\\dir";
  EXPECT_EQ(store->remove_name("M:\\dev\\src\\dir\\b.c").kind(), ErrorKind::ParentNotCheckedOut);
  ASSERT_OK(store->checkout(dir, {}));
  ASSERT_OK(store->remove_name("M:\\dev\\src\\dir\\b.c"));
  EXPECT_FALSE(describe("M:\\dev\\src\\dir\\b.c").exists);

  // A checked-out file moves with its edits.
  ASSERT_OK(store->checkout(kDevFile, {}));
  ASSERT_TRUE(win::write_file(kDevFile, "edited\n"));
  ASSERT_OK(store->move(kDevFile, "M:\\dev\\src\\dir\\renamed.c"));
  EXPECT_FALSE(describe(kDevFile).exists);
  EXPECT_EQ(read_win("M:\\dev\\src\\dir\\renamed.c"), "edited\n");
  EXPECT_TRUE(describe("M:\\dev\\src\\dir\\renamed.c").checked_out);
  ASSERT_OK(store->checkin("M:\\dev\\src\\dir\\renamed.c", {}));
  ASSERT_OK(store->checkin(dir, {}));
  EXPECT_EQ(store->move("M:\\dev\\src\\dir\\renamed.c", "M:\\dev\\src\\dir\\x.c").kind(),
            ErrorKind::ParentNotCheckedOut);

  ASSERT_OK(store->update(kSnapRoot));
  EXPECT_FALSE(describe("C:\\snap\\dev_sv\\src\\dir\\b.c").exists);
  EXPECT_EQ(read_win("C:\\snap\\dev_sv\\src\\dir\\renamed.c"), "edited\n");
}

TEST_F(StoreTest, AttributesNeedTheirType) {
  vdstore::Status s = store->set_attribute(kDevFile, "PBL", "lib\\app.pbl");
  EXPECT_EQ(s.kind(), ErrorKind::NotFound) << s.message();
  ASSERT_OK(store->make_attribute_type("M:\\dev\\src", "PBL", "Library containing the object"));
  EXPECT_EQ(store->make_attribute_type("M:\\dev\\src", "PBL").kind(), ErrorKind::AlreadyExists);
  ASSERT_OK(store->set_attribute(kDevFile, "PBL", "lib\\app.pbl"));
  EXPECT_EQ(store->set_attribute(kDevFile, "PBL", "other.pbl").kind(), ErrorKind::AlreadyExists);
  ASSERT_OK(store->set_attribute(kDevFile, "PBL", "lib\\with blanks \"quoted\".pbl", true));
  vdstore::Result<std::string> v = store->attribute(kSnapFile, "pbl");
  ASSERT_OK(v);
  EXPECT_EQ(*v, "lib\\with blanks \"quoted\".pbl");
  EXPECT_EQ(store->attribute(kDevFile, "PB_VER").kind(), ErrorKind::NotFound);

  ASSERT_OK(store->make_attribute_type("M:\\dev\\src", "PB_VER"));
  ASSERT_OK(store->set_attribute(kDevFile, "PB_VER", "9.0", false, true));
  EXPECT_EQ(store->attribute(kDevFile, "PB_VER").kind(), ErrorKind::NotFound) << "set on the version only";
  ASSERT_OK(store->attribute(kDevFile, "PB_VER", true));
  vdstore::Result<std::vector<vdstore::AttributeTypeInfo>> types = store->attribute_types("M:\\dev\\src\\dir");
  ASSERT_OK(types);
  EXPECT_EQ(types->size(), 2u);
}

TEST_F(StoreTest, ReplicatedRepositoryNeedsMastershipForReservedWork) {
  vdstore::MakeVobOptions o;
  o.replicas = {"here", "there"};
  ASSERT_OK(store->make_vob("shared", o));
  ASSERT_OK(store->add_files("shared", {{"s.c", "s\n"}}));
  const std::string file = "M:\\dev\\shared\\s.c";
  ASSERT_OK(store->set_master(file, "main", "there"));

  vdstore::Status s = store->checkout(file, {});
  EXPECT_EQ(s.kind(), ErrorKind::NotMastered);
  EXPECT_NE(s.message().find("there"), std::string::npos) << s.message();
  CheckoutOptions nm;
  nm.nonmastered = true;
  ASSERT_OK(store->checkout(file, nm));
  vdstore::PathInfo i = describe(file);
  EXPECT_TRUE(i.checked_out && i.nonmastered && !i.reserved);
  EXPECT_TRUE(i.vob.replicated);
  ASSERT_TRUE(win::write_file(file.c_str(), "s 2\n"));
  EXPECT_EQ(store->checkin(file, {}).kind(), ErrorKind::NotMastered);
  ASSERT_OK(store->set_master(file, "main", "here"));
  EXPECT_OK(store->checkin(file, {}));

  EXPECT_EQ(store->set_master(kDevFile, "main", "there").kind(), ErrorKind::Invalid) << "src is not replicated";
}

TEST_F(StoreTest, AnotherStoreObjectSeesEveryChange) {
  vdstore::Result<vdstore::Store> other = vdstore::Store::open_installed();
  ASSERT_OK(other);
  EXPECT_EQ(other->describe(kDevFile)->version.text(), "\\main\\1");
  ASSERT_OK(change(kDevFile, "alpha 2\n"));
  EXPECT_EQ(other->describe(kDevFile)->version.text(), "\\main\\2");
  ASSERT_OK(other->checkout(kDevFile, {}));
  EXPECT_TRUE(describe(kDevFile).checked_out);
}

TEST_F(StoreTest, BadRequestsFailWithAMessage) {
  EXPECT_EQ(store->make_vob("src").kind(), ErrorKind::AlreadyExists);
  EXPECT_EQ(store->make_vob("\\SRC").kind(), ErrorKind::AlreadyExists) << "tags compare without case";
  EXPECT_EQ(store->make_vob("a\\b").kind(), ErrorKind::Invalid);
  EXPECT_EQ(store->make_view("dev").kind(), ErrorKind::AlreadyExists);
  vdstore::MakeViewOptions nested;
  nested.kind = vdstore::ViewKind::Snapshot;
  nested.root = "C:\\snap\\dev_sv\\inner";
  EXPECT_EQ(store->make_view("inner", nested).kind(), ErrorKind::Invalid);
  EXPECT_EQ(store->checkout("C:\\nowhere\\a.c", {}).kind(), ErrorKind::NotInView);
  EXPECT_EQ(store->checkout("M:\\dev\\src\\dir\\missing.c", {}).kind(), ErrorKind::NotElement);
  EXPECT_EQ(store->checkin(kDevFile, {}).kind(), ErrorKind::NotCheckedOut);
  EXPECT_EQ(store->add_files("src", {{"dir\\a.c\\x.c", "x"}}).kind(), ErrorKind::Invalid);
  EXPECT_EQ(store->add_files("nosuch", {{"x.c", "x"}}).kind(), ErrorKind::NotFound);
  vdstore::Status s = store->checkin(kDevFile, {});
  EXPECT_FALSE(s.message().empty());
}

}  // namespace
}  // namespace vdstore_test
