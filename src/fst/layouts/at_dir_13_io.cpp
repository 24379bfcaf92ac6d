// The layout file form of AT_DIR_13.
#include <cstdio>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/dir_table.h"
#include "fst/props.h"
#include "fst/stream_words.h"

namespace {

AT_DIR_13 *bad_body(AT_DIR_13 *dir) {
  rm_at_dir_13(dir, dir->owner_tag);
  pup_exeption(KX_LEVEL_ERROR, "Bad AT_DIR_13 in file.");
  return nullptr;
}

}  // namespace

int32_t write_at_dir_13(FILE *stream, const AT_DIR_13 *dir) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(dir != NULL)) return 0;
  const bool old = kx_write_older_than(20040817);
  kx_write_int32_t(stream, static_cast<int32_t>(AT_DIR_13_TYPE));
  kx_write_int32_t(stream, old ? 1 : 2);
  if (!old && !write_props(stream, dir->prop)) return 0;
  kx_write_int32_t(stream, static_cast<int32_t>(dir->nb_states));
  kx_write_int32_t(stream, static_cast<int32_t>(dir->nb_trans));
  kx_write_int8_t(stream, dir->empty_mark);
  kx_write_int8_t(stream, dir->final_mark);
  kx_write_int32_t(stream, static_cast<int32_t>(dir->length));
  dir_write_check(stream, dir->check, dir->length);
  dir_write_values(stream, dir->wide, dir->narrow, dir->length);
  return ferror(stream) ? 0 : 1;
}

AT_DIR_13 *read_at_dir_13(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  uint32_t type = 0, version = 0;
  if (!fst_get_u32(stream, &type) || type != AT_DIR_13_TYPE) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("Incorrect type (%u)\n", type));
    return nullptr;
  }
  if (!fst_get_u32(stream, &version) || (version != 1 && version != 2)) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("Unknown version (%u)", version));
    return nullptr;
  }
  AT_DIR_13 *dir = init_at_dir_13();
  if (dir == nullptr) return nullptr;
  if (version == 2) {
    props *p = read_props(stream);
    if (p == nullptr) return bad_body(dir);
    if (p->dim != 1) {
      free_props(p);
      return bad_body(dir);
    }
    free_props(dir->prop);
    dir->prop = p;
  }
  uint8_t empty_mark, final_mark;
  if (!fst_get_u32(stream, &dir->nb_states) || !fst_get_u32(stream, &dir->nb_trans) ||
      !fst_get_u8(stream, &empty_mark) || !fst_get_u8(stream, &final_mark) ||
      !fst_get_u32(stream, &dir->length))
    return bad_body(dir);
  dir->empty_mark = empty_mark;
  dir->final_mark = final_mark;
  if (!dir_read_check(stream, dir->length, &dir->check) ||
      !dir_read_values(stream, dir->length, &dir->wide, &dir->narrow))
    return bad_body(dir);
  if (!dir_accept_read_cells(dir->length, dir->nb_states, dir->nb_trans, &dir->check, nullptr,
                             &dir->wide, &dir->narrow, empty_mark, final_mark))
    return bad_body(dir);
  return dir;
}

AT_DIR_13 *load_at_dir_13(const char *path) {
  if (PUP_FAILED(path != NULL)) return nullptr;
  FILE *stream = fopen(path, "rb");
  if (stream == nullptr) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("%s: cannot open file\n", path));
    return nullptr;
  }
  AT_DIR_13 *dir = nullptr;
  uint32_t family = 0, type = 0;
  if (!fst_get_u32(stream, &family) || !fst_get_u32(stream, &type) || type != AT_DIR_13_TYPE)
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR,
                        init_sprintf_d_string("%s: incorrect file type (%u)\n", path, type));
  else
    dir = read_at_dir_13(stream);
  p_fclose(stream);
  return dir;
}
