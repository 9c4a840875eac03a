// The list of files that the Visual Studio .NET server has hidden, mirrored in the current user's
// registry so that a later process can bring back what an earlier one left hidden.
#pragma once

#include <afxtempl.h>

#include <string>
#include <vector>

// A hidden file: its full path and how it was hidden (1 = moved to ".tmp", 0 = whited out).
class CElemName {
 public:
  CElemName() : m_Status(0) {}
  CElemName(const std::string& name, int status) : m_Status(status), m_Name(name) {}
  CElemName(const CElemName& other) = default;
  CElemName& operator=(const CElemName& other) = default;
  virtual ~CElemName() = default;

  std::string GetName() const { return m_Name; }
  int GetStatus() const { return m_Status; }
  // Paths are compared as Windows compares them: without regard to case.
  bool operator==(const CElemName& other) const;

 private:
  int m_Status;
  std::string m_Name;
};

class CRegyStringList : public CList<CElemName, CElemName&> {
 public:
  // Size of a name's registry value; it holds the name and its terminating zero.
  static constexpr size_t kNameBytes = 260;
  // False for a name that its registry value cannot hold whole: such a file must not be hidden.
  static bool NameFits(const std::string& name) { return name.size() < kNameBytes; }

  CRegyStringList();

  // Lists the entry in the registry after every entry there (also those of other servers), then
  // in memory. None when the name does not fit or the registry write failed.
  POSITION AddTail(const std::string& name, int status);
  POSITION Find(const std::string& name) const;
  // The registry's list in index order: the entries up to the first one with a value missing.
  static std::vector<CElemName> ReadRegistry();
  // Drops the entry from memory and from the registry; true when the registry was rewritten.
  bool RemoveAt(POSITION position);

 private:
  void Load();
  bool WriteEntry(const CElemName& element, int index);
  // Rewrites the registry's list without `removed`, keeping what other servers listed.
  bool SaveAll(const CElemName& removed);
};

