#pragma once
// Forces tiny operations inline, where the optimiser might otherwise keep them out of line in
// large callers: the handles' counting, and the wrappers around every test case. Sanitizer
// builds skip it: instrumented, forced inlining makes large test functions very slow to
// compile and buys nothing there.

#if defined(__SANITIZE_ADDRESS__)
#define QUORVANE_ALWAYS_INLINE
#else
#define QUORVANE_ALWAYS_INLINE [[gnu::always_inline]]
#endif
