// The "min" statistic of repeated benchmarks: the fastest repetition. The
// machines are shared, and the minimum is the figure least disturbed by
// other work (run with --benchmark_repetitions=N and read the _min rows).
#pragma once

#include <algorithm>
#include <vector>

inline double MinOf(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
