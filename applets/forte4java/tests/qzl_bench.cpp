// QZL_String against std::string and KZ_TDynamicCollection against std::deque, on the same
// operations. main() comes from the other benchmark of this folder.
#include <benchmark/benchmark.h>

#include <deque>
#include <string>

#include "KZ_TDynamicCollection.h"
#include "QZL_String.h"

namespace {

const std::string kLine(100, 'x');
const std::string kText = std::string(1000, 'a') + "needle" + std::string(24, 'b');

// ---- Strings ----

template <class S>
void BM_StringCopy(benchmark::State& state) {
  const S source(kLine.c_str());
  for (auto _ : state) {
    S copy(source);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_StringCopy<QZL_String>);
BENCHMARK(BM_StringCopy<std::string>);

template <class S>
void BM_StringFromText(benchmark::State& state) {
  for (auto _ : state) {
    S s(kLine.c_str());
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_StringFromText<QZL_String>);
BENCHMARK(BM_StringFromText<std::string>);

void Append(QZL_String& s, char c) { s.Append(c); }
void Append(std::string& s, char c) { s.push_back(c); }

template <class S>
void BM_StringAppendChars(benchmark::State& state) {
  for (auto _ : state) {
    S s;
    for (int i = 0; i < 1000; ++i) Append(s, static_cast<char>('a' + i % 26));
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_StringAppendChars<QZL_String>);
BENCHMARK(BM_StringAppendChars<std::string>);

void BM_StringFind_QZL(benchmark::State& state) {
  const QZL_String text(kText.c_str());
  const QZL_String needle("needle");
  for (auto _ : state) benchmark::DoNotOptimize(text.Find(needle));
}
void BM_StringFind_std(benchmark::State& state) {
  const std::string text(kText);
  const std::string needle("needle");
  for (auto _ : state) benchmark::DoNotOptimize(text.find(needle));
}
BENCHMARK(BM_StringFind_QZL);
BENCHMARK(BM_StringFind_std);

// An 8-byte pattern near the end of a 1 KB text of words, in ASCII and in UTF-8.
std::string KilobyteWith(const std::string& words, const std::string& pattern) {
  std::string text;
  while (text.size() + words.size() < 1000) text += words;
  text += pattern;
  while (text.size() < 1024) text += ' ';
  return text;
}
const std::string kAsciiPattern = "needle42";
const std::string kUtf8Pattern = "r\xC3\xA9sum\xC3\xA9";  // 8 bytes, 6 characters
const std::string kAsciiText = KilobyteWith("The quick brown fox jumps over the lazy dog. ", kAsciiPattern);
const std::string kUtf8Text =
    KilobyteWith("Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln, na\xC3\xAFve caf\xC3\xA9 \xE2\x80\x94 \xC2\xBD \xE2\x82\xAC ", kUtf8Pattern);

uint32_t FindIn(const QZL_String& text, const QZL_String& pattern) { return text.Find(pattern); }
size_t FindIn(const std::string& text, const std::string& pattern) { return text.find(pattern); }

// utf8:0 the ASCII text, utf8:1 the UTF-8 one.
template <class S>
void BM_StringFind8(benchmark::State& state) {
  const bool utf8 = state.range(0) != 0;
  const S text((utf8 ? kUtf8Text : kAsciiText).c_str());
  const S pattern((utf8 ? kUtf8Pattern : kAsciiPattern).c_str());
  for (auto _ : state) benchmark::DoNotOptimize(FindIn(text, pattern));
}
BENCHMARK(BM_StringFind8<QZL_String>)->ArgName("utf8")->Arg(0)->Arg(1);
BENCHMARK(BM_StringFind8<std::string>)->ArgName("utf8")->Arg(0)->Arg(1);

template <class S>
void BM_StringEqualDistinct(benchmark::State& state) {
  const S a(kLine.c_str());
  const S b(kLine.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_StringEqualDistinct<QZL_String>);
BENCHMARK(BM_StringEqualDistinct<std::string>);

// Change a copy: QZL_String copies the body on the first write, std::string at the copy.
void Set(QZL_String& s, char c) { s.SetAt(0, c); }
void Set(std::string& s, char c) { s[0] = c; }

template <class S>
void BM_StringCopyThenWrite(benchmark::State& state) {
  const S source(kLine.c_str());
  for (auto _ : state) {
    S copy(source);
    Set(copy, 'y');
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_StringCopyThenWrite<QZL_String>);
BENCHMARK(BM_StringCopyThenWrite<std::string>);

// ---- Collections of string handles ----

using Dynamic = KZ_TDynamicCollection<QZL_HandleBase, KZ_CUnmanaged>;
using Deque = std::deque<QZL_HandleBase>;

const QZL_HandleBase& Item() {
  static const QZL_String item("message text");
  return item;
}

void PushBack(Dynamic& c) { c.Append(Item()); }
void PushBack(Deque& c) { c.push_back(Item()); }
void PushFront(Dynamic& c) { c.Insert(Item()); }
void PushFront(Deque& c) { c.push_front(Item()); }
void InsertMiddle(Dynamic& c) { c.Insert(Item(), c.Length() / 2); }
void InsertMiddle(Deque& c) { c.insert(c.begin() + static_cast<long>(c.size() / 2), Item()); }
void PopFront(Dynamic& c) { c.Remove(0); }
void PopFront(Deque& c) { c.pop_front(); }
void RemoveMiddle(Dynamic& c) { c.Remove(c.Length() / 2); }
void RemoveMiddle(Deque& c) { c.erase(c.begin() + static_cast<long>(c.size() / 2)); }
uint32_t Size(const Dynamic& c) { return c.Length(); }
uint32_t Size(const Deque& c) { return static_cast<uint32_t>(c.size()); }
Dynamic Make(Dynamic*) { return Dynamic(32); }
Deque Make(Deque*) { return Deque(); }

template <class C>
void BM_CollectionPushBack(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    C c = Make(static_cast<C*>(nullptr));
    for (int i = 0; i < n; ++i) PushBack(c);
    benchmark::DoNotOptimize(c);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CollectionPushBack<Dynamic>)->Arg(1000);
BENCHMARK(BM_CollectionPushBack<Deque>)->Arg(1000);

template <class C>
void BM_CollectionPushFront(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    C c = Make(static_cast<C*>(nullptr));
    for (int i = 0; i < n; ++i) PushFront(c);
    benchmark::DoNotOptimize(c);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CollectionPushFront<Dynamic>)->Arg(1000);
BENCHMARK(BM_CollectionPushFront<Deque>)->Arg(1000);

template <class C>
void BM_CollectionInsertMiddle(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    C c = Make(static_cast<C*>(nullptr));
    PushBack(c);
    for (int i = 1; i < n; ++i) InsertMiddle(c);
    benchmark::DoNotOptimize(c);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CollectionInsertMiddle<Dynamic>)->Arg(1000);
BENCHMARK(BM_CollectionInsertMiddle<Deque>)->Arg(1000);

// A queue: fill at the back, drain from the front (the collector's lists are built and read
// once; this is the steady use of both ends).
template <class C>
void BM_CollectionFifo(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    C c = Make(static_cast<C*>(nullptr));
    for (int i = 0; i < n; ++i) PushBack(c);
    while (Size(c)) PopFront(c);
    benchmark::DoNotOptimize(c);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CollectionFifo<Dynamic>)->Arg(1000);
BENCHMARK(BM_CollectionFifo<Deque>)->Arg(1000);

// A queue of steady length 100: one push at the back and one pop at the front per step.
template <class C>
void BM_CollectionQueue100(benchmark::State& state) {
  C c = Make(static_cast<C*>(nullptr));
  for (int i = 0; i < 100; ++i) PushBack(c);
  for (auto _ : state) {
    PushBack(c);
    PopFront(c);
  }
  benchmark::DoNotOptimize(c);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CollectionQueue100<Dynamic>);
BENCHMARK(BM_CollectionQueue100<Deque>);

template <class C>
void BM_CollectionRemoveMiddle(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    C c = Make(static_cast<C*>(nullptr));
    for (int i = 0; i < n; ++i) PushBack(c);
    state.ResumeTiming();
    while (Size(c)) RemoveMiddle(c);
    benchmark::DoNotOptimize(c);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CollectionRemoveMiddle<Dynamic>)->Arg(1000);
BENCHMARK(BM_CollectionRemoveMiddle<Deque>)->Arg(1000);

template <class C>
void BM_CollectionIndex(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  C c = Make(static_cast<C*>(nullptr));
  for (int i = 0; i < n / 2; ++i) PushBack(c);
  for (int i = 0; i < n / 2; ++i) PushFront(c);  // the run wraps
  for (auto _ : state) {
    uintptr_t sum = 0;
    for (uint32_t i = 0; i < static_cast<uint32_t>(n); ++i) sum += reinterpret_cast<uintptr_t>(c[i].Body());
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CollectionIndex<Dynamic>)->Arg(1000);
BENCHMARK(BM_CollectionIndex<Deque>)->Arg(1000);

}  // namespace
