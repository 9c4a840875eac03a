// The Office hosts: Word, Excel and PowerPoint application objects as their add-ins see them
// (documents over real files, windows, command bars, host events), and the way Office loads
// its COM add-ins from their registry entries.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "com/com.h"
#include "hostsupport/commandbars.h"
#include "office/office.h"

namespace office {

enum class App { Word, Excel, PowerPoint };
const char* app_name(App app);        // "Microsoft Word"...
const char* app_key_name(App app);    // "Word", "Excel", "PowerPoint"
std::optional<App> app_from_text(const std::string& text);  // "word", "excel", "powerpoint"

// Word's folders: where AddIns.Add looks a bare template name up, and the start-up folder whose
// templates Word loads, installed, when it starts.
inline constexpr const char* kWordTemplateFolder = "C:\\Program Files\\Microsoft Office\\Templates";
inline constexpr const char* kWordStartupFolder = "C:\\Program Files\\Microsoft Office\\Office\\STARTUP";

class Application;
class Document;
class Control;
class CommandBar;

// A popup that a template carries: its bar, caption, tag and buttons (caption, tag).
struct TemplatePopup {
  std::string bar;
  std::string caption;
  std::string tag;
  std::vector<std::pair<std::string, std::string>> buttons;
};
// A template file: one line "popup<TAB>bar<TAB>caption<TAB>tag" per popup, then one line
// "button<TAB>caption<TAB>tag" per button of it. Empty lines and lines starting with ';' are
// skipped; any other line is an error naming its number.
struct TemplateParse {
  std::vector<TemplatePopup> popups;
  std::string error;  // empty when the file was read
};
TemplateParse parse_template(const std::string& text);
std::string write_template(const std::vector<TemplatePopup>& popups);

// A loaded COM add-in.
struct LoadedAddin {
  std::string progid;
  com::Dispatch object;     // the add-in class
  com::Ptr<IDispatch> instance;  // the COMAddIn object given as AddInInst
};

class Host {
 public:
  explicit Host(App app);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  App app() const { return app_; }
  Application& application() { return *application_; }
  IDispatch* application_dispatch() const;

  // Start-up as Office does it: every add-in registered under the host's Addins key with load
  // behaviour 3 is created by its ProgID and connected (ConnectMode ext_cm_Startup); then
  // OnStartupComplete. In Word, the templates of the start-up folder are loaded first.
  void start();
  // An add-in loaded by the user while the host runs (ConnectMode ext_cm_AfterStartup).
  bool load_addin(const std::string& progid);
  bool unload_addin(const std::string& progid);
  // OnBeginShutdown and OnDisconnection of every add-in, then the host's objects let go of
  // every event sink.
  void quit();

  // Documents as a user opens and closes them (events as the host raises them).
  com::Ptr<Document> open(const std::string& path);  // null: refused (see last_error)
  com::Ptr<Document> add_new();
  bool close_active();
  bool save_active();
  // Clicks the control with this caption (with or without its accelerator '&') in any popup of
  // the main menu bar; false when there is none, or it is disabled or hidden.
  bool click(const std::string& caption);

  // What went wrong last, as the host shows it to the user.
  const std::string& last_error() const { return last_error_; }
  // Failures that add-ins gave back from notifications and events, in order.
  const std::vector<std::string>& addin_errors() const { return addin_errors_; }
  void report_addin_error(const std::string& where, const com::Error& e);
  const std::vector<LoadedAddin>& addins() const { return addins_; }

 private:
  bool connect(const std::string& progid, ConnectMode mode);
  App app_;
  com::Ptr<Application> application_;
  std::vector<LoadedAddin> addins_;
  std::string last_error_;
  std::vector<std::string> addin_errors_;
};

// ---- The object model, for the host program and the tests. ----

class Window : public com::DispatchImpl<> {
 public:
  Window(Application& app, Document& doc);
  const std::string& caption() const { return caption_; }
  Document* document() const { return doc_; }
  void detach() { doc_ = nullptr; }

 private:
  std::string caption_;
  Document* doc_;
};

class Document : public com::DispatchImpl<> {
 public:
  Document(Application& app, std::string path_or_name, bool is_new);
  const std::string& full_name() const { return full_name_; }
  std::string name() const;
  std::string folder() const;
  bool is_new() const { return is_new_; }
  const std::string& content() const { return content_; }
  void edit(const std::string& text);  // as the user types
  bool dirty() const { return dirty_; }
  Window& window() { return *window_; }
  int revisions() const { return revisions_; }
  void set_revisions(int n) { revisions_ = n; }
  bool track_revisions() const { return track_; }

  void Save();                               // raises the host's failure
  void SaveAs(const std::string& windows_path);
  void Close();                              // raises the host's failure; fires the events

 private:
  void write_to(const std::string& windows_path);
  Application& app_;
  std::string full_name_;
  bool is_new_;
  std::string content_;
  bool dirty_ = false;
  int revisions_ = 0;
  bool track_ = false;
  com::Ptr<Window> window_;
};

// The command bars' classes, as the hosts' shared model builds them.
struct OfficeBars {
  using Owner = Application;
  using Control = office::Control;
  using Bar = office::CommandBar;
  using ControlBase = com::DispatchImpl<IDispatch, IConnectionPointContainer>;
  using OwnerRef = com::Ptr<Application>;  // a collection keeps the application alive
  static OwnerRef ref(Application& app);
  static hostsupport::BarErrors errors(const Application& app);
};

class Control : public hostsupport::BarControl<OfficeBars> {
 public:
  Control(Application& app, CommandBar* parent, int type);
  ~Control() override;
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** e) override;
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** cp) override { return points_.find(iid, cp); }

  std::string on_action;
  std::string owner;          // Word: the template whose customization it is ("" for Normal)
  // The user's click: the Click event with CancelDefault.
  std::optional<com::Error> click();
  void disconnect_all();
  void deleted() { disconnect_all(); }

 private:
  com::ConnectionPoints points_;
};

class CommandBar : public hostsupport::BarModel<OfficeBars> {
 public:
  CommandBar(Application& app, std::string name);
  com::Ptr<Control> add(int type, int before);  // before: 1-based; 0 at the end
  Control* find_tag(const std::string& tag, bool recursive) const;
};

// A Word template: its file, whether it is installed, and the customizations it carries.
class Template : public com::DispatchImpl<> {
 public:
  Template(Application& app, std::string full_name);
  const std::string& full_name() const { return full_name_; }
  std::string name() const;
  bool saved = true;
  bool installed = false;
  std::vector<com::Ptr<Control>> carried;  // its controls while it is not installed

 private:
  std::string full_name_;
};

class Application : public com::DispatchImpl<IDispatch, IConnectionPointContainer> {
 public:
  Application(Host& host, App app);
  ~Application() override;
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** e) override;
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** cp) override { return points_.find(iid, cp); }

  Host& host() { return host_; }
  App app() const { return app_; }
  std::vector<com::Ptr<Document>>& documents() { return documents_; }
  Document* active() const { return active_; }
  void activate(Document* doc);  // WindowActivate
  std::vector<com::Ptr<CommandBar>>& bars() { return bars_; }
  CommandBar* bar(const std::string& name) const;
  std::vector<com::Ptr<Template>>& templates() { return templates_; }
  Template* customization_context() const { return context_; }
  int cursor() const { return cursor_; }
  // Window captions are refused (error 450) while this is set, as some hosts refuse them.
  bool refuse_captions = false;

  // Raises an application event to the add-ins' sinks; a sink's failure is reported.
  void fire(const char* event, std::initializer_list<com::Variant> args);
  com::Ptr<Document> open_document(const std::string& path);  // raises the host's failure
  com::Ptr<Document> new_document();
  void remove_document(Document* doc);
  // Installs (loads its carried controls onto the bars) or uninstalls a template.
  void install(Template& t, bool on);
  Template* load_template(const std::string& windows_path);  // raises when it cannot be read
  void disconnect_all();
  [[noreturn]] void raise(int number, const std::string& description) const;
  std::string next_new_name();

 private:
  Host& host_;
  App app_;
  com::ConnectionPoints points_;
  std::vector<com::Ptr<Document>> documents_;
  Document* active_ = nullptr;
  std::vector<com::Ptr<CommandBar>> bars_;
  std::vector<com::Ptr<Template>> templates_;
  Template* context_ = nullptr;
  int cursor_ = 0;
  int system_cursor_ = wdCursorNormal;
  int new_count_ = 0;
};

}  // namespace office
