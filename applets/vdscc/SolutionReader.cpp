#include "SolutionReader.h"

#include <cstdio>
#include <memory>

#include "win/winfile.h"

namespace {

void TrimRight(std::string& text) {
  const size_t end = text.find_last_not_of(" \t\r");
  text.erase(end == std::string::npos ? 0 : end + 1);
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

size_t LastSeparator(std::string_view path) { return path.find_last_of("\\/"); }

// The folder of a path: up to its last separator, which is dropped.
std::string FolderOf(const std::string& path) {
  const size_t sep = LastSeparator(path);
  return sep == std::string::npos ? std::string() : path.substr(0, sep);
}

// One level up; a folder without a separator (a drive root) stays where it is.
void FolderUp(std::string& folder) {
  const size_t sep = LastSeparator(folder);
  if (sep != std::string::npos) folder.erase(sep);
}

bool ReadWhole(const std::string& path, std::string& content) {
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file(win::open_file(path.c_str(), "rb"));
  if (!file) return false;
  content.clear();
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) content.append(buffer, got);
  return !std::ferror(file.get());
}

}  // namespace

bool CSolutionReader::ReadListFile(const std::string& path) {
  m_Count = 0;
  if (path.empty()) return false;
  std::string content;
  if (!ReadWhole(path, content)) {
    m_Path = path;
    m_ProjectPaths.clear();
    m_ListEntries.clear();
    return false;
  }
  ParseListFile(path, content);
  return true;
}

void CSolutionReader::ParseListFile(const std::string& path, std::string_view content) {
  m_Path = path;
  m_ProjectPaths.clear();
  m_ListEntries.clear();
  m_Count = 0;
  size_t start = 0;
  while (start < content.size()) {
    // A last line without its line feed counts like any other.
    size_t lf = content.find('\n', start);
    if (lf == std::string_view::npos) lf = content.size();
    std::string line(content.substr(start, lf - start));
    start = lf + 1;
    TrimRight(line);
    // An empty line would name the sidecar's own folder.
    if (line.empty() || line[0] == '*' || line == "EMPTY") continue;
    m_ListEntries.push_back(line);
  }
  m_Count = static_cast<int>(m_ListEntries.size());
  m_Parsed = 1;
  for (const std::string& entry : m_ListEntries) m_ProjectPaths.push_back(ResolvePath(m_Path, entry));
}

std::string CSolutionReader::ResolvePath(const std::string& basePath, std::string entry) {
  std::string folder = FolderOf(basePath);
  if (StartsWith(entry, ".\\"))
    entry.erase(0, 2);
  else if (StartsWith(entry, "..\\"))
    entry.erase(0, 3);  // the first level names the sidecar's own folder
  while (StartsWith(entry, "..\\")) {
    entry.erase(0, 3);
    FolderUp(folder);
  }
  return folder + "\\" + entry;
}

bool CSolutionReader::ReadSolution(const std::string& path) {
  m_Path = path;
  if (path.empty()) return false;
  m_ProjectPaths.clear();
  m_ListEntries.clear();
  std::string content;
  if (!ReadWhole(path, content)) return false;
  ParseSolution(path, content);
  return true;
}

void CSolutionReader::ParseSolution(const std::string& path, std::string_view content) {
  m_Path = path;
  m_ProjectPaths.clear();
  m_ListEntries.clear();
  m_LocalPaths.clear();
  m_UniqueNames.clear();
  m_Count = 0;
  int declared = 0;

  auto endLine = [&](std::string& line) {
    const size_t eq = line.find("= ");
    // A line without "= " has no value.
    std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 2);
    TrimRight(value);
    if (line.find("SccNumberOfProjects") != std::string::npos) {
      declared = 0;
      for (size_t i = 0; i < value.size() && i < 4 && value[i] >= '0' && value[i] <= '9'; ++i)
        declared = declared * 10 + (value[i] - '0');
    } else if (line.find("SccProjectUniqueName") != std::string::npos) {
      m_UniqueNames.push_back(value);
    } else if (line.find("SccLocalPath") != std::string::npos) {
      m_LocalPaths.push_back(value);
    }
    line.clear();
  };

  std::string line;
  bool escape = false;
  for (size_t i = 0; i < content.size(); ++i) {
    const char c = content[i];
    if (escape) {
      escape = false;
      if (c == '\\') {
        line += '\\';
        continue;
      }
      if (c == 'u') {
        // A "\u" escape of four hexadecimal digits stands for one blank.
        line += ' ';
        i += 4;
        continue;
      }
      line += '\\';
    } else if (c == '\\') {
      escape = true;
      continue;
    }
    if (c == '\n')
      endLine(line);
    else
      line += c;
  }
  if (escape) line += '\\';
  if (!line.empty()) endLine(line);

  // Entry 0 is the solution itself. Only projects that have an entry are counted, so a count that
  // says more than the file holds names no made-up path.
  const int listed = static_cast<int>(std::max(m_LocalPaths.size() > 0 ? m_LocalPaths.size() - 1 : 0,
                                               m_UniqueNames.size()));
  m_Count = std::max(0, std::min(declared - 1, listed));
  m_Parsed = 1;
  auto slot = [](const std::vector<std::string>& table, size_t index) {
    return index < table.size() ? table[index] : std::string();
  };
  for (int i = 0; i < m_Count; ++i)
    m_ProjectPaths.push_back(ResolveProjectPath(slot(m_LocalPaths, i + 1), slot(m_UniqueNames, i)));
}

std::string CSolutionReader::ResolveProjectPath(std::string localPath, const std::string& uniqueName) const {
  const size_t sep = LastSeparator(uniqueName);
  const std::string leaf = sep == std::string::npos ? uniqueName : uniqueName.substr(sep + 1);
  std::string folder = FolderOf(m_Path);
  if (StartsWith(localPath, "..")) {
    if (StartsWith(uniqueName, "http"))
      localPath += "\\" + leaf;
    else
      localPath = uniqueName;
    while (StartsWith(localPath, "..\\")) {
      localPath.erase(0, 3);
      FolderUp(folder);
    }
    return folder + "\\" + localPath;
  }
  if (localPath == ".") return folder + "\\" + (StartsWith(uniqueName, "http:") ? leaf : uniqueName);
  if (StartsWith(localPath, "\\\\")) return localPath + "\\" + leaf;
  return folder + "\\" + localPath + "\\" + leaf;
}

int CSolutionReader::GetProjectCount() const { return m_Parsed ? m_Count : -1; }

std::string CSolutionReader::GetProjectPath(int index) const {
  if (!m_Parsed) return "ERROR:The Solution File has not been Parsed";
  if (index < 0 || index >= m_Count)
    return "ERROR:The projNumber Index is zero based and should be less than sccNumberofProjects";
  return m_ProjectPaths[static_cast<size_t>(index)];
}
