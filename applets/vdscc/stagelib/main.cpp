// stagelib.exe {-silent} path_to_pol_element
#include <string>

#include "Module1.h"

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  return Module1::Main(commandLine);
}
