// The host: loading COM add-ins from the registry as Office does, and what its user does.
#include <cstdio>

#include "hostsupport/hostsupport.h"
#include "office/host.h"
#include "win/machine.h"
#include "win/winfile.h"
#include "win/winreg.h"

namespace office {

const char* app_name(App app) {
  switch (app) {
    case App::Word: return "Microsoft Word";
    case App::Excel: return "Microsoft Excel";
    case App::PowerPoint: return "Microsoft PowerPoint";
  }
  return "";
}

const char* app_key_name(App app) {
  switch (app) {
    case App::Word: return "Word";
    case App::Excel: return "Excel";
    case App::PowerPoint: return "PowerPoint";
  }
  return "";
}

std::optional<App> app_from_text(const std::string& text) {
  for (App a : {App::Word, App::Excel, App::PowerPoint})
    if (win::iequals(text, app_key_name(a))) return a;
  return std::nullopt;
}

namespace {

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return fields;
}

// The COMAddIn object that an add-in receives as AddInInst.
class ComAddIn : public com::DispatchImpl<> {
 public:
  ComAddIn(std::string progid, std::string description) : progid_(std::move(progid)), description_(std::move(description)) {
    property("ProgId", [this](com::Args&) { return com::Variant(progid_); });
    property("Description", [this](com::Args&) { return com::Variant(description_); });
    property("Connect", [this](com::Args&) { return com::Variant(connected); });
    property("Guid", [this](com::Args&) {
      CLSID clsid{};
      std::u16string p = win::utf8_to_utf16(progid_);
      OLECHAR text[40] = {};
      if (SUCCEEDED(CLSIDFromProgID(p.c_str(), &clsid))) StringFromGUID2(clsid, text, 40);
      return com::Variant(win::utf16_to_utf8(std::u16string_view(text)));
    });
  }
  bool connected = true;

 private:
  std::string progid_, description_;
};

std::string read_string(HKEY key, const char* name) {
  char buffer[1024] = {};
  DWORD size = sizeof buffer - 1, type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) != ERROR_SUCCESS || type != REG_SZ)
    return {};
  return std::string(buffer);
}

}  // namespace

TemplateParse parse_template(const std::string& text) {
  TemplateParse result;
  size_t start = 0;
  int number = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? text.size() + 1 : end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    auto fields = split_tabs(line);
    if (fields[0] == "popup" && fields.size() == 4 && !fields[1].empty()) {
      result.popups.push_back({fields[1], fields[2], fields[3], {}});
    } else if (fields[0] == "button" && fields.size() == 3 && !result.popups.empty()) {
      result.popups.back().buttons.emplace_back(fields[1], fields[2]);
    } else {
      result.popups.clear();
      result.error = "line " + std::to_string(number) + " is not understood";
      return result;
    }
  }
  return result;
}

std::string write_template(const std::vector<TemplatePopup>& popups) {
  std::string out;
  for (const auto& p : popups) {
    out += "popup\t" + p.bar + "\t" + p.caption + "\t" + p.tag + "\r\n";
    for (const auto& [caption, tag] : p.buttons) out += "button\t" + caption + "\t" + tag + "\r\n";
  }
  return out;
}

Host::Host(App app) : app_(app), application_(com::make<Application>(*this, app)) {}

Host::~Host() { quit(); }

IDispatch* Host::application_dispatch() const { return application_.get(); }

void Host::report_addin_error(const std::string& where, const com::Error& e) {
  addin_errors_.push_back(hostsupport::addin_error_text(where, e));
}

void Host::start() {
  if (app_ == App::Word) {
    WIN32_FIND_DATAA found{};
    const std::string pattern = std::string(kWordStartupFolder) + "\\*.dot";
    HANDLE h = FindFirstFileA(pattern.c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        try {
          Template* t = application_->load_template(std::string(kWordStartupFolder) + "\\" + found.cFileName);
          application_->install(*t, true);
        } catch (const com::Error& e) {
          last_error_ = e.description();
        }
      } while (FindNextFileA(h, &found));
      FindClose(h);
    }
  }
  const std::string key = std::string("Software\\Microsoft\\Office\\") + app_key_name(app_) + "\\Addins";
  const std::vector<std::string> progids = hostsupport::addins_to_load(HKEY_CURRENT_USER, key, 3);
  for (const std::string& progid : progids) connect(progid, ext_cm_Startup);
  for (auto& a : addins_) {
    try {
      a.object.call("OnStartupComplete", {com::Variant::missing()});
    } catch (const com::Error& e) {
      report_addin_error(a.progid + " OnStartupComplete", e);
    }
  }
}

bool Host::connect(const std::string& progid, ConnectMode mode) {
  for (auto& a : addins_)
    if (win::iequals(a.progid, progid)) return true;
  LoadedAddin loaded;
  loaded.progid = progid;
  try {
    loaded.object = com::Dispatch::create(progid);
  } catch (const com::Error& e) {
    report_addin_error(progid + " load", e);
    last_error_ = "The add-in " + progid + " could not be loaded: " + e.description();
    return false;
  }
  std::string description = progid;
  {
    const std::string key = std::string("Software\\Microsoft\\Office\\") + app_key_name(app_) + "\\Addins\\" + progid;
    HKEY entry = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &entry) == ERROR_SUCCESS) {
      std::string d = read_string(entry, "Description");
      if (!d.empty()) description = d;
      RegCloseKey(entry);
    }
  }
  auto instance = com::make<ComAddIn>(progid, description);
  loaded.instance = com::Ptr<IDispatch>(instance.get());
  addins_.push_back(loaded);
  try {
    loaded.object.call("OnConnection", {com::Variant(application_dispatch()), static_cast<int32_t>(mode),
                                        com::Variant(loaded.instance.get()), com::Variant::missing()});
  } catch (const com::Error& e) {
    report_addin_error(progid + " OnConnection", e);
  }
  return true;
}

bool Host::load_addin(const std::string& progid) { return connect(progid, ext_cm_AfterStartup); }

bool Host::unload_addin(const std::string& progid) {
  for (auto it = addins_.begin(); it != addins_.end(); ++it) {
    if (!win::iequals(it->progid, progid)) continue;
    try {
      it->object.call("OnDisconnection", {static_cast<int32_t>(ext_dm_UserClosed), com::Variant::missing()});
    } catch (const com::Error& e) {
      report_addin_error(progid + " OnDisconnection", e);
    }
    addins_.erase(it);
    return true;
  }
  return false;
}

void Host::quit() {
  for (auto& a : addins_) {
    try {
      a.object.call("OnBeginShutdown", {com::Variant::missing()});
    } catch (const com::Error& e) {
      report_addin_error(a.progid + " OnBeginShutdown", e);
    }
    try {
      a.object.call("OnDisconnection", {static_cast<int32_t>(ext_dm_HostShutdown), com::Variant::missing()});
    } catch (const com::Error& e) {
      report_addin_error(a.progid + " OnDisconnection", e);
    }
  }
  addins_.clear();
  if (application_) application_->disconnect_all();
}

com::Ptr<Document> Host::open(const std::string& path) {
  try {
    return application_->open_document(path);
  } catch (const com::Error& e) {
    last_error_ = e.description();
    return {};
  }
}

com::Ptr<Document> Host::add_new() { return application_->new_document(); }

bool Host::close_active() {
  Document* doc = application_->active();
  if (!doc) {
    last_error_ = "No document is open.";
    return false;
  }
  try {
    doc->Close();
    return true;
  } catch (const com::Error& e) {
    last_error_ = e.description();
    return false;
  }
}

bool Host::save_active() {
  Document* doc = application_->active();
  if (!doc) {
    last_error_ = "No document is open.";
    return false;
  }
  try {
    doc->Save();
    return true;
  } catch (const com::Error& e) {
    last_error_ = e.description();
    return false;
  }
}

bool Host::click(const std::string& caption) {
  Control* found = nullptr;
  bool available = false;
  for (auto& b : application_->bars()) {
    for (auto& menu : b->controls()) {
      if (!menu->sub_bar() || !menu->visible) continue;
      found = menu->sub_bar()->find_caption(caption, true);
      if (!found) continue;
      available = found->enabled && found->visible && menu->enabled;
      break;
    }
    if (found) break;
  }
  return hostsupport::user_click(found, available, caption, last_error_,
                                 [this](const std::string& where, const com::Error& e) { report_addin_error(where, e); });
}

}  // namespace office
