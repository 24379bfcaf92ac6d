// Concordance: the snippet texts of an answer document.
#include <cstring>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "foundation/trie.h"
#include "kix/kix.h"
#include "kix/kix_alph.h"
#include "kix/kix_concordance.h"
#include "kix/kix_docs.h"
#include "kix/kix_engine.h"
#include "kix/kix_services.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

// One piece of text cut into tokens, with the hits of the query's terms.
struct cut {
  std::vector<uint32_t> ids;
  std::vector<int32_t> starts, ends;  // byte offsets, both inclusive
  std::vector<uint32_t> hit_first, hit_last, hit_term;
};

void cut_text(cut *c, const char *text, const kix *index, const kix_snippet_settings &s, kix_engine *engine,
              token *t, bool with_terms) {
  c->ids.clear();
  c->starts.clear();
  c->ends.clear();
  c->hit_first.clear();
  c->hit_last.clear();
  c->hit_term.clear();
  tokenizer_o *tk = index->tokenizer;
  for (token *at = first_token_tokenizer_o(tk, t, text); at != nullptr; at = next_token_tokenizer_o(tk, at, text)) {
    d_string *word = at->word;
    uint32_t id = word != nullptr && word->buffer != nullptr
                      ? get_id_kix_alph(index->alph, word->buffer, 0, 1, 0, engine)
                      : KIX_ABSENT;
    c->ids.push_back(id);
    c->starts.push_back(at->start);
    c->ends.push_back(at->end);
  }
  if (c->ids.empty() || s.terms == nullptr) return;
  dl_tab *starts = engine->hit_starts, *ends = engine->hit_ends, *values = engine->eval1;
  uint32_t n = with_terms ? longest_match_with_type_long_trie(starts, ends, values, s.terms, c->ids.data(),
                                                              static_cast<uint32_t>(c->ids.size()))
                          : longest_match_long_trie(starts, ends, s.terms, c->ids.data(),
                                                    static_cast<uint32_t>(c->ids.size()));
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t a = static_cast<uint32_t>(get_at_dl_tab(starts, k)), b = static_cast<uint32_t>(get_at_dl_tab(ends, k));
    if (a > b || b >= c->ids.size()) continue;
    c->hit_first.push_back(a);
    c->hit_last.push_back(b);
    c->hit_term.push_back(with_terms ? static_cast<uint32_t>(get_at_dl_tab(values, k)) : 0);
  }
}

void put(d_string *out, const char *text, int64_t from, int64_t to) {
  if (to > from) fast_strncat_d_string(out, text + from, static_cast<uint64_t>(to - from));
}

void hit(d_string *out, const char *text, const cut &c, uint32_t k) {
  fast_strcat_d_string(out, "<b>");
  put(out, text, c.starts[c.hit_first[k]], c.ends[c.hit_last[k]] + 1);
  fast_strcat_d_string(out, "</b>");
}

// Calls f(document, text) for each field of the vdoc the request shows.
template <class F>
bool each_field(const kix *index, uint32_t vdoc, const kix_snippet_settings &s, kix_engine *engine, F f) {
  const kix_docs *d = index->docs;
  if (d == nullptr || vdoc >= d->nb_vdocs || index->concordance == nullptr) return true;
  const uint32_t from = static_cast<uint32_t>(d->first_doc_id[vdoc]);
  const uint32_t to = vdoc + 1 < d->nb_vdocs ? static_cast<uint32_t>(d->first_doc_id[vdoc + 1]) : d->nb_docs;
  for (uint32_t doc = from; doc < to && doc < d->nb_docs; ++doc) {
    if (s.fsearch) {
      const uint32_t type = static_cast<uint32_t>(d->type[doc]);
      if (s.field_mask == nullptr || type >= s.field_mask_length || s.field_mask[type] == 0) continue;
    }
    if (get_entry_kix_concordance(engine->ccd_text, index->concordance, doc, engine) < 0) continue;
    if (!f(engine->ccd_text->buffer)) return false;
  }
  return true;
}

bool ready(d_string *out, const kix *index, kix_engine *engine) {
  if (out == nullptr || index == nullptr || engine == nullptr || index->tokenizer == nullptr) return false;
  clear_d_string(out);
  d_string_adjust_size(out, 1000);
  return true;
}

uint64_t finish(d_string *out) {
  if (out->length == 0) return 0;
  fast_strcat_d_string(out, " ... ");
  return out->length;
}

bool settings_of(const kix_query *query, kix_snippet_settings *s) {
  kix_services *services = get_kix_services();
  return query != nullptr && services->snippet_settings != nullptr && services->snippet_settings(query, s) != 0;
}

}  // namespace

uint64_t get_one_line_concordance_kix_concordance(d_string *out, uint32_t vdoc, const kix *index,
                                                  const kix_query *query, kix_engine *engine) {
  kix_snippet_settings s{};
  if (!settings_of(query, &s) || !ready(out, index, engine)) return 0;
  token *t = getToken_tokenizer_o(index->tokenizer);
  if (t == nullptr) return 0;
  d_string *sentence = get_ds_kix_engine(engine);
  cut c;
  int32_t shown = 0;
  const int64_t prev = s.prev_words < 0 ? 0 : s.prev_words, next = s.next_words < 0 ? 0 : s.next_words;
  each_field(index, vdoc, s, engine, [&](const char *text) {
    for (const char *p = text; *p;) {
      // A sentence runs up to and including the next terminator.
      const char *stop = p;
      while (*stop && *stop != '.' && *stop != '?' && *stop != '!' && *stop != '\n') ++stop;
      const char *end = *stop ? stop + 1 : stop;
      memcpy_d_string(sentence, p, static_cast<uint64_t>(end - p));
      p = end;
      const char *st = sentence->buffer;
      cut_text(&c, st, index, s, engine, t, false);
      for (size_t k = 0; k < c.hit_first.size();) {
        fast_strcat_d_string(out, " ... ");
        const int64_t from_token = static_cast<int64_t>(c.hit_first[k]) - prev;
        const int64_t line_start = from_token <= 0 ? 0 : c.starts[static_cast<size_t>(from_token)];
        put(out, st, line_start, c.starts[c.hit_first[k]]);
        hit(out, st, c, static_cast<uint32_t>(k));
        size_t last = k;
        size_t j = k + 1;
        while (j < c.hit_first.size() && static_cast<int64_t>(c.hit_first[j]) - c.hit_last[last] <= next) {
          put(out, st, c.ends[c.hit_last[last]] + 1, c.starts[c.hit_first[j]]);
          hit(out, st, c, static_cast<uint32_t>(j));
          last = j++;
        }
        const int64_t limit = static_cast<int64_t>(c.hit_last[k]) + next;
        if (limit > c.hit_last[last]) {
          const size_t upto = limit >= static_cast<int64_t>(c.ids.size()) ? c.ids.size() - 1 : static_cast<size_t>(limit);
          put(out, st, c.ends[c.hit_last[last]] + 1, c.ends[upto] + 1);
        }
        if (++shown == s.nb_shown && s.nb_shown != 0) return false;
        k = j;
      }
    }
    return true;
  });
  release_ds_kix_engine(engine, sentence);
  rmToken_tokenizer_o(index->tokenizer, t, 0);
  return finish(out);
}

uint64_t get_concordance_kix_concordance_2(d_string *out, uint32_t vdoc, const kix *index,
                                           const kix_query *query, kix_engine *engine) {
  kix_snippet_settings s{};
  if (!settings_of(query, &s) || !ready(out, index, engine)) return 0;
  token *t = getToken_tokenizer_o(index->tokenizer);
  if (t == nullptr) return 0;
  std::vector<int32_t> per_term(s.nb_terms + 1u, 0);
  cut c;
  int32_t lines = 0;
  const int64_t prev = s.prev_words < 0 ? 0 : s.prev_words;
  each_field(index, vdoc, s, engine, [&](const char *text) {
    cut_text(&c, text, index, s, engine, t, true);
    for (size_t k = 0; k < c.hit_first.size();) {
      const uint32_t term = c.hit_term[k] < per_term.size() ? c.hit_term[k] : 0;
      if (per_term[term] >= s.max_lines_per_word) {
        ++k;
        continue;
      }
      ++per_term[term];
      fast_strcat_d_string(out, "ccdline=");
      const int64_t from_token = static_cast<int64_t>(c.hit_first[k]) - prev;
      const int64_t line_start = from_token <= 0 ? 0 : c.starts[static_cast<size_t>(from_token)];
      put(out, text, line_start, c.starts[c.hit_first[k]]);
      hit(out, text, c, static_cast<uint32_t>(k));
      size_t last = k, j = k + 1;
      while (j < c.hit_first.size() && c.starts[c.hit_first[j]] - line_start <= s.line_width) {
        put(out, text, c.ends[c.hit_last[last]] + 1, c.starts[c.hit_first[j]]);
        hit(out, text, c, static_cast<uint32_t>(j));
        last = j++;
      }
      for (size_t w = c.hit_last[last] + 1; w < c.ids.size() && c.ends[w] - line_start <= s.line_width; ++w)
        put(out, text, c.ends[w - 1] + 1, c.ends[w] + 1);
      fast_strcat_d_string(out, "\n");
      if (++lines == s.max_lines && s.max_lines != 0) return false;
      k = j;
    }
    return true;
  });
  rmToken_tokenizer_o(index->tokenizer, t, 0);
  return finish(out);
}

uint64_t get_concordance_kix_concordance(d_string *out, uint32_t vdoc, const kix *index,
                                         const kix_query *query, kix_engine *engine) {
  kix_snippet_settings s{};
  if (out == nullptr || !settings_of(query, &s)) return 0;
  switch (s.display) {
    case 0: clear_d_string(out); return 0;
    case 1: return get_one_line_concordance_kix_concordance(out, vdoc, index, query, engine);
    case 2: return get_concordance_kix_concordance_2(out, vdoc, index, query, engine);
    default: return 0;
  }
}
