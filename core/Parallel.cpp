#include "core/Parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace {
std::atomic<int> g_threadOverride{0};
}

int ParallelThreadCount() {
  const int o = g_threadOverride.load();
  if (o > 0) return o;
  const unsigned hc = std::thread::hardware_concurrency();
  return hc == 0 ? 1 : static_cast<int>(hc);
}

void SetParallelThreadCount(int n) { g_threadOverride.store(n > 0 ? n : 0); }

void ParallelFor(int64_t begin, int64_t end, const std::function<void(int64_t, int64_t)>& body, int64_t minChunk) {
  if (end <= begin) return;
  const int64_t n = end - begin;
  minChunk = std::max<int64_t>(1, minChunk);
  const int64_t threads = std::min<int64_t>(ParallelThreadCount(), std::max<int64_t>(1, n / minChunk));
  if (threads <= 1) {
    body(begin, end);
    return;
  }
  std::vector<std::exception_ptr> errors(static_cast<size_t>(threads));
  // jthreads join when the pool goes, on every path.
  std::vector<std::jthread> pool;
  pool.reserve(static_cast<size_t>(threads - 1));
  auto run = [&](int64_t t) {
    const int64_t lo = begin + n * t / threads;
    const int64_t hi = begin + n * (t + 1) / threads;
    try {
      body(lo, hi);
    } catch (...) {
      errors[static_cast<size_t>(t)] = std::current_exception();
    }
  };
  // A thread the system refuses to start leaves its chunk, and those after
  // it, to the calling thread.
  int64_t started = 1;
  for (; started < threads; ++started) {
    try {
      pool.emplace_back(run, started);
    } catch (const std::system_error&) {
      break;
    }
  }
  for (int64_t t = started; t < threads; ++t) run(t);
  run(0);
  pool.clear();
  for (auto& e : errors)
    if (e) std::rethrow_exception(e);
}
