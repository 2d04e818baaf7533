#include "quorvane/check/splitmix.hpp"

#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <ostream>

namespace quorvane::check {

namespace detail {

std::uint64_t initialSeedFrom(const char* path) {
  // splitmix's C initialiser: one native-endian 8-byte item from the device; a short read
  // gives a fixed seed, and a device that cannot be opened gives a seed from the clocks.
  if (std::FILE* f = std::fopen(path, "rb")) {
    std::uint64_t seed = 0;
    const std::size_t items = std::fread(&seed, sizeof seed, 1, f);
    std::fclose(f);
    return items == 1 ? seed : 0xfeed1000ULL;
  }
  timeval tv{};
  gettimeofday(&tv, nullptr);
  const auto sec = static_cast<std::uint64_t>(tv.tv_sec);
  const auto usec = static_cast<std::uint64_t>(tv.tv_usec);
  const auto ticks = static_cast<std::uint64_t>(std::clock());
  const auto pid = static_cast<std::uint64_t>(static_cast<std::uint32_t>(getpid()));
  return (sec ^ usec) ^ (ticks << 16) ^ (pid << 32);
}

SMGen SharedSMGen::next() {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto [left, right] = splitSMGen(state_);
  state_ = left;
  return right;
}

}  // namespace detail

SMGen newSMGen() {
  static detail::SharedSMGen shared(detail::initialSeedFrom("/dev/urandom"));
  return shared.next();
}

std::string show(const SMGen& g) {
  return "SMGen " + std::to_string(g.seed) + " " + std::to_string(g.gamma);
}

std::ostream& operator<<(std::ostream& out, const SMGen& g) { return out << show(g); }

}  // namespace quorvane::check
