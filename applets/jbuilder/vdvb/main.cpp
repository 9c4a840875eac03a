// vdjbinstall: takes no arguments and shows no window.
#include "Form1.h"

int main() {
  Form1::Form_Load();
  return 0;
}
