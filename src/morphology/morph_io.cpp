#include "morphology/morph_io.h"

#include <cstdarg>
#include <string>

#include "foundation/d_string.h"
#include "foundation/system.h"

void morph_report(int32_t level, const char *format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  pup_exeption(level, text.c_str());
}

FILE *morph_temp_file(d_string *path) {
  FILE *stream = nullptr;
  if (kx_tempfile(path, &stream, nullptr) != 0) return nullptr;
  return stream;
}

bool morph_read_line(FILE *in, std::string &line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = fgetc(in)) != EOF) {
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  while (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

bool morph_open_build(const char *input, const char *list_name, FILE **in, FILE **list,
                      d_string *list_path) {
  *in = fopen(input, "rb");
  if (*in == nullptr) {
    morph_report(KX_LEVEL_ERROR, "%s: cannot open file\n", input);
    return false;
  }
  *list = morph_temp_file(list_path);
  if (*list == nullptr) {
    fclose(*in);
    *in = nullptr;
    morph_report(KX_LEVEL_ERROR, "%s: cannot open file for writing\n", list_name);
    return false;
  }
  return true;
}
