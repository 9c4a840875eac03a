// The projects of a solution as the solution reader finds them, in its sidecar list or in the
// solution file's source-control section.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SolutionReader.h"
#include "win/winfile.h"

namespace {

const char* kSolution = "C:\\Work\\Shop\\Shop.sln";
const char* kSidecar = "C:\\Work\\Shop\\Shop.vdscc";

std::vector<std::string> Paths(const CSolutionReader& reader) {
  std::vector<std::string> out;
  for (int i = 0; i < reader.GetProjectCount(); ++i) out.push_back(reader.GetProjectPath(i));
  return out;
}

struct Case {
  const char* name;
  std::string content;
  std::vector<std::string> expected;
};

// The section as a solution file holds it; a value's backslashes are doubled there.
std::string Section(const std::string& body) {
  return "Global\r\n\tGlobalSection(SourceCodeControl) = preSolution\r\n" + body + "\tEndGlobalSection\r\nEndGlobal\r\n";
}

TEST(SolutionReader, ReadsTheProjectsOfASolutionFile) {
  const std::vector<Case> cases = {
      {"one project above the solution's folder and one in it",
       Section("\t\tSccNumberOfProjects = 3\r\n\t\tSccLocalPath0 = .\r\n"
               "\t\tSccProjectUniqueName1 = ..\\\\Other\\\\Other.csproj\r\n\t\tSccLocalPath1 = ..\r\n"
               "\t\tSccProjectUniqueName2 = App\\\\App.csproj\r\n\t\tSccLocalPath2 = .\r\n"),
       {"C:\\Work\\Other\\Other.csproj", "C:\\Work\\Shop\\App\\App.csproj"}},
      {"a \\u escape becomes one blank whatever its digits",
       Section("SccNumberOfProjects = 2\nSccLocalPath0 = .\nSccProjectUniqueName1 = Web\\\\Web.csproj\n"
               "SccLocalPath1 = My\\u00e9Dir\n"),
       {"C:\\Work\\Shop\\My Dir\\Web.csproj"}},
      {"a backslash before an ordinary character stays",
       Section("SccNumberOfProjects = 2\nSccLocalPath0 = .\nSccProjectUniqueName1 = Lib\\Lib.vcproj\n"
               "SccLocalPath1 = Sub\\Lib\n"),
       {"C:\\Work\\Shop\\Sub\\Lib\\Lib.vcproj"}},
      {"web projects take the leaf of their URL",
       Section("SccNumberOfProjects = 3\nSccLocalPath0 = .\n"
               "SccProjectUniqueName1 = http://localhost/Site/Site.csproj\nSccLocalPath1 = .\n"
               "SccProjectUniqueName2 = http://localhost/Web/Web.csproj\nSccLocalPath2 = ..\\\\Web\n"),
       {"C:\\Work\\Shop\\Site.csproj", "C:\\Work\\Web\\Web.csproj"}},
      {"a network local path is taken whole",
       Section("SccNumberOfProjects = 2\nSccLocalPath0 = .\nSccProjectUniqueName1 = Lib\\\\Lib.csproj\n"
               "SccLocalPath1 = \\\\\\\\server\\\\share\\\\Lib\n"),
       {"\\\\server\\share\\Lib\\Lib.csproj"}},
      {"each .. level goes one folder up, never above the drive",
       Section("SccNumberOfProjects = 3\nSccLocalPath0 = .\n"
               "SccProjectUniqueName1 = ..\\\\..\\\\Top\\\\Top.csproj\nSccLocalPath1 = ..\n"
               "SccProjectUniqueName2 = ..\\\\..\\\\..\\\\..\\\\X\\\\X.csproj\nSccLocalPath2 = ..\n"),
       {"C:\\Top\\Top.csproj", "C:\\X\\X.csproj"}},
      {"a last line without a line feed is read",
       "SccNumberOfProjects = 2\nSccLocalPath0 = .\nSccProjectUniqueName1 = A\\\\A.csproj\nSccLocalPath1 = .",
       {"C:\\Work\\Shop\\A\\A.csproj"}},
      {"no number of projects: no projects",
       Section("SccLocalPath0 = .\nSccProjectUniqueName1 = A\\\\A.csproj\nSccLocalPath1 = .\n"), {}},
      {"only the solution: no projects", Section("SccNumberOfProjects = 1\nSccLocalPath0 = .\n"), {}},
      {"a count above the entries names only the listed projects",
       Section("SccNumberOfProjects = 123456\nSccLocalPath0 = .\nSccProjectUniqueName1 = A\\\\A.csproj\n"
               "SccLocalPath1 = .\n"),
       {"C:\\Work\\Shop\\A\\A.csproj"}},
      {"no section at all", "Microsoft Visual Studio Solution File, Format Version 8.00\r\n", {}},
  };
  for (const Case& c : cases) {
    CSolutionReader reader;
    reader.ParseSolution(kSolution, c.content);
    EXPECT_EQ(Paths(reader), c.expected) << c.name;
  }
}

TEST(SolutionReader, ReadsTheProjectsOfASidecarList) {
  const std::vector<Case> cases = {
      {"an entry relative to the sidecar's folder", "Web\\Web.csproj\n", {"C:\\Work\\Shop\\Web\\Web.csproj"}},
      {"one .\\ or one ..\\ names the same folder; two go one up",
       ".\\Web\\Web.csproj\n..\\Web\\Web.csproj\n..\\..\\Web\\Web.csproj\n",
       {"C:\\Work\\Shop\\Web\\Web.csproj", "C:\\Work\\Shop\\Web\\Web.csproj", "C:\\Work\\Web\\Web.csproj"}},
      {"trailing blanks, tabs and carriage returns are dropped", "Proj\\P.csproj  \t \r\n",
       {"C:\\Work\\Shop\\Proj\\P.csproj"}},
      {"EMPTY marks a list without projects", "EMPTY\n", {}},
      {"comment lines", "* projects of the shop\n*Web\\Web.csproj\n", {}},
      {"empty lines are skipped", "\n  \r\nA\\A.csproj\n\n", {"C:\\Work\\Shop\\A\\A.csproj"}},
      {"a last line without a line feed is read", "A\\A.csproj\nB\\B.csproj", {"C:\\Work\\Shop\\A\\A.csproj", "C:\\Work\\Shop\\B\\B.csproj"}},
      {"an empty file", "", {}},
  };
  for (const Case& c : cases) {
    CSolutionReader reader;
    reader.ParseListFile(kSidecar, c.content);
    EXPECT_EQ(Paths(reader), c.expected) << c.name;
  }
}

TEST(SolutionReader, ReadsFilesAndFailsOnMissingOnes) {
  ASSERT_TRUE(CreateDirectoryA("C:\\Work", nullptr));
  ASSERT_TRUE(CreateDirectoryA("C:\\Work\\Shop", nullptr));
  ASSERT_TRUE(win::write_file("C:\\Work\\Shop\\Shop.vdscc", "* list\r\nWeb\\Web.csproj\r\n"));
  ASSERT_TRUE(win::write_file(kSolution, Section("SccNumberOfProjects = 2\r\nSccLocalPath0 = .\r\n"
                                                 "SccProjectUniqueName1 = App\\\\App.csproj\r\nSccLocalPath1 = .\r\n")));
  CSolutionReader sidecar;
  ASSERT_TRUE(sidecar.ReadListFile(kSidecar));
  EXPECT_EQ(Paths(sidecar), std::vector<std::string>{"C:\\Work\\Shop\\Web\\Web.csproj"});
  CSolutionReader solution;
  ASSERT_TRUE(solution.ReadSolution(kSolution));
  EXPECT_EQ(Paths(solution), std::vector<std::string>{"C:\\Work\\Shop\\App\\App.csproj"});

  for (const char* path : {"", "C:\\Work\\Shop\\Missing.sln", "C:\\Work\\Shop"}) {
    CSolutionReader reader;
    EXPECT_FALSE(reader.ReadSolution(path)) << path;
    EXPECT_EQ(reader.GetProjectCount(), -1) << "a failed read leaves the reader unparsed: " << path;
    CSolutionReader list;
    EXPECT_FALSE(list.ReadListFile(path)) << path;
    EXPECT_EQ(list.GetProjectCount(), -1) << path;
  }
}

TEST(SolutionReader, MisuseGetsTheErrorTexts) {
  CSolutionReader reader;
  EXPECT_EQ(reader.GetProjectPath(0), "ERROR:The Solution File has not been Parsed");
  reader.ParseListFile(kSidecar, "A\\A.csproj\n");
  EXPECT_EQ(reader.GetProjectCount(), 1);
  const std::string beyond = "ERROR:The projNumber Index is zero based and should be less than sccNumberofProjects";
  EXPECT_EQ(reader.GetProjectPath(1), beyond);
  EXPECT_EQ(reader.GetProjectPath(-1), beyond);
}

}  // namespace
