#include "QZL_Debug.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>

#include "win/machine.h"

namespace {

uint16_t g_uses = 0;
QZL_DebugControl* g_control = nullptr;

// Digits at p, taken as far as they go; values above `limit` count as `limit`.
int32_t ReadNumber(const char*& p, int32_t limit) {
  int64_t value = 0;
  while (*p >= '0' && *p <= '9') {
    value = value * 10 + (*p - '0');
    if (value > limit) value = limit;
    ++p;
  }
  return static_cast<int32_t>(value);
}

const char* OrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

// ---- QZL_DebugControl ----

QZL_DebugControl* QZL_DebugControl::Instance() { return g_control; }

void QZL_DebugControl::AddUse() {
  if (g_uses++ != 0) return;
  try {
    g_control = new QZL_DebugControl();
  } catch (...) {
    g_control = nullptr;  // no trace control in this process; nothing to report to
  }
}

void QZL_DebugControl::DropUse() {
  if (--g_uses != 0) return;
  delete g_control;
  g_control = nullptr;
}

QZL_DebugControl::QZL_DebugControl() : m_levels{} {
  if (const char* path = std::getenv("ULMORA_QZL_DEBUG_FILE")) {
    auto file = std::make_unique<std::ofstream>();
    const std::string host = win::to_host_path(path);
    if (host.empty())
      file->setstate(std::ios::failbit);
    else
      file->open(host, std::ios::out | std::ios::trunc);
    m_output = std::move(file);
  } else {
    m_output = std::make_unique<std::ostream>(std::cerr.rdbuf());
  }
  if (const char* spec = std::getenv("ULMORA_QZL_DEBUG")) ApplyLevelSpec(spec);
}

void QZL_DebugControl::ApplyLevelSpec(const char* spec) {
  const char* p = spec;
  for (;;) {
    const int32_t n = ReadNumber(p, kCategories - 1);
    int32_t m = n;
    if (*p == '-') m = ReadNumber(++p, kCategories - 1);
    int32_t level = 1;
    if (*p == '.') level = ReadNumber(++p, INT32_MAX);
    for (int32_t c = n; c <= m; ++c) m_levels[c] = level;
    if (*p == '\0') return;
    ++p;  // the separator
  }
}

void QZL_DebugControl::WriteLine(const QZL_String& text) {
  std::ostream& out = *m_output;
  out << "....DEBUG: ";
  for (int32_t i = 1; i < m_depth; ++i) out << "  ";
  out << text << std::endl;
}

int32_t QZL_DebugControl::Enter(int category, int32_t level, const char* class_name, const char* method) {
  const int32_t sequence = m_sequence++;
  if (category < 0 || category >= kCategories || m_levels[category] < level) return sequence;
  ++m_depth;
  char number[16];
  std::snprintf(number, sizeof number, "%4d", static_cast<int>(sequence));
  QZL_String line(">>[");
  line.Append(number).Append("] ").Append(OrEmpty(class_name)).Append("::").Append(OrEmpty(method));
  WriteLine(line);
  return sequence;
}

void QZL_DebugControl::Exit(int category, int32_t level, int32_t sequence, const char* class_name,
                            const char* method) {
  if (category < 0 || category >= kCategories || m_levels[category] < level) return;
  char number[16];
  std::snprintf(number, sizeof number, "%4d", static_cast<int>(sequence));
  QZL_String line("<<[");
  line.Append(number).Append("] ").Append(OrEmpty(class_name)).Append("::").Append(OrEmpty(method));
  WriteLine(line);
  --m_depth;
}

void QZL_DebugControl::Message(const char* class_name, const char* method, const char* text) {
  QZL_String line("         ");
  line.Append(OrEmpty(class_name)).Append("::").Append(OrEmpty(method)).Append(", ").Append(OrEmpty(text));
  WriteLine(line);
}

// ---- QZL_TraceScope ----

QZL_TraceScope::QZL_TraceScope(int category, int32_t level, const char* class_name, const char* method)
    : m_category(category), m_level(level), m_sequence(-1), m_class(class_name), m_method(method) {
  if (QZL_DebugControl* control = QZL_DebugControl::Instance())
    m_sequence = control->Enter(category, level, class_name, method);
}

QZL_TraceScope::~QZL_TraceScope() {
  try {
    if (QZL_DebugControl* control = QZL_DebugControl::Instance())
      control->Exit(m_category, m_level, m_sequence, m_class, m_method);
  } catch (...) {
    // a trace line that cannot be built is lost, as a failed trace file loses it
  }
}

// ---- QZL_IndentScope ----

namespace {

QZL_String g_unit = QZL_String::SharedEmpty();
QZL_String g_header = QZL_String::SharedEmpty();
QZL_String g_footer = QZL_String::SharedEmpty();
int32_t g_indent_depth = 0;
bool g_indent_read = false;

void ReadIndentSetting(const char* variable, QZL_String& value) {
  if (const char* text = std::getenv(variable)) {
    std::cout << "Got " << variable << ": " << text << '\n';
    value = text;
  } else {
    std::cout << "Did not find " << variable << " environment variable" << '\n';
  }
}

void ReadIndentSettings() {
  if (g_indent_read) return;
  g_indent_read = true;
  g_unit = " ";
  g_header = "BEGIN %s";
  g_footer = "END %s";
  ReadIndentSetting("QZL_INDENT_STRING", g_unit);
  ReadIndentSetting("QZL_INDENT_HEADER_FORMAT", g_header);
  ReadIndentSetting("QZL_INDENT_FOOTER_FORMAT", g_footer);
}

// The format is text from the environment: the name replaces its first "%s", nothing else.
QZL_String Framed(const QZL_String& format, const QZL_String& name) {
  QZL_String text(format);
  const uint32_t at = text.Find("%s");
  if (at != QZL_String::npos) text.Replace(at, 2, name);
  return text;
}

}  // namespace

QZL_IndentScope::QZL_IndentScope(const char* name) : m_name(name) {
  ReadIndentSettings();
  if (m_name.IsEmpty()) return;
  if (!g_header.IsEmpty()) std::cerr << '\n' << Indentation() << Framed(g_header, m_name);
  ++g_indent_depth;
  std::cerr << '\n';
}

QZL_IndentScope::~QZL_IndentScope() {
  if (m_name.IsEmpty()) return;
  --g_indent_depth;
  try {
    std::cerr << Indentation() << Framed(g_footer, m_name) << '\n';
  } catch (...) {
    // the footer is lost; the depth is already right
  }
}

QZL_String QZL_IndentScope::Indentation() {
  QZL_String text;
  for (int32_t i = 0; i < g_indent_depth; ++i) text.Append(g_unit);
  return text;
}

int32_t QZL_IndentScope::Depth() { return g_indent_depth; }
