#include "sccclient/SccClient.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <utility>
#include <cstring>
#include <stdexcept>

namespace scchost {
namespace {

// The text-out callback carries no caller data, so each client gets a callback of its own: one
// of a fixed set of functions, each bound to one slot.
constexpr size_t kTextSlots = 16;
std::atomic<SccClient*> g_text_slots[kTextSlots];

template <size_t N>
long SlotTextOut(LPCSTR text, DWORD type) {
  if (SccClient* client = g_text_slots[N].load()) client->receive_text(text, type);
  return SCC_OK;
}

template <size_t... N>
constexpr std::array<LPTEXTOUTPROC, sizeof...(N)> slot_procs(std::index_sequence<N...>) {
  return {&SlotTextOut<N>...};
}
constexpr std::array<LPTEXTOUTPROC, kTextSlots> kSlotProcs = slot_procs(std::make_index_sequence<kTextSlots>());

std::vector<LPCSTR> c_names(const std::vector<std::string>& files) {
  std::vector<LPCSTR> names;
  names.reserve(files.size());
  for (const std::string& f : files) names.push_back(f.c_str());
  return names;
}

// A buffer of the size the interface gives, holding the text.
std::vector<char> buffer(const std::string& text, size_t size) {
  std::vector<char> b(std::max(size, text.size() + 1), '\0');
  std::memcpy(b.data(), text.c_str(), text.size() + 1);
  return b;
}

BOOL Populate(LPVOID caller_data, BOOL add_keep, LONG status, LPCSTR file_name) {
  auto* reported = static_cast<std::vector<PopulateReport>*>(caller_data);
  reported->push_back({file_name ? file_name : "", add_keep != FALSE, status});
  return TRUE;
}

long QueryChanges(LPVOID caller_data, LPVOID changes) {
  auto* records = static_cast<std::vector<QueryRecord>*>(caller_data);
  const auto* record = static_cast<const QueryInfoExRecord*>(changes);
  if (records && record) {
    records->push_back({record->dwSize, record->lpFileName ? record->lpFileName : "",
                        record->lpListing ? record->lpListing : ""});
  }
  return SCC_OK;
}

}  // namespace

std::string message_type_name(DWORD type) {
  switch (type) {
    case SCC_MSG_INFO: return "info";
    case SCC_MSG_WARNING: return "warning";
    case SCC_MSG_ERROR: return "error";
    default: return std::to_string(type);
  }
}

SccClient::SccClient(const std::string& library_path) {
  for (size_t i = 0; i < kTextSlots && slot_ < 0; ++i) {
    SccClient* none = nullptr;
    if (g_text_slots[i].compare_exchange_strong(none, this)) slot_ = static_cast<int>(i);
  }
  if (slot_ < 0) throw std::runtime_error("too many SCC clients in one process");
  // Kept mapped until the process ends, as IDEs keep their provider: what the library keeps in
  // its statics stays reachable.
  module_ = dlopen(library_path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!module_) {
    g_text_slots[slot_].store(nullptr);
    const char* why = dlerror();
    throw std::runtime_error("cannot load " + library_path + ": " + (why ? why : "unknown error"));
  }
}

SccClient::~SccClient() {
  if (context_) Uninitialize();
  g_text_slots[slot_].store(nullptr);
  if (module_) dlclose(module_);
}

void* SccClient::symbol(const char* name) const { return dlsym(module_, name); }

template <class F>
F SccClient::fn(const char* name) const {
  void* p = symbol(name);
  if (!p) throw std::runtime_error(std::string("the provider does not export ") + name);
  return reinterpret_cast<F>(p);
}

void SccClient::receive_text(LPCSTR text, DWORD type) {
  TextLine line{text ? text : "", type};
  lines_.push_back(line);
  if (echo_) {
    std::fprintf(echo_, "[%s] %s\n", message_type_name(type).c_str(), line.text.c_str());
    std::fflush(echo_);
  }
  if (on_text) on_text(line);
}

LPTEXTOUTPROC SccClient::text_out_proc() const { return kSlotProcs[static_cast<size_t>(slot_)]; }

long SccClient::GetVersion() { return fn<decltype(&SccGetVersion)>("SccGetVersion")(); }

long SccClient::Initialize(const std::string& caller_name, InitInfo* info, HWND hwnd) {
  char scc_name[SCC_NAME_LEN + 1] = {};
  char aux_label[SCC_AUXLABEL_LEN + 1] = {};
  LONG caps = 0, co_len = 0, len = 0;
  LPVOID context = nullptr;
  const long rc = fn<decltype(&SccInitialize)>("SccInitialize")(&context, hwnd, caller_name.c_str(), scc_name,
                                                                 &caps, aux_label, &co_len, &len);
  if (rc == SCC_OK) context_ = context;
  if (info) {
    info->scc_name = scc_name;
    info->aux_path_label = aux_label;
    info->caps = caps;
    info->checkout_comment_len = co_len;
    info->comment_len = len;
  }
  return rc;
}

long SccClient::Uninitialize() {
  const long rc = fn<decltype(&SccUninitialize)>("SccUninitialize")(context_);
  if (rc == SCC_OK) context_ = nullptr;
  return rc;
}

long SccClient::OpenProject(const std::string& local_path, const std::string& proj_name, long flags) {
  char user[SCC_USER_LEN + 1] = "user";
  std::vector<char> name = buffer(proj_name, SCC_PRJPATH_LEN + 1);
  std::vector<char> aux = buffer("", SCC_PRJPATH_LEN + 1);
  return fn<decltype(&SccOpenProject)>("SccOpenProject")(context_, nullptr, user, name.data(), local_path.c_str(),
                                                          aux.data(), "", text_out_proc(), flags);
}

long SccClient::OpenProject(const std::string& local_path, std::string& aux, HWND hwnd) {
  char user[SCC_USER_LEN + 1] = "user";
  std::vector<char> name = buffer("", SCC_PRJPATH_LEN + 1);
  std::vector<char> aux_buffer = buffer(aux, SCC_PRJPATH_LEN + 1);
  const long rc = fn<decltype(&SccOpenProject)>("SccOpenProject")(
      context_, hwnd, user, name.data(), local_path.c_str(), aux_buffer.data(), "", text_out_proc(), SCC_OP_CREATEIFNEW);
  aux = aux_buffer.data();
  return rc;
}

long SccClient::CloseProject() { return fn<decltype(&SccCloseProject)>("SccCloseProject")(context_); }

long SccClient::GetProjPath(std::string& proj_name, std::string& local_path, bool allow_change, BOOL* is_new) {
  char user[SCC_USER_LEN + 1] = "user";
  std::vector<char> name = buffer(proj_name, SCC_PRJPATH_LEN + 1);
  std::vector<char> path = buffer(local_path, MAX_PATH + 1);
  std::vector<char> aux = buffer("", SCC_PRJPATH_LEN + 1);
  BOOL fresh = FALSE;
  const long rc = fn<decltype(&SccGetProjPath)>("SccGetProjPath")(context_, nullptr, user, name.data(), path.data(),
                                                                   aux.data(), allow_change ? TRUE : FALSE, &fresh);
  proj_name = name.data();
  local_path = path.data();
  if (is_new) *is_new = fresh;
  return rc;
}

long SccClient::QueryInfo(const std::vector<std::string>& files, std::vector<LONG>& status) {
  std::vector<LPCSTR> names = c_names(files);
  status.assign(files.size(), SCC_STATUS_INVALID);
  return fn<decltype(&SccQueryInfo)>("SccQueryInfo")(context_, static_cast<LONG>(names.size()), names.data(),
                                                      status.data());
}

long SccClient::QueryInfoEx(const std::vector<std::string>& files, std::vector<LONG>& status,
                            std::vector<QueryRecord>* records) {
  std::vector<LPCSTR> names = c_names(files);
  status.assign(files.size(), SCC_STATUS_INVALID);
  return fn<decltype(&SccQueryInfoEx)>("SccQueryInfoEx")(context_, static_cast<LONG>(names.size()), names.data(),
                                                          status.data(), &QueryChanges, records);
}

long SccClient::Checkout(const std::vector<std::string>& files, const std::string& comment, long options) {
  std::vector<LPCSTR> names = c_names(files);
  return fn<decltype(&SccCheckout)>("SccCheckout")(context_, nullptr, static_cast<LONG>(names.size()), names.data(),
                                                    comment.c_str(), options, nullptr);
}

long SccClient::Uncheckout(const std::vector<std::string>& files, long options) {
  std::vector<LPCSTR> names = c_names(files);
  return fn<decltype(&SccUncheckout)>("SccUncheckout")(context_, nullptr, static_cast<LONG>(names.size()),
                                                        names.data(), options, nullptr);
}

long SccClient::Checkin(const std::vector<std::string>& files, const std::string& comment, long options) {
  std::vector<LPCSTR> names = c_names(files);
  return fn<decltype(&SccCheckin)>("SccCheckin")(context_, nullptr, static_cast<LONG>(names.size()), names.data(),
                                                  comment.c_str(), options, nullptr);
}

long SccClient::Add(const std::vector<std::string>& files, const std::string& comment) {
  std::vector<LPCSTR> names = c_names(files);
  std::vector<LONG> options(files.size(), 0);
  return fn<decltype(&SccAdd)>("SccAdd")(context_, nullptr, static_cast<LONG>(names.size()), names.data(),
                                          comment.c_str(), options.data(), nullptr);
}

long SccClient::Checkout(const std::vector<std::string>& files, const std::string& comment, long options,
                         LONG* options_in) {
  std::vector<LPCSTR> names = c_names(files);
  return fn<decltype(&SccCheckout)>("SccCheckout")(context_, nullptr, static_cast<LONG>(names.size()), names.data(),
                                                    comment.c_str(), options, options_in);
}

long SccClient::Uncheckout(const std::vector<std::string>& files, long options, LONG* options_in) {
  std::vector<LPCSTR> names = c_names(files);
  return fn<decltype(&SccUncheckout)>("SccUncheckout")(context_, nullptr, static_cast<LONG>(names.size()),
                                                        names.data(), options, options_in);
}

long SccClient::Checkin(const std::vector<std::string>& files, const std::string& comment, long options,
                        LONG* options_in) {
  std::vector<LPCSTR> names = c_names(files);
  return fn<decltype(&SccCheckin)>("SccCheckin")(context_, nullptr, static_cast<LONG>(names.size()), names.data(),
                                                  comment.c_str(), options, options_in);
}

long SccClient::Add(const std::vector<std::string>& files, const std::string& comment,
                    std::vector<LONG> per_file_options) {
  std::vector<LPCSTR> names = c_names(files);
  per_file_options.resize(files.size(), 0);
  return fn<decltype(&SccAdd)>("SccAdd")(context_, nullptr, static_cast<LONG>(names.size()), names.data(),
                                          comment.c_str(), per_file_options.data(), nullptr);
}

long SccClient::Remove(const std::vector<std::string>& files, const std::string& comment) {
  return Remove(files, comment, 0);
}

long SccClient::Remove(const std::vector<std::string>& files, const std::string& comment, long options) {
  std::vector<LPCSTR> names = c_names(files);
  return fn<decltype(&SccRemove)>("SccRemove")(context_, nullptr, static_cast<LONG>(names.size()), names.data(),
                                                comment.c_str(), options, nullptr);
}

long SccClient::GetEvents(const std::string& file, LONG* status, LONG* events_remaining) {
  std::vector<char> name = buffer(file, MAX_PATH + 1);
  return fn<decltype(&SccGetEvents)>("SccGetEvents")(context_, name.data(), status, events_remaining);
}

long SccClient::GetCommandOptions(SCCCOMMAND command, LPVOID* options) {
  return fn<decltype(&SccGetCommandOptions)>("SccGetCommandOptions")(context_, nullptr, command, options);
}

long SccClient::Get(const std::vector<std::string>& files, long options) {
  std::vector<LPCSTR> names = c_names(files);
  return fn<decltype(&SccGet)>("SccGet")(context_, nullptr, static_cast<LONG>(names.size()), names.data(), options,
                                          nullptr);
}

long SccClient::Diff(const std::string& file, long options) {
  return fn<decltype(&SccDiff)>("SccDiff")(context_, nullptr, file.c_str(), options, nullptr);
}

long SccClient::History(const std::vector<std::string>& files) {
  std::vector<LPCSTR> names = c_names(files);
  return fn<decltype(&SccHistory)>("SccHistory")(context_, nullptr, static_cast<LONG>(names.size()), names.data(), 0,
                                                  nullptr);
}

long SccClient::Properties(const std::string& file) {
  return fn<decltype(&SccProperties)>("SccProperties")(context_, nullptr, file.c_str());
}

long SccClient::RunScc(const std::vector<std::string>& files) {
  std::vector<LPCSTR> names = c_names(files);
  return fn<decltype(&SccRunScc)>("SccRunScc")(context_, nullptr, static_cast<LONG>(names.size()), names.data());
}

long SccClient::Rename(const std::string& file, const std::string& new_name) {
  return fn<decltype(&SccRename)>("SccRename")(context_, nullptr, file.c_str(), new_name.c_str());
}

long SccClient::SetOption(long option, long value) {
  return fn<decltype(&SccSetOption)>("SccSetOption")(context_, option, value);
}

long SccClient::ExecCmd(const std::string& directory, const std::string& command_line) {
  return fn<decltype(&ASccExecCmd)>("ASccExecCmd")(context_, nullptr, directory.c_str(), command_line.c_str());
}

long SccClient::PopulateList(SCCCOMMAND command, const std::vector<std::string>& files,
                             std::vector<PopulateReport>& reported, std::vector<LONG>& status, long options) {
  std::vector<LPCSTR> names = c_names(files);
  status.assign(files.size(), SCC_STATUS_INVALID);
  return fn<decltype(&SccPopulateList)>("SccPopulateList")(context_, command, static_cast<LONG>(names.size()),
                                                            names.data(), &Populate, &reported, status.data(),
                                                            options);
}

}  // namespace scchost
