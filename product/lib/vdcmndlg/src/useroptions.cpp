// The common dialogs' stored defaults, as application parameters.
#include "vdcmndlg/useroptions.h"

#include "nt/ntregy.h"

namespace {

BOOL read_flag(const char* name, BOOL unset) {
  DWORD value = 0;
  if (ntregy_get_app_param(CUserOptions::kApplication, name, sizeof value, &value, nullptr) != 0) return unset;
  return value != 0;
}

BOOL write_flag(const char* name, BOOL on) {
  const DWORD value = on ? 1 : 0;
  return ntregy_set_app_param(CUserOptions::kApplication, name, NTREGY_PARAM_NUMBER, &value, sizeof value) == 0;
}

}  // namespace

BOOL CUserOptions::CheckoutReserved() const { return read_flag("CheckoutReserved", TRUE); }
BOOL CUserOptions::CheckoutUnreserved() const { return read_flag("CheckoutUnreserved", FALSE); }
BOOL CUserOptions::CheckoutNonmastered() const { return read_flag("CheckoutNonmastered", FALSE); }
BOOL CUserOptions::CheckoutPreserveTime() const { return read_flag("CheckoutPreserveTime", FALSE); }
BOOL CUserOptions::CheckinPreserveTime() const { return read_flag("CheckinPreserveTime", FALSE); }
BOOL CUserOptions::UncheckoutSaveFile() const { return read_flag("UncheckoutSaveFile", TRUE); }

BOOL CUserOptions::SetCheckoutReserved(BOOL on) { return write_flag("CheckoutReserved", on); }
BOOL CUserOptions::SetCheckoutUnreserved(BOOL on) { return write_flag("CheckoutUnreserved", on); }
BOOL CUserOptions::SetCheckoutNonmastered(BOOL on) { return write_flag("CheckoutNonmastered", on); }
BOOL CUserOptions::SetCheckoutPreserveTime(BOOL on) { return write_flag("CheckoutPreserveTime", on); }
BOOL CUserOptions::SetCheckinPreserveTime(BOOL on) { return write_flag("CheckinPreserveTime", on); }
BOOL CUserOptions::SetUncheckoutSaveFile(BOOL on) { return write_flag("UncheckoutSaveFile", on); }
