// Word only: compare the document with its predecessor, and merge a version picked in the
// version tree into it.
#include <map>

#include "AddinIds.h"
#include "AddinState.h"
#include "Commands.h"
#include "ElementQueries.h"
#include "Utilities.h"
#include "ui/winui.h"
#include "vdautomation/automation.h"

namespace vdmsoaddin {

namespace {

void notice_505() {
  const std::string text = ResString(505);
  MessageBoxA(nullptr, text.c_str(), kAppTitle, MB_ICONINFORMATION);
}

}  // namespace

void VD_Diff() {
  notice_505();
  vb::ErrObject err;
  std::unique_ptr<WaitCursor> wait;
  vb::Try(err, [&] { wait = std::make_unique<WaitCursor>(); });
  vb::Object doc = state().gActiveDoc;
  std::string fn, dir;
  vb::Try(err, [&] { fn = doc.Get("FullName").to_string(); });
  vb::Try(err, [&] { dir = doc.Get("Path").to_string(); });
  // A document never saved has no file to compare, nor one to open again.
  if (dir.empty()) {
    ShowMessage(ResString(219), MB_ICONERROR);
    return;
  }
  bool unsaved = false;
  if (IsCheckedOut(fn)) vb::Try(err, [&] { unsaved = !doc.Get("Saved").to_bool(); });
  if (unsaved) {
    vb::Try(err, [&] { doc.Call("Save"); });
    if (err.Number != 0) {
      ShowMessage(ResString(219) + "\r\n\r\n" + err.Description, MB_ICONERROR);
      return;
    }
  }
  vb::Try(err, [&] { doc.Call("Close"); });
  std::string command;
  if (vb::Try(err, [&] { command = "diff -pred -g " + QuotePath(fn, QuoteFor::Subcommand); })) {
    vb::Try(err, [&] { Trace("Vandrel_Diff", command); });
    // The graphical compare reports its own failures.
    vb::Try(err, [&] { RunSubcommand(command); });
  }
  Reopen(fn, err);
}

void VD_Merge() {
  vb::Object doc = state().gActiveDoc;
  std::string fn = doc.Get("FullName").to_string();
  if (!IsCheckedOut(fn)) {
    ShowMessage(ResString(220), MB_ICONERROR);
    return;
  }
  notice_505();
  vb::ErrObject err;
  std::unique_ptr<WaitCursor> wait;
  vb::Try(err, [&] { wait = std::make_unique<WaitCursor>(); });
  std::string list;
  vb::Try(err, [&] { list = RunSubcommand("lsvtree -all -short " + QuotePath(fn, QuoteFor::Subcommand)); });
  if (err.Number != 0) {
    ShowMessage(ResString(225) + "\r\n\r\n" + err.Description, MB_ICONERROR);
    return;
  }
  std::string to;
  vb::Try(err, [&] {
    com::Dispatch app = com::Dispatch::create(vdautomation::CLSID_Application);
    to = com::Dispatch(app.call("Version", {fn})).get("ExtendedPath").to_string();
  });

  frmMerge form;
  vb::Try(err, [&] {
    form.prompt().caption = ResString(707);
    form.prompt().pages[0].caption = form.prompt().caption;
    form.Icon = state().gRes.Get("ResPicture", {static_cast<int32_t>(101), static_cast<int32_t>(1)});
    form.control(kMergeLabel).text = ResString(708);
    form.prompt().text = form.control(kMergeLabel).text;
    form.control(kToVersionTextBox).kind = "edit";
    form.control(kMergeOk).text = ResString(701);
    form.control(kMergeCancel).text = ResString(702);
    form.control(kMergeHelp).text = ResString(703);
  });
  form.lsvtree = list;
  form.to_version = to;
  form.ShowFrm();
  std::string sel = form.selected_version;
  if (sel.empty()) return;

  std::string command;
  // A version that cannot be passed on safely never reaches the merge.
  if (!vb::Try(err, [&] {
        std::string target = fn;
        command = "merge -g -to " + QuotePath(target, QuoteFor::Subcommand) + " " + QuotePath(sel, QuoteFor::Subcommand);
      })) {
    ShowMessage(ResString(212) + "\r\n\r\n" + err.Description, MB_ICONERROR);
    return;
  }
  bool saved = true;
  vb::Try(err, [&] { saved = doc.Get("Saved").to_bool(); });
  if (!saved) {
    vb::Try(err, [&] { doc.Call("Save"); });
    if (err.Number != 0) {
      ShowMessage(ResString(219) + "\r\n\r\n" + err.Description, MB_ICONERROR);
      return;
    }
  }
  vb::Try(err, [&] { doc.Call("Close"); });
  vb::Try(err, [&] { Trace("Vandrel_Merge", command); });
  vb::Try(err, [&] { RunSubcommand(command); });
  Reopen(fn, err, false);
  if (err.Number != 0) ShowMessage(ResString(212) + "\r\n\r\n" + err.Description, MB_ICONERROR);
}

// ---- The version picker ----

frmMerge::frmMerge() : VbForm(kMergeFormId, {}) {
  add(kMergeLabel, "static");
  add(kVersionTreeView, "tree");
  add(kToVersionTextBox, "static");
  add(kMergeOk, "button");
  add(kMergeCancel, "button");
  add(kMergeHelp, "button");
  on_click(kMergeOk, [this] { cmdOk_Click(); });
  on_click(kMergeCancel, [this] { cmdCancel_Click(); });
  on_click(kMergeHelp, [this] { cmdHelp_Click(); });
}

namespace {

bool ends_with(const std::string& line, const std::string& mark) {
  return line.size() >= mark.size() && line.compare(line.size() - mark.size(), mark.size(), mark) == 0;
}

std::string before_last(const std::string& line, const std::string& separator) {
  const size_t at = separator.empty() ? std::string::npos : line.rfind(separator);
  return at == std::string::npos ? std::string() : line.substr(0, at);
}

}  // namespace

bool frmMerge::EndsWithCheckedOut(const std::string& line) { return ends_with(line, OwnString(603)); }

std::string frmMerge::BranchOf(const std::string& line) { return before_last(line, OwnString(604)); }

std::vector<frmMerge::Node> frmMerge::TreeOf(const std::string& listing, const std::string& checked_out,
                                             const std::string& separator) {
  std::vector<Node> nodes;
  std::map<std::string, int> by_key;
  size_t pos = 0;
  while (pos < listing.size()) {
    const size_t end = listing.find("\r\n", pos);
    // The last line counts even without its CR LF.
    std::string line = listing.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? listing.size() : end + 2;
    if (line.empty() || ends_with(line, checked_out) || by_key.count(line)) continue;
    int parent = -1;
    if (!nodes.empty()) {
      auto it = by_key.find(before_last(line, separator));
      if (it == by_key.end()) continue;  // a line with no place in the tree is left out
      parent = it->second;
    }
    by_key.emplace(line, static_cast<int>(nodes.size()));
    nodes.push_back({line, parent});
  }
  return nodes;
}

void frmMerge::ShowFrm() {
  selected_version.clear();
  if (to_version.empty() || lsvtree.empty()) {
    const std::string text = OwnString(225), title = OwnString(605);
    MessageBoxA(nullptr, text.c_str(), title.c_str(), MB_ICONERROR);
    return;
  }
  nodes = TreeOf(lsvtree, OwnString(603), OwnString(604));
  if (nodes.empty()) {
    const std::string text = OwnString(225), title = OwnString(605);
    MessageBoxA(nullptr, text.c_str(), title.c_str(), MB_ICONERROR);
    return;
  }
  scrolled_into_view = static_cast<int>(nodes.size()) - 1;
  fill_tree_control();
  control(kToVersionTextBox).text = to_version;
  Show();
}

void frmMerge::fill_tree_control() {
  ui::Control& tree = control(kVersionTreeView);
  tree.items.clear();
  shown_order.clear();
  std::vector<std::vector<int>> children(nodes.size());
  std::vector<int> roots;
  for (size_t i = 0; i < nodes.size(); ++i)
    (nodes[i].parent < 0 ? roots : children[static_cast<size_t>(nodes[i].parent)]).push_back(static_cast<int>(i));
  auto visit = [&](auto& self, int node, int depth) -> void {
    shown_order.push_back(node);
    tree.items.push_back(std::string(static_cast<size_t>(2 * depth), ' ') + nodes[static_cast<size_t>(node)].text);
    for (int child : children[static_cast<size_t>(node)]) self(self, child, depth + 1);
  };
  for (int r : roots) visit(visit, r, 0);
  tree.selection = -1;
}

void frmMerge::cmdOk_Click() {
  const ui::Control& tree = control(kVersionTreeView);
  if (tree.selection < 0 || static_cast<size_t>(tree.selection) >= shown_order.size()) {
    const std::string text = OwnString(224);
    MessageBoxA(nullptr, text.c_str(), kAppTitle, MB_ICONWARNING);
    return;
  }
  selected_version = nodes[static_cast<size_t>(shown_order[static_cast<size_t>(tree.selection)])].text;
  Hide();
}

void frmMerge::cmdHelp_Click() { ShowHelpTopic(kMergeHelpTopic); }

}  // namespace vdmsoaddin
