#include "ElementQueries.h"

#include "AddinState.h"
#include "Utilities.h"
#include "ui/winui.h"
#include "vdautomation/automation.h"

namespace vdmsoaddin {

namespace {

bool offers(const com::Variant& object, const IID& iid) {
  if (object.vt != VT_DISPATCH || !object.pdispVal) return false;
  com::Ptr<IUnknown> typed;
  return SUCCEEDED(object.pdispVal->QueryInterface(iid, typed.out_void())) && typed;
}

com::Dispatch application() { return com::Dispatch::create(vdautomation::CLSID_Application); }

// The element of the path, or nothing.
com::Variant element_of(const std::string& path) {
  try {
    com::Variant element = application().call("Element", {path});
    if (offers(element, vdautomation::IID_IElement2)) return element;
  } catch (const com::Error&) {
  }
  return {};
}

}  // namespace

int ShowMessage(const std::string& text, unsigned style, int title_id) {
  const std::string title = ResString(title_id);
  return MessageBoxA(nullptr, text.c_str(), title.c_str(), style);
}

bool IsInView(const std::string& path) {
  try {
    std::string p = path;
    const std::string line = "ls -short " + QuotePath(p, QuoteFor::Subcommand);
    com::Dispatch command = com::Dispatch::create(vdautomation::CLSID_Command);
    command.call("CmdExec", {line});
    return true;
  } catch (const com::Error&) {
    return false;
  }
}

bool IsAnElement(const std::string& path) { return !element_of(path).is_empty(); }

bool IsCheckedOut(const std::string& path) {
  com::Variant element = element_of(path);
  if (element.is_empty()) {
    try {
      ShowMessage(ResString(215) + "\r\n\r\n    " + path, MB_ICONERROR);
    } catch (const com::Error&) {
    }
    return false;
  }
  try {
    return offers(com::Dispatch(element).get("CheckedOut"), vdautomation::IID_ICheckedOutFile);
  } catch (const com::Error&) {
    return false;
  }
}

bool IsInASnapshotView(const std::string& path) {
  try {
    com::Variant view = application().call("View", {path});
    if (!offers(view, vdautomation::IID_IView)) return false;
    return com::Dispatch(view).get("IsSnapshot").to_bool();
  } catch (const com::Error&) {
    return false;
  }
}

short ResolveRevisions() {
  const std::string question = ResString(501) + "\r\n" + ResString(502) + "\r\n\r\n\r\n" + ResString(402) +
                               "\r\n\r\n" + ResString(403);
  const int answer = ShowMessage(question, MB_YESNOCANCEL | MB_ICONWARNING, 606);
  if (answer == IDYES) {
    state().gActiveDoc.Call("AcceptAllRevisions");
    state().gActiveDoc.Let("TrackRevisions", false);
  }
  return static_cast<short>(answer);
}

}  // namespace vdmsoaddin
