// Check out, check in, undo check-out and add: the operation-dialog tool run on the active
// document's file, with the document closed for the run and opened again afterwards.
#include "AddinState.h"
#include "Commands.h"
#include "ElementQueries.h"
#include "SaveFile.h"
#include "Utilities.h"
#include "ui/winui.h"

namespace vdmsoaddin {

namespace {

constexpr int kCloseFailed = 5155;
const int kE_FAIL = vb::ErrNumber(static_cast<HRESULT>(E_FAIL));

// Whether the host still lists the document among its open ones. A list that cannot be read
// tells nothing: then only a close that raised nothing counts as done.
bool still_open(const vb::Object& doc, bool close_raised) {
  try {
    const int32_t n = state().gDocs.Get("Count").to_i4();
    for (int32_t i = 1; i <= n; ++i)
      if (vb::Object(state().gDocs.Get("Item", {i})) == doc) return true;
    return false;
  } catch (const com::Error&) {
    return close_raised;
  }
}

// Closes the document; true when it is closed, whatever the host raised (that is in err).
bool close_document(const vb::Object& doc, vb::ErrObject& err) {
  const bool raised = !vb::Try(err, [&] { doc.Call("Close"); });
  return !still_open(doc, raised);
}

std::string with_reason(int text_id, const vb::ErrObject& err) {
  return ResString(text_id) + "\r\n\r\n" + err.Description;
}

bool word_tracked_changes(const vb::Object& doc) {
  return host() == Host::Word && doc.Obj("Revisions").Get("Count").to_i4() > 0;
}

// The reopening after the tool; a document that does not come back is reported with the
// command's own message.
void reopen_or_report(const std::string& fn, int text_id) {
  vb::ErrObject err;
  if (!Reopen(fn, err)) ShowMessage(with_reason(text_id, err), MB_ICONERROR);
}

// The element, checked out or not as the operation needs; else its message.
bool ready_for(const std::string& fn, bool checked_out_wanted) {
  if (!IsAnElement(fn)) {
    ShowMessage(ResString(215), MB_ICONERROR);
    return false;
  }
  if (IsCheckedOut(fn) != checked_out_wanted) {
    ShowMessage(ResString(checked_out_wanted ? 217 : 218), MB_ICONWARNING);
    return false;
  }
  return true;
}

}  // namespace

void VD_CheckOut() {
  WaitCursor wait;
  vb::Object doc = state().gActiveDoc;
  std::string fn = doc.Get("FullName").to_string();
  if (!ready_for(fn, false)) return;
  vb::ErrObject err;
  std::string command;
  // A path that cannot be passed on safely: refused before the document is touched.
  if (!vb::Try(err, [&] { command = "vanddlg /checkout " + QuotePath(fn); })) {
    ShowMessage(with_reason(204, err), MB_ICONERROR);
    return;
  }
  // A close that leaves the document open (the user kept it) ends the command quietly.
  if (!close_document(doc, err)) return;
  Trace("Vandrel_CheckOut", command);
  err.Clear();
  vb::Try(err, [&] { RunAndWait(command); });
  if (err.Number != 0) ShowMessage(ResString(204), MB_ICONERROR);
  reopen_or_report(fn, 204);
}

void VD_CheckIn() {
  WaitCursor wait;
  vb::ErrObject err;
  vb::Object doc = state().gActiveDoc;
  std::string fn;
  vb::Try(err, [&] { fn = doc.Get("FullName").to_string(); });
  if (!ready_for(fn, true)) return;
  bool tracked = false;
  vb::Try(err, [&] { tracked = word_tracked_changes(doc); });
  if (tracked) {
    short answer = 0;
    vb::Try(err, [&] { answer = ResolveRevisions(); });
    if (answer == IDCANCEL) return;
  }
  vb::Try(err, [&] { doc.Call("Save"); });
  if (err.Number != 0) {
    ShowMessage(with_reason(219, err), MB_ICONERROR);
    return;
  }
  std::string command;
  if (!vb::Try(err, [&] { command = "vanddlg /checkin " + QuotePath(fn); })) {
    ShowMessage(with_reason(205, err), MB_ICONERROR);
    return;
  }
  vb::Try(err, [&] { Trace("Vandrel_CheckIn", command); });
  if (!close_document(doc, err)) {
    ShowMessage(with_reason(205, err), MB_ICONERROR);
    return;
  }
  vb::Try(err, [&] { RunAndWait(command); });
  // A close that raised E_FAIL but closed the document is no failure worth a message.
  if (err.Number != 0 && err.Number != kE_FAIL) ShowMessage(ResString(205), MB_ICONERROR);
  reopen_or_report(fn, 205);
}

void VD_UndoCheckOut() {
  WaitCursor wait;
  vb::Object doc = state().gActiveDoc;
  std::string fn = doc.Get("FullName").to_string();
  if (!ready_for(fn, true)) return;
  vb::ErrObject err;
  std::string command;
  if (!vb::Try(err, [&] { command = "vanddlg /uncheckout " + QuotePath(fn); }) ||
      !vb::Try(err, [&] { doc.Call("Save"); }) || !close_document(doc, err)) {
    ShowMessage(with_reason(206, err), MB_ICONERROR);
    return;
  }
  vb::Try(err, [&] { Trace("Vandrel_UndoCheckout", command); });
  vb::Try(err, [&] { RunAndWait(command); });
  if (err.Number != 0) ShowMessage(ResString(206), MB_ICONERROR);
  reopen_or_report(fn, 206);
}

void VD_AddToVersionControl() {
  WaitCursor wait;
  vb::Object doc = state().gActiveDoc;
  if (IsAnElement(doc.Get("FullName").to_string())) {
    ShowMessage(ResString(216), MB_ICONWARNING);
    return;
  }
  if (word_tracked_changes(doc) && ResolveRevisions() == IDCANCEL) return;
  vb::ErrObject err;
  switch (SaveFile(err)) {
    case SaveOutcome::Saved: break;
    case SaveOutcome::Cancelled: return;
    case SaveOutcome::Failed: ShowMessage(with_reason(219, err), MB_ICONERROR); return;
  }
  err.Clear();
  std::string fn;
  vb::Try(err, [&] { fn = doc.Get("FullName").to_string(); });
  const std::string not_in_vob = ResString(207) + "\r\n\r\n" + ResString(208);
  if (!IsInView(fn)) {
    ShowMessage(not_in_vob, MB_ICONERROR);
    return;
  }
  std::string command;
  if (!vb::Try(err, [&] { command = "vanddlg /addtosrc " + QuotePath(fn); }) || !close_document(doc, err)) {
    ShowMessage(with_reason(207, err), MB_ICONERROR);
    return;
  }
  vb::Try(err, [&] { Trace("Vandrel_AddToVersionControl", command); });
  err.Clear();
  int32_t code = 0;  // a tool that did not start added nothing
  vb::Try(err, [&] { code = RunAndWait(command); });
  if (code == 0) ShowMessage(ResString(504), MB_ICONINFORMATION, 606);
  if (err.Number != 0) ShowMessage(not_in_vob, MB_ICONERROR);
  reopen_or_report(fn, 207);
}

}  // namespace vdmsoaddin
