// Word matching with pattern sets (over the flat word string of a text's
// tokens), the dictionary word matchers of dictionary-only sets, and
// matching along the paths of a text automaton.
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "fst/layouts/dir_table.h"
#include "fst/layouts/tr_d143.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/fpat.h"
#include "tokenize/fpat_walker.h"
#include "tokenize/fpat_words.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

using fpat_walk::Walker;

std::string ascii_lowered(const char *text) {
  std::string out(text);
  for (char &c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

void put_pair(dl_tab *t, int32_t k, int32_t a, int32_t b) {
  const auto at = static_cast<uint32_t>(2 * k);
  if (at + 1 < t->size) {
    t->cells[at] = a;
    t->cells[at + 1] = b;
    return;
  }
  set_at_dl_tab(t, at, a);
  set_at_dl_tab(t, at + 1, b);
}

// The flat word string of a text as the scratch record holds it while it
// is written: the bytes, each byte's word, each word's byte span.
struct FlatWords {
  d_string *text;
  dl_tab *char_word;
  dl_tab *offsets;
  uint64_t length = 0;
  int32_t words = 0;
  FlatWords(fpat_engine *e, size_t text_length)
      : text(e->word_text), char_word(e->char_word), offsets(e->word_offsets) {
    // A byte of the text becomes at most three: a break byte '/' is the
    // word "/ s".
    const uint64_t room = 3 * static_cast<uint64_t>(text_length) + 3;
    d_string_adjust_size(text, room + 1);
    if (char_word->size < room) dl_tab_adjust_size(char_word, static_cast<uint32_t>(room));
    const uint64_t spans = 2 * static_cast<uint64_t>(text_length) + 4;
    if (offsets->size < spans) dl_tab_adjust_size(offsets, static_cast<uint32_t>(spans));
  }
  void byte(char c) {
    // Room for the byte and the NUL; a tokenizer whose words are longer
    // than their spans (mapped or normalised texts) makes the string grow.
    if (length + 2 > text->capacity || length + 1 > char_word->size) {
      d_string_adjust_size(text, 2 * (length + 2));
      dl_tab_adjust_size(char_word, static_cast<uint32_t>(2 * (length + 2)));
    }
    text->buffer[length] = c;
    char_word->cells[length] = words;
    ++length;
  }
  // One word: the separator, then the word's bytes, '/' as " s" when asked.
  void word(char separator, const char *bytes, size_t n, bool escape_slash, int32_t start,
            int32_t end) {
    byte(separator);
    for (size_t i = 0; i < n; ++i) {
      if (escape_slash && bytes[i] == '/') {
        byte(' ');
        byte('s');
      } else {
        byte(bytes[i]);
      }
    }
    if (2 * static_cast<uint32_t>(words) + 2 > offsets->size)
      dl_tab_adjust_size(offsets, 2 * static_cast<uint32_t>(words) + 2);
    offsets->cells[2 * words] = start;
    offsets->cells[2 * words + 1] = end;
    ++words;
  }
  void finish(char separator) {
    byte(separator);
    text->buffer[length] = '\0';
    text->length = length;
  }
};

// The tokens of the text, each as a word of the flat string, their offsets
// moved by `shift`.
void tokens_into(FlatWords &flat, tokenizer_o *tk, token *t, const char *text, int32_t shift,
                 char separator, bool escape_slash) {
  for (token *r = tk->first_token(tk, t, text); r; r = tk->next_token(tk, t, text))
    flat.word(separator, t->word->buffer, t->word->length, escape_slash, t->start + shift,
              t->end + shift);
}

void build_flat(FlatWords &flat, tokenizer_o *tk, const char *text, const fpat *f) {
  const char final_separator = f->word_separator ? static_cast<char>(f->word_separator) : '/';
  token *t = tk->getToken(tk);
  if (f->break_table_on && f->break_table) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    std::string chunk;
    size_t from = 0;
    for (size_t i = 0;; ++i) {
      const bool end = bytes[i] == 0;
      if (!end && !f->break_table[bytes[i]]) continue;
      if (i > from) {
        chunk.assign(text + from, i - from);
        tokens_into(flat, tk, t, chunk.c_str(), static_cast<int32_t>(from), '/', true);
      }
      if (end) break;
      flat.word('/', text + i, 1, true, static_cast<int32_t>(i), static_cast<int32_t>(i));
      from = i + 1;
    }
  } else if (f->word_separator == 0 || f->word_separator == '/') {
    tokens_into(flat, tk, t, text, 0, '/', true);
  } else {
    tokens_into(flat, tk, t, text, 0, static_cast<char>(f->word_separator), false);
  }
  tk->rmToken(tk, t, 0);
  flat.finish(final_separator);
}

int32_t convert(dl_tab *word_positions, dl_tab *byte_positions, int32_t from, int32_t count,
                const char *flat, char separator, const dl_tab *char_positions,
                const dl_tab *char_word, const dl_tab *word_offsets) {
  if (separator == 0) separator = '/';
  const auto length = static_cast<int32_t>(std::strlen(flat));
  if (length == 0) return count;
  // Positions outside the string (a set with anchors) are taken at its ends.
  auto inside = [&](int32_t i) { return i < 0 ? 0 : i >= length ? length - 1 : i; };
  for (int32_t k = from; k < count; ++k) {
    const int32_t start = inside(char_positions->cells[2 * k]);
    const int32_t end = inside(char_positions->cells[2 * k + 1]);
    const int32_t first = char_word->cells[start];
    const int32_t last =
        end != 0 && flat[end] == separator ? char_word->cells[end - 1] : char_word->cells[end];
    put_pair(word_positions, k, first, last);
    put_pair(byte_positions, k, word_offsets->cells[2 * first], word_offsets->cells[2 * last + 1]);
  }
  return count;
}

bool is_dictionary_matcher_set(const fpat *f) {
  return f->dictionary_only && f->tkzo && f->tkzo->kind == TKZ_KIND_CHARSET && f->forward_fso &&
         f->forward_fso->type == FSO_TYPE_TR_D143 && f->forward_fso->nb_states > 0;
}

// The bytes the character-set tokenizer puts in words; null without a class
// table (the UTF-8 mode).
const unsigned char *word_table(const fpat *f) {
  const auto *rec = static_cast<const charset_tkize *>(f->tkzo->impl);
  return rec && rec->table ? rec->table : nullptr;
}

// A numbering transducer read byte by byte, summing its outputs.
struct Numbering {
  const TR_D143 *tr;
  uint32_t state = 0;
  uint32_t sum = 0;
  explicit Numbering(const TR_D143 *t) : tr(t) {}
  bool step(unsigned char c) {
    uint32_t to = dir_step(tr, state, c);
    if (to == FSO_ABSENT) return false;
    sum += static_cast<uint32_t>(tr->outputs[state + c]);
    state = to;
    return true;
  }
  bool final() const { return dir_is_final(tr, state); }
};

bool in_word(const unsigned char *table, unsigned char c) { return c >= 128 || table[c]; }

}  // namespace

int32_t char_pos_to_word_pos_fpat(dl_tab *word_positions, dl_tab *byte_positions, int32_t count,
                                  const char *flat, char separator, const dl_tab *char_positions,
                                  const dl_tab *char_word, const dl_tab *word_offsets) {
  return convert(word_positions, byte_positions, 0, count, flat, separator, char_positions,
                 char_word, word_offsets);
}

int32_t match_word_string_fpat_internal(dl_tab *word_positions, dl_tab *byte_positions,
                                        d_string *scratch, dl_tab *values, const char *text,
                                        int32_t match_type, fpat *f, fpat_engine *engine,
                                        int32_t count) {
  if (!f->tkzo) return count;
  if (is_dictionary_matcher_set(f))
    return match_s_word_string_fpat(word_positions, byte_positions, scratch, values, text,
                                    match_type, f, engine, count);
  FlatWords flat(engine, std::strlen(text));
  build_flat(flat, f->tkzo, text, f);
  const int32_t found =
      match_string_fpat_internal(engine->char_matches, scratch, values, engine->word_text->buffer,
                                 100000000, f, match_type, count);
  return convert(word_positions, byte_positions, count, found, engine->word_text->buffer,
                 static_cast<char>(f->word_separator), engine->char_matches, engine->char_word,
                 engine->word_offsets);
}

int32_t match_word_string_fpat(dl_tab *word_positions, dl_tab *byte_positions, d_string *scratch,
                               dl_tab *values, const char *text, int32_t match_type, fpat *f,
                               fpat_engine *engine) {
  return fpat_walk::over_subsets(f, [&](fpat *one, int32_t count) {
    return match_word_string_fpat_internal(word_positions, byte_positions, scratch, values, text,
                                           match_type, one, engine, count);
  });
}

int32_t match_word_string_fpat_insensitive(dl_tab *word_positions, dl_tab *byte_positions,
                                           d_string *scratch, dl_tab *values, const char *text,
                                           int32_t match_type, fpat *f, fpat_engine *engine) {
  const std::string lower = ascii_lowered(text);
  return match_word_string_fpat(word_positions, byte_positions, scratch, values, lower.c_str(),
                                match_type, f, engine);
}

int32_t match_s_word_string_fpat(dl_tab *word_positions, dl_tab *byte_positions, d_string *,
                                 dl_tab *values, const char *text, int32_t, fpat *f, fpat_engine *,
                                 int32_t count) {
  if (!is_dictionary_matcher_set(f)) return count;
  const unsigned char *table = word_table(f);
  if (!table) return count;
  const auto *tr = static_cast<const TR_D143 *>(f->forward_fso->fso_object);
  fpat_walk::Anchored dt(f->forward_fso, text);
  const unsigned char *s = dt.text;
  // Word i's start, found as the scan goes.
  size_t p = 0;
  int32_t word = 0;
  auto skip_gap = [&](size_t q) {
    while (s[q] && !in_word(table, s[q])) ++q;
    return q;
  };
  p = skip_gap(0);
  while (s[p]) {
    const size_t start = p;
    Numbering walk(tr);
    size_t q = p;
    bool read = true;
    while (s[q] && in_word(table, s[q]))
      if (!walk.step(s[q++])) {
        read = false;
        break;
      }
    bool have = false;
    size_t best_end = 0;
    int32_t best_word = 0;
    uint32_t best_sum = 0;
    int32_t w = word;
    if (read) {
      if (walk.final()) {
        have = true;
        best_end = q;
        best_word = w + 1;
        best_sum = walk.sum;
      }
      // Longer runs: the dictionary joins words with '/'.
      while (walk.step('/')) {
        size_t r = skip_gap(q);
        if (!s[r]) break;
        ++w;
        bool whole = true;
        while (s[r] && in_word(table, s[r]))
          if (!walk.step(s[r++])) {
            whole = false;
            break;
          }
        if (!whole) break;
        q = r;
        if (walk.final()) {
          have = true;
          best_end = q;
          best_word = w + 1;
          best_sum = walk.sum;
        }
      }
    }
    if (have) {
      put_pair(byte_positions, count, static_cast<int32_t>(start) - dt.shift,
               static_cast<int32_t>(best_end) - dt.shift);
      put_pair(word_positions, count, word, best_word);
      set_at_dl_tab(values, static_cast<uint32_t>(count), static_cast<int32_t>(best_sum));
      ++count;
      word = best_word;
      p = skip_gap(best_end);
    } else {
      // On to the word after word i.
      size_t r = start;
      while (s[r] && in_word(table, s[r])) ++r;
      ++word;
      p = skip_gap(r);
    }
  }
  return count;
}

int32_t match_fword_string_fpat_internal(dl_tab *word_positions, dl_tab *byte_positions, void *,
                                         dl_tab *values, const char *text, int32_t, fpat *f, void *,
                                         int32_t count) {
  if (!is_dictionary_matcher_set(f)) return count;
  const unsigned char *table = word_table(f);
  if (!table) return count;
  const auto *tr = static_cast<const TR_D143 *>(f->forward_fso->fso_object);
  fpat_walk::Anchored dt(f->forward_fso, text);
  const unsigned char *s = dt.text;
  int32_t word = 0;
  for (size_t p = 0; s[p];) {
    if (!in_word(table, s[p])) {
      ++p;
      continue;
    }
    const size_t start = p;
    Numbering walk(tr);
    bool whole = true;
    for (; s[p] && in_word(table, s[p]); ++p)
      if (whole && !walk.step(s[p])) whole = false;
    if (whole && walk.final()) {
      put_pair(word_positions, count, word, word);
      put_pair(byte_positions, count, static_cast<int32_t>(start) - dt.shift,
               static_cast<int32_t>(p) - dt.shift);
      set_at_dl_tab(values, static_cast<uint32_t>(count), static_cast<int32_t>(walk.sum));
      ++count;
    }
    ++word;
  }
  return count;
}

int32_t match_fword_string_fpat(dl_tab *word_positions, dl_tab *byte_positions, void *unused,
                                dl_tab *values, const char *text, int32_t type, fpat *f,
                                void *engine) {
  return fpat_walk::over_subsets(f, [&](fpat *one, int32_t count) {
    return match_fword_string_fpat_internal(word_positions, byte_positions, unused, values, text,
                                            type, one, engine, count);
  });
}

int32_t match_fword_string_fpat_insensitive(dl_tab *word_positions, dl_tab *byte_positions,
                                            void *unused, dl_tab *values, const char *text,
                                            int32_t type, fpat *f, void *engine) {
  const std::string lower = ascii_lowered(text);
  return match_fword_string_fpat(word_positions, byte_positions, unused, values, lower.c_str(),
                                 type, f, engine);
}

namespace {

// The product of a text automaton and a set's forward automaton, with the
// edges of every product transition kept backwards, then the backward
// searches through the reverse automaton from every product state where a
// pattern ends. The searches run once the whole product is known, so that
// a path reaching a product state after it was first met is searched too.
int32_t match_product(dl_tab *pairs, FSOBJECT *text, fpat *f, int32_t count, bool lower) {
  if (!text || text->nb_states == 0 || !f->forward_fso || f->forward_fso->nb_states == 0 ||
      !f->failure_tab || !f->reverse_aut || f->reverse_aut->nb_states == 0)
    return count;
  struct Edge {
    uint32_t from;
    uint32_t label;
  };
  std::vector<uint32_t> text_state{0};
  std::vector<uint32_t> forward_state{0};
  std::vector<std::vector<Edge>> into(1);
  std::unordered_map<uint64_t, uint32_t> numbers{{0, 0}};
  auto key = [](uint32_t a, uint32_t b) { return static_cast<uint64_t>(a) << 32 | b; };
  Walker forward(f->forward_fso);
  const int32_t *fail = f->failure_tab->cells;
  void *cursor = text->getTransX(text);
  for (uint32_t id = 0; id < text_state.size(); ++id) {
    for (void *c = text->firstTransX(text, cursor, text_state[id]); c;
         c = text->nextTransX(text, cursor)) {
      uint32_t label = text->labelX(text, cursor, 0);
      if (lower && label >= 'A' && label <= 'Z') label += 'a' - 'A';
      const uint32_t to = text->arrStateX(text, cursor);
      const uint32_t next = fpat_walk::advance(forward, fail, forward_state[id], label);
      auto [it, added] = numbers.emplace(key(to, next), static_cast<uint32_t>(text_state.size()));
      if (added) {
        text_state.push_back(to);
        forward_state.push_back(next);
        into.emplace_back();
      }
      into[it->second].push_back({id, label});
    }
  }
  text->freeTransX(text, cursor);
  Walker reverse(f->reverse_aut);
  for (uint32_t id = 0; id < text_state.size(); ++id) {
    if (forward.value(forward_state[id]) == 0) continue;
    std::vector<std::pair<uint32_t, uint32_t>> queue{{id, 0}};
    std::unordered_set<uint64_t> seen{key(id, 0)};
    for (size_t k = 0; k < queue.size(); ++k) {
      const auto [product, r] = queue[k];
      if (reverse.is_final(r)) {
        put_pair(pairs, count++, static_cast<int32_t>(text_state[product]),
                 static_cast<int32_t>(text_state[id]));
      }
      for (const Edge &e : into[product]) {
        const int64_t back = fpat_walk::step_or_default(reverse, r, e.label);
        if (back < 0) continue;
        if (seen.insert(key(e.from, static_cast<uint32_t>(back))).second)
          queue.emplace_back(e.from, static_cast<uint32_t>(back));
      }
    }
  }
  return count;
}

}  // namespace

int32_t match_fso_fpat_internal(dl_tab *pairs, void *, FSOBJECT *text, fpat *f, void *,
                                int32_t count) {
  return match_product(pairs, text, f, count, false);
}

int32_t match_fso_fpat(dl_tab *pairs, void *, FSOBJECT *text, fpat *f, void *) {
  return fpat_walk::over_subsets(
      f, [&](fpat *one, int32_t count) { return match_product(pairs, text, one, count, false); });
}

int32_t match_fso_fpat_insensitive(dl_tab *pairs, void *, FSOBJECT *text, fpat *f, void *) {
  return fpat_walk::over_subsets(
      f, [&](fpat *one, int32_t count) { return match_product(pairs, text, one, count, true); });
}
