#include "vdcmndlg/activity.h"

#include <string>

#include "ks/imsg.h"
#include "sum/sum_access.h"
#include "ui/winui.h"
#include "win/machine.h"
#include "win/winuser.h"

int vdBrowseForActivity(const SUM_Stream& stream, SUM_Activity& activity, HWND /*parent*/, int /*show_all*/,
                        int /*flags*/) {
  SUM_ActivityList list;
  if (int rc = stream.activities(list); rc != SUM_OK) return rc;
  vdstore::WkfInfo model;
  if (int rc = SumAccess::wkf(model); rc != SUM_OK) return rc;
  // One line per activity: its name and title; the person answers with the name chosen.
  std::string listing;
  for (int i = 0; i < list.count(); ++i) {
    const vdstore::ActivityInfo* a = model.activity(list[i].uuid().c_str());
    if (!a) continue;
    listing += (list[i] == activity ? "* " : "  ") + a->name + "   " + a->title + "\n";
  }
  ui::Answer answer = ui::show_product_window("Activity Browser", listing);
  if (answer.button != IDOK) return 1;
  const vdstore::ActivityInfo* chosen = model.activity(answer.path);
  if (!chosen || SUM_Uuid(chosen->stream_uuid) != stream.uuid()) {
    imsg_error("Unable to choose activity \"%s\": the stream has no such activity.", answer.path.c_str());
    return SUM_E_NOT_FOUND;
  }
  SumAccess::set_uuid(activity, chosen->uuid);
  return 0;
}
