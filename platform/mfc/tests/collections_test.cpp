#include <afxcoll.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<std::string> forward(const CStringList& list) {
  std::vector<std::string> out;
  for (POSITION pos = list.GetHeadPosition(); pos;) out.push_back(list.GetNext(pos).str());
  return out;
}

std::vector<std::string> backward(const CStringList& list) {
  std::vector<std::string> out;
  for (POSITION pos = list.GetTailPosition(); pos;) out.push_back(list.GetPrev(pos).str());
  return out;
}

using Texts = std::vector<std::string>;

TEST(CListTest, InsertionKeepsBothDirectionsInStep) {
  CStringList list(10);
  EXPECT_EQ(list.GetBlockSize(), 10);
  POSITION b = list.AddTail("b");
  list.AddHead("a");
  list.AddTail("d");
  list.InsertAfter(b, "c");
  list.InsertBefore(list.GetHeadPosition(), "0");
  list.InsertAfter(list.GetTailPosition(), "e");
  EXPECT_EQ(forward(list), (Texts{"0", "a", "b", "c", "d", "e"}));
  EXPECT_EQ(backward(list), (Texts{"e", "d", "c", "b", "a", "0"}));
  EXPECT_EQ(list.GetCount(), 6);
  EXPECT_STREQ(list.GetHead(), "0");
  EXPECT_STREQ(list.GetTail(), "e");
}

TEST(CListTest, RemovalAtHeadMiddleAndTail) {
  CStringList list;
  for (const char* s : {"a", "b", "c", "d"}) list.AddTail(s);
  list.RemoveAt(list.Find("b"));
  EXPECT_EQ(forward(list), (Texts{"a", "c", "d"}));
  EXPECT_STREQ(list.RemoveHead(), "a");
  EXPECT_STREQ(list.RemoveTail(), "d");
  EXPECT_EQ(forward(list), (Texts{"c"}));
  EXPECT_EQ(backward(list), (Texts{"c"}));
  list.RemoveAt(list.GetHeadPosition());
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  EXPECT_EQ(list.GetTailPosition(), nullptr);
  list.AddTail("again");
  EXPECT_EQ(forward(list), (Texts{"again"}));
}

TEST(CListTest, FindSearchesAfterAPositionAndFindIndexCounts) {
  CStringList list;
  for (const char* s : {"x", "y", "x", "z"}) list.AddTail(s);
  POSITION first = list.Find("x");
  POSITION second = list.Find("x", first);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(list.Find("x", second), nullptr);
  EXPECT_EQ(list.Find("X"), nullptr) << "Find compares exactly";
  EXPECT_EQ(list.FindIndex(2), second);
  EXPECT_EQ(list.FindIndex(4), nullptr);
  EXPECT_EQ(list.FindIndex(-1), nullptr);
  list.SetAt(second, "w");
  EXPECT_EQ(forward(list), (Texts{"x", "y", "w", "z"}));
}

TEST(CListTest, EmptyListAccessIsRefusedNotFollowed) {
  CStringList list;
  EXPECT_THROW(list.GetHead(), std::logic_error);
  EXPECT_THROW(list.RemoveTail(), std::logic_error);
  POSITION pos = nullptr;
  EXPECT_THROW(list.GetNext(pos), std::logic_error);
}

// A value type passed by reference: every copy that the list makes is released with it.
struct Counted {
  static int live;
  std::string name;
  explicit Counted(std::string n) : name(std::move(n)) { ++live; }
  Counted(const Counted& o) : name(o.name) { ++live; }
  Counted& operator=(const Counted&) = default;
  ~Counted() { --live; }
  bool operator==(const Counted& o) const { return name == o.name; }
};
int Counted::live = 0;

TEST(CListTest, ValueElementsAreCopiedInAndReleasedOnRemoval) {
  {
    CList<Counted, const Counted&> list(10);
    Counted a("a");
    list.AddTail(a);
    list.AddTail(Counted("b"));
    list.AddHead(Counted("c"));
    EXPECT_EQ(Counted::live, 4);  // a and three copies in the list
    a.name = "changed";
    EXPECT_EQ(list.GetAt(list.FindIndex(1)).name, "a") << "the list holds its own copy";
    list.RemoveAt(list.Find(Counted("b")));
    EXPECT_EQ(Counted::live, 3);
    list.GetHead().name = "c2";  // elements are changed in place through the reference
    EXPECT_EQ(list.GetHead().name, "c2");
  }
  EXPECT_EQ(Counted::live, 0) << "destroying the list releases every element";
}

TEST(CListTest, AppendingAnotherListKeepsItsOrder) {
  CStringList a, b;
  a.AddTail("1");
  b.AddTail("x");
  b.AddTail("y");
  a.AddTail(&b);
  a.AddHead(&b);
  EXPECT_EQ(forward(a), (Texts{"x", "y", "1", "x", "y"}));
}

TEST(CArrayTest, GrowsAndRefusesIndexesOutside) {
  CStringArray arr;
  arr.Add("a");
  arr.SetAtGrow(3, "d");
  EXPECT_EQ(arr.GetSize(), 4);
  EXPECT_STREQ(arr[3], "d");
  EXPECT_TRUE(arr[1].IsEmpty());
  arr.InsertAt(1, "b");
  arr.RemoveAt(2, 2);
  ASSERT_EQ(arr.GetSize(), 3);
  EXPECT_STREQ(arr[1], "b");
  EXPECT_THROW(arr.GetAt(3), std::out_of_range);
  EXPECT_THROW(arr.RemoveAt(2, 2), std::out_of_range);
}

}  // namespace
