// The message collector: which procedures it takes over and with which kind, nesting, and that
// the procedures in force before it are back after it.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "QZL_ImsgCollector.h"
#include "windows.h"

namespace {

// Procedures installed around a test: they record what reaches them, by index. The procedures
// that a collector keeps are called with the collector's context, so they must not use theirs.
struct Outside {
  std::vector<std::string> texts;
  std::array<imsg_proc_t, IMSG_NUM_PROCS> procs{};
  std::array<imsg_proc_t, IMSG_NUM_PROCS> before{};
  void* before_context = nullptr;
  static Outside* current;

  template <int I>
  static void proc(void*, const char* text) {
    current->texts.push_back(std::to_string(I) + ":" + text);
  }
  template <int... I>
  void fill(std::integer_sequence<int, I...>) {
    ((procs[I] = &proc<I>), ...);
  }
  Outside() {
    current = this;
    imsg_get_redirect_procs(IMSG_NUM_PROCS, before.data(), &before_context);
    fill(std::make_integer_sequence<int, IMSG_NUM_PROCS>{});
    imsg_set_redirect_procs(procs.data(), IMSG_NUM_PROCS, this);
  }
  ~Outside() {
    imsg_set_redirect_procs(before.data(), IMSG_NUM_PROCS, before_context);
    current = nullptr;
  }
  Outside(const Outside&) = delete;
  Outside& operator=(const Outside&) = delete;
};
Outside* Outside::current = nullptr;

std::vector<std::string> Messages(const QZL_ImsgCollector& c) {
  QZL_StringList list(32);
  c.GetMessages(list);
  std::vector<std::string> out;
  for (QZL_StringListIterator it(list); !it.IsDone(); it.Next()) out.emplace_back(QZL_String(*it.CurrentItem()).Text());
  return out;
}

void ExpectInForce(const Outside& outside) {
  std::array<imsg_proc_t, IMSG_NUM_PROCS> now{};
  void* context = nullptr;
  ASSERT_EQ(imsg_get_redirect_procs(IMSG_NUM_PROCS, now.data(), &context), 0);
  EXPECT_EQ(now, outside.procs) << "the procedures in force before the collector are not back";
  EXPECT_EQ(context, &outside) << "the context in force before the collector is not back";
}

TEST(ImsgCollector, CollectsSixIndicesUnderThreeKindsAndPassesTheOthersOn) {
  Outside outside;
  // index -> kind collected, or -1: passed on to the procedure in force before.
  const int expected_kind[IMSG_NUM_PROCS] = {0, 0, -1, -1, 4, 4, 6, 6, -1, -1, -1};
  for (int index = 0; index < IMSG_NUM_PROCS; ++index) {
    outside.texts.clear();
    QZL_ImsgCollector collector;
    imsg_puts(index, "text");
    if (expected_kind[index] < 0) {
      EXPECT_FALSE(collector.HasMessages()) << "index " << index << " was collected";
      EXPECT_EQ(outside.texts, std::vector<std::string>{std::to_string(index) + ":text"}) << "index " << index;
    } else {
      EXPECT_EQ(Messages(collector), std::vector<std::string>{"text"}) << "index " << index;
      EXPECT_TRUE(outside.texts.empty()) << "index " << index << " also reached the former procedure";
      for (int kind = 0; kind < IMSG_NUM_PROCS; ++kind)
        EXPECT_EQ(collector.WasSeen(kind), kind == expected_kind[index]) << "index " << index << ", kind " << kind;
    }
  }
  ExpectInForce(outside);
}

TEST(ImsgCollector, KeepsNewestFirstAndForgetsOnReset) {
  QZL_ImsgCollector collector;
  imsg_puts(IMSG_OUTPUT, "A");
  imsg_puts(IMSG_WARNING, "B");
  imsg_puts(IMSG_FATAL, "C\n");
  imsg_puts(IMSG_OUTPUT, "");
  EXPECT_EQ(Messages(collector), (std::vector<std::string>{"", "C\n", "B", "A"}))
      << "newest first, texts whole, an empty text kept";
  EXPECT_FALSE(collector.WasSeen(1));
  EXPECT_FALSE(collector.WasSeen(7));
  collector.Reset();
  EXPECT_FALSE(collector.HasMessages());
  for (int kind = 0; kind < IMSG_NUM_PROCS; ++kind) EXPECT_FALSE(collector.WasSeen(kind)) << "kind " << kind;
}

TEST(ImsgCollector, IgnoresKindsOutsideZeroToTen) {
  QZL_ImsgCollector collector;
  for (int kind : {-1, 11, 1000, INT32_MIN}) {
    collector.Add(QZL_String("x"), kind);
    collector.Collect(QZL_String("y"), kind);
    EXPECT_FALSE(collector.WasSeen(kind)) << "kind " << kind;
  }
  EXPECT_FALSE(collector.HasMessages()) << "a message of a kind outside 0..10 was kept";
  collector.Collect(QZL_String("z"), 10);
  EXPECT_TRUE(collector.WasSeen(10));
  EXPECT_EQ(Messages(collector), std::vector<std::string>{"z"});
}

TEST(ImsgCollector, NestedCollectorTakesOverAndGivesBack) {
  Outside outside;
  {
    QZL_ImsgCollector outer;
    imsg_puts(IMSG_ERROR, "1");
    {
      QZL_ImsgCollector inner;
      for (int index : {0, 1, 4, 5, 6, 7}) imsg_puts(index, std::to_string(index).c_str());
      imsg_puts(IMSG_PROMPT, "p");
      EXPECT_EQ(Messages(inner), (std::vector<std::string>{"7", "6", "5", "4", "1", "0"}));
      EXPECT_EQ(Messages(outer), std::vector<std::string>{"1"}) << "the outer collector got messages meant for the inner";
      EXPECT_EQ(outside.texts, std::vector<std::string>{"2:p"});
    }
    imsg_puts(IMSG_NOTE, "after");
    EXPECT_EQ(Messages(outer), (std::vector<std::string>{"after", "1"})) << "the outer collector was not given back";
  }
  ExpectInForce(outside);
}

// Procedures that count what reaches them, by index, from any thread.
struct CountingOutside {
  std::array<std::atomic<int>, IMSG_NUM_PROCS> counts{};
  std::array<imsg_proc_t, IMSG_NUM_PROCS> before{};
  void* before_context = nullptr;

  template <int I>
  static void proc(void* context, const char*) {
    static_cast<CountingOutside*>(context)->counts[I].fetch_add(1);
  }
  template <int... I>
  static std::array<imsg_proc_t, IMSG_NUM_PROCS> procs(std::integer_sequence<int, I...>) {
    return {&proc<I>...};
  }
  CountingOutside() {
    imsg_get_redirect_procs(IMSG_NUM_PROCS, before.data(), &before_context);
    const auto all = procs(std::make_integer_sequence<int, IMSG_NUM_PROCS>{});
    imsg_set_redirect_procs(all.data(), IMSG_NUM_PROCS, this);
  }
  ~CountingOutside() { imsg_set_redirect_procs(before.data(), IMSG_NUM_PROCS, before_context); }
  CountingOutside(const CountingOutside&) = delete;
  CountingOutside& operator=(const CountingOutside&) = delete;
};

// Other threads print while collectors come and go on this one: a collector takes its own
// thread's messages only, and the others' messages reach the procedures in force before it.
TEST(ImsgCollector, TakesOnlyItsOwnThreadsOutputWhileOthersPrint) {
  CountingOutside outside;
  constexpr int kPrinters = 3;
  std::atomic<bool> stop{false};
  std::atomic<int> started{0};
  std::array<int, kPrinters> printed{};
  std::vector<std::thread> printers;
  for (int t = 0; t < kPrinters; ++t) {
    printers.emplace_back([&, t] {
      started.fetch_add(1);
      for (int i = 0; !stop.load() || i == 0; ++i) {
        imsg_puts(IMSG_ERROR, "other thread");
        imsg_puts(IMSG_VERBOSE, "other thread");
        printed[t] += 2;
      }
    });
  }
  while (started.load() < kPrinters) std::this_thread::yield();
  bool only_own = true;
  for (int round = 0; round < 200 && only_own; ++round) {
    QZL_ImsgCollector collector;
    for (int k = 0; k < 20; ++k) imsg_puts(k % 2 ? IMSG_OUTPUT : IMSG_WARNING, "own");
    const std::vector<std::string> messages = Messages(collector);
    only_own = messages == std::vector<std::string>(20, "own");
    EXPECT_TRUE(only_own) << "round " << round << ": " << messages.size() << " messages collected";
    collector.Reset();
  }
  stop.store(true);
  for (std::thread& printer : printers) printer.join();
  int total = 0;
  for (int n : printed) total += n;
  EXPECT_EQ(outside.counts[IMSG_ERROR].load() + outside.counts[IMSG_VERBOSE].load(), total)
      << "messages of other threads were lost";
  EXPECT_EQ(outside.counts[IMSG_OUTPUT].load() + outside.counts[IMSG_WARNING].load(), 0)
      << "the collectors' own messages also reached the procedures outside";
}

TEST(ImsgCollector, LostOutputUnsetPrintsNothing) {
  SetEnvironmentVariableA("IMSG_LOST_OUTPUT", nullptr);
  testing::internal::CaptureStdout();
  {
    QZL_ImsgCollector collector;
    imsg_puts(IMSG_ERROR, "left behind");
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(ImsgCollector, LostOutputEmptyPrintsNothing) {
  SetEnvironmentVariableA("IMSG_LOST_OUTPUT", "");
  testing::internal::CaptureStdout();
  {
    QZL_ImsgCollector collector;
    imsg_puts(IMSG_ERROR, "left behind");
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(ImsgCollector, LostOutputSetPrintsWhatIsLeftNewestFirstAndIsReadOnce) {
  SetEnvironmentVariableA("IMSG_LOST_OUTPUT", "1");
  testing::internal::CaptureStdout();
  {
    QZL_ImsgCollector collector;
    imsg_puts(IMSG_ERROR, "first");
    imsg_puts(IMSG_WARNING, "second");
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Notice: some imsg output may not have been displayed:\nsecond\nfirst\n");
  SetEnvironmentVariableA("IMSG_LOST_OUTPUT", nullptr);
  testing::internal::CaptureStdout();
  {
    QZL_ImsgCollector collector;
    imsg_puts(IMSG_ERROR, "third");
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Notice: some imsg output may not have been displayed:\nthird\n")
      << "the setting is read once per process";
}

}  // namespace
