// The automaton tokenizer's memory image: the record image, then each
// present part at the next multiple of 8, in a fixed order; its size, its
// making in memory and straight to a file (with file offsets), and its
// relocation.
#include <cstring>
#include <vector>

#include "encodings/unicode/case_mapping.h"
#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "foundation/images.h"
#include "foundation/plmr.h"
#include "foundation/static_d_strings.h"
#include "foundation/static_hash.h"
#include "fst/alph_o.h"
#include "fst/alph_o_image.h"
#include "fst/fso_image.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/tr_d143.h"
#include "tokenize/aut_tokenizer.h"
#include "tokenize/aut_tokenizer_internal.h"

namespace {

constexpr uint64_t kRecord = 184;
constexpr uint32_t kNone = AUT_NONE;

// The parts in image order, and where each one's pointer lies in the record
// image.
enum part : int {
  TOKENS, COMPOUNDS, TYPES, STARTS, LISTS, FORMS, CONTRACTIONS, COUNTS, FIRSTS, LABELS, OFFSETS,
  ALPH, KNOWN, NORMALISER, CASE_MAP, NB_PARTS
};
constexpr uint64_t kPointerAt[NB_PARTS] = {16, 24, 40, 48, 64, 80, 88, 104, 112, 128, 136, 144, 152,
                                           160, 168};

bool counted(uint32_t n) { return n != 0 && n != kNone; }

FSOBJECT *automaton(const aut_tokenizer *tk, int k) {
  switch (k) {
    case TOKENS: return tk->tokens;
    case COMPOUNDS: return tk->compounds;
    case CONTRACTIONS: return tk->contractions;
    case KNOWN: return tk->known_types;
    case NORMALISER: return tk->normaliser;
    default: return nullptr;
  }
}

// The words of a table part and their count.
const int32_t *words(const aut_tokenizer *tk, int k, uint32_t *n) {
  const uint32_t compounds = counted(tk->nb_compounds) ? tk->nb_compounds : 0;
  const uint32_t contractions = counted(tk->nb_contractions) ? tk->nb_contractions : 0;
  const uint32_t parts = counted(tk->part_total) ? tk->part_total : 0;
  switch (k) {
    case TYPES: *n = tk->compound_types ? compounds : 0; return tk->compound_types;
    case STARTS: *n = tk->form_starts ? compounds : 0; return tk->form_starts;
    case LISTS:
      *n = tk->form_lists && counted(tk->form_list_length) ? tk->form_list_length : 0;
      return tk->form_lists;
    case COUNTS: *n = tk->part_counts ? contractions : 0; return tk->part_counts;
    case FIRSTS: *n = tk->first_parts ? contractions : 0; return tk->first_parts;
    case LABELS: *n = tk->part_labels ? parts : 0; return tk->part_labels;
    case OFFSETS: *n = tk->part_offsets ? parts : 0; return tk->part_offsets;
    default: *n = 0; return nullptr;
  }
}

struct plan {
  uint64_t at[NB_PARTS] = {};
  uint64_t size[NB_PARTS] = {};
  uint64_t end = kRecord;
  bool ok = true;
};

plan plan_of(const aut_tokenizer *tk) {
  plan p;
  for (int k = 0; k < NB_PARTS; ++k) {
    uint64_t size = 0;
    if (FSOBJECT *fso = automaton(tk, k)) {
      size = fso->memFSO != nullptr && fso->serializeFSO != nullptr ? fso->memFSO(fso) : 0;
      if (size == 0) p.ok = false;
    } else if (k == FORMS) {
      size = tk->forms != nullptr ? mem_static_d_strings(tk->forms) : 0;
    } else if (k == ALPH) {
      if (tk->part_alph != nullptr && (size = mem_alph_o(tk->part_alph)) == 0) p.ok = false;
    } else if (k == CASE_MAP) {
      size = tk->case_map != nullptr ? mem_case_mapping(tk->case_map) : 0;
    } else {
      uint32_t n = 0;
      words(tk, k, &n);
      size = 4ull * n;
    }
    if (size == 0) continue;
    p.size[k] = size;
    p.at[k] = p.end;
    p.end = amem_size(p.end + size);
  }
  return p;
}

// The record image, its pointers the parts' addresses from `base`.
void record_image(unsigned char *out, const aut_tokenizer *tk, const plan &p, uint64_t base) {
  std::memset(out, 0, kRecord);
  kx_put_le32(out + 0, static_cast<uint32_t>(tk->ref_count));
  kx_put_le32(out + 4, static_cast<uint32_t>(tk->owner));
  kx_put_le32(out + 8, static_cast<uint32_t>(tk->lookahead));
  kx_put_le32(out + 12, static_cast<uint32_t>(tk->lookahead_letter));
  kx_put_le32(out + 32, tk->nb_compounds);
  kx_put_le32(out + 56, tk->form_list_length);
  kx_put_le32(out + 72, static_cast<uint32_t>(tk->nb_forms));
  kx_put_le32(out + 96, tk->nb_contractions);
  kx_put_le32(out + 120, tk->part_total);
  kx_put_le32(out + 176, static_cast<uint32_t>(tk->encoding_mark));
  for (int k = 0; k < NB_PARTS; ++k)
    if (p.size[k] != 0) kx_put_le64(out + kPointerAt[k], base + p.at[k]);
}

void put_words(unsigned char *out, const int32_t *values, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) kx_put_le32(out + 4ull * i, static_cast<uint32_t>(values[i]));
}

// The file-image writer of an automaton's layout, for the layouts that
// have one: 0 when it has none.
uint64_t write_layout_to_file(FILE *stream, const FSOBJECT *fso) {
  switch (fso->type) {
    case FSO_TYPE_AT_DIR_13:
      return serialize_to_file_at_dir_13(stream, static_cast<const AT_DIR_13 *>(fso->fso_object));
    case FSO_TYPE_TR_D143:
      return serialize_to_file_tr_d143(stream, static_cast<const TR_D143 *>(fso->fso_object));
    default:
      return 0;
  }
}

bool has_file_image(const FSOBJECT *fso) {
  return fso->type == FSO_TYPE_AT_DIR_13 || fso->type == FSO_TYPE_TR_D143;
}

// Zero bytes up to the position (at or after the stream's).
bool pad_to(FILE *stream, uint64_t position) {
  long at = std::ftell(stream);
  if (at < 0 || static_cast<uint64_t>(at) > position) return false;
  for (uint64_t k = static_cast<uint64_t>(at); k < position; ++k)
    if (std::fputc(0, stream) == EOF) return false;
  return true;
}

// The whole image with file offsets, written at `start` of the scratch
// stream: 1 when every part came out where it was planned.
bool write_file_image(FILE *scratch, const aut_tokenizer *tk, const plan &p, uint64_t start) {
  if (std::fseek(scratch, static_cast<long>(start), SEEK_SET) != 0) return false;
  unsigned char record[kRecord];
  record_image(record, tk, p, start);
  if (std::fwrite(record, 1, kRecord, scratch) != kRecord) return false;
  for (int k = 0; k < NB_PARTS; ++k) {
    if (p.size[k] == 0) continue;
    const uint64_t at = start + p.at[k];
    if (!pad_to(scratch, at)) return false;
    uint64_t written = 0;
    if (FSOBJECT *fso = automaton(tk, k)) {
      unsigned char head[FSO_IMAGE_RECORD_SIZE];
      serialize_fso_record_image(head, fso, at, p.size[k]);
      if (std::fwrite(head, 1, sizeof head, scratch) != sizeof head) return false;
      const uint64_t layout = write_layout_to_file(scratch, fso);
      if (layout == 0) return false;
      written = FSO_IMAGE_RECORD_SIZE + layout;
    } else if (k == FORMS) {
      written = serialize_to_file_static_d_strings(scratch, tk->forms);
    } else if (k == CASE_MAP) {
      written = serialize_to_file_case_mapping(scratch, tk->case_map);
    } else {
      uint32_t n = 0;
      const int32_t *values = words(tk, k, &n);
      std::vector<unsigned char> bytes(4ull * n);
      put_words(bytes.data(), values, n);
      written = std::fwrite(bytes.data(), 1, bytes.size(), scratch);
    }
    const long now = std::ftell(scratch);
    if (written == 0 || now < 0 || static_cast<uint64_t>(now) > start + p.end) return false;
  }
  return pad_to(scratch, start + p.end) && std::fflush(scratch) == 0;
}

// A stored pointer moved, its part checked to lie in the open window.
const void *moved(const unsigned char *record, int k, uint64_t extent, uint64_t delta, int sign,
                  int *ok, uint32_t alignment = 8) {
  const uint64_t stored = kx_get_le64(record + kPointerAt[k]);
  if (stored == 0) return nullptr;
  return offset_pointer_checked(am_pointer(stored), delta, sign, extent, ok, alignment);
}

// The automata's records come from the heap whatever the region; the other
// parts' heads go with the region when there is one.
void release_relocated(aut_tokenizer *tk) {
  for (FSOBJECT *fso : {tk->tokens, tk->compounds, tk->contractions, tk->known_types, tk->normaliser})
    if (fso != nullptr) rm_fsobject(fso);
  if (tk->region != nullptr) return;
  if (tk->forms != nullptr) rm_static_d_strings(tk->forms, tk->forms->owner);
  // The relocated alphabet's table is an image table: owner -1.
  if (tk->part_alph != nullptr) rm_alph_o(tk->part_alph, -1);
  if (case_mapping *m = tk->case_map) {
    // A relocated case mapping is its header and its two table records, the
    // tables' cells lying in the image.
    kx_free(m->lower);
    kx_free(m->upper);
    kx_free(m);
  }
}

}  // namespace

uint64_t mem_aut_tokenizer(aut_tokenizer *tk) {
  if (PUP_FAILED(tk != NULL)) return 0;
  plan p = plan_of(tk);
  if (!p.ok) {
    pup_exeption(KX_LEVEL_ERROR, "An automaton of this tokenizer has no memory image.\n");
    return 0;
  }
  return p.end;
}

uint64_t serialize_aut_tokenizer(void *destination, aut_tokenizer *tk) {
  if (PUP_FAILED(destination != NULL) || PUP_FAILED(tk != NULL)) return 0;
  plan p = plan_of(tk);
  if (!p.ok) {
    pup_exeption(KX_LEVEL_ERROR, "An automaton of this tokenizer has no memory image.\n");
    return 0;
  }
  auto *out = static_cast<unsigned char *>(destination);
  std::memset(out, 0, p.end);
  record_image(out, tk, p, am_bits(out));
  for (int k = 0; k < NB_PARTS; ++k) {
    if (p.size[k] == 0) continue;
    unsigned char *at = out + p.at[k];
    if (FSOBJECT *fso = automaton(tk, k)) {
      if (fso->serializeFSO(fso, at) == 0) return 0;
    } else if (k == FORMS) {
      serialize_static_d_strings(at, tk->forms);
    } else if (k == ALPH) {
      if (serialize_alph_o(at, tk->part_alph) == 0) return 0;
    } else if (k == CASE_MAP) {
      serialize_case_mapping(at, tk->case_map);
    } else {
      uint32_t n = 0;
      const int32_t *values = words(tk, k, &n);
      put_words(at, values, n);
    }
  }
  return p.end;
}

uint64_t serialize_to_file_aut_tokenizer(FILE *stream, aut_tokenizer *tk) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(tk != NULL)) return 0;
  plan p = plan_of(tk);
  bool writable = p.ok && tk->part_alph == nullptr;
  for (int k = 0; writable && k < NB_PARTS; ++k)
    if (FSOBJECT *fso = automaton(tk, k)) writable = has_file_image(fso);
  const long position = std::ftell(stream);
  if (!writable || position < 0) {
    pup_exeption(KX_LEVEL_ERROR, "Cannot write a file image of this automaton tokenizer.\n");
    return 0;
  }
  // The image starts at the stream's next multiple of 8; it is made whole
  // in a scratch file at the same offset first, so that a part that fails
  // leaves nothing of the image in the stream.
  const uint64_t start = amem_size(static_cast<uint64_t>(position));
  FILE *scratch = std::tmpfile();
  bool ok = scratch != nullptr && write_file_image(scratch, tk, p, start);
  if (ok) ok = std::fseek(scratch, static_cast<long>(start), SEEK_SET) == 0 && pad_to(stream, start);
  std::vector<unsigned char> bytes(ok ? p.end : 0);
  if (ok) ok = std::fread(bytes.data(), 1, bytes.size(), scratch) == bytes.size();
  if (scratch != nullptr) std::fclose(scratch);
  if (!ok) {
    pup_exeption(KX_LEVEL_ERROR, "Cannot write a file image of this automaton tokenizer.\n");
    return 0;
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) return 0;
  return bytes.size();
}

aut_tokenizer *offset_pointers_aut_tokenizer(const void *image, uint64_t delta, int sign) {
  return offset_pointers_aut_tokenizer_with_plmr(image, delta, sign, nullptr);
}

aut_tokenizer *offset_pointers_aut_tokenizer_with_plmr(const void *image, uint64_t delta, int sign,
                                                       plmr *region) {
  if (PUP_FAILED(image != NULL)) return nullptr;
  if (!am_in_relocation_window(image, kRecord)) return nullptr;
  const auto *r = static_cast<const unsigned char *>(image);
  void *memory = region != nullptr ? plmr_alloc(region, sizeof(aut_tokenizer)) : kx_alloc(sizeof(aut_tokenizer));
  if (memory == nullptr) return nullptr;
  auto *tk = static_cast<aut_tokenizer *>(memory);
  std::memset(tk, 0, sizeof *tk);
  tk->ref_count = static_cast<int32_t>(kx_get_le32(r + 0));
  tk->owner = -1;
  tk->lookahead = static_cast<int32_t>(kx_get_le32(r + 8));
  tk->lookahead_letter = static_cast<int32_t>(kx_get_le32(r + 12));
  tk->nb_compounds = kx_get_le32(r + 32);
  tk->form_list_length = kx_get_le32(r + 56);
  tk->nb_forms = static_cast<int32_t>(kx_get_le32(r + 72));
  tk->nb_contractions = kx_get_le32(r + 96);
  tk->part_total = kx_get_le32(r + 120);
  tk->encoding_mark = static_cast<int32_t>(kx_get_le32(r + 176));
  tk->region = region;
  int ok = 1;
  auto relocate_fso = [&](int k) -> FSOBJECT * {
    const void *at = moved(r, k, FSO_IMAGE_RECORD_SIZE, delta, sign, &ok);
    if (at == nullptr) return nullptr;
    FSOBJECT *fso = offset_pointers_fsobject_with_plmr(at, delta, sign, region);
    if (fso == nullptr) ok = 0;
    return fso;
  };
  tk->tokens = relocate_fso(TOKENS);
  tk->compounds = relocate_fso(COMPOUNDS);
  tk->contractions = relocate_fso(CONTRACTIONS);
  tk->known_types = relocate_fso(KNOWN);
  tk->normaliser = relocate_fso(NORMALISER);
  auto table = [&](int k, uint32_t n) -> int32_t * {
    const uint32_t count = counted(n) ? n : 0;
    return static_cast<int32_t *>(const_cast<void *>(moved(r, k, 4ull * count, delta, sign, &ok, 4)));
  };
  tk->compound_types = table(TYPES, tk->nb_compounds);
  tk->form_starts = table(STARTS, tk->nb_compounds);
  tk->form_lists = table(LISTS, tk->form_list_length);
  tk->part_counts = table(COUNTS, tk->nb_contractions);
  tk->first_parts = table(FIRSTS, tk->nb_contractions);
  tk->part_labels = table(LABELS, tk->part_total);
  tk->part_offsets = table(OFFSETS, tk->part_total);
  // The relocated heads are this tokenizer's alone, whatever count the
  // image recorded for them.
  if (const void *at = moved(r, FORMS, sizeof(static_d_strings), delta, sign, &ok)) {
    tk->forms = offset_pointers_static_d_strings_with_plmr(static_cast<const static_d_strings *>(at),
                                                           delta, sign, region);
    if (tk->forms == nullptr) ok = 0;
    else tk->forms->ref_count = 0;
  }
  if (const void *at = moved(r, ALPH, 8, delta, sign, &ok)) {
    tk->part_alph = offset_pointers_alph_o_with_plmr(at, delta, sign, region);
    if (tk->part_alph == nullptr) ok = 0;
    else if (tk->part_alph->kind == ALPH_KIND_STATIC_HASH_STRING && tk->part_alph->inner != nullptr)
      static_cast<static_hash_string *>(tk->part_alph->inner)->ref_count = 0;
  }
  if (const void *at = moved(r, CASE_MAP, 24, delta, sign, &ok)) {
    tk->case_map = offset_pointers_case_mapping_with_plmr(at, delta, sign, region);
    // The case classes read both tables: a mapping without one is damaged.
    if (tk->case_map == nullptr || tk->case_map->lower == nullptr || tk->case_map->upper == nullptr)
      ok = 0;
  }
  // A table absent while its count says it is there leaves the walks no
  // table to read.
  const bool present =
      (!counted(tk->nb_compounds) || (tk->compounds && tk->compound_types && tk->form_starts)) &&
      (!counted(tk->nb_contractions) || (tk->contractions && tk->part_counts && tk->first_parts));
  auto bands_are = [](const FSOBJECT *fso, uint32_t n) {
    return fso == nullptr || const_cast<FSOBJECT *>(fso)->spaceDim(const_cast<FSOBJECT *>(fso)) == n;
  };
  const bool shaped = bands_are(tk->tokens, 1) && bands_are(tk->compounds, 1) &&
                      bands_are(tk->contractions, 1) && bands_are(tk->known_types, 1) &&
                      bands_are(tk->normaliser, 2);
  if (!ok || !present || !shaped || !tables_hold_aut_tokenizer(tk)) {
    rm_client_shmem_aut_tokenizer(tk);
    return nullptr;
  }
  return tk;
}

void rm_client_shmem_aut_tokenizer(aut_tokenizer *tk) {
  if (tk == nullptr) return;
  drop_walk_tables_aut_tokenizer(tk);
  release_relocated(tk);
  if (tk->region == nullptr) kx_free(tk);
}
