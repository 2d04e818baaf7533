// A plain, deterministic mutation loop around LLVMFuzzerTestOneInput, for compilers without
// libFuzzer and for the short run in the tests:
//
//   quorvane_fuzz [-runs=N] [-seed=S] [-max_len=L] [file...]
//
// It starts from a built-in corpus of reader and printf inputs (and the given files), then
// runs N inputs, each a few random mutations of a corpus entry: bytes inserted, deleted,
// replaced, ranges duplicated, dictionary tokens inserted, two entries spliced. Every tenth
// input joins the corpus (up to a bound), so the mutations compound. The same seed runs the
// same inputs. It stops at the first input that the target aborts on (printing it), else it
// prints the count and exits with status 0.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// SplitMix64, enough for choosing mutations.
struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }
};

// Reader inputs start with an even byte, printf inputs with an odd one (see the target).
const char* const kSeeds[] = {
    "\x00PropTest",
    "\x00 ( (PropTest) ) rest",
    "\x00[PropTest, (PropEvalShort) ,PropPSame]",
    "\x00([[PropTest]])",
    "\x00PropTest\xc2\xb2 PropTest\xcd\x85",
    "\x00[]",
    "\x03%d %s",
    "\x07[%-8.3s|%+05d]",
    "\x09%*.*d|%v",
    "\x0b%#x %o %hhd %lld %c",
    "\x05%99999999999d",
    "\x0f%%%5v%.0s%-*s",
    "\x01plain text",
};

const char* const kTokens[] = {
    "PropTest",
    "PropPSame",
    "(",
    ")",
    "[",
    "]",
    ",",
    " ",
    "'",
    "_",
    "\xc2\xb2",
    "\xcd\x85",
    "\xe2\x93\xb6",
    "\xf0\x9d\x90\x80",
    "\xc1\x81",
    "\xff",
    "%",
    "%%",
    "*",
    ".",
    "-",
    "0",
    "+",
    "#",
    "d",
    "s",
    "v",
    "x",
    "c",
    "hh",
    "ll",
    "2147483647",
    "2147483648",
    "99999999999",
    "9",
};

std::string mutate(Random& random, const std::vector<std::string>& corpus, std::size_t maxLen) {
  std::string s = corpus[random.below(corpus.size())];
  const std::size_t steps = 1 + random.below(4);
  for (std::size_t i = 0; i < steps; ++i) {
    const std::size_t at = random.below(s.size() + 1);
    switch (random.below(6)) {
      case 0: s.insert(at, 1, static_cast<char>(random.next())); break;
      case 1:
        if (!s.empty()) s.erase(random.below(s.size()), 1 + random.below(4));
        break;
      case 2:
        if (!s.empty()) s[random.below(s.size())] = static_cast<char>(random.next());
        break;
      case 3: {
        const std::size_t from = random.below(s.size() + 1);
        s.insert(at, s.substr(from, random.below(16)));
        break;
      }
      case 4: s.insert(at, kTokens[random.below(std::size(kTokens))]); break;
      default: {
        const std::string& other = corpus[random.below(corpus.size())];
        s = s.substr(0, at) + other.substr(std::min(other.size(), random.below(other.size() + 1)));
        break;
      }
    }
  }
  if (s.size() > maxLen) s.resize(maxLen);
  return s;
}

bool option(const char* arg, const char* name, std::uint64_t& value) {
  const std::size_t n = std::strlen(name);
  if (std::strncmp(arg, name, n) != 0) return false;
  value = std::strtoull(arg + n, nullptr, 10);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t runs = 100000, seed = 1, maxLen = 4096;
  std::vector<std::string> corpus;
  for (const char* s : kSeeds) corpus.emplace_back(s, 1 + std::strlen(s + 1));
  for (int i = 1; i < argc; ++i) {
    if (option(argv[i], "-runs=", runs) || option(argv[i], "-seed=", seed) ||
        option(argv[i], "-max_len=", maxLen)) {
      continue;
    }
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "quorvane_fuzz: cannot read %s\n", argv[i]);
      return 2;
    }
    corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  for (const std::string& s : corpus) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  }
  Random random{seed};
  const std::size_t seeds = corpus.size();
  for (std::uint64_t run = 0; run < runs; ++run) {
    const std::string input = mutate(random, corpus, maxLen);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    if (run % 10 == 0) {
      if (corpus.size() < seeds + 1000) {
        corpus.push_back(input);
      } else {
        corpus[seeds + random.below(1000)] = input;
      }
    }
  }
  std::printf("quorvane_fuzz: %llu inputs, no failure\n", static_cast<unsigned long long>(runs));
  return 0;
}
