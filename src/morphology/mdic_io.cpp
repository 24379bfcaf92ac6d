// Dictionary and code-table records, their files and their release.
#include <cstring>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "fst/fso_io.h"
#include "fst/fso_walk.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_dir_13.h"
#include "morphology/mdic.h"
#include "morphology/mdic_o.h"
#include "morphology/mdic_stream.h"
#include "tokenize/classifier.h"

namespace {

constexpr const char *kBadMdic = "Bad mdic in file.";
constexpr const char *kBadTable = "Bad morpho_dic in file.";

using mdic_stream::fits;
using mdic_stream::read_i32;

template <class T>
T *read_array(FILE *stream, int32_t count) {
  if (!fits(stream, count, sizeof(T))) return nullptr;
  T *a = static_cast<T *>(kx_alloc0(static_cast<uint64_t>(count) * sizeof(T) + 1));
  if (a == nullptr) return nullptr;
  if constexpr (sizeof(T) == 4) {
    for (int32_t i = 0; i < count; ++i) {
      int32_t v;
      if (!read_i32(stream, &v)) {
        kx_free(a);
        return nullptr;
      }
      a[i] = v;
    }
  } else if (count > 0 && std::fread(a, 1, static_cast<size_t>(count), stream) !=
                              static_cast<size_t>(count)) {
    kx_free(a);
    return nullptr;
  }
  return a;
}

void write_bytes(FILE *stream, const void *bytes, int32_t n) {
  if (n > 0) std::fwrite(bytes, 1, static_cast<size_t>(n), stream);
}

void write_offsets(FILE *stream, const int32_t *a, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) kx_write_int32_t(stream, a[i]);
}

// Items of a text that starts at `offset` (separator-joined, 0-ended).
uint32_t items_at(const char *text, int32_t offset, char separator) {
  uint32_t n = 1;
  for (const char *p = text + offset; *p != 0; ++p)
    if (*p == separator) ++n;
  return n;
}

bool offsets_in(const int32_t *offsets, uint32_t n, int32_t size) {
  for (uint32_t i = 0; i < n; ++i)
    if (offsets[i] < 0 || offsets[i] >= size) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Code table

morpho_dic *init_morpho_dic() {
  auto *t = static_cast<morpho_dic *>(kx_alloc0(sizeof(morpho_dic)));
  if (t != nullptr) t->separator = ',';
  return t;
}

void free_morpho_dic(morpho_dic *t) {
  if (t == nullptr) return;
  kx_free(t->code_offsets);
  kx_free(t->item_offsets);
  kx_free(t->code_text);
  kx_free(t->suffix_counts);
  t->code_offsets = t->item_offsets = nullptr;
  t->code_text = nullptr;
  t->suffix_counts = nullptr;
}

static void free_all_morpho_dic(morpho_dic *t) {
  free_morpho_dic(t);
  kx_free(t->prefix_offsets);
  kx_free(t->prefix_text);
  kx_free(t->prefix_count_offsets);
  kx_free(t->prefix_counts);
  kx_free(t->accent_offsets);
  kx_free(t->accent_text);
  kx_free(t);
}

void rm_morpho_dic(morpho_dic *t, int32_t tag) {
  if (t == nullptr) return;
  if (t->refcount > 1) {
    if (t->owner == tag) --t->refcount;
    return;
  }
  free_all_morpho_dic(t);
}

uint32_t items_of_code_morpho_dic(const morpho_dic *t, uint32_t code) {
  if (t == nullptr || code >= t->nb_codes || t->code_text == nullptr) return 0;
  return items_at(t->code_text, t->code_offsets[code], t->separator);
}

int32_t check_morpho_dic(const morpho_dic *t) {
  if (t == nullptr) return 0;
  if (t->nb_codes == 0) return 1;
  if (t->code_text_size <= 0 || t->code_text[t->code_text_size - 1] != 0) return 0;
  if (!offsets_in(t->code_offsets, t->nb_codes, t->code_text_size)) return 0;
  if (t->has_prefixes) {
    if (t->prefix_text_size <= 0 || t->prefix_text[t->prefix_text_size - 1] != 0) return 0;
    if (!offsets_in(t->prefix_offsets, t->nb_codes, t->prefix_text_size)) return 0;
  }
  if (t->has_accents) {
    if (t->accent_text_size <= 0 || t->accent_text[t->accent_text_size - 1] != 0) return 0;
    if (!offsets_in(t->accent_offsets, t->nb_codes, t->accent_text_size)) return 0;
  }
  for (uint32_t c = 0; c < t->nb_codes; ++c) {
    const int64_t items = items_at(t->code_text, t->code_offsets[c], t->separator);
    if (t->item_offsets[c] < 0 || t->item_offsets[c] + items > t->nb_items) return 0;
    if (t->has_prefixes && (t->prefix_count_offsets[c] < 0 ||
                            t->prefix_count_offsets[c] + items > t->nb_prefix_counts))
      return 0;
  }
  return 1;
}

morpho_dic *read_morpho_dic(FILE *stream) {
  int32_t type, version;
  if (!read_i32(stream, &type) || !read_i32(stream, &version)) {
    kx_exception(KX_LEVEL_ERROR, kBadTable);
    return nullptr;
  }
  if (version != 2 && version != 3) {
    char text[64];
    std::snprintf(text, sizeof text, "Unknown version (%u)\n", static_cast<unsigned>(version));
    kx_exception(KX_LEVEL_ERROR, text);
    return nullptr;
  }
  morpho_dic *t = init_morpho_dic();
  if (t == nullptr) return nullptr;
  bool ok = true;
  int32_t n = 0, sep = ',';
  if (version == 2) {
    ok = read_i32(stream, &n) && read_i32(stream, &t->code_text_size) &&
         read_i32(stream, &t->nb_items) && n >= 0 && t->code_text_size >= 0 &&
         t->nb_items >= 0;
    if (ok) t->nb_codes = static_cast<uint32_t>(n);
    ok = ok && (t->code_offsets = read_array<int32_t>(stream, n)) != nullptr &&
         (t->item_offsets = read_array<int32_t>(stream, n)) != nullptr &&
         (t->code_text = read_array<char>(stream, t->code_text_size)) != nullptr &&
         (t->suffix_counts = read_array<unsigned char>(stream, t->nb_items)) != nullptr;
  } else {
    ok = read_i32(stream, &n) && n >= 0;
    if (ok) t->nb_codes = static_cast<uint32_t>(n);
    ok = ok && (t->code_offsets = read_array<int32_t>(stream, n)) != nullptr &&
         read_i32(stream, &t->code_text_size) && t->code_text_size >= 0 &&
         (t->code_text = read_array<char>(stream, t->code_text_size)) != nullptr &&
         (t->item_offsets = read_array<int32_t>(stream, n)) != nullptr &&
         read_i32(stream, &t->nb_items) && t->nb_items >= 0 &&
         (t->suffix_counts = read_array<unsigned char>(stream, t->nb_items)) != nullptr &&
         read_i32(stream, &t->has_prefixes);
    if (ok && t->has_prefixes) {
      t->has_prefixes = 1;
      ok = (t->prefix_offsets = read_array<int32_t>(stream, n)) != nullptr &&
           read_i32(stream, &t->prefix_text_size) && t->prefix_text_size >= 0 &&
           (t->prefix_text = read_array<char>(stream, t->prefix_text_size)) != nullptr &&
           (t->prefix_count_offsets = read_array<int32_t>(stream, n)) != nullptr &&
           read_i32(stream, &t->nb_prefix_counts) && t->nb_prefix_counts >= 0 &&
           (t->prefix_counts = read_array<unsigned char>(stream, t->nb_prefix_counts)) != nullptr;
    }
    ok = ok && read_i32(stream, &t->has_accents);
    if (ok && t->has_accents) {
      t->has_accents = 1;
      ok = (t->accent_offsets = read_array<int32_t>(stream, n)) != nullptr &&
           read_i32(stream, &t->accent_text_size) && t->accent_text_size >= 0 &&
           (t->accent_text = read_array<char>(stream, t->accent_text_size)) != nullptr;
    }
  }
  ok = ok && read_i32(stream, &sep);
  t->separator = static_cast<char>(sep & 0xFF);
  if (!ok || t->separator == 0 || !check_morpho_dic(t)) {
    kx_exception(KX_LEVEL_ERROR, kBadTable);
    free_all_morpho_dic(t);
    return nullptr;
  }
  return t;
}

int32_t write_morpho_dic(FILE *stream, const morpho_dic *t) {
  kx_write_int32_t(stream, MORPHO_DIC_TYPE);
  if (kx_write_older_than(20030313)) {
    kx_write_int32_t(stream, 2);
    kx_write_int32_t(stream, static_cast<int32_t>(t->nb_codes));
    kx_write_int32_t(stream, t->code_text_size);
    kx_write_int32_t(stream, t->nb_items);
    write_offsets(stream, t->code_offsets, t->nb_codes);
    write_offsets(stream, t->item_offsets, t->nb_codes);
    write_bytes(stream, t->code_text, t->code_text_size);
    write_bytes(stream, t->suffix_counts, t->nb_items);
  } else {
    kx_write_int32_t(stream, 3);
    kx_write_int32_t(stream, static_cast<int32_t>(t->nb_codes));
    write_offsets(stream, t->code_offsets, t->nb_codes);
    kx_write_int32_t(stream, t->code_text_size);
    write_bytes(stream, t->code_text, t->code_text_size);
    write_offsets(stream, t->item_offsets, t->nb_codes);
    kx_write_int32_t(stream, t->nb_items);
    write_bytes(stream, t->suffix_counts, t->nb_items);
    kx_write_int32_t(stream, t->has_prefixes ? 1 : 0);
    if (t->has_prefixes) {
      write_offsets(stream, t->prefix_offsets, t->nb_codes);
      kx_write_int32_t(stream, t->prefix_text_size);
      write_bytes(stream, t->prefix_text, t->prefix_text_size);
      write_offsets(stream, t->prefix_count_offsets, t->nb_codes);
      kx_write_int32_t(stream, t->nb_prefix_counts);
      write_bytes(stream, t->prefix_counts, t->nb_prefix_counts);
    }
    kx_write_int32_t(stream, t->has_accents ? 1 : 0);
    if (t->has_accents) {
      write_offsets(stream, t->accent_offsets, t->nb_codes);
      kx_write_int32_t(stream, t->accent_text_size);
      write_bytes(stream, t->accent_text, t->accent_text_size);
    }
  }
  kx_write_int32_t(stream, static_cast<unsigned char>(t->separator));
  return std::ferror(stream) ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Dictionary record

mdic *init_mdic() {
  auto *md = static_cast<mdic *>(kx_alloc0(sizeof(mdic)));
  if (md == nullptr) return nullptr;
  md->tolower_tab = static_cast<unsigned char *>(kx_alloc(256));
  if (md->tolower_tab == nullptr) {
    kx_free(md);
    return nullptr;
  }
  for (int c = 0; c < 256; ++c)
    md->tolower_tab[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return md;
}

static void free_parts_mdic(mdic *md, int32_t tag) {
  if (md->fso != nullptr && md->fso->rmO != nullptr) md->fso->rmO(md->fso, 0);
  rm_morpho_dic(md->morpho_dic, 0);
  kx_free(md->tolower_tab);
  for (classifier *cl : {md->extra_split_cls, md->split_cls, md->extra_prefix_cls,
                         md->prefix_cls, md->spelling_cls})
    if (cl != nullptr) rm_classifier(cl, tag);
  if (md->split_tab != nullptr) rm_at_dir_13(md->split_tab, tag);
  kx_free(md->remove_accent_tab);
  if (md->normalizer_fso != nullptr && md->normalizer_fso->rmO != nullptr)
    md->normalizer_fso->rmO(md->normalizer_fso, tag);
  kx_free(md);
}

void rm_mdic(mdic *md, int32_t tag) {
  if (md == nullptr) return;
  if (md->mdic_o_mode != 0) {
    free_mdic_o(md->mdic_o);
    kx_free(md->tolower_tab);
    kx_free(md);
    return;
  }
  if (md->refcount > 1) {
    if (md->owner == 0) --md->refcount;
    return;
  }
  free_parts_mdic(md, tag);
}

namespace {

// Optional sub-objects: a marker, then the object; another marker means
// absent. A marker that matches but an object that cannot be read fails.
bool read_opt_classifier(FILE *stream, classifier **out) {
  int32_t mark;
  if (!read_i32(stream, &mark)) return false;
  if (mark != MDIC_MARK_CLASSIFIER) return true;
  *out = read_classifier(stream);
  return *out != nullptr;
}

bool read_opt_dir(FILE *stream, AT_DIR_13 **out) {
  int32_t mark;
  if (!read_i32(stream, &mark)) return false;
  if (mark != MDIC_MARK_AT_DIR_13) return true;
  *out = read_at_dir_13(stream);
  return *out != nullptr;
}

bool read_opt_fso(FILE *stream, FSOBJECT **out) {
  int32_t mark;
  if (!read_i32(stream, &mark)) return false;
  if (mark != MDIC_MARK_FSO) return true;
  *out = read_fsobject(stream);
  return *out != nullptr;
}

void write_opt_classifier(FILE *stream, const classifier *cl) {
  if (cl == nullptr) {
    kx_write_int32_t(stream, KX_ABSENT);
    return;
  }
  kx_write_int32_t(stream, MDIC_MARK_CLASSIFIER);
  write_classifier(stream, cl);
}

void write_opt_dir(FILE *stream, const AT_DIR_13 *dir) {
  if (dir == nullptr) {
    kx_write_int32_t(stream, KX_ABSENT);
    return;
  }
  kx_write_int32_t(stream, MDIC_MARK_AT_DIR_13);
  write_at_dir_13(stream, dir);
}

void write_opt_fso(FILE *stream, FSOBJECT *fso) {
  if (fso == nullptr) {
    kx_write_int32_t(stream, KX_ABSENT);
    return;
  }
  kx_write_int32_t(stream, MDIC_MARK_FSO);
  write_fsobject(fso, stream);
}

// The mode flags, the accent table and the Latin-1 flag of versions 8 on.
bool read_modes(FILE *stream, mdic *md) {
  int32_t accent_size;
  if (!read_i32(stream, &md->prefix_mode) || !read_i32(stream, &md->accent_mode) ||
      !read_i32(stream, &accent_size))
    return false;
  if (accent_size == 256) {
    md->remove_accent_tab = read_array<unsigned char>(stream, 256);
    if (md->remove_accent_tab == nullptr) return false;
  } else if (accent_size != 0) {
    return false;
  }
  return read_i32(stream, &md->latin1);
}

void write_modes(FILE *stream, const mdic *md) {
  kx_write_int32_t(stream, md->prefix_mode);
  kx_write_int32_t(stream, md->accent_mode);
  if (md->remove_accent_tab != nullptr) {
    kx_write_int32_t(stream, 256);
    write_bytes(stream, md->remove_accent_tab, 256);
  } else {
    kx_write_int32_t(stream, 0);
  }
  kx_write_int32_t(stream, md->latin1);
}

void find_bang_branch(mdic *md) {
  FSOBJECT *fso = md->fso;
  if (!fso_has_extended(fso) || fso->nb_states == 0) return;
  fso_cursor cursor(fso);
  cursor.each(0, [&](void *c) {
    uint32_t label;
    fso->labelsX(fso, &label, c);
    if (label != '!') return false;
    md->has_bang_branch = 1;
    md->bang_state = static_cast<int32_t>(fso->arrStateX(fso, c));
    return true;
  });
}

// A plain body from the automaton on, for versions 2 to 11.
bool read_plain_body(FILE *stream, mdic *md, int32_t version) {
  if (version >= 3 && (!read_i32(stream, &md->reserved) || !read_i32(stream, &md->germanic)))
    return false;
  md->fso = read_fsobject(stream);
  if (md->fso == nullptr || md->fso->spaceDim == nullptr || md->fso->spaceDim(md->fso) != 1 ||
      !fso_has_extended(md->fso))
    return false;
  md->morpho_dic = read_morpho_dic(stream);
  if (md->morpho_dic == nullptr) return false;
  if (version >= 4) {
    unsigned char *tab = read_array<unsigned char>(stream, 256);
    if (tab == nullptr) return false;
    kx_free(md->tolower_tab);
    md->tolower_tab = tab;
  }
  switch (version) {
    case 5:
      return read_opt_classifier(stream, &md->split_cls);
    case 6:
      return read_opt_classifier(stream, &md->split_cls) &&
             read_opt_classifier(stream, &md->prefix_cls);
    case 7:
      return read_opt_classifier(stream, &md->split_cls) &&
             read_opt_classifier(stream, &md->prefix_cls) &&
             read_opt_classifier(stream, &md->spelling_cls);
    case 8:
    case 9:
      if (!read_opt_classifier(stream, &md->split_cls) || !read_opt_dir(stream, &md->split_tab) ||
          !read_opt_classifier(stream, &md->prefix_cls) ||
          !read_opt_classifier(stream, &md->spelling_cls) || !read_modes(stream, md))
        return false;
      return version == 8 || read_opt_fso(stream, &md->normalizer_fso);
    case 10:
    case 11:
      return read_opt_classifier(stream, &md->extra_split_cls) &&
             read_opt_classifier(stream, &md->split_cls) &&
             read_opt_dir(stream, &md->split_tab) &&
             read_opt_classifier(stream, &md->extra_prefix_cls) &&
             read_opt_classifier(stream, &md->prefix_cls) &&
             read_opt_classifier(stream, &md->spelling_cls) && read_modes(stream, md) &&
             read_opt_fso(stream, &md->normalizer_fso);
    default:
      return true;
  }
}

}  // namespace

mdic *read_mdic(FILE *stream) {
  int32_t type, version;
  if (!read_i32(stream, &type) || !read_i32(stream, &version)) {
    kx_exception(KX_LEVEL_ERROR, kBadMdic);
    return nullptr;
  }
  if (version < 2 || version > 11) {
    char text[64];
    std::snprintf(text, sizeof text, "Unknown version (%u)\n", static_cast<unsigned>(version));
    kx_exception(KX_LEVEL_ERROR, text);
    return nullptr;
  }
  // Version 2 has no lower-casing table of its own: the default one serves
  // the operations that lower-case.
  mdic *md = init_mdic();
  if (md == nullptr) return nullptr;
  if (version == 11) {
    int32_t mode;
    if (!read_i32(stream, &mode)) {
      kx_exception(KX_LEVEL_ERROR, kBadMdic);
      rm_mdic(md, 0);
      return nullptr;
    }
    if (mode != 0) {
      md->mdic_o = fread_mdic_o(stream);
      if (md->mdic_o == nullptr) {
        rm_mdic(md, 0);
        return nullptr;
      }
      md->mdic_o_mode = mode;
      return md;
    }
  }
  if (!read_plain_body(stream, md, version)) {
    kx_exception(KX_LEVEL_ERROR, kBadMdic);
    rm_mdic(md, 0);
    return nullptr;
  }
  if (version >= 8) find_bang_branch(md);
  return md;
}

int32_t mdic_write_version(const mdic *md) {
  const int32_t date = get_kx_write_time_stamp();
  if (date == 0) {
    if (md->mdic_o_mode != 0) return 11;
    if (md->extra_split_cls != nullptr || md->extra_prefix_cls != nullptr) return 10;
    if (md->normalizer_fso != nullptr) return 9;
    return 8;
  }
  if (date >= 20090514) return 11;
  if (date > 20051011) return 10;
  if (date > 20050125) return 9;
  if (date >= 20030313) return 8;
  return 7;
}

int32_t write_mdic(FILE *stream, const mdic *md) {
  const int32_t version = mdic_write_version(md);
  kx_write_int32_t(stream, MDIC_TYPE);
  kx_write_int32_t(stream, version);
  if (version == 11) {
    kx_write_int32_t(stream, md->mdic_o_mode);
    if (md->mdic_o_mode != 0) {
      fwrite_mdic_o(md->mdic_o, stream);
      return std::ferror(stream) ? 0 : 1;
    }
  }
  kx_write_int32_t(stream, md->reserved);
  kx_write_int32_t(stream, md->germanic);
  write_fsobject(md->fso, stream);
  write_morpho_dic(stream, md->morpho_dic);
  write_bytes(stream, md->tolower_tab, 256);
  if (version == 7) {
    write_opt_classifier(stream, md->split_cls);
    write_opt_classifier(stream, md->prefix_cls);
    write_opt_classifier(stream, md->spelling_cls);
  } else if (version <= 9) {
    write_opt_classifier(stream, md->split_cls);
    write_opt_dir(stream, md->split_tab);
    write_opt_classifier(stream, md->prefix_cls);
    write_opt_classifier(stream, md->spelling_cls);
    write_modes(stream, md);
    if (version == 9) write_opt_fso(stream, md->normalizer_fso);
  } else {
    write_opt_classifier(stream, md->extra_split_cls);
    write_opt_classifier(stream, md->split_cls);
    write_opt_dir(stream, md->split_tab);
    write_opt_classifier(stream, md->extra_prefix_cls);
    write_opt_classifier(stream, md->prefix_cls);
    write_opt_classifier(stream, md->spelling_cls);
    write_modes(stream, md);
    write_opt_fso(stream, md->normalizer_fso);
  }
  return std::ferror(stream) ? 0 : 1;
}

mdic *load_mdic(const char *path) {
  FILE *f = std::fopen(path, "rb");
  char text[1200];
  if (f == nullptr) {
    std::snprintf(text, sizeof text, "%s: cannot open file\n", path);
    kx_exception(KX_LEVEL_ERROR, text);
    return nullptr;
  }
  int32_t family = 0;
  const int32_t type = read_file_type(f, &family);
  if (type != MDIC_TYPE) {
    std::snprintf(text, sizeof text, "%s: incorrect file type (%u)\n", path,
                  static_cast<unsigned>(type));
    kx_exception(KX_LEVEL_ERROR, text);
    std::fclose(f);
    return nullptr;
  }
  mdic *md = read_mdic(f);
  std::fclose(f);
  return md;
}

int32_t save_mdic(const char *path, const mdic *md) {
  FILE *f = std::fopen(path, "wb");
  if (f == nullptr) {
    char text[1200];
    std::snprintf(text, sizeof text, "%s: cannot open file\n", path);
    kx_exception(KX_LEVEL_ERROR, text);
    return 0;
  }
  write_file_type(f, KX_FAMILY_ENGINE, MDIC_TYPE);
  int32_t ok = write_mdic(f, md);
  if (std::fclose(f) != 0) ok = 0;
  return ok;
}

int32_t assert_struct_mdic(const mdic *md) {
  if (md == nullptr) return 0;
  if (md->mdic_o_mode != 0) return 1;
  FSOBJECT *fso = md->fso;
  if (fso == nullptr) return 0;
  if (fso->assertFSO != nullptr && fso->assertFSO(fso) == 0) return 0;
  if (!fso_consecutive(fso) || !fso_has_extended(fso)) return 1;
  fso_cursor cursor(fso);
  for (uint32_t s = 0; s < fso->nb_states; ++s) {
    bool seen[256] = {};
    bool dup = cursor.each(s, [&](void *c) {
      uint32_t label;
      fso->labelsX(fso, &label, c);
      if (label > 255) return false;
      if (seen[label]) return true;
      seen[label] = true;
      return false;
    });
    if (dup) {
      char text[96];
      std::snprintf(text, sizeof text, "md->fso is not deterministic (see state %u)\n", s);
      kx_exception(KX_LEVEL_ERROR, text);
      return 0;
    }
  }
  return 1;
}
