#include "foundation/named_file.h"

#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"

namespace {

void release(tvf *reader) {
  free_d_string(reader->path);
  free_d_string(reader->mode);
  kx_free(reader);
}

}  // namespace

tvf *init_tvf() {
  tvf *reader = static_cast<tvf *>(kx_alloc0(sizeof(tvf)));
  if (reader == nullptr) return nullptr;
  reader->path = init_d_string(100);
  reader->mode = init_d_string(10);
  if (reader->path == nullptr || reader->mode == nullptr) {
    release(reader);
    return nullptr;
  }
  return reader;
}

tvf *open_from_filename_tvf(const char *path, const char *mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  FILE *stream = fopen(path, mode);
  if (stream == nullptr) return nullptr;
  tvf *reader = init_tvf();
  if (reader == nullptr) {
    fclose(stream);
    return nullptr;
  }
  if (strcpy_d_string(reader->path, path) == nullptr ||
      strcpy_d_string(reader->mode, mode) == nullptr) {
    fclose(stream);
    release(reader);
    return nullptr;
  }
  reader->stream = stream;
  reader->opened = 1;
  return reader;
}

int d_string_tvf_gets(d_string *out, tvf *reader) {
  if (out == nullptr || reader == nullptr || reader->opened == 0 || reader->stream == nullptr)
    return 0;
  return d_string_fgets(out, reader->stream);
}

int fclose_tvf(tvf *reader) {
  if (reader == nullptr || reader->opened == 0 || reader->stream == nullptr) return 0;
  int result = p_fclose(reader->stream);
  reader->stream = nullptr;
  if (reader->owner == 0) {
    if (reader->ref_count >= 2)
      --reader->ref_count;
    else
      release(reader);
  }
  return result;
}

void rm_tvf(tvf *reader, int32_t tag) {
  if (reader == nullptr || tag != reader->owner) return;
  if (reader->ref_count >= 2) {
    --reader->ref_count;
    return;
  }
  if (reader->stream != nullptr) p_fclose(reader->stream);
  release(reader);
}
