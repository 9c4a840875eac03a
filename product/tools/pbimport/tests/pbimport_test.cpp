// The library format and the import tool run as a child process, as the provider and stagelib run it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pbimport/pbl.h"
#include "testsupport/programs.h"
#include "testsupport/winfiles.h"
#include "win/machine.h"
#include "windows.h"

namespace {

using testsupport::read_windows_file;

void Write(const std::string& path, const std::string& text) { ASSERT_TRUE(win::write_file(path.c_str(), text)) << path; }

testsupport::ProgramResult Pbimport(const std::vector<std::string>& args) {
  return testsupport::run_build_program("pbimport", args);
}

pbl::Library Load(const std::string& path) {
  pbl::Library lib;
  std::string error;
  EXPECT_TRUE(pbl::load_library(path, lib, error)) << error;
  return lib;
}

std::vector<std::string> Names(const pbl::Library& lib) {
  std::vector<std::string> names;
  for (const pbl::Object& o : lib.objects) names.push_back(o.name);
  return names;
}

TEST(PblFormat, RoundTripKeepsObjectsInOrderWithAnyBytes) {
  pbl::Library lib;
  lib.version = "8.0";
  lib.put({"w_main.srw", "forward\nglobal type w_main from window\n"});
  lib.put({"d_list.srd", std::string("no newline at end\0\r\n\n", 22)});
  lib.put({"W_MAIN.SRW", "replaced"});
  pbl::Library back;
  std::string error;
  ASSERT_TRUE(pbl::parse_library(pbl::format_library(lib), back, error)) << error;
  EXPECT_EQ(back.version, "8.0");
  ASSERT_EQ(Names(back), (std::vector<std::string>{"W_MAIN.SRW", "d_list.srd"}));
  EXPECT_EQ(back.objects[0].source, "replaced");
  EXPECT_EQ(back.objects[1].source, lib.objects[1].source);
  EXPECT_TRUE(back.remove("w_main.srw"));
  EXPECT_FALSE(back.remove("w_main.srw"));
}

TEST(PblFormat, DamagedLibrariesAreRefusedWithTheLine) {
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  } cases[] = {
      {"empty", "", "line 1: not a PowerBuilder library"},
      {"foreign", "hello\n", "line 1: not a PowerBuilder library"},
      {"no version", "VDPBL 1\n", "line 2: expected \"version\""},
      {"bad version", "VDPBL 1\nversion 8;rm\n", "line 2: expected \"version\""},
      {"no size", "VDPBL 1\nversion 8\nobject a.srw\nx\n", "line 3: expected \"object\""},
      {"negative size", "VDPBL 1\nversion 8\nobject a.srw -1\nx\n", "line 3: expected \"object\""},
      {"huge size", "VDPBL 1\nversion 8\nobject a.srw 99999999999999999999999\nx\n", "line 3: expected \"object\""},
      {"cut short", "VDPBL 1\nversion 8\nobject a.srw 10\nx\n", "line 3: the object \"a.srw\" is cut short"},
      {"path as name", "VDPBL 1\nversion 8\nobject ..\\x.srw 1\nx\n", "line 3: the object name \"..\\x.srw\" is not"},
      {"twice", "VDPBL 1\nversion 8\nobject a.srw 1\nx\nobject A.SRW 1\ny\n", "line 5: the object \"A.SRW\" is there twice"},
      {"line count after source", "VDPBL 1\nversion 8\nobject a.srw 3\nx\ny\nfoo\n", "line 6: expected \"object\""},
  };
  for (const Case& c : cases) {
    pbl::Library lib;
    std::string error;
    EXPECT_FALSE(pbl::parse_library(c.text, lib, error)) << c.name;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.name << ": " << error;
  }
}

TEST(PblFormat, ObjectListsGiveFileNamesAndRefuseOthers) {
  std::vector<std::string> names;
  std::string error;
  ASSERT_TRUE(pbl::parse_list("w_main.srw\r\n\nd_list.srd\nlast.sru", names, error)) << error;
  EXPECT_EQ(names, (std::vector<std::string>{"w_main.srw", "d_list.srd", "last.sru"}));
  struct Case {
    std::string text;
    const char* error;
  } bad[] = {
      {"a.srw\n..\\..\\secret.txt\n", "line 2: \"..\\..\\secret.txt\" is not an object file name"},
      {"C:\\x.srw\n", "line 1: \"C:\\x.srw\" is not"},
      {std::string(128, 'a') + "\n", "line 1: longer than 127 characters"},
      {"a\tb.srw\n", "line 1: \"a\tb.srw\" is not"},
  };
  for (const Case& c : bad) {
    EXPECT_FALSE(pbl::parse_list(c.text, names, error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

class PbimportTool : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateDirectoryA("C:\\Proj", nullptr));
    Write("C:\\Proj\\w_main.srw", "window w_main\n");
    Write("C:\\Proj\\d_list.srd", "datawindow d_list\n");
  }
  const std::string lib_ = "C:\\Proj\\shared.pbl";
};

TEST_F(PbimportTool, CreatesImportsCountsAndDeletes) {
  ASSERT_EQ(Pbimport({"8.0", "pblcreate", lib_}).code, 0);
  EXPECT_EQ(Load(lib_).version, "8.0");
  EXPECT_EQ(Pbimport({"8.0", "objcount", lib_}).code, 0) << "an empty library counts 0";
  for (const char* source : {"C:\\Proj\\w_main.srw", "C:\\Proj\\d_list.srd", "C:\\Proj\\w_main.srw"})
    EXPECT_EQ(Pbimport({"8.0", "objimport", "shop", "C:\\Proj\\app.pbl", lib_, source}).code, 0) << source;
  EXPECT_EQ(Names(Load(lib_)), (std::vector<std::string>{"w_main.srw", "d_list.srd"}));
  EXPECT_EQ(Pbimport({"8.0", "objcount", lib_}).code, 2);
  EXPECT_EQ(Pbimport({"8.0", "objdelete", lib_, "C:\\Proj\\w_main.srw"}).code, 0);
  EXPECT_EQ(Names(Load(lib_)), (std::vector<std::string>{"d_list.srd"}));
}

TEST_F(PbimportTool, FailuresExitNonZeroAndKeepTheLibrary) {
  ASSERT_EQ(Pbimport({"8.0", "pblcreate", lib_}).code, 0);
  ASSERT_EQ(Pbimport({"8.0", "objimport", "shop", "app.pbl", lib_, "C:\\Proj\\w_main.srw"}).code, 0);
  const std::string before = read_windows_file(lib_);
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* says;
  } cases[] = {
      {{"8.0", "pblcreate", lib_}, 1, "exists already"},
      {{"8.0", "objimport", "shop", "app.pbl", lib_, "C:\\Proj\\missing.srw"}, 1, "cannot read the object source"},
      {{"8.0", "objdelete", lib_, "C:\\Proj\\d_list.srd"}, 1, "holds no object \"d_list.srd\""},
      {{"8.0", "objimport", "shop", "app.pbl", "C:\\Proj\\none.pbl", "C:\\Proj\\w_main.srw"}, 1, "cannot read the library"},
      {{"8.0", "objcount", "C:\\Proj\\none.pbl"}, 255, "cannot read the library"},
      {{"8.0", "objcount"}, 255, "usage"},
      {{"8\"0", "pblcreate", "C:\\Proj\\x.pbl"}, 2, "is no PowerBuilder version"},
      {{"8.0", "frobnicate"}, 2, "usage"},
      {{}, 2, "usage"},
  };
  for (const Case& c : cases) {
    testsupport::ProgramResult r = Pbimport(c.args);
    EXPECT_EQ(r.code, c.code) << testing::PrintToString(c.args) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_EQ(read_windows_file(lib_), before);
  EXPECT_FALSE(testsupport::windows_path_exists("C:\\Proj\\x.pbl"));

  Write("C:\\Proj\\damaged.pbl", "VDPBL 1\nversion 8.0\nobject a.srw 99\nx\n");
  testsupport::ProgramResult r = Pbimport({"8.0", "objimport", "a", "b", "C:\\Proj\\damaged.pbl", "C:\\Proj\\w_main.srw"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("damaged.pbl\", line 3: the object \"a.srw\" is cut short"), std::string::npos) << r.err;
}

TEST_F(PbimportTool, StagelibImportsEveryListedObjectOrNone) {
  ASSERT_EQ(Pbimport({"8.0", "pblcreate", lib_}).code, 0);
  Write("C:\\Proj\\shared.pol", "w_main.srw\nd_list.srd\n");
  ASSERT_EQ(Pbimport({"8.0", "stagelib", "shop", "C:/Proj/app.pbl", lib_, "C:\\Proj\\shared.pol"}).code, 0);
  pbl::Library lib = Load(lib_);
  ASSERT_EQ(Names(lib), (std::vector<std::string>{"w_main.srw", "d_list.srd"}));
  EXPECT_EQ(lib.objects[1].source, "datawindow d_list\n");

  ASSERT_TRUE(DeleteFileA(lib_.c_str()));
  ASSERT_EQ(Pbimport({"8.0", "pblcreate", lib_}).code, 0);
  const std::string empty = read_windows_file(lib_);
  Write("C:\\Proj\\shared.pol", "w_main.srw\nmissing.srw\n");
  EXPECT_EQ(Pbimport({"8.0", "stagelib", "shop", "p", lib_, "C:\\Proj\\shared.pol"}).code, 1);
  Write("C:\\Proj\\shared.pol", "w_main.srw\n..\\outside.srw\n");
  testsupport::ProgramResult r = Pbimport({"8.0", "stagelib", "shop", "p", lib_, "C:\\Proj\\shared.pol"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("line 2"), std::string::npos) << r.err;
  EXPECT_EQ(read_windows_file(lib_), empty) << "a failed import leaves the library as it was";
}

}  // namespace
