// The version-control popup on the host's menu bar: its construction, the button holders that
// receive the clicks, and the template that carries it in Word.
#pragma once

#include <string>

#include "com/com.h"
#include "vb.h"

namespace vdmsoaddin {

class clsDispatch;

// One per menu button: receives the button's click and hands its tag to the dispatcher.
class clsCmdCtrl : public com::DispatchImpl<> {
 public:
  clsCmdCtrl();
  const vb::Object& VD_Control() const { return control_; }
  // Binds the holder to a button, replacing any earlier subscription.
  void set_VD_Control(const vb::Object& button);
  void VD_Control_Click(const vb::Object& ctrl);

 private:
  vb::Object control_;
  com::Connection connection_;
  com::Ptr<clsDispatch> dispatcher_;
};
com::Ptr<clsCmdCtrl> make_cmd_ctrl();

inline constexpr int kButtons = 15;

void Vandrel_AppMenuBar();
void AddMenuItems(const std::string& bar);
// "vandrel.dot" among Word's templates, or Nothing.
vb::Object FindVandrelTemplate();

// Runs a step whose failure is ignored.
template <class F>
void Ignore(F&& step) {
  try {
    step();
  } catch (const com::Error&) {
  }
}

}  // namespace vdmsoaddin
