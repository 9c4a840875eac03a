// Check-out, undo check-out, check-in and add as an IDE does them through libvdscc.so, against the
// emulated product's repository, with the product's dialogs answered by the scripted user.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "nt/ntregy.h"
#include "sccclient/SccClient.h"
#include "scc_fixture.h"
#include "testsupport/machine_root.h"
#include "testsupport/scripted_user.h"
#include "ui/winui.h"
#include "vdcmndlg/fileoplist.h"
#include "win/machine.h"

namespace {

using scchost::SccClient;
using L = CFileOperationList;

const std::string kA = "M:\\dev\\src\\dir\\a.c";
const std::string kB = "M:\\dev\\src\\dir\\b.c";
const std::string kNew = "M:\\dev\\src\\dir\\new.c";

std::string Host(const std::string& path) { return win::to_host_path(path); }

void WriteFile(const std::string& path, const std::string& content) {
  std::filesystem::permissions(Host(path), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  std::ofstream(Host(path), std::ios::binary | std::ios::trunc) << content;
}

void MakePrivateFile(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(Host(path)).parent_path());
  std::ofstream(Host(path), std::ios::binary) << content;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(Host(path), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Writable(const std::string& path) {
  return (std::filesystem::status(Host(path)).permissions() & std::filesystem::perms::owner_write) !=
         std::filesystem::perms::none;
}

bool Exists(const std::string& path) { return std::filesystem::exists(Host(path)); }

// The value SCC\PROCESSES\<pid> that the provider keeps while an operation runs.
bool ProcessRegistered() {
  const std::string key = std::string(ntregy_get_common_key()) + "\\SCC\\PROCESSES";
  DWORD data = 1;
  HKEY opened = nullptr;
  const DWORD rc = ntregy_get_value(HKEY_CURRENT_USER, key.c_str(), std::to_string(getpid()).c_str(), &data,
                                    sizeof data, &opened);
  if (rc == 0) ntregy_close_key(opened);
  return rc == 0 && data == 0;
}

void SetUserOption(const char* name, DWORD value) {
  ASSERT_EQ(ntregy_set_app_param("vdcmndlg", name, NTREGY_PARAM_NUMBER, &value, sizeof value), 0u);
}

class CheckoutThroughHost : public scc_test::SccInstallation {
 protected:
  void SetUp() override {
    scc_test::SccInstallation::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(store->make_view("other").ok());
  }
  void TearDown() override { user.expect_done(); }

  SccClient& Open(const std::string& caller = "Microsoft Visual Studio") {
    client = std::make_unique<SccClient>(testsupport::build_lib_dir() + "/libvdscc.so");
    EXPECT_EQ(client->Initialize(caller), SCC_OK);
    EXPECT_EQ(client->OpenProject(scc_test::kViewDir), SCC_OK);
    return *client;
  }

  vdstore::PathInfo Describe(const std::string& path) {
    vdstore::Result<vdstore::PathInfo> info = store->describe(path);
    EXPECT_TRUE(info.ok()) << path << ": " << info.message();
    return info.ok() ? *info : vdstore::PathInfo{};
  }
  std::vector<vdstore::VersionInfo> Versions(const std::string& path) {
    vdstore::Result<vdstore::History> h = store->history(path);
    EXPECT_TRUE(h.ok()) << path << ": " << h.message();
    return h.ok() ? h->versions : std::vector<vdstore::VersionInfo>{};
  }
  void CheckoutElsewhere(const std::string& path, bool reserved = true) {
    vdstore::CheckoutOptions o;
    o.reserved = reserved;
    vdstore::Status s = store->checkout(path, o);
    ASSERT_TRUE(s.ok()) << path << ": " << s.message();
  }
  // The product's own error box, answered OK; it must name the part.
  void ExpectErrorBox(const std::string& part, std::function<void(const ui::Prompt&)> during = {}) {
    ui::Expectation e;
    e.kind = ui::PromptKind::MessageBox;
    e.text = L::kErrorCaption;
    e.answer.button = IDOK;
    e.during = std::move(during);
    e.inspect = [part](const ui::Prompt& p) {
      EXPECT_NE(p.text.find(part), std::string::npos) << part << " not in the error box: " << p.text;
    };
    user->expect(e);
  }
  bool IdeGotLine(const std::string& part, DWORD type) const {
    for (const scchost::TextLine& l : client->lines())
      if (l.type == type && l.text.find(part) != std::string::npos) return true;
    return false;
  }

  testsupport::ScriptedUserScope user;
  std::unique_ptr<SccClient> client;
};

// ---- Check-out ----

TEST_F(CheckoutThroughHost, CheckoutReservationFollowsTheOptionWord) {
  struct Case {
    const char* name;
    bool word_given;
    LONG word;
    bool reserved;
  } cases[] = {
      {"default word (reserved unless the user chose otherwise)", false, 0, true},
      {"dialog word reserved", true, 0x400 | 0x2000 | 0x2, true},
      {"dialog word unreserved", true, 0x400 | 0x2000, false},
      {"word without 0x400 is ignored: the default holds", true, 0x2000, true},
  };
  SccClient& c = Open();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    LONG word = k.word;
    ASSERT_EQ(c.Checkout({kA}, "work", 0, k.word_given ? &word : nullptr), SCC_OK);
    vdstore::PathInfo info = Describe(kA);
    EXPECT_TRUE(info.checked_out);
    EXPECT_EQ(info.reserved, k.reserved);
    EXPECT_TRUE(Writable(kA)) << "a checked-out file is writable";
    ASSERT_TRUE(store->uncheckout(kA).ok());
  }
  SetUserOption("CheckoutReserved", 0);
  ASSERT_EQ(c.Checkout({kA}, "work"), SCC_OK);
  EXPECT_FALSE(Describe(kA).reserved) << "the user's default unreserved";
}

TEST_F(CheckoutThroughHost, CheckoutOfAFileReservedElsewhereFailsAndTheErrorIsTheProductsBox) {
  SccClient& c = Open();
  CheckoutElsewhere("M:\\other\\src\\dir\\b.c");
  ExpectErrorBox(kB);
  c.clear_lines();
  EXPECT_EQ(c.Checkout({kA, kB}, "work"), SCC_E_NONSPECIFICERROR);
  EXPECT_TRUE(Describe(kA).checked_out) << "the other files of the batch are done";
  EXPECT_FALSE(Describe(kB).checked_out);
  EXPECT_FALSE(Writable(kB));
  EXPECT_TRUE(IdeGotLine("Checked out \"" + kA + "\"", SCC_MSG_INFO)) << "the product's normal output reaches the IDE";
  for (const scchost::TextLine& l : c.lines())
    EXPECT_FALSE(l.type == SCC_MSG_ERROR && l.text.find("b.c") != std::string::npos)
        << "the error went to the product's box, not a second time to the IDE: " << l.text;
}

TEST_F(CheckoutThroughHost, CheckoutOfNoFileOrOnlyProbesTouchesNothing) {
  SccClient& c = Open();
  EXPECT_EQ(c.Checkout({}, "work"), SCC_OK);
  EXPECT_EQ(c.Checkout({"M:\\dev\\src\\dir\\~sak0001.tmp", "M:\\dev\\src\\~sakprobe"}, "work"), SCC_OK);
  EXPECT_EQ(c.Uncheckout({"M:\\dev\\src\\dir\\~sak0001.tmp"}), SCC_OK);
  EXPECT_EQ(c.Checkin({"M:\\dev\\src\\dir\\~sak0001.tmp"}, "x"), SCC_OK);
  EXPECT_FALSE(Describe(kA).checked_out);
  EXPECT_FALSE(Exists("M:\\dev\\src\\dir\\~sak0001.tmp"));
}

// ---- Check-in ----

TEST_F(CheckoutThroughHost, CheckinRecordsContentAndCommentAndKeepsCheckedOutOnRequest) {
  struct Case {
    const char* name;
    long options;
    bool checked_out_after;
  } cases[] = {{"plain", 0, false}, {"keep checked out", SCC_KEEP_CHECKEDOUT, true}};
  SccClient& c = Open();
  int expected_versions = 2;  // \main\0 and \main\1
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_EQ(c.Checkout({kA}, "co"), SCC_OK);
    const std::string content = std::string("changed: ") + k.name + "\n";
    WriteFile(kA, content);
    ASSERT_EQ(c.Checkin({kA}, std::string("first line\r\n") + k.name, k.options), SCC_OK);
    std::vector<vdstore::VersionInfo> v = Versions(kA);
    ++expected_versions;
    ASSERT_EQ(static_cast<int>(v.size()), expected_versions);
    EXPECT_EQ(v.back().comment, std::string("first line\n") + k.name) << "CR LF becomes LF";
    vdstore::Result<std::string> stored = store->read_version(kA, v.back().id);
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(*stored, content);
    EXPECT_EQ(Describe(kA).checked_out, k.checked_out_after);
    EXPECT_EQ(Writable(kA), k.checked_out_after);
    if (k.checked_out_after) {
      ASSERT_EQ(c.Uncheckout({kA}), SCC_OK);
    }
  }
}

TEST_F(CheckoutThroughHost, FailedCheckinKeepsTheUsersChanges) {
  SccClient& c = Open();
  LONG unreserved = 0x400 | 0x2000;
  ASSERT_EQ(c.Checkout({kA}, "mine", 0, &unreserved), SCC_OK);
  WriteFile(kA, "my work\n");
  CheckoutElsewhere("M:\\other\\src\\dir\\a.c");
  ASSERT_TRUE(store->checkin("M:\\other\\src\\dir\\a.c", {"theirs", true}).ok());
  ExpectErrorBox(kA);
  EXPECT_EQ(c.Checkin({kA}, "mine"), SCC_E_NONSPECIFICERROR);
  EXPECT_EQ(ReadFile(kA), "my work\n");
  EXPECT_TRUE(Describe(kA).checked_out);
  EXPECT_TRUE(Writable(kA));
}

// ---- Undo check-out ----

TEST_F(CheckoutThroughHost, UncheckoutKeepsACopyAsTheWordSays) {
  struct Case {
    const char* name;
    DWORD save_file_option;  // the user's default
    bool word_given;
    LONG word;
    bool keep;
  } cases[] = {
      {"default keeps", 1, false, 0, true},
      {"default off", 0, false, 0, false},
      {"dialog word keeps", 0, true, 0x400 | 0x800 | 0x2000, true},
      {"dialog word without keep", 1, true, 0x400 | 0x2000, false},
  };
  SccClient& c = Open();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetUserOption("UncheckoutSaveFile", k.save_file_option);
    std::filesystem::remove(Host(kA + ".keep"));
    ASSERT_EQ(c.Checkout({kA}, "co"), SCC_OK);
    WriteFile(kA, "discarded\n");
    LONG word = k.word;
    ASSERT_EQ(c.Uncheckout({kA}, 0, k.word_given ? &word : nullptr), SCC_OK);
    EXPECT_FALSE(Describe(kA).checked_out);
    EXPECT_EQ(ReadFile(kA), "alpha\n");
    EXPECT_FALSE(Writable(kA));
    EXPECT_EQ(Exists(kA + ".keep"), k.keep);
    if (k.keep) {
      EXPECT_EQ(ReadFile(kA + ".keep"), "discarded\n");
    }
  }
}

// ---- Add ----

TEST_F(CheckoutThroughHost, AddMakesElementsAndKeepsThemCheckedOutOnRequest) {
  struct Case {
    const char* leaf;
    LONG file_options;
    bool checked_out_after;
  } cases[] = {{"plain.c", 0, false}, {"kept.c", SCC_KEEP_CHECKEDOUT, true}};
  SccClient& c = Open();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.leaf);
    const std::string path = std::string("M:\\dev\\src\\dir\\") + k.leaf;
    MakePrivateFile(path, "new content\n");
    ASSERT_EQ(c.Add({path}, "added\r\nnow", {k.file_options}), SCC_OK);
    vdstore::PathInfo info = Describe(path);
    EXPECT_TRUE(info.element);
    EXPECT_EQ(info.checked_out, k.checked_out_after);
    EXPECT_EQ(Writable(path), k.checked_out_after);
    EXPECT_EQ(ReadFile(path), "new content\n");
  }
}

TEST_F(CheckoutThroughHost, AddOfControlledFilesOnlyReturnsAtOnce) {
  const DWORD trace = 1;
  ASSERT_EQ(ntregy_set_app_param("SCC", "DebugTrace", NTREGY_PARAM_NUMBER, &trace, sizeof trace), 0u);
  SccClient& c = Open();
  c.clear_lines();
  EXPECT_EQ(c.Add({kA, kB}, "again"), SCC_OK);
  EXPECT_TRUE(IdeGotLine("Leaving AddFilesToSourceControl with return code = 0", SCC_MSG_INFO));
  EXPECT_EQ(Versions(kA).size(), 2u) << "nothing new in the repository";
}

TEST_F(CheckoutThroughHost, CheckbenchAddsThenChecksInEvenIdentical) {
  SccClient& c = Open("Tolvar Checkbench");
  MakePrivateFile(kNew, "bench\n");
  ASSERT_EQ(c.Add({kNew}, "from the bench"), SCC_OK);
  std::vector<vdstore::VersionInfo> v = Versions(kNew);
  ASSERT_EQ(v.size(), 2u) << "\\main\\0 and the identical \\main\\1";
  EXPECT_EQ(v.back().id.text(), "\\main\\1");
  vdstore::Result<std::string> stored = store->read_version(kNew, v.back().id);
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(*stored, "bench\n");
  EXPECT_FALSE(Describe(kNew).checked_out);
  EXPECT_FALSE(Writable(kNew));
}

// ---- The IDEs' own files ----

TEST_F(CheckoutThroughHost, VsSccProbesAreMarkedNotAddedAndSolutionsBringTheirSidecar) {
  const std::string probe = "M:\\dev\\src\\dir\\~sakprobe.sln";
  const std::string sln = "M:\\dev\\src\\dir\\proj.sln";
  const std::string sidecar = "M:\\dev\\src\\dir\\proj.vdscc";
  const std::string lone = "M:\\dev\\src\\dir\\lone.sln";
  for (const std::string& p : {probe, sln, sidecar, lone}) MakePrivateFile(p, "x\n");
  SccClient& c = Open("VsScc");
  EXPECT_EQ(c.Add({probe}, "probe"), SCC_OK);
  EXPECT_FALSE(Describe(probe).element) << "the probe is only marked";
  EXPECT_EQ(c.Add({sln, lone}, "solutions"), SCC_OK);
  EXPECT_TRUE(Describe(sln).element);
  EXPECT_TRUE(Describe(sidecar).element) << "the sidecar goes in with its solution";
  EXPECT_TRUE(Describe(lone).element);
  EXPECT_FALSE(Exists("M:\\dev\\src\\dir\\lone.vdscc"));

  c.Uninitialize();
  Open("Microsoft Visual Studio");
  EXPECT_EQ(client->Add({probe}, "probe"), SCC_OK);
  EXPECT_TRUE(Describe(probe).element) << "any other caller adds a probe as a file";
}

TEST_F(CheckoutThroughHost, VisualBasicFormsTakeTheirCompanions) {
  const std::string frm = "M:\\dev\\src\\dir\\Form1.frm";
  const std::string frx = "M:\\dev\\src\\dir\\Form1.frx";
  const std::string lone = "M:\\dev\\src\\dir\\Form2.frm";
  ASSERT_TRUE(store->add_files("src", {{"dir\\Form1.frm", "form\n"}, {"dir\\Form1.frx", "binary\n"},
                                       {"dir\\Form2.frm", "form2\n"}})
                  .ok());
  SccClient& c = Open("Microsoft Visual Basic");
  ASSERT_EQ(c.Checkout({frm, lone, kA}, "forms"), SCC_OK);
  EXPECT_TRUE(Describe(frx).checked_out) << "the companion is checked out with its form";
  WriteFile(frm, "form v2\n");
  WriteFile(frx, "binary v2\n");
  WriteFile(lone, "form2 v2\n");
  WriteFile(kA, "a v2\n");
  ASSERT_EQ(c.Checkin({frm, lone, kA}, "forms in"), SCC_OK);
  for (const std::string& p : {frm, frx, lone, kA}) {
    EXPECT_FALSE(Describe(p).checked_out) << p;
    EXPECT_EQ(Versions(p).size(), 3u) << p;
  }
  // Form1.frm went in alone, before its companion.
  EXPECT_LE(Versions(frm).back().time, Versions(frx).back().time);
  EXPECT_FALSE(Exists("M:\\dev\\src\\dir\\Form2.frx"));

  MakePrivateFile("M:\\dev\\src\\dir\\Form3.frm", "f3\n");
  MakePrivateFile("M:\\dev\\src\\dir\\Form3.frx", "f3x\n");
  ASSERT_EQ(c.Add({"M:\\dev\\src\\dir\\Form3.frm"}, "new form"), SCC_OK);
  EXPECT_TRUE(Describe("M:\\dev\\src\\dir\\Form3.frx").element) << "an added form brings its companion";
}

// ---- The per-process registration ----

TEST_F(CheckoutThroughHost, ProcessIsRegisteredWhileEachOperationRunsAndNotAfter) {
  SccClient& c = Open("VsScc");
  EXPECT_FALSE(ProcessRegistered());
  int seen = 0;
  auto registered = [&](const ui::Prompt&) {
    EXPECT_TRUE(ProcessRegistered()) << "while the operation runs";
    ++seen;
  };

  // Check-in asking a comment per file.
  ASSERT_EQ(c.Checkout({kA}, "co"), SCC_OK);
  ui::Expectation comment;
  comment.kind = ui::PromptKind::Dialog;
  comment.id = L::IDD_CHECKIN_COMMENT;
  comment.steps = {ui::Step::set_text(L::IDC_CHECKIN_COMMENT, "typed"), ui::Step::press(IDOK)};
  comment.during = registered;
  user->expect(comment);
  LONG per_file = 0x400 | 0x200 | 0x2000 | 0x8;
  EXPECT_EQ(c.Checkin({kA}, "", 0, &per_file), SCC_OK);
  EXPECT_FALSE(ProcessRegistered()) << "after a check-in";
  EXPECT_EQ(Versions(kA).back().comment, "typed");

  // A failing check-out.
  CheckoutElsewhere("M:\\other\\src\\dir\\b.c");
  ExpectErrorBox(kB, registered);
  EXPECT_EQ(c.Checkout({kB}, "co"), SCC_E_NONSPECIFICERROR);
  EXPECT_FALSE(ProcessRegistered()) << "after a failed check-out";

  // A failing undo check-out.
  ExpectErrorBox(kA, registered);
  EXPECT_EQ(c.Uncheckout({kA}), SCC_E_NONSPECIFICERROR);
  EXPECT_FALSE(ProcessRegistered()) << "after a failed undo check-out";

  // An add whose comment the product asks for.
  MakePrivateFile(kNew, "n\n");
  ui::Expectation add;
  add.kind = ui::PromptKind::Dialog;
  add.id = L::IDD_ADD_TO_SOURCE;
  add.steps = {ui::Step::press(IDCANCEL)};
  add.during = registered;
  user->expect(add);
  EXPECT_EQ(c.Add({kNew}, ""), SCC_E_NONSPECIFICERROR) << "cancelled";
  EXPECT_FALSE(ProcessRegistered()) << "after a cancelled add";
  EXPECT_EQ(seen, 4);
}

}  // namespace

namespace {

// ---- Files that are not there, companions on their own, paths too long ----

TEST_F(CheckoutThroughHost, AddOfAMissingFileAddsTheOthersAndMakesNothingForIt) {
  const std::string missing = "M:\\dev\\src\\dir\\missing.c";
  MakePrivateFile(kNew, "new\n");
  SccClient& c = Open();
  ExpectErrorBox("the file does not exist");
  EXPECT_EQ(c.Add({missing, kNew}, "two files"), SCC_E_NONSPECIFICERROR);
  EXPECT_TRUE(Describe(kNew).element) << "the other file of the batch is added";
  EXPECT_FALSE(Describe(missing).element) << "an element was made for a file that is not there";
  EXPECT_FALSE(Exists(missing));
}

TEST_F(CheckoutThroughHost, VisualBasicCompanionsAreKnownByTheirExtensionInAnyCase) {
  const std::string frm = "M:\\dev\\src\\dir\\Form4.FRM";
  const std::string frx = "M:\\dev\\src\\dir\\form4.Frx";  // as on disk
  const std::string lone = "M:\\dev\\src\\dir\\Form1.frx";
  const std::string ctxt = "M:\\dev\\src\\dir\\data.ctxt";
  ASSERT_TRUE(store->add_files("src", {{"dir\\Form4.FRM", "f\n"}, {"dir\\form4.Frx", "fx\n"},
                                       {"dir\\Form1.frx", "x\n"}, {"dir\\data.ctxt", "d\n"}})
                  .ok());
  SccClient& c = Open("Microsoft Visual Basic");
  ASSERT_EQ(c.Checkout({frm}, "upper-case form"), SCC_OK);
  EXPECT_TRUE(Describe(frx).checked_out) << "the companion goes with its form whatever the case";

  ASSERT_EQ(c.Checkout({lone, ctxt}, "on their own"), SCC_OK);
  WriteFile(lone, "x v2\n");
  WriteFile(ctxt, "d v2\n");
  EXPECT_EQ(c.Checkin({lone, ctxt}, "in"), SCC_OK);
  for (const std::string& p : {lone, ctxt}) {
    EXPECT_FALSE(Describe(p).checked_out) << p << " stayed checked out";
    EXPECT_EQ(Versions(p).size(), 3u) << p;
  }
  WriteFile(frm, "f v2\n");
  WriteFile(frx, "fx v2\n");
  EXPECT_EQ(c.Checkin({frm}, "form in"), SCC_OK);
  EXPECT_FALSE(Describe(frm).checked_out);
  EXPECT_FALSE(Describe(frx).checked_out) << "the companion goes in with its form";
}

TEST_F(CheckoutThroughHost, VisualBasicCheckinFailsOnlyForAnAskedForFile) {
  const std::string frm = "M:\\dev\\src\\dir\\Form5.frm";
  const std::string frx = "M:\\dev\\src\\dir\\Form5.frx";
  const std::string missing = "M:\\dev\\src\\dir\\gone.c";
  ASSERT_TRUE(store->add_files("src", {{"dir\\Form5.frm", "f\n"}, {"dir\\Form5.frx", "fx\n"}}).ok());
  SccClient& c = Open("Microsoft Visual Basic");
  // The form alone is checked out; its companion joins the check-in and cannot go in.
  ASSERT_TRUE(store->checkout(frm).ok());
  WriteFile(frm, "f v2\n");
  ExpectErrorBox(frx);
  EXPECT_EQ(c.Checkin({frm}, "form only"), SCC_OK) << "only the companion, which was not asked for, failed";
  EXPECT_FALSE(Describe(frm).checked_out);

  ASSERT_EQ(c.Checkout({kA}, "a"), SCC_OK);
  WriteFile(kA, "a v2\n");
  ExpectErrorBox(missing);
  EXPECT_EQ(c.Checkin({kA, missing}, "one is missing"), SCC_E_NONSPECIFICERROR);
  EXPECT_FALSE(Describe(kA).checked_out) << "the file that is there goes in";
}

TEST_F(CheckoutThroughHost, APathTooLongForTheNodesIsRefusedWithAnErrorLine) {
  const std::string longPath = "M:\\dev\\src\\dir\\" + std::string(1100, 'x') + ".c";
  for (const char* caller : {"Microsoft Visual Basic", "Microsoft Visual Studio"}) {
    SCOPED_TRACE(caller);
    SccClient& c = Open(caller);
    struct Op {
      const char* name;
      std::function<long()> run;
    } ops[] = {
        {"checkout", [&] { return c.Checkout({longPath}, "x"); }},
        {"uncheckout", [&] { return c.Uncheckout({longPath}); }},
        {"checkin", [&] { return c.Checkin({longPath}, "x"); }},
        {"add", [&] { return c.Add({longPath}, "x"); }},
        {"checkout with a good file", [&] { return c.Checkout({kA, longPath}, "x"); }},
    };
    for (const Op& op : ops) {
      c.clear_lines();
      EXPECT_EQ(op.run(), SCC_E_NONSPECIFICERROR) << op.name;
      EXPECT_TRUE(IdeGotLine("the path is too long to be handled; nothing was done with it: " + longPath,
                             SCC_MSG_ERROR))
          << op.name;
    }
    EXPECT_TRUE(Describe(kA).checked_out) << "the good file of the batch is done";
    ASSERT_EQ(c.Uncheckout({kA}), SCC_OK);
    EXPECT_EQ(Versions("M:\\dev\\src\\dir").size(), 2u) << "no element was made";
    client.reset();
  }
}

}  // namespace
