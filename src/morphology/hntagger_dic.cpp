#include "morphology/hntagger_dic.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "encodings/case_semantic_ext.h"
#include "encodings/chmap.h"
#include "encodings/unicode/case_semantic.h"
#include "foundation/at_val.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alp_dic_d143.h"
#include "fst/alph_o.h"
#include "fst/alph_o_io.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/dicnum.h"
#include "morphology/hntagger.h"
#include "morphology/hntagger_switches.h"
#include "morphology/morph_io.h"

namespace {

constexpr uint32_t NONE = HNTAGGER_NONE;

void free_tables(hntagger_dic *d) {
  kx_free(d->tag_map);
  kx_free(d->suffix_flags);
  kx_free(d->class_starts);
  kx_free(d->entry_tags);
  kx_free(d->entry_cuts);
  kx_free(d->entry_appendix);
  kx_free(d->pool);
  d->tag_map = nullptr;
  d->suffix_flags = nullptr;
  d->class_starts = nullptr;
  d->entry_tags = nullptr;
  d->entry_cuts = nullptr;
  d->entry_appendix = nullptr;
  d->pool = nullptr;
}

void release_all(hntagger_dic *d) {
  if (d->tags_alph != nullptr) rm_alph_o(d->tags_alph, d->tags_alph->owner_tag);
  if (d->word_table != nullptr) rm_fsobject(d->word_table);
  if (d->cs != nullptr) rm_case_semantic_ext(d->cs, d->cs->owner);
  free_tables(d);
  kx_free(d);
}

const AT_DIR_13 *dir_of(const hntagger_dic *d) {
  if (d->word_table == nullptr || d->word_table->type != AT_DIR_13_TYPE) return nullptr;
  return static_cast<const AT_DIR_13 *>(d->word_table->fso_object);
}

// A class number held by the table, or none when absent or out of range.
uint32_t class_of_value(uint32_t value, const hntagger_dic *d) {
  if (value == NONE || value == 0) return NONE;
  uint32_t c = value - 1;
  return c < d->class_count ? c : NONE;
}

uint32_t exact(const char *x, const hntagger_dic *d, const AT_DIR_13 *dir) {
  return class_of_value(isin_at_dir_13(x, dir), d);
}

struct suffix_hit {
  uint32_t cls;
  uint32_t n;
};

suffix_hit suffix(const char *x, const hntagger_dic *d, const AT_DIR_13 *dir) {
  uint32_t n = 0;
  uint32_t v = longest_suffixe_at_dir_13(&n, x, dir);
  uint32_t c = class_of_value(v, d);
  if (c == NONE) return {NONE, 0};
  return {c, n};
}

bool flagged(uint32_t cls, const hntagger_dic *d) {
  return cls != NONE && d->suffix_flags != nullptr && d->suffix_flags[cls] != 0;
}

enum class lower_kind { none, merge, replacing, blocking };

struct lower_hit {
  lower_kind kind;
  uint32_t cls;
};

lower_hit lower_lookup(const char *L, size_t w_len, const hntagger_dic *d, const AT_DIR_13 *dir) {
  if (d->suffix_mode == 0) {
    uint32_t q = exact(L, d, dir);
    return q == NONE ? lower_hit{lower_kind::none, NONE} : lower_hit{lower_kind::merge, q};
  }
  suffix_hit s = suffix(L, d, dir);
  if (s.cls == NONE) return {lower_kind::none, NONE};
  if (s.n == w_len)
    return {reverse_compound_only ? lower_kind::blocking : lower_kind::replacing, s.cls};
  if (flagged(s.cls, d) && s.n >= 4) return {lower_kind::merge, s.cls};
  return {lower_kind::none, NONE};
}

void append_class(dl_tab *tags, uint32_t *count, uint32_t cls, const hntagger_dic *d,
                  bool skip_known) {
  for (uint32_t e = d->class_starts[cls]; e < d->entry_count; ++e) {
    int32_t tag = d->entry_tags[e];
    if (tag == HNTAGGER_END) break;
    if (skip_known) {
      bool seen = false;
      for (uint32_t k = 0; k < *count && !seen; ++k) seen = tags->cells[k] == tag;
      if (seen) continue;
    }
    set_at_dl_tab(tags, (*count)++, tag);
  }
}

}  // namespace

hntagger_dic *init_hntagger_dic() {
  auto *d = static_cast<hntagger_dic *>(kx_alloc0(sizeof(hntagger_dic)));
  if (d == nullptr) return nullptr;
  d->inc_class = d->pn_class = d->sep_class = d->number_class = d->file_class = d->url_class =
      d->date_class = d->time_class = d->newline_class = HNTAGGER_NONE;
  return d;
}

void rm_hntagger_dic(hntagger_dic *dic, int32_t tag) {
  if (dic == nullptr || dic->owner != tag) return;
  if (dic->ref_count > 1) {
    --dic->ref_count;
    return;
  }
  release_all(dic);
}

int32_t hntagger_dic_version_for_date(int32_t date) {
  if (date == 0 || date >= 20041227) return 4;
  if (date >= 20030715) return 3;
  if (date >= 20030611) return 2;
  return 1;
}

void write_hntagger_dic(FILE *stream, hntagger_dic *d) {
  int32_t version = hntagger_dic_version_for_date(get_kx_write_time_stamp());
  kx_write_int32_t(stream, HNTAGGER_DIC_TYPE);
  kx_write_int32_t(stream, version);
  write_alph_o(stream, d->tags_alph);
  kx_write_int32_t(stream, static_cast<int32_t>(d->highest_internal_tag));
  kx_write_int32_t(stream, static_cast<int32_t>(d->highest_tag));
  if (d->tag_map != nullptr) {
    kx_write_int32_t(stream, 1);
    morph_io::write_array(stream, d->tag_map, d->highest_internal_tag + 1);
  } else {
    kx_write_int32_t(stream, HNTAGGER_NONE);
  }
  if (version >= 2) kx_write_int32_t(stream, d->suffix_mode);
  const int32_t classes[9] = {d->inc_class,  d->pn_class,   d->sep_class,
                              d->number_class, d->file_class, d->url_class,
                              d->date_class, d->time_class, d->newline_class};
  morph_io::write_array(stream, classes, version == 4 ? 9 : 4);
  d->word_table->write(d->word_table, stream);
  kx_write_int32_t(stream, static_cast<int32_t>(d->class_count));
  morph_io::write_array(stream, d->class_starts, d->class_count);
  kx_write_int32_t(stream, static_cast<int32_t>(d->entry_count));
  morph_io::write_array(stream, d->entry_tags, d->entry_count);
  morph_io::write_array(stream, d->entry_cuts, d->entry_count);
  morph_io::write_array(stream, d->entry_appendix, d->entry_count);
  kx_write_int32_t(stream, static_cast<int32_t>(d->pool_size));
  if (d->pool_size > 0) fwrite(d->pool, 1, d->pool_size, stream);
  if (version >= 2 && d->suffix_mode != 0) {
    for (uint32_t c = 0; c < d->class_count; ++c)
      fputc(d->suffix_flags != nullptr ? d->suffix_flags[c] : 0, stream);
  }
  if (version >= 3) {
    kx_write_int32_t(stream, d->cs != nullptr ? 1 : 0);
    if (d->cs != nullptr) write_case_semantic_ext(stream, d->cs);
  }
}

hntagger_dic *read_hntagger_dic(FILE *stream) {
  using namespace morph_io;
  int32_t type = 0, version = 0;
  if (!read_i32(stream, &type) || type != HNTAGGER_DIC_TYPE) {
    morph_report(KX_LEVEL_ERROR, "Incorrect object type (%u)\n", static_cast<uint32_t>(type));
    return nullptr;
  }
  if (!read_i32(stream, &version) || version < 1 || version > 4) {
    morph_report(KX_LEVEL_ERROR, "Unknown version (%u)\n", static_cast<uint32_t>(version));
    return nullptr;
  }
  hntagger_dic *d = init_hntagger_dic();
  if (d == nullptr) return nullptr;
  bool bad = true;  // also after a sub-reader, which may fail silently
  auto fail = [&]() -> hntagger_dic * {
    if (bad) pup_exeption(KX_LEVEL_ERROR, "Bad hntagger_dic in file.");
    release_all(d);
    return nullptr;
  };
  d->tags_alph = read_alph_o(stream);
  if (d->tags_alph == nullptr) {
    bad = true;
    return fail();
  }
  // The dictionary holds the alphabet; later parts of the same file share
  // it through its cookie and hold their own references.
  add_count_alph_o(d->tags_alph);
  uint32_t alph_size = nb_elt_alph_o(d->tags_alph);
  if (!read_u32(stream, &d->highest_internal_tag) || !read_u32(stream, &d->highest_tag))
    return fail();
  if (d->highest_internal_tag > d->highest_tag || d->highest_tag >= alph_size) return fail();
  int32_t map_flag = 0;
  if (!read_i32(stream, &map_flag)) return fail();
  if (map_flag == 1) {
    d->tag_map = read_array<int32_t>(stream, d->highest_internal_tag + 1);
    if (d->tag_map == nullptr) return fail();
    for (uint32_t i = 0; i <= d->highest_internal_tag; ++i)
      if (d->tag_map[i] < 0 || static_cast<uint32_t>(d->tag_map[i]) > d->highest_tag) return fail();
  } else if (map_flag != HNTAGGER_NONE) {
    return fail();
  }
  if (version >= 2 && !read_i32(stream, &d->suffix_mode)) return fail();
  int32_t *classes[9] = {&d->inc_class,  &d->pn_class,   &d->sep_class,
                         &d->number_class, &d->file_class, &d->url_class,
                         &d->date_class, &d->time_class, &d->newline_class};
  for (int i = 0; i < (version == 4 ? 9 : 4); ++i) {
    if (!read_i32(stream, classes[i])) return fail();
    if (*classes[i] != HNTAGGER_NONE && (*classes[i] < 0 || static_cast<uint32_t>(*classes[i]) >= alph_size))
      return fail();
  }
  d->word_table = read_fsobject(stream);
  if (d->word_table == nullptr) {
    bad = true;
    return fail();
  }
  if (!read_u32(stream, &d->class_count)) return fail();
  d->class_starts = read_array<uint32_t>(stream, d->class_count);
  if (d->class_starts == nullptr) return fail();
  if (!read_u32(stream, &d->entry_count)) return fail();
  d->entry_tags = read_array<int32_t>(stream, d->entry_count);
  if (d->entry_tags == nullptr) return fail();
  d->entry_cuts = read_array<uint32_t>(stream, d->entry_count);
  if (d->entry_cuts == nullptr) return fail();
  d->entry_appendix = read_array<uint32_t>(stream, d->entry_count);
  if (d->entry_appendix == nullptr) return fail();
  if (!read_u32(stream, &d->pool_size) || !fits(stream, d->pool_size, 1)) return fail();
  d->pool = static_cast<char *>(kx_alloc0(static_cast<uint64_t>(d->pool_size) + 1));
  if (d->pool == nullptr || fread(d->pool, 1, d->pool_size, stream) != d->pool_size) return fail();
  if (d->pool_size > 0 && d->pool[d->pool_size - 1] != 0) return fail();
  // Every entry names a known tag and an appendix inside the pool; every
  // class starts on an entry and its run ends inside the table.
  std::vector<uint8_t> ends_after(static_cast<size_t>(d->entry_count) + 1, 0);
  for (uint32_t e = d->entry_count; e-- > 0;) {
    int32_t t = d->entry_tags[e];
    if (t == HNTAGGER_END) {
      ends_after[e] = 1;
      continue;
    }
    if (t < 0 || static_cast<uint32_t>(t) > d->highest_internal_tag) return fail();
    if (d->entry_appendix[e] >= d->pool_size) return fail();
    ends_after[e] = ends_after[e + 1];
  }
  for (uint32_t c = 0; c < d->class_count; ++c)
    if (d->class_starts[c] >= d->entry_count || ends_after[d->class_starts[c]] == 0) return fail();
  if (version >= 2 && d->suffix_mode != 0) {
    if (!fits(stream, d->class_count, 1)) return fail();
    d->suffix_flags = static_cast<uint8_t *>(kx_alloc0(static_cast<uint64_t>(d->class_count) + 1));
    if (d->suffix_flags == nullptr ||
        fread(d->suffix_flags, 1, d->class_count, stream) != d->class_count)
      return fail();
  }
  if (version >= 3) {
    if (!read_i32(stream, &d->case_semantic_flag)) return fail();
    if (d->case_semantic_flag != 0) {
      d->cs = read_case_semantic_ext(stream);
      if (d->cs == nullptr) {
        bad = false;
        return fail();
      }
    }
  }
  return d;
}

int32_t lookup_g_word_hntagger_dic(dl_tab *tags, int32_t *class_code, const char *W, int32_t merge,
                                   const char *L, const char *F, int32_t case_insensitive,
                                   const hntagger_dic *d) {
  *class_code = HNTAGGER_NONE;
  const AT_DIR_13 *dir = dir_of(d);
  if (dir == nullptr) return 0;
  const size_t w_len = strlen(W);
  const size_t l_len = strlen(L);
  const bool capitalised = (w_len > 0 || l_len > 0) &&
                           (W[0] != L[0] || (W[0] != 0 && W[1] != L[1]));
  bool all_upper = true;
  for (size_t i = 0; i < w_len && i < l_len && all_upper; ++i) all_upper = W[i] != L[i];
  const bool rco = reverse_compound_only != 0;

  uint32_t P = NONE;
  bool as_written = false;  // suffix mode: P is W's own whole-word entry
  if (d->suffix_mode == 0) {
    P = exact(W, d, dir);
  } else {
    suffix_hit s = suffix(W, d, dir);
    P = s.cls;
    if (P != NONE) {
      if (s.n == w_len) {
        if (rco) P = NONE;
        as_written = P != NONE;
      } else if (flagged(P, d) && !capitalised) {
        if (s.n >= 4) {
          if (trace_hntagger && !rco) printf("SUFFIX LOOKUP LENGTH %d\n", static_cast<int>(s.n));
        } else {
          P = NONE;
        }
      } else if (capitalised) {
        // The matched ending read as a word of its own: its first byte
        // upper-cased, on a copy so that the caller's word stays as it is.
        std::string copy(W, w_len);
        size_t at = w_len - s.n;
        copy[at] = static_cast<char>(toupper(static_cast<unsigned char>(copy[at])));
        suffix_hit t = suffix(copy.c_str(), d, dir);
        if (t.cls == NONE) {
          if (s.n < 4) P = NONE;
        } else if (t.n == w_len) {
          P = t.cls;
        } else {
          P = flagged(t.cls, d) ? t.cls : NONE;
          if (t.n < 4) P = NONE;
        }
      } else if (s.n < 4) {
        P = NONE;
      }
    }
  }

  uint32_t first = NONE, second = NONE;
  if (P == NONE) {
    if (!capitalised) return 0;
    if (!all_upper && case_insensitive == 0 && merge == 0) {
      set_at_dl_tab(tags, 0, d->pn_class);
      set_at_dl_tab(tags, 1, HNTAGGER_END);
      return 1;
    }
    lower_hit q = lower_lookup(L, w_len, d, dir);
    if (q.kind != lower_kind::merge && q.kind != lower_kind::replacing) return 0;
    first = q.cls;
  } else if (merge != 0) {
    first = P;
    if (capitalised) {
      lower_hit q = lower_lookup(L, w_len, d, dir);
      if (q.kind == lower_kind::merge || (q.kind == lower_kind::replacing && as_written)) {
        second = q.cls;
      } else if (q.kind == lower_kind::replacing) {
        first = q.cls;
      } else if (q.kind == lower_kind::blocking) {
        return 0;
      }
    }
  } else {
    first = P;
    // A capitalised word held as written is not its lower-case form: in a
    // language that capitalises its nouns the two are different words.
    if (d->suffix_mode != 0 && capitalised && !as_written) {
      suffix_hit f = suffix(F, d, dir);
      if (f.cls != NONE && f.n == w_len) {
        if (rco) return 0;
        first = f.cls;
      }
    }
  }
  *class_code = static_cast<int32_t>(first);
  uint32_t count = 0;
  append_class(tags, &count, first, d, false);
  if (second != NONE) append_class(tags, &count, second, d, true);
  set_at_dl_tab(tags, count, HNTAGGER_END);
  return static_cast<int32_t>(count);
}

int32_t root_of_word_hntagger_dic(d_string *root, const char *word, int32_t class_code,
                                  int32_t tag, const hntagger_dic *d) {
  strcpy_d_string(root, word);
  if (class_code < 0 || static_cast<uint32_t>(class_code) >= d->class_count) return 0;
  for (uint32_t e = d->class_starts[class_code]; e < d->entry_count; ++e) {
    if (d->entry_tags[e] == HNTAGGER_END) break;
    if (d->entry_tags[e] != tag) continue;
    size_t len = strlen(word);
    uint32_t cut = d->entry_cuts[e];
    if (cut <= len) {
      strncpy_d_string(root, word, len - cut);  // no temporary copy: runs allocate nothing once warm
      strcat_d_string(root, d->pool + d->entry_appendix[e]);
    }
    return 1;
  }
  return 0;
}

int32_t root_entry_hntagger_dic(uint32_t *cut, const char **appendix, int32_t class_code,
                                int32_t tag, const hntagger_dic *d) {
  if (class_code < 0 || static_cast<uint32_t>(class_code) >= d->class_count) return 0;
  for (uint32_t e = d->class_starts[class_code]; e < d->entry_count; ++e) {
    if (d->entry_tags[e] == HNTAGGER_END) break;
    if (d->entry_tags[e] != tag) continue;
    *cut = d->entry_cuts[e];
    *appendix = d->pool + d->entry_appendix[e];
    return 1;
  }
  return 0;
}

void add_tagmap_hntagger_dic(hntagger_dic *d, const char *input, const char *output,
                             d_string *scratch1, d_string *scratch2) {
  strcpy_d_string(scratch1, input[0] == ':' ? "" : ":");
  strcat_d_string(scratch1, input);
  strcpy_d_string(scratch2, output[0] == ':' ? "" : ":");
  strcat_d_string(scratch2, output);
  uint32_t in = inString_alph_o(d->tags_alph, get_buff_d_string(scratch1), nullptr);
  if (in == NONE || in > d->highest_internal_tag) {
    morph_report(KX_LEVEL_ERROR, "Unknown input tag name in tag mapping: %s.\n",
                 get_buff_d_string(scratch1));
    return;
  }
  if (d->tag_map == nullptr) {
    d->tag_map = static_cast<int32_t *>(kx_alloc0((d->highest_internal_tag + 1) * 4ull));
    if (d->tag_map == nullptr) return;
    for (uint32_t i = 0; i <= d->highest_internal_tag; ++i) d->tag_map[i] = static_cast<int32_t>(i);
  }
  uint32_t out = inAddString_alph_o(d->tags_alph, get_buff_d_string(scratch2));
  if (out > d->highest_tag) d->highest_tag = out;
  d->tag_map[in] = static_cast<int32_t>(out);
}

int32_t mapped_tag_hntagger_dic(const hntagger_dic *d, int32_t tag) {
  // Codes above the mapped range (a built-in class that no entry uses) are
  // reported as they are.
  if (d->tag_map == nullptr || tag < 0 || static_cast<uint32_t>(tag) > d->highest_internal_tag)
    return tag;
  return d->tag_map[tag];
}

namespace {

// The name of a tag code, empty for a code the alphabet does not hold.
std::string tag_name(ALPH_O *alph, d_string *scratch, int32_t code) {
  clear_d_string(scratch);
  if (code < 0 || getDString_alph_o(alph, scratch, static_cast<uint32_t>(code)) == NONE) return "";
  return get_buff_d_string(scratch);
}

}  // namespace

hash_string *create_taglist_hash_hntagger(hntagger *tagger) {
  if (tagger == nullptr || tagger->dic == nullptr || tagger->dic->tags_alph == nullptr) return nullptr;
  const hntagger_dic *d = tagger->dic;
  hash_string *names = init_hash_string(251, 0);
  d_string *scratch = init_d_string(32);
  if (names == nullptr || scratch == nullptr) {
    if (names != nullptr) free_hash_string(names);
    if (scratch != nullptr) free_d_string(scratch);
    return nullptr;
  }
  for (uint32_t code = 0; code <= d->highest_internal_tag; ++code) {
    const std::string name =
        tag_name(d->tags_alph, scratch, mapped_tag_hntagger_dic(d, static_cast<int32_t>(code)));
    // The names are kept without their leading ":" (or "_").
    if (!name.empty()) add_elt_hash_string(names, name.c_str() + 1, 1);
  }
  free_d_string(scratch);
  return names;
}

void display_taglist_hntagger(FILE *stream, hntagger *tagger) {
  if (stream == nullptr || tagger == nullptr || tagger->dic == nullptr || tagger->dic->tags_alph == nullptr)
    return;
  const hntagger_dic *d = tagger->dic;
  d_string *scratch = init_d_string(32);
  if (scratch == nullptr) return;
  for (uint32_t code = 0; code <= d->highest_internal_tag; ++code) {
    const std::string name = tag_name(d->tags_alph, scratch, static_cast<int32_t>(code));
    if (d->tag_map != nullptr)
      std::fprintf(stream, "INTERNAL:%s EXTERNAL:%s\n", name.c_str(),
                   tag_name(d->tags_alph, scratch, d->tag_map[code]).c_str());
    else
      std::fprintf(stream, "%s\n", name.c_str());
  }
  free_d_string(scratch);
}

// ---------------------------------------------------------------------------
// Build

namespace {

struct parsed_entry {
  uint32_t cut;
  std::string appendix;
  std::string tag;
};

// Parses an entries text; false on an entry without ':'. The suffix flag is
// set by the last entry that carries one.
bool parse_entries(const std::string &text, bool suffix_mode, std::vector<parsed_entry> &out,
                   int *suffix_flag) {
  out.clear();
  size_t i = 0;
  while (i < text.size()) {
    parsed_entry e{0, {}, {}};
    while (i < text.size() && isdigit(static_cast<unsigned char>(text[i])))
      e.cut = e.cut * 10 + static_cast<uint32_t>(text[i++] - '0');
    size_t colon = text.find(':', i);
    size_t comma = text.find(',', i);
    if (colon == std::string::npos || (comma != std::string::npos && comma < colon)) return false;
    e.appendix = text.substr(i, colon - i);
    i = colon + 1;
    size_t end = text.find_first_of(",;", i);
    if (end == std::string::npos) end = text.size();
    e.tag = ":" + text.substr(i, end - i);
    i = end;
    if (i < text.size() && text[i] == ';') {
      ++i;
      if (suffix_mode) *suffix_flag = (i < text.size() && text[i] == '1') ? 1 : 0;
      size_t next = text.find(',', i);
      i = next == std::string::npos ? text.size() : next;
    }
    if (i < text.size() && text[i] == ',') ++i;
    out.push_back(std::move(e));
  }
  return true;
}


// The case semantic a dictionary of accented letters carries: its text
// (accent table in ISO-8859-1) and a character map configuration taking the
// tagger's texts there and back. False, after the message, when either is
// named and cannot be read.
bool attach_case_semantic(hntagger_dic *d, at_val *keys) {
  const char *text = get_info_value_at_val("case_semantic", keys);
  if (text == nullptr) return true;
  const char *map_config = get_info_value_at_val("case_chmap", keys);
  if (map_config == nullptr) {
    morph_report(KX_LEVEL_ERROR, "%s: a case semantic needs a character map (case_chmap)\n", text);
    return false;
  }
  case_semantic *cs = load_from_txt_file_case_semantic(text);
  if (cs == nullptr) return false;
  chmap *map = build_chmap(map_config);
  if (map == nullptr) {
    rm_case_semantic(cs, cs->owner);
    return false;
  }
  const char *encoding = get_info_value_at_val("encoding", keys);
  const int32_t text_encoding = encoding != nullptr ? atoi(encoding) : KX_ENC_ISO8859_1;
  d->cs = build_case_semantic_ext(cs, map, KX_ENC_ISO8859_1, text_encoding);
  d->case_semantic_flag = 1;
  return true;
}

FSOBJECT *word_table_from_list(const char *path) {
  FILE *list = fopen(path, "rb");
  if (list == nullptr) return nullptr;
  set_no_dicnum_trace(1);
  AT_L13 *aut = dicnum_aut(list, ',', 65536, 0);
  fclose(list);
  if (aut == nullptr) return nullptr;
  AT_DIR_13 *dir = at_l13_to_at_dir_13(aut, nullptr, 0);
  rm_at_l13(aut, aut->owner_tag);
  if (dir == nullptr) return nullptr;
  return at_dir_13_to_fsobject(dir);
}

}  // namespace

hntagger_dic *build_hntagger_dic(const hntagger_dic_build_settings *settings) {
  const char *dic_path = get_info_value_at_val("dic", settings->keys);
  if (dic_path == nullptr) return nullptr;
  const bool suffix_mode = get_info_value_at_val("suffix_dic", settings->keys) != nullptr;
  const char *mapping = get_info_value_at_val("tag_mapping", settings->keys);
  FILE *in = nullptr, *list = nullptr;
  d_string *list_path = init_d_string(256);
  if (!morph_open_build(dic_path, "tmp.hntagger_dic.txt", &in, &list, list_path)) {
    free_d_string(list_path);
    return nullptr;
  }
  hntagger_dic *d = init_hntagger_dic();
  d->tags_alph = alp_dic_d143_to_alph_o(init_alp_dic_d143(10000));
  add_count_alph_o(d->tags_alph);
  const char *names[9] = {":inc",  settings->english_names ? ":NNP" : ":PN",
                          ":sep",  settings->english_names ? ":CD" : ":digit",
                          ":file", ":url", ":date", ":time", ":newline"};
  int32_t *classes[9] = {&d->inc_class,  &d->pn_class,   &d->sep_class,
                         &d->number_class, &d->file_class, &d->url_class,
                         &d->date_class, &d->time_class, &d->newline_class};
  for (int i = 0; i < 9; ++i)
    *classes[i] = static_cast<int32_t>(inAddString_alph_o(d->tags_alph, names[i]));
  d->suffix_mode = suffix_mode ? 1 : 0;

  std::unordered_map<std::string, uint32_t> class_numbers;
  std::vector<uint32_t> starts;
  std::vector<int32_t> tags;
  std::vector<uint32_t> cuts, appendix;
  std::vector<uint8_t> flags;
  std::string pool;
  std::unordered_set<std::string> seen_words;
  std::vector<parsed_entry> parsed;
  std::string line;
  uint32_t highest = 0;
  while (morph_read_line(in, line)) {
    size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    std::string word = line.substr(0, comma);
    std::string entries = line.substr(comma + 1);
    if (word.empty() || entries.empty()) continue;  // no class to number the word with
    auto it = class_numbers.find(entries);
    uint32_t cls;
    if (it != class_numbers.end()) {
      cls = it->second;
    } else {
      int flag = 0;
      if (!parse_entries(entries, suffix_mode, parsed, &flag)) {
        fprintf(stderr, "Entry with incorrect syntax: %s\n", line.c_str());
        continue;
      }
      cls = static_cast<uint32_t>(starts.size());
      class_numbers.emplace(entries, cls);
      starts.push_back(static_cast<uint32_t>(tags.size()));
      for (const parsed_entry &e : parsed) {
        uint32_t code = inAddString_alph_o(d->tags_alph, e.tag.c_str());
        if (code > highest) highest = code;
        tags.push_back(static_cast<int32_t>(code));
        cuts.push_back(e.cut);
        appendix.push_back(static_cast<uint32_t>(pool.size()));
        pool.append(e.appendix);
        pool.push_back('\0');
      }
      tags.push_back(HNTAGGER_END);
      cuts.push_back(0);
      appendix.push_back(0);
      flags.push_back(static_cast<uint8_t>(flag));
    }
    if (suffix_mode) word.assign(word.rbegin(), word.rend());
    if (!seen_words.insert(word).second) continue;  // the first line of a word decides
    fprintf(list, "%s,%u\n", word.c_str(), cls);
  }
  fclose(in);
  if (pool.empty()) pool.push_back('\0');  // appendix offsets of the end marks point here
  d->highest_internal_tag = d->highest_tag = highest;
  d->class_count = static_cast<uint32_t>(starts.size());
  d->entry_count = static_cast<uint32_t>(tags.size());
  d->pool_size = static_cast<uint32_t>(pool.size());
  auto copy = [](const auto &v) {
    using T = typename std::decay_t<decltype(v)>::value_type;
    T *cells = static_cast<T *>(kx_alloc0((v.size() + 1) * sizeof(T)));
    if (!v.empty()) memcpy(cells, v.data(), v.size() * sizeof(T));
    return cells;
  };
  d->class_starts = copy(starts);
  d->entry_tags = copy(tags);
  d->entry_cuts = copy(cuts);
  d->entry_appendix = copy(appendix);
  d->pool = copy(pool);
  if (suffix_mode) d->suffix_flags = copy(flags);
  fclose(list);
  d->word_table = word_table_from_list(get_buff_d_string(list_path));
  remove(get_buff_d_string(list_path));
  free_d_string(list_path);
  if (d->word_table == nullptr) {
    release_all(d);
    return nullptr;
  }
  if (!attach_case_semantic(d, settings->keys)) {
    release_all(d);
    return nullptr;
  }
  if (mapping != nullptr) {
    FILE *m = fopen(mapping, "rb");
    if (m == nullptr) {
      morph_report(KX_LEVEL_ERROR, "%s: cannot open file\n", mapping);
      return d;
    }
    d_string *s1 = init_d_string(64), *s2 = init_d_string(64);
    while (morph_read_line(m, line)) {
      size_t blank = line.find_first_of(" \t");
      if (blank == std::string::npos || blank == 0) continue;
      size_t rest = line.find_first_not_of(" \t", blank);
      if (rest == std::string::npos) continue;
      add_tagmap_hntagger_dic(d, line.substr(0, blank).c_str(), line.c_str() + rest, s1, s2);
    }
    fclose(m);
    free_d_string(s1);
    free_d_string(s2);
  }
  return d;
}
