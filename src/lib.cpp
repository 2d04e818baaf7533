/*
 * Prints one fixed line to standard output and flushes it immediately.
 */
#include "quorvane/lib.hpp"

#include <iostream>

namespace quorvane::Lib {

void someFunc() { std::cout << "someFunc\n" << std::flush; }

}  // namespace quorvane::Lib
