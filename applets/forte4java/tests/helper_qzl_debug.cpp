// Runs the debug-trace control and the indentation scope in a process of its own, so that the
// tests can set the environment that the library reads at load.
//   qzl_debug_helper none           nothing (the load and unload alone)
//   qzl_debug_helper levels         prints "<category>=<level>" for every level that is not 0
//   qzl_debug_helper trace          traced scopes and messages on categories 3 and 4
//   qzl_debug_helper indent <name>  nested indentation scopes, the outer one named <name>
#include <cstring>
#include <iostream>

#include "QZL_Debug.h"
#include "QZL_String.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  QZL_DebugControl* control = QZL_DebugControl::Instance();
  if (!control) return 3;
  const char* command = argv[1];
  if (std::strcmp(command, "none") == 0) return 0;
  if (std::strcmp(command, "levels") == 0) {
    const char* blank = "";
    for (int c = 0; c < QZL_DebugControl::kCategories; ++c) {
      if (control->Level(c) == 0) continue;
      std::cout << blank << c << '=' << control->Level(c);
      blank = " ";
    }
    std::cout << '\n';
    return 0;
  }
  if (std::strcmp(command, "trace") == 0) {
    control->Message("Cls", "m", "hello");
    {
      const QZL_TraceScope outer(3, 1, "Outer", "run");
      { const QZL_TraceScope skipped(4, 1, "Skip", "x"); }
      {
        const QZL_TraceScope inner(3, 2, "Inner", "step");
        control->Message("Inner", "step", "deep");
      }
      { const QZL_TraceScope too_deep(3, 3, "Deep", "no"); }
    }
    return 0;
  }
  if (std::strcmp(command, "indent") == 0 && argc == 3) {
    const QZL_IndentScope outer(argv[2]);
    std::cerr << QZL_IndentScope::Indentation() << "body\n";
    {
      const QZL_IndentScope empty("");
      const QZL_IndentScope none(nullptr);
      std::cerr << "depth " << QZL_IndentScope::Depth() << '\n';
    }
    {
      const QZL_IndentScope inner("inner");
      const QZL_String s("x");
      s.Rep()->Print(std::cerr);
    }
    return 0;
  }
  return 2;
}
