// The add-in instance that the host creates, the controls it builds (one VDControl per offered
// command), the command tags and the driver rule.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "com/com.h"
#include "vb.h"

namespace vdvsaddin {

enum VDCONST { RESOURCE_BASE = 101, MAX_CONTROLS = 15 };

// A sink that hands one event to its owner while the owner lives.
class EventSink : public com::DispatchImpl<> {
 public:
  EventSink(const std::string& event, std::vector<std::string> params, std::function<void()> handler);
  void cut() { handler_ = nullptr; }

 private:
  std::function<void()> handler_;
};

// The fifteen tags, keyed "0" to "14".
class VDTags {
 public:
  VDTags();
  std::map<std::string, std::string> Tag;
  // The tag under the key; a missing key raises 5.
  const std::string& item(const std::string& key) const;
};

class VDsupported {
 public:
  VDsupported();
  bool VD_IsSupported(const std::string& tag, const VDTags& tags, bool isVB, bool isVJ) const;

 private:
  bool driver_rule_ = false;
};

class VDControl : public com::DispatchImpl<> {
 public:
  VDControl() = default;
  ~VDControl() override { release_events(); }
  bool bIsVB = false, bIsVJ = false;
  vb::Object ideVBE, ideDTE;
  vb::Object cbcButton, cbcMenu;
  std::shared_ptr<VDTags> cTag;
  vb::Object VBE_EvHandler_Button, VBE_EvHandler_Menu, DTE_EvHandler_Button, DTE_EvHandler_Menu;

  // Listens to the command-bar events of its button and its menu item.
  void listen(const vb::Object& events_object);
  void release_events();
  bool VD_Dispatch();

 private:
  com::Ptr<EventSink> sink_;
  com::Connection button_, menu_;
};

class Connect : public com::DispatchImpl<> {
 public:
  Connect();
  ~Connect() override;

  void AddinInstance_OnConnection(const vb::Object& application);
  void AddinInstance_OnDisconnection();
  void evtSelectionHandler_OnChange();
  bool VD_CreateControls();
  bool VD_DestroyControls();

  vb::Object ideVBE, ideDTE;
  bool bIsVB = false, bIsVJ = false;
  vb::Object evtSelectionHandler;

 private:
  const vb::Object& host() const { return bIsVB ? ideVBE : ideDTE; }
  vb::Object cbToolbar, cbcPopup;
  std::array<com::Ptr<VDControl>, MAX_CONTROLS + 1> ctlCommands;
  com::Ptr<EventSink> selection_sink_;
  com::Connection selection_;
};

}  // namespace vdvsaddin
