// Stands for a JBuilder installation's javaw: writes the arguments it was given, one a line, to the
// host file that VDJB_TEST_OUT names (through a second file, so the reader never sees half of it).
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const char* out = std::getenv("VDJB_TEST_OUT");
  if (!out) return 2;
  std::string temp = std::string(out) + ".part";
  std::FILE* f = std::fopen(temp.c_str(), "w");
  if (!f) return 3;
  for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
  std::fclose(f);
  return std::rename(temp.c_str(), out) == 0 ? 0 : 4;
}
