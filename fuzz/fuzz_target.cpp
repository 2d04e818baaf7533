// The fuzz target of the reader and of format::printf: one input is either a text to read
// PropType values and lists from, or a format with a few arguments drawn from a fixed pool.
// The errors that these layers document are expected; anything else (a crash, a sanitizer
// report, another exception, a broken invariant) aborts.
//
// Input: the first byte chooses the target and, for printf, the arguments; the rest is the
// text. Built with libFuzzer (clang -fsanitize=fuzzer) or with fuzz/driver.cpp, a plain
// deterministic mutation loop.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/mutant.hpp"
#include "quorvane/platform/format.hpp"
#include "quorvane/prop_type.hpp"

namespace {

using quorvane::SystemFGen::PropType;

[[noreturn]] void broken(const char* what, std::string_view text) {
  std::fprintf(stderr, "fuzz: %s for the text of %zu bytes:\n", what, text.size());
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::abort();
}

// Every reading's rest must be a suffix of the text.
template <class T>
void checkRests(const quorvane::reading::ReadS<T>& readings, std::string_view text) {
  for (const auto& [value, rest] : readings) {
    if (rest.data() < text.data() || rest.data() + rest.size() != text.data() + text.size()) {
      broken("a reading's rest is not a suffix of the text", text);
    }
  }
}

void fuzzRead(std::string_view text) {
  namespace gen = quorvane::SystemFGen;
  const auto values = gen::readsPrec<PropType>(0, text);
  checkRests(values, text);
  for (const auto& [value, rest] : values) {
    if (gen::readMaybe<PropType>(gen::show(value)) != value) {
      broken("a value read does not read back from its text", text);
    }
  }
  const auto lists = gen::readList<PropType>(text);
  checkRests(lists, text);
  for (const auto& [list, rest] : lists) {
    const std::string shown = gen::showList(list);
    const auto again = quorvane::reading::readMaybeWith(gen::readListPrec<PropType>(), shown);
    if (again != list) broken("a list read does not read back from its text", text);
  }
  (void)gen::readMaybe<PropType>(text);
}

// A width or precision written in the format that fits an int but is large would build a
// field of that many characters: correct, but too slow and big for a fuzz run. Such formats
// are passed over; numbers too large for an int, which are refused, are kept.
bool asksForAHugeField(std::string_view format) {
  std::int64_t n = -1;
  for (char c : format) {
    if (c >= '0' && c <= '9') {
      n = n < 0 ? c - '0' : n > INT_MAX ? n : n * 10 + (c - '0');
    } else {
      if (n > 100000 && n <= INT_MAX) return true;
      n = -1;
    }
  }
  return n > 100000 && n <= INT_MAX;
}

// The argument pool: integers at and beyond the limits of a field, a string, a character and
// mutants in and out of range.
const std::int64_t kIntegers[] = {0,       3,         -5,       100, INT_MAX + std::int64_t{1},
                                  INT_MIN, INT64_MIN, INT64_MAX};
const std::string kText = "h\u00e9llo";
const char kChar = 'x';
const quorvane::SystemFMutants::Mutant kMutants[] = {
    quorvane::SystemFMutants::Mutant::LiftLam, static_cast<quorvane::SystemFMutants::Mutant>(25)};

quorvane::format::detail::UPrintf argument(unsigned choice) {
  using quorvane::format::detail::erase;
  switch (choice % 4) {
    case 0: return erase(kIntegers[(choice / 4) % std::size(kIntegers)]);
    case 1: return erase(kText);
    case 2: return erase(kChar);
    default: return erase(kMutants[(choice / 4) % std::size(kMutants)]);
  }
}

void fuzzPrintf(unsigned selector, std::string_view format) {
  if (asksForAHugeField(format)) return;
  std::vector<quorvane::format::detail::UPrintf> args;
  // Up to three arguments, each chosen by two bits of the selector and by its position.
  const unsigned count = selector % 4;
  for (unsigned i = 0; i < count; ++i) args.push_back(argument((selector >> (2 + 2 * i)) * 7 + i));
  try {
    const std::string out = quorvane::format::detail::uprintf(format, args);
    if (out.size() > 16 * (format.size() + 1) + 4 * 100000 + 64) {
      broken("printf wrote far more than its format asks for", format);
    }
  } catch (const quorvane::format::FormatError&) {
  } catch (const std::out_of_range&) {
    // A mutant outside its range.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    if (data[0] & 1) {
      fuzzPrintf(data[0] >> 1, text);
    } else {
      fuzzRead(text);
    }
  } catch (const std::exception& e) {
    broken(e.what(), text);
  }
  return 0;
}
