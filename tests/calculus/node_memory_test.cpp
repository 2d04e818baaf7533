// Terms kept, copied, shared and dropped across threads: every term reads back as it was
// built until its last handle goes, whichever thread built it, dropped it, or has ended.
// Freed memory is reused at once by the other threads' building, so a node freed too early
// or handed out twice shows as a term that no longer prints as it did.

#include <gtest/gtest.h>

#include <barrier>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "quorvane/system_f.hpp"

namespace quorvane::tests {
namespace {

using SystemF::Expr;
using SystemF::Type;

// A term of about 3 * length nodes that depends on seed, with indices on both sides of the
// static small ones, sharing one sub-term in two places.
Expr buildTerm(std::uint64_t seed, int length) {
  std::mt19937_64 rng(seed);
  const Type shared =
      Type::Arrow(Type::TVar(static_cast<std::int64_t>(rng() % 100)), Type::ForAll(Type::TVar(0)));
  Expr e = Expr::Var(static_cast<std::int64_t>(rng() % 100));
  for (int i = 0; i < length; ++i) {
    switch (rng() % 4) {
      case 0: e = Expr::Apply(Expr::Lam(shared, e), Expr::Var(70)); break;
      case 1: e = Expr::TApp(Expr::TLam(e), Type::Arrow(shared, Type::TBool())); break;
      case 2: e = Expr::Cond(Expr::BTrue(), e, Expr::Con()); break;
      default: e = Expr::Lam(Type::TVar(static_cast<std::int64_t>(rng() % 100)), e); break;
    }
  }
  return e;
}

struct Built {
  Expr term;
  std::string text;
};
Built built(std::uint64_t seed, int length) {
  Expr e = buildTerm(seed, length);
  std::string text = SystemF::show(e);
  return {std::move(e), std::move(text)};
}

// Builds and drops terms, so that whatever this thread's pools hold gets reused.
void churn(std::uint64_t seed, int terms) {
  for (int i = 0; i < terms; ++i) {
    const Built b = built(seed + static_cast<std::uint64_t>(i), 50);
    ASSERT_EQ(SystemF::show(b.term), b.text);
  }
}

TEST(NodeMemory, SharedTermsStayIntactUntilTheirLastHandleIsDropped) {
  constexpr int kThreads = 8, kTerms = 64;
  std::vector<Built> originals;
  for (int i = 0; i < kTerms; ++i) originals.push_back(built(static_cast<std::uint64_t>(i), 200));
  std::barrier copied(kThreads + 1);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Copies of every handle, then of each other, made and dropped here.
      std::vector<Built> mine(originals.begin(), originals.end());
      copied.arrive_and_wait();
      std::mt19937_64 rng(static_cast<std::uint64_t>(t));
      while (!mine.empty()) {
        const std::size_t i = rng() % mine.size();
        const Built last = mine[i];
        mine[i] = std::move(mine.back());
        mine.pop_back();
        churn(rng(), 2);
        EXPECT_EQ(SystemF::show(last.term), last.text);
      }
    });
  }
  copied.arrive_and_wait();
  originals.clear();  // the threads' copies are all that is left
  for (auto& th : threads) th.join();
}

TEST(NodeMemory, TermsDroppedOnAnotherThreadAreReclaimedAndReused) {
  constexpr int kTerms = 2000;
  std::mutex m;
  std::condition_variable cv;
  std::deque<Built> queue;
  std::vector<Built> kept;  // every tenth term stays with the producer
  std::thread producer([&] {
    for (int i = 0; i < kTerms; ++i) {
      Built b = built(static_cast<std::uint64_t>(i), 300);
      if (i % 10 == 0) kept.push_back(b);
      std::unique_lock<std::mutex> lock(m);
      cv.wait(lock, [&] { return queue.size() < 16; });
      queue.push_back(std::move(b));
      cv.notify_all();
    }
  });
  std::thread consumer([&] {
    for (int i = 0; i < kTerms; ++i) {
      std::unique_lock<std::mutex> lock(m);
      cv.wait(lock, [&] { return !queue.empty(); });
      Built b = std::move(queue.front());
      queue.pop_front();
      cv.notify_all();
      lock.unlock();
      EXPECT_EQ(SystemF::show(b.term), b.text);
      b.term = Expr::Con();  // drops the producer's nodes here
      churn(static_cast<std::uint64_t>(i),
            1);  // while this thread builds and drops nodes of its own
    }
  });
  producer.join();
  consumer.join();
  for (const Built& b : kept) EXPECT_EQ(SystemF::show(b.term), b.text);
}

TEST(NodeMemory, TermsOutliveTheThreadsThatBuiltThem) {
  constexpr int kRounds = 20, kThreads = 4;
  std::vector<Built> survivors;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::vector<Built>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        const auto seed = static_cast<std::uint64_t>(round * kThreads + t);
        churn(seed * 1000, 20);  // reuses what an ended thread's pools hold
        for (int i = 0; i < 5; ++i) results[t].push_back(built(seed * 1000 + 500 + i, 100));
      });
    }
    for (auto& th : threads) th.join();
    for (auto& r : results)
      for (auto& b : r) survivors.push_back(std::move(b));
    // Half of the terms of ended threads are dropped here, half by a later thread.
    for (std::size_t i = 0; i < survivors.size(); i += 2) {
      EXPECT_EQ(SystemF::show(survivors[i].term), survivors[i].text);
      survivors[i] = built(static_cast<std::uint64_t>(i), 10);
    }
  }
  std::thread last([&] {
    for (const Built& b : survivors) EXPECT_EQ(SystemF::show(b.term), b.text);
    survivors.clear();
  });
  last.join();
}

// A thread-local object made before the thread's first node: it is destroyed after the
// thread has given up its node memory, and still drops, builds and drops terms.
struct LateUser {
  std::vector<Built> terms;
  ~LateUser() {
    for (const Built& b : terms) EXPECT_EQ(SystemF::show(b.term), b.text);
    terms.clear();
    const Built late = built(99, 100);
    EXPECT_EQ(SystemF::show(late.term), late.text);
  }
};
thread_local LateUser lateUser;

TEST(NodeMemory, NodesAreBuiltAndDroppedWhileAThreadEnds) {
  std::vector<Built> fromMain;
  for (int i = 0; i < 3; ++i) fromMain.push_back(built(static_cast<std::uint64_t>(i), 100));
  for (int round = 0; round < 10; ++round) {
    std::thread t([&] {
      lateUser.terms.clear();  // made now, before any node of this thread
      for (int i = 0; i < 5; ++i)
        lateUser.terms.push_back(built(static_cast<std::uint64_t>(i), 100));
      lateUser.terms.insert(lateUser.terms.end(), fromMain.begin(), fromMain.end());
    });
    t.join();
  }
  for (const Built& b : fromMain) EXPECT_EQ(SystemF::show(b.term), b.text);
}

}  // namespace
}  // namespace quorvane::tests
