#pragma once
// The property-testing engine: SplitMix64, generators, shrinkers, properties and the runner.

#include "quorvane/check/gen.hpp"
#include "quorvane/check/property.hpp"
#include "quorvane/check/runner.hpp"
#include "quorvane/check/show.hpp"
#include "quorvane/check/shrink.hpp"
#include "quorvane/check/splitmix.hpp"
