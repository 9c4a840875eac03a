#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <random>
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

// The plain rule: try the pattern at every place a walk over whole characters lands, up to the NUL.
const char* FindByWalking(const char* text, const char* pattern) {
  const size_t n = std::strlen(pattern);
  for (const char* p = text;; p += strutl_mblen(p)) {
    if (std::strncmp(p, pattern, n) == 0) return p;
    if (!*p) return nullptr;
  }
}

TEST(Multibyte, SearchAgreesWithTheWalkOverRandomTexts) {
  // Bytes that make valid, cut, overlong and stray sequences, and now and then a NUL.
  const unsigned char alphabet[] = {'a', 'b', ' ', 0x7F, 0xC3, 0xA9, 0x80, 0xBF, 0xC0, 0xC2,
                                    0xE0, 0xA0, 0xE2, 0x82, 0xAC, 0xED, 0xF0, 0x9F, 0x90, 0xF4,
                                    0x8F, 0xF5, 0xFF, 0x00};
  const char* seed_env = std::getenv("VD_TEST_SEED");
  const uint32_t seed = seed_env ? static_cast<uint32_t>(std::strtoul(seed_env, nullptr, 10)) : std::random_device{}();
  std::cout << "random seed " << seed << " (set VD_TEST_SEED to repeat)" << std::endl;
  std::mt19937 rng(seed);
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  // Texts of valid characters and texts of any bytes.
  const std::string valid[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", " ", "\xC2\xA9"};
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const uint32_t length = pick(40);
    const bool any_bytes = round % 2 == 0;
    while (text.size() < length) {
      if (any_bytes)
        text += static_cast<char>(alphabet[pick(sizeof alphabet - (pick(8) ? 1 : 0))]);
      else
        text += valid[pick(std::size(valid))];
    }
    std::string pattern;
    if (pick(4) && !text.empty()) {
      // Mostly a piece of the text, so that there is something to find.
      const uint32_t from = pick(static_cast<uint32_t>(text.size()));
      pattern = text.substr(from, 1 + pick(6));
    } else {
      for (uint32_t i = pick(4); i > 0; --i) pattern += static_cast<char>(alphabet[pick(sizeof alphabet - 1)]);
    }
    pattern = pattern.c_str();  // a pattern ends at its NUL too
    const char* expected = FindByWalking(text.c_str(), pattern.c_str());
    const char* found = strutl_find_str(text.c_str(), pattern.c_str());
    if (found != expected) {
      ADD_FAILURE() << "seed " << seed << ", round " << round << ": found at "
                    << (found ? std::to_string(found - text.c_str()) : "none") << ", the walk gives "
                    << (expected ? std::to_string(expected - text.c_str()) : "none");
      return;
    }
  }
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

  // The next area, which may take the first one's block, is zeroed too.
  area = stg_create_area(2048);
  ASSERT_NE(area, nullptr);
  auto* c = static_cast<unsigned char*>(stg_alloc(area, 2048));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(std::count(c, c + 2048, 0), 2048);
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
