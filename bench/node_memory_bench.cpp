// Node memory across threads: terms built on one thread and dropped on another, and many
// short-lived threads that each run a small experiment. Each benchmark reports the process's
// resident memory before and after its iterations ("rss_start_MB", "rss_MB"), which stays
// flat when node memory is bounded by the terms alive; the time per iteration is the cost of
// the pattern. Run one at a time (--benchmark_filter) for figures of each pattern alone.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "quorvane/check/runner.hpp"
#include "quorvane/system_f.hpp"
#include "quorvane/system_f_clock.hpp"
#include "testing/properties.hpp"

namespace {

using quorvane::SystemF::Expr;
using quorvane::SystemF::Type;
namespace qc = quorvane::check;
namespace qt = quorvane::testing;
namespace calc = quorvane::calculus;

// The resident memory of the process now, in MiB.
double residentMiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
         (1024.0 * 1024.0);
}

// A term of 3 000 nodes: 1 000 times an application of an abstraction over an arrow type.
Expr term3000() {
  Expr e = Expr::Con();
  for (int i = 0; i < 1000; ++i)
    e = Expr::Apply(Expr::Lam(Type::Arrow(Type::Base(), Type::Base()), e), Expr::Con());
  return e;
}

// A producer thread builds terms and hands them over a queue of at most 64 to a consumer
// thread, which drops them: every node is freed on a thread other than the one that made it.
// One iteration is one term; at most 65 terms (about 8 MB) are alive at a time.
void BM_ProducerConsumer(benchmark::State& state) {
  state.counters["rss_start_MB"] = residentMiB();
  std::mutex m;
  std::condition_variable cv;
  std::deque<Expr> queue;
  bool done = false;
  std::thread consumer([&] {
    std::unique_lock<std::mutex> lock(m);
    for (;;) {
      cv.wait(lock, [&] { return done || !queue.empty(); });
      if (queue.empty()) return;
      Expr e = std::move(queue.front());
      queue.pop_front();
      cv.notify_all();
      lock.unlock();
      { const Expr dropped = std::move(e); }
      lock.lock();
    }
  });
  std::thread producer([&] {
    for (auto _ : state) {
      Expr e = term3000();
      std::unique_lock<std::mutex> lock(m);
      cv.wait(lock, [&] { return queue.size() < 64; });
      queue.push_back(std::move(e));
      cv.notify_all();
    }
    std::lock_guard<std::mutex> lock(m);
    done = true;
    cv.notify_all();
  });
  producer.join();
  consumer.join();
  state.counters["rss_MB"] = residentMiB();
}
BENCHMARK(BM_ProducerConsumer)->Iterations(20000)->Unit(benchmark::kMicrosecond);

// Each iteration starts a thread that runs a 200-test experiment under NoMutant and ends.
void BM_ShortLivedThreads(benchmark::State& state) {
  state.counters["rss_start_MB"] = residentMiB();
  qc::Args args = qt::experimentArgs();
  args.chatty = false;
  args.maxSuccess = 200;
  args.replay = std::make_pair(qc::mkSMGen(1), std::int64_t{0});
  for (auto _ : state) {
    std::thread t([&] {
      benchmark::DoNotOptimize(qt::experimentRun<calc::MutantTag>(
          calc::Faults{quorvane::SystemFMutants::Mutant::NoMutant}, args));
    });
    t.join();
  }
  state.counters["rss_MB"] = residentMiB();
}
BENCHMARK(BM_ShortLivedThreads)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
