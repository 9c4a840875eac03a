// Contexts as an IDE holds them: none at all, and two projects open side by side (the provider
// reports itself re-entrant), each with its own text-out callback.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "scc.h"
#include "sccclient/SccClient.h"
#include "scc_fixture.h"
#include "testsupport/machine_root.h"

namespace {

using scchost::SccClient;

const char* kFileB = "M:\\dev\\src\\dir\\b.c";
const char* kFileC = "M:\\dev\\src\\dir\\c.c";
const char* kFileD = "M:\\dev\\src\\dir\\d.c";

std::string ProviderPath() { return testsupport::build_lib_dir() + "/libvdscc.so"; }

// What the client's IDE was told, one line per entry.
std::string Told(const SccClient& c) {
  std::string all;
  for (const scchost::TextLine& l : c.lines()) all += l.text + "\n";
  return all;
}

bool Mentions(const SccClient& c, const std::string& path) { return Told(c).find(path) != std::string::npos; }

class SccContexts : public scc_test::SccInstallation {
 protected:
  void SetUp() override {
    SccInstallation::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(store->add_files("src", {{"dir\\c.c", "gamma\n"}, {"dir\\d.c", "delta\n"}}, "more").ok());
    a = std::make_unique<SccClient>(ProviderPath());
    b = std::make_unique<SccClient>(ProviderPath());
    for (SccClient* c : {a.get(), b.get()}) {
      ASSERT_EQ(c->Initialize("Microsoft Visual Studio"), SCC_OK);
      ASSERT_EQ(c->OpenProject(scc_test::kViewDir), SCC_OK);
      c->clear_lines();
    }
  }
  void TearDown() override {
    a.reset();
    b.reset();
  }
  std::unique_ptr<SccClient> a, b;
};

TEST(NullContext, EveryExportRefusesItBeforeAnythingRuns) {
  SccClient c(ProviderPath());
  LPCSTR names[] = {"M:\\dev\\src\\dir\\a.c"};
  LONG status[1] = {0}, remaining = 0, options[1] = {0}, count = 0;
  char text[300] = "", user[32] = "", proj[300] = "", local[300] = "", aux[300] = "";
  BOOL isNew = FALSE;
  LPVOID out = nullptr;
  LPCSTR* files = nullptr;
  auto sym = [&](const char* name) {
    void* p = c.symbol(name);
    EXPECT_NE(p, nullptr) << name;
    return p;
  };
#define VD_CALL(name, ...) \
  {#name, [&] { return reinterpret_cast<decltype(&name)>(sym(#name))(nullptr, __VA_ARGS__); }}
  struct Call {
    const char* name;
    std::function<long()> run;
  } calls[] = {
      {"SccUninitialize", [&] { return reinterpret_cast<decltype(&SccUninitialize)>(sym("SccUninitialize"))(nullptr); }},
      VD_CALL(SccOpenProject, nullptr, user, proj, "M:\\dev\\src\\dir", aux, "", nullptr, 0),
      {"SccCloseProject", [&] { return reinterpret_cast<decltype(&SccCloseProject)>(sym("SccCloseProject"))(nullptr); }},
      VD_CALL(SccCheckout, nullptr, 1, names, "", 0, nullptr),
      VD_CALL(SccUncheckout, nullptr, 1, names, 0, nullptr),
      VD_CALL(SccCheckin, nullptr, 1, names, "", 0, nullptr),
      VD_CALL(SccAdd, nullptr, 1, names, "", options, nullptr),
      VD_CALL(SccRemove, nullptr, 1, names, "", 0, nullptr),
      VD_CALL(SccGet, nullptr, 1, names, 0, nullptr),
      VD_CALL(SccDiff, nullptr, names[0], 0, nullptr),
      VD_CALL(SccHistory, nullptr, 1, names, 0, nullptr),
      VD_CALL(SccQueryInfo, 1, names, status),
      VD_CALL(SccQueryInfoEx, 1, names, status, nullptr, nullptr),
      VD_CALL(SccGetEvents, text, status, &remaining),
      VD_CALL(SccRunScc, nullptr, 1, names),
      VD_CALL(SccGetProjPath, nullptr, user, proj, local, aux, FALSE, &isNew),
      VD_CALL(SccGetCommandOptions, nullptr, SCC_COMMAND_CHECKOUT, &out),
      VD_CALL(SccRename, nullptr, names[0], "M:\\dev\\src\\dir\\z.c"),
      VD_CALL(SccAddFromScc, nullptr, &count, &files),
      VD_CALL(SccProperties, nullptr, names[0]),
      VD_CALL(SccPopulateList, SCC_COMMAND_CHECKOUT, 1, names, nullptr, nullptr, status, 0),
      VD_CALL(SccSetOption, SCC_OPT_EVENTQUEUE, 0),
      VD_CALL(ASccExecCmd, nullptr, "M:\\dev\\src\\dir", "pwv"),
  };
#undef VD_CALL
  for (const Call& call : calls) EXPECT_EQ(call.run(), SCC_E_NONSPECIFICERROR) << call.name;
  EXPECT_EQ(status[0], 0) << "nothing was written for a null context";
}

TEST_F(SccContexts, EachProjectsLinesReachOnlyItsOwnIde) {
  ASSERT_EQ(a->Checkout({scc_test::kViewFileA}, ""), SCC_OK);
  EXPECT_TRUE(Mentions(*a, scc_test::kViewFileA)) << "A was told:\n" << Told(*a);
  EXPECT_FALSE(Mentions(*b, scc_test::kViewFileA)) << "A's check-out reached B:\n" << Told(*b);

  ASSERT_EQ(b->Checkout({kFileB}, ""), SCC_OK);
  EXPECT_TRUE(Mentions(*b, kFileB)) << "B was told:\n" << Told(*b);
  EXPECT_FALSE(Mentions(*a, kFileB)) << "B's check-out reached A:\n" << Told(*a);

  ASSERT_EQ(a->CloseProject(), SCC_OK);
  b->clear_lines();
  ASSERT_EQ(b->Uncheckout({kFileB}), SCC_OK);
  EXPECT_TRUE(Mentions(*b, kFileB)) << "closing A silenced B; B was told:\n" << Told(*b);
  ASSERT_EQ(a->Uninitialize(), SCC_OK);
  b->clear_lines();
  ASSERT_EQ(b->Checkout({kFileC}, ""), SCC_OK);
  EXPECT_TRUE(Mentions(*b, kFileC)) << "B after A's end was told:\n" << Told(*b);
}

TEST_F(SccContexts, ACallFromInsideAnotherContextsCallbackKeepsBothApart) {
  // A's check-out of two files tells A two lines; at the first, the IDE checks out on B.
  long inner = 1;
  a->on_text = [&](const scchost::TextLine&) {
    if (inner != 1) return;
    inner = b->Checkout({kFileD}, "");
  };
  ASSERT_EQ(a->Checkout({scc_test::kViewFileA, kFileB}, ""), SCC_OK);
  a->on_text = nullptr;
  EXPECT_EQ(inner, SCC_OK);
  EXPECT_TRUE(Mentions(*a, scc_test::kViewFileA) && Mentions(*a, kFileB)) << "A was told:\n" << Told(*a);
  EXPECT_FALSE(Mentions(*a, kFileD)) << "B's line reached A:\n" << Told(*a);
  EXPECT_TRUE(Mentions(*b, kFileD)) << "B was told:\n" << Told(*b);
  EXPECT_FALSE(Mentions(*b, scc_test::kViewFileA) || Mentions(*b, kFileB)) << "A's lines reached B:\n" << Told(*b);

  // After the nested call, each gets its own lines again.
  a->clear_lines();
  b->clear_lines();
  ASSERT_EQ(a->Uncheckout({kFileB}), SCC_OK);
  EXPECT_TRUE(Mentions(*a, kFileB)) << Told(*a);
  EXPECT_TRUE(b->lines().empty()) << Told(*b);
}

TEST_F(SccContexts, TwoThreadsEachWithItsContextGetOnlyTheirLines) {
  std::atomic<int> failures{0};
  auto work = [&](SccClient& c, const char* file) {
    for (int i = 0; i < 15; ++i) {
      if (c.Checkout({file}, "") != SCC_OK || c.Uncheckout({file}) != SCC_OK) ++failures;
    }
  };
  std::thread ta(work, std::ref(*a), scc_test::kViewFileA);
  std::thread tb(work, std::ref(*b), kFileB);
  ta.join();
  tb.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_TRUE(Mentions(*a, scc_test::kViewFileA)) << Told(*a);
  EXPECT_FALSE(Mentions(*a, kFileB)) << "B's lines reached A:\n" << Told(*a);
  EXPECT_TRUE(Mentions(*b, kFileB)) << Told(*b);
  EXPECT_FALSE(Mentions(*b, scc_test::kViewFileA)) << "A's lines reached B:\n" << Told(*b);
}

}  // namespace
