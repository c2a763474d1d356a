#include "codec/Parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using quarrow::codec::ParallelFor;
using quarrow::codec::ParallelOptions;

std::thread NoThread(std::function<void()>) {
  throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

TEST(ParallelFor, RunsEveryItemOnce) {
  for (const std::size_t count : {0u, 1u, 2u, 15u, 1000u}) {
    std::vector<std::atomic<int>> runs(count);
    EXPECT_TRUE(ParallelFor(count, [&](std::size_t i) { runs[i].fetch_add(1); }));
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i].load(), 1) << i;
  }
}

TEST(ParallelFor, WorksInlineWhenNoThreadCanBeStarted) {
  ParallelOptions options;
  options.max_threads = 8;
  options.start_thread = NoThread;
  std::set<std::thread::id> threads;
  std::vector<int> runs(100, 0);
  EXPECT_TRUE(ParallelFor(
      runs.size(),
      [&](std::size_t i) {
        threads.insert(std::this_thread::get_id());
        ++runs[i];
      },
      options));
  EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
  EXPECT_EQ(runs, std::vector<int>(100, 1));
}

TEST(ParallelFor, CarriesOnWithTheThreadsItGot) {
  // The second start fails: the first worker and the caller share the items.
  ParallelOptions options;
  options.max_threads = 4;
  int starts = 0;
  options.start_thread = [&starts](std::function<void()> work) {
    if (++starts > 1) return NoThread(std::move(work));
    return std::thread(std::move(work));
  };
  std::vector<std::atomic<int>> runs(500);
  EXPECT_TRUE(ParallelFor(runs.size(), [&](std::size_t i) { runs[i].fetch_add(1); }, options));
  EXPECT_EQ(starts, 2);
  for (auto& r : runs) EXPECT_EQ(r.load(), 1);
}

TEST(ParallelFor, UsesSeveralThreadsWhenAllowed) {
  // Each item waits until two threads are inside at once, which only works
  // when a worker really runs beside the caller.
  ParallelOptions options;
  options.max_threads = 2;
  std::atomic<int> inside{0};
  ParallelFor(
      2,
      [&](std::size_t) {
        inside.fetch_add(1);
        while (inside.load() < 2) std::this_thread::yield();
      },
      options);
  EXPECT_EQ(inside.load(), 2);
}

TEST(ParallelFor, RethrowsTheFirstExceptionAfterAllStop) {
  for (const std::size_t threads : {1u, 4u}) {
    ParallelOptions options;
    options.max_threads = threads;
    std::atomic<int> running{0};
    std::atomic<int> ran{0};
    try {
      ParallelFor(
          1000,
          [&](std::size_t i) {
            running.fetch_add(1);
            ran.fetch_add(1);
            const bool fail = i == 10;
            running.fetch_sub(1);
            if (fail) throw std::runtime_error("item 10");
          },
          options);
      FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "item 10");
    }
    EXPECT_EQ(running.load(), 0);
    // Handing out stops once an item failed (on one thread, exactly there;
    // with more, the others may still finish any number before they look).
    if (threads == 1) {
      EXPECT_EQ(ran.load(), 11);
    }
  }
}

TEST(ParallelFor, StopFlagKeepsFurtherItemsFromStarting) {
  for (const std::size_t threads : {1u, 4u}) {
    std::atomic<bool> stop{false};
    ParallelOptions options;
    options.max_threads = threads;
    options.stop = &stop;
    std::atomic<int> ran{0};
    const bool done = ParallelFor(
        100000,
        [&](std::size_t) {
          if (ran.fetch_add(1) == 5) stop.store(true);
        },
        options);
    EXPECT_FALSE(done);
    // At most one more item per thread got past the check before the flag.
    EXPECT_LE(ran.load(), 6 + static_cast<int>(threads));
  }
  std::atomic<bool> stop{true};
  ParallelOptions options;
  options.stop = &stop;
  bool ran = false;
  EXPECT_FALSE(ParallelFor(3, [&](std::size_t) { ran = true; }, options));
  EXPECT_FALSE(ran);
}

}  // namespace
