#pragma once
// The library's placeholder module.

namespace quorvane::Lib {

/// Writes the line "someFunc" to standard output.
void someFunc();

}  // namespace quorvane::Lib
