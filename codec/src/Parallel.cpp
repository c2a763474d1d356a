#include "codec/Parallel.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <system_error>
#include <vector>

namespace quarrow::codec {

std::size_t DefaultParallelThreads() {
  const unsigned hardware = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(hardware == 0 ? 1 : hardware, 1, kMaxParallelThreads);
}

bool ParallelFor(std::size_t count, const std::function<void(std::size_t)>& body,
                 const ParallelOptions& options) {
  if (count == 0) return true;
  std::size_t threads = options.max_threads == 0 ? DefaultParallelThreads() : options.max_threads;
  threads = std::min({threads, kMaxParallelThreads, count});

  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::atomic<bool> stopped{false};
  std::mutex error_mutex;
  std::exception_ptr first_error;

  const auto work = [&] {
    for (;;) {
      if (failed.load(std::memory_order_relaxed)) return;
      if (options.stop != nullptr && options.stop->load(std::memory_order_relaxed)) {
        stopped.store(true, std::memory_order_relaxed);
        return;
      }
      const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= count) return;
      try {
        body(i);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(error_mutex);
        if (!first_error) first_error = std::current_exception();
        failed.store(true, std::memory_order_relaxed);
        return;
      }
    }
  };

  std::vector<std::thread> workers;
  try {
    workers.reserve(threads - 1);
  } catch (const std::bad_alloc&) {
    // Without room for the handles the caller does all the work itself.
    threads = 1;
  }
  for (std::size_t t = 1; t < threads; ++t) {
    try {
      if (options.start_thread)
        workers.push_back(options.start_thread(work));
      else
        workers.emplace_back(work);
    } catch (...) {
      // No more threads to be had (std::system_error, or whatever a host's
      // starter reports): the ones already going and the caller share what
      // is left. Letting it escape would leave running threads unjoined.
      break;
    }
  }
  work();
  for (std::thread& worker : workers)
    if (worker.joinable()) worker.join();

  if (first_error) std::rethrow_exception(first_error);
  // An item past the stop check may still have been the last; only items
  // that never ran make the run incomplete.
  return !stopped.load(std::memory_order_relaxed) || next.load(std::memory_order_relaxed) >= count;
}

}  // namespace quarrow::codec
