// vandsetup: makes an installation of the product in the machine root (VD_MACHINE_ROOT) and the
// repositories, views and files that a test or the demonstration asks for.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vdstore/installation.h"
#include "vdstore/store.h"
#include "win/machine.h"
#include "win/winmodule.h"

namespace {

const char* kUsage =
    "usage: vandsetup <command> [arguments]\n"
    "  install [-home <path>] [-help-launcher <host file>]   (the tools built beside vandsetup go to <home>\\bin)\n"
    "  mkvob <tag> [-replicas <a,b,...> [-local <replica>]] [-c <comment>]\n"
    "  mkview -dynamic <tag> [-vobs <a,b,...>]\n"
    "  mkview -snapshot <tag> <folder> [-vobs <a,b,...>]\n"
    "  add <vob>\\<path> [-content <text> | -from <host file>] [-c <comment>]\n"
    "  add <vob>[\\<folder>] -files <n> [-size <bytes>]       n files file00001.c ...\n"
    "  checkout <path> [-unreserved] [-nmaster] [-c <comment>]\n"
    "  checkin <path> [-identical] [-keep] [-ptime] [-c <comment>]\n"
    "  uncheckout <path> [-keep]\n"
    "  mkelem <path> [-directory] [-c <comment>]\n"
    "  mkattype <path in vob> <name> [-c <comment>]\n"
    "  mkattr <path> <name> <value> [-rep] [-version]\n"
    "  setmaster <path> <branch> <replica>\n"
    "  update <path>\n"
    "  describe <path>\n"
    "  mkproject <name> [-ravelle] [-types <a,b,...>]       WKF project (bound to Ravelle: its record types)\n"
    "  mkstream <name> <project>\n"
    "  attach <view tag> <stream>                           the view works in the stream\n"
    "  mkactivity <stream> <title> [-name <n>] [-owner <user>] [-obsolete] [-master <replica>] [-record <id>]\n"
    "  mkrecord <project> <type> <headline> [-closed]       a Ravelle record; prints its id\n"
    "  setactivity <view tag> <activity>                    the view's current activity (\"\": none)\n"
    "  wkf                                                  lists the WKF model\n"
    "  help\n";

// What each command takes: its plain arguments and its options.
struct Shape {
  const char* command;
  size_t arguments;
  const char* names;  // of the arguments, for messages
  std::vector<const char*> options;
};

const Shape kShapes[] = {
    {"install", 0, "", {"-home", "-help-launcher"}},
    {"mkvob", 1, "<tag>", {"-replicas", "-local", "-c"}},
    {"mkview", 1, "<tag>", {"-dynamic", "-snapshot", "-vobs"}},  // -snapshot adds <folder>
    {"add", 1, "<vob>\\<path>", {"-content", "-from", "-c", "-files", "-size"}},
    {"checkout", 1, "<path>", {"-unreserved", "-nmaster", "-c"}},
    {"checkin", 1, "<path>", {"-identical", "-keep", "-ptime", "-c"}},
    {"uncheckout", 1, "<path>", {"-keep"}},
    {"mkelem", 1, "<path>", {"-directory", "-c"}},
    {"mkattype", 2, "<path in vob> <name>", {"-c"}},
    {"mkattr", 3, "<path> <name> <value>", {"-rep", "-version"}},
    {"setmaster", 3, "<path> <branch> <replica>", {}},
    {"update", 1, "<path>", {}},
    {"describe", 1, "<path>", {}},
    {"mkproject", 1, "<name>", {"-ravelle", "-types"}},
    {"mkstream", 2, "<name> <project>", {}},
    {"attach", 2, "<view tag> <stream>", {}},
    {"mkactivity", 2, "<stream> <title>", {"-name", "-owner", "-obsolete", "-master", "-record"}},
    {"mkrecord", 3, "<project> <type> <headline>", {"-closed"}},
    {"setactivity", 2, "<view tag> <activity>", {}},
    {"wkf", 0, "", {}},
};

const Shape* find_shape(const std::string& command) {
  for (const Shape& s : kShapes)
    if (command == s.command) return &s;
  return nullptr;
}

struct Args {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> options;  // name -> value ("" for a switch)
  bool has(const std::string& name) const {
    for (const auto& o : options)
      if (o.first == name) return true;
    return false;
  }
  std::string get(const std::string& name, const std::string& fallback = {}) const {
    for (const auto& o : options)
      if (o.first == name) return o.second;
    return fallback;
  }
};

// Options that take a value; the others are switches.
bool takes_value(const std::string& name) {
  for (const char* n : {"-home", "-help-launcher", "-replicas", "-local", "-c", "-vobs", "-content", "-from", "-files",
                        "-size", "-types", "-name", "-owner", "-master", "-record"})
    if (name == n) return true;
  return false;
}

bool parse(int argc, char** argv, Args& args) {
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a.size() > 1 && a[0] == '-') {
      if (a.rfind("--", 0) == 0) a.erase(0, 1);
      if (takes_value(a)) {
        if (i + 1 >= argc) {
          std::fprintf(stderr, "vandsetup: %s needs a value\n", a.c_str());
          return false;
        }
        args.options.emplace_back(a, argv[++i]);
      } else {
        args.options.emplace_back(a, "");
      }
    } else {
      args.positional.push_back(a);
    }
  }
  return true;
}

std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i <= text.size()) {
    size_t j = text.find(',', i);
    if (j == std::string::npos) j = text.size();
    if (j > i) out.push_back(text.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

int report(const vdstore::Status& s) {
  if (s.ok()) return 0;
  std::fprintf(stderr, "vandsetup: %s\n", s.message().c_str());
  return 1;
}

bool read_host(const std::string& path, std::string& content) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) content.append(buf, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// The automation component registers itself, from the product's bin folder when it is there,
// else from beside the platform's libraries. A build without it installs without it.
int register_automation(const std::string& home) {
  constexpr HRESULT E_UNEXPECTED_HR = static_cast<HRESULT>(0x8000FFFFu);
  HMODULE module = LoadLibraryA((home + "\\bin\\libvdautomation.so").c_str());
  if (!module) module = LoadLibraryA("vdautomation.dll");
  if (!module) {
    std::fprintf(stderr, "vandsetup: warning: the automation component was not found (error %lu); not registered\n",
                 static_cast<unsigned long>(GetLastError()));
    return 0;
  }
  FARPROC proc = GetProcAddress(module, "DllRegisterServer");
  HRESULT hr = proc ? reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void (*)()>(proc))() : E_UNEXPECTED_HR;
  FreeLibrary(module);
  if (hr < 0) {
    std::fprintf(stderr, "vandsetup: cannot register the automation component (0x%08X)\n", static_cast<unsigned>(hr));
    return 1;
  }
  return 0;
}

// The product's programs that the installation takes from the folder vandsetup was built in.
const char* const kInstalledPrograms[] = {"vandtool",       "vanddlg",    "vandexplorer", "vandhistory",
                                          "vanddescribe",   "vandvtree",  "vandfindco",   "vandviewupdate",
                                          "vandmrgman",     "vandviewtool", "vbuild"};
// Built as this program; installed as the product home's doc\help_start.topic.bat.
const char* kHelpLauncherProgram = "vandhelp";

std::string own_folder() {
  std::vector<char> buf(4096);
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  std::string exe(buf.data(), static_cast<size_t>(n));
  return exe.substr(0, exe.rfind('/'));
}

bool is_file(const std::string& host) { return ::access(host.c_str(), F_OK) == 0; }

// Links each built program into <home>\bin (replacing an older link at once, never leaving the
// name missing); a program not built is left out.
bool link_programs(const std::string& home) {
  const std::string from = own_folder();
  const std::string bin = win::to_host_path(home + "\\" + vdstore::kBinFolder);
  if (from.empty() || bin.empty()) {
    std::fprintf(stderr, "vandsetup: cannot find the folder of the built programs or of %s\\bin\n", home.c_str());
    return false;
  }
  for (const char* name : kInstalledPrograms) {
    const std::string src = from + "/" + name;
    if (!is_file(src)) continue;
    const std::string dst = bin + "/" + name;
    const std::string tmp = dst + ".new" + std::to_string(::getpid());
    ::unlink(tmp.c_str());
    if (::symlink(src.c_str(), tmp.c_str()) != 0 || ::rename(tmp.c_str(), dst.c_str()) != 0) {
      std::fprintf(stderr, "vandsetup: cannot install %s in %s: %s\n", name, bin.c_str(), std::strerror(errno));
      ::unlink(tmp.c_str());
      return false;
    }
  }
  return true;
}

int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// What was wrong, then the usage.
int usage_error(const std::string& what) {
  std::fprintf(stderr, "vandsetup: %s\n", what.c_str());
  return usage();
}

// The arguments against the command's shape; the reason when they do not fit.
std::string misfit(const Shape& shape, const Args& a) {
  for (const auto& o : a.options) {
    bool known = false;
    for (const char* name : shape.options) known = known || o.first == name;
    if (!known) return std::string(shape.command) + ": unknown option " + o.first;
  }
  size_t wanted = shape.arguments;
  std::string names = shape.names;
  if (std::string(shape.command) == "mkview") {
    if (a.has("-dynamic") == a.has("-snapshot")) return "mkview: give one of -dynamic and -snapshot";
    if (a.has("-snapshot")) {
      wanted = 2;
      names = "<tag> <folder>";
    }
  }
  if (a.positional.size() == wanted) return {};
  return std::string(shape.command) + " takes " + std::to_string(wanted) +
         (wanted == 1 ? " argument" : " arguments") + (names.empty() ? "" : " (" + names + ")") + ", not " +
         std::to_string(a.positional.size());
}

// What a path that is no element is instead.
std::string what_it_is(const vdstore::PathInfo& i) {
  if (!i.in_view) return "it lies in no view";
  if (i.view_root) return "it is the root folder of the view " + i.view.tag;
  if (!i.exists) return "nothing is there";
  if (i.view_private) return "it is a view-private file or folder";
  return "it lies in the view " + i.view.tag + " but in none of its repositories";
}

int run(const std::string& command, const Args& a) {
  using namespace vdstore;
  if (command == "install") {
    InstallOptions o;
    o.home = a.get("-home", kDefaultProductHome);
    o.help_launcher = a.get("-help-launcher");
    if (o.help_launcher.empty() && is_file(own_folder() + "/" + kHelpLauncherProgram))
      o.help_launcher = own_folder() + "/" + kHelpLauncherProgram;
    Result<Installation> r = Installation::create(o);
    if (!r) return report(r.status());
    if (!link_programs(r->home())) return 1;
    if (int rc = register_automation(r->home()); rc != 0) return rc;
    std::printf("installed in %s\n", r->home().c_str());
    return 0;
  }
  Result<Store> sr = Store::open_installed();
  if (!sr) return report(Status::failure(sr.kind(), sr.message() + "; run \"vandsetup install\" first"));
  Store& store = *sr;
  const auto& p = a.positional;
  auto need = [&](size_t n) { return p.size() == n; };

  if (command == "mkvob" && need(1)) {
    MakeVobOptions o;
    o.comment = a.get("-c");
    o.replicas = split_list(a.get("-replicas"));
    o.local_replica = a.get("-local");
    Result<VobInfo> r = store.make_vob(p[0], o);
    if (!r) return report(r.status());
    std::printf("created repository %s %s\n", r->tag.c_str(), r->uuid.c_str());
    return 0;
  }
  if (command == "mkview" && (a.has("-dynamic") ? need(1) : (a.has("-snapshot") && need(2)))) {
    MakeViewOptions o;
    o.kind = a.has("-snapshot") ? ViewKind::Snapshot : ViewKind::Dynamic;
    if (o.kind == ViewKind::Snapshot) o.root = p[1];
    o.vobs = split_list(a.get("-vobs"));
    Result<ViewInfo> r = store.make_view(p[0], o);
    if (!r) return report(r.status());
    std::printf("created view %s in %s\n", r->tag.c_str(), r->root.c_str());
    return 0;
  }
  if (command == "add" && need(1)) {
    std::string path = p[0];
    while (!path.empty() && (path[0] == '\\' || path[0] == '/')) path.erase(0, 1);
    size_t sep = path.find_first_of("\\/");
    std::string vob = path.substr(0, sep), rest = sep == std::string::npos ? "" : path.substr(sep + 1);
    std::vector<NewFile> files;
    if (a.has("-files")) {
      char* end_n = nullptr;
      char* end_size = nullptr;
      const std::string n_text = a.get("-files"), size_text = a.get("-size", "64");
      long n = std::strtol(n_text.c_str(), &end_n, 10);
      long size = std::strtol(size_text.c_str(), &end_size, 10);
      if (n <= 0 || *end_n) return usage_error("-files needs a number above 0, not \"" + n_text + "\"");
      if (size < 0 || *end_size) return usage_error("-size needs a number of bytes, not \"" + size_text + "\"");
      for (long i = 1; i <= n; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "file%05ld.c", i);
        std::string content = "/* " + std::string(name) + " */\n";
        while (static_cast<long>(content.size()) < size) content += "int x;\n";
        files.push_back({rest.empty() ? name : rest + "\\" + name, content});
      }
    } else {
      if (rest.empty()) return usage_error("add needs a path inside the repository: <vob>\\<path>");
      std::string content = a.get("-content");
      if (a.has("-from") && !read_host(a.get("-from"), content)) {
        std::fprintf(stderr, "vandsetup: cannot read %s\n", a.get("-from").c_str());
        return 1;
      }
      files.push_back({rest, content});
    }
    return report(store.add_files(vob, files, a.get("-c")));
  }
  if (command == "checkout" && need(1)) {
    CheckoutOptions o;
    o.comment = a.get("-c");
    o.reserved = !a.has("-unreserved");
    o.nonmastered = a.has("-nmaster");
    return report(store.checkout(p[0], o));
  }
  if (command == "checkin" && need(1)) {
    CheckinOptions o;
    o.comment = a.get("-c");
    o.identical = a.has("-identical");
    o.keep_checked_out = a.has("-keep");
    o.preserve_time = a.has("-ptime");
    return report(store.checkin(p[0], o));
  }
  if (command == "uncheckout" && need(1)) {
    UncheckoutOptions o;
    o.keep_copy = a.has("-keep");
    return report(store.uncheckout(p[0], o));
  }
  if (command == "mkelem" && need(1)) {
    return report(store.make_element(p[0], a.has("-directory") ? ElementKind::Directory : ElementKind::File, a.get("-c")));
  }
  if (command == "mkattype" && need(2)) return report(store.make_attribute_type(p[0], p[1], a.get("-c")));
  if (command == "mkattr" && need(3)) return report(store.set_attribute(p[0], p[1], p[2], a.has("-rep"), a.has("-version")));
  if (command == "setmaster" && need(3)) return report(store.set_master(p[0], p[1], p[2]));
  if (command == "update" && need(1)) {
    Result<UpdateReport> r = store.update(p[0]);
    if (!r) return report(r.status());
    for (const auto& line : r->lines) std::printf("%s\n", line.c_str());
    return 0;
  }
  if (command == "describe" && need(1)) {
    Result<PathInfo> r = store.describe(p[0]);
    if (!r) return report(r.status());
    const PathInfo& i = *r;
    if (!i.element) {
      std::fprintf(stderr, "vandsetup: %s is not an element: %s\n", p[0].c_str(), what_it_is(i).c_str());
      return 1;
    }
    std::printf("path %s\nin_view %d\nview %s\nview_root %d\nvob %s\nvob_root %d\nelement %d\nview_private %d\n"
                "version %s\nchecked_out %d\nreserved %d\nhijacked %d\nwhited_out %d\n",
                i.path.c_str(), i.in_view, i.view.tag.c_str(), i.view_root, i.vob.tag.c_str(), i.vob_root, i.element,
                i.view_private, i.element ? i.version.text().c_str() : "", i.checked_out, i.reserved, i.hijacked,
                i.whited_out);
    return 0;
  }
  if (command == "mkproject" && need(1)) {
    Result<ProjectInfo> r = store.make_project(p[0], a.has("-ravelle"), split_list(a.get("-types")));
    if (!r) return report(r.status());
    std::printf("created project %s %s\n", r->name.c_str(), r->uuid.c_str());
    return 0;
  }
  if (command == "mkstream" && need(2)) {
    Result<StreamInfo> r = store.make_stream(p[0], p[1]);
    if (!r) return report(r.status());
    std::printf("created stream %s %s\n", r->name.c_str(), r->uuid.c_str());
    return 0;
  }
  if (command == "attach" && need(2)) return report(store.attach_view(p[0], p[1]));
  if (command == "mkactivity" && need(2)) {
    MakeActivityOptions o;
    o.name = a.get("-name");
    o.owner = a.get("-owner");
    o.obsolete = a.has("-obsolete");
    o.master = a.get("-master");
    o.record = a.get("-record");
    Result<ActivityInfo> r = store.make_activity(p[0], p[1], o);
    if (!r) return report(r.status());
    std::printf("created activity %s %s\n", r->name.c_str(), r->uuid.c_str());
    return 0;
  }
  if (command == "mkrecord" && need(3)) {
    Result<RecordInfo> r = store.make_record(p[0], p[1], p[2], a.has("-closed"));
    if (!r) return report(r.status());
    std::printf("%s\n", r->id.c_str());
    return 0;
  }
  if (command == "setactivity" && need(2)) {
    Result<ViewInfo> v = store.find_view(p[0]);
    if (!v) return report(v.status());
    return report(store.set_view_activity(v->uuid, p[1]));
  }
  if (command == "wkf" && need(0)) {
    Result<WkfInfo> r = store.wkf();
    if (!r) return report(r.status());
    for (const auto& x : r->projects) std::printf("project %s ravelle %d\n", x.name.c_str(), x.ravelle);
    for (const auto& x : r->records) std::printf("record %s %s \"%s\"%s\n", x.id.c_str(), x.type.c_str(), x.headline.c_str(), x.closed ? " closed" : "");
    for (const auto& x : r->streams) std::printf("stream %s\n", x.name.c_str());
    for (const auto& x : r->activities)
      std::printf("activity %s \"%s\" owner %s%s%s%s\n", x.name.c_str(), x.title.c_str(), x.owner.c_str(),
                  x.obsolete ? " obsolete" : "", x.master.empty() ? "" : (" master " + x.master).c_str(),
                  x.record.empty() ? "" : (" record " + x.record).c_str());
    return 0;
  }
  return usage();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage_error("no command given");
  const std::string command = argv[1];
  if (command == "help" || command == "--help" || command == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const Shape* shape = find_shape(command);
  if (!shape) return usage_error("unknown command: " + command);
  Args args;
  if (!parse(argc, argv, args)) return usage();
  if (const std::string why = misfit(*shape, args); !why.empty()) return usage_error(why);
  if (const std::string problem = win::machine_root_problem(); !problem.empty()) {
    std::fprintf(stderr, "vandsetup: %s\n", problem.c_str());
    return 1;
  }
  return run(command, args);
}
