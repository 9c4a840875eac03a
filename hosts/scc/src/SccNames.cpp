#include "sccclient/SccNames.h"

#include <cstdio>
#include <utility>

#include "scc.h"

namespace scchost {
namespace {

#define VD_NAMED(x) {x, #x}

const std::pair<long, const char*> kResults[] = {
    VD_NAMED(SCC_OK),
    VD_NAMED(SCC_I_ADV_SUPPORT),
    VD_NAMED(SCC_I_OPERATIONCANCELED),
    VD_NAMED(SCC_I_FILEDIFFERS),
    VD_NAMED(SCC_I_SHARESUBPROJOK),
    VD_NAMED(SCC_E_INITIALIZEFAILED),
    VD_NAMED(SCC_E_UNKNOWNPROJECT),
    VD_NAMED(SCC_E_COULDNOTCREATEPROJECT),
    VD_NAMED(SCC_E_NOTCHECKEDOUT),
    VD_NAMED(SCC_E_ALREADYCHECKEDOUT),
    VD_NAMED(SCC_E_FILEISLOCKED),
    VD_NAMED(SCC_E_FILEOUTEXCLUSIVE),
    VD_NAMED(SCC_E_ACCESSFAILURE),
    VD_NAMED(SCC_E_CHECKINCONFLICT),
    VD_NAMED(SCC_E_FILEALREADYEXISTS),
    VD_NAMED(SCC_E_FILENOTCONTROLLED),
    VD_NAMED(SCC_E_FILEISCHECKEDOUT),
    VD_NAMED(SCC_E_NOSPECIFIEDVERSION),
    VD_NAMED(SCC_E_OPNOTSUPPORTED),
    VD_NAMED(SCC_E_NONSPECIFICERROR),
    VD_NAMED(SCC_E_OPNOTPERFORMED),
    VD_NAMED(SCC_E_TYPENOTSUPPORTED),
    VD_NAMED(SCC_E_VERIFYMERGE),
    VD_NAMED(SCC_E_FIXMERGE),
    VD_NAMED(SCC_E_SHELLFAILURE),
    VD_NAMED(SCC_E_INVALIDUSER),
    VD_NAMED(SCC_E_PROJECTALREADYOPEN),
    VD_NAMED(SCC_E_PROJSYNTAXERR),
    VD_NAMED(SCC_E_INVALIDFILEPATH),
    VD_NAMED(SCC_E_PROJNOTOPEN),
    VD_NAMED(SCC_E_NOTAUTHORIZED),
    VD_NAMED(SCC_E_FILESYNTAXERR),
    VD_NAMED(SCC_E_FILENOTEXIST),
    VD_NAMED(SCC_E_CONNECTIONFAILURE),
};

const std::pair<long, const char*> kStatusBits[] = {
    VD_NAMED(SCC_STATUS_CONTROLLED), VD_NAMED(SCC_STATUS_CHECKEDOUT), VD_NAMED(SCC_STATUS_OUTOTHER),
    VD_NAMED(SCC_STATUS_OUTEXCLUSIVE), VD_NAMED(SCC_STATUS_OUTMULTIPLE), VD_NAMED(SCC_STATUS_OUTOFDATE),
    VD_NAMED(SCC_STATUS_DELETED), VD_NAMED(SCC_STATUS_LOCKED), VD_NAMED(SCC_STATUS_MERGED),
    VD_NAMED(SCC_STATUS_SHARED), VD_NAMED(SCC_STATUS_PINNED), VD_NAMED(SCC_STATUS_MODIFIED),
    VD_NAMED(SCC_STATUS_OUTBYUSER),
};

const std::pair<long, const char*> kCapBits[] = {
    VD_NAMED(SCC_CAP_REMOVE), VD_NAMED(SCC_CAP_RENAME), VD_NAMED(SCC_CAP_DIFF), VD_NAMED(SCC_CAP_HISTORY),
    VD_NAMED(SCC_CAP_PROPERTIES), VD_NAMED(SCC_CAP_RUNSCC), VD_NAMED(SCC_CAP_GETCOMMANDOPTIONS),
    VD_NAMED(SCC_CAP_QUERYINFO), VD_NAMED(SCC_CAP_GETEVENTS), VD_NAMED(SCC_CAP_GETPROJPATH),
    VD_NAMED(SCC_CAP_ADDFROMSCC), VD_NAMED(SCC_CAP_COMMENTCHECKOUT), VD_NAMED(SCC_CAP_COMMENTCHECKIN),
    VD_NAMED(SCC_CAP_COMMENTADD), VD_NAMED(SCC_CAP_COMMENTREMOVE), VD_NAMED(SCC_CAP_TEXTOUT),
    VD_NAMED(SCC_CAP_HISTORY_MULTFILE), VD_NAMED(SCC_CAP_POPULATELIST), VD_NAMED(SCC_CAP_COMMENTPROJECT),
    VD_NAMED(SCC_CAP_DIFFALWAYS), VD_NAMED(SCC_CAP_GET_NOUI), VD_NAMED(SCC_CAP_REENTRANT),
};

#undef VD_NAMED

template <size_t N>
std::string bit_names(unsigned long word, const std::pair<long, const char*> (&bits)[N]) {
  std::string names;
  unsigned long rest = word;
  for (const auto& [bit, name] : bits) {
    const unsigned long b = static_cast<unsigned long>(bit);
    if ((word & b) != b) continue;
    names += (names.empty() ? "" : "|") + std::string(name);
    rest &= ~b;
  }
  if (rest != 0) {
    char hex[24];
    std::snprintf(hex, sizeof hex, "0x%lX", rest);
    names += (names.empty() ? "" : "|") + std::string(hex);
  }
  return names;
}

}  // namespace

std::string result_name(long code) {
  for (const auto& [value, name] : kResults)
    if (value == code) return name;
  return {};
}

std::string result_text(long code) {
  const std::string name = result_name(code);
  return std::to_string(code) + (name.empty() ? "" : " " + name);
}

std::string status_names(long status) {
  if (status == SCC_STATUS_INVALID) return "SCC_STATUS_INVALID";
  if (status == SCC_STATUS_NOTCONTROLLED) return "SCC_STATUS_NOTCONTROLLED";
  return bit_names(static_cast<unsigned long>(status) & 0xFFFFFFFFul, kStatusBits);
}

std::string caps_names(long caps) {
  if (caps == 0) return "none";
  return bit_names(static_cast<unsigned long>(caps) & 0xFFFFFFFFul, kCapBits);
}

}  // namespace scchost
