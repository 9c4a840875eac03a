#include <afx.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "test_resources.h"

namespace {

struct NoCaseCase {
  const char* name;
  const char* a;
  const char* b;
  int sign;
};

void PrintTo(const NoCaseCase& c, std::ostream* os) { *os << '"' << c.a << "\" vs \"" << c.b << '"'; }

class CompareNoCaseTest : public ::testing::TestWithParam<NoCaseCase> {};

TEST_P(CompareNoCaseTest, FoldsCaseWithThePlatformFolding) {
  const NoCaseCase& c = GetParam();
  int r = CString(c.a).CompareNoCase(c.b);
  EXPECT_EQ((r > 0) - (r < 0), c.sign) << '"' << c.a << "\" vs \"" << c.b << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompareNoCaseTest,
    ::testing::Values(NoCaseCase{"AsciiEqual", "PowerBuilder", "powerbuilder", 0},
                      NoCaseCase{"FoldedBeforeOrdering", "b", "A", 1}, NoCaseCase{"Latin1Equal", "Ärger", "äRGER", 0},
                      NoCaseCase{"Less", "abc", "ABD", -1}, NoCaseCase{"BothEmpty", "", "", 0},
                      NoCaseCase{"LongerIsGreater", "a", "", 1}, NoCaseCase{"GreekEqual", "Ωmega", "ωMEGA", 0}),
    [](const ::testing::TestParamInfo<NoCaseCase>& info) { return std::string(info.param.name); });

TEST(CStringTest, ExactComparisonAndOperatorsKeepCase) {
  CString s("Vandrel");
  EXPECT_TRUE(s == "Vandrel");
  EXPECT_TRUE(s != "vandrel");
  EXPECT_TRUE("Vandrel" == s);
  EXPECT_LT(s.Compare("vandrel"), 0);
  EXPECT_TRUE(CString("a") < CString("b"));
  CString t = "x" + s + '!' + CString("y");
  EXPECT_STREQ(t, "xVandrel!y");
  EXPECT_STREQ(CString('-', 3), "---");
  EXPECT_STREQ(CString(static_cast<LPCTSTR>(nullptr)), "");
}

TEST(CStringTest, SubstringsClampTheirBounds) {
  CString s("abcdef");
  EXPECT_STREQ(s.Mid(2), "cdef");
  EXPECT_STREQ(s.Mid(2, 2), "cd");
  EXPECT_STREQ(s.Mid(-3, 2), "ab");
  EXPECT_STREQ(s.Mid(4, 100), "ef");
  EXPECT_STREQ(s.Mid(10), "");
  EXPECT_STREQ(s.Left(-1), "");
  EXPECT_STREQ(s.Left(99), "abcdef");
  EXPECT_STREQ(s.Right(2), "ef");
  EXPECT_STREQ(s.Right(99), "abcdef");
  EXPECT_THROW(s.GetAt(6), std::out_of_range);
  EXPECT_THROW(s.SetAt(-1, 'x'), std::out_of_range);
}

TEST(CStringTest, SearchingFindsFirstLastAndFromAnIndex) {
  CString s("C:\\Proj\\a.frm");
  EXPECT_EQ(s.Find('\\'), 2);
  EXPECT_EQ(s.Find('\\', 3), 7);
  EXPECT_EQ(s.Find(".frm"), 9);
  EXPECT_EQ(s.Find(".frm", 10), -1);
  EXPECT_EQ(s.Find("x", 100), -1);
  EXPECT_EQ(s.ReverseFind('\\'), 7);
  EXPECT_EQ(s.FindOneOf(".:"), 1);
  EXPECT_EQ(s.FindOneOf(""), -1);
}

TEST(CStringTest, EditingOperations) {
  CString s("  \tvalue x \r\n");
  s.TrimLeft();
  EXPECT_STREQ(s, "value x \r\n");
  s.TrimRight();
  EXPECT_STREQ(s, "value x");
  CString p("xxabcxx");
  p.TrimLeft('x');
  p.TrimRight("xc");
  EXPECT_STREQ(p, "ab");

  CString r("a.frm;b.frm");
  EXPECT_EQ(r.Replace(".frm", ".frx"), 2);
  EXPECT_STREQ(r, "a.frx;b.frx");
  EXPECT_EQ(r.Replace("", "z"), 0);
  EXPECT_EQ(r.Remove('.'), 2);
  EXPECT_STREQ(r, "afrx;bfrx");
  EXPECT_EQ(r.Insert(0, "<"), 10);
  EXPECT_EQ(r.Insert(99, '>'), 11);
  EXPECT_STREQ(r, "<afrx;bfrx>");
  EXPECT_EQ(r.Delete(1, 5), 6);
  EXPECT_STREQ(r, "<bfrx>");
  EXPECT_EQ(r.Delete(4, 99), 4);
  EXPECT_STREQ(r, "<bfr");

  CString u("abcÄö");
  u.MakeUpper();
  EXPECT_STREQ(u, "ABCÄÖ");
  CString l("MiXeD");
  l.MakeLower();
  EXPECT_STREQ(l, "mixed");
}

TEST(CStringTest, FormatHasNoLengthLimit) {
  std::string big(5000, 'q');
  CString s;
  s.Format("%s-%d", big.c_str(), 42);
  EXPECT_EQ(s.GetLength(), 5003);
  EXPECT_STREQ(s.Right(3), "-42");
}

TEST(CStringTest, MessageInsertsAreDataNeverFormats) {
  CString s;
  s.FormatMessage("Failed to start %1 <%2>.%n Error %3!d!", "tool %s %n %2", "args", 5);
  EXPECT_STREQ(s, "Failed to start tool %s %n %2 <args>.\r\n Error 5");

  CString again;
  again.FormatMessage("%2 then %1 then %2, 100%% %0ignored", "one", "two");
  EXPECT_STREQ(again, "two then one then two, 100% ");

  CString padded;
  padded.FormatMessage("[%1!-4s!][%2!04x!]", "ab", 255);
  EXPECT_STREQ(padded, "[ab  ][00ff]");

  CString bad;
  EXPECT_THROW(bad.FormatMessage("%1!n!", 1), std::invalid_argument);
}

TEST(CStringTest, AfxFormatStringInsertsTextsFromStringResources) {
  CString s;
  AfxFormatString1(s, kStrInsert1, "%s%s%1");
  EXPECT_STREQ(s, "Setting \"%s%s%1\" as the current activity");
  AfxFormatString2(s, kStrInsert2, "Form1", "Vandrel");
  EXPECT_STREQ(s, "Source for object Form1 has been removed from Vandrel.");
  AfxFormatString1(s, kStrMissing, "x");
  EXPECT_TRUE(s.IsEmpty()) << "a missing string resource gives an empty text";

  // Inserts beyond those given insert nothing; "%%" is left as it is.
  CString direct;
  LPCTSTR one[] = {"A"};
  AfxFormatStrings(direct, "%1|%2|%%", one, 1);
  EXPECT_STREQ(direct, "A||%%");
}

TEST(CStringTest, LoadStringReadsTheResourceHandlesStrings) {
  CString s;
  EXPECT_TRUE(s.LoadString(kStrGreeting));
  EXPECT_STREQ(s, "Hello");
  EXPECT_TRUE(s.LoadString(kStrLong));
  EXPECT_EQ(s.str(), long_resource_text()) << "a string longer than the first buffer is read whole";
  EXPECT_TRUE(s.LoadString(kStrEmpty));
  EXPECT_TRUE(s.IsEmpty());
  s = "left over";
  EXPECT_FALSE(s.LoadString(kStrMissing));
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_STREQ(CString(MAKEINTRESOURCE(kStrGreeting)), "Hello");
}

TEST(CStringTest, BufferAccessEndsAtTheNulOrTheGivenLength) {
  CString s("abc");
  char* p = s.GetBuffer(10);
  std::snprintf(p, 11, "%s", "0123456");
  s.ReleaseBuffer();
  EXPECT_STREQ(s, "0123456");
  EXPECT_EQ(s.GetLength(), 7);
  p = s.GetBufferSetLength(3);
  p[0] = 'X';
  s.ReleaseBuffer(2);
  EXPECT_STREQ(s, "X1");
}

}  // namespace
