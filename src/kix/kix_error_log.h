// The index's message log: short English texts, each ending in "\n", on the
// standard error stream. Loaders write their message and give back none;
// the paths that end the process write theirs and then go through
// kx_end_process, so that inside a module the step ends instead.
#pragma once

#include <cstdint>

// Formats like printf and writes to the standard error stream; adds no line
// end and never ends the process.
void write_to_error_log_kix(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Writes the message to the log, then hands it to kx_end_process. Returns 1
// when a hook returned, so that the caller gives back its failure value.
int end_process_kix(const char *message);

// The same for the few messages that go to the standard output stream.
int end_process_stdout_kix(const char *message);
