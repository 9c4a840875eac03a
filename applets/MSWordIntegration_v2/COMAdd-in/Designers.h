// The add-in classes Office creates, one per host, with their connection notifications.
#pragma once

#include "com/com.h"
#include "vb.h"

namespace vdmsoaddin {

enum class DesignerHost { Word, Excel, PowerPoint };

class AddinDesigner : public com::DispatchImpl<> {
 public:
  ~AddinDesigner() override;
  void OnConnection(const vb::Object& application, int32_t connect_mode, const vb::Object& addin_inst);
  void OnStartupComplete();
  void OnDisconnection();

 protected:
  AddinDesigner(DesignerHost which, const IID& own);

 private:
  DesignerHost which_;
};

class dsrWord : public AddinDesigner {
 public:
  dsrWord();
};
class dsrExcel : public AddinDesigner {
 public:
  dsrExcel();
};
class dsrPowerPoint : public AddinDesigner {
 public:
  dsrPowerPoint();
};

}  // namespace vdmsoaddin
