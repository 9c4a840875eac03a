#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QZL_StringList.h"

namespace {

std::vector<std::string> Read(const QZL_StringList& list) {
  std::vector<std::string> texts;
  for (QZL_StringListIterator it(list); !it.IsDone(); it.Next()) {
    const QZL_HandleBase* item = it.CurrentItem();
    EXPECT_NE(item, nullptr) << "an iterator that is not done has an item";
    if (item) texts.push_back(QZL_String(*item).Text());
  }
  return texts;
}

TEST(QZLStringList, EmptyListIteratorIsDoneAtOnce) {
  const QZL_StringList list(32);
  EXPECT_EQ(list->ChunkSize(), 32u);
  EXPECT_EQ(list.Length(), 0u);
  const QZL_StringListIterator it(list);
  EXPECT_EQ(it.Index(), -1);
  EXPECT_TRUE(it.IsDone());
  EXPECT_EQ(it.CurrentItem(), nullptr);
}

TEST(QZLStringList, IteratorWalksFromIndexZeroAndStopsAtTheEnd) {
  QZL_StringList list(32);
  for (const char* text : {"A", "B", "C"}) list->Insert(QZL_String(text));
  EXPECT_EQ(Read(list), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_STREQ(list.StringAt(2).Text(), "A");

  QZL_StringListIterator it(list);
  EXPECT_EQ(it.Index(), 0);
  ++it;
  ++it;
  ASSERT_FALSE(it.IsDone());
  EXPECT_STREQ(QZL_String(*it.CurrentItem()).Text(), "A");
  ++it;
  EXPECT_TRUE(it.IsDone());
  EXPECT_EQ(it.CurrentItem(), nullptr);
}

TEST(QZLStringList, AssignmentCopiesTheListAndSharesTheBodies) {
  const QZL_String a("A"), b("B");
  QZL_StringList source(32);
  source->Insert(a);
  source->Insert(b);
  QZL_StringList copy(4);
  copy->Insert(QZL_String("old"));
  copy = source;
  EXPECT_EQ(Read(copy), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(copy->ChunkSize(), 32u) << "the copy is a copy of the other's collection";
  EXPECT_EQ((*copy)[1].Body(), a.Rep());
  EXPECT_EQ(a.Rep()->Count(), 3) << "the string, the source and the copy";

  copy = copy;
  EXPECT_EQ(a.Rep()->Count(), 3) << "assigning a list to itself changes nothing";

  source->RemoveAll();
  EXPECT_EQ(Read(copy), (std::vector<std::string>{"B", "A"})) << "the copy does not follow the source";
  EXPECT_EQ(a.Rep()->Count(), 2);

  const QZL_StringList constructed(copy);
  EXPECT_EQ(Read(constructed), (std::vector<std::string>{"B", "A"}));
}

TEST(QZLStringList, EmptyTextsAreElementsToo) {
  QZL_StringList list(32);
  list->Insert(QZL_String(""));
  list->Insert(QZL_String("x"));
  EXPECT_EQ(Read(list), (std::vector<std::string>{"x", ""}));
}

}  // namespace
