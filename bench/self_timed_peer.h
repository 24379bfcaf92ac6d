// A peer that times itself: its command prints "SECONDS COUNT" (the seconds
// its own timed part took and what it found), and each benchmark iteration
// takes those seconds as its time, so that a peer's start-up and reading are
// not counted against it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

inline void run_self_timed_peer(benchmark::State &state, const std::string &command, const char *missing,
                                const char *counter, int64_t bytes) {
  for (auto _ : state) {
    double seconds = -1, found = 0;
    if (FILE *p = popen((command + " 2>/dev/null").c_str(), "r")) {
      if (std::fscanf(p, "%lf %lf", &seconds, &found) != 2) seconds = -1;
      pclose(p);
    }
    if (seconds < 0) {
      state.SkipWithError(missing);
      return;
    }
    state.counters[counter] = found;
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
