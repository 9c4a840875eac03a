// The solution reader over any bytes. The first byte picks the reader (even: the solution file,
// odd: the sidecar list); the rest is the file's content. Every project the reader counts has a
// full path below a folder, and a sidecar counts exactly its lines that name a project.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "SolutionReader.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// Lines of a sidecar that name a project: not empty once trimmed, not a comment, not "EMPTY".
int ProjectLines(std::string_view content) {
  int count = 0;
  size_t start = 0;
  while (start < content.size()) {
    size_t lf = content.find('\n', start);
    if (lf == std::string_view::npos) lf = content.size();
    std::string_view line = content.substr(start, lf - start);
    start = lf + 1;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    if (!line.empty() && line[0] != '*' && line != "EMPTY") ++count;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool sidecar = data[0] & 1;
  const std::string_view content(reinterpret_cast<const char*>(data) + 1, size - 1);
  CSolutionReader reader;
  if (sidecar)
    reader.ParseListFile("C:\\Work\\Shop\\Shop.vdscc", content);
  else
    reader.ParseSolution("C:\\Work\\Shop\\Shop.sln", content);
  const int count = reader.GetProjectCount();
  require(count >= 0);
  if (sidecar) require(count == ProjectLines(content));
  for (int i = 0; i < count; ++i) {
    const std::string path = reader.GetProjectPath(i);
    require(path.rfind("ERROR:", 0) != 0);
    require(path.find('\n') == std::string::npos);
    require(path.rfind("C:\\", 0) == 0 || path.rfind("\\\\", 0) == 0);
  }
  require(reader.GetProjectPath(count).rfind("ERROR:", 0) == 0);
  return 0;
}
