#include "PBVDSccSrvr.h"

CPBVDSccSrvr* g_PBSrvr = nullptr;

CPbSrvr::CPbSrvr() : m_Version(0.0), m_MessageCallback(nullptr), m_CallbackData(0) {}

CPbSrvr::~CPbSrvr() {}

CPBVDSccSrvr::CPBVDSccSrvr() : m_VersionPBLibraries(0), m_Quiet(0) {}

// The text-out callback reads the quiet flag through g_PBSrvr; it must never reach a deleted
// server.
CPBVDSccSrvr::~CPBVDSccSrvr() {
  if (g_PBSrvr == this) g_PBSrvr = nullptr;
}
