/*
 * Builds exceptions whose text ends with a formatted call site.
 */
#include "quorvane/platform/located_error.hpp"

#include <utility>

namespace quorvane {

std::string prettyCallSite(const CallSite& site) {
  return site.routine + ", called at " + site.file + ":" + std::to_string(site.line) + ":" +
         std::to_string(site.column) + " in " + site.package + ":" + site.module;
}

// The base is initialized first, so it reads message and site before they are moved into the
// members.
LocatedError::LocatedError(std::string message, CallSite site)
    : std::runtime_error(message + "\nCallStack (from HasCallStack):\n  " + prettyCallSite(site)),
      message_(std::move(message)),
      site_(std::move(site)) {}

}  // namespace quorvane
