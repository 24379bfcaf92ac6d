#include "classic_index/kx_index_image.h"

#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "classic_index/alph_i.h"
#include "classic_index/fast_sets.h"
#include "classic_index/kx_index.h"
#include "classic_index/kx_index_docs.h"
#include "classic_index/kx_index_io.h"
#include "classic_index/kx_index_patch.h"
#include "encodings/lexicons/clmatcher.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/g_hash.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "foundation/plmr.h"
#include "foundation/system.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr uint32_t kImageVersion = 1;
constexpr uint64_t kIndexRecord = 120;
constexpr uint64_t kIndexPointers = 64;  // seven piece pointers from here
constexpr uint64_t kDocsRecord = 192;
constexpr uint64_t kDocsPointers = 64;   // sixteen piece pointers from here
constexpr uint64_t kTypeRecord = 18 * 4;

enum class kind { table, string, map, tokenizer, type, docs };

struct piece {
  kind k;
  const void *object;
};

// ---- What each record holds -----------------------------------------------------------

// The document table's pieces in image order (null when absent).
std::vector<piece> docs_pieces(const kx_index_docs *d) {
  const bool plain_info = d->info_compressed == 0;
  return {{kind::table, plain_info ? d->info_offsets : nullptr},
          {kind::string, plain_info ? d->info : nullptr},
          {kind::table, d->token_counts},
          {kind::table, d->dates},
          {kind::table, d->extern_ids},
          {kind::map, d->extern_to_intern},
          {kind::string, d->doc_types},
          {kind::table, d->bt_string_offsets},
          {kind::string, d->bt_buffer},
          {kind::string, d->bt_flags},
          {kind::table, d->btpos},
          {kind::table, d->bt_list},
          {kind::string, d->disabled},
          {kind::table, d->parent_ids},
          {kind::table, d->bt_owners},
          {kind::table, d->end_dates}};
}

bool tokenizer_has_image(const tokenizer_o *tk) {
  return tk != nullptr && tk->mem != nullptr && tk->serialize != nullptr;
}

std::vector<piece> index_pieces(const kx_index *x) {
  return {{kind::type, x->type},
          {kind::tokenizer, tokenizer_has_image(x->tokenizer) ? x->tokenizer : nullptr},
          {kind::docs, x->docs},
          {kind::table, x->ft},
          {kind::table, x->doc_ft},
          {kind::table, x->tdpos},
          {kind::table, x->lastdoc}};
}

void docs_record(unsigned char *r, const kx_index_docs *d) {
  std::memset(r, 0, kDocsRecord);
  const bool plain_info = d->info_compressed == 0;
  const uint32_t words[] = {static_cast<uint32_t>(KX_INDEX_DOCS_TYPE), kImageVersion, d->n,
                            plain_info ? d->info_length : 0, static_cast<uint32_t>(d->type_word),
                            static_cast<uint32_t>(d->type_stride), d->docs_per_info,
                            d->bt_strings_flag, d->bt_string_count, d->bt_buffer_length,
                            d->bt_flags_length, d->bt_list_length, d->disabled_length, d->block_size,
                            d->date_range_flag};
  for (size_t i = 0; i < sizeof words / sizeof words[0]; ++i) kx_put_le32(r + 4 * i, words[i]);
}

void index_record(unsigned char *r, const kx_index *x, uint64_t base) {
  std::memset(r, 0, kIndexRecord);
  kx_put_le32(r, static_cast<uint32_t>(KX_INDEX_TYPE));
  kx_put_le32(r + 4, kImageVersion);
  kx_put_le64(r + 8, base);
  const uint32_t words[] = {static_cast<uint32_t>(x->stored_word), x->term_count, x->alphabet_size,
                            x->highest_term_id, x->doc_ft_flag, x->posting_width,
                            x->postings_in_file, static_cast<uint32_t>(x->base_offset),
                            x->occurrences_in_file, x->occurrence_count};
  for (size_t i = 0; i < sizeof words / sizeof words[0]; ++i) kx_put_le32(r + 16 + 4 * i, words[i]);
}

void type_record(unsigned char *r, const index_type *t) {
  const int32_t *w = reinterpret_cast<const int32_t *>(t);
  for (int i = 0; i < 18; ++i) kx_put_le32(r + 4 * i, static_cast<uint32_t>(w[i]));
}

// ---- Sizes ----------------------------------------------------------------------------

uint64_t piece_size(const piece &p) {
  if (p.object == nullptr) return 0;
  switch (p.k) {
    case kind::table: return mem_dl_tab(static_cast<const dl_tab *>(p.object));
    case kind::string: return mem_d_string(static_cast<const d_string *>(p.object));
    case kind::map: return amem_size(mem_g_hash_long(static_cast<const g_hash_long *>(p.object)));
    case kind::tokenizer:
      return amem_size(mem_tokenizer_o(const_cast<tokenizer_o *>(static_cast<const tokenizer_o *>(p.object))));
    case kind::type: return amem_size(kTypeRecord);
    case kind::docs: return mem_kx_index_docs(static_cast<const kx_index_docs *>(p.object));
  }
  return 0;
}

// ---- Memory images --------------------------------------------------------------------

uint64_t serialize_piece(unsigned char *at, const piece &p);

// The record, then its pieces one after another; each piece's address goes
// into the record's pointer slots.
uint64_t serialize_with_pieces(unsigned char *out, uint64_t record, uint64_t slots,
                               const std::vector<piece> &pieces) {
  uint64_t used = amem_size(record);
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].object == nullptr) continue;
    const uint64_t n = serialize_piece(out + used, pieces[i]);
    if (n == 0) return 0;
    kx_put_le64(out + slots + 8 * i, am_bits(out + used));
    used += amem_size(n);
  }
  return used;
}

uint64_t serialize_piece(unsigned char *at, const piece &p) {
  switch (p.k) {
    case kind::table: return serialize_dl_tab(at, static_cast<const dl_tab *>(p.object));
    case kind::string: return serialize_d_string(at, static_cast<const d_string *>(p.object));
    case kind::map: return serialize_g_hash_long(at, static_cast<const g_hash_long *>(p.object));
    case kind::tokenizer:
      return serialize_tokenizer_o(at, const_cast<tokenizer_o *>(static_cast<const tokenizer_o *>(p.object)));
    case kind::type: return serialize_index_type(at, static_cast<const index_type *>(p.object));
    case kind::docs: return serialize_kx_index_docs(at, static_cast<const kx_index_docs *>(p.object));
  }
  return 0;
}

// ---- File images ----------------------------------------------------------------------

uint64_t serialize_piece_to_file(FILE *f, const piece &p) {
  switch (p.k) {
    case kind::table: return serialize_to_file_dl_tab(f, static_cast<const dl_tab *>(p.object));
    case kind::string: return serialize_to_file_d_string(f, static_cast<const d_string *>(p.object));
    case kind::map: return serialize_to_file_g_hash_long(f, static_cast<const g_hash_long *>(p.object));
    case kind::tokenizer: {
      auto *tk = const_cast<tokenizer_o *>(static_cast<const tokenizer_o *>(p.object));
      if (tk->serialize_to_file == nullptr) return 0;
      const long start = std::ftell(f);
      serialize_to_file_tokenizer_o(f, tk);
      const long end = std::ftell(f);
      return start < 0 || end <= start || std::ferror(f) ? 0 : static_cast<uint64_t>(end - start);
    }
    case kind::type: return serialize_to_file_index_type(f, static_cast<const index_type *>(p.object));
    case kind::docs: return serialize_to_file_kx_index_docs(f, static_cast<const kx_index_docs *>(p.object));
  }
  return 0;
}

uint64_t serialize_to_file_with_pieces(FILE *f, const unsigned char *record, uint64_t size,
                                       uint64_t slots, const std::vector<piece> &pieces) {
  const long start = std::ftell(f);
  if (start < 0 || std::fwrite(record, 1, size, f) != size) return 0;
  am_align_filep(f);
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].object == nullptr) continue;
    const long at = std::ftell(f);
    if (at < 0 || serialize_piece_to_file(f, pieces[i]) == 0) return 0;
    am_align_filep(f);
    if (!patch_pointer_in_stream(f, static_cast<uint64_t>(start) + slots + 8 * i, static_cast<uint64_t>(at)))
      return 0;
  }
  const long end = std::ftell(f);
  return std::ferror(f) || end < start ? 0 : static_cast<uint64_t>(end - start);
}

// ---- Relocation -----------------------------------------------------------------------

void *record_alloc(plmr *region, uint64_t size) {
  return region != nullptr ? plmr_alloc(region, static_cast<uint32_t>(size)) : kx_alloc(size);
}

// The piece a stored slot addresses, moved, with room for its record; null
// (and *ok 0) when it lies outside the image.
const unsigned char *moved(const unsigned char *slot, uint64_t delta, int sign, uint64_t extent, int *ok) {
  const void *stored = am_pointer(kx_get_le64(slot));
  if (stored == nullptr) return nullptr;
  return static_cast<const unsigned char *>(offset_pointer_checked(stored, delta, sign, extent, ok));
}

dl_tab *moved_table(const unsigned char *slot, uint64_t delta, int sign, plmr *region, int *ok) {
  const unsigned char *at = moved(slot, delta, sign, 32, ok);
  if (at == nullptr) return nullptr;
  dl_tab *t = offset_pointers_dl_tab_with_plmr(reinterpret_cast<const dl_tab *>(at), delta, sign, region);
  if (t == nullptr) *ok = 0;
  return t;
}

d_string *moved_string(const unsigned char *slot, uint64_t delta, int sign, plmr *region, int *ok) {
  const unsigned char *at = moved(slot, delta, sign, 40, ok);
  if (at == nullptr) return nullptr;
  d_string *s = offset_pointers_d_string_with_plmr(reinterpret_cast<const d_string *>(at), delta, sign, region);
  if (s == nullptr) *ok = 0;
  return s;
}

uint64_t table_size(const dl_tab *t) { return t != nullptr ? t->size : 0; }
uint64_t string_room(const d_string *s) { return s != nullptr ? s->capacity : 0; }

// Counts and lengths that the readers take as they stand must fit the
// pieces they count (the per-document tables are read through bounded
// accessors).
bool docs_fit(const kx_index_docs *d) {
  const uint64_t n = d->n;
  if (d->info_length > string_room(d->info)) return false;
  if (d->info_length > 0 && d->info->buffer[d->info_length - 1] != 0) return false;
  if (d->doc_types != nullptr && d->doc_types->capacity < n) return false;
  if (d->bt_list_length > table_size(d->bt_list)) return false;
  if (d->bt_flags_length > string_room(d->bt_flags)) return false;
  if (d->disabled_length > string_room(d->disabled)) return false;
  if (d->bt_buffer_length > string_room(d->bt_buffer)) return false;
  if (d->bt_string_count > table_size(d->bt_string_offsets)) return false;
  for (uint64_t i = 0; i < d->bt_string_count; ++i) {
    const uint32_t o = static_cast<uint32_t>(d->bt_string_offsets->cells[i]);
    if (o != 0 && o >= d->bt_buffer_length) return false;
  }
  // Every boolean-term string ends inside the buffer.
  if (d->bt_buffer_length > 0 && d->bt_buffer->buffer[d->bt_buffer_length - 1] != 0) return false;
  return true;
}

bool index_fits(const kx_index *x) {
  const uint64_t terms = static_cast<uint64_t>(x->highest_term_id) + 1;
  for (const dl_tab *t : {x->ft, x->tdpos, x->lastdoc, x->doc_ft})
    if (t != nullptr && t->size < terms) return false;
  return x->posting_width >= 2 && x->posting_width <= 4 && x->docs != nullptr;
}

}  // namespace

// ---- Sizes ------------------------------------------------------------------------------

uint64_t mem_index_type(const index_type *type) { return type != nullptr ? amem_size(kTypeRecord) : 0; }

uint64_t mem_kx_index_docs(const kx_index_docs *docs) {
  if (docs == nullptr) return 0;
  uint64_t n = amem_size(kDocsRecord);
  for (const piece &p : docs_pieces(docs)) n += piece_size(p);
  return n;
}

uint64_t mem_kx_index(const kx_index *index) {
  if (index == nullptr) return 0;
  uint64_t n = amem_size(kIndexRecord);
  for (const piece &p : index_pieces(index)) n += piece_size(p);
  return n;
}

// ---- Memory images ----------------------------------------------------------------------

uint64_t serialize_index_type(void *buffer, const index_type *type) {
  if (PUP_FAILED(buffer != NULL) || PUP_FAILED(type != NULL)) return 0;
  type_record(static_cast<unsigned char *>(buffer), type);
  return amem_size(kTypeRecord);
}

uint64_t serialize_kx_index_docs(void *buffer, const kx_index_docs *docs) {
  if (PUP_FAILED(buffer != NULL) || PUP_FAILED(docs != NULL)) return 0;
  auto *out = static_cast<unsigned char *>(buffer);
  docs_record(out, docs);
  return serialize_with_pieces(out, kDocsRecord, kDocsPointers, docs_pieces(docs));
}

uint64_t serialize_kx_index(void *buffer, const kx_index *index) {
  if (PUP_FAILED(buffer != NULL) || PUP_FAILED(index != NULL)) return 0;
  auto *out = static_cast<unsigned char *>(buffer);
  index_record(out, index, am_bits(out));
  return serialize_with_pieces(out, kIndexRecord, kIndexPointers, index_pieces(index));
}

// ---- File images ------------------------------------------------------------------------

uint64_t serialize_to_file_index_type(FILE *stream, const index_type *type) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(type != NULL)) return 0;
  unsigned char r[kTypeRecord];
  type_record(r, type);
  if (std::fwrite(r, 1, sizeof r, stream) != sizeof r) return 0;
  am_align_filep(stream);
  return std::ferror(stream) ? 0 : amem_size(kTypeRecord);
}

uint64_t serialize_to_file_kx_index_docs(FILE *stream, const kx_index_docs *docs) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(docs != NULL)) return 0;
  unsigned char r[kDocsRecord];
  docs_record(r, docs);
  return serialize_to_file_with_pieces(stream, r, kDocsRecord, kDocsPointers, docs_pieces(docs));
}

uint64_t serialize_to_file_kx_index(FILE *stream, const kx_index *index) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(index != NULL)) return 0;
  unsigned char r[kIndexRecord];
  index_record(r, index, 0);
  return serialize_to_file_with_pieces(stream, r, kIndexRecord, kIndexPointers, index_pieces(index));
}

// ---- Relocation -------------------------------------------------------------------------

index_type *offset_pointers_index_type_with_plmr(const index_type *image, uint64_t, int, plmr *region) {
  if (PUP_FAILED(image != NULL)) return nullptr;
  if (!am_in_relocation_window(image, kTypeRecord)) return nullptr;
  auto *t = static_cast<index_type *>(record_alloc(region, sizeof(index_type)));
  if (t == nullptr) return nullptr;
  const auto *r = reinterpret_cast<const unsigned char *>(image);
  int32_t *w = reinterpret_cast<int32_t *>(t);
  for (int i = 0; i < 18; ++i) w[i] = static_cast<int32_t>(kx_get_le32(r + 4 * i));
  t->owner_tag = -1;
  return t;
}

index_type *offset_pointers_index_type(const index_type *image, uint64_t delta, int sign) {
  return offset_pointers_index_type_with_plmr(image, delta, sign, nullptr);
}

kx_index_docs *offset_pointers_kx_index_docs_with_plmr(const kx_index_docs *image, uint64_t delta,
                                                       int sign, plmr *region) {
  if (PUP_FAILED(image != NULL)) return nullptr;
  const auto *r = reinterpret_cast<const unsigned char *>(image);
  if (!am_in_relocation_window(r, kDocsRecord)) return nullptr;
  if (kx_get_le32(r) != static_cast<uint32_t>(KX_INDEX_DOCS_TYPE) || kx_get_le32(r + 4) != kImageVersion)
    return nullptr;
  auto *d = static_cast<kx_index_docs *>(record_alloc(region, sizeof(kx_index_docs)));
  if (d == nullptr) return nullptr;
  std::memset(d, 0, sizeof *d);
  d->ref_count = 1;
  d->owner_tag = -1;
  d->n = kx_get_le32(r + 8);
  d->info_length = kx_get_le32(r + 12);
  d->type_word = static_cast<int32_t>(kx_get_le32(r + 16));
  d->type_stride = static_cast<int32_t>(kx_get_le32(r + 20));
  d->docs_per_info = kx_get_le32(r + 24);
  d->bt_strings_flag = kx_get_le32(r + 28);
  d->bt_string_count = kx_get_le32(r + 32);
  d->bt_buffer_length = kx_get_le32(r + 36);
  d->bt_flags_length = kx_get_le32(r + 40);
  d->bt_list_length = kx_get_le32(r + 44);
  d->disabled_length = kx_get_le32(r + 48);
  d->block_size = kx_get_le32(r + 52);
  d->date_range_flag = kx_get_le32(r + 56);
  int ok = 1;
  const unsigned char *s = r + kDocsPointers;
  d->info_offsets = moved_table(s + 0, delta, sign, region, &ok);
  d->info = moved_string(s + 8, delta, sign, region, &ok);
  d->token_counts = moved_table(s + 16, delta, sign, region, &ok);
  d->dates = moved_table(s + 24, delta, sign, region, &ok);
  d->extern_ids = moved_table(s + 32, delta, sign, region, &ok);
  if (const unsigned char *m = moved(s + 40, delta, sign, sizeof(g_hash_long), &ok)) {
    d->extern_to_intern =
        offset_pointers_g_hash_long_with_plmr(reinterpret_cast<const g_hash_long *>(m), delta, sign, region);
    if (d->extern_to_intern == nullptr) ok = 0;
  }
  d->doc_types = moved_string(s + 48, delta, sign, region, &ok);
  d->bt_string_offsets = moved_table(s + 56, delta, sign, region, &ok);
  d->bt_buffer = moved_string(s + 64, delta, sign, region, &ok);
  d->bt_flags = moved_string(s + 72, delta, sign, region, &ok);
  d->btpos = moved_table(s + 80, delta, sign, region, &ok);
  d->bt_list = moved_table(s + 88, delta, sign, region, &ok);
  d->disabled = moved_string(s + 96, delta, sign, region, &ok);
  d->parent_ids = moved_table(s + 104, delta, sign, region, &ok);
  d->bt_owners = moved_table(s + 112, delta, sign, region, &ok);
  d->end_dates = moved_table(s + 120, delta, sign, region, &ok);
  // Without a region the copies came from the allocator; a refused image
  // gives them back. Region copies go with the region.
  if (!ok || !docs_fit(d)) {
    if (region == nullptr) {
      for (dl_tab *t : {d->info_offsets, d->token_counts, d->dates, d->extern_ids, d->bt_string_offsets,
                        d->btpos, d->bt_list, d->parent_ids, d->bt_owners, d->end_dates})
        kx_free(t);
      for (d_string *x : {d->info, d->doc_types, d->bt_buffer, d->bt_flags, d->disabled}) kx_free(x);
      kx_free(d);
    }
    return nullptr;
  }
  return d;
}

kx_index_docs *offset_pointers_kx_index_docs(const kx_index_docs *image, uint64_t delta, int sign) {
  return offset_pointers_kx_index_docs_with_plmr(image, delta, sign, nullptr);
}

kx_index *offset_pointers_kx_index_with_plmr(const kx_index *image, uint64_t delta, int sign,
                                             plmr *region) {
  if (PUP_FAILED(image != NULL)) return nullptr;
  const auto *r = reinterpret_cast<const unsigned char *>(image);
  if (!am_in_relocation_window(r, kIndexRecord)) return nullptr;
  if (kx_get_le32(r) != static_cast<uint32_t>(KX_INDEX_TYPE) || kx_get_le32(r + 4) != kImageVersion)
    return nullptr;
  auto *x = static_cast<kx_index *>(record_alloc(region, sizeof(kx_index)));
  if (x == nullptr) return nullptr;
  std::memset(x, 0, sizeof *x);
  x->ref_count = 1;
  x->owner_tag = -1;
  x->image_base = kx_get_le64(r + 8);
  x->stored_word = static_cast<int32_t>(kx_get_le32(r + 16));
  x->term_count = kx_get_le32(r + 20);
  x->alphabet_size = kx_get_le32(r + 24);
  x->highest_term_id = kx_get_le32(r + 28);
  x->doc_ft_flag = kx_get_le32(r + 32);
  x->posting_width = kx_get_le32(r + 36);
  x->postings_in_file = kx_get_le32(r + 40);
  x->base_offset = static_cast<int32_t>(kx_get_le32(r + 44));
  x->occurrences_in_file = kx_get_le32(r + 48);
  x->occurrence_count = kx_get_le32(r + 52);
  int ok = 1;
  const unsigned char *s = r + kIndexPointers;
  if (const unsigned char *t = moved(s, delta, sign, kTypeRecord, &ok)) {
    x->type = offset_pointers_index_type_with_plmr(reinterpret_cast<const index_type *>(t), delta, sign, region);
    if (x->type == nullptr) ok = 0;
  }
  if (const unsigned char *t = moved(s + 8, delta, sign, TKZ_IMAGE_HEADER, &ok)) {
    x->tokenizer = offset_pointers_tokenizer_o_with_plmr(t, delta, sign, region);
    if (x->tokenizer == nullptr) ok = 0;
  }
  if (const unsigned char *t = moved(s + 16, delta, sign, kDocsRecord, &ok)) {
    x->docs = offset_pointers_kx_index_docs_with_plmr(reinterpret_cast<const kx_index_docs *>(t), delta, sign,
                                                      region);
    if (x->docs == nullptr) ok = 0;
  }
  x->ft = moved_table(s + 24, delta, sign, region, &ok);
  x->doc_ft = moved_table(s + 32, delta, sign, region, &ok);
  x->tdpos = moved_table(s + 40, delta, sign, region, &ok);
  x->lastdoc = moved_table(s + 48, delta, sign, region, &ok);
  if (!ok || !index_fits(x)) {
    // Records of a refused image copied from the allocator are given back
    // (a tokenizer relocated without a region keeps its parts in the image).
    if (region == nullptr) {
      kx_free(x->type);
      free_tokenizer_o_record(x->tokenizer);
      if (x->docs != nullptr) {
        for (dl_tab *t : {x->docs->info_offsets, x->docs->token_counts, x->docs->dates, x->docs->extern_ids,
                          x->docs->bt_string_offsets, x->docs->btpos, x->docs->bt_list, x->docs->parent_ids,
                          x->docs->bt_owners, x->docs->end_dates})
          kx_free(t);
        for (d_string *v : {x->docs->info, x->docs->doc_types, x->docs->bt_buffer, x->docs->bt_flags,
                            x->docs->disabled})
          kx_free(v);
        kx_free(x->docs);
      }
      for (dl_tab *t : {x->ft, x->doc_ft, x->tdpos, x->lastdoc}) kx_free(t);
      kx_free(x);
    }
    return nullptr;
  }
  return x;
}

kx_index *offset_pointers_kx_index(const kx_index *image, uint64_t delta, int sign) {
  return offset_pointers_kx_index_with_plmr(image, delta, sign, nullptr);
}

namespace {

struct kx_index_image_traits {
  using type = kx_index;
  static uint64_t mem(const kx_index *x) { return mem_kx_index(x); }
  static uint64_t serialize(void *b, const kx_index *x) { return serialize_kx_index(b, x); }
  static uint64_t serialize_to_file(FILE *f, const kx_index *x) { return serialize_to_file_kx_index(f, x); }
  static kx_index *relocate(const kx_index *image, uint64_t delta, int sign, plmr *region) {
    return offset_pointers_kx_index_with_plmr(image, delta, sign, region);
  }
  static uint64_t base(const kx_index *image) {
    if (!am_in_relocation_window(image, 16)) return 0;
    return kx_get_le64(reinterpret_cast<const unsigned char *>(image) + 8);
  }
  static void set_mapping(kx_index *x, void *m, uint64_t length) {
    x->mapped_image = m;
    x->mapped_length = length;
  }
  static void mapping(const kx_index *x, void **m, uint64_t *length) {
    *m = x->mapped_image;
    *length = x->mapped_length;
  }
  static void set_region(kx_index *x, plmr *region) { x->region = region; }
  static plmr *region(const kx_index *x) { return x->region; }
};

using traits = kx_index_image_traits;

bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void cannot_open(const std::string &path) {
  PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("%s: cannot open file\n", path.c_str()));
}

// The companions a mapped loader adds are the heap's: released here, before
// the image and its region go.
void release_companions(kx_index *x) {
  if (x->alph != nullptr && x->alph->rmO != nullptr) x->alph->rmO(x->alph, x->alph->owner_tag);
  x->alph = nullptr;
  if (x->has_aux && x->aux != nullptr) {
    kx_index *aux = x->aux;
    if (aux->ref_count <= 1 && aux->mapped_postings != nullptr) {
      munmap(const_cast<unsigned char *>(aux->mapped_postings), aux->mapped_postings_length);
      aux->mapped_postings = nullptr;
    }
    if (aux->owner_tag == -1) {
      if (--aux->ref_count <= 0) free_mmap_kx_index(aux);
    } else {
      rm_kx_index(aux, aux->owner_tag);
    }
  }
  x->aux = nullptr;
  x->has_aux = 0;
  if (x->patch != nullptr && kx_index_patch_service_table().rm != nullptr) kx_index_patch_service_table().rm(x->patch);
  x->patch = nullptr;
  if (x->main_index_patch != nullptr && kx_index_patch_service_table().rm_main_index_patch != nullptr)
    kx_index_patch_service_table().rm_main_index_patch(x->main_index_patch);
  x->main_index_patch = nullptr;
  if (x->set1 != nullptr) rm_clmatcher(x->set1, 0);
  if (x->set2 != nullptr) rm_clmatcher(x->set2, 0);
  x->set1 = x->set2 = nullptr;
  if (x->category != nullptr) rm_kx_index(x->category, 0);
  x->category = nullptr;
  free_fast_sets(x->sets);
  x->sets = nullptr;
  for (FILE **f : {&x->postings_file, &x->occurrence_file}) {
    if (*f != nullptr) p_fclose(*f);
    *f = nullptr;
  }
  free_d_string(x->postings_path);
  free_d_string(x->occurrence_path);
  x->postings_path = x->occurrence_path = nullptr;
  if (x->mapped_postings != nullptr)
    munmap(const_cast<unsigned char *>(x->mapped_postings), x->mapped_postings_length);
  x->mapped_postings = nullptr;
}

bool open_postings(kx_index *x, const std::string &p, bool map) {
  const std::string td = p + ".td";
  FILE *f = std::fopen(td.c_str(), "rb");
  if (f == nullptr) {
    cannot_open(td);
    return false;
  }
  x->postings_file = f;
  x->postings_path = strdup_d_string(td.c_str());
  x->postings_file_size = kx_get_file_size_fp(f);
  if (map) {
    uint64_t length = 0;
    void *m = get_mmap_file(td.c_str(), &length);
    x->mapped_postings = static_cast<const unsigned char *>(m);
    x->mapped_postings_length = m != nullptr ? length : 0;
  }
  if (x->occurrences_in_file) {
    x->occurrence_path = strdup_d_string((p + ".tocc").c_str());
    if (x->posting_width > 2 && exists(p + ".tocc")) {
      x->occurrence_file = std::fopen((p + ".tocc").c_str(), "rb");
      if (x->occurrence_file != nullptr) x->occurrence_file_size = kx_get_file_size_fp(x->occurrence_file);
    }
  }
  return true;
}

ALPH_O *read_alphabet(const std::string &path) {
  FILE *a = std::fopen(path.c_str(), "rb");
  if (a == nullptr) return nullptr;
  ALPH_O *alph = read_i_alph_o(a);
  p_fclose(a);
  if (alph != nullptr) alph->ref_count = 1;
  return alph;
}

// The last steps of the loading sequence: index patch, document sets,
// matchers, category index.
void load_tail(kx_index *x, const std::string &p) {
  if (exists(p + ".patch")) {
    kx_index_patch_services &s = kx_index_patch_service_table();
    if (s.read != nullptr && s.init != nullptr) {
      x->patch = s.init();
      FILE *pf = std::fopen((p + ".patch").c_str(), "rb");
      if (pf != nullptr && x->patch != nullptr) s.read(x->patch, pf);
      if (pf != nullptr) std::fclose(pf);
    } else {
      PUP_THROW_EXCEPTION(KX_LEVEL_WARNING,
                          init_sprintf_d_string("%s: passed over: no index patch services\n", (p + ".patch").c_str()));
    }
  }
  x->sets = load_fast_sets((p + ".fas").c_str());
  for (auto [name, slot] : {std::pair{"vant.set1", &x->set1}, std::pair{"vant.set2", &x->set2}}) {
    if (!exists(name)) continue;
    *slot = load_clmatcher(name);
    if (*slot != nullptr) (*slot)->ref_count++;
  }
  if (exists(p + ".cat.idx")) x->category = load_kx_index((p + ".cat").c_str());
}

kx_index *mapped_load(const char *prefix, const char *aux_prefix, bool map_postings) {
  if (PUP_FAILED(prefix != NULL)) return nullptr;
  const std::string p(prefix);
  kx_index *x = get_mmap_kx_index((p + ".sidx").c_str());
  if (x == nullptr) return nullptr;
  x->has_aux = 0;
  if (!open_postings(x, p, map_postings)) {
    free_mmap_kx_index(x);
    return nullptr;
  }
  const std::string aux_p = aux_prefix != nullptr && map_postings ? std::string(aux_prefix) : p + ".aux";
  if (exists(aux_p + ".idx")) {
    kx_index *aux = load_kx_index(aux_p.c_str());
    if (aux != nullptr) {
      if (map_postings && aux->postings_path != nullptr) {
        uint64_t length = 0;
        void *m = get_mmap_file(aux->postings_path->buffer, &length);
        // Unmapped with the main index's companions (release_companions).
        aux->mapped_postings = static_cast<const unsigned char *>(m);
        aux->mapped_postings_length = m != nullptr ? length : 0;
      }
      switch_aux_kx_index(x, aux);
      rm_kx_index(aux, 0);
    }
  }
  if (map_postings && x->has_aux && x->aux->alph != nullptr) {
    x->alph = x->aux->alph;
    x->alph->ref_count++;
  } else if (exists(p + ".alph")) {
    x->alph = read_alphabet(p + ".alph");
  }
  load_tail(x, p);
  return x;
}

}  // namespace

kx_index *deserialize_kx_index(const kx_index *image, plmr *region) {
  return am_deserialize<traits>(image, region);
}

kx_index *get_mmap_kx_index(const char *path) {
  if (PUP_FAILED(path != NULL)) return nullptr;
  return am_get_mmap<traits>(path);
}

kx_index *get_mmap_kx_index_with_plmr(const char *path, plmr *region) {
  if (PUP_FAILED(path != NULL)) return nullptr;
  return am_get_mmap_with_plmr<traits>(path, region);
}

void free_mmap_kx_index(kx_index *index) {
  if (index == nullptr) return;
  release_companions(index);
  am_free_mmap<traits>(index);
}

int write_mmapfile_kx_index(const kx_index *index, FILE *stream, uint64_t *size) {
  return am_write_mmapfile<traits>(index, stream, size);
}

int create_mmapfile_kx_index(const kx_index *index, const char *path, uint64_t *size) {
  if (PUP_FAILED(path != NULL)) return 0;
  return am_create_mmapfile<traits>(index, path, size);
}

int create_mmapfile_direct_kx_index(const kx_index *index, const char *path) {
  if (PUP_FAILED(path != NULL) || PUP_FAILED(index != NULL)) return 0;
  return am_create_mmapfile_direct<traits>(index, path);
}

void *share_mem_kx_index(const kx_index *index, int32_t key, uint64_t *size) {
  return am_share_mem<traits>(index, key, size);
}

kx_index *get_shmem_kx_index(int32_t key) {
  // The segment's own size bounds the image.
  const int id = shmget(static_cast<key_t>(key), 0, 0600);
  struct shmid_ds st;
  const uint64_t size = id >= 0 && shmctl(id, IPC_STAT, &st) == 0 ? static_cast<uint64_t>(st.shm_segsz) : 0;
  if (size == 0) {
    pup_exeption(KX_LEVEL_ERROR, "Cannot access shared memory segment\n");
    return nullptr;
  }
  return am_get_shmem<traits>(key, size);
}

kx_index *load_mmap_kx_index(const char *prefix) { return mapped_load(prefix, nullptr, false); }

kx_index *load_td_mmap_kx_index(const char *prefix, const char *aux_prefix) {
  return mapped_load(prefix, aux_prefix, true);
}
