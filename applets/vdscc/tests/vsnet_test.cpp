// Hiding a solution's files and bringing them back, in process: how each file is hidden, what a
// copy made back does to the later move back, that no hidden file is ever lost (a failing entry,
// a failing registry write, a name too long, a snapshot update beside a hidden file), and two
// servers hiding and restoring from several threads at once.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../../product/lib/libulmoracmd/tests/fixture.h"
#include "IdleTimer.h"
#include "VSNETVDSccSrvr.h"
#include "nt/nt.h"
#include "testsupport/winfiles.h"
#include "win/machine.h"

namespace {

using testsupport::read_windows_file;
using testsupport::windows_path_exists;

const char* kDynShop = "M:\\dev\\src\\shop";
const char* kSnapShop = "C:\\snap\\dev_sv\\src\\shop";

std::vector<std::string> g_Text;
long CollectText(LPCSTR text, DWORD) {
  g_Text.push_back(text);
  return 0;
}

// The registry's list, "path:status" in index order.
std::vector<std::string> Listed() {
  std::vector<std::string> out;
  for (const CElemName& e : CRegyStringList::ReadRegistry())
    out.push_back(e.GetName() + ":" + std::to_string(e.GetStatus()));
  return out;
}

std::string At(const char* root, const std::string& rel) { return std::string(root) + "\\" + rel; }

class SolutionFiles : public statelibs_test::PathsTest {
 protected:
  void SetUp() override {
    PathsTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_OK(store->add_files("src", {{"shop\\Shop.sln", "solution\n"},
                                       {"shop\\Web\\Web.csproj", "web project\n"},
                                       {"shop\\Web\\page.cs", "page\n"},
                                       {"shop\\Lib\\Lib.csproj", "lib project\n"}},
                               "solution"));
    ASSERT_OK(store->update(statelibs_test::kSnapRoot));
    g_Text.clear();
  }
  void TearDown() override {
    for (auto& s : servers) s->Uninitialize();
    servers.clear();
    g_IdleTimer.Stop();
  }
  CVSNETVDSccSrvr& Server(const char* project) {
    servers.push_back(std::make_unique<CVSNETVDSccSrvr>());
    CVSNETVDSccSrvr& s = *servers.back();
    char name[40], label[40];
    LONG caps = 0, coLen = 0, len = 0;
    EXPECT_EQ(s.Initialize(nullptr, "VsScc", name, &caps, label, &coLen, &len), SCC_OK);
    char user[32] = "me", proj[32] = "shop", aux[300] = "";
    EXPECT_EQ(s.OpenProject(nullptr, user, proj, project, aux, "", CollectText, 0), SCC_OK);
    return s;
  }
  bool Hide(CVSNETVDSccSrvr& s, const std::string& path) {
    CVDFnode node(path.c_str());
    return s.HideFile(node);
  }
  bool Restore(CVSNETVDSccSrvr& s, const std::string& path, bool copy) {
    CVDFnode node(path.c_str());
    return s.RestoreFile(node, copy);
  }

  std::vector<std::unique_ptr<CVSNETVDSccSrvr>> servers;
};

TEST_F(SolutionFiles, EachFileIsHiddenTheWayItsViewAndCheckOutAllowAndComesBackWhole) {
  struct Case {
    const char* root;
    const char* rel;
    bool checkOut;
    int status;  // 0 whited out, 1 moved aside
  };
  const Case cases[] = {
      {kDynShop, "Shop.sln", false, 0},
      {kDynShop, "Web\\Web.csproj", true, 1},
      {kSnapShop, "Shop.sln", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(At(c.root, c.rel));
    CVSNETVDSccSrvr& s = Server(c.root);
    const std::string path = At(c.root, c.rel);
    if (c.checkOut) {
      ASSERT_OK(store->checkout(path));
      ASSERT_TRUE(win::write_file(path.c_str(), "edited\n"));
    }
    const std::string content = read_windows_file(path);
    ASSERT_TRUE(Hide(s, path));
    EXPECT_FALSE(windows_path_exists(path));
    EXPECT_EQ(windows_path_exists(path + ".tmp"), c.status == 1);
    EXPECT_EQ(Listed(), std::vector<std::string>{path + ":" + std::to_string(c.status)});
    s.RestoreAll();
    EXPECT_EQ(read_windows_file(path), content);
    EXPECT_FALSE(windows_path_exists(path + ".tmp"));
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(s.m_CheckedOutList.IsEmpty());
    EXPECT_EQ(nt_critical_section_depth(), 0);
  }
}

TEST_F(SolutionFiles, ACopyMadeBackIsDroppedWhenUnchangedAndKeptBesideTheHiddenOneWhenEdited) {
  struct Case {
    const char* name;
    bool editCopy;
    bool restored;
  };
  for (const Case& c : {Case{"unchanged copy", false, true}, Case{"edited copy", true, false}}) {
    SCOPED_TRACE(c.name);
    CVSNETVDSccSrvr& s = Server(kDynShop);
    const std::string path = At(kDynShop, "Web\\Web.csproj");
    const std::string aside = path + ".tmp";
    ASSERT_OK(store->checkout(path));
    ASSERT_TRUE(win::write_file(path.c_str(), "the user's work\n"));
    ASSERT_TRUE(Hide(s, path));

    EXPECT_TRUE(Restore(s, path, true)) << "a copy reports its own result";
    EXPECT_EQ(read_windows_file(path), "the user's work\n");
    EXPECT_TRUE(windows_path_exists(aside));
    EXPECT_EQ(Listed(), std::vector<std::string>{path + ":1"}) << "a copy leaves the entry";

    if (c.editCopy) {
      ASSERT_TRUE(win::write_file(path.c_str(), "edited in the IDE\n"));
    }
    g_Text.clear();
    EXPECT_EQ(Restore(s, path, false), c.restored);
    if (c.restored) {
      EXPECT_FALSE(windows_path_exists(aside));
      EXPECT_TRUE(Listed().empty());
      EXPECT_TRUE(g_Text.empty());
    } else {
      EXPECT_EQ(read_windows_file(path), "edited in the IDE\n");
      EXPECT_EQ(read_windows_file(aside), "the user's work\n");
      EXPECT_EQ(Listed(), std::vector<std::string>{path + ":1"});
      ASSERT_EQ(g_Text.size(), 1u) << "the IDE is told";
      EXPECT_NE(g_Text[0].find(aside), std::string::npos) << g_Text[0];
      ASSERT_TRUE(DeleteFileA(aside.c_str()));
      EXPECT_TRUE(Restore(s, path, false)) << "once the user chose, the entry clears";
      EXPECT_TRUE(Listed().empty());
    }
    ASSERT_OK(store->uncheckout(path));
  }
}

TEST_F(SolutionFiles, CopyingBackAWhitedOutFileBringsItBackAndUnlistsIt) {
  CVSNETVDSccSrvr& s = Server(kDynShop);
  const std::string path = At(kDynShop, "Shop.sln");
  ASSERT_TRUE(Hide(s, path));
  EXPECT_TRUE(Restore(s, path, true));
  EXPECT_EQ(read_windows_file(path), "solution\n");
  EXPECT_TRUE(Listed().empty());
  EXPECT_FALSE(Restore(s, path, false)) << "an unlisted file is not touched";
}

TEST_F(SolutionFiles, AnEntryThatCannotComeBackStopsNoOther) {
  CVSNETVDSccSrvr& s = Server(kDynShop);
  const std::string blocked = At(kDynShop, "Web\\Web.csproj");
  const std::string moved = At(kDynShop, "Lib\\Lib.csproj");
  const std::string whited = At(kDynShop, "Shop.sln");
  ASSERT_OK(store->checkout(blocked));
  ASSERT_OK(store->checkout(moved));
  for (const std::string& p : {blocked, moved, whited}) ASSERT_TRUE(Hide(s, p)) << p;
  // Something else took the first file's place.
  ASSERT_TRUE(win::write_file(blocked.c_str(), "another file\n"));

  s.RestoreAll();
  EXPECT_EQ(Listed(), std::vector<std::string>{blocked + ":1"});
  EXPECT_EQ(read_windows_file(moved), "lib project\n");
  EXPECT_EQ(read_windows_file(whited), "solution\n");
  EXPECT_EQ(read_windows_file(blocked + ".tmp"), "web project\n");

  // A later server of another process finds the entry and clears it once the place is free.
  ASSERT_TRUE(DeleteFileA(blocked.c_str()));
  CVSNETVDSccSrvr later;
  EXPECT_EQ(later.m_CheckedOutList.GetCount(), 1);
  later.RestoreAll();
  EXPECT_EQ(read_windows_file(blocked), "web project\n");
  EXPECT_TRUE(Listed().empty());
}

TEST_F(SolutionFiles, AFileThatCannotBeListedIsNotLeftHidden) {
  CVSNETVDSccSrvr& s = Server(kDynShop);
  const std::string moved = At(kDynShop, "Web\\Web.csproj");
  const std::string whited = At(kDynShop, "Shop.sln");
  ASSERT_OK(store->checkout(moved));
  win::set_fault("ntregy_create_value", true);
  EXPECT_FALSE(Hide(s, moved));
  EXPECT_FALSE(Hide(s, whited));
  win::set_fault("ntregy_create_value", false);
  EXPECT_EQ(read_windows_file(moved), "web project\n");
  EXPECT_FALSE(windows_path_exists(moved + ".tmp"));
  EXPECT_EQ(read_windows_file(whited), "solution\n");
  EXPECT_TRUE(Listed().empty());

  // Outside every view nothing is hidden, whatever asked for it, and a folder never is.
  EXPECT_FALSE(Hide(s, "C:\\elsewhere\\x.txt"));
  EXPECT_EQ(read_windows_file("C:\\elsewhere\\x.txt"), "mine\n");
  EXPECT_FALSE(Hide(s, At(kDynShop, "Web")));
  EXPECT_TRUE(windows_path_exists(At(kDynShop, "Web\\page.cs")));
  EXPECT_TRUE(Listed().empty());
}

TEST_F(SolutionFiles, ASnapshotUpdateBesideAHiddenFileLeavesItHidden) {
  CVSNETVDSccSrvr& s = Server(kSnapShop);
  const std::string project = At(kSnapShop, "Web\\Web.csproj");
  const std::string page = At(kSnapShop, "Web\\page.cs");
  ASSERT_TRUE(statelibs_test::write_over(project, "hijacked by the user\n"));
  ASSERT_TRUE(Hide(s, project));
  // A new element of the folder shows that the second hide's update of the folder ran.
  ASSERT_OK(store->add_files("src", {{"shop\\Web\\new.cs", "new\n"}}, "later"));
  ASSERT_TRUE(Hide(s, page));
  EXPECT_TRUE(windows_path_exists(At(kSnapShop, "Web\\new.cs")));
  EXPECT_FALSE(windows_path_exists(project)) << "the update put the repository's copy back in its place";
  EXPECT_EQ(Listed(), (std::vector<std::string>{project + ":1", page + ":1"}));

  s.RestoreAll();
  EXPECT_EQ(read_windows_file(project), "hijacked by the user\n");
  EXPECT_EQ(read_windows_file(page), "page\n");
  EXPECT_TRUE(Listed().empty());
}

TEST(CorrectPathCase, TheDriveLetterAndEveryComponentTakeTheirSpellingOnDisk) {
  ASSERT_TRUE(CreateDirectoryA("C:\\Work", nullptr));
  ASSERT_TRUE(CreateDirectoryA("C:\\Work\\Shop", nullptr));
  ASSERT_TRUE(win::write_file("C:\\Work\\Shop\\Shop.sln", "x"));
  struct Case {
    std::string given;
    bool ok;
    const char* result;
  };
  const Case cases[] = {
      {"c:\\work\\shop\\shop.SLN", true, "C:\\Work\\Shop\\Shop.sln"},
      {"C:\\Work\\Shop\\Shop.sln", true, "C:\\Work\\Shop\\Shop.sln"},
      {"c:\\work\\shop\\missing.sln", false, nullptr},
      {"ERROR:The Solution File has not been Parsed", false, nullptr},
      {"", false, nullptr},
      {std::string("C:\\Work\\Shop\\\0Shop.sln", 22), false, nullptr},
      {"C:\\Work\\" + std::string(300, 'x'), false, nullptr},
  };
  for (const Case& c : cases) {
    std::string path = c.given;
    EXPECT_EQ(CorrectPathCase(path), c.ok) << c.given;
    EXPECT_EQ(path, c.ok ? c.result : c.given) << "a failure leaves the path as it was";
  }
}

// Two servers, each on its own threads, hide and restore their own files at once: the shared
// registry list never loses or keeps an entry, and every file comes back.
TEST_F(SolutionFiles, ServersOnSeveralThreadsShareTheListWithoutLosingAnEntry) {
  const char* roots[] = {kDynShop, kSnapShop};
  std::vector<CVSNETVDSccSrvr*> srvrs;
  for (const char* root : roots) srvrs.push_back(&Server(root));
  const char* rels[] = {"Shop.sln", "Web\\Web.csproj", "Web\\page.cs", "Lib\\Lib.csproj"};
  std::vector<std::thread> threads;
  for (size_t i = 0; i < srvrs.size(); ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < 5; ++round) {
        for (const char* rel : rels) EXPECT_TRUE(Hide(*srvrs[i], At(roots[i], rel))) << roots[i] << " " << rel;
        srvrs[i]->RestoreAll();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_TRUE(Listed().empty());
  for (const char* root : roots)
    for (const char* rel : rels) EXPECT_TRUE(windows_path_exists(At(root, rel))) << At(root, rel);
}

}  // namespace
