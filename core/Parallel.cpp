#include "core/Parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

std::atomic<int> g_threadOverride{0};

using Body = std::function<void(int64_t, int64_t)>;

// Chunk t of `threads` chunks covering [begin, begin + n).
int64_t ChunkBegin(int64_t begin, int64_t n, int64_t threads, int64_t t) { return begin + n * t / threads; }

// The loop on threads started for this call alone: for a loop started while
// the pool serves another one (another thread's, or a loop nested in a
// chunk).
void RunOnOwnThreads(int64_t begin, int64_t n, int64_t threads, const Body& body) {
  std::vector<std::exception_ptr> errors(static_cast<size_t>(threads));
  // jthreads join when the pool goes, on every path.
  std::vector<std::jthread> pool;
  pool.reserve(static_cast<size_t>(threads - 1));
  auto run = [&](int64_t t) {
    try {
      body(ChunkBegin(begin, n, threads, t), ChunkBegin(begin, n, threads, t + 1));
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

// Threads kept for the loops: starting a thread costs up to milliseconds on
// the virtual machines the program runs on, more than many loops take.
//
// A loop is posted as a generation number and its chunks are claimed one by
// one from an atomic word that holds both (generation in the high bits, next
// chunk in the low ones), so a thread that wakes late for a loop that has
// ended claims nothing. The calling thread claims chunks too and waits only
// for chunks that were claimed, never for a thread to wake up.
class ThreadPool {
public:
  ~ThreadPool() {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads) t.join();
  }

  // Runs the loop on the pool, or returns false when the pool serves another
  // loop.
  bool Run(int64_t begin, int64_t n, int64_t threads, const Body& body) {
    if (t_inPool) return false;
    std::unique_lock<std::mutex> caller(m_callerLock, std::try_to_lock);
    if (!caller.owns_lock()) return false;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      // A thread the system refuses to start leaves its chunks to the
      // threads that did start and the caller.
      try {
        while (static_cast<int64_t>(m_threads.size()) < threads - 1) m_threads.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
      }
      m_begin = begin;
      m_n = n;
      m_chunks.store(threads, std::memory_order_relaxed);
      m_body = &body;
      m_errors.assign(static_cast<size_t>(threads), nullptr);
      m_done.store(0, std::memory_order_relaxed);
      ++m_generation;
      m_next.store(m_generation << kChunkBits, std::memory_order_release);
    }
    m_wake.notify_all();
    const uint64_t generation = m_generation;
    t_inPool = true;
    Help(generation);
    t_inPool = false;
    {
      std::unique_lock<std::mutex> lock(m_lock);
      m_finished.wait(lock, [&] { return m_done.load(std::memory_order_acquire) == threads; });
      m_body = nullptr;
    }
    for (auto& e : m_errors)
      if (e) std::rethrow_exception(e);
    return true;
  }

private:
  static constexpr int kChunkBits = 20; // chunks per loop stay far below 2^20

  void Work() {
    t_inPool = true;
    uint64_t seen = 0;
    for (;;) {
      uint64_t generation;
      {
        std::unique_lock<std::mutex> lock(m_lock);
        m_wake.wait(lock, [&] { return m_stop || (m_body && m_generation != seen); });
        if (m_stop) return;
        generation = seen = m_generation;
      }
      Help(generation);
    }
  }

  // Claims and runs chunks of the loop of this generation while any are
  // left.
  void Help(uint64_t generation) {
    uint64_t word = m_next.load(std::memory_order_acquire);
    for (;;) {
      if ((word >> kChunkBits) != generation) return;
      // A count read after this loop ended belongs to the next one: the
      // claim below then fails, as the word has changed.
      const int64_t chunks = m_chunks.load(std::memory_order_relaxed);
      const int64_t t = static_cast<int64_t>(word & ((uint64_t{1} << kChunkBits) - 1));
      if (t >= chunks) return;
      if (!m_next.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel, std::memory_order_acquire)) continue;
      // The loop cannot end before this chunk does, so its fields stay.
      try {
        (*m_body)(ChunkBegin(m_begin, m_n, chunks, t), ChunkBegin(m_begin, m_n, chunks, t + 1));
      } catch (...) {
        m_errors[static_cast<size_t>(t)] = std::current_exception();
      }
      if (m_done.fetch_add(1, std::memory_order_acq_rel) + 1 == chunks) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_finished.notify_all();
      }
      word = m_next.load(std::memory_order_acquire);
    }
  }

  static thread_local bool t_inPool;

  std::mutex m_callerLock; // held by the thread whose loop the pool runs
  std::mutex m_lock;
  std::condition_variable m_wake;
  std::condition_variable m_finished;
  std::vector<std::thread> m_threads;
  bool m_stop = false;
  uint64_t m_generation = 0;
  std::atomic<uint64_t> m_next{0};
  std::atomic<int64_t> m_done{0};
  // The loop being run; written under m_lock before its generation is
  // published.
  const Body* m_body = nullptr;
  int64_t m_begin = 0;
  int64_t m_n = 0;
  std::atomic<int64_t> m_chunks{0};
  std::vector<std::exception_ptr> m_errors;
};

thread_local bool ThreadPool::t_inPool = false;

ThreadPool& Pool() {
  static ThreadPool pool;
  return pool;
}

} // namespace

int ParallelThreadCount() {
  const int o = g_threadOverride.load();
  if (o > 0) return o;
  const unsigned hc = std::thread::hardware_concurrency();
  return hc == 0 ? 1 : static_cast<int>(hc);
}

void SetParallelThreadCount(int n) { g_threadOverride.store(n > 0 ? n : 0); }

void ParallelFor(int64_t begin, int64_t end, const Body& body, int64_t minChunk) {
  if (end <= begin) return;
  const int64_t n = end - begin;
  minChunk = std::max<int64_t>(1, minChunk);
  const int64_t threads = std::min<int64_t>(ParallelThreadCount(), std::max<int64_t>(1, n / minChunk));
  if (threads <= 1) {
    body(begin, end);
    return;
  }
  if (!Pool().Run(begin, n, threads, body)) RunOnOwnThreads(begin, n, threads, body);
}
