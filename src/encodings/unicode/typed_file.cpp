#include "encodings/unicode/typed_file.h"

#include "encodings/checked_read.h"

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"

FILE *open_typed_file(const char *path, int32_t type, const char *function,
                      const char *open_format, const char *type_format) {
  FILE *fp = fopen(path, "rb");
  if (fp == nullptr) {
    pup_throw_exception(0, __FILE__, __LINE__, function, init_sprintf_d_string(open_format, path));
    return nullptr;
  }
  int32_t family;
  if (read_file_type(fp, &family) != type) {
    p_fclose(fp);
    pup_throw_exception(0, __FILE__, __LINE__, function, init_sprintf_d_string(type_format, path));
    return nullptr;
  }
  return fp;
}

void close_typed_file(FILE *stream) { p_fclose(stream); }

int32_t read_type_and_version(FILE *stream, int32_t type, std::initializer_list<int32_t> versions,
                              const char *function, const char *version_message) {
  int32_t code = 0, version = 0;
  if (!enc_io::read_i32(stream, &code) || code != type) {
    pup_throw_exception(0, __FILE__, __LINE__, function, init_sprintf_d_string("Incorrect file type"));
    return 0;
  }
  bool known = false;
  if (enc_io::read_i32(stream, &version))
    for (int32_t v : versions) known = known || v == version;
  if (!known) {
    pup_throw_exception(0, __FILE__, __LINE__, function, init_sprintf_d_string("%s", version_message));
    return 0;
  }
  return version;
}
