#include "segment/k_mdic.h"

#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/lset.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/fso_checks.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "segment/c_mdic.h"
#include "segment/jamo.h"
#include "segment/segment_common.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr int32_t kAbsent = 100000000;
constexpr int32_t kEnd = 100000001;

void report_int(const char *format, int32_t value) {
  char text[128];
  snprintf(text, sizeof text, format, value);
  pup_exeption(KX_LEVEL_ERROR, text);
}

void free_rules(kmdic_rules *r) {
  if (r->fso != nullptr) r->fso->rmO(r->fso, 0);
  kx_free(r->offsets);
  kx_free(r->text);
  *r = kmdic_rules{};
}

void write_fso_slot(FILE *stream, FSOBJECT *fso) {
  if (fso == nullptr) {
    kx_write_int32_t(stream, kAbsent);
    return;
  }
  kx_write_int32_t(stream, KMDIC_OBJECT_MARK);
  write_fsobject(fso, stream);
}

void write_rules(FILE *stream, const kmdic_rules &r) {
  if (r.fso == nullptr) {
    kx_write_int32_t(stream, kAbsent);
    return;
  }
  kx_write_int32_t(stream, KMDIC_OBJECT_MARK);
  write_fsobject(r.fso, stream);
  kx_write_int32_t(stream, r.count);
  for (int32_t k = 0; k < r.count; ++k) kx_write_int32_t(stream, r.offsets[k]);
  kx_write_int32_t(stream, r.text_size);
  if (r.text_size > 0) fwrite(r.text, 1, static_cast<size_t>(r.text_size), stream);
}

bool fits(FILE *stream, int64_t bytes) {
  int64_t left = kx_stream_bytes_left(stream);
  return bytes >= 0 && (left < 0 || bytes <= left);
}

// An object slot: false for a damaged object; *fso stays null for an empty
// slot (any mark other than 543).
bool read_fso_slot(FILE *stream, FSOBJECT **fso, int32_t *mark) {
  *fso = nullptr;
  if (!fits(stream, 4)) return false;
  *mark = kx_read_int32_t(stream);
  if (*mark != KMDIC_OBJECT_MARK) return true;
  *fso = read_fsobject(stream);
  if (*fso == nullptr) return false;
  hold_once(&(*fso)->ref_count);
  return true;
}

bool read_rules(FILE *stream, kmdic_rules *r) {
  int32_t mark = 0;
  if (!read_fso_slot(stream, &r->fso, &mark)) return false;
  if (r->fso == nullptr) return true;
  if (!fits(stream, 4)) return false;
  r->count = kx_read_int32_t(stream);
  if (r->count < 0 || !fits(stream, 4 * static_cast<int64_t>(r->count) + 4)) return false;
  r->offsets = static_cast<int32_t *>(kx_alloc0(sizeof(int32_t) * (static_cast<uint32_t>(r->count) + 1)));
  if (r->offsets == nullptr) return false;
  for (int32_t k = 0; k < r->count; ++k) r->offsets[k] = kx_read_int32_t(stream);
  r->text_size = kx_read_int32_t(stream);
  if (r->text_size < 0 || !fits(stream, r->text_size)) return false;
  for (int32_t k = 0; k < r->count; ++k)
    if (r->offsets[k] < 0 || r->offsets[k] >= r->text_size) return false;
  r->text = static_cast<char *>(kx_alloc0(static_cast<uint32_t>(r->text_size) + 1));
  if (r->text == nullptr) return false;
  return fread(r->text, 1, static_cast<size_t>(r->text_size), stream) == static_cast<size_t>(r->text_size);
}

// The names of the labels 0 .. table size - 1 (an empty name for a number
// the alphabet lacks), so that analysis texts read no alphabet.
void name_labels(k_mdic *dic) {
  if (dic->pattern == nullptr || dic->table_size <= 0) return;
  ALPH_O *alph = dic->pattern->getAlph(dic->pattern, 0);
  dic->label_names = static_cast<char **>(kx_alloc0(sizeof(char *) * static_cast<uint32_t>(dic->table_size)));
  if (dic->label_names == nullptr) return;
  d_string *name = init_d_string(16);
  for (int32_t k = 0; k < dic->table_size; ++k) {
    clear_d_string(name);
    if (alph != nullptr) getDString_alph_o(alph, name, static_cast<uint32_t>(k));
    dic->label_names[k] = kx_strdup(name->buffer != nullptr ? name->buffer : "");
  }
  free_d_string(name);
}

void free_label_names(k_mdic *dic) {
  for (int32_t k = 0; dic->label_names != nullptr && k < dic->table_size; ++k) kx_free(dic->label_names[k]);
  kx_free(dic->label_names);
  dic->label_names = nullptr;
}

}  // namespace

k_mdic *init_k_mdic() { return static_cast<k_mdic *>(kx_alloc0(sizeof(k_mdic))); }

k_mdic *build_k_mdic(int32_t n, FSOBJECT *const *dics, const char *const *names, FSOBJECT *pattern) {
  k_mdic *dic = init_k_mdic();
  if (dic == nullptr) return nullptr;
  dic->label_count = n;
  dic->pattern = pattern;
  if (pattern != nullptr) pattern->ref_count++;
  ALPH_O *alph = pattern != nullptr ? pattern->getAlph(pattern, 0) : nullptr;
  std::vector<uint32_t> numbers(static_cast<size_t>(n > 0 ? n : 0), static_cast<uint32_t>(kAbsent));
  int32_t size = 0;
  for (int32_t k = 0; k < n; ++k) {
    uint32_t label = alph != nullptr ? inString_alph_o(alph, names[k], nullptr) : static_cast<uint32_t>(kAbsent);
    if (label >= static_cast<uint32_t>(kAbsent)) {
      char text[512];
      snprintf(text, sizeof text, "The label dictionary label \"%s\" is not known in the pattern automaton.\n",
               names[k]);
      pup_exeption(KX_LEVEL_ERROR, text);
      continue;
    }
    numbers[static_cast<size_t>(k)] = label;
    if (static_cast<int32_t>(label) + 1 > size) size = static_cast<int32_t>(label) + 1;
  }
  dic->table_size = size;
  dic->dics = static_cast<FSOBJECT **>(kx_alloc0(sizeof(FSOBJECT *) * static_cast<uint32_t>(size > 0 ? size : 1)));
  for (int32_t k = 0; k < n; ++k) {
    uint32_t label = numbers[static_cast<size_t>(k)];
    if (label == static_cast<uint32_t>(kAbsent) || dics[k] == nullptr) continue;
    FSOBJECT *&slot = dic->dics[label];
    if (slot != nullptr) slot->rmO(slot, 0);
    slot = dics[k];
    slot->ref_count++;
  }
  create_jamo_to_byte_map(&dic->jamo_forward, &dic->jamo_reverse);
  name_labels(dic);
  return dic;
}

void write_k_mdic(FILE *stream, const k_mdic *dic) {
  kx_write_int32_t(stream, KMDIC_TYPE);
  kx_write_int32_t(stream, KMDIC_VERSION);
  kx_write_int32_t(stream, dic->label_count);
  kx_write_int32_t(stream, dic->table_size);
  for (int32_t k = 0; k < dic->table_size; ++k) write_fso_slot(stream, dic->dics[k]);
  write_fso_slot(stream, dic->pattern);
  if (dic->ascii_tkzo == nullptr) {
    kx_write_int32_t(stream, kAbsent);
  } else {
    kx_write_int32_t(stream, TKZ_FILE_TYPE);
    write_tokenizer_o(dic->ascii_tkzo, stream);
  }
  write_rules(stream, dic->ad);
  write_rules(stream, dic->vp);
  const bool scored = dic->score_count != 0 && dic->scored != nullptr && dic->scores != nullptr;
  kx_write_int32_t(stream, scored ? dic->score_count : 0);
  if (scored) {
    write_hash_lset(stream, dic->scored);
    for (int32_t k = 0; k < dic->score_count; ++k)
      kx_write_int32_t(stream, get_at_dl_tab(dic->scores, static_cast<uint32_t>(k)));
  }
}

k_mdic *read_k_mdic(FILE *stream) {
  if (stream == nullptr || !fits(stream, 8)) {
    pup_exeption(KX_LEVEL_ERROR, "Bad k_mdic in file.");
    return nullptr;
  }
  int32_t type = kx_read_int32_t(stream);
  if (type != KMDIC_TYPE) {
    report_int("Incorrect file type (%d)\n", type);
    return nullptr;
  }
  int32_t version = kx_read_int32_t(stream);
  if (version < 1 || version > 4) {
    report_int("Unknown version (%d)\n", version);
    return nullptr;
  }
  k_mdic *dic = init_k_mdic();
  if (dic == nullptr) return nullptr;
  auto fail = [&](const char *why) -> k_mdic * {
    if (why != nullptr) pup_exeption(KX_LEVEL_ERROR, why);
    rm_k_mdic(dic);
    return nullptr;
  };
  if (!fits(stream, 8)) return fail("Bad k_mdic in file.");
  dic->label_count = kx_read_int32_t(stream);
  dic->table_size = kx_read_int32_t(stream);
  // Every entry takes at least its four-byte mark.
  if (dic->label_count < 0 || dic->table_size < 0 || !fits(stream, 4 * static_cast<int64_t>(dic->table_size)))
    return fail("Bad k_mdic in file.");
  dic->dics = static_cast<FSOBJECT **>(
      kx_alloc0(sizeof(FSOBJECT *) * static_cast<uint32_t>(dic->table_size > 0 ? dic->table_size : 1)));
  if (dic->dics == nullptr) return fail(nullptr);
  int32_t mark = 0;
  for (int32_t k = 0; k < dic->table_size; ++k)
    if (!read_fso_slot(stream, &dic->dics[k], &mark)) return fail("Bad k_mdic in file.");
  if (!read_fso_slot(stream, &dic->pattern, &mark)) return fail("Bad k_mdic in file.");
  // A dictionary without pattern has nothing to search with, whatever its
  // version.
  if (dic->pattern == nullptr) {
    report_int("Incorrect object type (%d)\n", mark);
    return fail(nullptr);
  }
  if (version >= 2) {
    if (!fits(stream, 4)) return fail("Bad k_mdic in file.");
    if (kx_read_int32_t(stream) == TKZ_FILE_TYPE) {
      dic->ascii_tkzo = read_tokenizer_o(stream);
      if (dic->ascii_tkzo == nullptr) return fail("Bad k_mdic in file.");
      hold_once(&dic->ascii_tkzo->ref_count);
    }
  }
  if (version >= 3) {
    create_jamo_to_byte_map(&dic->jamo_forward, &dic->jamo_reverse);
    if (!read_rules(stream, &dic->ad) || !read_rules(stream, &dic->vp)) return fail("Bad k_mdic in file.");
  }
  if (version >= 4) {
    if (!fits(stream, 4)) return fail("Bad k_mdic in file.");
    dic->score_count = kx_read_int32_t(stream);
    if (dic->score_count < 0) return fail("Bad k_mdic in file.");
    if (dic->score_count != 0) {
      dic->scored = read_hash_lset(stream);
      if (dic->scored == nullptr || !fits(stream, 4 * static_cast<int64_t>(dic->score_count)))
        return fail("Bad k_mdic in file.");
      dic->scores = init_dl_tab(static_cast<uint32_t>(dic->score_count));
      for (int32_t k = 0; k < dic->score_count; ++k)
        set_at_dl_tab(dic->scores, static_cast<uint32_t>(k), kx_read_int32_t(stream));
    }
  }
  name_labels(dic);
  return dic;
}

k_mdic *load_k_mdic(const char *path) {
  FILE *stream = path != nullptr ? fopen(path, "rb") : nullptr;
  if (stream == nullptr) {
    report_path("%s: cannot open file\n", path);
    return nullptr;
  }
  int32_t family = 0;
  int32_t type = fits(stream, 8) ? read_file_type(stream, &family) : 0;
  k_mdic *dic = nullptr;
  if (type != KMDIC_TYPE) {
    char text[4200];
    snprintf(text, sizeof text, "%s: incorrect file type (%u)\n", path, static_cast<uint32_t>(type));
    pup_exeption(KX_LEVEL_ERROR, text);
  } else {
    dic = read_k_mdic(stream);
  }
  p_fclose(stream);
  return dic;
}

int save_k_mdic(const char *path, const k_mdic *dic) {
  FILE *stream = fopen(path, "wb");
  if (stream == nullptr) {
    report_path("%s: cannot open file for writing\n", path);
    return 0;
  }
  write_file_type(stream, 1, KMDIC_TYPE);
  write_k_mdic(stream, dic);
  int ok = ferror(stream) == 0;
  return p_fclose(stream) == 0 && ok ? 1 : 0;
}

void rm_k_mdic(k_mdic *dic) {
  if (dic == nullptr) return;
  if (dic->refcount > 1) {
    dic->refcount--;
    return;
  }
  for (int32_t k = 0; dic->dics != nullptr && k < dic->table_size; ++k)
    if (dic->dics[k] != nullptr) dic->dics[k]->rmO(dic->dics[k], 0);
  kx_free(dic->dics);
  if (dic->pattern != nullptr) dic->pattern->rmO(dic->pattern, 0);
  if (dic->ascii_tkzo != nullptr) rm_tokenizer_o(dic->ascii_tkzo, 0);
  kx_free(dic->jamo_forward);
  kx_free(dic->jamo_reverse);
  free_rules(&dic->ad);
  free_rules(&dic->vp);
  if (dic->scored != nullptr) rm_lset(dic->scored, dic->scored->owner);
  free_dl_tab(dic->scores);
  free_label_names(dic);
  kx_free(dic);
}

int32_t assert_struct_k_mdic(k_mdic *dic) {
  if (dic == nullptr || dic->pattern == nullptr) return 0;
  FSOBJECT *p = dic->pattern;
  int32_t ok = assert_struct_fsobject(p);
  void *cursor = p->getTransX(p);
  for (uint32_t s = 0; s < p->nb_states; ++s)
    for (void *t = p->firstTransX(p, cursor, s); t != nullptr; t = p->nextTransX(p, cursor)) p->labelX(p, cursor, 0);
  p->freeTransX(p, cursor);
  return ok;
}

// ------------------------------------------------------------------ search

uint32_t prefixes_unicode_fso(dl_tab *lengths, const uint16_t *text, FSOBJECT *fso) {
  if (fso == nullptr || text == nullptr) return 0;
  walk_cursor walk(fso);
  uint32_t state = 0, count = 0;
  for (uint32_t i = 0; text[i] != 0; ++i) {
    state = step_c_mdic_fso(fso, walk.get(), state, text[i]);
    if (state == static_cast<uint32_t>(kAbsent)) break;
    if (fso->stateType(fso, state) != 0) set_at_dl_tab(lengths, count++, static_cast<int32_t>(i + 1));
  }
  return count;
}

namespace {

// The search keeps its candidate paths as nodes of a tree (each node a
// morpheme appended to its parent's path) and its agenda as leaves of that
// tree, in tables kept per thread: a warm search allocates nothing.
struct Node {
  uint32_t state, position, label, parent;  // parent 100000000 at the root
};

struct Entry {
  uint32_t node;
  uint32_t length;  // positions on the path
  bool active, accepted;
};

struct Analyses {
  // Analysis k: positions[first[k] .. first[k + 1]) (morpheme starts, then
  // the word's end) and labels[first[k] - k .. first[k + 1] - k - 1).
  std::vector<uint32_t> positions, labels, first;
  size_t count() const { return first.empty() ? 0 : first.size() - 1; }
};

struct SearchScratch {
  std::vector<Node> nodes;
  std::vector<Entry> agenda;
  std::vector<uint32_t> chain, scores;
  std::vector<int32_t> sequence;
  Analyses all, best;
  dl_tab *lengths = init_dl_tab(16);
  ~SearchScratch() { free_dl_tab(lengths); }
};

SearchScratch &scratch() {
  thread_local SearchScratch s;
  return s;
}

// Every accepted analysis with the fewest morphemes, in agenda order, into
// out; none when the search outgrows its bound.
void search(Analyses &out, const uint16_t *word, const k_mdic *dic) {
  out.positions.clear();
  out.labels.clear();
  out.first.clear();
  FSOBJECT *p = dic->pattern;
  if (p == nullptr || word == nullptr) return;
  SearchScratch &s = scratch();
  const uint32_t n = uni_strlen_loc(word);
  s.nodes.clear();
  s.agenda.clear();
  s.nodes.push_back({0, 0, 0, static_cast<uint32_t>(kAbsent)});
  s.agenda.push_back({0, 1, true, false});
  walk_cursor walk(p);
  void *cursor = walk.get();
  bool any_active = true, overflow = false;
  while (any_active && !overflow) {
    any_active = false;
    for (size_t k = 0; k < s.agenda.size() && !overflow; ++k) {
      if (!s.agenda[k].active) continue;
      const uint32_t base = s.agenda[k].node, length = s.agenda[k].length;
      const uint32_t q = s.nodes[base].state, x = s.nodes[base].position;
      if (x >= n) {
        s.agenda[k].active = false;
        s.agenda[k].accepted = p->stateType(p, q) != 0;
        continue;
      }
      bool extended = false;
      for (void *t = p->firstTransX(p, cursor, q); t != nullptr; t = p->nextTransX(p, cursor)) {
        uint32_t b = p->labelX(p, cursor, 0), q2 = p->arrStateX(p, cursor);
        if (b >= static_cast<uint32_t>(dic->table_size) || dic->dics[b] == nullptr) continue;
        uint32_t m = prefixes_unicode_fso(s.lengths, word + x, dic->dics[b]);
        for (uint32_t j = 0; j < m; ++j) {
          s.nodes.push_back({q2, x + static_cast<uint32_t>(s.lengths->cells[j]), b, base});
          const uint32_t node = static_cast<uint32_t>(s.nodes.size() - 1);
          if (!extended) {
            s.agenda[k].node = node;
            s.agenda[k].length = length + 1;
            extended = true;
          } else {
            s.agenda.push_back({node, length + 1, true, false});
            if (s.agenda.size() > KMDIC_MAX_PATHS) overflow = true;
          }
        }
      }
      if (!extended) s.agenda[k].active = false; else any_active = true;
    }
  }
  if (overflow) return;
  uint32_t e = 100;
  for (const Entry &entry : s.agenda)
    if (entry.accepted && entry.length < e) e = entry.length;
  for (const Entry &entry : s.agenda) {
    if (!entry.accepted || entry.length != e) continue;
    s.chain.clear();
    for (uint32_t node = entry.node; node != static_cast<uint32_t>(kAbsent); node = s.nodes[node].parent)
      s.chain.push_back(node);
    out.first.push_back(static_cast<uint32_t>(out.positions.size()));
    for (size_t i = s.chain.size(); i-- > 0;) {
      const Node &node = s.nodes[s.chain[i]];
      out.positions.push_back(node.position);
      if (i + 1 < s.chain.size()) out.labels.push_back(node.label);
    }
  }
  if (!out.first.empty()) out.first.push_back(static_cast<uint32_t>(out.positions.size()));
}

uint32_t score_of(const Analyses &a, size_t k, const uint16_t *word, const k_mdic *dic) {
  SearchScratch &s = scratch();
  uint32_t sum = 0;
  for (uint32_t at = a.first[k]; at + 1 < a.first[k + 1]; ++at) {
    s.sequence.clear();
    for (uint32_t i = a.positions[at]; i < a.positions[at + 1]; ++i) s.sequence.push_back(word[i]);
    s.sequence.push_back(kEnd);
    uint32_t id = in_lset(dic->scored, s.sequence.data());
    if (id != static_cast<uint32_t>(kAbsent)) sum += static_cast<uint32_t>(get_at_dl_tab(dic->scores, id));
  }
  return sum;
}

// The analyses with the fewest morphemes and, with scores, the best score.
const Analyses &best_analyses(const uint16_t *word, const k_mdic *dic, int32_t use_scores) {
  SearchScratch &s = scratch();
  search(s.all, word, dic);
  if (!use_scores || dic->score_count == 0 || dic->scored == nullptr || dic->scores == nullptr) return s.all;
  s.scores.clear();
  uint32_t g = 0;
  for (size_t k = 0; k < s.all.count(); ++k) {
    s.scores.push_back(score_of(s.all, k, word, dic));
    if (s.scores.back() > g) g = s.scores.back();
  }
  Analyses &best = s.best;
  best.positions.clear();
  best.labels.clear();
  best.first.clear();
  for (size_t k = 0; k < s.all.count(); ++k) {
    if (s.scores[k] != g) continue;
    best.first.push_back(static_cast<uint32_t>(best.positions.size()));
    for (uint32_t at = s.all.first[k]; at < s.all.first[k + 1]; ++at) {
      best.positions.push_back(s.all.positions[at]);
      if (at + 1 < s.all.first[k + 1]) best.labels.push_back(s.all.labels[at - k]);
    }
  }
  if (!best.first.empty()) best.first.push_back(static_cast<uint32_t>(best.positions.size()));
  return best;
}

void append_ascii(d_ustring *out, const char *text, uint64_t n) {
  for (uint64_t k = 0; k < n; ++k) d_ustring_add_char(out, static_cast<uint8_t>(text[k]));
}

void label_name(d_string *name, const k_mdic *dic, uint32_t label) {
  clear_d_string(name);
  if (dic->label_names != nullptr && label < static_cast<uint32_t>(dic->table_size)) {
    strcpy_d_string(name, dic->label_names[label]);
    return;
  }
  ALPH_O *alph = dic->pattern->getAlph(dic->pattern, 0);
  if (alph != nullptr) getDString_alph_o(alph, name, label);
}

// Per-thread texts and tables of the analysis texts.
struct TextScratch {
  d_string *name = init_d_string(16);
  d_ustring *names = init_d_ustring(64);
  d_ustring *jamo = init_d_ustring(32);
  d_ustring *decoded = init_d_ustring(32);
  d_string *coded = init_d_string(32);
  dl_tab *labels = init_dl_tab(16);
  dl_tab *positions = init_dl_tab(16);
  std::string lemma;
  std::vector<uint32_t> mark;
  ~TextScratch() {
    free_d_string(name);
    free_d_ustring(names);
    free_d_ustring(jamo);
    free_d_ustring(decoded);
    free_d_string(coded);
    free_dl_tab(labels);
    free_dl_tab(positions);
  }
};

TextScratch &texts() {
  thread_local TextScratch t;
  return t;
}

}  // namespace

int32_t analyze_token_k_mdic(d_ustring *names, dl_tab *labels, dl_tab *positions, const uint16_t *word,
                             const k_mdic *dic, int32_t use_scores) {
  const Analyses &best = best_analyses(word, dic, use_scores);
  if (names != nullptr) clear_d_ustring(names);
  d_string *name = texts().name;
  uint32_t at_label = 0, at_position = 0;
  for (size_t k = 0; k < best.count(); ++k) {
    const uint32_t from = best.first[k], to = best.first[k + 1];
    for (uint32_t at = from; at + 1 < to; ++at) {
      const uint32_t label = best.labels[at - k];
      if (names != nullptr) {
        if (at > from) d_ustring_add_char(names, ',');
        label_name(name, dic, label);
        append_ascii(names, name->buffer, name->length);
      }
      if (labels != nullptr) set_at_dl_tab(labels, at_label++, static_cast<int32_t>(label));
    }
    if (names != nullptr) {
      // Each analysis's names end with their own 0 unit.
      set_at_d_ustring(names, names->length, 0);
      names->length++;
    }
    if (labels != nullptr) set_at_dl_tab(labels, at_label++, kEnd);
    if (positions != nullptr) {
      for (uint32_t at = from; at < to; ++at) set_at_dl_tab(positions, at_position++, static_cast<int32_t>(best.positions[at]));
      set_at_dl_tab(positions, at_position++, kEnd);
    }
  }
  if (names != nullptr) set_at_d_ustring(names, names->length, 0);
  return static_cast<int32_t>(best.count());
}

int32_t unambiguous_decompose_kmdic(dl_tab *pieces, const uint16_t *word, const k_mdic *dic, d_ustring *,
                                    dl_tab *, dl_tab *) {
  const Analyses &best = best_analyses(word, dic, 1);
  if (best.count() == 0) return 0;
  const uint32_t n = uni_strlen_loc(word);
  std::vector<uint32_t> &mark = texts().mark;
  mark.assign(n + 1, 0);
  for (size_t k = 0; k < best.count(); ++k)
    for (uint32_t at = best.first[k]; at + 1 < best.first[k + 1]; ++at)
      for (uint32_t i = best.positions[at] + 1; i < best.positions[at + 1]; ++i) mark[i]++;
  int32_t count = 0;
  for (uint32_t k = 0; k < n;) {
    uint32_t last = k;
    while (last + 1 < n && mark[last + 1] != 0) ++last;
    set_at_dl_tab(pieces, 2 * static_cast<uint32_t>(count), static_cast<int32_t>(k));
    set_at_dl_tab(pieces, 2 * static_cast<uint32_t>(count) + 1, static_cast<int32_t>(last));
    ++count;
    k = last + 1;
  }
  return count;
}

namespace {

bool is_ad_or_vp(const uint16_t *u) {
  return (u[0] == 'A' && u[1] == 'D') || (u[0] == 'V' && u[1] == 'P');
}

// The lemma of a single morpheme through the rule automaton of its class,
// into out; false when no rule applies.
bool lemma_of(d_ustring *out, const uint16_t *word, const k_mdic *dic, const kmdic_rules &rules,
              const uint16_t *names) {
  if (rules.fso == nullptr || dic->jamo_forward == nullptr || dic->jamo_reverse == nullptr) return false;
  TextScratch &t = texts();
  d_ustring *jamo = t.jamo;
  d_string *coded = t.coded;
  decompose_str_korean(jamo, word);
  simplify_onebyte_korean(coded, jamo->units, dic->jamo_forward);
  const uint64_t length = strlen(coded->buffer);
  FSOBJECT *fso = rules.fso;
  walk_cursor walk(fso);
  uint32_t state = 0;
  for (uint64_t k = 0; k < length && state != static_cast<uint32_t>(kAbsent); ++k)
    state = step_c_mdic_fso(fso, walk.get(), state, static_cast<uint8_t>(coded->buffer[k]));
  bool done = false;
  int32_t type = state != static_cast<uint32_t>(kAbsent) ? fso->stateType(fso, state) : 0;
  if (type >= 2 && type - 1 < rules.count) {
    const char *rule = rules.text + rules.offsets[type - 1];
    uint64_t cut = 0;
    while (*rule >= '0' && *rule <= '9') cut = cut * 10 + static_cast<uint64_t>(*rule++ - '0');
    if (cut <= length) {
      t.lemma.assign(coded->buffer, length - cut);
      t.lemma += rule;
      convert_byte2korean(t.decoded, t.lemma.c_str(), dic->jamo_reverse);
      compose_str_korean(out, t.decoded->units);
      d_ustring_add_char(out, ':');
      for (const uint16_t *u = names; *u != 0; ++u) d_ustring_add_char(out, *u);
      done = true;
    }
  }
  return done;
}

}  // namespace

int32_t morpho_analyze_segmented_token_kmdic(d_ustring *out, const uint16_t *word, const k_mdic *dic) {
  clear_d_ustring(out);
  TextScratch &t = texts();
  d_ustring *names = t.names;
  dl_tab *labels = t.labels, *positions = t.positions;
  const int32_t k = analyze_token_k_mdic(names, labels, positions, word, dic, 0);
  const uint32_t n = uni_strlen_loc(word);
  const uint16_t *u = names->units;
  int32_t result = 0;
  if ((k == 1 || k == 2) && positions->cells[0] == 0 && positions->cells[1] == static_cast<int32_t>(n) &&
      positions->cells[2] == kEnd && names->length >= 2 && is_ad_or_vp(u) &&
      (k == 1 || (names->length >= 5 && is_ad_or_vp(u + 3)))) {
    const kmdic_rules &rules = u[0] == 'A' ? dic->ad : dic->vp;
    if (lemma_of(out, word, dic, rules, u)) result = 1;
  }
  if (result == 0) {
    clear_d_ustring(out);
    d_string *name = t.name;
    uint32_t at_label = 0, at_position = 0;
    for (int32_t a = 0; a < k; ++a) {
      while (labels->cells[at_label] != kEnd) {
        uint32_t from = static_cast<uint32_t>(positions->cells[at_position]);
        uint32_t to = static_cast<uint32_t>(positions->cells[at_position + 1]);
        for (uint32_t i = from; i < to; ++i) d_ustring_add_char(out, word[i]);
        d_ustring_add_char(out, ':');
        label_name(name, dic, static_cast<uint32_t>(labels->cells[at_label]));
        append_ascii(out, name->buffer, name->length);
        d_ustring_add_char(out, '/');
        ++at_label;
        ++at_position;
      }
      d_ustring_add_char(out, '|');
      ++at_label;
      at_position += 2;  // the word's end and the list's end
    }
  }
  set_at_d_ustring(out, out->length, 0);
  return result;
}

int is_separator_kr(uint32_t unit) {
  return (unit >= 0x20 && unit <= 0xFF) || (unit >= 0x3001 && unit <= 0x303E) ? 1 : 0;
}

void analyze_file_k_mdic(FILE *out, FILE *in, const k_mdic *dic) {
  int32_t order = 0;
  d_ustring *line = init_d_ustring(256);
  d_ustring *segment = init_d_ustring(64);
  d_ustring *analysis = init_d_ustring(64);
  d_string *name = init_d_string(16);
  auto put = [&](uint16_t unit) { putunic_local(unit, out, &order); };
  while (d_ustring_fgets(line, in, &order)) {
    // The reader counts the terminator it appends: the line is the units
    // before the first 0 or line break.
    const uint16_t *u = line->units;
    uint32_t length = 0;
    while (length < line->length && u[length] != 0 && u[length] != 0x0A && u[length] != 0x0D) ++length;
    if (length == 0) continue;
    for (uint32_t k = 0; k < length;) {
      clear_d_ustring(segment);
      while (k < length && !is_separator_kr(u[k])) d_ustring_add_char(segment, u[k++]);
      if (segment->length > 0) {
        for (uint32_t i = 0; i < segment->length; ++i) put(segment->units[i]);
        put('\n');
        Analyses all;
        search(all, segment->units, dic);
        for (size_t a = 0; a < all.count(); ++a) {
          for (uint32_t at = all.first[a]; at + 1 < all.first[a + 1]; ++at) {
            for (uint32_t i = all.positions[at]; i < all.positions[at + 1]; ++i) put(segment->units[i]);
            put(':');
            label_name(name, dic, all.labels[at - a]);
            for (uint64_t c = 0; c < name->length; ++c) put(static_cast<uint8_t>(name->buffer[c]));
            put('/');
          }
          put('\n');
        }
        put('\n');
      }
      bool separators = false;
      while (k < length && is_separator_kr(u[k])) {
        if (u[k] >= 0x21 && u[k] <= 0x7E) put(u[k]);
        separators = true;
        ++k;
      }
      if (separators) {
        put('\n');
        put('\n');
      }
    }
  }
  free_d_ustring(line);
  free_d_ustring(segment);
  free_d_ustring(analysis);
  free_d_string(name);
}

// ------------------------------------------------------------------ paths

korean_path *init_korean_path() {
  auto *p = static_cast<korean_path *>(kx_alloc0(sizeof(korean_path)));
  if (p == nullptr) return nullptr;
  p->states = init_dl_tab(8);
  p->positions = init_dl_tab(8);
  p->labels = init_dl_tab(8);
  return p;
}

korean_path *create_new_path(const korean_path *path, int32_t n) {
  korean_path *p = init_korean_path();
  if (p == nullptr) return nullptr;
  for (int32_t k = 0; k < n; ++k) {
    set_at_dl_tab(p->states, static_cast<uint32_t>(k), get_at_dl_tab(path->states, static_cast<uint32_t>(k)));
    set_at_dl_tab(p->positions, static_cast<uint32_t>(k), get_at_dl_tab(path->positions, static_cast<uint32_t>(k)));
    if (k + 1 < n)
      set_at_dl_tab(p->labels, static_cast<uint32_t>(k), get_at_dl_tab(path->labels, static_cast<uint32_t>(k)));
  }
  return p;
}

void rm_korean_path(korean_path *path) {
  if (path == nullptr) return;
  if (path->refcount >= 2) {
    path->refcount--;
    return;
  }
  free_dl_tab(path->states);
  free_dl_tab(path->positions);
  free_dl_tab(path->labels);
  kx_free(path);
}

void display_path(const korean_path *path) {
  for (int32_t k = 0; k + 1 < path->length; ++k)
    printf("Pattern Position: %d  String Position: %d  Pattern Label: %d\n",
           get_at_dl_tab(path->states, static_cast<uint32_t>(k)), get_at_dl_tab(path->positions, static_cast<uint32_t>(k)),
           get_at_dl_tab(path->labels, static_cast<uint32_t>(k)));
  if (path->length > 0)
    printf("Pattern Position: %d  String_Position: %d\n",
           get_at_dl_tab(path->states, static_cast<uint32_t>(path->length - 1)),
           get_at_dl_tab(path->positions, static_cast<uint32_t>(path->length - 1)));
}
