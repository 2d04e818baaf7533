// The placeholder module.

#include <gtest/gtest.h>

#include "quorvane/lib.hpp"

namespace quorvane {
namespace {

TEST(Lib, SomeFuncWritesOneLine) {
  ::testing::internal::CaptureStdout();
  Lib::someFunc();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "someFunc\n");
}

}  // namespace
}  // namespace quorvane
