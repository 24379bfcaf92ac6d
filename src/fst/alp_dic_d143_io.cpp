// The string dictionary's file block.
#include <cstring>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alp_dic_d143.h"
#include "fst/alp_dic_d143_internal.h"
#include "fst/alp_dic_layouts.h"
#include "fst/alph_o.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/labels.h"

namespace {

const alp_dic_layouts &L = alp_dic_layout_services;

constexpr int32_t kVersion = 1;
constexpr int32_t kStaticTr = 164;
constexpr int32_t kNoStaticTr = 24;
constexpr int32_t kStaticFso = 543;

// Bytes of the texts that the block carries: up to the end of the last
// entry's text and its NUL.
uint64_t text_extent(const alp_dic_d143 *dic) {
  if (dic->count == 0) return 0;
  uint32_t last = dic->count - 1;
  uint64_t offset = static_cast<uint32_t>(get_at_dl_tab(dic->offsets, last));
  return offset + strlen(alp_dic_entry_text(dic, last)) + 1;
}

struct messages {
  const char *bad_type;
  const char *older;  // printf form with %u, or a plain text
  bool older_has_number;
};

constexpr messages kRead{"Incorrect type\n", "Older version (%u)\n", true};
constexpr messages kFszRead{"The file is of incorrect type.", "Older version of ALP_DIC_D143",
                            false};

alp_dic_d143 *refuse(alp_dic_d143 *dic, FILE *stream, int32_t index) {
  pup_exeption(KX_LEVEL_ERROR, "Bad ALP_DIC_D143 in file.");
  if (index >= 0) add_kind_object_file_cookies(index, nullptr, ALPH_KIND_STRING, stream);
  if (dic != nullptr) {
    if (dic->tree != nullptr) L.tree_free(dic->tree);
    if (dic->static_fso != nullptr) rm_fsobject(dic->static_fso);
    if (dic->static_tr != nullptr) L.tr_release(dic->static_tr);
    free_alp_dic_parts(dic);
    kx_free(dic);
  }
  return nullptr;
}

bool fits(FILE *stream, uint64_t bytes) {
  int64_t left = kx_stream_bytes_left(stream);
  return left < 0 || bytes <= static_cast<uint64_t>(left);
}

// A table of `count` cells read from the stream after its written size.
dl_tab *read_cells(FILE *stream, uint32_t count) {
  uint32_t size = static_cast<uint32_t>(kx_read_int32_t(stream));
  if (count > size || !fits(stream, 4ull * count)) return nullptr;
  dl_tab *table = init_dl_tab(count > 10 ? count : 10);
  if (table == nullptr) return nullptr;
  if (count > 0 &&
      kx_read_int32_array(stream, table->cells, count) != count) {
    free_dl_tab(table);
    return nullptr;
  }
  return table;
}

alp_dic_d143 *read_block(FILE *stream, const messages &text) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  int32_t family = 0;
  if (read_file_type(stream, &family) != ALPH_KIND_STRING) {
    pup_exeption(KX_LEVEL_ERROR, text.bad_type);
    return nullptr;
  }
  int32_t first = kx_read_int32_t(stream);
  int32_t index = -1;
  auto *dic = static_cast<alp_dic_d143 *>(kx_alloc0(sizeof(alp_dic_d143)));
  if (dic == nullptr) return nullptr;
  if (first == kVersion) {
    int32_t is_new = 0;
    index = read_cookie(stream, &is_new);
    if (!is_new) {
      kx_free(dic);
      return static_cast<alp_dic_d143 *>(
          get_kind_object_from_file_cookies(index, ALPH_KIND_STRING, stream));
    }
    if (index < 0 || add_kind_object_file_cookies(index, dic, ALPH_KIND_STRING, stream) < 0) {
      kx_free(dic);
      return refuse(nullptr, stream, -1);
    }
    dic->star = kx_read_int32_t(stream);
  } else {
    if (text.older_has_number)
      PUP_THROW_EXCEPTION(KX_LEVEL_WARNING,
                          init_sprintf_d_string(text.older, static_cast<uint32_t>(first)));
    else
      pup_exeption(KX_LEVEL_WARNING, text.older);
    dic->star = first;
  }
  dic->epsilon = static_cast<uint32_t>(kx_read_int32_t(stream));
  dic->epsilon_letter = kx_read_int32_t(stream);
  dic->next = static_cast<uint32_t>(kx_read_int32_t(stream));
  dic->base = static_cast<uint32_t>(kx_read_int32_t(stream));
  int32_t word = kx_read_int32_t(stream);
  if (word == kStaticTr) {
    dic->static_tr = L.tr_read(stream);
    if (dic->static_tr == nullptr) return refuse(dic, stream, index);
  } else if (word != kNoStaticTr) {
    return refuse(dic, stream, index);
  }
  word = kx_read_int32_t(stream);
  if (word == kStaticFso) {
    dic->static_fso = read_fsobject(stream);
    if (dic->static_fso == nullptr) return refuse(dic, stream, index);
    if (dic->static_fso->owner_tag == 0) ++dic->static_fso->ref_count;
    dic->walk = L.walk_new(dic->static_fso);
  } else if (word != KX_ABSENT) {
    return refuse(dic, stream, index);
  }
  dic->scratch = init_dl_tab(10);
  dic->count = static_cast<uint32_t>(kx_read_int32_t(stream));
  if (dic->scratch == nullptr || feof(stream)) return refuse(dic, stream, index);
  dic->tree = L.tree_read(stream);
  if (dic->tree == nullptr) return refuse(dic, stream, index);
  dic->values = read_cells(stream, dic->count);
  if (dic->values == nullptr) return refuse(dic, stream, index);
  dic->offsets = read_cells(stream, dic->count);
  if (dic->offsets == nullptr) return refuse(dic, stream, index);
  uint32_t capacity = static_cast<uint32_t>(kx_read_int32_t(stream));
  uint32_t extent = 0, length = 0;
  if (dic->count > 0) {
    extent = static_cast<uint32_t>(kx_read_int32_t(stream));
    length = static_cast<uint32_t>(kx_read_int32_t(stream));
    // The recorded text ends where the last entry's text does: a length
    // beyond the stored bytes belongs to no dictionary.
    if (extent > capacity || length > capacity || length > extent || !fits(stream, extent))
      return refuse(dic, stream, index);
  }
  dic->texts = init_d_string(extent > length ? extent : length + 1);
  dic->work1 = init_d_string(1000);
  dic->work2 = init_d_string(1000);
  if (dic->texts == nullptr || dic->work1 == nullptr || dic->work2 == nullptr)
    return refuse(dic, stream, index);
  if (extent > 0 && fread(dic->texts->buffer, 1, extent, stream) != extent)
    return refuse(dic, stream, index);
  // The writer gives the bytes past the recorded text's end as zeros: other
  // bytes there would not be written back as they were read.
  for (uint32_t i = length + 1; i < extent; ++i)
    if (dic->texts->buffer[i] != 0) return refuse(dic, stream, index);
  dic->texts->length = length;
  if (feof(stream)) return refuse(dic, stream, index);
  // Numbers, entries and texts must hold together before any look-up.
  if (dic->next < dic->base || dic->next - dic->base > dic->count || dic->epsilon >= dic->next)
    return refuse(dic, stream, index);
  for (uint32_t i = 0; i < dic->count; ++i) {
    uint32_t offset = static_cast<uint32_t>(get_at_dl_tab(dic->offsets, i));
    if (offset >= extent) return refuse(dic, stream, index);
  }
  if (dic->count > 0 && dic->texts->buffer[extent - 1] != 0) return refuse(dic, stream, index);
  uint32_t states = L.tree_states(dic->tree);
  for (uint32_t s = 0; s < states; ++s) {
    int32_t type = L.tree_type(dic->tree, s);
    if (type == 0) continue;
    uint32_t n = static_cast<uint32_t>(type) - 1;
    if (n >= dic->next || alp_dic_entry_index(dic, n) >= dic->count)
      return refuse(dic, stream, index);
  }
  // The writer records the extent as the end of the last entry's text: any
  // other extent would not be written back as it was read.
  if (dic->count > 0 && text_extent(dic) != extent) return refuse(dic, stream, index);
  dic->locked = 0;
  dic->point_kind = 0;
  return dic;
}

}  // namespace

int32_t write_alp_dic_d143(FILE *stream, alp_dic_d143 *dic) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(dic != NULL)) return 0;
  write_file_type(stream, KX_FAMILY_ENGINE, ALPH_KIND_STRING);
  kx_write_int32_t(stream, kVersion);
  int32_t index = 0;
  if (already_cooked_write_file_cookies(stream, dic, &index)) {
    write_cookie_file_cookies(stream, index);
    return 1;
  }
  index = get_new_write_cookie_file_cookies(stream, dic);
  if (index < 0) return 0;
  write_cookie_first_time_file_cookies(stream, index);
  kx_write_int32_t(stream, dic->star);
  kx_write_int32_t(stream, static_cast<int32_t>(dic->epsilon));
  kx_write_int32_t(stream, dic->epsilon_letter);
  kx_write_int32_t(stream, static_cast<int32_t>(dic->next));
  kx_write_int32_t(stream, static_cast<int32_t>(dic->base));
  if (dic->static_tr != nullptr) {
    kx_write_int32_t(stream, kStaticTr);
    L.tr_write(stream, dic->static_tr);
  } else {
    kx_write_int32_t(stream, kNoStaticTr);
  }
  if (dic->static_fso != nullptr) {
    kx_write_int32_t(stream, kStaticFso);
    write_fsobject(dic->static_fso, stream);
  } else {
    kx_write_int32_t(stream, KX_ABSENT);
  }
  kx_write_int32_t(stream, static_cast<int32_t>(dic->count));
  L.tree_write(stream, dic->tree);
  kx_write_int32_t(stream, static_cast<int32_t>(dic->values->size));
  kx_write_int32_array(stream, dic->values->cells, dic->count);
  kx_write_int32_t(stream, static_cast<int32_t>(dic->offsets->size));
  kx_write_int32_array(stream, dic->offsets->cells, dic->count);
  uint64_t extent = text_extent(dic);
  uint64_t capacity = dic->texts->capacity > extent ? dic->texts->capacity : extent;
  kx_write_int32_t(stream, static_cast<int32_t>(capacity));
  if (dic->count > 0) {
    kx_write_int32_t(stream, static_cast<int32_t>(extent));
    kx_write_int32_t(stream, static_cast<int32_t>(dic->texts->length));
    // Bytes past the buffer's recorded text are written as zeros.
    uint64_t shown = dic->texts->length + 1 < extent ? dic->texts->length + 1 : extent;
    fwrite(dic->texts->buffer, 1, shown, stream);
    for (uint64_t i = shown; i < extent; ++i) fputc(0, stream);
  }
  return ferror(stream) ? 0 : 1;
}

alp_dic_d143 *read_alp_dic_d143(FILE *stream) { return read_block(stream, kRead); }
alp_dic_d143 *fsz_read_alp_dic_d143(FILE *stream) { return read_block(stream, kFszRead); }
