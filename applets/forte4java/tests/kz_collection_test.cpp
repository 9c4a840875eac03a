#include <gtest/gtest.h>

#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "KZ_TDynamicCollection.h"
#include "QZL_String.h"

namespace {

using Collection = KZ_TDynamicCollection<QZL_HandleBase, KZ_CUnmanaged>;

std::string At(const Collection& c, uint32_t index) { return QZL_String(c[index]).Text(); }

std::string Contents(const Collection& c) {
  std::string all;
  for (uint32_t i = 0; i < c.Length(); ++i) all += (i ? "," : "") + At(c, i);
  return all;
}

std::string SlotText(const Collection& c, uint32_t slot) { return QZL_String(c.Slot(slot)).Text(); }

Collection Appended(uint32_t chunk, std::initializer_list<const char*> items) {
  Collection c(chunk);
  for (const char* item : items) c.Append(QZL_String(item));
  return c;
}

TEST(KZDynamicCollection, NewCollectionHasNoArrayAndTheFirstInsertTakesOneChunk) {
  Collection c(32);
  EXPECT_EQ(c.Length(), 0u);
  EXPECT_TRUE(c.IsEmpty());
  EXPECT_EQ(c.SlotCount(), 0u);
  EXPECT_EQ(c.StartSlot(), 0u);
  c.Insert(QZL_String("A"));
  EXPECT_EQ(c.SlotCount(), 32u);
  EXPECT_EQ(c.StartSlot(), 1u);
  EXPECT_EQ(c.FinishSlot(), 1u);
}

TEST(KZDynamicCollection, InsertingAtTheFrontGrowsByAChunkWhenFull) {
  Collection c(32);
  for (int i = 0; i < 33; ++i) {
    c.Insert(QZL_String(std::to_string(i).c_str()));
    EXPECT_EQ(c.SlotCount(), i < 32 ? 32u : 64u) << "after insertion " << i + 1;
  }
  ASSERT_EQ(c.Length(), 33u);
  for (uint32_t i = 0; i < 33; ++i) EXPECT_EQ(At(c, i), std::to_string(32 - i)) << "index " << i;
}

TEST(KZDynamicCollection, FrontInsertionsWrapToTheLastSlot) {
  Collection c(32);
  for (const char* item : {"A", "B", "C"}) c.Insert(QZL_String(item));
  EXPECT_EQ(SlotText(c, 1), "A");
  EXPECT_EQ(SlotText(c, 32), "B");
  EXPECT_EQ(SlotText(c, 31), "C");
  EXPECT_EQ(c.StartSlot(), 31u);
  EXPECT_EQ(c.FinishSlot(), 1u);
  EXPECT_EQ(Contents(c), "C,B,A");
  EXPECT_EQ(QZL_String(c.First()).Text(), std::string("C"));
  EXPECT_EQ(QZL_String(c.Last()).Text(), std::string("A"));
}

TEST(KZDynamicCollection, InsideAnUnwrappedRunTheShorterSideMoves) {
  Collection c = Appended(32, {"A", "B", "C", "D"});
  c.Insert(QZL_String("X"), 1);  // one element before, three after: the front moves
  EXPECT_EQ(Contents(c), "A,X,B,C,D");
  EXPECT_EQ(c.StartSlot(), 32u);
  EXPECT_EQ(c.FinishSlot(), 4u);

  Collection d = Appended(32, {"A", "B", "C", "D"});
  d.Append(QZL_String("Y"), 2);  // after C: one element behind the target, so the back moves
  EXPECT_EQ(Contents(d), "A,B,C,Y,D");
  EXPECT_EQ(d.StartSlot(), 1u);
  EXPECT_EQ(d.FinishSlot(), 5u);

  Collection tie = Appended(32, {"A", "B", "C", "D"});
  tie.Insert(QZL_String("Z"), 2);  // two before, two after: the front moves
  EXPECT_EQ(Contents(tie), "A,B,Z,C,D");
  EXPECT_EQ(tie.StartSlot(), 32u);
  EXPECT_EQ(tie.FinishSlot(), 4u);
}

TEST(KZDynamicCollection, InsideAWrappedRunThePartHoldingTheTargetMoves) {
  Collection c = Appended(8, {"A", "B", "C"});
  c.Insert(QZL_String("D"));
  c.Insert(QZL_String("E"));
  ASSERT_EQ(c.StartSlot(), 7u);
  ASSERT_EQ(c.FinishSlot(), 3u);
  c.Insert(QZL_String("X"), 3);  // target in the part at the start of the array
  EXPECT_EQ(Contents(c), "E,D,A,X,B,C");
  EXPECT_EQ(c.StartSlot(), 7u);
  EXPECT_EQ(c.FinishSlot(), 4u);
  c.Insert(QZL_String("Y"), 1);  // target in the part at the end
  EXPECT_EQ(Contents(c), "E,Y,D,A,X,B,C");
  EXPECT_EQ(c.StartSlot(), 6u);
  EXPECT_EQ(c.FinishSlot(), 4u);
  c.Append(QZL_String("Z"), 2);  // after the element in the last slot: Z takes the last slot
  EXPECT_EQ(Contents(c), "E,Y,D,Z,A,X,B,C");
  EXPECT_EQ(SlotText(c, 8), "Z");
  EXPECT_EQ(c.StartSlot(), 5u);
}

TEST(KZDynamicCollection, RemovalMovesTheShorterSideOrTheWrappedPart) {
  Collection c = Appended(32, {"A", "B", "C"});
  c.Remove(0);
  EXPECT_EQ(Contents(c), "B,C");
  EXPECT_EQ(c.StartSlot(), 2u);
  EXPECT_EQ(c.FinishSlot(), 3u);

  Collection w = Appended(8, {"A", "B", "C"});
  w.Insert(QZL_String("D"));
  w.Insert(QZL_String("E"));  // E,D | A,B,C: start 7, finish 3
  w.Remove(3);                // B lies in the part at the start of the array
  EXPECT_EQ(Contents(w), "E,D,A,C");
  EXPECT_EQ(w.FinishSlot(), 2u);
  w.Remove(0);
  EXPECT_EQ(Contents(w), "D,A,C");
  EXPECT_EQ(w.StartSlot(), 8u);
  w.Remove(0);  // start moves from the last slot to slot 1
  EXPECT_EQ(Contents(w), "A,C");
  EXPECT_EQ(w.StartSlot(), 1u);
  EXPECT_EQ(w.FinishSlot(), 2u);
}

TEST(KZDynamicCollection, RemovalShrinksAndPacksWhenAChunkIsFree) {
  Collection c = Appended(4, {"A", "B", "C", "D", "E"});
  ASSERT_EQ(c.SlotCount(), 8u);
  c.Remove(0);
  EXPECT_EQ(c.SlotCount(), 4u);
  EXPECT_EQ(c.StartSlot(), 1u);
  EXPECT_EQ(c.FinishSlot(), 4u);
  EXPECT_EQ(Contents(c), "B,C,D,E");

  Collection one = Appended(32, {"A"});
  one.Remove(0);
  EXPECT_EQ(one.Length(), 0u);
  EXPECT_EQ(one.SlotCount(), 0u) << "removing the only element frees the array";
}

TEST(KZDynamicCollection, LocationFindsEqualTexts) {
  const Collection c = Appended(32, {"A", "B", "B"});
  EXPECT_EQ(c.Location(QZL_String("B")), 1u) << "equal text in another body";
  EXPECT_EQ(c.Location(QZL_String("Q")), 0xFFFFFFFFu);
  EXPECT_EQ(c.Location(QZL_String()), 0xFFFFFFFFu);
}

TEST(KZDynamicCollection, CopySharesTheBodiesPacked) {
  Collection c(32);
  const QZL_String a("A"), b("B"), x("C");
  c.Insert(x);
  c.Insert(b);
  c.Insert(a);  // wrapped: start 31
  const Collection copy(c);
  EXPECT_EQ(copy.SlotCount(), 32u);
  EXPECT_EQ(copy.StartSlot(), 1u);
  EXPECT_EQ(copy.FinishSlot(), 3u);
  EXPECT_EQ(Contents(copy), "A,B,C");
  EXPECT_EQ(copy[0].Body(), a.Rep());
  EXPECT_EQ(a.Rep()->Count(), 3) << "the string, the original and the copy";
  EXPECT_TRUE(copy == c);

  Collection assigned(4);
  assigned = c;
  EXPECT_EQ(assigned.SlotCount(), 4u) << "assignment keeps its own chunk size";
  EXPECT_EQ(Contents(assigned), "A,B,C");
  assigned = Collection(4);
  EXPECT_EQ(assigned.SlotCount(), 0u);
  EXPECT_TRUE(assigned.IsEmpty());
}

TEST(KZDynamicCollection, GenericAssignmentAndEqualityGoThroughTheBase) {
  const Collection source = Appended(3, {"A", "B", "C", "D"});
  Collection target = Appended(5, {"Q"});
  KZ_TCollection<QZL_HandleBase>& base = target;
  base = static_cast<const KZ_TCollection<QZL_HandleBase>&>(source);
  EXPECT_EQ(Contents(target), "A,B,C,D");
  EXPECT_TRUE(base == static_cast<const KZ_TCollection<QZL_HandleBase>&>(source));
  target.Replace(2, QZL_String("X"));
  EXPECT_FALSE(base == static_cast<const KZ_TCollection<QZL_HandleBase>&>(source));
  EXPECT_EQ(base.ItemAt(2).Body(), target[2].Body());
}

TEST(KZDynamicCollection, PreallocateAndRemoveAll) {
  Collection c(32);
  c.Preallocate(40);
  EXPECT_EQ(c.SlotCount(), 64u);
  EXPECT_TRUE(c.IsEmpty());
  c.Append(QZL_String("A"));
  EXPECT_EQ(c.StartSlot(), 1u);
  c.Preallocate(1);
  EXPECT_EQ(c.SlotCount(), 64u) << "already long enough";
  c.RemoveAll();
  EXPECT_EQ(c.SlotCount(), 0u);
  EXPECT_EQ(c.Length(), 0u);
}

TEST(KZDynamicCollection, AnElementInsertedFromItselfSurvivesTheMove) {
  Collection c = Appended(2, {"A", "B"});
  c.Insert(c[1]);  // full: growth frees the storage the item lives in
  EXPECT_EQ(Contents(c), "B,A,B");
  c.Insert(c[2], 1);
  EXPECT_EQ(Contents(c), "B,B,A,B");
}

// A string body that counts the bodies alive.
struct CountedRep : QZL_StringRep {
  static inline int alive = 0;
  explicit CountedRep(const std::string& text) : QZL_StringRep(static_cast<uint32_t>(text.size()), 0, text.c_str()) {
    ++alive;
  }
  ~CountedRep() override { --alive; }
};

QZL_String Counted(const std::string& text) {
  QZL_String s;
  s.SetBody(new CountedRep(text));
  return s;
}

// Every body that a slot holds is counted once for each slot that holds it and once more when the
// model holds it: moves of the storage change no count.
::testing::AssertionResult CountsMatchSlots(const Collection& c, const std::deque<QZL_String>& model) {
  std::map<const QZL_Body*, int32_t> holders;
  for (const QZL_String& s : model) holders[s.Rep()] = 1;
  for (uint32_t slot = 1; slot <= c.SlotCount(); ++slot)
    if (const QZL_Body* body = c.Slot(slot).Body()) ++holders[body];
  for (const auto& [body, expected] : holders)
    if (body->Count() != expected)
      return ::testing::AssertionFailure() << "a body counted " << body->Count() << " is held " << expected << " times";
  return ::testing::AssertionSuccess();
}

// Many random operations against std::deque; the seed is fixed and printed.
TEST(KZDynamicCollection, MatchesDequeOverRandomOperations) {
  const uint32_t seed = 20240611;
  std::cout << "random seed " << seed << std::endl;
  RecordProperty("seed", static_cast<int>(seed));
  std::mt19937 rng(seed);
  for (const uint32_t chunk : {1u, 3u, 32u}) {
    SCOPED_TRACE("chunk size " + std::to_string(chunk) + ", seed " + std::to_string(seed));
    auto c = std::make_unique<Collection>(chunk);
    std::deque<QZL_String> model;
    int next = 0;
    for (int step = 0; step < 20000; ++step) {
      const uint32_t n = static_cast<uint32_t>(model.size());
      QZL_String item = Counted(std::to_string(next++));
      const QZL_String& text = item;
      // Leans toward growing while small and toward shrinking while large.
      const int op = static_cast<int>(rng() % 8);
      const bool grow = n == 0 || (rng() % 200) > n;
      const uint32_t i = n ? static_cast<uint32_t>(rng() % n) : 0;
      std::string what;
      if (grow && op < 2) {
        c->Insert(text);
        model.push_front(item);
        what = "Insert front";
      } else if (grow && op < 4) {
        c->Append(text);
        model.push_back(item);
        what = "Append back";
      } else if (grow && op < 6 && n) {
        c->Insert(text, i);
        model.insert(model.begin() + i, item);
        what = "Insert at " + std::to_string(i);
      } else if (grow && n) {
        c->Append(text, i);
        model.insert(model.begin() + i + 1, item);
        what = "Append after " + std::to_string(i);
      } else if (!grow && op == 0) {
        c->Replace(i, text);
        model[i] = item;
        what = "Replace " + std::to_string(i);
      } else if (!grow) {
        c->Remove(i);
        model.erase(model.begin() + i);
        what = "Remove " + std::to_string(i);
      } else {
        continue;
      }
      item = QZL_String();  // only the collection and the model hold it now
      ASSERT_EQ(c->Length(), model.size()) << "step " << step << ": " << what;
      ASSERT_EQ(c->SlotCount(), c->ChunkCount() * chunk);
      ASSERT_LE(c->Length(), c->SlotCount());
      if (what.rfind("Remove", 0) == 0) {
        ASSERT_EQ(c->ChunkCount(), (c->Length() + chunk - 1) / chunk) << "step " << step << ": storage shrinks";
      }
      for (uint32_t k = 0; k < model.size(); ++k)
        ASSERT_EQ((*c)[k].Body(), model[k].Rep()) << "step " << step << " (" << what << "), index " << k;
      ASSERT_TRUE(CountsMatchSlots(*c, model)) << "step " << step << " (" << what << ")";
      if (!model.empty()) {
        ASSERT_EQ(c->First().Body(), model.front().Rep());
        ASSERT_EQ(c->Last().Body(), model.back().Rep());
        const uint32_t probe = static_cast<uint32_t>(rng() % model.size());
        ASSERT_EQ(c->Location(QZL_String(model[probe].Text())), probe);
      }
      if (step % 1000 == 0) {
        const Collection copy(*c);
        ASSERT_TRUE(copy == *c) << "step " << step;
      }
    }
    c.reset();
    model.clear();
    EXPECT_EQ(CountedRep::alive, 0) << "bodies leaked or freed twice";
  }
}

}  // namespace
