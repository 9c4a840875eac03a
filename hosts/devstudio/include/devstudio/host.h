// Developer Studio's application object as its add-ins use it: add-in info, commands and toolbar
// buttons, the debugger, the active project, document and configuration, Tools-menu commands,
// application and debugger events, and EnableModeless. The IDE loads an add-in by its ProgID.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "com/com.h"
#include "devstudio/ide.h"

namespace devstudio {

// A simple object of the IDE that carries a name (a project, a document, a configuration).
class NamedObject : public com::DispatchImpl<> {
 public:
  NamedObject(const IID& iid, std::string property, std::string value);
};

class Debugger : public com::DispatchImpl<IDispatch, IConnectionPointContainer> {
 public:
  Debugger();
  ~Debugger() override { points_.clear_all(); }
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** e) override {
    if (e) *e = nullptr;
    return E_NOTIMPL;
  }
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** cp) override { return points_.find(iid, cp); }
  size_t sinks() const { return points_.point(IDebuggerEvents::iid)->count(); }

 private:
  com::ConnectionPoints points_{this};
};

struct AddedCommand {
  std::string name;  // before the first line feed of the text
  std::string text;  // the whole command text
  std::string method;
  long glyph = 0;
};

class Application : public com::DispatchImpl<IApplication, IConnectionPointContainer> {
 public:
  Application();
  ~Application() override;
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** e) override {
    if (e) *e = nullptr;
    return E_NOTIMPL;
  }
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** cp) override { return points_.find(iid, cp); }

  // Loads the add-in by ProgID and connects it; false (with the reason) when it is not loaded
  // or it refused the connection.
  bool load_addin(const std::string& progid, bool first_time, std::string& error);
  // Disconnects the add-in and lets go of everything it handed over.
  void unload_addin();
  // The user chooses a command: the IDE calls its method on the commands object by name.
  HRESULT run_command(const std::string& name);
  // Raises an application event on the advised sinks (arguments as the event takes them).
  void fire(const std::string& event, std::initializer_list<com::Variant> args = {});

  // What the IDE shows and knows.
  std::optional<std::string> active_project, active_document, active_configuration;
  bool fail_active_document = false;  // the IDE cannot report its active document
  bool has_debugger = true;
  bool refuse_commands = false;       // AddCommand answers false
  std::vector<AddedCommand> commands;
  std::vector<std::string> toolbar;   // the command names of the buttons, in order
  std::vector<bool> modeless_calls;   // every EnableModeless, in order
  std::vector<std::string> executed;  // every ExecuteCommand
  long addin_info_calls = 0;
  bool toolbar_pictures = false;      // both bitmaps of SetAddInInfo found in its module
  size_t application_sinks() const { return points_.point(IApplicationEvents::iid)->count(); }
  size_t debugger_sinks() const { return debugger_ ? debugger_->sinks() : 0; }
  bool holds_commands_object() const { return static_cast<bool>(commands_object_); }

 private:
  com::ConnectionPoints points_{this};
  com::Ptr<Debugger> debugger_;
  com::Ptr<IDSAddIn> addin_;
  com::Ptr<IDispatch> commands_object_;  // handed over by SetAddInInfo
  long cookie_ = 1;

 public:
  // The IDE's own settings, below HKEY_CURRENT_USER.
  static constexpr const char* kDefaultRoot = "Software\\Microsoft\\DevStudio\\6.0";
  std::string registry_root = kDefaultRoot;
};

// Runs Tools-menu entry "UserTool<n>" as the IDE does: the program of value PathName#<n-1> of
// the IDE's Tools key (under `root`, below HKEY_CURRENT_USER), started with the IDE's
// environment. False with the reason when there is no such entry or it cannot be started.
// The Win32 platform's include and library folders of the IDE's build settings.
bool set_directories(const std::string& root, const std::string& include, const std::string& lib, std::string& error);

// Adds a Tools-menu entry for the program; its number (from 1), or 0 with the reason.
int add_user_tool(const std::string& root, const std::string& program, std::string& error);

bool run_user_tool(const std::string& root, const std::string& command, std::string& error);

}  // namespace devstudio
