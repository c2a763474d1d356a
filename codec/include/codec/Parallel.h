#pragma once
// A small parallel-for for the long, evenly cut jobs of the codec (cost maps,
// trellis blocks). Standard library only.

#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>

namespace quarrow::codec {

// The most threads ParallelFor ever uses, the caller's own included.
inline constexpr std::size_t kMaxParallelThreads = 16;

// Starts one worker thread running the given function. The default starter is
// std::thread's constructor; a starter may throw (std::system_error when the
// system has no thread to give), and ParallelFor then makes do with the
// threads it has, down to the caller alone.
using ThreadStarter = std::function<std::thread(std::function<void()>)>;

struct ParallelOptions {
  // Checked before each item is handed out: once it reads true, no further
  // item starts (items already running finish). nullptr: never stopped.
  std::atomic<bool>* stop = nullptr;
  // Most threads to use, the caller's included; 0 means
  // std::thread::hardware_concurrency() (1 when that is unknown), and the
  // figure is always capped at kMaxParallelThreads and at the item count.
  std::size_t max_threads = 0;
  // How worker threads are started; empty means std::thread. A seam for tests
  // and for hosts that keep their own threads.
  ThreadStarter start_thread;
};

// Runs body(i) once for each i in 0..count-1, in no particular order, on the
// calling thread and up to max_threads - 1 worker threads; returns when every
// worker has stopped. Items are handed out one at a time, so uneven items
// share out well; body must be safe to run concurrently for different i.
//
// No thread at all is needed: when a worker cannot be started (the starter
// throws), the remaining items run on the threads already going, at worst all
// inline on the caller. No exception of thread creation escapes.
//
// An exception thrown by body stops the handing out of items; once every
// worker has stopped, the first such exception is rethrown to the caller.
//
// Returns true when every item ran, false when the stop flag kept some from
// starting. count 0 returns true at once.
bool ParallelFor(std::size_t count, const std::function<void(std::size_t)>& body,
                 const ParallelOptions& options = {});

// The thread count ParallelFor would aim for with max_threads == 0.
std::size_t DefaultParallelThreads();

}  // namespace quarrow::codec
