#include "QZL_ImsgCollector.h"

#include <atomic>
#include <cstdio>

#include "windows.h"

namespace {

// -1 until the first collector ends, then whether IMSG_LOST_OUTPUT was set (not empty).
std::atomic<int> g_lostOutput{-1};

bool LostOutputWanted() {
  int setting = g_lostOutput.load();
  if (setting < 0) {
    char value[2];
    const DWORD n = GetEnvironmentVariableA("IMSG_LOST_OUTPUT", value, sizeof value);
    setting = n > 0 ? 1 : 0;
    int expected = -1;
    if (!g_lostOutput.compare_exchange_strong(expected, setting)) setting = expected;
  }
  return setting == 1;
}

// The facility calls from C: a message that cannot be kept is dropped, never thrown through it.
void Deliver(void* context, const char* text, int32_t kind) {
  try {
    static_cast<QZL_ImsgCollector*>(context)->Add(QZL_String(text), kind);
  } catch (...) {
  }
}

}  // namespace

template <int Index>
void QZL_ImsgCollector::Route(void* context, const char* text) {
  auto* collector = static_cast<QZL_ImsgCollector*>(context);
  if (std::this_thread::get_id() != collector->m_owner) {
    collector->m_saved[Index](collector->m_savedContext, text);
  } else if (Index < 2) {
    RedirectKind0(context, text);
  } else if (Index < 6) {
    RedirectKind4(context, text);
  } else {
    RedirectKind6(context, text);
  }
}

QZL_ImsgCollector::QZL_ImsgCollector() : m_messages(32) {
  Reset();
  imsg_get_redirect_procs(kKinds, m_saved, &m_savedContext);
  for (int32_t i = 0; i < kKinds; ++i) m_installed[i] = m_saved[i];
  m_installed[IMSG_OUTPUT] = &Route<IMSG_OUTPUT>;
  m_installed[IMSG_ERROR] = &Route<IMSG_ERROR>;
  m_installed[IMSG_WARNING] = &Route<IMSG_WARNING>;
  m_installed[IMSG_NOTE] = &Route<IMSG_NOTE>;
  m_installed[IMSG_VERBOSE] = &Route<IMSG_VERBOSE>;
  m_installed[IMSG_FATAL] = &Route<IMSG_FATAL>;
  imsg_set_redirect_procs(m_installed, kKinds, this);
}

QZL_ImsgCollector::~QZL_ImsgCollector() {
  imsg_set_redirect_procs(m_saved, kKinds, m_savedContext);
  if (LostOutputWanted() && HasMessages()) {
    try {
      QZL_StringList lost(32);
      GetMessages(lost);
      std::printf("Notice: some imsg output may not have been displayed:\n");
      for (QZL_StringListIterator it(lost); !it.IsDone(); it.Next())
        std::printf("%s\n", QZL_String(*it.CurrentItem()).Text());
      std::fflush(stdout);
    } catch (...) {
      // No memory for the copy: the messages are dropped, as when the setting is off.
    }
  }
}

bool QZL_ImsgCollector::HasMessages() const { return m_messages.Length() != 0; }

QZL_StringList& QZL_ImsgCollector::GetMessages(QZL_StringList& into) const {
  into = m_messages;
  return into;
}

void QZL_ImsgCollector::Reset() {
  m_messages->RemoveAll();
  for (bool& seen : m_seen) seen = false;
}

void QZL_ImsgCollector::Add(const QZL_String& text, int32_t kind) {
  if (kind < 0 || kind >= kKinds) return;
  m_messages->Insert(text);
  m_seen[kind] = true;
}

bool QZL_ImsgCollector::WasSeen(int32_t kind) const { return kind >= 0 && kind < kKinds && m_seen[kind]; }

void QZL_ImsgCollector::Collect(const QZL_String& text, int32_t kind) { Add(text, kind); }

void QZL_ImsgCollector::RedirectKind0(void* context, const char* text) { Deliver(context, text, 0); }
void QZL_ImsgCollector::RedirectKind4(void* context, const char* text) { Deliver(context, text, 4); }
void QZL_ImsgCollector::RedirectKind6(void* context, const char* text) { Deliver(context, text, 6); }
