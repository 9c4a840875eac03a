#include "devstudio/host.h"

#include <cstdio>
#include <cstring>

#include "win/machine.h"
#include "win/winmodule.h"
#include "win/winproc.h"
#include "win/winreg.h"
#include "win/winsync.h"

namespace devstudio {

NamedObject::NamedObject(const IID& iid, std::string property, std::string value) {
  expose_as(iid);
  this->property(std::move(property), [v = std::move(value)](com::Args&) { return com::Variant(v); });
}

Debugger::Debugger() { points_.add(IDebuggerEvents::iid); }

namespace {
com::Variant object_or_empty(const std::optional<std::string>& v, const IID& iid, const char* property) {
  if (!v) return com::Variant();
  return com::Variant(com::make<NamedObject>(iid, property, *v));
}
}  // namespace

Application::Application() {
  points_.add(IApplicationEvents::iid);
  set_error_source("MSDEV.APPLICATION");
  method("SetAddInInfo", {"hInstance", "pCmdDispatch", "nBmpId1", "nBmpId2", "dwCookie"}, [this](com::Args& a) {
    ++addin_info_calls;
    commands_object_ = a.object(1);
    // The toolbar's pictures come from the module the add-in names, as the IDE loads them.
    const auto module = reinterpret_cast<HMODULE>(static_cast<intptr_t>(a.i8(0)));
    toolbar_pictures = FindResourceA(module, MAKEINTRESOURCEA(a.i4(2)), RT_BITMAP) &&
                       FindResourceA(module, MAKEINTRESOURCEA(a.i4(3)), RT_BITMAP);
    return com::Variant();
  });
  method("AddCommand", {"szCmdName", "szMethodName", "nBitmapOffset", "dwCookie"}, [this](com::Args& a) {
    if (refuse_commands) return com::Variant(false);
    AddedCommand c;
    c.text = a.str(0);
    c.name = c.text.substr(0, c.text.find('\n'));
    c.method = a.str(1);
    c.glyph = a.i4(2);
    commands.push_back(std::move(c));
    return com::Variant(true);
  });
  method("AddCommandBarButton", {"nButtonType", "szCmdName", "dwCookie"}, [this](com::Args& a) {
    if (a.i4(0) != dsGlyph) throw com::Error(E_INVALIDARG, "Only glyph buttons are made here.");
    toolbar.push_back(a.str(1));
    return com::Variant();
  });
  property("Debugger", [this](com::Args&) {
    if (!has_debugger) return com::Variant();
    if (!debugger_) debugger_ = com::make<Debugger>();
    return com::Variant(static_cast<IDispatch*>(debugger_.get()));
  });
  property("ActiveProject", [this](com::Args&) { return object_or_empty(active_project, IGenericProject::iid, "FullName"); });
  property("ActiveDocument", [this](com::Args&) {
    if (fail_active_document) throw com::Error(E_FAIL, "The active document cannot be reported.");
    return object_or_empty(active_document, IGenericDocument::iid, "FullName");
  });
  property("ActiveConfiguration",
           [this](com::Args&) { return object_or_empty(active_configuration, IConfiguration::iid, "Name"); });
  method("EnableModeless", {"bEnable"}, [this](com::Args& a) {
    modeless_calls.push_back(a.boolean(0));
    return com::Variant();
  });
  method("ExecuteCommand", {"szCommandName"}, [this](com::Args& a) {
    const std::string name = a.str(0);
    executed.push_back(name);
    std::string error;
    if (!run_user_tool(registry_root, name, error)) throw com::Error(E_FAIL, error);
    return com::Variant();
  });
}

Application::~Application() {
  unload_addin();
  points_.clear_all();
}

bool Application::load_addin(const std::string& progid, bool first_time, std::string& error) {
  unload_addin();
  CLSID clsid;
  const std::u16string wide(progid.begin(), progid.end());
  if (FAILED(CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(wide.c_str()), &clsid))) {
    error = "The add-in " + progid + " is not registered.";
    return false;
  }
  com::Ptr<IDSAddIn> addin;
  if (HRESULT hr = addin.create(clsid, nullptr, CLSCTX_INPROC_SERVER); FAILED(hr)) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
    error = "The add-in " + progid + " cannot be created (" + buf + ").";
    return false;
  }
  VARIANT_BOOL connected = VARIANT_FALSE;
  const HRESULT hr = addin->OnConnection(this, first_time ? VARIANT_TRUE : VARIANT_FALSE, cookie_, &connected);
  addin_ = addin;
  if (FAILED(hr) || connected != VARIANT_TRUE) {
    error = "The add-in " + progid + " refused the connection.";
    unload_addin();
    return false;
  }
  return true;
}

void Application::unload_addin() {
  if (!addin_) return;
  com::Ptr<IDSAddIn> addin = std::move(addin_);
  addin->OnDisconnection(VARIANT_TRUE);
  // What SetAddInInfo handed over goes with the add-in, or the two keep each other alive.
  commands_object_ = nullptr;
  commands.clear();
  ++cookie_;
}

HRESULT Application::run_command(const std::string& name) {
  for (const AddedCommand& c : commands) {
    if (c.name != name) continue;
    if (!commands_object_) return E_UNEXPECTED;
    try {
      com::Dispatch(commands_object_).call(c.method);
      return S_OK;
    } catch (const com::Error& e) {
      return e.number();
    }
  }
  return DISP_E_MEMBERNOTFOUND;
}

void Application::fire(const std::string& event, std::initializer_list<com::Variant> args) {
  points_.point(IApplicationEvents::iid)->fire(event, args);
}

namespace {
bool read_text(HKEY key, const std::string& name, std::string& out) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) return false;
  std::string buf(size, '\0');
  if (RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) != ERROR_SUCCESS)
    return false;
  buf.resize(std::min<size_t>(size, buf.size()));
  out = buf.substr(0, buf.find('\0'));
  return true;
}
}  // namespace

bool set_directories(const std::string& root, const std::string& include, const std::string& lib, std::string& error) {
  HKEY key = nullptr;
  const std::string path = root + "\\Build System\\Components\\Platforms\\Win32 (x86)\\Directories";
  LSTATUS rc = RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
  if (rc == ERROR_SUCCESS) {
    rc = RegSetValueExA(key, "Include Dirs", 0, REG_SZ, reinterpret_cast<const BYTE*>(include.c_str()),
                        static_cast<DWORD>(include.size() + 1));
    if (rc == ERROR_SUCCESS)
      rc = RegSetValueExA(key, "Library Dirs", 0, REG_SZ, reinterpret_cast<const BYTE*>(lib.c_str()),
                          static_cast<DWORD>(lib.size() + 1));
    RegCloseKey(key);
  }
  if (rc != ERROR_SUCCESS) error = "Cannot write the build directories (error " + std::to_string(rc) + ").";
  return rc == ERROR_SUCCESS;
}

int add_user_tool(const std::string& root, const std::string& program, std::string& error) {
  HKEY tools = nullptr;
  LSTATUS rc = RegCreateKeyExA(HKEY_CURRENT_USER, (root + "\\Tools").c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE,
                               nullptr, &tools, nullptr);
  if (rc != ERROR_SUCCESS) {
    error = "Cannot open the Tools key (error " + std::to_string(rc) + ").";
    return 0;
  }
  DWORD count = 0, type = 0, size = sizeof count;
  if (RegQueryValueExA(tools, "NumTools", nullptr, &type, reinterpret_cast<BYTE*>(&count), &size) != ERROR_SUCCESS ||
      type != REG_DWORD)
    count = 0;
  const std::string name = "PathName#" + std::to_string(count);
  rc = RegSetValueExA(tools, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(program.c_str()),
                      static_cast<DWORD>(program.size() + 1));
  const DWORD next = count + 1;
  if (rc == ERROR_SUCCESS) rc = RegSetValueExA(tools, "NumTools", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&next), 4);
  RegCloseKey(tools);
  if (rc != ERROR_SUCCESS) {
    error = "Cannot write the Tools key (error " + std::to_string(rc) + ").";
    return 0;
  }
  return static_cast<int>(next);
}

bool run_user_tool(const std::string& root, const std::string& command, std::string& error) {
  const char* prefix = "UserTool";
  int n = 0;
  if (command.rfind(prefix, 0) != 0 || std::sscanf(command.c_str() + std::strlen(prefix), "%d", &n) != 1 || n < 1) {
    error = "There is no command " + command + ".";
    return false;
  }
  HKEY tools = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, (root + "\\Tools").c_str(), 0, KEY_READ, &tools) != ERROR_SUCCESS) {
    error = "The Tools menu has no entries.";
    return false;
  }
  std::string program;
  const bool found = read_text(tools, "PathName#" + std::to_string(n - 1), program);
  RegCloseKey(tools);
  if (!found || program.empty()) {
    error = "The Tools menu has no entry " + std::to_string(n) + ".";
    return false;
  }
  const auto quoted = win::quote_path(program);
  if (!quoted) {
    error = "The program of Tools entry " + std::to_string(n) + " cannot be started.";
    return false;
  }
  std::string line = *quoted;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    error = "Cannot start " + program + " (error " + std::to_string(GetLastError()) + ").";
    return false;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

}  // namespace devstudio
