/*
 * Checks that an error's text joins its message with a formatted call-site record, and that both
 * remain readable separately.
 */
#include "quorvane/platform/located_error.hpp"

#include <string>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(LocatedError, WhatIsTheMessageFollowedByTheRecord) {
  // Only 12 and 3 appear in the printed position; the 7 counts in comparisons alone.
  const CallSite site{"error", "src/Module", 12, 3, 7, "pkg", "Module"};
  const LocatedError e("it broke", site);
  EXPECT_EQ(e.message(), "it broke");
  EXPECT_EQ(e.callSite(), site);
  EXPECT_EQ(prettyCallSite(site), "error, called at src/Module:12:3 in pkg:Module");
  EXPECT_EQ(std::string(e.what()),
            "it broke\nCallStack (from HasCallStack):\n  error, called at src/Module:12:3 in "
            "pkg:Module");
  const std::runtime_error& base = e;
  EXPECT_EQ(std::string(base.what()), std::string(e.what()));
}

}  // namespace
}  // namespace quorvane
