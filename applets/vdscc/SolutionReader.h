// The projects of a solution, for the Visual Studio .NET server: read from the solution's sidecar
// list when it has one, else from the source-control section of the solution file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class CSolutionReader {
 public:
  CSolutionReader() = default;

  // True when the file could be opened and read.
  bool ReadListFile(const std::string& path);
  bool ReadSolution(const std::string& path);
  // The same reads over a file's content; `path` names the file that the entries are relative to.
  void ParseListFile(const std::string& path, std::string_view content);
  void ParseSolution(const std::string& path, std::string_view content);

  // -1 until a read succeeded.
  int GetProjectCount() const;
  // The full path of a project (index from 0), or an "ERROR:" text on misuse.
  std::string GetProjectPath(int index) const;

  // Full path of a sidecar entry, relative to the sidecar's folder.
  static std::string ResolvePath(const std::string& basePath, std::string entry);
  // Full path of a solution's project from its local path and unique name values.
  std::string ResolveProjectPath(std::string localPath, const std::string& uniqueName) const;

 private:
  std::string m_Path;
  int m_Parsed = 0;
  int m_Count = 0;
  std::vector<std::string> m_ProjectPaths;
  std::vector<std::string> m_ListEntries;
  // Values of the solution's SccLocalPath lines (entry 0 is the solution's own) and of its
  // SccProjectUniqueName lines (from entry 1: the solution has none), in file order.
  std::vector<std::string> m_LocalPaths;
  std::vector<std::string> m_UniqueNames;
};
