// Collects the messages that the product's libraries print while it lives, in place of printing
// them: it takes over output procedures 0, 1, 4, 5, 6 and 7 of the message facility and gives the
// former ones back when it ends. Collectors nest; they must end in the reverse order of their
// making, and it must not move while it lives (its address is the procedures' context).
#pragma once

#include <cstdint>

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
  QZL_StringList m_messages;
  imsg_proc_t m_installed[kKinds] = {};
  imsg_proc_t m_saved[kKinds] = {};
  void* m_savedContext = nullptr;
  bool m_seen[kKinds] = {};
};
