// The class library's debug-trace control and indentation scope.
//
// The control is made when the library loads and deleted when it unloads. At load it opens the
// trace file named by ULMORA_QZL_DEBUG_FILE (a Windows path; the file is created or emptied), or
// writes to standard error when that is unset, and applies the level settings in
// ULMORA_QZL_DEBUG: items N, N-M, N.L or N-M.L, each followed by one separator character, setting
// the level of categories N..M to L (default 1; numbers above 711 count as 711).
//
// The indentation scope frames output on standard error with a header and a footer and indents it.
// Its settings are read once, at the first scope: QZL_INDENT_STRING (the unit, default " "),
// QZL_INDENT_HEADER_FORMAT ("BEGIN %s") and QZL_INDENT_FOOTER_FORMAT ("END %s"). The formats are
// text: the name takes the place of the first "%s".
//
// Everything here is process-wide and unguarded: one thread at a time.
#pragma once

#include <cstdint>
#include <iostream>  // the standard streams exist before the control is made at load
#include <memory>

#include "QZL_String.h"

class QZL_DebugControl {
 public:
  static constexpr int kCategories = 712;

  // The control of this process; null outside load..unload.
  static QZL_DebugControl* Instance();

  int32_t Level(int category) const { return m_levels[category]; }
  void ApplyLevelSpec(const char* spec);
  std::ostream& Output() { return *m_output; }
  int32_t Depth() const { return m_depth; }

  // A scope entry: returns its sequence number, which the matching exit takes.
  int32_t Enter(int category, int32_t level, const char* class_name, const char* method);
  void Exit(int category, int32_t level, int32_t sequence, const char* class_name, const char* method);
  void Message(const char* class_name, const char* method, const char* text);

  // The counted initialiser and finaliser behind load and unload.
  static void AddUse();
  static void DropUse();

 private:
  QZL_DebugControl();
  void WriteLine(const QZL_String& text);

  int32_t m_levels[kCategories];
  std::unique_ptr<std::ostream> m_output;
  int32_t m_depth = 0;
  int32_t m_sequence = 0;
};

// A traced scope: entry at construction, exit at destruction.
class QZL_TraceScope {
 public:
  QZL_TraceScope(int category, int32_t level, const char* class_name, const char* method);
  ~QZL_TraceScope();
  QZL_TraceScope(const QZL_TraceScope&) = delete;
  QZL_TraceScope& operator=(const QZL_TraceScope&) = delete;

 private:
  int m_category;
  int32_t m_level;
  int32_t m_sequence;
  const char* m_class;
  const char* m_method;
};

// Frames the output between its construction and destruction; a null or empty name writes nothing.
class QZL_IndentScope {
 public:
  explicit QZL_IndentScope(const char* name);
  ~QZL_IndentScope();
  QZL_IndentScope(const QZL_IndentScope&) = delete;
  QZL_IndentScope& operator=(const QZL_IndentScope&) = delete;

  // The unit repeated depth times.
  static QZL_String Indentation();
  static int32_t Depth();

 private:
  QZL_String m_name;
};

// One per translation unit that includes this header: the first one at load makes the control,
// the last one at unload deletes it.
struct QZL_DebugControlInit {
  QZL_DebugControlInit() { QZL_DebugControl::AddUse(); }
  ~QZL_DebugControlInit() { QZL_DebugControl::DropUse(); }
  QZL_DebugControlInit(const QZL_DebugControlInit&) = delete;
  QZL_DebugControlInit& operator=(const QZL_DebugControlInit&) = delete;
};
namespace {
const QZL_DebugControlInit qzl_debug_control_init;
}
