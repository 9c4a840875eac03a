#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "ks/fileutl.h"
#include "win/winfile.h"

namespace {

struct ObjCase {
  const char* name;
  const char* path;
  size_t size;
  int result;          // 0 or the error code
  const char* object;  // expected buffer
};

void PrintTo(const ObjCase& c, std::ostream* os) { *os << c.name; }

class AbsObjPn : public testing::TestWithParam<ObjCase> {};

TEST_P(AbsObjPn, GivesObjectName) {
  const ObjCase& c = GetParam();
  std::string buf(c.size, 'x');
  EXPECT_EQ(fileutl_absobjpn(c.path, buf.data(), c.size), c.result) << c.path;
  EXPECT_STREQ(buf.c_str(), c.object) << c.path;
}

const std::string kLong = "M:\\dev\\src\\" + std::string(1020, 'a');

INSTANTIATE_TEST_SUITE_P(
    Paths, AbsObjPn,
    testing::Values(
        ObjCase{"ViewRoot", "M:\\dev", 1024, 0, "\\Device\\zelk\\dev"},
        ObjCase{"VobRoot", "M:\\dev\\src", 1024, 0, "\\Device\\zelk\\dev\\src"},
        ObjCase{"DeepPath", "m:\\dev\\src\\lib\\a.c", 1024, 0, "\\Device\\zelk\\dev\\src\\lib\\a.c"},
        ObjCase{"TrailingBackslash", "M:\\dev\\src\\", 1024, 0, "\\Device\\zelk\\dev\\src\\"},
        ObjCase{"DriveRoot", "M:\\", 1024, 0, "\\Device\\zelk\\"},
        ObjCase{"DotsResolved", "M:\\dev\\src\\x\\..\\a.c", 1024, 0, "\\Device\\zelk\\dev\\src\\a.c"},
        ObjCase{"SlashesAndDoubledSeparators", "m:/dev//src/a.c", 1024, 0, "\\Device\\zelk\\dev\\src\\a.c"},
        ObjCase{"NetworkPath", "\\\\host\\share\\a", 1024, 0, "\\Device\\Mup\\host\\share\\a"},
        ObjCase{"ExactFit", "M:\\dev", 17, 0, "\\Device\\zelk\\dev"},
        ObjCase{"OneByteShort", "M:\\dev", 16, ERROR_INSUFFICIENT_BUFFER, ""},
        ObjCase{"TooLongNeverTruncated", kLong.c_str(), 1024, ERROR_INSUFFICIENT_BUFFER, ""},
        ObjCase{"OtherDrive", "C:\\Proj\\a.c", 1024, ERROR_NOT_SUPPORTED, ""}),
    [](const testing::TestParamInfo<ObjCase>& info) { return std::string(info.param.name); });

TEST(PathKinds, VersionedDriveAbsoluteAndDriveStyle) {
  EXPECT_TRUE(fileutl_is_zelk_pn("M:\\dev\\src\\a.c"));
  EXPECT_TRUE(fileutl_is_zelk_pn("m:\\dev"));
  EXPECT_FALSE(fileutl_is_zelk_pn("C:\\dev"));
  EXPECT_FALSE(fileutl_is_zelk_pn("\\\\host\\share\\a"));
  EXPECT_FALSE(fileutl_is_zelk_pn(""));
  EXPECT_TRUE(fileutl_is_zelk_pn("m:/dev//src"));
  EXPECT_FALSE(fileutl_is_zelk_pn("M:\\dev\\nul"));  // the device, on no drive

  EXPECT_TRUE(fileutl_is_abspn("C:\\a"));
  EXPECT_TRUE(fileutl_is_abspn("C:/a"));
  EXPECT_TRUE(fileutl_is_abspn("\\\\host\\share"));
  EXPECT_TRUE(fileutl_is_abspn("\\rooted"));
  EXPECT_FALSE(fileutl_is_abspn("C:a"));
  EXPECT_FALSE(fileutl_is_abspn("a\\b"));

  EXPECT_TRUE(fileutl_is_drive_style("C:a"));
  EXPECT_TRUE(fileutl_is_drive_style("z:\\"));
  EXPECT_FALSE(fileutl_is_drive_style("\\\\host\\share"));
  EXPECT_FALSE(fileutl_is_drive_style("1:\\"));
}

struct LeafCase {
  const char* path;
  const char* dir;
  const char* leaf;
};

TEST(StripLeaf, SplitsAtLastSeparator) {
  const LeafCase cases[] = {
      {"C:\\a\\b.c", "C:\\a", "b.c"},   {"C:\\b.c", "C:\\", "b.c"}, {"C:b.c", "C:", "b.c"},
      {"b.c", "", "b.c"},               {"\\b.c", "\\", "b.c"},     {"C:\\a\\", "C:\\a", ""},
      {"C:/a/b.c", "C:/a", "b.c"},
  };
  for (const LeafCase& c : cases) {
    char dir[1024], leaf[1024];
    EXPECT_EQ(fileutl_strip_leaf(c.path, sizeof dir, dir, sizeof leaf, leaf), 0) << c.path;
    EXPECT_STREQ(dir, c.dir) << c.path;
    EXPECT_STREQ(leaf, c.leaf) << c.path;
  }
  char path[] = "C:\\a\\b.c", leaf[16];
  ASSERT_EQ(fileutl_strip_leaf(path, sizeof path, path, sizeof leaf, leaf), 0);
  EXPECT_STREQ(path, "C:\\a");
  EXPECT_STREQ(leaf, "b.c") << "the folder written over the path it came from";
}

TEST(StripLeaf, PartThatDoesNotFitFailsWithBothEmpty) {
  char dir[8], leaf[8];
  EXPECT_EQ(fileutl_strip_leaf("C:\\folder\\a.c", sizeof dir, dir, sizeof leaf, leaf), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_STREQ(dir, "");
  EXPECT_STREQ(leaf, "");
  EXPECT_EQ(fileutl_strip_leaf("C:\\a\\long_leaf.c", sizeof dir, dir, sizeof leaf, leaf), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_STREQ(dir, "");
}

class TrueCase : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateDirectoryA("C:\\Proj", nullptr));
    ASSERT_TRUE(win::write_file("C:\\Proj\\Main.c", "x"));
  }
};

TEST_F(TrueCase, CorrectsInPlaceToSpellingOnDisk) {
  char path[] = "c:\\proj\\MAIN.C";
  EXPECT_EQ(fileutl_get_true_pn(path), 0);
  EXPECT_STREQ(path, "C:\\Proj\\Main.c");
}

TEST_F(TrueCase, MissingPathFailsAndLeavesBufferAlone) {
  char path[] = "c:\\proj\\none.c";
  EXPECT_NE(fileutl_get_true_pn(path), 0);
  EXPECT_STREQ(path, "c:\\proj\\none.c");
}

TEST_F(TrueCase, LongerTrueTextDoesNotOverrunInPlaceBuffer) {
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\Proj"));
  char path[] = "main.c";  // its full form does not fit where it lies
  EXPECT_EQ(fileutl_get_true_pn(path), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_STREQ(path, "main.c");
}

TEST_F(TrueCase, IntoBufferOfGivenSize) {
  char out[64];
  EXPECT_EQ(fileutl_get_true_pname("C:\\PROJ\\main.c", sizeof out, out), 0);
  EXPECT_STREQ(out, "C:\\Proj\\Main.c");
  char small[14];  // one byte short
  EXPECT_EQ(fileutl_get_true_pname("C:\\PROJ\\main.c", sizeof small, small), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(fileutl_get_true_pname("C:\\PROJ\\none.c", sizeof out, out), ERROR_PATH_NOT_FOUND);
}

}  // namespace
