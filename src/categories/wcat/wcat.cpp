#include "categories/wcat/wcat.h"

#include <cstring>
#include <cstring>
#include <string>
#include <vector>

#include "categories/category_services.h"
#include "categories/mcatrules/driver.h"
#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcat_io.h"
#include "categories/mcatrules/mcat_result.h"
#include "categories/mcatrules/pattern_set_build.h"
#include "categories/mcatrules/work_files.h"
#include "encodings/unicode/accent_table.h"
#include "encodings/unicode/case_semantic.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/float_matrix.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/static_hash.h"
#include "foundation/system.h"
#include "foundation/tables.h"
#include "tokenize/fpat.h"
#include "tokenize/fpat_words.h"
#include "tokenize/tokenizer_o.h"

using namespace mcat_io;

namespace {

constexpr int32_t kTokenizerFileType = 8872393;
constexpr int32_t kAbsent = 100000000;

void release_parts(wcat *w) {
  rm_static_hash_string(w->category_index, 0);
  rm_static_hash_string(w->term_index, 0);
  kx_free(w->thresholds);
  if (w->term_weights) free_df2_tab(w->term_weights);
  if (w->ci_patterns) rm_fpat(w->ci_patterns, 0);
  if (w->cs_patterns) rm_fpat(w->cs_patterns, 0);
  kx_free(w->category_ids);
  kx_free(w->posting_starts);
  kx_free(w->posting_categories);
  kx_free(w->posting_weights);
}

// ---------------------------------------------------------------------------
// Building

struct term_list {
  std::string path;
  std::vector<std::string> terms;  // one per term line, repeats kept
};

bool write_list(const term_list &list) {
  FILE *f = fopen(list.path.c_str(), "wb");
  if (!f) {
    fprintf(stderr, "Could not create file %s\n", list.path.c_str());
    return false;
  }
  for (size_t i = 0; i < list.terms.size(); ++i)
    fprintf(f, "%s,%d\n", list.terms[i].c_str(), static_cast<int>(i));
  if (fclose(f) != 0) {
    fprintf(stderr, "Could not create file %s\n", list.path.c_str());
    return false;
  }
  return true;
}

void remove_list(const std::string &path) {
  for (const char *suffix : {"", ".m1.tmp", ".m2.tmp", ".m3.tmp"}) std::remove((path + suffix).c_str());
}

// What reading the weight file gathers.
struct weight_lines {
  hash_string *categories = init_hash_string(100, 0);
  hash_string *terms = init_hash_string(1000, 0);
  std::vector<float> thresholds;
  df2_tab *weights = init_df2_tab(100);
  uint32_t nb_terms = 0;
  term_list ci, cs;
  ~weight_lines() {
    if (categories) free_hash_string(categories);
    if (terms) free_hash_string(terms);
    if (weights) free_df2_tab(weights);
  }
};

void read_weight_line(weight_lines &g, const char *line, uint64_t length) {
  if (length == 0) return;
  const char *end = line + length;
  const char *comma = static_cast<const char *>(std::memchr(line, ',', length));
  const char *term_end = comma ? comma : end;
  std::string term(line, term_end);
  const bool sensitive = std::strstr(line, "_C,") != nullptr;
  if (sensitive) {
    term.resize(term.size() >= 2 ? term.size() - 2 : 0);
  } else {
    const unsigned char *lower = get_std_tolower_tab();
    for (char &c : term) c = static_cast<char>(lower[static_cast<unsigned char>(c)]);
  }
  std::string name, value;
  if (comma) {
    const char *p = comma + 1;
    const char *colon = static_cast<const char *>(std::memchr(p, ':', static_cast<size_t>(end - p)));
    name.assign(p, colon ? colon : end);
    if (colon) value.assign(colon + 1, end);
  }
  const float number = static_cast<float>(kx_strtod(value.c_str(), nullptr));
  if (!sensitive && term == "__threshold") {
    add_elt_hash_string(g.categories, name.c_str(), static_cast<uint32_t>(g.thresholds.size()));
    g.thresholds.push_back(number);
    return;
  }
  // No category is open before the first threshold line; an empty term
  // would be a key no text matches.
  if (g.thresholds.empty() || term.empty()) return;
  uint32_t row = get_info_hash_string(term.c_str(), g.terms);
  if (row == static_cast<uint32_t>(kAbsent)) {
    row = g.nb_terms++;
    add_elt_hash_string(g.terms, term.c_str(), row);
  }
  set_at_df2_tab(g.weights, row, static_cast<uint32_t>(g.thresholds.size() - 1), number);
  (sensitive ? g.cs : g.ci).terms.push_back(term);
}

tokenizer_o *open_tokenizer(const char *path) {
  FILE *f = fopen(path, "rb");
  if (!f) {
    fprintf(stderr, "Unable to open %s.\n", path);
    return nullptr;
  }
  int32_t family = 0;
  tokenizer_o *tk = nullptr;
  if (read_file_type(f, &family) == kTokenizerFileType) tk = read_tokenizer_o(f);
  fclose(f);
  if (!tk) {
    fprintf(stderr, "Unknown file type in %s.\n", path);
    return nullptr;
  }
  add_count_tokenizer_o(tk);
  return tk;
}

}  // namespace

wcat *init_wcat() { return static_cast<wcat *>(kx_alloc0(sizeof(wcat))); }

int32_t index_postings_wcat(wcat *w) {
  kx_free(w->posting_starts);
  kx_free(w->posting_categories);
  kx_free(w->posting_weights);
  w->posting_categories = nullptr;
  w->posting_weights = nullptr;
  w->posting_starts = static_cast<uint32_t *>(kx_alloc0(4ull * (w->nb_terms + 1)));
  if (!w->posting_starts) return 0;
  std::vector<uint32_t> categories;
  std::vector<float> weights;
  for (uint32_t r = 0; r < w->nb_terms; ++r) {
    w->posting_starts[r] = static_cast<uint32_t>(categories.size());
    const auto *row = w->term_weights && r < static_cast<uint32_t>(w->term_weights->rows)
                          ? static_cast<const df_tab *>(get_at_dp_tab(w->term_weights->row_table, r))
                          : nullptr;
    const uint32_t columns = row ? (row->size < w->nb_cats ? row->size : w->nb_cats) : 0;
    for (uint32_t k = 0; k < columns; ++k)
      if (row->cells[k] > 0.0f) {
        categories.push_back(k);
        weights.push_back(row->cells[k]);
      }
  }
  w->posting_starts[w->nb_terms] = static_cast<uint32_t>(categories.size());
  w->posting_categories = static_cast<uint32_t *>(kx_alloc(4ull * (categories.size() + 1)));
  w->posting_weights = static_cast<float *>(kx_alloc(4ull * (weights.size() + 1)));
  if (!w->posting_categories || !w->posting_weights) return 0;
  if (!categories.empty()) {
    std::memcpy(w->posting_categories, categories.data(), 4 * categories.size());
    std::memcpy(w->posting_weights, weights.data(), 4 * weights.size());
  }
  return 1;
}

void rm_wcat(wcat *w, int32_t owner) {
  if (!w || w->owner != static_cast<uint32_t>(owner)) return;
  if (w->ref_count >= 2) {
    --w->ref_count;
    return;
  }
  release_parts(w);
  kx_free(w);
}

wcat_engine *init_wcat_engine() {
  auto *e = static_cast<wcat_engine *>(kx_alloc0(sizeof(wcat_engine)));
  if (!e) return nullptr;
  e->word_spans = init_dl_tab(100);
  e->byte_spans = init_dl_tab(100);
  e->work = init_d_string(100);
  e->classes = init_dl_tab(100);
  e->patterns = init_fpat_engine();
  if (!e->word_spans || !e->byte_spans || !e->work || !e->classes || !e->patterns) {
    rm_wcat_engine(e, 0);
    return nullptr;
  }
  return e;
}

void rm_wcat_engine(wcat_engine *e, int32_t owner) {
  if (!e || e->owner != static_cast<uint32_t>(owner)) return;
  if (e->ref_count >= 2) {
    --e->ref_count;
    return;
  }
  if (e->word_spans) free_dl_tab(e->word_spans);
  if (e->byte_spans) free_dl_tab(e->byte_spans);
  if (e->work) free_d_string(e->work);
  if (e->classes) free_dl_tab(e->classes);
  if (e->patterns) rm_fpat_engine(e->patterns, 0);
  kx_free(e);
}

wcat *build_from_file_wcat(const char *weight_path, const char *tokenizer_path,
                           const char *case_semantic_path) {
  if (!weight_path) {
    fprintf(stderr, "No weight file specified.\n");
    return nullptr;
  }
  if (!tokenizer_path) {
    fprintf(stderr, "No tokenizer file specified.\n");
    return nullptr;
  }
  tokenizer_o *tk = open_tokenizer(tokenizer_path);
  if (!tk) return nullptr;
  if (!case_semantic_path) {
    fprintf(stderr, "No case semantic file specified.\n");
    tk->rm(tk, 0);
    return nullptr;
  }
  case_semantic *cs = load_from_txt_file_case_semantic(case_semantic_path);
  if (!cs) {
    tk->rm(tk, 0);
    return nullptr;
  }
  ++cs->ref_count;
  wcat *w = nullptr;
  weight_lines g;
  g.ci.path = std::string(weight_path) + ".fpat";
  g.cs.path = std::string(weight_path) + ".fpat.cs";
  FILE *in = fopen(weight_path, "r");
  if (!in) {
    fprintf(stderr, "Could not open file %s\n", weight_path);
  } else if (kx_get_file_size_fp(in) == 0 || !g.categories || !g.terms || !g.weights) {
    fclose(in);
  } else {
    d_string *line = init_d_string(256);
    while (line && d_string_fgets(line, in)) read_weight_line(g, line->buffer, line->length);
    if (line) free_d_string(line);
    fclose(in);
    fpat *ci = nullptr, *sensitive = nullptr;
    uint32_t count = 0, pool_size = 0;
    dl_tab *starts = init_dl_tab(100), *pool = init_dl_tab(100);
    bool ok = starts && pool && write_list(g.ci) && (g.cs.terms.empty() || write_list(g.cs));
    if (ok) {
      ci = build_fpat_mcat_matcher(g.ci.path.c_str(), tk, cs, &count, starts, &pool_size, pool, 0,
                                   nullptr);
      if (!ci) {
        fprintf(stderr, "Error building FPAT.\n");
        ok = false;
      } else {
        remove_list(g.ci.path);
      }
    }
    if (ok && !g.cs.terms.empty()) {
      sensitive = build_fpat_mcat_matcher(g.cs.path.c_str(), tk, cs, &count, starts, &pool_size,
                                          pool, 0, nullptr);
      if (!sensitive) {
        fprintf(stderr, "Error building case-sensitive FPAT.\n");
        rm_fpat(ci, 0);
        ci = nullptr;
        ok = false;
      } else {
        remove_list(g.cs.path);
      }
    }
    if (starts) free_dl_tab(starts);
    if (pool) free_dl_tab(pool);
    if (ok) w = init_wcat();
    if (w) {
      w->nb_cats = static_cast<uint32_t>(g.thresholds.size());
      w->thresholds = static_cast<float *>(kx_alloc0(4 * (w->nb_cats + 1)));
      if (w->thresholds && w->nb_cats)
        std::memcpy(w->thresholds, g.thresholds.data(), 4 * w->nb_cats);
      w->category_index = hash_string_to_static_hash_string(g.categories);
      w->nb_terms = g.nb_terms;
      w->term_index = hash_string_to_static_hash_string(g.terms);
      w->term_weights = g.weights;
      g.weights = nullptr;
      w->ci_patterns = ci;
      w->cs_patterns = sensitive;
      if (!w->thresholds || !w->category_index || !w->term_index || !index_postings_wcat(w)) {
        rm_wcat(w, 0);
        w = nullptr;
      }
    } else {
      if (ci) rm_fpat(ci, 0);
      if (sensitive) rm_fpat(sensitive, 0);
    }
  }
  tk->rm(tk, 0);
  rm_case_semantic(cs, 0);
  return w;
}

// ---------------------------------------------------------------------------
// Matching

namespace {

struct category_score {
  float score = 0.0f;
  std::vector<uint32_t> matches;  // into the call's spans, in match order
};

// One thread's tables of a call, kept from call to call so that a warm
// categorizer allocates nothing.
struct call_scratch {
  std::vector<category_score> scores;
  std::vector<uint32_t> reported;
  std::vector<int32_t> spans;  // per match: first and last byte, first and last word
  std::string lowered, key;
  void reset(uint32_t categories) {
    if (scores.size() < categories) scores.resize(categories);
    for (uint32_t k = 0; k < categories; ++k) {
      scores[k].score = 0.0f;
      scores[k].matches.clear();
    }
    reported.clear();
    spans.clear();
  }
};

call_scratch &scratch_of_thread() {
  thread_local call_scratch scratch;
  return scratch;
}

void score_matches(call_scratch &sc, const wcat *w, wcat_engine *e, fpat *patterns,
                   const char *text, uint64_t length) {
  const int32_t n = match_word_string_fpat(e->word_spans, e->byte_spans, e->work, e->classes,
                                           text, 1, patterns, e->patterns);
  const int32_t *bytes = get_pointer_dl_tab(e->byte_spans);
  const int32_t *words = get_pointer_dl_tab(e->word_spans);
  for (int32_t m = 0; m < n; ++m) {
    const int32_t start = bytes[2 * m], end = bytes[2 * m + 1];
    if (start < 0 || end < start || static_cast<uint64_t>(end) >= length) continue;
    // The case-insensitive pass runs over the lowered text: its keys are
    // lowered already.
    sc.key.assign(text + start, text + end + 1);
    const uint32_t row = get_info_static_hash_string(sc.key.c_str(), w->term_index);
    if (row == static_cast<uint32_t>(kAbsent)) continue;
    if (row >= w->nb_terms || !w->posting_starts) continue;
    const auto match = static_cast<uint32_t>(sc.spans.size() / 4);
    sc.spans.insert(sc.spans.end(), {start, end, words[2 * m], words[2 * m + 1]});
    // Only the categories the term weighs above 0.0, in category order.
    for (uint32_t j = w->posting_starts[row]; j < w->posting_starts[row + 1]; ++j) {
      const uint32_t k = w->posting_categories[j];
      const float weight = w->posting_weights[j];
      category_score &s = sc.scores[k];
      const float before = s.score;
      s.score = before + weight;
      if (before < w->thresholds[k] && w->thresholds[k] <= s.score) sc.reported.push_back(k);
      s.matches.push_back(match);
    }
  }
}

}  // namespace

uint32_t match_wcat_from(mcat_result *result, const char *text, int32_t map_positions,
                         const wcat *w, wcat_engine *e, mcat_engine *rule_engine,
                         uint32_t first) {
  if (!result || !text || !w || !e || !w->ci_patterns || !w->term_index || !w->term_weights)
    return 0;
  const uint64_t length = std::strlen(text);
  call_scratch &sc = scratch_of_thread();
  sc.reset(w->nb_cats);
  sc.lowered.assign(text, length);
  const unsigned char *lower = get_std_tolower_tab();
  for (char &c : sc.lowered) c = static_cast<char>(lower[static_cast<unsigned char>(c)]);
  score_matches(sc, w, e, w->ci_patterns, sc.lowered.c_str(), length);
  if (w->cs_patterns) score_matches(sc, w, e, w->cs_patterns, text, length);
  const std::vector<category_score> &scores = sc.scores;
  const std::vector<uint32_t> &reported = sc.reported;
  if (reported.empty()) return 0;

  mcat_driver_scratch *d = nullptr;
  if (rule_engine) {
    if (!rule_engine->driver) rule_engine->driver = init_mcat_driver_scratch();
    d = rule_engine->driver;
  }
  const dl_tab *map = map_positions && d ? d->field_map : nullptr;
  auto mapped = [map](int32_t v) { return map ? get_at_dl_tab(map, static_cast<uint32_t>(v)) : v; };
  uint32_t done = 0;
  for (uint32_t i = 0; i < reported.size(); ++i) {
    const uint32_t k = reported[i];
    const category_score &s = scores[k];
    // With an id table, a category beyond it has no rule: its own number
    // would be taken for some other rule's id.
    const bool table = w->category_ids && w->nb_category_ids > 0;
    if (table && k >= w->nb_category_ids) continue;
    const int32_t id = table ? w->category_ids[k] : static_cast<int32_t>(k);
    const uint32_t at = first + done;
    const uint32_t p = result->rule_count;
    if (!report_rule_mcat_result(result, id, s.score, p, 0)) break;
    const auto count = static_cast<uint32_t>(s.matches.size());
    result->rule_match_counts[p] = static_cast<int32_t>(count);
    result->slot_concepts[p] = kAbsent;
    result->rule_concepts[p] = kAbsent;
    if (d) {
      if (d->triples.size() < at + 1) d->triples.resize(at + 1);
      d->triples[at] = {{static_cast<float>(id), s.score, static_cast<float>(p)}};
    }
    // Both rows grown once to their last cell, then written in place.
    if (count && (!set_mcat_rows(&result->rule_chars, p, 2 * count - 1) ||
                  !set_mcat_rows(&result->rule_words, p, 2 * count - 1)))
      break;
    int32_t *chars = count ? result->rule_chars.cells[p] : nullptr;
    int32_t *words = count ? result->rule_words.cells[p] : nullptr;
    uint32_t m = 0;
    for (; m < count; ++m) {
      const int32_t *span = &sc.spans[4 * static_cast<size_t>(s.matches[m])];
      const int32_t c0 = mapped(span[0]), c1 = mapped(span[1]);
      const int32_t w0 = mapped(span[2]), w1 = mapped(span[3]);
      if (!add_match_entry_mcat_result(result, c0, c1, w0, w1)) break;
      chars[2 * m] = c0;
      chars[2 * m + 1] = c1;
      words[2 * m] = w0;
      words[2 * m + 1] = w1;
    }
    if (m < count) break;
    ++done;
  }
  return done;
}

uint32_t match_wcat(mcat_result *result, const char *text, int32_t map_positions, const wcat *w,
                    wcat_engine *engine, mcat_engine *rule_engine) {
  return match_wcat_from(result, text, map_positions, w, engine, rule_engine, 0);
}

// ---------------------------------------------------------------------------
// The stored form

void write_wcat(FILE *stream, const wcat *w) {
  const int32_t version = kx_write_older_than(20061207) ? 1 : 2;
  kx_write_int32_t(stream, WCAT_TYPE);
  kx_write_int32_t(stream, version);
  kx_write_int32_t(stream, static_cast<int32_t>(w->nb_cats));
  write_static_hash_string(stream, w->category_index);
  write_floats(stream, w->thresholds, w->nb_cats);
  kx_write_int32_t(stream, static_cast<int32_t>(w->nb_terms));
  write_static_hash_string(stream, w->term_index);
  write_df2_tab(stream, w->term_weights);
  write_fpat(stream, w->ci_patterns);
  if (w->category_ids && w->nb_category_ids) {
    kx_write_int32_t(stream, static_cast<int32_t>(w->nb_category_ids));
    write_cells(stream, w->category_ids, w->nb_category_ids);
  } else {
    kx_write_int32_t(stream, 0);
  }
  if (version >= 2) {
    kx_write_int32_t(stream, w->cs_patterns ? 1 : 0);
    if (w->cs_patterns) write_fpat(stream, w->cs_patterns);
  }
}

namespace {

bool read_body(FILE *stream, wcat *w, int32_t version) {
  if (!read_count(stream, &w->nb_cats, 4)) return false;
  if (!(w->category_index = read_static_hash_string(stream))) return false;
  if (!index_values_below(w->category_index, w->nb_cats)) return false;
  if (!read_floats(stream, w->nb_cats, &w->thresholds)) return false;
  if (!read_count(stream, &w->nb_terms, 0)) return false;
  if (!(w->term_index = read_static_hash_string(stream))) return false;
  if (!index_values_below(w->term_index, w->nb_terms)) return false;
  if (!(w->term_weights = read_df2_tab(stream))) return false;
  // The pattern-set reader takes a word missing at the end of the stream
  // for an absent optional part: a read that met the end is a cut.
  if (!(w->ci_patterns = read_fpat(stream)) || feof(stream)) return false;
  uint32_t ids = 0;
  if (!read_count(stream, &ids, 4)) return false;
  if (ids) {
    if (!read_cells(stream, ids, &w->category_ids)) return false;
    w->nb_category_ids = ids;
  }
  if (version >= 2) {
    int32_t flag;
    if (!read_word(stream, &flag) || (flag != 0 && flag != 1)) return false;
    if (flag == 1 && (!(w->cs_patterns = read_fpat(stream)) || feof(stream))) return false;
  }
  return true;
}

}  // namespace

wcat *read_wcat(FILE *stream) {
  int32_t type, version;
  if (!stream || !read_word(stream, &type) || type != WCAT_TYPE) return nullptr;
  if (!read_word(stream, &version) || (version != 1 && version != 2)) return nullptr;
  wcat *w = init_wcat();
  if (!w) return nullptr;
  // Some nested readers take a word missing at the end of the stream for a
  // 0: a read that met the end is a cut categorizer.
  if (!read_body(stream, w, version) || feof(stream) || !index_postings_wcat(w)) {
    rm_wcat(w, 0);
    return nullptr;
  }
  return w;
}


wcat *load_wcat(const char *path) {
  return load_stand_alone_file(path, WCAT_TYPE, "wcat/wcat", __LINE__, "load_wcat", read_wcat);
}

// ---------------------------------------------------------------------------
// The services table

namespace {
uint32_t match_wcat_slot(mcat_result *result, const char *text, int32_t map_positions, wcat *w,
                         mcat_engine *engine, uint32_t first) {
  wcat_engine *e = init_wcat_engine();
  if (!e) return 0;
  const uint32_t n = match_wcat_from(result, text, map_positions, w, e, engine, first);
  rm_wcat_engine(e, 0);
  return n;
}
}  // namespace

void register_wcat_services() {
  mcat_services *s = get_mcat_services();
  s->read_wcat = read_wcat;
  s->write_wcat = [](FILE *stream, wcat *w) { write_wcat(stream, w); };
  s->rm_wcat = rm_wcat;
  s->match_wcat = match_wcat_slot;
}
