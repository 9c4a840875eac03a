// SccGetCommandOptions and SccSetOption of the general server.
#include <cstdio>
#include <memory>

#include "ActivityDialogs.h"
#include "OptionPages.h"
#include "SccOptions.h"
#include "VDSccSrvr.h"
#include "nautrix/nautrixcore.h"

// The words handed out to the IDE, one per command, shared by every server of the process: an
// address handed out earlier sees the newest choice.
LONG g_CheckoutOptionWord = 0;
LONG g_CheckinOptionWord = 0;
LONG g_UncheckoutOptionWord = 0;
LONG g_AddOptionWord = 0;

namespace {

const char kVsSccCaller[] = "VsScc";
const char kVssProviderCaller[] = "VssProvider";
const char kEclipseCaller[] = "Tolvar Vandrel - Eclipse Plugin";

// A dialog whose template cannot be found could not be shown at all.
const INT_PTR kNotShown = -1;

unsigned Bit(int on, unsigned bit) { return on ? bit : 0; }
int Has(unsigned word, unsigned bit) { return (word & bit) ? 1 : 0; }

// What the check-out and add sheets carry after their first page.
enum class ActivityPage { None, Activity, Ravelle, RavelleMissing };

// Which activity page the view of the open project calls for. A failing query leaves it out.
ActivityPage ActivityPageFor(const SUM_View& view) {
  int attached = 0, rvEnabled = 0;
  if (view.is_null() || view.is_sum_view(attached) != SUM_OK || !attached) return ActivityPage::None;
  if (view.is_rv_enabled(rvEnabled) != SUM_OK) return ActivityPage::None;
  if (!rvEnabled) return ActivityPage::Activity;
  return CNautrix_KA_GetInfo::IsRavelleInstalled(0) ? ActivityPage::Ravelle : ActivityPage::RavelleMissing;
}

bool IsWkfView(const SUM_View& view) {
  int attached = 0;
  return !view.is_null() && view.is_sum_view(attached) == SUM_OK && attached;
}

// The check-out sheet: the check-out page, then the page that chooses the activity (or the
// Ravelle record) that the new versions are recorded under, which applies the choice itself when
// the sheet closes with OK.
class CCheckoutSheet {
 public:
  CCheckoutSheet(HWND hWnd, ActivityPage kind, const SUM_View& view)
      : m_Sheet(IDS_COMMAND_OPTIONS, Owner(hWnd)), m_View(view), m_Kind(kind) {
    m_Sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    m_Sheet.AddPage(&m_Checkout);
    AddActivityPage();
  }
  CCheckoutSheet(const CCheckoutSheet&) = delete;
  CCheckoutSheet& operator=(const CCheckoutSheet&) = delete;

  INT_PTR DoModal() { return m_Sheet.DoModal(); }
  CCheckoutOptions m_Checkout;

 private:
  CWnd* Owner(HWND hWnd) {
    m_Owner.m_hWnd = hWnd;
    return hWnd ? &m_Owner : nullptr;
  }
  // The activity page for a view of a WKF stream, the Ravelle record page for a Ravelle-enabled
  // one, each given a copy of m_View.
  void AddActivityPage() {
    if (m_Kind == ActivityPage::Activity) {
      auto page = std::make_unique<CActivityPage>();
      page->m_View = m_View;
      m_ActivityPage = std::move(page);
    } else if (m_Kind == ActivityPage::Ravelle) {
      auto page = std::make_unique<CRVEntityPage>();
      page->m_View = m_View;
      m_ActivityPage = std::move(page);
    }
    if (m_ActivityPage) m_Sheet.AddPage(m_ActivityPage.get());
  }

  CWnd m_Owner;
  CPropertySheet m_Sheet;
  SUM_View m_View;
  ActivityPage m_Kind;
  std::unique_ptr<CPropertyPage> m_ActivityPage;
};

// The seed of a command's dialog: the word handed out before when the IDE passes its address
// back, else the user's default.
unsigned Seed(LPVOID* optionsOut, LONG handedOut, unsigned userDefault) {
  return *optionsOut ? static_cast<unsigned>(handedOut) : userDefault;
}

// Cancelled, or a dialog that could not be shown at all.
SCCRTN NotChosen(INT_PTR answer) { return answer == kNotShown ? SCC_E_NONSPECIFICERROR : SCC_I_OPERATIONCANCELED; }

SCCRTN HandOut(LONG& word, unsigned value, LPVOID* optionsOut) {
  word = static_cast<LONG>(value);
  *optionsOut = &word;
  return SCC_OK;
}

}  // namespace

void SeedGeneralPage(CGeneralOptionsPage& page, int mode) {
  page.m_PopulateList = g_Options.IsPopulateList();
  page.m_GetEnabled = g_Options.IsGetEnabled();
  page.m_OptionsMode = mode;
}

void SeedOperationsPage(COperationsOptions& page, int mode) {
  page.m_OptionsMode = mode;
  const unsigned checkout = g_Options.CheckoutFlags();
  page.m_KeepCopy = g_Options.UncheckoutFlags() ? 1 : 0;
  page.m_CoReserved = Has(checkout, CSccOptions::kReserved);
  page.m_CoUnreserved = Has(checkout, CSccOptions::kUnreservedIfReserved);
  page.m_CoNonmastered = Has(checkout, CSccOptions::kNonmastered);
  page.m_PromptActivity = g_Options.IsPromptActivity();
  page.m_CiPreserveTime = g_Options.CiPreserveTime();
  page.m_CoPreserveTime = g_Options.CoPreserveTime();
  page.m_CiIdentical = Has(g_Options.CheckinFlags(), CSccOptions::kIdentical);
}

SCCRTN CVDSccSrvr::GetCommandOptions(HWND hWnd, enum SCCCOMMAND command, LPVOID* optionsOut) {
  CSccOpFrame frame(this);
  Trace("Entering GetCommandOptions", 0);
  SCCRTN result = SCC_OK;
  CWnd owner;
  owner.m_hWnd = hWnd;
  CWnd* parent = hWnd ? &owner : nullptr;
  // The activity is the calling server's own when it has a project open, so that two sessions
  // never set each other's activity.
  const SUM_View& view = IsProjectOpen() ? m_View : FindOpenServer()->m_View;

  switch (static_cast<int>(command)) {
    case SCC_COMMAND_CHECKOUT: {
      if (!optionsOut) {
        result = SCC_I_ADV_SUPPORT;
        break;
      }
      const ActivityPage kind = ActivityPageFor(view);
      if (kind == ActivityPage::RavelleMissing) {
        CString text;
        text.LoadString(IDS_RAVELLE_NOT_INSTALLED);
        MessageBoxA(hWnd, text, nullptr, MB_OK);
        result = SCC_I_OPERATIONCANCELED;
        break;
      }
      CCheckoutSheet sheet(hWnd, kind, view);
      const unsigned seed = Seed(optionsOut, g_CheckoutOptionWord, g_Options.CheckoutFlags());
      sheet.m_Checkout.m_CoReserved = Has(seed, CSccOptions::kReserved);
      sheet.m_Checkout.m_CoUnreserved = Has(seed, CSccOptions::kUnreservedIfReserved);
      sheet.m_Checkout.m_CoNonmastered = Has(seed, CSccOptions::kNonmastered);
      sheet.m_Checkout.m_CoPreserveTime = Has(seed, CSccOptions::kPreserveTime);
      const INT_PTR answer = sheet.DoModal();
      if (answer == IDOK) {
        const CCheckoutOptions& page = sheet.m_Checkout;
        result = HandOut(g_CheckoutOptionWord,
                         CSccOptions::kFromDialog | CSccOptions::kFromOptions |
                             Bit(page.m_CoReserved, CSccOptions::kReserved) |
                             Bit(page.m_CoUnreserved, CSccOptions::kUnreservedIfReserved) |
                             Bit(page.m_CoNonmastered, CSccOptions::kNonmastered) |
                             Bit(page.m_CoPreserveTime, CSccOptions::kPreserveTime),
                         optionsOut);
      } else {
        result = NotChosen(answer);
      }
      break;
    }
    case SCC_COMMAND_CHECKIN: {
      if (!optionsOut) {
        result = SCC_I_ADV_SUPPORT;
        break;
      }
      CCheckinOptions dialog(parent);
      const unsigned seed = Seed(optionsOut, g_CheckinOptionWord, g_Options.CheckinFlags());
      dialog.m_CiQueryComment = Has(seed, CSccOptions::kCommentPerFile);
      dialog.m_CiIdentical = Has(seed, CSccOptions::kIdentical);
      dialog.m_CiPreserveTime = Has(seed, CSccOptions::kPreserveTime);
      const INT_PTR answer = dialog.DoModal();
      if (answer == IDOK) {
        result = HandOut(g_CheckinOptionWord,
                         CSccOptions::kFromDialog | CSccOptions::kFromOptions |
                             Bit(dialog.m_CiQueryComment, CSccOptions::kCommentPerFile) |
                             Bit(dialog.m_CiIdentical, CSccOptions::kIdentical) |
                             Bit(dialog.m_CiPreserveTime, CSccOptions::kPreserveTime),
                         optionsOut);
      } else {
        result = NotChosen(answer);
      }
      break;
    }
    case SCC_COMMAND_UNCHECKOUT: {
      if (!optionsOut) {
        result = SCC_I_ADV_SUPPORT;
        break;
      }
      CUncheckoutOptions dialog(parent);
      const unsigned seed =
          Seed(optionsOut, g_UncheckoutOptionWord, g_Options.UncheckoutFlags() ? CSccOptions::kKeepCopy : 0);
      dialog.m_KeepCopy = Has(seed, CSccOptions::kKeepCopy);
      const INT_PTR answer = dialog.DoModal();
      if (answer == IDOK) {
        result = HandOut(g_UncheckoutOptionWord,
                         CSccOptions::kFromDialog | CSccOptions::kFromOptions |
                             Bit(dialog.m_KeepCopy, CSccOptions::kKeepCopy),
                         optionsOut);
      } else {
        result = NotChosen(answer);
      }
      break;
    }
    case SCC_COMMAND_ADD: {
      if (!optionsOut) {
        result = IsWkfView(view) ? SCC_I_ADV_SUPPORT : SCC_OK;
        break;
      }
      const ActivityPage kind = ActivityPageFor(view);
      if (kind == ActivityPage::RavelleMissing) {
        result = SCC_E_NONSPECIFICERROR;
        break;
      }
      CCheckoutSheet sheet(hWnd, kind, view);
      const unsigned seed = Seed(optionsOut, g_AddOptionWord, g_Options.AddFlags());
      sheet.m_Checkout.m_CoPreserveTime = Has(seed, CSccOptions::kPreserveTime);
      const INT_PTR answer = sheet.DoModal();
      if (answer == IDOK) {
        result = HandOut(g_AddOptionWord,
                         CSccOptions::kFromOptions | Bit(sheet.m_Checkout.m_CoPreserveTime, CSccOptions::kPreserveTime),
                         optionsOut);
      } else {
        result = NotChosen(answer);
      }
      break;
    }
    case SCC_COMMAND_OPTIONS: {
      if (!optionsOut) {
        result = SCC_I_ADV_SUPPORT;
        break;
      }
      const bool vsScc = m_CallerName == kVsSccCaller;
      const bool vssProvider = m_CallerName == kVssProviderCaller;
      CPropertySheet sheet(IDS_OPTIONS_SHEET, parent);
      CGeneralOptionsPage general;
      SeedGeneralPage(general, vsScc || vssProvider ? CSccOptions::kModeVsNet : CSccOptions::kModeAny);
      sheet.AddPage(&general);
      CVSNETOperationsOptions vsNetOperations;
      COperationsOptions operations;
      if (vsScc) {
        vsNetOperations.m_OptionsMode = CSccOptions::kModeVsNet;
        vsNetOperations.m_PromptActivity = g_Options.IsPromptActivity();
        vsNetOperations.m_CiIdentical = Has(g_Options.CheckinFlags(), CSccOptions::kIdentical);
        sheet.AddPage(&vsNetOperations);
      } else {
        SeedOperationsPage(operations, vssProvider                        ? CSccOptions::kModeVsNet
                                       : m_CallerName == kEclipseCaller ? CSccOptions::kModeEclipse
                                                                        : CSccOptions::kModeAny);
        sheet.AddPage(&operations);
      }
      const INT_PTR answer = sheet.DoModal();
      result = answer == IDOK ? SCC_OK : NotChosen(answer);
      break;
    }
    default:
      break;
  }
  Trace("Leaving GetCommandOptions", result);
  return result;
}

SCCRTN CVDSccSrvr::SetOption(LONG option, LONG value) {
  static const char* const kNames[] = {"SCC_OPT_EVENTQUEUE",      "SCC_OPT_USERDATA",
                                       "SCC_OPT_HASCANCELMODE",   "SCC_OPT_NAMECHANGEPFN",
                                       "SCC_OPT_SCCCHECKOUTONLY", "SCC_OPT_SHARESUBPROJ"};
  CSccOpFrame frame(this, CSccOpFrame::kNoLog);
  if (option < SCC_OPT_EVENTQUEUE || option > SCC_OPT_SHARESUBPROJ) return SCC_E_OPNOTSUPPORTED;
  char line[96];
  std::snprintf(line, sizeof line, "SetOption(%s (0x%lx), 0x%lx)", kNames[option - 1],
                static_cast<unsigned long>(option), static_cast<unsigned long>(value));
  Trace(line, 0);
  return option == SCC_OPT_SHARESUBPROJ ? SCC_I_SHARESUBPROJOK : SCC_E_OPNOTSUPPORTED;
}
