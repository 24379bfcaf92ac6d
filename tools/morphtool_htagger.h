// morphtool's tagger wrapper subcommand: a rule tagger wrapped into a
// wrapper file, and tagging through a wrapper.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/hooks.h"

// The tool's error hook: prints "ERROR: ", "WARNING: " or "MESSAGE: " and
// the text on the standard error stream and returns, so that a command can
// remove its working files; an error or a memory limit sets the flag.
inline bool &morphtool_failed() {
  static bool failed = false;
  return failed;
}

inline void morphtool_report(int32_t level, const char *text) {
  if (level == KX_LEVEL_ERROR || level == KX_LEVEL_MEMORY) morphtool_failed() = true;
  const char *tag = level == KX_LEVEL_WARNING ? "WARNING" : level == KX_LEVEL_MESSAGE ? "MESSAGE" : "ERROR";
  std::fprintf(stderr, "%s: %s\n", tag, text ? text : "");
}

int morphtool_htagger(int argc, char **argv);
// morphtool htagger classic ...: argv after the action word.
int morphtool_htagger_classic(int argc, char **argv);
