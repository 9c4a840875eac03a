// stagelib.exe {-silent} path_to_pol_element
#include <string>

#include "Module1.h"
#include "ui/user.h"

int main(int argc, char** argv) {
  // The program's message boxes are shown at the terminal (or answered as its parent says).
  ui::use_console_user();
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  return Module1::Main(commandLine);
}
