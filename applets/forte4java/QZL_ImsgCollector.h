// Collects the messages that the product's libraries print while it lives, in place of printing
// them: it takes over output procedures 0, 1, 4, 5, 6 and 7 of the message facility and gives the
// former ones back when it ends. Collectors nest; they must end in the reverse order of their
// making, and it must not move while it lives (its address is the procedures' context).
// It collects only the messages of the thread that made it: other threads' messages go on to the
// procedures in force before it, so the collector is only ever touched by its own thread.
// Collectors of different threads must still not live at the same time (the procedures are
// process-wide); the status call makes them one at a time.
#pragma once

#include <cstdint>
#include <thread>

#include "QZL_String.h"
#include "QZL_StringList.h"
#include "ks/imsg.h"

class QZL_ImsgCollector {
 public:
  static constexpr int32_t kKinds = IMSG_NUM_PROCS;

  QZL_ImsgCollector();
  // Puts the former procedures back; prints what is left when IMSG_LOST_OUTPUT is set.
  virtual ~QZL_ImsgCollector();
  QZL_ImsgCollector(const QZL_ImsgCollector&) = delete;
  QZL_ImsgCollector& operator=(const QZL_ImsgCollector&) = delete;

  virtual bool HasMessages() const;
  // Replaces the list's contents with the messages, newest first.
  virtual QZL_StringList& GetMessages(QZL_StringList& into) const;
  // Forgets the messages and the kinds seen.
  virtual void Reset();
  // Puts the text in front of the list; a kind outside 0..10 is ignored.
  virtual void Add(const QZL_String& text, int32_t kind);
  // False for a kind outside 0..10.
  virtual bool WasSeen(int32_t kind) const;
  virtual void Collect(const QZL_String& text, int32_t kind);

  static void RedirectKind0(void* context, const char* text);
  static void RedirectKind4(void* context, const char* text);
  static void RedirectKind6(void* context, const char* text);

 private:
  // Installed at one index: the owner's messages go to the collector, others' on to the
  // procedure that was in force at that index.
  template <int Index>
  static void Route(void* context, const char* text);

  QZL_StringList m_messages;
  imsg_proc_t m_installed[kKinds] = {};
  imsg_proc_t m_saved[kKinds] = {};
  void* m_savedContext = nullptr;
  bool m_seen[kKinds] = {};
  const std::thread::id m_owner = std::this_thread::get_id();
};
