#include "SccOptions.h"

#include "nt/ntregy.h"

CSccOptions g_Options;

namespace {

const char kApplication[] = "SCC";

// A string parameter is on when it can be read and does not begin with "0".
bool ReadTextFlag(const char* name, bool unset) {
  char text[10] = {};
  if (ntregy_get_app_param(kApplication, name, sizeof text, text, nullptr) != 0) return unset;
  return text[0] != '0';
}

bool ReadNumberFlag(const char* name, bool unset) {
  DWORD value = 0;
  if (ntregy_get_app_param(kApplication, name, sizeof value, &value, nullptr) != 0) return unset;
  return value != 0;
}

void WriteTextFlag(const char* name, BOOL on) {
  ntregy_set_app_param(kApplication, name, NTREGY_PARAM_TEXT, on ? "1" : "0", 0);
}

void WriteNumberFlag(const char* name, BOOL on) {
  const DWORD value = on ? 1 : 0;
  ntregy_set_app_param(kApplication, name, NTREGY_PARAM_NUMBER, &value, sizeof value);
}

}  // namespace

unsigned CSccOptions::CheckoutFlags() const {
  unsigned word = kFromOptions;
  if (CheckoutReserved()) word |= kReserved;
  if (CheckoutUnreserved()) word |= kUnreservedIfReserved;
  if (CheckoutNonmastered()) word |= kNonmastered;
  if (CoPreserveTime()) word |= kPreserveTime;
  return word;
}

unsigned CSccOptions::CheckinFlags() const {
  unsigned word = kFromOptions;
  if (AllowIdentical()) word |= kIdentical;
  if (CiPreserveTime()) word |= kPreserveTime;
  return word;
}

unsigned CSccOptions::AddFlags() const {
  unsigned word = kFromOptions;
  if (CiPreserveTime()) word |= kPreserveTime;
  return word;
}

unsigned CSccOptions::UncheckoutFlags() const { return UncheckoutSaveFile() ? kKeepCopy : 0; }

bool CSccOptions::CoPreserveTime() const {
  if (m_Mode == kModeEclipse) return ReadNumberFlag("coEclipsePtime", true);
  return CheckoutPreserveTime() != FALSE;
}

bool CSccOptions::CiPreserveTime() const {
  if (m_Mode == kModeEclipse) return ReadNumberFlag("ciEclipsePtime", true);
  return CheckinPreserveTime() != FALSE;
}

bool CSccOptions::AllowIdentical() const {
  if (m_Mode == kModeVsNet) return ReadNumberFlag("ciVSNETAllowIdentical", true);
  return ReadNumberFlag("ciAllowIdentical", false);
}

bool CSccOptions::IsGetEnabled() const { return ReadTextFlag("GetEnabled", true); }

bool CSccOptions::IsPopulateList() const { return ReadTextFlag("PopulateList", false); }

bool CSccOptions::IsPromptActivity() const { return ReadNumberFlag("PromptActivity", true); }

void CSccOptions::SetCheckoutModes(BOOL reserved, BOOL unreserved, BOOL nonmastered) {
  SetCheckoutReserved(reserved);
  SetCheckoutUnreserved(unreserved);
  SetCheckoutNonmastered(nonmastered);
}

void CSccOptions::SetUncheckoutKeep(BOOL keep) { SetUncheckoutSaveFile(keep ? 1 : 0); }

void CSccOptions::SetCoPreserveTime(BOOL on) {
  if (m_Mode == kModeEclipse)
    WriteNumberFlag("coEclipsePtime", on);
  else
    SetCheckoutPreserveTime(on);
}

void CSccOptions::SetCiPreserveTime(BOOL on) {
  if (m_Mode == kModeEclipse)
    WriteNumberFlag("ciEclipsePtime", on);
  else
    SetCheckinPreserveTime(on);
}

void CSccOptions::SetAllowIdentical(BOOL on) {
  WriteNumberFlag(m_Mode == kModeVsNet ? "ciVSNETAllowIdentical" : "ciAllowIdentical", on);
}

void CSccOptions::SetGetEnabled(BOOL on) { WriteTextFlag("GetEnabled", on); }

void CSccOptions::SetPopulateList(BOOL on) { WriteTextFlag("PopulateList", on); }

void CSccOptions::SetPromptActivity(BOOL on) { WriteNumberFlag("PromptActivity", on); }
