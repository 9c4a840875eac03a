// Helpers shared by the store's parts.
#include "common.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <ctime>

#include "vdstore/installation.h"

namespace vdstore {

namespace {
std::atomic<testing::FaultHook> g_fault_hook{nullptr};
}  // namespace

Status fail(ErrorKind kind, std::string message) { return Status::failure(kind, std::move(message)); }
Status corrupt(const std::string& host, const std::string& why) {
  return fail(ErrorKind::Corrupt, "the store file " + host + " is damaged: " + why);
}

bool to_i64(const std::string& s, int64_t& v) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
bool to_u64(std::string_view s, uint64_t& v) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
bool to_int(const std::string& s, int& v) {
  int64_t w;
  if (!to_i64(s, w) || w < -1 || w > 1000000000) return false;
  v = static_cast<int>(w);
  return true;
}

std::string name_problem(std::string_view name) {
  if (name.empty()) return "is empty";
  if (name == "." || name == "..") return "names no element";
  if (name.size() > kMaxNameBytes) return "is longer than " + std::to_string(kMaxNameBytes) + " bytes";
  size_t units = 0;  // UTF-16 code units, as Windows counts a name's length
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return "holds a control character";
    if (std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos)
      return "holds one of \\ / : * ? \" < > |";
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  }
  if (units > kMaxNameChars) return "is longer than " + std::to_string(kMaxNameChars) + " characters";
  if (!win::is_valid_utf8(name)) return "is not valid UTF-8 text";
  return {};
}

bool valid_name(const std::string& name) { return name_problem(name).empty(); }

Status check_name(const std::string& name, const std::string& what) {
  std::string why = name_problem(name);
  if (why.empty()) return {};
  return fail(ErrorKind::Invalid, what + " \"" + name + "\" " + why);
}

bool valid_type_name(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.')) return false;
  }
  return !std::isdigit(static_cast<unsigned char>(name[0]));
}

std::string clean_tag(std::string tag) {
  if (!tag.empty() && (tag[0] == '\\' || tag[0] == '/')) tag.erase(0, 1);
  return tag;
}

std::vector<std::string> split_path(std::string_view path) {
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(std::count_if(path.begin(), path.end(), separator)) + 1);
  size_t i = 0;
  for (size_t j = 0; j <= path.size(); ++j) {
    if (j < path.size() && !separator(path[j])) continue;
    if (j > i) out.emplace_back(path.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

std::string join(const std::vector<std::string>& parts, size_t from) {
  std::string out;
  for (size_t i = from; i < parts.size(); ++i) {
    if (!out.empty()) out += '\\';
    out += parts[i];
  }
  return out;
}

std::string base_name(const std::string& host) {
  auto slash = host.rfind('/');
  return slash == std::string::npos ? host : host.substr(slash + 1);
}

const char* kind_letter(ElementKind k) { return k == ElementKind::Directory ? "d" : "f"; }

VersionInfo version_info(const Version& v, const std::string& branch) {
  VersionInfo info;
  info.id = {branch, v.number};
  info.user = v.user;
  info.time = v.time;
  info.mtime = v.mtime;
  info.size = v.size;
  info.comment = v.comment;
  return info;
}

Element new_element(VobData& vob, ElementKind kind, const std::string& user, int64_t now) {
  Element e;
  e.id = vob.next_element++;
  e.uuid = io::new_uuid();
  e.kind = kind;
  e.user = user;
  e.time = now;
  Branch b;
  b.name = kMainBranch;
  b.master = vob.local_replica;
  Version v0;
  v0.user = user;
  v0.time = now;
  v0.mtime = now;
  b.versions.push_back(v0);
  e.branches.emplace(b.name, std::move(b));
  return e;
}

void fault_point(const char* point) {
  if (auto hook = g_fault_hook.load()) hook(point);
}
bool parse_content_ref(const std::string& blob, ContentRef& ref) {
  const size_t at = blob.find('@');
  const std::string file = blob.substr(0, at);
  ref = ContentRef{};
  if (file.empty() || file[0] == '0' || !to_u64(file, ref.file)) return false;
  if (at == std::string::npos) return true;
  const std::string offset = blob.substr(at + 1);
  ref.packed = true;
  return !offset.empty() && (offset == "0" || offset[0] != '0') && to_u64(offset, ref.offset);
}

bool fault_points_armed() { return g_fault_hook.load() != nullptr; }
void testing::set_fault_hook(FaultHook hook) { g_fault_hook.store(hook); }
uint64_t testing::set_journal_limit(uint64_t bytes) { return journal::set_limit(bytes); }
void testing::forget_answer(const Store& store) {
  Store::Impl& impl = *store.impl_;
  std::lock_guard<std::mutex> guard(impl.mu);
  impl.described.forget();
}

void testing::files_changed(const Store& store) {
  Store::Impl& impl = *store.impl_;
  std::lock_guard<std::mutex> guard(impl.mu);
  impl.counter_tried = true;
  // Every file is looked at again: the kept journals too, and the files of every kind.
  for (auto& [uuid, c] : impl.vobs) c.st.file.reset();
  for (auto& [uuid, c] : impl.loaded) c.st.file.reset();
  impl.catalog_moved = journal::Moves::kUnknown;
  impl.catalog_changed = ++impl.serial;
  if (!impl.open_counter()) return;
  for (size_t k = 0; k < journal::Moves::kKinds; ++k) impl.counter.move_word(k);
  impl.counter.begin();
  impl.counter.end();
}

int64_t now_seconds() { return static_cast<int64_t>(::time(nullptr)); }

std::string current_user() {
  for (const char* var : {kUserVariable, "USER"}) {
    const char* v = std::getenv(var);
    if (v && *v) return v;
  }
  // The account's name does not change while the process runs.
  static const std::string account = [] {
    const passwd* pw = ::getpwuid(::getuid());
    return std::string(pw ? pw->pw_name : "unknown");
  }();
  return account;
}

void fill_view_info(ViewInfo& info, const ViewData& v) {
  info.whiteouts.clear();
  info.tag = v.tag;
  info.uuid = v.uuid;
  info.kind = v.kind;
  info.root = v.root;
  info.branch = v.branch;
  info.vobs = v.vobs;
  for (const auto& [_, w] : v.whiteouts) info.whiteouts.push_back(w);
}

void fill_vob_info(VobInfo& info, const VobData& v) {
  info.tag = v.tag;
  info.uuid = v.uuid;
  info.replicated = v.replicated;
  info.local_replica = v.local_replica;
  info.replicas = v.replicas;
}
ViewInfo view_info(const ViewData& v) {
  ViewInfo info;
  fill_view_info(info, v);
  return info;
}
VobInfo vob_info(const VobData& v) {
  VobInfo info;
  fill_vob_info(info, v);
  return info;
}

std::string free_keep_name(const std::string& host) {
  size_t slash = host.rfind('/');
  std::string folder = host.substr(0, slash + 1), name = host.substr(slash + 1);
  // Room for ".keep.NNNN"; cut at a character's start, never inside one.
  const size_t room = kMaxNameBytes - 10;
  if (name.size() > room) {
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  std::string base = folder + name, keep = base + ".keep";
  struct stat st;
  for (int i = 1; ::lstat(keep.c_str(), &st) == 0; ++i) keep = base + ".keep." + std::to_string(i);
  return keep;
}

Status need_element(const Located& l) {
  if (!l.vob) {
    if (l.view_root) return fail(ErrorKind::NotElement, l.full + " is the root of view " + l.view->tag + ", not an element");
    return fail(ErrorKind::NotInView, l.full + " is in no repository of view " + l.view->tag);
  }
  if (!l.element) return fail(ErrorKind::NotElement, l.full + " is not a version-controlled element");
  if (l.whited_out) return fail(ErrorKind::NotFound, l.full + " is whited out in view " + l.view->tag);
  return {};
}


Result<Located> locate_element(Store::Impl& impl, const std::string& path) {
  Result<Located> lr = impl.locate(path);
  if (!lr) return lr;
  if (Status s = need_element(*lr); !s) return s;
  return lr;
}

std::string view_tag_of(const Store::Impl& impl, const std::string& uuid, std::string otherwise) {
  for (const auto& v : impl.catalog.data.views)
    if (v.uuid == uuid) otherwise = v.tag;
  return otherwise;
}

Status commit_and_refresh(Store::Impl& impl, VobData& vob, const ViewData* acting, const std::vector<std::string>& scope,
                          bool no_paths) {
  const std::vector<std::string> whole = scope.empty() && !no_paths ? std::vector<std::string>{vob.tag} : std::vector<std::string>{};
  Status s = impl.commit_vob(vob, whole.empty() ? scope : whole);
  if (!s) return s;
  return impl.refresh_after(vob, acting, scope, no_paths);
}

Status not_checked_out(const Located& l, const ViewData& view) {
  return fail(ErrorKind::NotCheckedOut, l.full + " is not checked out in view " + view.tag);
}

Status parent_not_checked_out(const Located& l, const ViewData& view) {
  return fail(ErrorKind::ParentNotCheckedOut,
              "the parent directory of " + l.full + " must be checked out in view " + view.tag + " first");
}

}  // namespace vdstore
