// The classic tagger pipeline over a tokenized sentence.
#include "morphology/htagger_classic_run.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/static_hash.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "morphology/compound.h"
#include "morphology/htagger.h"
#include "morphology/htagger_run.h"
#include "morphology/mdic.h"
#include "morphology/mrph_engine.h"
#include "morphology/sent_info_tags.h"
#include "tokenize/classifier.h"
#include "tokenize/sent_info.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr uint32_t kNone = 100000000;
constexpr int32_t kEnd = 100000001;

std::string at(const d_strings *t, uint32_t i) {
  const char *s = get_at_d_strings(nullptr, t, i);
  return s != nullptr ? std::string(s) : std::string();
}

void put(d_strings *t, uint32_t i, const std::string &s) { set_at_d_strings(t, i, s.c_str()); }

int32_t weight_of(const htag_info *info, uint32_t w) { return get_at_dl_tab(info->weights, w); }

std::string lower_first(std::string s) {
  if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  return s;
}

bool is_upper_start(const char *w) { return std::isupper(static_cast<unsigned char>(w[0])) != 0; }

// Digits, with "." or "," anywhere but first.
bool is_number(const char *w) {
  if (w[0] == 0) return false;
  for (size_t i = 0; w[i] != 0; ++i) {
    const char c = w[i];
    if (std::isdigit(static_cast<unsigned char>(c))) continue;
    if (i > 0 && (c == '.' || c == ',')) continue;
    return false;
  }
  return true;
}

// The tag part of an analysis "root:tag" (after its first ":").
std::string tag_of(const std::string &analysis) {
  const size_t colon = analysis.find(':');
  return colon == std::string::npos ? std::string() : analysis.substr(colon + 1);
}

// The analyses of an analysis string: a piece without ":" belongs to the
// next one (a word such as "1,5" holds the separator).
std::vector<std::string> split_analyses(const std::string &s) {
  std::vector<std::string> out;
  std::string pending;
  size_t from = 0;
  while (true) {
    const size_t to = s.find(',', from);
    pending += s.substr(from, to == std::string::npos ? std::string::npos : to - from);
    if (pending.find(':') != std::string::npos || to == std::string::npos) {
      out.push_back(pending);
      pending.clear();
    } else {
      pending += ',';
    }
    if (to == std::string::npos) break;
    from = to + 1;
  }
  return out;
}

std::vector<std::string> split(const std::string &s, char sep) {
  std::vector<std::string> out;
  size_t from = 0;
  while (true) {
    const size_t to = s.find(sep, from);
    out.push_back(s.substr(from, to == std::string::npos ? std::string::npos : to - from));
    if (to == std::string::npos) break;
    from = to + 1;
  }
  return out;
}

// The NUL-ended texts of a string, in order.
std::vector<std::string> nul_texts(const d_string *s, int32_t count) {
  std::vector<std::string> out;
  size_t from = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (from >= s->length) {
      out.emplace_back();
      continue;
    }
    const char *p = s->buffer + from;
    out.emplace_back(p);
    from += out.back().size() + 1;
  }
  return out;
}

// The tag information takes the tokenizer; sentences of another tokenizer
// are released with it, since their tokens came from it.
void take_tokenizer(htag_info *info, tokenizer_o *tk) {
  if (info->tokenizer == tk) return;
  if (info->tokenizer != nullptr) {
    rm_sent_info(info->working, info->tokenizer, info->working->owner);
    rm_sent_info(info->merged, info->tokenizer, info->merged->owner);
    info->working = init_sent_info();
    info->merged = init_sent_info();
    if (info->tokenizer->rm != nullptr) info->tokenizer->rm(info->tokenizer, info->tokenizer->owner);
  }
  info->tokenizer = tk;
  if (tk != nullptr) add_count_tokenizer_o(tk);
}

// The analysis string of a word: lexicon, dictionary, dictionary in lower
// case for a capitalised word. Empty when none knows it.
std::string analyse_known(const htagger *h, const htag_info *info, const char *w, d_string *out,
                          mrph_engine *pool) {
  if (info->lexicon != nullptr && std::strcmp(w, ".") != 0 &&
      get_string_hash_string(out, w, info->lexicon) != kNone && out->length > 0)
    return std::string(out->buffer, out->length);
  if (h->dictionary == nullptr) return {};
  if (lookup_g_word_mdic(out, w, h->dictionary, pool) > 0 && out->length > 0)
    return std::string(out->buffer, out->length);
  if (is_upper_start(w) && lookup_word_mdic_lower(h, out, w, pool) > 0 && out->length > 0)
    return std::string(out->buffer, out->length);
  return {};
}

void analyse_words(htagger *h, htagger_engine *e) {
  htag_info *info = e->info;
  d_string *out = get_ds_mrph_engine(e->morphology);
  for (uint32_t k = 0; k < info->nb_words; ++k) {
    const char *w = si_word(info->working, k);
    std::string analysis, tag;
    int32_t weight = HTAG_SHAPE_WEIGHT;
    if (is_number(w)) {
      analysis = std::string(w) + ":digit";
      tag = "digit";
    } else {
      analysis = analyse_known(h, info, w, out, e->morphology);
      if (!analysis.empty()) {
        const bool single = analysis.find(',') == std::string::npos;
        weight = single ? HTAG_KNOWN_WEIGHT : 0;
        if (single) tag = tag_of(analysis);
      } else if (w[1] == 0 && std::strchr(",.?!", w[0]) != nullptr && w[0] != 0) {
        tag = "sep";
      } else if (is_upper_start(w)) {
        tag = "PN";
      } else {
        tag = "inc";
      }
      if (analysis.empty()) analysis = std::string(w) + ":" + tag;
    }
    put(info->analyses, k, analysis);
    put(info->tags, k, tag);
    set_at_dl_tab(info->weights, k, weight);
  }
  release_ds_mrph_engine(e->morphology, out);
}

// Merged words: each multi-word lexical match with a replacement becomes
// one word, unless it lies within another lexical match.
void build_units(htag_info *info, const match_infos *m) {
  const std::vector<std::string> repl = nul_texts(m->replacements, m->nb_lexical);
  bool any = false;
  for (const std::string &r : repl) any = any || !r.empty();
  info->nb_units = 0;
  if (!any) return;
  auto first = [&](int32_t i) { return get_at_dl_tab(m->spans, 2 * static_cast<uint32_t>(i)); };
  auto last = [&](int32_t i) { return get_at_dl_tab(m->spans, 2 * static_cast<uint32_t>(i) + 1); };
  std::string text;
  uint32_t merged = 0;
  for (uint32_t k = 0; k < info->nb_words;) {
    int32_t chosen = -1;
    for (int32_t i = 0; i < m->nb_lexical && chosen < 0; ++i) {
      if (repl[i].empty() || first(i) != static_cast<int32_t>(k) || last(i) <= first(i) ||
          last(i) >= static_cast<int32_t>(info->nb_words))
        continue;
      bool inside = false;
      for (int32_t j = 0; j < m->nb_lexical && !inside; ++j)
        inside = j != i && first(j) <= first(i) && last(i) <= last(j) &&
                 (first(j) != first(i) || last(j) != last(i));
      if (!inside) chosen = i;
    }
    const std::string word = chosen >= 0 ? repl[chosen] : std::string(si_word(info->working, k));
    set_at_dl_tab(info->unit_starts, merged, static_cast<int32_t>(k));
    put(info->spare, merged, word);
    if (merged > 0) text += ' ';
    text += word;
    ++merged;
    k = chosen >= 0 ? static_cast<uint32_t>(last(chosen)) + 1 : k + 1;
  }
  info->nb_units = merged;
}

uint32_t unit_start(const htag_info *info, uint32_t m) {
  return static_cast<uint32_t>(get_at_dl_tab(info->unit_starts, m));
}

// Working words of merged word m.
uint32_t unit_length(const htag_info *info, uint32_t m) {
  const uint32_t next = m + 1 < info->nb_units ? unit_start(info, m + 1) : info->nb_words;
  return next - unit_start(info, m);
}

// Merged index beginning at the working word, or kNone.
uint32_t merged_at(const htag_info *info, uint32_t word) {
  if (info->nb_units == 0) return word < info->nb_words ? word : kNone;
  for (uint32_t m = 0; m < info->nb_units; ++m)
    if (unit_start(info, m) == word) return m;
  return kNone;
}

void record_match(match_infos *m, int32_t first, int32_t last, const std::string &output,
                  int32_t weight) {
  const uint32_t i = static_cast<uint32_t>(m->nb_matches);
  set_at_dl_tab(m->spans, 2 * i, first);
  set_at_dl_tab(m->spans, 2 * i + 1, last);
  set_at_dl_tab(m->weights, i, weight);
  memcat_d_string(m->outputs, output.c_str(), output.size() + 1);
  ++m->nb_matches;
}

struct Active {
  uint32_t state;
  int32_t count;
  uint32_t countdown;  // pending states only
};

// Every transition of the state whose band-0 label is one of the codes.
template <class F>
void each_arrival(FSOBJECT *fso, void *cursor, uint32_t state, const std::vector<uint32_t> &codes,
                  F f) {
  for (void *c = firstTransX_fsobject(fso, cursor, state); c != nullptr;
       c = nextTransX_fsobject(fso, c)) {
    const uint32_t label = fso->labelX(fso, c, 0);
    for (uint32_t code : codes)
      if (code == label) f(arrStateX_fsobject(fso, c));
  }
}

void add_unique(std::vector<Active> *list, Active a) {
  for (const Active &b : *list)
    if (b.state == a.state && b.count == a.count && b.countdown == a.countdown) return;
  list->push_back(a);
}

int32_t run_patterns(htagger *h, htagger_engine *e) {
  htag_info *info = e->info;
  match_infos *m = e->matches;
  FSOBJECT *fso = h->patterns;
  if (fso == nullptr || h->rules == nullptr || info->nb_words == 0) return 0;
  ALPH_O *alph = getAlph_fsobject(fso, 0);
  if (alph == nullptr) return 0;
  const int32_t before = m->nb_matches;
  const uint32_t nb_patterns = static_cast<uint32_t>(h->rules->nb_patterns);
  void *cursor = getTransX_fsobject(fso);
  auto code = [&](const std::string &s) { return inString_alph_o(alph, s.c_str(), nullptr); };
  auto pattern_of = [&](uint32_t state) -> uint32_t {
    const int32_t type = stateType_fsobject(fso, state);
    return type >= 1 && static_cast<uint32_t>(type) <= nb_patterns ? static_cast<uint32_t>(type - 1)
                                                                     : kNone;
  };
  std::vector<Active> active, next, pending, still;
  std::vector<uint32_t> codes;
  for (uint32_t k = 0; k < info->nb_words; ++k) {
    add_unique(&active, Active{0, 0, 0});
    codes.clear();
    codes.push_back(code(lower_first(si_word(info->working, k))));
    for (const std::string &a : split_analyses(at(info->analyses, k)))
      codes.push_back(code(lower_first(tag_of(a))));
    next.clear();
    for (const Active &a : active) {
      each_arrival(fso, cursor, a.state, codes, [&](uint32_t arrival) {
        add_unique(&next, Active{arrival, a.count + 1, 0});
        const uint32_t p = pattern_of(arrival);
        if (p != kNone)
          record_match(m, std::max<int32_t>(static_cast<int32_t>(k) - a.count, 0),
                       static_cast<int32_t>(k), at(h->rules->outputs, p),
                       get_at_dl_tab(h->rules->weights, p));
      });
    }
    // A unit of several words starting here is also read as one symbol.
    const uint32_t mk = info->nb_units > 0 ? merged_at(info, k) : kNone;
    if (mk != kNone && unit_length(info, mk) > 1) {
      const std::string &word = at(info->spare, mk);
      const char *symbol = word == "vantreloN" ? ":N" : word == "vantreloNpl" ? ":Npl" : ":PN";
      const std::vector<uint32_t> unit{code(symbol)};
      const uint32_t length = unit_length(info, mk);
      for (const Active &a : active)
        each_arrival(fso, cursor, a.state, unit, [&](uint32_t arrival) {
          pending.push_back(Active{arrival, a.count + static_cast<int32_t>(length), length});
        });
    }
    still.clear();
    for (Active p : pending) {
      if (--p.countdown > 0) {
        still.push_back(p);
        continue;
      }
      add_unique(&next, Active{p.state, p.count, 0});
      const uint32_t pat = pattern_of(p.state);
      if (pat == kNone) continue;
      const std::string output = at(h->rules->outputs, pat);
      const int32_t items = static_cast<int32_t>(split(output, '/').size());
      uint32_t unit = 0;
      for (uint32_t u = 0; u < info->nb_units; ++u)
        if (unit_start(info, u) <= k) unit = u;
      record_match(m, static_cast<int32_t>(unit) - items + 1, static_cast<int32_t>(k), output,
                   get_at_dl_tab(h->rules->weights, pat));
    }
    pending.swap(still);
    active.swap(next);
  }
  freeTransX_fsobject(fso, cursor);
  return m->nb_matches - before;
}

void give(htag_info *info, uint32_t word, const std::string &tag, int32_t weight) {
  if (word >= info->nb_words || weight <= weight_of(info, word)) return;
  put(info->tags, word, tag);
  set_at_dl_tab(info->weights, word, weight);
}

void apply_matches(htag_info *info, const match_infos *m) {
  const std::vector<std::string> outputs = nul_texts(m->outputs, m->nb_matches);
  for (int32_t i = 0; i < m->nb_matches; ++i) {
    const int32_t k = get_at_dl_tab(m->spans, 2 * static_cast<uint32_t>(i));
    int32_t e = get_at_dl_tab(m->spans, 2 * static_cast<uint32_t>(i) + 1);
    const int32_t weight = get_at_dl_tab(m->weights, static_cast<uint32_t>(i));
    const std::vector<std::string> items = split(outputs[i], '/');
    const int32_t n = static_cast<int32_t>(items.size());
    if (e < 0 || static_cast<uint32_t>(e) >= info->nb_words) continue;
    if (n == e - k + 1 && k >= 0) {
      for (int32_t j = 0; j < n; ++j) give(info, static_cast<uint32_t>(k + j), items[j], weight);
      continue;
    }
    // Over merged words: back from the merged word at the span's end.
    uint32_t me = merged_at(info, static_cast<uint32_t>(e));
    for (uint32_t steps = 0; me == kNone && steps < info->nb_units && e > 0; ++steps)
      me = merged_at(info, static_cast<uint32_t>(--e));
    if (me == kNone) continue;
    for (int32_t j = n - 1; j >= 0; --j) {
      const int32_t mi = static_cast<int32_t>(me) - (n - 1 - j);
      if (mi < 0) break;
      const uint32_t word = info->nb_units > 0 ? unit_start(info, static_cast<uint32_t>(mi))
                                               : static_cast<uint32_t>(mi);
      if (is_first_word_of_compound(info, word) != 0) continue;
      give(info, word, items[j], weight);
    }
  }
}

// The root list of each working word from its chosen tag.
void choose_roots(htag_info *info) {
  for (uint32_t k = 0; k < info->nb_words; ++k) {
    const std::string tag = at(info->tags, k);
    const std::string word = si_word(info->working, k);
    std::string roots;
    for (const std::string &a : split_analyses(at(info->analyses, k))) {
      const size_t colon = a.find(':');
      if (colon == std::string::npos || a.substr(colon + 1) != tag) continue;
      const std::string root = a.substr(0, colon);
      roots = !root.empty() && root != word ? root + "," + word : root;
      break;
    }
    put(info->roots, k, roots);
  }
}

void fill_annotation(sent_info_tags *t, const htagger *h, const htag_info *info, d_string *out) {
  t->strings_ready = 1;
  clear_d_string(t->first_strings);
  clear_d_string(t->second_strings);
  const uint32_t n = info->nb_words > 0 ? info->nb_words - 1 : 0;
  t->nb_words = static_cast<int32_t>(n);
  for (uint32_t k = 1; k < info->nb_words; ++k) {
    const uint32_t w = k - 1;
    set_at_dl_tab(t->nb_elts, w, 1);
    std::string tag = at(info->tags, k);
    if (h->tag_map != nullptr && get_string_static_hash_string(out, tag.c_str(), h->tag_map) != kNone)
      tag.assign(out->buffer, out->length);
    set_at_dl_tab(t->first_offsets, w, static_cast<int32_t>(t->first_strings->length));
    memcat_d_string(t->first_strings, tag.c_str(), tag.size() + 1);
    const char *word = si_word(info->working, k);
    std::string roots = at(info->roots, k);
    if (roots.empty()) {
      roots = word;
      while (t->scratch->length <= w) d_string_add_char(t->scratch, 0);
      t->scratch->buffer[w] = 1;
    }
    set_at_dl_tab(t->second_offsets, w, static_cast<int32_t>(t->second_strings->length));
    memcat_d_string(t->second_strings, roots.c_str(), roots.size() + 1);
    if (info->lexicon != nullptr && get_string_hash_string(out, word, info->lexicon) != kNone)
      set_at_d_strings(t->scratch_list, w, out->buffer);
  }
}

}  // namespace

std::string first_root_htagger(const char *roots, const char *word) {
  const std::string list = roots;
  const std::string w = word != nullptr ? word : "";
  if (list == w) return list;
  if (list.size() > w.size() && list.compare(list.size() - w.size() - 1, std::string::npos, "," + w) == 0)
    return list.substr(0, list.size() - w.size() - 1);
  return list.substr(0, list.find(','));
}

htag_info *init_htag_info() {
  auto *i = static_cast<htag_info *>(kx_alloc0(sizeof(htag_info)));
  if (i == nullptr) return nullptr;
  i->weights = init_dl_tab(100);
  i->unit_starts = init_dl_tab(100);
  i->tags = init_d_strings(100);
  i->roots = init_d_strings(100);
  i->analyses = init_d_strings(100);
  i->spare = init_d_strings(100);
  i->working = init_sent_info();
  i->merged = init_sent_info();
  if (i->weights == nullptr || i->unit_starts == nullptr || i->tags == nullptr ||
      i->roots == nullptr || i->analyses == nullptr || i->spare == nullptr ||
      i->working == nullptr || i->merged == nullptr) {
    rm_htag_info(i, 0);
    return nullptr;
  }
  return i;
}

void rm_htag_info(htag_info *i, int32_t tag) {
  if (i == nullptr) return;
  if (i->ref_count > 1) {
    if (i->owner == tag) --i->ref_count;
    return;
  }
  if (i->working != nullptr) rm_sent_info(i->working, i->tokenizer, i->working->owner);
  if (i->merged != nullptr) rm_sent_info(i->merged, i->tokenizer, i->merged->owner);
  if (i->tokenizer != nullptr && i->tokenizer->rm != nullptr) i->tokenizer->rm(i->tokenizer, i->tokenizer->owner);
  free_dl_tab(i->weights);
  free_dl_tab(i->unit_starts);
  for (d_strings *s : {i->tags, i->roots, i->analyses, i->spare})
    if (s != nullptr) rm_d_strings(s, s->owner);
  kx_free(i);
}

void clear_htag_info(htag_info *i) {
  clear_d_strings(i->tags);
  clear_d_strings(i->roots);
  clear_d_strings(i->analyses);
  clear_d_strings(i->spare);
  for (uint32_t w = 0; w < i->weights->size; ++w) i->weights->cells[w] = 0;
  for (uint32_t w = 0; w < i->unit_starts->size; ++w) i->unit_starts->cells[w] = 0;
  i->nb_words = 0;
  i->nb_units = 0;
}

match_infos *init_match_infos() {
  auto *m = static_cast<match_infos *>(kx_alloc0(sizeof(match_infos)));
  if (m == nullptr) return nullptr;
  m->spans = init_dl_tab(100);
  m->weights = init_dl_tab(100);
  m->outputs = init_d_string(1000);
  m->replacements = init_d_string(1000);
  if (m->spans == nullptr || m->weights == nullptr || m->outputs == nullptr ||
      m->replacements == nullptr) {
    rm_match_infos(m, 0);
    return nullptr;
  }
  return m;
}

void rm_match_infos(match_infos *m, int32_t tag) {
  if (m == nullptr) return;
  if (m->ref_count > 1) {
    if (m->owner == tag) --m->ref_count;
    return;
  }
  free_dl_tab(m->spans);
  free_dl_tab(m->weights);
  if (m->outputs != nullptr) free_d_string(m->outputs);
  if (m->replacements != nullptr) free_d_string(m->replacements);
  kx_free(m);
}

void clear_match_infos(match_infos *m) {
  clear_d_string(m->outputs);
  clear_d_string(m->replacements);
  for (uint32_t i = 0; i < m->spans->size; ++i) m->spans->cells[i] = 0;
  for (uint32_t i = 0; i < m->weights->size; ++i) m->weights->cells[i] = 0;
  m->nb_lexical = 0;
  m->nb_matches = 0;
}

int32_t match_lexical_htag(htagger *h, char *joined, htagger_engine *e) {
  match_infos *m = e->matches;
  if (h->classifier == nullptr) return 0;
  for (char *p = joined; *p != 0; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  d_string *infos = get_ds_mrph_engine(e->morphology);
  dl_tab *offsets = get_dl_mrph_engine(e->morphology);
  dl_tab *spans = get_dl_mrph_engine(e->morphology);
  const int32_t n = match_pattern_with_string_classifier(spans, offsets, infos, joined, '/',
                                                         h->classifier, 0, 1, nullptr);
  const std::vector<std::string> texts = nul_texts(infos, n);
  for (int32_t i = 0; i < n; ++i) {
    const std::string &info = texts[static_cast<size_t>(i)];
    const size_t c1 = info.find(':');
    const size_t c2 = c1 == std::string::npos ? c1 : info.find(':', c1 + 1);
    const std::string weight =
        c1 == std::string::npos ? std::string() : info.substr(c1 + 1, c2 == std::string::npos ? c2 : c2 - c1 - 1);
    const std::string replacement = c2 == std::string::npos ? std::string() : info.substr(c2 + 1);
    record_match(m, get_at_dl_tab(spans, 2 * static_cast<uint32_t>(i)),
                 get_at_dl_tab(spans, 2 * static_cast<uint32_t>(i) + 1), info.substr(0, c1),
                 weight == "-" ? HTAG_FORCED_WEIGHT : static_cast<int32_t>(std::strtol(weight.c_str(), nullptr, 10)));
    memcat_d_string(m->replacements, replacement.c_str(), replacement.size() + 1);
    ++m->nb_lexical;
  }
  release_dl_mrph_engine(e->morphology, spans);
  release_dl_mrph_engine(e->morphology, offsets);
  release_ds_mrph_engine(e->morphology, infos);
  return n > 0 ? n : 0;
}

int32_t match_grammatical_patterns_with_string(htagger *h, htagger_engine *e) {
  analyse_words(h, e);
  build_units(e->info, e->matches);
  return run_patterns(h, e);
}

int32_t tag_sent_info_htagger(sent_info_tags *t, const sent_info *s, hash_string *lexicon,
                              htagger *h, htagger_engine *e) {
  htag_info *info = e->info;
  clear_match_infos(e->matches);
  clear_htag_info(info);
  clear_sent_info_tags(t);
  take_tokenizer(info, h->tokenizer);
  // The working sentence is the marker and the sentence's words as they
  // are, at their places in ". w1 w2 ...": working word i + 1 is always
  // sentence word i, whatever tokenizer cut the sentence.
  clear_sent_info(info->working);
  if (info->tokenizer != nullptr) {
    add_word_si(info->working, info->tokenizer, ".", 0, 0, 0, 0);
    int32_t at = 2;
    for (uint32_t w = 0; w < nb_words_sent_info(s); ++w) {
      const char *word = si_word(s, w);
      const int32_t length = static_cast<int32_t>(std::strlen(word));
      add_word_si(info->working, info->tokenizer, word, at, at + length - 1, static_cast<int32_t>(w + 1),
                  static_cast<int32_t>(w + 1));
      at += length + 1;
    }
  }
  info->nb_words = nb_words_sent_info(info->working);
  // The caller's lexicon serves this call only: a table released after it
  // is never looked at again.
  info->lexicon = lexicon;
  d_string *joined = get_ds_mrph_engine(e->morphology);
  sent_info_to_flat_string(joined, info->working, 0, nullptr);
  match_lexical_htag(h, joined->buffer, e);
  release_ds_mrph_engine(e->morphology, joined);
  match_grammatical_patterns_with_string(h, e);
  apply_matches(info, e->matches);
  choose_roots(info);
  d_string *out = get_ds_mrph_engine(e->morphology);
  fill_annotation(t, h, info, out);
  release_ds_mrph_engine(e->morphology, out);
  return 1;
}

uint32_t tag_str_htagger(htagger_result *r, const char *text, hash_string *lexicon, htagger *h,
                         htagger_engine *e) {
  if (h->tokenizer == nullptr || r->sentence == nullptr || r->tags == nullptr) return 0;
  const uint32_t n = tokenize_to_sent_info(r->sentence, text, h->tokenizer);
  if (n == 0) return 0;
  tag_sent_info_htagger(r->tags, r->sentence, lexicon, h, e);
  // An annotation over a tag alphabet gets its strings from its elements;
  // the pipeline wrote them already otherwise.
  if (r->tags->tags_alph != nullptr) update_string_tags_sent_info_tags(r->tags, r->sentence);
  return n;
}

void tag_file_htagger(FILE *out, FILE *in, hash_string *lexicon, htagger *h) {
  htagger_engine *e = init_htagger_engine();
  htagger_result *r = init_htagger_result(h);
  if (e != nullptr && r != nullptr && r->sentence != nullptr) {
    std::string line;
    for (int c = 0; c != EOF;) {
      line.clear();
      while ((c = fgetc(in)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
      if (c == EOF && line.empty()) break;
      if (tag_str_htagger(r, line.c_str(), lexicon, h, e) == 0) {
        fputs("\n", out);
        continue;
      }
      display_sent_info_tags(out, r->sentence, r->tags, e->morphology);
    }
  }
  rm_htagger_result(r, r != nullptr ? r->owner : 0);
  rm_htagger_engine(e, e != nullptr ? e->owner : 0);
}

uint32_t tag_fso_htagger(FSOBJECT *a, const sent_info *s, hash_string *lexicon, htagger *h,
                         htagger_engine *e) {
  if (h->hntagger != nullptr || h->syntax_alph == nullptr) return 0;
  clear_fsobject(a);
  ALPH_O *alph = getAlph_fsobject(a, 0);
  if (alph == nullptr) return 0;
  uint32_t current = addState_fsobject(a) - 1;
  sent_info_tags *t = init_sent_info_tags();
  if (t == nullptr) return 0;
  tag_sent_info_htagger(t, s, lexicon, h, e);
  const uint32_t bands = spaceDim_fsobject(a);
  std::vector<uint32_t> labels(bands > 0 ? bands : 1);
  dl_tab *symbols = get_dl_mrph_engine(e->morphology);
  d_string *name = get_ds_mrph_engine(e->morphology);
  const uint32_t n = nb_words_sent_info(s);
  auto link = [&](uint32_t to, const char *text) {
    const uint32_t code = inAddString_alph_o(alph, text);
    for (uint32_t &l : labels) l = code;
    addTrans_fsobject(a, current, labels.data(), to);
  };
  for (uint32_t w = 0; w < n && w < static_cast<uint32_t>(t->nb_words); ++w) {
    const char *tag = t->first_strings->buffer + get_at_dl_tab(t->first_offsets, w);
    const std::string roots = t->second_strings->buffer + get_at_dl_tab(t->second_offsets, w);
    const char *word = si_word(s, w);
    get_pps_syntax_htagger(symbols, tag, h);
    for (uint32_t i = 0; get_at_dl_tab(symbols, i) != kEnd && i < symbols->size; ++i) {
      getDString_alph_o(h->syntax_alph, name, static_cast<uint32_t>(get_at_dl_tab(symbols, i)));
      const std::string symbol(name->buffer, name->length);
      const uint32_t to = addState_fsobject(a) - 1;
      if (symbol == "CAN")
        link(to, first_root_htagger(roots.c_str(), word).c_str());
      else if (symbol == "WORD")
        link(to, word);
      else
        link(to, symbol.c_str());
      if (symbol == "num" && std::strtol(word, nullptr, 10) <= 3000) link(to, "year");
      current = to;
    }
  }
  setStateType_fsobject(a, current, 5);
  release_ds_mrph_engine(e->morphology, name);
  release_dl_mrph_engine(e->morphology, symbols);
  rm_sent_info_tags(t, t->owner);
  return n;
}

int32_t tokenize_parts_of_speech(const d_string *analyses, d_string *out) {
  clear_d_string(out);
  const std::string all(analyses->buffer, analyses->length);
  const std::vector<std::string> items = split_analyses(all);
  for (const std::string &a : items) {
    const std::string tag = tag_of(a);
    memcat_d_string(out, tag.c_str(), tag.size() + 1);
  }
  return static_cast<int32_t>(items.size()) + 1;
}

uint32_t get_complex_position_of_word_at_pos(const htag_info *info, uint32_t word) {
  for (uint32_t m = 0; m < info->nb_units; ++m)
    if (unit_start(info, m) == word) return m;
  return 0;
}

uint32_t is_first_word_of_compound(const htag_info *info, uint32_t word) {
  if (info->nb_units == 0 || word + 1 >= info->nb_words) return 0;
  for (uint32_t m = 0; m < info->nb_units; ++m)
    if (unit_start(info, m) == word) return unit_length(info, m) > 1 ? m : 0;
  return 0;
}

int32_t lookup_word_mdic_lower(const htagger *h, d_string *out, const char *word, mrph_engine *pool) {
  if (h->dictionary == nullptr || word[0] == 0) return 0;
  d_string *lower = get_ds_mrph_engine(pool);
  strcpy_d_string(lower, word);
  lower->buffer[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower->buffer[0])));
  const int32_t n = lookup_g_word_mdic(out, lower->buffer, h->dictionary, pool);
  release_ds_mrph_engine(pool, lower);
  return n;
}
