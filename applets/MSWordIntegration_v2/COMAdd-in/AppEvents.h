// The host event sinks, and the warning shown when a checked-in element is opened.
#pragma once

#include "com/com.h"
#include "vb.h"

namespace vdmsoaddin {

// App (setting it subscribes the sink to the application's events) and SuppressEvents.
class AppEventsSink : public com::DispatchImpl<> {
 public:
  const vb::Object& App() const { return app_; }
  void set_App(const vb::Object& app);
  bool SuppressEvents = false;

 protected:
  AppEventsSink(const IID& events, const IID& own);

 private:
  const IID events_;
  vb::Object app_;
  com::Connection connection_;
};

class clsWdAppEvents : public AppEventsSink {
 public:
  clsWdAppEvents();
};
class clsXlAppEvents : public AppEventsSink {
 public:
  clsXlAppEvents();
};
class clsPptAppEvents : public AppEventsSink {
 public:
  clsPptAppEvents();
};

// The form's controls.
enum ReadOnlyFormControl {
  kOKButton = 1,  // IDOK
  kPictureIcon = 100,
  kMessage = 101,
  kDisableMessageCheckBox = 102,
  kMsgText = 103,
};
inline constexpr int kReadOnlyFormId = 401;

// The warning for gActiveDoc; never fails.
void ShowReadOnlyMessage();

}  // namespace vdmsoaddin
