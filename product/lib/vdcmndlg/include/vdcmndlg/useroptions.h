// The user's stored defaults of the common dialogs (check-out, check-in, undo check-out).
// They live as application parameters (libulmorant) of the application "vdcmndlg", one DWORD each
// (1 or 0); a default that cannot be read takes the value noted beside its getter.
#pragma once

#include "win/wintypes.h"

#define VDCMNDLG_EXPORT __attribute__((visibility("default")))

class VDCMNDLG_EXPORT CUserOptions {
 public:
  static constexpr const char* kApplication = "vdcmndlg";

  CUserOptions() = default;
  virtual ~CUserOptions() = default;

  BOOL CheckoutReserved() const;      // on when unset
  BOOL CheckoutUnreserved() const;    // off when unset
  BOOL CheckoutNonmastered() const;   // off when unset
  BOOL CheckoutPreserveTime() const;  // off when unset
  BOOL CheckinPreserveTime() const;   // off when unset
  BOOL UncheckoutSaveFile() const;    // on when unset: undo check-out keeps a copy

  // Each stores 1 for a nonzero value, else 0; TRUE when it was stored.
  BOOL SetCheckoutReserved(BOOL on);
  BOOL SetCheckoutUnreserved(BOOL on);
  BOOL SetCheckoutNonmastered(BOOL on);
  BOOL SetCheckoutPreserveTime(BOOL on);
  BOOL SetCheckinPreserveTime(BOOL on);
  BOOL SetUncheckoutSaveFile(BOOL on);
};
