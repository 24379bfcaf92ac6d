#include "kix/kix_error_log.h"

#include <cstdarg>
#include <cstdio>

#include "foundation/hooks.h"

void write_to_error_log_kix(const char *format, ...) {
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fflush(stderr);
}

int end_process_kix(const char *message) {
  write_to_error_log_kix("%s", message);
  return kx_end_process(message);
}

int end_process_stdout_kix(const char *message) {
  fputs(message, stdout);
  fflush(stdout);
  return kx_end_process(message);
}
