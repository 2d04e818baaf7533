// quorvane-bench: runs the parallel-reduction preservation experiments against the hard
// mutants and reports each run.

#include <exception>
#include <iostream>

#include "quorvane/system_f_clock.hpp"

int main() {
  try {
    quorvane::SystemFClock::experiments();
    std::cout.flush();
    return 0;
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "quorvane-bench: " << e.what() << '\n';
  } catch (...) {
    std::cout.flush();
    std::cerr << "quorvane-bench: unknown error\n";
  }
  return 1;
}
