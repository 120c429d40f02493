// Prints the first N values (argument, default 64) that rand() yields in a fresh, never seeded
// process, one per line: the reference sequence for the noise tests.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const int N = argc > 1 ? std::atoi(argv[1]) : 64;
  for (int k = 0; k < N; ++k) std::printf("%d\n", std::rand());
  return 0;
}
