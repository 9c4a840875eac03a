// The Visual Basic 6 IDE (VBE) and the Visual Studio 6 shared environment (DTE) as their add-ins
// see them: command bars with per-control click events, the environment's selection events,
// projects with their kinds, the selected component and the active document, and the way each
// host loads its add-ins from the registry through COM activation.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "com/com.h"
#include "hostsupport/commandbars.h"

namespace vbide {

// The extensibility objects' interfaces, the environment's events object, and the event
// interfaces that sinks advise on.
inline constexpr IID IID_VBE = {0x0002E100, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_DTE = {0xB65AD802, 0xABAF, 0x11D0, {0xBB, 0x8B, 0x00, 0xA0, 0xC9, 0x0F, 0x27, 0x44}};
inline constexpr IID IID_DTEEvents = {0x987FB891, 0xF96D, 0x11D0, {0xBB, 0xBB, 0x00, 0xA0, 0xC9, 0x0F, 0x27, 0x44}};
inline constexpr IID IID_CommandBarControlEvents = {0x0002E131, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_SelectionEvents = {0x987FB894, 0xF96D, 0x11D0, {0xBB, 0xBB, 0x00, 0xA0, 0xC9, 0x0F, 0x27, 0x44}};

// The environment's project and item kinds.
inline constexpr const char* kJavaProjectKind = "{DD370E44-C26E-11D0-BB94-00A0C90F2744}";
inline constexpr const char* kJavaItemKind = "{66355F20-A65B-11D0-BFB5-00A0C91EBFA0}";
inline constexpr const char* kFileItemKind = "{6BB5F8EE-4483-11D3-8BCF-00C04F8EC28C}";

// Where each host finds its add-ins: the environment under HKEY_LOCAL_MACHINE, the Basic IDE
// under HKEY_CURRENT_USER; one subkey per ProgID, its "LoadBehavior" bit 0 loading it at start.
inline constexpr const char* kDteAddinsKey = "Software\\Microsoft\\VisualStudio\\6.0\\AddIns";
inline constexpr const char* kVbeAddinsKey = "Software\\Microsoft\\Visual Basic\\6.0\\Addins";

// Command-bar numbers.
enum ControlType { msoControlButton = 1, msoControlPopup = 10 };
enum BarPosition { msoBarLeft = 0, msoBarTop = 1 };

enum class Kind { VBE, DTE };
const char* kind_name(Kind kind);  // "Visual Basic", "Visual Studio"

class Ide;
class Control;
class CommandBar;
class EventSource;

// The command bars' classes, as the hosts' shared model builds them.
struct VbBars {
  using Owner = Ide;
  using Control = vbide::Control;
  using Bar = vbide::CommandBar;
  using ControlBase = com::DispatchImpl<>;
  using OwnerRef = Ide*;
  static OwnerRef ref(Ide& ide) { return &ide; }
  static hostsupport::BarErrors errors(const Ide& ide);
};

class Control : public hostsupport::BarControl<VbBars> {
 public:
  Control(Ide& ide, CommandBar* parent, int type) : BarControl(ide, parent, type) {}
  void detach();  // deleted: leaves its bar, its event sources stop
  void deleted() {}  // its bar detached it
  // The user's click: every event source of this control raises Click.
  std::optional<com::Error> click();
  std::vector<com::Ptr<EventSource>> events;
};

class CommandBar : public hostsupport::BarModel<VbBars> {
 public:
  CommandBar(Ide& ide, std::string name, bool temporary = false);
  bool temporary() const { return temporary_; }
  bool visible = false, enabled = true;
  int position = msoBarTop;
  void remove(const Control* c);
  void detach_all();

 private:
  bool temporary_;
};

// An object that raises one event interface (a control's clicks, the selection's changes).
class EventSource : public com::DispatchImpl<IDispatch, IConnectionPointContainer> {
 public:
  explicit EventSource(const IID& iid);
  ~EventSource() override;
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** e) override;
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** cp) override { return points_.find(iid, cp); }
  std::optional<com::Error> fire(std::string_view event, std::initializer_list<com::Variant> args);
  size_t sinks() const;
  void clear() { points_.clear_all(); }

 private:
  IID iid_;
  com::ConnectionPoints points_;
};

struct ProjectItem {
  std::string file;
  std::string kind;
};
struct Project {
  std::string name;
  std::string kind;
  std::vector<ProjectItem> items;
};

struct LoadedAddin {
  std::string progid;
  com::Dispatch object;
};

class Ide : public com::DispatchImpl<> {
 public:
  explicit Ide(Kind kind);
  ~Ide() override;
  Kind kind() const { return kind_; }

  // ---- What the user does. ----
  // Start: every add-in of the host's add-ins key with bit 0 of LoadBehavior is created by its
  // ProgID and connected.
  void start();
  bool load_addin(const std::string& progid);
  bool unload_addin(const std::string& progid);
  // Disconnects every add-in, then drops the temporary command bars.
  void quit();
  // Clicks the button with this caption (with or without its '&') on the bar named `bar`, or on
  // any visible bar and the Tools menu when `bar` is empty; popups are searched too.
  bool click(const std::string& caption, const std::string& bar = {});

  // Basic IDE: the selected component's file ("" selects none) and the IDE's last used folder.
  void select_component(const std::string& file) { component_ = file; }
  std::string last_used_path;
  // Environment: the solution's file name, projects, the selection and the active document.
  std::string solution;
  void add_project(Project p) { projects_.push_back(std::move(p)); }
  // A file of a project; its kind follows the project's (a Java project's items are Java items).
  bool add_item(const std::string& project, const std::string& file);
  bool select(const std::string& project, const std::string& file);  // file "" selects the project
  void select_none();
  void open_document(const std::string& file) { document_ = file; }
  void close_document() { document_.reset(); }

  std::vector<com::Ptr<CommandBar>>& bars() { return bars_; }
  CommandBar* bar(const std::string& name) const;
  std::vector<LoadedAddin>& addins() { return addins_; }
  const std::string& last_error() const { return last_error_; }
  const std::vector<std::string>& addin_errors() const { return addin_errors_; }
  void report_addin_error(const std::string& where, const com::Error& e);
  [[noreturn]] void raise(int number, const std::string& description) const;
  com::Ptr<EventSource> control_events(Control& c);

 private:
  bool connect(const std::string& progid, int mode);
  const Project* project(const std::string& name) const;
  void selection_changed();

  Kind kind_;
  std::vector<com::Ptr<CommandBar>> bars_;
  std::vector<LoadedAddin> addins_;
  std::string last_error_;
  std::vector<std::string> addin_errors_;
  std::optional<std::string> component_;
  std::vector<Project> projects_;
  std::string selected_project_, selected_file_;
  bool has_selection_ = false;
  std::optional<std::string> document_;
  com::Ptr<EventSource> selection_events_;
};

}  // namespace vbide
