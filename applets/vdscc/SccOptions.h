// The provider's user options: the common dialogs' stored defaults and the application
// parameters of "SCC", behind one interface, turned into the option words of the element
// operations.
#pragma once

#include "vdcmndlg/useroptions.h"

class CSccOptions : public CUserOptions {
 public:
  // Which caller's storage rules apply.
  enum { kModeAny = 0, kModeVsNet = 1, kModeEclipse = 16 };

  // Bits of the option words.
  static const unsigned kKeepCheckedOut = 0x0001;
  static const unsigned kReserved = 0x0002;
  static const unsigned kUnreservedIfReserved = 0x0004;
  static const unsigned kIdentical = 0x0008;
  static const unsigned kCommentPerFile = 0x0200;
  static const unsigned kFromDialog = 0x0400;
  static const unsigned kKeepCopy = 0x0800;
  static const unsigned kPreserveTime = 0x1000;
  static const unsigned kFromOptions = 0x2000;
  static const unsigned kNonmastered = 0x4000;

  CSccOptions() : m_Mode(kModeAny) {}

  void SetMode(int mode) { m_Mode = mode; }
  int GetMode() const { return m_Mode; }

  unsigned CheckoutFlags() const;
  unsigned CheckinFlags() const;
  unsigned AddFlags() const;
  unsigned UncheckoutFlags() const;

  bool CoPreserveTime() const;
  bool CiPreserveTime() const;
  bool AllowIdentical() const;
  bool IsGetEnabled() const;
  bool IsPopulateList() const;
  bool IsPromptActivity() const;

  void SetCheckoutModes(BOOL reserved, BOOL unreserved, BOOL nonmastered);
  void SetUncheckoutKeep(BOOL keep);
  void SetCoPreserveTime(BOOL on);
  void SetCiPreserveTime(BOOL on);
  void SetAllowIdentical(BOOL on);
  void SetGetEnabled(BOOL on);
  void SetPopulateList(BOOL on);
  void SetPromptActivity(BOOL on);

  int m_Mode;
};

extern CSccOptions g_Options;
