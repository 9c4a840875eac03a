#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "QZL_String.h"

namespace {

// A string body that tells when it is deleted.
struct CountedRep : QZL_StringRep {
  static inline int alive = 0;
  explicit CountedRep(const char* text) : QZL_StringRep(static_cast<uint32_t>(std::strlen(text)), 0, text) {
    ++alive;
  }
  ~CountedRep() override { --alive; }
};

QZL_String Counted(const char* text) {
  QZL_String s;
  s.SetBody(new CountedRep(text));
  return s;
}

int32_t RefCount(const QZL_String& s) { return s.Rep() ? s.Rep()->Count() : 0; }

struct GrowthCase {
  uint32_t length;
  uint32_t capacity;
};
void PrintTo(const GrowthCase& c, std::ostream* out) { *out << "length " << c.length << " -> " << c.capacity; }

class QZLStringGrowth : public testing::TestWithParam<GrowthCase> {};

TEST_P(QZLStringGrowth, BodyCapacityFollowsTheGrowthTable) {
  const GrowthCase c = GetParam();
  EXPECT_EQ(QZL_StringRep::GrowthCapacity(c.length, 0), c.capacity);
  if (c.length) {
    const std::string text(c.length, 'x');
    const QZL_String s(text.c_str(), c.length);
    ASSERT_NE(s.Rep(), nullptr);
    EXPECT_EQ(s.Rep()->Length(), c.length);
    EXPECT_EQ(s.Rep()->Capacity(), c.capacity) << "string of " << c.length << " bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, QZLStringGrowth,
                         testing::Values(GrowthCase{0, 8}, GrowthCase{5, 12}, GrowthCase{31, 64},
                                         GrowthCase{62, 126}, GrowthCase{63, 96}, GrowthCase{200, 301},
                                         GrowthCase{255, 320}, GrowthCase{1000, 1251}),
                         [](const testing::TestParamInfo<GrowthCase>& info) {
                           return "length_" + std::to_string(info.param.length);
                         });

TEST(QZLString, RequestedCapacityAboveTheLengthIsTheNeed) {
  EXPECT_EQ(QZL_StringRep::GrowthCapacity(2, 100), 150u);  // r = 100: half again
  EXPECT_EQ(QZL_StringRep::GrowthCapacity(2, 3), 8u);      // never below 8
  EXPECT_EQ(QZL_StringRep::GrowthCapacity(10, 4), 22u);    // a request below the length is ignored
}

TEST(QZLString, NullAndEmptyTextsMakeNoBody) {
  for (const char* text : {static_cast<const char*>(nullptr), ""}) {
    const QZL_String s(text);
    EXPECT_EQ(s.Rep(), nullptr);
    EXPECT_STREQ(s.Text(), "");
    EXPECT_EQ(s.Length(), 0u);
  }
  const QZL_String none("abc", 0);
  EXPECT_EQ(none.Rep(), nullptr) << "length 0 leaves the string without a body";

  const QZL_String shared = QZL_String::SharedEmpty();
  ASSERT_NE(shared.Rep(), nullptr);
  EXPECT_EQ(shared.Rep(), QZL_String::SharedEmpty().Rep());
  EXPECT_EQ(shared.Rep()->Capacity(), 8u);
  EXPECT_STREQ(shared.Text(), "");
}

TEST(QZLString, LengthTakesAPrefix) {
  const QZL_String s("abc", 2);
  EXPECT_STREQ(s.Text(), "ab");
  EXPECT_EQ(s.Rep()->Length(), 2u);
  EXPECT_EQ(s.Rep()->Capacity(), 8u);
}

TEST(QZLString, CopiesShareTheBodyAndTheLastReleaseDeletesIt) {
  {
    const QZL_String a = Counted("abc");
    EXPECT_EQ(RefCount(a), 1);
    {
      const QZL_String b(a);
      EXPECT_EQ(a.Rep(), b.Rep());
      EXPECT_EQ(RefCount(a), 2);
    }
    EXPECT_EQ(RefCount(a), 1) << "destroying the copy leaves one holder";
    EXPECT_EQ(CountedRep::alive, 1);
  }
  EXPECT_EQ(CountedRep::alive, 0) << "the last release deletes the body";
}

TEST(QZLString, SelfAssignmentKeepsBodyAndCount) {
  QZL_String a("abc");
  QZL_StringRep* body = a.Rep();
  QZL_String& same = a;
  a = same;
  EXPECT_EQ(a.Rep(), body);
  EXPECT_EQ(RefCount(a), 1);
  a.Assign(same);
  EXPECT_EQ(a.Rep(), body);
  EXPECT_EQ(RefCount(a), 1);
}

TEST(QZLString, ChangingASharedBodyCopiesItFirst) {
  QZL_String a("hello");
  const QZL_String b(a);
  QZL_StringRep* old = a.Rep();
  a.Append(" world");
  EXPECT_NE(a.Rep(), old);
  EXPECT_STREQ(a.Text(), "hello world");
  EXPECT_STREQ(b.Text(), "hello") << "the other holder keeps the old text";
  EXPECT_EQ(RefCount(a), 1);
  EXPECT_EQ(RefCount(b), 1);
  // The new body: the kept leading bytes with the new length as requested capacity.
  EXPECT_EQ(a.Rep()->Capacity(), QZL_StringRep::GrowthCapacity(5, 11));

  QZL_String c(b);
  c.SetAt(1, 'u');
  EXPECT_NE(c.Rep(), b.Rep());
  EXPECT_STREQ(c.Text(), "hullo");
  EXPECT_STREQ(b.Text(), "hello");
  EXPECT_EQ(RefCount(b), 1);
  EXPECT_EQ(c.Rep()->Length(), 5u);
  EXPECT_EQ(c.Rep()->Capacity(), QZL_StringRep::GrowthCapacity(1, 5)) << "one byte kept before the change";
  QZL_StringRep* own = c.Rep();
  c.SetAt(0, 'c');
  c.SetAt(5, '!');  // at the length: appends
  EXPECT_EQ(c.Rep(), own) << "an unshared body is changed in place";
  EXPECT_STREQ(c.Text(), "cullo!");
}

TEST(QZLString, AnUnsharedBodyChangesInPlaceWhileItFits) {
  QZL_String s("abcde");  // capacity 12
  QZL_StringRep* body = s.Rep();
  s.Append("fghijk");  // 11 bytes: still below the capacity
  EXPECT_EQ(s.Rep(), body);
  EXPECT_STREQ(s.Text(), "abcdefghijk");
  s.Append('l');  // 12 would leave no room for the terminator
  EXPECT_NE(s.Rep(), body);
  EXPECT_EQ(s.Rep()->Capacity(), QZL_StringRep::GrowthCapacity(11, 12));
  EXPECT_STREQ(s.Text(), "abcdefghijkl");
}

TEST(QZLString, TextFromItsOwnBufferIsCopiedBeforeTheChange) {
  QZL_String s("abcdef");
  s.Insert(2, s);
  EXPECT_STREQ(s.Text(), "ababcdefcdef");
  QZL_String t("0123456789");
  t.Append(t.Text() + 5);
  EXPECT_STREQ(t.Text(), "012345678956789");
}

TEST(QZLString, ChangesThatLeaveNoTextDropTheBody) {
  QZL_String s("abc");
  s.Erase(0);
  EXPECT_EQ(s.Rep(), nullptr);
  QZL_String t("abc");
  t.Replace(0, 3, QZL_String());
  EXPECT_EQ(t.Rep(), nullptr);
  QZL_String u = QZL_String::SharedEmpty();
  u.Append('x');
  EXPECT_STREQ(u.Text(), "x");
  EXPECT_STREQ(QZL_String::SharedEmpty().Text(), "") << "the shared empty body is never written";
}

// The mended fault: a handle without a body compared with one that has a body.
TEST(QZLString, AMissingBodyComparesAsTheEmptyText) {
  const QZL_String none;
  const QZL_String empty = QZL_String::SharedEmpty();
  const QZL_String abc("abc");
  EXPECT_FALSE(none == abc);
  EXPECT_FALSE(abc == none);
  EXPECT_TRUE(none == empty);
  EXPECT_TRUE(empty == none);
  EXPECT_TRUE(none == QZL_String());
  EXPECT_TRUE(abc == QZL_String("abc")) << "different bodies, same bytes";
  EXPECT_FALSE(abc == QZL_String("abd"));
  // The same through the untyped handles, as the collection compares its elements.
  const QZL_HandleBase& h_none = none;
  const QZL_HandleBase& h_empty = empty;
  const QZL_HandleBase& h_abc = abc;
  EXPECT_FALSE(h_none == h_abc);
  EXPECT_FALSE(h_abc == h_none);
  EXPECT_TRUE(h_none == h_empty);
  EXPECT_TRUE(h_empty == h_none);
}

TEST(QZLString, CompareIsBytewiseThenShorterFirst) {
  EXPECT_LT(QZL_String("ab").Compare("abc"), 0);
  EXPECT_GT(QZL_String("abc").Compare("ab"), 0);
  EXPECT_EQ(QZL_String("abc").Compare("abc"), 0);
  EXPECT_LT(QZL_String("abc").Compare("b"), 0);
  EXPECT_LT(QZL_String().Compare("a"), 0);
  EXPECT_GT(QZL_String("\xC3\xA9").Compare("z"), 0) << "bytes compare unsigned";
}

TEST(QZLString, RangeOperations) {
  QZL_String s("hello world");
  QZL_String cut;
  s.Cut(5, 6, cut);
  EXPECT_STREQ(s.Text(), "hello");
  EXPECT_STREQ(cut.Text(), " world");
  s.Replace(1, 3, QZL_String("ipp"));
  EXPECT_STREQ(s.Text(), "hippo");
  s.Insert(0, QZL_String(">>"));
  EXPECT_STREQ(s.Text(), ">>hippo");
  s.SetAt(s.Length(), '!');
  EXPECT_STREQ(s.Text(), ">>hippo!") << "setting at the length appends";
  EXPECT_STREQ(s.SubString(2, 5).Text(), "hippo");
  EXPECT_STREQ(s.SubString(2).Text(), "hippo!");
  EXPECT_STREQ(s.SubString(99).Text(), "");
  EXPECT_EQ(s.CharAt(2), 'h');
  EXPECT_EQ(s.CharAt(99), '\0');
  char buffer[4];
  EXPECT_EQ(s.Copy(buffer, 4, 2), 4u);
  EXPECT_EQ(std::string(buffer, 4), "hipp");
  EXPECT_STREQ((QZL_String("ab") + QZL_String("cd")).Text(), "abcd");
  EXPECT_STREQ(QZL_String('z', 3).Text(), "zzz");
  QZL_String f("abc");
  f.Assign('-', 2);
  EXPECT_STREQ(f.Text(), "--");
  f.Append(2, '+');
  EXPECT_STREQ(f.Text(), "--++");
}

TEST(QZLString, ReserveKeepsTheText) {
  QZL_String s("abc");
  s.Reserve(100);
  EXPECT_GE(s.Rep()->Capacity(), 100u);
  EXPECT_STREQ(s.Text(), "abc");
  QZL_StringRep* body = s.Rep();
  s.Append(std::string(90, 'x').c_str());
  EXPECT_EQ(s.Rep(), body) << "appends within the reserve stay in the body";
}

TEST(QZLString, SearchesStepOverWholeCharacters) {
  // "é" is C3 A9; A9 alone is not a character of the text.
  const QZL_String s("a\xC3\xA9" "b\xC3\xA9" "ab");
  EXPECT_EQ(s.Find("\xA9"), QZL_String::npos);
  EXPECT_EQ(s.Find("b"), 3u);
  EXPECT_EQ(s.Find("b", 4), 7u);
  EXPECT_EQ(s.Find("zz"), QZL_String::npos);
  EXPECT_EQ(s.RFind("\xC3\xA9"), 4u);
  EXPECT_EQ(s.RFind("\xC3\xA9", 3), 1u);
  EXPECT_EQ(s.RFind("q"), QZL_String::npos);
  EXPECT_EQ(s.FindFirstOf("\xC3\xA9"), 1u);
  EXPECT_EQ(s.FindFirstOf("\xA9"), QZL_String::npos);
  EXPECT_EQ(s.FindFirstNotOf("a\xC3\xA9"), 3u);
  EXPECT_EQ(s.FindLastOf("\xC3\xA9"), 4u);
  EXPECT_EQ(s.FindLastNotOf("ab"), 4u);
  EXPECT_EQ(s.FindLastOf("b", 6), 3u);
  EXPECT_EQ(QZL_String().Find("a"), QZL_String::npos);
  EXPECT_EQ(QZL_String("aaa").FindFirstNotOf("a"), QZL_String::npos);
}

TEST(QZLString, HashShiftsTheTopBitToBitZero) {
  EXPECT_EQ(QZL_String().Hash(), 0u);
  EXPECT_EQ(QZL_String("abcd").Hash(), 0x646362E1u);  // word ^ (4 << 5)
  EXPECT_EQ(QZL_String("ab").Hash(), 0xC222u);        // ('a' << 9 | 'b') ^ (2 << 5)
  EXPECT_EQ(QZL_String("\xFF").Hash(), 0xFFFFFFDFu) << "a remaining byte is sign-extended";
  // After the first word h = 0x80000100; shifting by 5 drops bits and brings the top bit to bit 0.
  const char bytes[] = {0, 0, 0, '\x80', 0, 0, 0, 0};
  EXPECT_EQ(QZL_String(bytes, 8).Hash(), 0x00002001u);
}

TEST(QZLString, FoldedHashIgnoresCase) {
  EXPECT_EQ(QZL_String("abc").HashFoldCase(), 0x8C03u);
  EXPECT_EQ(QZL_String("ABC").HashFoldCase(), 0x8C03u);
  EXPECT_EQ(QZL_String("\xC3\xA9t\xC3\xA9").HashFoldCase(), QZL_String("\xC3\x89T\xC3\x89").HashFoldCase());
  EXPECT_NE(QZL_String("abc").HashFoldCase(), QZL_String("abd").HashFoldCase());
}

TEST(QZLString, LineEndsAndStyleCharacters) {
  QZL_String s("a\r\nb\nc\r");
  EXPECT_TRUE(s.HasCRLF());
  s.RemoveCR();
  EXPECT_STREQ(s.Text(), "a\nb\nc");
  EXPECT_FALSE(s.HasCRLF());
  s.ToCRLF();
  EXPECT_STREQ(s.Text(), "a\r\nb\r\nc");
  EXPECT_TRUE(QZL_String("x\n\ry").HasCRLF()) << "LF CR counts too";
  QZL_String styled("\x01" "bold\x03 and \x02" "em\x03");
  const QZL_String other(styled);
  styled.StripStyleChars();
  EXPECT_STREQ(styled.Text(), "bold and em");
  EXPECT_EQ(other.Length(), 15u) << "a shared body is not stripped in place";
}

TEST(QZLString, StreamsReadWordsAndLines) {
  const std::string longword(70, 'w');  // more than two 32-byte pieces
  std::istringstream in("  \t" + longword + " next\nrest of line;tail");
  QZL_String s;
  in >> s;
  EXPECT_EQ(std::string(s.Text()), longword);
  in >> s;
  EXPECT_STREQ(s.Text(), "next");
  s.ReadLine(in);
  EXPECT_STREQ(s.Text(), "") << "the rest of the line after the word";
  s.ReadLine(in, ';');
  EXPECT_STREQ(s.Text(), "rest of line");
  s.ReadLine(in);
  EXPECT_STREQ(s.Text(), "tail");
  EXPECT_TRUE(in.eof());
  EXPECT_FALSE(static_cast<bool>(in >> s)) << "nothing left to read";

  std::ostringstream out;
  out << QZL_String("a\0b", 3);
  EXPECT_EQ(out.str(), std::string("a\0b", 3));
}

TEST(QZLString, BodyPrintsItsCount) {
  const QZL_String a("x");
  const QZL_String b(a);
  std::ostringstream out;
  a.Rep()->Print(out);
  EXPECT_EQ(out.str(), "Reference Count: 2\n");
}

TEST(QZLString, HandleOfAStringBodyGivesTheStringBack) {
  const QZL_String a("abc");
  const QZL_HandleBase h(a);
  const QZL_String back(h);
  EXPECT_EQ(back.Rep(), a.Rep());
  EXPECT_EQ(RefCount(a), 3);
  EXPECT_EQ(QZL_String(QZL_HandleBase()).Rep(), nullptr);
}

}  // namespace
