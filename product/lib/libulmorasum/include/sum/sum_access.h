// For the product's own libraries (the Ravelle integration, the common dialogs): the objects'
// identities and the store's WKF model behind them.
#pragma once

#include <string>

#include "sum/sum.h"
#include "vdstore/store.h"

struct SUM_EXPORT SumAccess {
  static void set_uuid(SUM_VobObject& object, const std::string& uuid) { object.m_uuid = SUM_Uuid(uuid); }
  static void set_id(SUM_RVEntityID& record, const std::string& id) { record.m_id = id; }
  static const std::string& id(const SUM_RVEntityID& record) { return record.m_id; }
  static const std::string uuid(const SUM_VobObject& object) { return object.m_uuid.c_str(); }
  // The installed store's WKF model; SUM_E_STORE with its message when it cannot be read.
  static int wkf(vdstore::WkfInfo& model);
  // A store change's failure as the object model reports it: the message, then the code.
  static int report(const vdstore::Status& status, const char* operation);
};
