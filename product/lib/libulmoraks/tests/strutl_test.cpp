#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ks/ks.h"
#include "ks/stg.h"
#include "ks/strutl.h"
#include "win/machine.h"
#include "win/wintypes.h"

namespace {

TEST(CopyBuf, CopiesWhatFitsAndRefusesWhatDoesNot) {
  char buf[6];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(strutl_cpy_buf(buf, "abcde", sizeof buf), 0) << "five bytes and the NUL fit in six";
  EXPECT_STREQ(buf, "abcde");

  char guard[8];
  std::memset(guard, 'x', sizeof guard);
  EXPECT_EQ(strutl_cpy_buf(guard, "abcdef", 6), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_STREQ(guard, "") << "a text that does not fit is never truncated into another";
  EXPECT_EQ(guard[1], 'x') << "nothing beyond the first byte is touched";

  EXPECT_EQ(strutl_cpy_buf(buf, nullptr, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  buf[0] = 'q';
  EXPECT_EQ(strutl_cpy_buf(buf, "a", 0), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(buf[0], 'q') << "size 0 writes nothing";
  EXPECT_EQ(strutl_cpy_buf(buf, "", 1), 0);
  EXPECT_STREQ(buf, "");
}

TEST(Multibyte, LengthsOfCharacters) {
  EXPECT_EQ(strutl_mblen(""), 0);
  EXPECT_EQ(strutl_mblen("a"), 1);
  EXPECT_EQ(strutl_mblen("\xC3\xA9"), 2);          // é
  EXPECT_EQ(strutl_mblen("\xE2\x82\xAC"), 3);      // €
  EXPECT_EQ(strutl_mblen("\xF0\x9F\x98\x80"), 4);  // an emoji
  EXPECT_EQ(strutl_mblen("\xC3"), 1) << "a cut sequence counts one byte";
  EXPECT_EQ(strutl_mblen("\xA9x"), 1) << "a continuation byte alone";
}

TEST(Multibyte, SearchesNeverStartInsideACharacter) {
  // "é" is C3 A9; "©" is C2 A9: the byte A9 alone must not match inside é.
  const char* text = "x\xC3\xA9y\xC2\xA9z";
  EXPECT_EQ(strutl_find_str(text, "\xA9y"), nullptr);
  EXPECT_EQ(strutl_find_str(text, "\xC2\xA9"), text + 4);
  EXPECT_EQ(strutl_find_str(text, ""), text);
  EXPECT_EQ(strutl_find_str(text, "zz"), nullptr);
  EXPECT_EQ(strutl_find_char_from(text, "\xA9z"), text + 6) << "only z is a whole character of the set";
  EXPECT_EQ(strutl_find_char_from(text, "y\xC3\xA9"), text + 1);
  EXPECT_EQ(strutl_find_char_from(text, "q"), nullptr);
}

TEST(Case, FoldsToUpperWithinBuffer) {
  char buf[16];
  EXPECT_EQ(strutl_cvt_case_string(buf, "abc\xC3\xA9", sizeof buf), 0);
  EXPECT_STREQ(buf, "ABC\xC3\x89");
  EXPECT_EQ(strutl_cvt_case_string(buf, "abcdefghijklmnopq", sizeof buf), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_STREQ(buf, "");
}

TEST(ScratchArea, AllocatesZeroedMemoryBeyondItsFirstBlock) {
  stg_area* area = stg_create_area(2048);
  ASSERT_NE(area, nullptr);
  auto* a = static_cast<unsigned char*>(stg_alloc(area, 2000));
  auto* b = static_cast<unsigned char*>(stg_alloc(area, 5000));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b[4999], 0);
  std::memset(a, 1, 2000);
  std::memset(b, 2, 5000);  // no overlap: ASan would tell
  stg_delete_area(&area);
  EXPECT_EQ(area, nullptr);
  stg_delete_area(&area);
}

TEST(FaultSwitch, MakesScratchAreaAndConnectionFail) {
  EXPECT_NE(ks_connected(), 0);
  stg_area* area = stg_create_area(2048);
  EXPECT_NE(area, nullptr);
  stg_delete_area(&area);

  win::set_fault("stg_create_area", true);
  win::set_fault("ks_connected", true);
  EXPECT_EQ(stg_create_area(2048), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(ks_connected(), 0);
  win::set_fault("stg_create_area", false);
  win::set_fault("ks_connected", false);
  EXPECT_NE(ks_connected(), 0);
}

}  // namespace
