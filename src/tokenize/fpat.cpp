// Pattern sets: release, their stored form in nine versions, display.
#include <cstring>
#include <initializer_list>
#include <vector>

#include "encodings/unicode/case_semantic.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/alph_o_io.h"
#include "fst/fso_display.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_dir_13.h"
#include "tokenize/fpat.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr int32_t NO_OBJECT = 100000000;
// Nested sub-sets deeper than this are refused as damaged.
constexpr int DEPTH_LIMIT = 64;

bool room_for(FILE *stream, uint64_t bytes) {
  int64_t left = kx_stream_bytes_left(stream);
  return left < 0 || static_cast<uint64_t>(left) >= bytes;
}

void free_legacy(fpat_legacy_block *b) {
  if (!b) return;
  if (b->alph) rm_alph_o(b->alph, 0);
  if (b->aut) rm_fsobject(b->aut);
  for (void *p : {static_cast<void *>(b->l_bytes1), static_cast<void *>(b->l_bytes2),
                  static_cast<void *>(b->l_ints), static_cast<void *>(b->a_ints),
                  static_cast<void *>(b->b_ints), static_cast<void *>(b->c_ints1),
                  static_cast<void *>(b->c_ints2), static_cast<void *>(b->t_bytes)})
    kx_free(p);
  kx_free(b);
}

void write_ints(FILE *stream, const int32_t *values, uint32_t n) {
  kx_write_int32_array(stream, values, n);
}

void write_legacy(FILE *stream, const fpat_legacy_block *b) {
  if (!b) {
    kx_write_int32_t(stream, 0);
    return;
  }
  kx_write_int32_t(stream, 1);
  kx_write_int32_t(stream, b->kind);
  write_alph_o(stream, b->alph);
  write_fsobject(b->aut, stream);
  kx_write_int32_t(stream, static_cast<int32_t>(b->l_count));
  std::fwrite(b->l_bytes1, 1, b->l_count, stream);
  std::fwrite(b->l_bytes2, 1, b->l_count, stream);
  write_ints(stream, b->l_ints, b->l_count);
  kx_write_int32_t(stream, static_cast<int32_t>(b->a_count));
  write_ints(stream, b->a_ints, b->a_count);
  kx_write_int32_t(stream, static_cast<int32_t>(b->b_count));
  write_ints(stream, b->b_ints, b->b_count);
  kx_write_int32_t(stream, static_cast<int32_t>(b->c_count));
  write_ints(stream, b->c_ints1, b->c_count);
  write_ints(stream, b->c_ints2, b->c_count);
  kx_write_int32_t(stream, static_cast<int32_t>(b->t_count));
  std::fwrite(b->t_bytes, 1, b->t_count, stream);
}

// A count read from the stream, refused when the stream cannot hold that
// many items of `width` bytes.
bool read_count(FILE *stream, uint32_t *n, uint64_t width) {
  int32_t v = kx_read_int32_t(stream);
  if (v < 0 || !room_for(stream, width * static_cast<uint64_t>(v))) return false;
  *n = static_cast<uint32_t>(v);
  return true;
}

int32_t *read_int_array(FILE *stream, uint32_t n) {
  auto *out = static_cast<int32_t *>(kx_alloc0(sizeof(int32_t) * (n ? n : 1)));
  kx_read_int32_array(stream, out, n);
  return out;
}

unsigned char *read_bytes(FILE *stream, uint32_t n, uint32_t extra, bool *ok) {
  auto *out = static_cast<unsigned char *>(kx_alloc0(n + extra + 1));
  if (std::fread(out, 1, n, stream) != n) *ok = false;
  return out;
}

fpat_legacy_block *read_legacy(FILE *stream, bool *ok) {
  if (kx_read_int32_t(stream) != 1) return nullptr;
  auto *b = static_cast<fpat_legacy_block *>(kx_alloc0(sizeof(fpat_legacy_block)));
  b->kind = kx_read_int32_t(stream);
  b->alph = fsz_read_alph_o(stream);
  // The automaton after it may name the same alphabet through its cookie and
  // give it back when it fails or goes: the block holds its own reference.
  if (b->alph && b->alph->owner_tag == 0) add_count_alph_o(b->alph);
  b->aut = b->alph ? read_fsobject(stream) : nullptr;
  *ok = b->alph && b->aut;
  if (*ok && (*ok = read_count(stream, &b->l_count, 6))) {
    b->l_bytes1 = read_bytes(stream, b->l_count, 0, ok);
    b->l_bytes2 = read_bytes(stream, b->l_count, 0, ok);
    b->l_ints = read_int_array(stream, b->l_count);
  }
  if (*ok && (*ok = read_count(stream, &b->a_count, 4))) b->a_ints = read_int_array(stream, b->a_count);
  if (*ok && (*ok = read_count(stream, &b->b_count, 4))) b->b_ints = read_int_array(stream, b->b_count);
  if (*ok && (*ok = read_count(stream, &b->c_count, 8))) {
    b->c_ints1 = read_int_array(stream, b->c_count);
    b->c_ints2 = read_int_array(stream, b->c_count);
  }
  if (*ok && (*ok = read_count(stream, &b->t_count, 1))) b->t_bytes = read_bytes(stream, b->t_count, 10, ok);
  return b;
}

// The states a failure table must cover: a direct-access automaton's states
// are bases, any cell with a whole row after it.
uint32_t state_bound(const FSOBJECT *forward) {
  if (!forward) return 0;
  if (forward->type == FSO_TYPE_AT_DIR_13) {
    auto *dir = static_cast<const AT_DIR_13 *>(forward->fso_object);
    return dir->length > 255 ? dir->length - 255 : 0;
  }
  return forward->nb_states;
}

void write_failures(FILE *stream, const fpat *f, bool with_count) {
  uint32_t n = with_count ? f->failure_count : state_bound(f->forward_fso);
  if (with_count) kx_write_int32_t(stream, static_cast<int32_t>(n));
  for (uint32_t i = 0; i < n; ++i)
    kx_write_int32_t(stream, f->failure_tab && i < f->failure_count ? get_at_dl_tab(f->failure_tab, i) : 0);
}

void write_present_fso(FILE *stream, FSOBJECT *fso) {
  if (!fso) {
    kx_write_int32_t(stream, 0);
    return;
  }
  kx_write_int32_t(stream, 1);
  write_fsobject(fso, stream);
}

void write_slots(FILE *stream, fpat *f, int32_t version, bool with_tokenizer) {
  if (f->cs) {
    kx_write_int32_t(stream, 230983);
    write_case_semantic(stream, f->cs);
  } else {
    kx_write_int32_t(stream, NO_OBJECT);
  }
  if (f->tkzo && (version < 9 || with_tokenizer)) {
    kx_write_int32_t(stream, TKZ_FILE_TYPE);
    write_tokenizer_o(f->tkzo, stream);
  } else {
    kx_write_int32_t(stream, NO_OBJECT);
  }
  if (version < 3) return;
  if (f->info) {
    kx_write_int32_t(stream, FPAT_INFO_TYPE);
    write_fpat_info(stream, f->info);
  } else {
    kx_write_int32_t(stream, NO_OBJECT);
  }
}

}  // namespace

int32_t fpat_version_for_date(int32_t d) {
  if (d == 0 || d >= 20070320) return 9;
  if (d <= 20021113) return 1;
  if (d < 20021118) return 2;
  if (d <= 20021119) return 3;
  if (d <= 20021126) return 4;
  if (d <= 20031021) return 5;
  if (d <= 20040321) return 6;
  if (d <= 20050302) return 7;
  return 8;
}

fpat *init_fpat() { return static_cast<fpat *>(kx_alloc0(sizeof(fpat))); }

void write_fpat(FILE *stream, fpat *f) { write_fpat_real(stream, f, 1); }
void write_fpat_without_tkzo(FILE *stream, fpat *f) { write_fpat_real(stream, f, 0); }

void write_fpat_real(FILE *stream, fpat *f, int32_t with_tokenizer) {
  int32_t version = fpat_version_for_date(get_kx_write_time_stamp());
  kx_write_int32_t(stream, FPAT_TYPE);
  kx_write_int32_t(stream, version);
  if (version <= 3) {
    write_fsobject(f->forward_fso, stream);
    write_failures(stream, f, version >= 2);
    write_fsobject(f->reverse_aut, stream);
    write_slots(stream, f, version, true);
    return;
  }
  if (version <= 6) {
    write_fsobject(f->forward_fso, stream);
    kx_write_int32_t(stream, f->dictionary_only);
    if (!f->dictionary_only) {
      write_failures(stream, f, true);
      write_fsobject(f->reverse_aut, stream);
    }
    if (version >= 5) write_legacy(stream, f->legacy);
    write_slots(stream, f, version, true);
    if (version == 6) kx_write_int32_t(stream, f->case_insensitive);
    return;
  }
  write_present_fso(stream, f->forward_fso);
  kx_write_int32_t(stream, f->dictionary_only);
  if (!f->dictionary_only) {
    write_failures(stream, f, true);
    write_present_fso(stream, f->reverse_aut);
  }
  write_legacy(stream, f->legacy);
  write_slots(stream, f, version, with_tokenizer != 0);
  kx_write_int32_t(stream, f->case_insensitive);
  kx_write_int32_t(stream, static_cast<int32_t>(f->subset_count));
  for (uint32_t i = 0; i < f->subset_count; ++i) {
    kx_write_int32_t(stream, FPAT_TYPE);
    write_fpat_real(stream, f->subsets[i], 1);
  }
  if (version >= 8) {
    if (f->break_table_on && f->break_table) {
      kx_write_int32_t(stream, f->break_table_on);
      std::fwrite(f->break_table, 1, 256, stream);
    } else {
      kx_write_int32_t(stream, 0);
    }
  }
  if (version == 9) kx_write_int32_t(stream, f->word_separator);
}

namespace {

FSOBJECT *held(FSOBJECT *fso) {
  if (fso) fso->ref_count++;
  return fso;
}

fpat *read_fpat_depth(FILE *stream, int depth);

bool read_failure_table(FILE *stream, fpat *f, uint32_t n) {
  if (!room_for(stream, 4ull * n)) return false;
  f->failure_count = n;
  f->failure_tab = init_dl_tab(n ? n : 1);
  for (uint32_t i = 0; i < n; ++i) set_at_dl_tab(f->failure_tab, i, kx_read_int32_t(stream));
  return true;
}

bool read_slots(FILE *stream, fpat *f, int32_t version) {
  if (kx_read_int32_t(stream) == 230983) {
    if (!(f->cs = read_case_semantic(stream))) return false;
    f->cs->ref_count++;
  }
  if (kx_read_int32_t(stream) == TKZ_FILE_TYPE) {
    if (!(f->tkzo = read_tokenizer_o(stream))) return false;
    f->tkzo->ref_count++;
  }
  if (version >= 3 && kx_read_int32_t(stream) == FPAT_INFO_TYPE) {
    if (!(f->info = read_fpat_info(stream))) return false;
    f->info->ref_count++;
  }
  return true;
}

// The matchers read failure_tab[state] for every forward state and follow
// the stored states down to state 0: the table must name a state for each,
// and no chain may run in a circle (the matcher would never end).
bool failures_fit(const fpat *f) {
  if (f->dictionary_only || !f->failure_tab || !f->forward_fso) return true;
  uint32_t states = state_bound(f->forward_fso);
  if (f->failure_count < states) return false;
  for (uint32_t i = 0; i < f->failure_count; ++i) {
    int32_t v = get_at_dl_tab(f->failure_tab, i);
    if (v < 0 || static_cast<uint32_t>(v) >= states) return false;
  }
  enum : uint8_t { unknown, walking, ends };
  std::vector<uint8_t> mark(f->failure_count, unknown);
  std::vector<uint32_t> chain;
  for (uint32_t i = 1; i < f->failure_count; ++i) {
    chain.clear();
    uint32_t k = i;
    while (k != 0 && mark[k] == unknown) {
      mark[k] = walking;
      chain.push_back(k);
      k = static_cast<uint32_t>(get_at_dl_tab(f->failure_tab, k));
    }
    if (k != 0 && mark[k] == walking) return false;
    for (uint32_t c : chain) mark[c] = ends;
  }
  return true;
}

bool read_body(FILE *stream, fpat *f, int32_t version, int depth) {
  if (version <= 3) {
    if (!(f->forward_fso = held(read_fsobject(stream)))) return false;
    uint32_t n = state_bound(f->forward_fso);
    if (version >= 2 && !read_count(stream, &n, 4)) return false;
    if (!read_failure_table(stream, f, n)) return false;
    if (!(f->reverse_aut = held(read_fsobject(stream)))) return false;
    return read_slots(stream, f, version);
  }
  bool ok = true;
  if (version <= 6) {
    if (!(f->forward_fso = held(read_fsobject(stream)))) return false;
    f->dictionary_only = kx_read_int32_t(stream);
    if (!f->dictionary_only) {
      uint32_t n;
      if (!read_count(stream, &n, 4) || !read_failure_table(stream, f, n)) return false;
      if (!(f->reverse_aut = held(read_fsobject(stream)))) return false;
    }
    if (version >= 5) {
      f->legacy = read_legacy(stream, &ok);
      if (!ok) return false;
    }
    if (!read_slots(stream, f, version)) return false;
    if (version == 6) f->case_insensitive = kx_read_int32_t(stream);
    return true;
  }
  if (kx_read_int32_t(stream) == 1 && !(f->forward_fso = held(read_fsobject(stream)))) return false;
  f->dictionary_only = kx_read_int32_t(stream);
  if (!f->dictionary_only) {
    uint32_t n;
    if (!read_count(stream, &n, 4)) return false;
    if (n && !read_failure_table(stream, f, n)) return false;
    if (kx_read_int32_t(stream) == 1 && !(f->reverse_aut = held(read_fsobject(stream)))) return false;
  }
  f->legacy = read_legacy(stream, &ok);
  if (!ok || !read_slots(stream, f, version)) return false;
  f->case_insensitive = kx_read_int32_t(stream);
  uint32_t subsets;
  if (!read_count(stream, &subsets, 8)) return false;
  if (subsets) {
    f->subsets = static_cast<fpat **>(kx_alloc0(sizeof(fpat *) * subsets));
    f->subset_count = subsets;
    for (uint32_t i = 0; i < subsets; ++i) {
      if (kx_read_int32_t(stream) != FPAT_TYPE) continue;
      if (depth >= DEPTH_LIMIT) return false;
      if (!(f->subsets[i] = read_fpat_depth(stream, depth + 1))) return false;
      f->subsets[i]->ref_count++;
    }
    // A sub-set slot without its marker stays empty; drop such slots.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < subsets; ++i)
      if (f->subsets[i]) f->subsets[kept++] = f->subsets[i];
    f->subset_count = kept;
  }
  if (version >= 8 && (f->break_table_on = kx_read_int32_t(stream)) != 0) {
    f->break_table = read_bytes(stream, 256, 0, &ok);
    if (!ok) return false;
  }
  if (version == 9) f->word_separator = static_cast<unsigned char>(kx_read_int32_t(stream) & 0xFF);
  return true;
}

fpat *read_fpat_depth(FILE *stream, int depth) {
  if (kx_read_int32_t(stream) != FPAT_TYPE) {
    pup_exeption(KX_LEVEL_ERROR, "Incorrect file type\n");
    return nullptr;
  }
  int32_t version = kx_read_int32_t(stream);
  if (version < 1 || version > 9) {
    pup_exeption(KX_LEVEL_ERROR, "Unknown version\n");
    return nullptr;
  }
  fpat *f = init_fpat();
  if (!read_body(stream, f, version, depth) || std::ferror(stream) || !failures_fit(f)) {
    pup_exeption(KX_LEVEL_ERROR, "Incorrect file type\n");
    rm_fpat(f, f->owner);
    return nullptr;
  }
  return f;
}

}  // namespace

fpat *read_fpat(FILE *stream) { return read_fpat_depth(stream, 0); }

void savef_fpat(FILE *stream, fpat *f) {
  write_file_type(stream, 1, FPAT_TYPE);
  write_fpat_real(stream, f, 1);
}

int32_t save_fpat(const char *path, fpat *f) {
  if (!f) return 0;
  FILE *stream = std::fopen(path, "wb");
  if (!stream) return 0;
  savef_fpat(stream, f);
  return p_fclose(stream) == 0 ? 1 : 0;
}

fpat *load_fpat(const char *path) {
  FILE *stream = std::fopen(path, "rb");
  if (!stream) {
    d_string *text = init_sprintf_d_string("Unable to open %s.\n", path);
    pup_exeption(KX_LEVEL_ERROR, text->buffer);
    free_d_string(text);
    return nullptr;
  }
  int32_t family = 0;
  fpat *f = nullptr;
  if (read_file_type(stream, &family) != FPAT_TYPE) {
    d_string *text = init_sprintf_d_string("Incorrect file type in %s.\n", path);
    pup_exeption(KX_LEVEL_ERROR, text->buffer);
    free_d_string(text);
  } else {
    f = read_fpat(stream);
  }
  p_fclose(stream);
  return f;
}

void rm_fpat(fpat *f, int32_t owner) {
  if (!f || f->owner != owner) return;
  if (f->ref_count > 1) {
    f->ref_count--;
    return;
  }
  if (f->forward_fso) f->forward_fso->rmO(f->forward_fso, 0);
  free_dl_tab(f->failure_tab);
  if (f->cs) rm_case_semantic(f->cs, 0);
  if (f->tkzo) rm_tokenizer_o(f->tkzo, f->tkzo->owner);
  if (f->reverse_aut) f->reverse_aut->rmO(f->reverse_aut, 0);
  if (f->info) rm_fpat_info(f->info, f->info->owner);
  free_legacy(f->legacy);
  for (uint32_t i = 0; i < f->subset_count; ++i) rm_fpat(f->subsets[i], owner);
  kx_free(f->subsets);
  kx_free(f->break_table);
  kx_free(f);
}

void display_fpat_internal(FILE *stream, fpat *f) {
  FSOBJECT *fso = f->forward_fso;
  if (fso) {
    void *cursor = fso->getTransX(fso);
    d_string *label = init_d_string(20);
    uint32_t bands = fso->spaceDim(fso);
    for (uint32_t i = 0; i < fso->nb_states; ++i) {
      std::fprintf(stream, "[%u,%d,%d] : ", i, fso->stateType(fso, i),
                   f->failure_tab ? get_at_dl_tab(f->failure_tab, i) : 0);
      for (void *c = fso->firstTransX(fso, cursor, i); c; c = fso->nextTransX(fso, cursor)) {
        std::fputs("- ", stream);
        for (uint32_t b = 0; b < bands; ++b) {
          ALPH_O *alph = fso->getAlph(fso, b);
          clear_d_string(label);
          if (alph) getDString_alph_o(alph, label, fso->labelX(fso, cursor, b));
          std::fprintf(stream, "%s%s", b ? "," : "", label->buffer);
        }
        std::fprintf(stream, " ->%u,", fso->arrStateX(fso, cursor));
      }
      std::fputs("\n", stream);
    }
    free_d_string(label);
    fso->freeTransX(fso, cursor);
  }
  std::fputs("Reverse of original fso:\n", stream);
  if (f->reverse_aut) display_fso(stream, f->reverse_aut, 1);
}

void display_fpat(FILE *stream, fpat *f) {
  if (f->subset_count == 0) {
    display_fpat_internal(stream, f);
    return;
  }
  for (uint32_t i = 0; i < f->subset_count; ++i) {
    std::fprintf(stream, "FPAT %u:\n", i);
    display_fpat_internal(stream, f->subsets[i]);
  }
}

void display_fpat_std(fpat *f) { display_fpat(stdout, f); }

fpat_engine *init_fpat_engine() {
  auto *e = static_cast<fpat_engine *>(kx_alloc0(sizeof(fpat_engine)));
  e->word_text = init_d_string(10000);
  e->char_word = init_dl_tab(10000);
  e->word_offsets = init_dl_tab(10000);
  e->char_matches = init_dl_tab(1000);
  return e;
}

void rm_fpat_engine(fpat_engine *e, int32_t owner) {
  if (!e || e->owner != owner) return;
  if (e->ref_count > 1) {
    e->ref_count--;
    return;
  }
  free_d_string(e->word_text);
  free_dl_tab(e->char_word);
  free_dl_tab(e->word_offsets);
  free_dl_tab(e->char_matches);
  kx_free(e);
}
