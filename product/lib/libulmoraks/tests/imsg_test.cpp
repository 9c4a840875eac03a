#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ks/imsg.h"
#include "win/winfile.h"

namespace {

// Collects what a procedure receives.
struct Sink {
  std::mutex m;
  std::vector<std::string> texts;
  static void proc(void* context, const char* text) {
    auto* s = static_cast<Sink*>(context);
    std::lock_guard lk(s->m);
    s->texts.emplace_back(text);
  }
  std::vector<std::string> take() {
    std::lock_guard lk(m);
    return std::exchange(texts, {});
  }
};

void print_each_kind() {
  for (int k = 0; k < IMSG_NUM_PROCS; ++k) imsg_print(k, "k%d", -1, k);
}

TEST(DefaultOutput, PrefixesEveryLineWithAppNameUnlessSuppressed) {
  imsg_set_app_name("Vandrel");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  imsg_print(IMSG_OUTPUT, "one\ntw", -1);
  imsg_print(IMSG_OUTPUT, "o\n", -1);
  imsg_error("bad %s", "thing");
  imsg_print(IMSG_OUTPUT, "\x01" "bold\x03 text\n", -1);
  imsg_suppress_prefix(1);
  imsg_print(IMSG_OUTPUT, "bare\n", -1);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "Vandrel: one\nVandrel: two\nVandrel: bold text\nbare\n")
      << "a piece without a line feed continues the line; style characters are dropped";
  EXPECT_EQ(err, "Vandrel: bad thing\n") << "imsg_error adds the line feed";
}

TEST(Print, BannerFormatReachesNormalOutputAndReturnsLength) {
  Sink normal, error;
  imsg_redirection_t* r = imsg_redirect_output(&Sink::proc, &normal, &Sink::proc, &error);
  ASSERT_NE(r, nullptr);
  const int n = imsg_print(0, "%-*s %s (%s)\n", -1, 33, "vdscc", "8.0.1.6", "Fri Nov 7 11:05:16 2014");
  const std::string expected = std::string("vdscc") + std::string(28, ' ') + " 8.0.1.6 (Fri Nov 7 11:05:16 2014)\n";
  EXPECT_EQ(normal.take(), std::vector<std::string>{expected});
  EXPECT_EQ(n, static_cast<int>(expected.size()));
  EXPECT_TRUE(error.take().empty());
  EXPECT_EQ(imsg_print(IMSG_NUM_PROCS, "x", -1), -1) << "a kind outside 0..10";
  EXPECT_EQ(imsg_print(0, nullptr, -1), -1);
  imsg_withdraw_redirect(r);
}

TEST(Redirection, SendsNormalAndErrorKindsAndLeavesTheRest) {
  Sink normal, error;
  imsg_redirection_t* r = imsg_redirect_output(&Sink::proc, &normal, &Sink::proc, &error);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  print_each_kind();
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(normal.take(), (std::vector<std::string>{"k0", "k5", "k6"}));
  EXPECT_EQ(error.take(), (std::vector<std::string>{"k1", "k4", "k7"}));
  EXPECT_EQ(out, "k2k8k9k10") << "prompt and reserved kinds keep the console";
  EXPECT_EQ(err, "k3");
  EXPECT_EQ(imsg_withdraw_redirect(r), 0);
  EXPECT_EQ(imsg_withdraw_redirect(r), -1) << "a second withdrawal is refused";
}

TEST(Redirection, NestsAndWithdrawalRestoresTheOuterOne) {
  Sink outer, inner;
  imsg_redirection_t* a = imsg_redirect_output(&Sink::proc, &outer, &Sink::proc, &outer);
  imsg_redirection_t* b = imsg_redirect_output(&Sink::proc, &inner, &Sink::proc, &inner);
  imsg_print(IMSG_OUTPUT, "1", -1);
  imsg_error("2");
  EXPECT_EQ(inner.take(), (std::vector<std::string>{"1", "2\n"}));
  EXPECT_TRUE(outer.take().empty()) << "the outer redirection gets nothing while the inner lives";
  imsg_withdraw_redirect(b);
  imsg_print(IMSG_OUTPUT, "3", -1);
  EXPECT_EQ(outer.take(), std::vector<std::string>{"3"});
  EXPECT_TRUE(inner.take().empty()) << "nothing reaches a withdrawn redirection";
  imsg_withdraw_redirect(a);
  testing::internal::CaptureStdout();
  imsg_suppress_prefix(1);
  imsg_print(IMSG_OUTPUT, "4", -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "4") << "back to the default procedures";
}

TEST(Redirection, OuterWithdrawnFirstPassesItsTextOnToWhatItReplaced) {
  Sink outer, inner;
  imsg_redirection_t* a = imsg_redirect_output(&Sink::proc, &outer, &Sink::proc, &outer);
  imsg_redirection_t* b = imsg_redirect_output(&Sink::proc, &inner, &Sink::proc, &inner);
  EXPECT_EQ(imsg_withdraw_redirect(a), 0);
  imsg_print(IMSG_OUTPUT, "x", -1);
  EXPECT_EQ(inner.take(), std::vector<std::string>{"x"}) << "the inner one is still in force";
  imsg_withdraw_redirect(b);
  testing::internal::CaptureStdout();
  imsg_suppress_prefix(1);
  imsg_print(IMSG_OUTPUT, "y", -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "y");
  EXPECT_TRUE(outer.take().empty()) << "the withdrawn outer redirection is never called";
}

TEST(Procedures, GetAndSetRoundTripAllEleven) {
  imsg_proc_t before[IMSG_NUM_PROCS];
  void* before_context = reinterpret_cast<void*>(1);
  ASSERT_EQ(imsg_get_redirect_procs(IMSG_NUM_PROCS, before, &before_context), 0);
  EXPECT_EQ(before_context, nullptr);

  Sink sink;
  imsg_proc_t mine[IMSG_NUM_PROCS];
  for (auto& p : mine) p = &Sink::proc;
  ASSERT_EQ(imsg_set_redirect_procs(mine, IMSG_NUM_PROCS, &sink), 0);
  imsg_proc_t now[IMSG_NUM_PROCS];
  void* now_context = nullptr;
  imsg_get_redirect_procs(IMSG_NUM_PROCS, now, &now_context);
  for (int k = 0; k < IMSG_NUM_PROCS; ++k) EXPECT_EQ(now[k], &Sink::proc) << "index " << k;
  EXPECT_EQ(now_context, &sink);
  print_each_kind();
  EXPECT_EQ(sink.take().size(), 11u) << "index i is delivered through procedure i";

  ASSERT_EQ(imsg_set_redirect_procs(before, IMSG_NUM_PROCS, before_context), 0);
  imsg_get_redirect_procs(IMSG_NUM_PROCS, now, &now_context);
  for (int k = 0; k < IMSG_NUM_PROCS; ++k) EXPECT_EQ(now[k], before[k]) << "index " << k;
  EXPECT_EQ(now_context, before_context);

  EXPECT_EQ(imsg_get_redirect_procs(10, now, &now_context), -1);
  EXPECT_EQ(imsg_set_redirect_procs(before, 12, nullptr), -1);
}

TEST(Procedures, NullEntryMeansDefaultProcedure) {
  imsg_proc_t none[IMSG_NUM_PROCS] = {};
  imsg_set_redirect_procs(none, IMSG_NUM_PROCS, nullptr);
  imsg_proc_t now[IMSG_NUM_PROCS];
  void* context = nullptr;
  imsg_get_redirect_procs(IMSG_NUM_PROCS, now, &context);
  for (int k = 0; k < IMSG_NUM_PROCS; ++k) EXPECT_NE(now[k], nullptr) << "index " << k;
}

// A collector of the kind the Java library makes: saves the set in force, takes indices 0, 1, 4,
// 5, 6 and 7 with its own context and gives the set back at its end.
TEST(Procedures, CollectorInsideRedirectionSavesAndRestoresIt) {
  Sink session;
  imsg_redirection_t* r = imsg_redirect_output(&Sink::proc, &session, &Sink::proc, &session);
  imsg_proc_t saved[IMSG_NUM_PROCS];
  void* saved_context = nullptr;
  imsg_get_redirect_procs(IMSG_NUM_PROCS, saved, &saved_context);
  Sink collector;
  imsg_proc_t installed[IMSG_NUM_PROCS];
  std::copy(saved, saved + IMSG_NUM_PROCS, installed);
  for (int k : {0, 1, 4, 5, 6, 7}) installed[k] = &Sink::proc;
  imsg_set_redirect_procs(installed, IMSG_NUM_PROCS, &collector);

  testing::internal::CaptureStdout();
  imsg_suppress_prefix(1);
  print_each_kind();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "k2k8k9k10")
      << "the kinds left to the earlier procedures work with the collector's context";
  EXPECT_EQ(collector.take().size(), 6u);
  EXPECT_TRUE(session.take().empty());

  imsg_set_redirect_procs(saved, IMSG_NUM_PROCS, saved_context);
  imsg_print(IMSG_OUTPUT, "after", -1);
  EXPECT_EQ(session.take(), std::vector<std::string>{"after"});
  imsg_withdraw_redirect(r);
}

TEST(Procedures, ProcedureMayPrintAndWithdrawItsOwnRedirection) {
  struct Ctx {
    imsg_redirection_t* self = nullptr;
    Sink errors;
    int calls = 0;
  } ctx;
  auto normal = [](void* c, const char* text) {
    auto* x = static_cast<Ctx*>(c);
    ++x->calls;
    imsg_print(IMSG_ERROR, "echo %s", -1, text);  // goes to the error procedure
    imsg_withdraw_redirect(x->self);              // must not wait for itself
  };
  ctx.self = imsg_redirect_output(normal, &ctx, &Sink::proc, &ctx.errors);
  imsg_print(IMSG_OUTPUT, "hi", -1);
  EXPECT_EQ(ctx.calls, 1);
  EXPECT_EQ(ctx.errors.take(), std::vector<std::string>{"echo hi"});
  testing::internal::CaptureStdout();
  imsg_print(IMSG_OUTPUT, "later", -1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(ctx.calls, 1) << "withdrawn from inside itself";
}

// A second thread prints in a loop while the main thread withdraws: once the withdrawal has
// returned, the procedure is neither called nor still running.
TEST(Procedures, NoProcedureRunsAfterWithdrawalReturns) {
  imsg_proc_t quiet[IMSG_NUM_PROCS];
  for (auto& p : quiet) p = [](void*, const char*) {};
  imsg_set_redirect_procs(quiet, IMSG_NUM_PROCS, nullptr);

  struct Shared {
    std::atomic<bool> withdrawn{false};
    std::atomic<bool> violated{false};
    std::atomic<int> calls{0};
    std::atomic<int> printed{0};
    std::atomic<bool> stop{false};
  } s;
  auto proc = [](void* c, const char*) {
    auto* x = static_cast<Shared*>(c);
    if (x->withdrawn) x->violated = true;
    ++x->calls;
    for (int i = 0; i < 200; ++i) std::this_thread::yield();  // widen the window
    if (x->withdrawn) x->violated = true;
  };
  imsg_redirection_t* r = imsg_redirect_output(proc, &s, proc, &s);
  std::thread printer([&] {
    while (!s.stop) {
      imsg_print(IMSG_OUTPUT, "tick", -1);
      ++s.printed;
    }
  });
  while (s.calls < 20) std::this_thread::yield();
  ASSERT_EQ(imsg_withdraw_redirect(r), 0);
  s.withdrawn = true;
  const int mark = s.printed;
  while (s.printed < mark + 200) std::this_thread::yield();  // the printer goes on
  s.stop = true;
  printer.join();
  EXPECT_FALSE(s.violated) << "a procedure ran after its withdrawal returned";
}

TEST(LogFile, IsAppendedToAcrossTwoRounds) {
  ASSERT_TRUE(CreateDirectoryA("C:\\logs", nullptr));
  const char* path = "C:\\logs\\vdscc.log";
  imsg_log_t* log = imsg_start_log_file(path, 0);
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(imsg_start_log_file(path, 0), nullptr) << "one log at a time";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUSY));
  EXPECT_EQ(imsg_fputs("first\n", log), 0);
  imsg_end_log_file();
  EXPECT_EQ(imsg_fputs("lost\n", log), EOF) << "a handle of an ended log is refused";

  log = imsg_start_log_file(path, 0);
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(imsg_fputs("second\n", log), 0);
  imsg_end_log_file();
  imsg_end_log_file();  // nothing open: harmless

  std::string content;
  ASSERT_TRUE(win::read_file(path, content));
  EXPECT_EQ(content, "first\nsecond\n");
}

TEST(LogFile, FolderThatDoesNotExistGivesNoHandle) {
  EXPECT_EQ(imsg_start_log_file("C:\\no\\such\\folder\\x.log", 0), nullptr);
  EXPECT_NE(GetLastError(), 0u);
}

TEST(StyleCharacters, AreRemovedInPlace) {
  char text[] = "\x01" "Error:\x03 file \x02" "a.c\x03 missing";
  EXPECT_EQ(imsg_strip_style_chars(text), std::string("Error: file a.c missing").size());
  EXPECT_STREQ(text, "Error: file a.c missing");
}

}  // namespace
