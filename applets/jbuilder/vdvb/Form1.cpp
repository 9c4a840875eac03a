#include "Form1.h"

#include <cstring>
#include <optional>
#include <vector>

#include "win/machine.h"

namespace Form1 {

namespace {

const char kProductKey[] = "Software\\Ulmora\\Vandrel\\CurrentVersion";
const char kBase[] = "Software\\Borland\\JBuilder";
// A JBuilder installation's own launchers, in the order they are preferred.
const char* const kJdks[] = {"\\jdk1.3", "\\jdk1.5", "\\jdk1.4", "\\jdk1.3.1"};

class Key {
 public:
  Key(HKEY parent, const std::string& path) {
    if (RegOpenKeyExA(parent, path.c_str(), 0, KEY_READ, &m_Key) != ERROR_SUCCESS) m_Key = nullptr;
  }
  ~Key() {
    if (m_Key) RegCloseKey(m_Key);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY get() const { return m_Key; }

 private:
  HKEY m_Key = nullptr;
};

// Two steps: the size, then the text without its terminating zero. Empty when it cannot be read.
std::string ReadString(HKEY key, const char* entry) {
  DWORD size = runQuery(key, entry);
  if (size == 0) return {};
  std::vector<char> buffer(size + 1, '\0');
  DWORD type = 0;
  if (RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size) != ERROR_SUCCESS)
    return {};
  return std::string(buffer.data(), std::strlen(buffer.data()));
}

std::string SubkeyName(HKEY key, DWORD index, DWORD longest) {
  std::vector<char> name(longest + 1, '\0');
  DWORD length = longest + 1;
  if (RegEnumKeyExA(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return {};
  return std::string(name.data(), length);
}

DWORD SubkeyCount(HKEY key, DWORD* longest = nullptr) {
  DWORD count = 0, max = 0;
  if (!key || RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &count, &max, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr) != ERROR_SUCCESS)
    return 0;
  if (longest) *longest = max;
  return count;
}

// One argument: a blank, the value in double quotes, a blank.
std::string Argument(const std::string& quoted) { return " " + quoted + " "; }

}  // namespace

DWORD runQuery(HKEY keyres, const char* entry) {
  DWORD size = 0, type = 0;
  if (RegQueryValueExA(keyres, entry, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return 0;
  return size;
}

bool Exists(const std::string& path) {
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(path.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

std::string CommandLine() {
  std::string home;
  {
    Key product(HKEY_LOCAL_MACHINE, kProductKey);
    if (product.get()) home = ReadString(product.get(), "ProductHome");
  }
  // Without a product there is no configurator to start; a folder that a command line cannot
  // carry is not passed on.
  std::optional<std::string> jar = win::quote_path(home + "\\bin\\vdjbconfig.jar");
  std::optional<std::string> quotedHome = win::quote_path(home);
  if (home.empty() || !jar || !quotedHome) return {};
  std::string args = Argument(*quotedHome);
  std::string javaw = "javaw";

  Key base(HKEY_LOCAL_MACHINE, kBase);
  DWORD longest = 0;
  const DWORD n = SubkeyCount(base.get(), &longest);
  for (DWORD b = 0; b < n; ++b) {
    const std::string name = SubkeyName(base.get(), b, longest);
    if (name.empty()) continue;
    std::string path = std::string(kBase) + "\\" + name;
    {
      Key installation(HKEY_LOCAL_MACHINE, path);
      DWORD innerLongest = 0;
      if (SubkeyCount(installation.get(), &innerLongest) > 0) {
        const std::string first = SubkeyName(installation.get(), 0, innerLongest);
        if (!first.empty()) path += "\\" + first;
      }
    }
    Key installation(HKEY_LOCAL_MACHINE, path);
    if (!installation.get() || runQuery(installation.get(), "PathName") == 0) continue;
    const std::string folder = ReadString(installation.get(), "PathName");
    std::optional<std::string> quoted = win::quote_path(folder);
    if (folder.empty() || !quoted) continue;
    args += Argument(*quoted);
    for (const char* jdk : kJdks) {
      const std::string launcher = folder + jdk + "\\bin\\javaw.exe";
      if (Exists(launcher)) {
        javaw = launcher;
        break;
      }
    }
  }
  // A launcher path with blanks is quoted so that it stays one program name.
  return win::quote_argument(javaw) + " -jar " + *jar + " " + args;
}

void Form_Load() {
  std::string line = CommandLine();
  if (line.empty()) return;
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back('\0');
  STARTUPINFOA startup;
  std::memset(&startup, 0, sizeof startup);
  startup.cb = 68;
  PROCESS_INFORMATION process;
  std::memset(&process, 0, sizeof process);
  if (CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

}  // namespace Form1
