#include <cstdio>

// Placeholder until the application lands: the build and the run script already work end to end.
int main() {
  std::puts("glintmoor: the application is not built yet; run scripts/test.sh for the test suite.");
  return 0;
}
