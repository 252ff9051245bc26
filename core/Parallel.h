// ParallelFor: splits an index range over the machine's cores for the
// one-pass loops over whole volumes (resampling, gradients, scans, marching
// cubes). Each chunk is handed to one thread; callers keep one writer per
// output element so results do not depend on the thread count. The threads
// are started once and kept for later loops.
#pragma once

#include <cstdint>
#include <functional>

// Number of threads ParallelFor uses: the override when set (> 0), else the
// hardware concurrency.
int ParallelThreadCount();
// Overrides the thread count (0 restores the default). For tests and
// benchmarks that compare thread counts.
void SetParallelThreadCount(int n);

// Calls body(lo, hi) for consecutive chunks [lo, hi) that cover [begin, end),
// at most as many chunks as threads, and returns when all have finished. A
// thread may run several chunks one after the other (the calling thread takes
// part); chunks never share a thread at the same time. Runs on the calling
// thread alone when the range is small or one thread is asked for.
// Exceptions thrown by a chunk are rethrown on the calling thread. When the
// system refuses to start a thread, the chunks left over run on the threads
// that did start. Loops may nest and may run from several threads at once
// (those get threads of their own).
void ParallelFor(int64_t begin, int64_t end, const std::function<void(int64_t, int64_t)>& body, int64_t minChunk = 1);
