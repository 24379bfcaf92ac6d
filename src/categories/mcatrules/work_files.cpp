#include "categories/mcatrules/work_files.h"

#include <string>

#include "foundation/hooks.h"
#include "foundation/t_sort.h"

void mcat_report(const char *format, const char *text) {
  const int n = snprintf(nullptr, 0, format, text);
  std::string message(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  snprintf(message.data(), message.size() + 1, format, text);
  pup_exeption(0, message.c_str());
}

void mcat_report_at(const char *source, int line, const char *function, const char *format,
                    const char *text) {
  const int n = snprintf(nullptr, 0, format, text);
  std::string message(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  snprintf(message.data(), message.size() + 1, format, text);
  const std::string where = std::string("[") + source + "," + std::to_string(line) + "," +
                            function + "] error 0.\n";
  pup_exeption(0, (where + message).c_str());
}

int32_t close_work_file(FILE *stream, const char *path) {
  const bool failed = ferror(stream) != 0;
  if (fclose(stream) != 0 || failed) {
    mcat_report("Unable to write %s.", path);
    return 0;
  }
  return 1;
}

std::string work_name(const char *base, const char *suffix) {
  return std::string(base) + "." + suffix;
}

int32_t sort_work_file(const char *in, const char *out, uint32_t run_bytes) {
  return t_sort(in, out, 0, 0, 0, run_bytes);
}
