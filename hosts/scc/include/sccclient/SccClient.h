// An IDE of the SCC interface: loads a provider library by path, supplies the callbacks and
// offers typed calls. The provider's text lines are kept with their message type.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "scc.h"

namespace scchost {

struct TextLine {
  std::string text;
  DWORD type = 0;  // SCC_MSG_INFO, SCC_MSG_WARNING, SCC_MSG_ERROR
};

// One record SccQueryInfoEx handed the query callback, copied while it was valid.
struct QueryRecord {
  DWORD size = 0;
  std::string path;
  std::string listing;
};

// One call of the populate-list callback.
struct PopulateReport {
  std::string file;
  bool add_keep = false;  // true: add or keep the file in the list; false: drop it
  long status = 0;
};

struct InitInfo {
  std::string scc_name;
  std::string aux_path_label;
  long caps = 0;
  long checkout_comment_len = 0;
  long comment_len = 0;
};

class SccClient {
 public:
  // Loads the library; throws std::runtime_error with the loader's text when it cannot.
  explicit SccClient(const std::string& library_path);
  // Uninitialises a server still open, then unloads the library.
  ~SccClient();
  SccClient(const SccClient&) = delete;
  SccClient& operator=(const SccClient&) = delete;

  // The address of an export, or null.
  void* symbol(const char* name) const;

  long GetVersion();
  long Initialize(const std::string& caller_name, InitInfo* info = nullptr, HWND hwnd = nullptr);
  long Uninitialize();
  long OpenProject(const std::string& local_path, const std::string& proj_name = "", long flags = SCC_OP_CREATEIFNEW);
  // aux goes in as the auxiliary project path and comes back as the provider left it.
  long OpenProject(const std::string& local_path, std::string& aux, HWND hwnd);
  long CloseProject();
  // proj_name and local_path go in and come back as the provider left them.
  long GetProjPath(std::string& proj_name, std::string& local_path, bool allow_change, BOOL* is_new = nullptr);
  long QueryInfo(const std::vector<std::string>& files, std::vector<LONG>& status);
  // The records the callback received go to records when it is given.
  long QueryInfoEx(const std::vector<std::string>& files, std::vector<LONG>& status,
                   std::vector<QueryRecord>* records = nullptr);
  long Checkout(const std::vector<std::string>& files, const std::string& comment, long options = 0);
  long Uncheckout(const std::vector<std::string>& files, long options = 0);
  long Checkin(const std::vector<std::string>& files, const std::string& comment, long options = 0);
  long Add(const std::vector<std::string>& files, const std::string& comment);
  // With the word the options dialog handed out (options_in, may be null) and per-file options.
  long Checkout(const std::vector<std::string>& files, const std::string& comment, long options, LONG* options_in);
  long Uncheckout(const std::vector<std::string>& files, long options, LONG* options_in);
  long Checkin(const std::vector<std::string>& files, const std::string& comment, long options, LONG* options_in);
  long Add(const std::vector<std::string>& files, const std::string& comment, std::vector<LONG> per_file_options);
  long Remove(const std::vector<std::string>& files, const std::string& comment);
  long Get(const std::vector<std::string>& files, long options = 0);
  long Diff(const std::string& file, long options = 0);
  long History(const std::vector<std::string>& files);
  long Properties(const std::string& file);
  long RunScc(const std::vector<std::string>& files);
  long Rename(const std::string& file, const std::string& new_name);
  long SetOption(long option, long value);
  long ExecCmd(const std::string& directory, const std::string& command_line);
  // Files the provider reported through the populate-list callback; status receives the status
  // array (SCC_STATUS_INVALID where the provider wrote nothing).
  long PopulateList(SCCCOMMAND command, const std::vector<std::string>& files, std::vector<PopulateReport>& reported,
                    std::vector<LONG>& status, long options = 0);
  long GetEvents(const std::string& file, LONG* status, LONG* events_remaining);
  // ppvOptions of SccGetCommandOptions: in, the address handed out before (or null); out, what
  // the provider left there.
  long GetCommandOptions(SCCCOMMAND command, LPVOID* options);
  long Remove(const std::vector<std::string>& files, const std::string& comment, long options);

  LPVOID context() const { return context_; }
  const std::vector<TextLine>& lines() const { return lines_; }
  void clear_lines() { lines_.clear(); }
  // Where text lines are also printed as they come ("[info] ..."); null prints nothing.
  void echo_to(std::FILE* out) { echo_ = out; }
  // Runs for every text line, inside the provider's call (an IDE may call back from there).
  std::function<void(const TextLine&)> on_text;
  // This client's text-out callback (each client in the process has its own).
  LPTEXTOUTPROC text_out_proc() const;
  void receive_text(LPCSTR text, DWORD type);

 private:
  template <class F>
  F fn(const char* name) const;
  int slot_ = -1;
  void* module_ = nullptr;
  LPVOID context_ = nullptr;
  std::vector<TextLine> lines_;
  std::FILE* echo_ = nullptr;
};

// "info", "warning", "error" or the number.
std::string message_type_name(DWORD type);

}  // namespace scchost
