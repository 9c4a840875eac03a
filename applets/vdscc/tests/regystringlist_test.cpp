// The registry-kept list of hidden files: its layout in the registry, its order, and that no entry
// is ever lost, whether a rewrite fails or several servers change the list at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "RegyStringList.h"
#include "nt/ntregy.h"
#include "win/machine.h"
#include "win/winreg.h"

namespace {

std::string KeyPath() { return std::string(ntregy_get_common_key()) + "\\SCC\\CHECKEDOUT_FILES"; }

// The list as the registry holds it, "name:status" in index order.
std::vector<std::string> Registry() {
  std::vector<std::string> out;
  for (const CElemName& e : CRegyStringList::ReadRegistry())
    out.push_back(e.GetName() + ":" + std::to_string(e.GetStatus()));
  return out;
}

std::vector<std::string> Memory(const CRegyStringList& list) {
  std::vector<std::string> out;
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    const CElemName& e = list.GetNext(pos);
    out.push_back(e.GetName() + ":" + std::to_string(e.GetStatus()));
  }
  return out;
}

void Put(int index, const std::string& name, DWORD status) {
  char buffer[260] = {};
  name.copy(buffer, sizeof buffer);
  HKEY key = nullptr;
  ASSERT_EQ(ntregy_create_value(HKEY_CURRENT_USER, KeyPath().c_str(), ("filename" + std::to_string(index)).c_str(),
                                buffer, sizeof buffer, REG_SZ, &key), 0u);
  ntregy_close_key(key);
  ASSERT_EQ(ntregy_create_value(HKEY_CURRENT_USER, KeyPath().c_str(), ("co_status" + std::to_string(index)).c_str(),
                                &status, sizeof status, REG_DWORD, &key), 0u);
  ntregy_close_key(key);
}

bool KeyExists() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

TEST(RegyStringList, NoKeyGivesAnEmptyList) {
  CRegyStringList list;
  EXPECT_TRUE(list.IsEmpty());
}

TEST(RegyStringList, EntriesAreStoredAsFixedSizeNamesAndNumbers) {
  CRegyStringList list;
  ASSERT_NE(list.AddTail("C:\\v\\Shop.sln", 1), nullptr);
  char buffer[300] = {};
  DWORD type = 0, size = sizeof buffer;
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath().c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  ASSERT_EQ(RegQueryValueExA(key, "filename0", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(size, 260u) << "a name's value is always 260 bytes, zero-padded";
  EXPECT_STREQ(buffer, "C:\\v\\Shop.sln");
  DWORD status = 7;
  size = sizeof status;
  ASSERT_EQ(RegQueryValueExA(key, "co_status0", nullptr, &type, reinterpret_cast<BYTE*>(&status), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(status, 1u);
  RegCloseKey(key);
}

TEST(RegyStringList, LoadStopsAtTheFirstGapAndPutsTheHighestIndexFirst) {
  Put(0, "A", 1);
  Put(1, "B", 0);
  Put(2, "C", 1);
  Put(4, "E", 1);
  CRegyStringList list;
  EXPECT_EQ(Memory(list), (std::vector<std::string>{"C:1", "B:0", "A:1"}));
}

TEST(RegyStringList, AnEntryWithoutItsStatusEndsTheList) {
  Put(0, "A", 1);
  Put(1, "B", 1);
  ASSERT_EQ(ntregy_del_value(HKEY_CURRENT_USER, KeyPath().c_str(), "co_status1"), 0u);
  Put(2, "C", 1);
  CRegyStringList list;
  EXPECT_EQ(Memory(list), (std::vector<std::string>{"A:1"}));
}

TEST(RegyStringList, RemovingRewritesTheRestWithoutGapsAndTheLastRemovalDeletesTheKey) {
  Put(0, "A", 1);
  Put(1, "B", 0);
  Put(2, "C", 1);
  CRegyStringList list;
  ASSERT_TRUE(list.RemoveAt(list.Find("b")));
  EXPECT_EQ(Memory(list), (std::vector<std::string>{"C:1", "A:1"}));
  EXPECT_EQ(Registry(), (std::vector<std::string>{"A:1", "C:1"}));
  HKEY key = nullptr;
  char buffer[300];
  EXPECT_NE(ntregy_get_value(HKEY_CURRENT_USER, KeyPath().c_str(), "filename2", buffer, sizeof buffer, &key), 0u)
      << "the old last entry must not stay behind the list's end";
  ASSERT_TRUE(list.RemoveAt(list.GetHeadPosition()));
  ASSERT_TRUE(list.RemoveAt(list.GetHeadPosition()));
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_FALSE(KeyExists()) << "an empty list leaves no key";
}

TEST(RegyStringList, FindIgnoresTheCaseOfLetters) {
  CRegyStringList list;
  list.AddTail("C:\\View\\Src\\Shop.sln", 1);
  const POSITION pos = list.AddTail("C:\\View\\Src\\Web\\Web.csproj", 0);
  EXPECT_EQ(list.Find("c:\\VIEW\\src\\web\\WEB.CSPROJ"), pos);
  EXPECT_EQ(list.Find("C:\\View\\Src\\Web"), nullptr);
}

TEST(RegyStringList, ANameTooLongForItsValueIsRefused) {
  CRegyStringList list;
  const std::string longest(259, 'a');
  const std::string tooLong(260, 'a');
  EXPECT_TRUE(CRegyStringList::NameFits(longest));
  EXPECT_FALSE(CRegyStringList::NameFits(tooLong));
  EXPECT_EQ(list.AddTail(tooLong, 1), nullptr);
  EXPECT_TRUE(list.IsEmpty());
  ASSERT_NE(list.AddTail(longest, 1), nullptr);
  EXPECT_EQ(Registry(), std::vector<std::string>{longest + ":1"}) << "a name that fits comes back whole";
}

TEST(RegyStringList, AFailedRegistryWriteListsNothingAndLosesNothing) {
  CRegyStringList list;
  list.AddTail("A", 1);
  list.AddTail("B", 1);
  list.AddTail("C", 0);
  win::set_fault("ntregy_create_value", true);
  EXPECT_EQ(list.AddTail("D", 1), nullptr);
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_FALSE(list.RemoveAt(list.Find("A"))) << "the rewrite failed and must say so";
  win::set_fault("ntregy_create_value", false);
  EXPECT_EQ(Registry(), (std::vector<std::string>{"A:1", "B:1", "C:0"}))
      << "a rewrite that fails keeps every entry listed";
  // Removing the entry at the end needs no write: it succeeds even while writes fail.
  win::set_fault("ntregy_create_value", true);
  EXPECT_TRUE(list.RemoveAt(list.Find("C")));
  win::set_fault("ntregy_create_value", false);
  EXPECT_EQ(Registry(), (std::vector<std::string>{"A:1", "B:1"}));
}

TEST(RegyStringList, TwoServersKeepEachOthersEntries) {
  CRegyStringList first;
  CRegyStringList second;
  first.AddTail("A", 1);
  second.AddTail("B", 0);  // the second server has not seen A: it must not write over it
  first.AddTail("C", 1);
  EXPECT_EQ(Registry(), (std::vector<std::string>{"A:1", "B:0", "C:1"}));
  ASSERT_TRUE(first.RemoveAt(first.Find("A")));
  EXPECT_EQ(Registry(), (std::vector<std::string>{"B:0", "C:1"})) << "B, listed by the other server, stays";
  ASSERT_TRUE(second.RemoveAt(second.Find("B")));
  EXPECT_EQ(Registry(), (std::vector<std::string>{"C:1"}));
  CRegyStringList later;
  EXPECT_EQ(Memory(later), (std::vector<std::string>{"C:1"}));
}

TEST(RegyStringList, ServersOnSeveralThreadsLoseNoEntry) {
  constexpr int kThreads = 4;
  constexpr int kEach = 6;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      CRegyStringList list;
      for (int i = 0; i < kEach; ++i) list.AddTail("T" + std::to_string(t) + "_" + std::to_string(i), 1);
      // Each removes its odd entries again.
      for (int i = 1; i < kEach; i += 2) list.RemoveAt(list.Find("T" + std::to_string(t) + "_" + std::to_string(i)));
    });
  for (std::thread& th : threads) th.join();
  std::vector<std::string> names;
  for (const CElemName& e : CRegyStringList::ReadRegistry()) names.push_back(e.GetName());
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected;
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kEach; i += 2) expected.push_back("T" + std::to_string(t) + "_" + std::to_string(i));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

}  // namespace
