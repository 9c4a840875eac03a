#include "RegyStringList.h"

#include <cstring>

#include "nt/ntregy.h"
#include "win/hostfile.h"
#include "win/machine.h"
#include "win/winreg.h"

namespace {

std::string KeyPath() { return std::string(ntregy_get_common_key()) + "\\SCC\\CHECKEDOUT_FILES"; }

// Servers of several processes change the one list: a change re-reads the list and writes it
// back while holding this lock, so no server writes over what another listed.
class ListLock {
 public:
  ListLock() : m_Lock(win::registry_folder() + "/checkedout_files.lock", win::host::FileLock::Exclusive) {}
  bool Locked() const { return m_Lock.locked(); }

 private:
  win::host::FileLock m_Lock;
};

bool ReadEntry(const std::string& key, int index, CElemName& entry) {
  char name[CRegyStringList::kNameBytes + 1] = {};
  DWORD status = 0;
  HKEY handle = nullptr;
  const std::string suffix = std::to_string(index);
  if (ntregy_get_value(HKEY_CURRENT_USER, key.c_str(), ("filename" + suffix).c_str(), name,
                       sizeof name, &handle) != 0)
    return false;
  ntregy_close_key(handle);
  if (ntregy_get_value(HKEY_CURRENT_USER, key.c_str(), ("co_status" + suffix).c_str(), &status, sizeof status,
                       &handle) != 0)
    return false;
  ntregy_close_key(handle);
  entry = CElemName(std::string(name, strnlen(name, CRegyStringList::kNameBytes)), static_cast<int>(status));
  return true;
}

bool DeleteEntry(const std::string& key, int index) {
  const std::string suffix = std::to_string(index);
  // The status goes first: a name without its status already ends the list.
  const DWORD status = ntregy_del_value(HKEY_CURRENT_USER, key.c_str(), ("co_status" + suffix).c_str());
  const DWORD name = ntregy_del_value(HKEY_CURRENT_USER, key.c_str(), ("filename" + suffix).c_str());
  return (status == 0 || status == ERROR_FILE_NOT_FOUND) && (name == 0 || name == ERROR_FILE_NOT_FOUND);
}

}  // namespace

bool CElemName::operator==(const CElemName& other) const { return win::iequals(m_Name, other.m_Name); }

CRegyStringList::CRegyStringList() { Load(); }

std::vector<CElemName> CRegyStringList::ReadRegistry() {
  std::vector<CElemName> entries;
  const std::string key = KeyPath();
  CElemName entry;
  while (ReadEntry(key, static_cast<int>(entries.size()), entry)) entries.push_back(entry);
  return entries;
}

void CRegyStringList::Load() {
  // The highest index comes first.
  for (CElemName& entry : ReadRegistry()) AddHead(entry);
}

bool CRegyStringList::WriteEntry(const CElemName& element, int index) {
  const std::string key = KeyPath();
  const std::string suffix = std::to_string(index);
  const std::string name = element.GetName();
  char buffer[kNameBytes] = {};
  memcpy(buffer, name.data(), std::min(name.size(), kNameBytes));
  HKEY handle = nullptr;
  if (ntregy_create_value(HKEY_CURRENT_USER, key.c_str(), ("filename" + suffix).c_str(), buffer, kNameBytes,
                          REG_SZ, &handle) != 0)
    return false;
  ntregy_close_key(handle);
  const DWORD status = static_cast<DWORD>(element.GetStatus());
  if (ntregy_create_value(HKEY_CURRENT_USER, key.c_str(), ("co_status" + suffix).c_str(), &status, sizeof status,
                          REG_DWORD, &handle) != 0)
    return false;
  ntregy_close_key(handle);
  return true;
}

POSITION CRegyStringList::AddTail(const std::string& name, int status) {
  if (!NameFits(name)) return nullptr;
  ListLock lock;
  if (!lock.Locked()) return nullptr;
  // After the registry's last entry, not after ours: another server may have listed more.
  CElemName element(name, status);
  if (!WriteEntry(element, static_cast<int>(ReadRegistry().size()))) return nullptr;
  return CList::AddTail(element);
}

POSITION CRegyStringList::Find(const std::string& name) const {
  CElemName wanted(name, 0);
  return CList::Find(wanted);
}

bool CRegyStringList::RemoveAt(POSITION position) {
  const CElemName removed = GetAt(position);
  CList::RemoveAt(position);
  return SaveAll(removed);
}

bool CRegyStringList::SaveAll(const CElemName& removed) {
  ListLock lock;
  if (!lock.Locked()) return false;
  const std::vector<CElemName> old = ReadRegistry();
  std::vector<CElemName> kept;
  bool dropped = false;
  for (const CElemName& entry : old) {
    if (!dropped && entry == removed) {
      dropped = true;
      continue;
    }
    kept.push_back(entry);
  }
  if (kept.empty()) return ntregy_del_key(HKEY_CURRENT_USER, KeyPath().c_str()) == 0;
  // The kept entries keep their order, so each one is written at or below its old index: an entry
  // is overwritten only once it stands lower down or was the one removed. A write that fails
  // midway leaves every entry listed, some twice.
  for (size_t i = 0; i < kept.size(); ++i)
    if (!(i < old.size() && old[i].GetName() == kept[i].GetName() && old[i].GetStatus() == kept[i].GetStatus()) &&
        !WriteEntry(kept[i], static_cast<int>(i)))
      return false;
  // The tail's copies go from the end, so the list never reaches past a gap into stale values.
  for (size_t i = old.size(); i-- > kept.size();)
    if (!DeleteEntry(KeyPath(), static_cast<int>(i))) return false;
  return true;
}
