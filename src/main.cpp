// Placeholder until the terminal host and the shell land.
#include <cstdio>
int main() {
  std::puts("JOT-BOX");
  return 0;
}
