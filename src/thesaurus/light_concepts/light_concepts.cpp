#include "thesaurus/light_concepts/light_concepts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/dt_engine.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/short_bytes.h"
#include "foundation/static_d_strings.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/fso_walk.h"
#include "fst/isin_fso.h"
#include "fst/props.h"
#include "tokenize/fpat.h"
#include "tokenize/fpat_words.h"
#include "tokenize/sent_info.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr int32_t kAbsent = 100000000;
constexpr int32_t kEndOfList = 100000001;
constexpr const char *kBad = "Bad light concepts in file.";

void report(const std::string &text) { kx_exception(0, text.c_str()); }

// A stream that cannot seek (a pipe) answers -1 and is read on trust.
bool short_of(FILE *stream, int64_t n) {
  const int64_t left = kx_stream_bytes_left(stream);
  return left >= 0 && left < n;
}

void add_set_results(light_concepts_results *r, light_concepts *lc, int32_t set, int32_t ws,
                     int32_t we, int32_t bs, int32_t be) {
  if (set < 0 || set >= lc->nb_sets) return;
  for (uint32_t k = 0;; ++k) {
    const uint32_t c = get_at_static_dl2_tab(lc->set_members, static_cast<uint32_t>(set), k);
    if (c == static_cast<uint32_t>(kEndOfList) || c == static_cast<uint32_t>(kAbsent)) break;
    add_concept_match_light_concepts_results(r, lc, c, ws, we, bs, be);
  }
}

}  // namespace

// What one extraction builds and the next reuses: the words joined by '/'
// between two more, where each word starts in that string less its first
// '/', and per byte of the text the word it lies in. Each grows to the
// longest text seen and is written over, never cleared, so a line costs
// its own length only.
// The regular expressions' walk of one text: the walks going on (a state
// and the node standing for them), and the nodes made.
struct light_concepts_walk {
  uint32_t state;
  int32_t node;
  bool joined;  // the node was made here for walks that met in the state
};
struct light_concepts_node {
  int32_t parent;  // the node of the walk this one joined, -1 while none
  int32_t end;     // the last final reached (inclusive end), -1 for none
  int32_t type;    // that final's type
};

struct light_concepts_scratch {
  // Grows only: its text is the first padded_length bytes, a NUL after.
  std::string padded;
  size_t padded_length = 0;
  std::vector<int32_t> word_starts, byte_map, records;
  // The walk's own: the states reached at one byte position and where
  // their walks stand, in an open-addressing table whose cells name the
  // position (a generation counted across texts, never reset) that filled
  // them, so that nothing is cleared per position. States are found by
  // number whatever the layout numbers them by.
  struct reached {
    uint64_t generation;
    uint32_t state;
    uint32_t slot;
  };
  std::vector<reached> reached_at;
  uint64_t generation = 0;
  std::vector<light_concepts_walk> walks, next_walks;
  std::vector<light_concepts_node> nodes;
  std::vector<int32_t> leaf_of;  // the node of each start's walk, -1 for none
  // The matchers' positions and values, kept rather than taken from the
  // engine's pools and given back for every text.
  dl_tab *positions = init_dl_tab(64);
  dl_tab *values = init_dl_tab(32);
  light_concepts_scratch() = default;
  light_concepts_scratch(const light_concepts_scratch &) = delete;
  light_concepts_scratch &operator=(const light_concepts_scratch &) = delete;
  ~light_concepts_scratch() {
    free_dl_tab(positions);
    free_dl_tab(values);
  }
};

namespace {

// Whether a byte of v is '/', all bytes tested at once.
bool slash_in(uint64_t v) {
  const uint64_t x = v ^ 0x2f2f2f2f2f2f2f2full;
  return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
}

// Copies a word to `to`, which has 16 bytes of room past it, in a few loads
// that read nothing outside the word; whether it holds a '/'.
bool copy_word(char *to, const char *from, size_t length) {
  if (length > 16) {
    std::memcpy(to, from, length);
    return std::memchr(from, '/', length) != nullptr;
  }
  if (length >= 8) {
    const uint64_t a = load64(from), b = load64(from + length - 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + length - 8, &b, 8);
    return slash_in(a) || slash_in(b);
  }
  if (length >= 4) {
    const uint32_t a = load32(from), b = load32(from + length - 4);
    std::memcpy(to, &a, 4);
    std::memcpy(to + length - 4, &b, 4);
    return slash_in(uint64_t{a} << 32 | b);
  }
  bool slash = false;
  for (size_t k = 0; k < length; ++k) {
    to[k] = from[k];
    slash |= from[k] == '/';
  }
  return slash;
}

// The padded string and word starts of words_string for words without '/',
// in one pass: each word is copied into room made ahead of it (16 bytes
// spare, for the copy's wide stores); false (the string to be made again)
// when a word holds one.
bool copy_plain_words(light_concepts_scratch &s, const sent_info *si) {
  const uint32_t n = si->nb_words;
  std::string &p = s.padded;
  if (p.size() < 64) p.resize(64);
  char *out = p.data();
  size_t room = p.size();
  int32_t *starts = s.word_starts.data();
  size_t at = 0;
  out[at++] = '/';
  for (uint32_t j = 0; j < n; ++j) {
    const d_string *w = si_token(si, j)->word;
    const size_t length = w->length;
    if (at + length + 18 > room) {
      p.resize(2 * (at + length + 18));
      out = p.data();
      room = p.size();
    }
    starts[j] = static_cast<int32_t>(at - 1);
    if (length > 0 && copy_word(out + at, w->buffer, length)) return false;
    at += length;
    out[at++] = '/';
  }
  if (n == 0) out[at++] = '/';
  out[at] = 0;
  s.padded_length = at;
  return true;
}

// The words as the pattern set reads them, "/w1/w2/.../", a '/' inside a
// word standing as " s"; word_starts[j] the position of word j's first byte
// in that string less its first '/' (the matches' positions, counted in the
// padded string, are read through it as they come: the separator before a
// word belongs to the word before it, the last position to the last word);
// byte_map, when asked for, each byte up to the last word's end, bytes
// between words belonging to the earlier one.
void words_string(light_concepts_scratch &s, const sent_info *si, bool bytes) {
  const uint32_t n = si->nb_words;
  if (s.word_starts.size() < n) s.word_starts.resize(n);
  if (!bytes && copy_plain_words(s, si)) return;
  s.padded.clear();
  s.padded.push_back('/');
  int32_t previous_end = -1;
  for (uint32_t j = 0; j < n; ++j) {
    const token *t = si_token(si, j);
    const auto jw = static_cast<int32_t>(j);
    if (j > 0) s.padded.push_back('/');
    s.word_starts[j] = static_cast<int32_t>(s.padded.size() - 1);
    const char *w = t->word->buffer;
    const size_t len = t->word->length;
    if (std::memchr(w, '/', len) == nullptr) {
      s.padded.append(w, len);
    } else {
      for (size_t k = 0; k < len; ++k) {
        if (w[k] == '/')
          s.padded.append(" s");
        else
          s.padded.push_back(w[k]);
      }
    }
    if (bytes) {
      const int32_t from = j == 0 ? 0 : t->start;
      const int32_t to = std::max(t->end, t->start - 1);
      if (s.byte_map.size() < static_cast<size_t>(to) + 1) s.byte_map.resize(static_cast<size_t>(to) + 1);
      for (int32_t b = previous_end + 1; b < t->start; ++b) s.byte_map[static_cast<size_t>(b)] = j == 0 ? 0 : jw - 1;
      for (int32_t b = from; b <= t->end; ++b) s.byte_map[static_cast<size_t>(b)] = jw;
    }
    previous_end = t->end;
  }
  s.padded.push_back('/');
  s.padded_length = s.padded.size();
}

// The word of a position of the string less its first '/': the last word
// starting at or before it, the last word at or past the string's `covered`
// positions.
int32_t word_at(const std::vector<int32_t> &starts, int32_t position, uint32_t covered, uint32_t nb_words) {
  if (nb_words == 0 || position < 0) return 0;
  if (static_cast<uint32_t>(position) >= covered) return static_cast<int32_t>(nb_words - 1);
  const auto end = starts.begin() + nb_words;
  const auto after = std::upper_bound(starts.begin(), end, position);
  return after == starts.begin() ? 0 : static_cast<int32_t>(after - starts.begin() - 1);
}

// The word of a position through a map of `covered` entries; positions at
// or past its end belong to the last word.
int32_t word_in(const std::vector<int32_t> &map, int32_t position, uint32_t covered, uint32_t nb_words) {
  if (nb_words == 0 || position < 0) return 0;
  if (static_cast<uint32_t>(position) >= covered) return static_cast<int32_t>(nb_words - 1);
  const int32_t w = map[static_cast<size_t>(position)];
  return w >= 0 && static_cast<uint32_t>(w) < nb_words ? w : static_cast<int32_t>(nb_words - 1);
}

}  // namespace

int compare_lpc(const void *a, const void *b) {
  const auto *x = static_cast<const int32_t *>(a);
  const auto *y = static_cast<const int32_t *>(b);
  if (x[2] != y[2]) return x[2] < y[2] ? -1 : 1;
  if (x[0] != y[0]) return x[0] < y[0] ? -1 : 1;
  if (x[1] != y[1]) return x[1] > y[1] ? -1 : 1;
  if (x[3] != y[3]) return x[3] < y[3] ? -1 : 1;
  return 0;
}

uint32_t filter_contained_lpc(int32_t *rec, uint32_t count) {
  std::vector<bool> dropped(count, false);
  uint32_t current = 0;
  for (uint32_t i = 1; i < count; ++i) {
    int32_t *c = rec + 4 * current, *n = rec + 4 * i;
    // Matches are compared within their own set only.
    if (n[2] != c[2]) {
      current = i;
      continue;
    }
    const int32_t cs = c[0], ce = c[1], ns = n[0], ne = n[1];
    if (ne > ce) {
      if (ns <= cs) dropped[current] = true;
      current = i;
    } else if (ne < ce) {
      if (ns >= cs)
        dropped[i] = true;
      else
        current = i;
    } else if (ns > cs) {
      dropped[i] = true;
    } else if (ns < cs) {
      dropped[current] = true;
      current = i;
    }
  }
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count; ++i)
    if (!dropped[i]) {
      if (kept != i) std::memmove(rec + 4 * kept, rec + 4 * i, 4 * sizeof(int32_t));
      ++kept;
    }
  return kept;
}

// ------------------------------------------------------------------ results

light_concepts_results *init_light_concepts_results() {
  auto *r = static_cast<light_concepts_results *>(kx_alloc0(sizeof(light_concepts_results)));
  if (r == nullptr) return nullptr;
  r->sentence = init_sent_info();
  r->names = init_d_strings(100);
  r->word_starts = init_dl_tab(100);
  r->word_ends = init_dl_tab(100);
  r->byte_starts = init_dl_tab(100);
  r->byte_ends = init_dl_tab(100);
  r->concepts = init_dl_tab(100);
  return r;
}

void rm_light_concepts_results(light_concepts_results *r, int32_t) {
  if (r == nullptr) return;
  rm_sent_info(r->sentence, r->tokenizer, 0);
  rm_d_strings(r->names, 0);
  for (dl_tab *t : {r->word_starts, r->word_ends, r->byte_starts, r->byte_ends, r->concepts}) free_dl_tab(t);
  kx_free(r);
}

void clear_light_concepts_results(light_concepts_results *r) {
  r->nb_matches = 0;
  // A table nothing was set in since the last clear is clear already.
  if (r->names->count != 0) clear_d_strings(r->names);
}

namespace {

int32_t add_numbered(light_concepts_results *r, const char *name, uint32_t number, int32_t word_start,
                     int32_t word_end, int32_t byte_start, int32_t byte_end) {
  const auto i = static_cast<uint32_t>(r->nb_matches);
  if (name != nullptr) set_at_d_strings(r->names, i, name);
  set_at_dl_tab(r->word_starts, i, word_start);
  set_at_dl_tab(r->word_ends, i, word_end);
  set_at_dl_tab(r->byte_starts, i, byte_start);
  set_at_dl_tab(r->byte_ends, i, byte_end);
  set_at_dl_tab(r->concepts, i, static_cast<int32_t>(number));
  ++r->nb_matches;
  return 1;
}

}  // namespace

int32_t add_match_light_concepts_results(light_concepts_results *r, const char *name,
                                         int32_t word_start, int32_t word_end,
                                         int32_t byte_start, int32_t byte_end) {
  return add_numbered(r, name != nullptr ? name : "", static_cast<uint32_t>(kAbsent), word_start, word_end,
                      byte_start, byte_end);
}

int32_t add_concept_match_light_concepts_results(light_concepts_results *r, const light_concepts *lc,
                                                 uint32_t number, int32_t word_start, int32_t word_end,
                                                 int32_t byte_start, int32_t byte_end) {
  const char *name = nullptr;
  if (r->numbers_only == 0) {
    name = lc != nullptr ? get_at_static_d_strings(number, lc->names) : nullptr;
    if (name == nullptr) name = "";
  }
  return add_numbered(r, name, number, word_start, word_end, byte_start, byte_end);
}

const char *get_match_name_light_concepts_results(const light_concepts_results *r, int32_t i,
                                                  const light_concepts *lc) {
  if (r == nullptr || i < 0 || i >= r->nb_matches) return nullptr;
  const auto u = static_cast<uint32_t>(i);
  const auto number = static_cast<uint32_t>(get_at_dl_tab(r->concepts, u));
  // A match added by its name keeps it in every mode.
  if (r->numbers_only == 0 || number == static_cast<uint32_t>(kAbsent)) return get_at_d_strings(nullptr, r->names, u);
  return lc != nullptr ? get_at_static_d_strings(number, lc->names) : nullptr;
}

light_concepts_engine *init_light_concepts_engine() {
  auto *e = static_cast<light_concepts_engine *>(kx_alloc0(sizeof(light_concepts_engine)));
  if (e != nullptr) e->pools = init_dt_engine();
  return e;
}

void rm_light_concepts_engine(light_concepts_engine *e, int32_t tag) {
  if (e == nullptr) return;
  delete e->scratch;
  rm_dt_engine(e->pools, tag);
  kx_free(e);
}

// --------------------------------------------------------------- extraction

namespace {

constexpr uint32_t kNoState = 100000000;

// The longest match from every start byte of the text, as
// match_string_fso_with_info gives them in mode 0, appended to `records`
// as (start, inclusive end, final type - 1, count so far) in start order.
// Walking from each start on its own reads a long run of bytes that an
// expression keeps taking once per start, quadratic in its length; here
// the walks of all starts go together over the text once. Walks that reach
// one state after the same byte read alike from there on, so they go on as
// one walk: a node stands for it, the joined walks' nodes its children. A
// node keeps the last final its walk reached; a start's longest match is
// the one its latest node with a final kept (later nodes came later).
// The transitions taken are added to *steps.
void longest_matches(light_concepts_scratch &s, const char *string, FSOBJECT *fso, uint64_t *steps) {
  if (fso == nullptr || fso->getTransX == nullptr || fso->nb_states == 0) return;
  void *cursor = fso->getTransX(fso);
  if (cursor == nullptr) return;
  const props *p = fso->props(fso);
  const int32_t shift = p->start_anchor != 0 ? 1 : 0;
  const auto length = static_cast<int32_t>(std::strlen(string));
  const int32_t n = length + shift + (p->end_anchor != 0 ? 1 : 0);
  auto byte_at = [&](int32_t i) -> uint32_t {
    if (i < shift) return 2;
    if (i - shift >= length) return 3;
    return static_cast<unsigned char>(string[i - shift]);
  };
  auto step = [&](uint32_t state, uint32_t label) -> uint32_t {
    void *c = fso_first_with_label(fso, cursor, state, label, 0);
    return c == nullptr ? kNoState : fso->arrStateX(fso, c);
  };
  auto &table = s.reached_at;
  auto &nodes = s.nodes;
  auto &walks = s.walks;
  auto &next = s.next_walks;
  nodes.clear();
  walks.clear();
  s.leaf_of.assign(static_cast<size_t>(n), -1);
  uint64_t taken = 0;
  auto new_node = [&]() {
    nodes.push_back({-1, -1, 0});
    return static_cast<int32_t>(nodes.size() - 1);
  };
  for (int32_t pos = 0; pos < n; ++pos) {
    const uint64_t here = ++s.generation;
    const uint32_t b = byte_at(pos);
    next.clear();
    // The cell of a state reached at this position, or the empty cell
    // where it goes; the table is kept at most half full.
    auto cell = [&](uint32_t to) -> light_concepts_scratch::reached & {
      const size_t mask = table.size() - 1;
      size_t at = (to * 0x9e3779b1u) & mask;
      while (table[at].generation == here && table[at].state != to) at = (at + 1) & mask;
      return table[at];
    };
    // A walk that reaches `to`: alone there so far, or joined to the walk
    // already there under a node of the two (made once per state).
    auto land = [&](int32_t node, uint32_t to) {
      if (2 * (next.size() + 1) > table.size()) {
        table.assign(std::max<size_t>(64, 2 * table.size()), {0, 0, 0});
        for (size_t k = 0; k < next.size(); ++k)
          cell(next[k].state) = {here, next[k].state, static_cast<uint32_t>(k)};
      }
      light_concepts_scratch::reached &c = cell(to);
      if (c.generation != here) {
        c = {here, to, static_cast<uint32_t>(next.size())};
        next.push_back({to, node, false});
        return;
      }
      light_concepts_walk &w = next[c.slot];
      if (!w.joined) {
        const int32_t parent = new_node();
        nodes[static_cast<size_t>(w.node)].parent = parent;
        w.node = parent;
        w.joined = true;
      }
      nodes[static_cast<size_t>(node)].parent = w.node;
    };
    // The walk of the start here (one that reads not even its first byte
    // leaves nothing). Its node comes before the nodes made for walks
    // meeting here, as every node comes before the node of the walk it
    // joins.
    ++taken;
    const uint32_t first = step(0, b);
    int32_t leaf = -1;
    if (first != kNoState) {
      leaf = new_node();
      s.leaf_of[static_cast<size_t>(pos)] = leaf;
    }
    for (const light_concepts_walk &w : walks) {
      ++taken;
      const uint32_t to = step(w.state, b);
      if (to != kNoState) land(w.node, to);
    }
    if (leaf >= 0) land(leaf, first);
    for (const light_concepts_walk &w : next) {
      const int32_t type = fso->stateType(fso, w.state);
      if (type == 0) continue;
      light_concepts_node &node = nodes[static_cast<size_t>(w.node)];
      node.end = pos - shift;
      node.type = type;
    }
    walks.swap(next);
  }
  fso->freeTransX(fso, cursor);
  *steps += taken;
  // A node's own final counts only when no later node of its walk has one;
  // a node's parent comes after it, so is settled first.
  for (size_t v = nodes.size(); v-- > 0;) {
    const int32_t parent = nodes[v].parent;
    if (parent >= 0 && nodes[static_cast<size_t>(parent)].end >= 0) {
      nodes[v].end = nodes[static_cast<size_t>(parent)].end;
      nodes[v].type = nodes[static_cast<size_t>(parent)].type;
    }
  }
  std::vector<int32_t> &rec = s.records;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t leaf = s.leaf_of[static_cast<size_t>(i)];
    if (leaf < 0 || nodes[static_cast<size_t>(leaf)].end < 0) continue;
    const light_concepts_node &node = nodes[static_cast<size_t>(leaf)];
    const auto m = static_cast<int32_t>(rec.size() / 4);
    rec.insert(rec.end(), {i, node.end, node.type - 1, m});
  }
}

// The extraction over the text's words: `given` when a caller's tokenizer
// of the same cut took them, else the light concepts' own tokenizer's (none
// without one).
int32_t extract_over(light_concepts_results *r, const char *text, const sent_info *given, light_concepts *lc,
                     light_concepts_engine *engine, int32_t flag) {
  clear_light_concepts_results(r);
  if (lc == nullptr || text == nullptr) return 1;
  // Scratch of this call's own only without an engine to keep it.
  std::unique_ptr<light_concepts_scratch> own;
  light_concepts_scratch *sc = nullptr;
  if (engine != nullptr) {
    if (engine->scratch == nullptr) engine->scratch = new light_concepts_scratch;
    sc = engine->scratch;
  } else {
    own = std::make_unique<light_concepts_scratch>();
    sc = own.get();
  }
  dl_tab *pos = sc->positions;
  dl_tab *info = sc->values;

  uint32_t words = 0;
  const sent_info *si = r->sentence;
  if (given != nullptr) {
    r->sentence->nb_words = 0;
    si = given;
    words = given->nb_words;
  } else if (lc->tokenizer != nullptr) {
    // The sentence's tokens belong to the tokenizer that made them.
    if (r->tokenizer != nullptr && r->tokenizer != lc->tokenizer) {
      rm_sent_info(r->sentence, r->tokenizer, 0);
      r->sentence = init_sent_info();
    }
    r->tokenizer = lc->tokenizer;
    words = tokenize_to_sent_info(r->sentence, text, lc->tokenizer);
    si = r->sentence;
  } else {
    r->sentence->nb_words = 0;
  }
  // The regular expressions need the byte map, made with the string; the
  // pattern set is walked over the words without it when it can be.
  const bool with_words = given != nullptr || lc->tokenizer != nullptr;
  bool made = false;
  if (with_words && lc->regex != nullptr) {
    words_string(*sc, si, true);
    made = true;
  }

  if (lc->patterns != nullptr && words > 0) {
    const int32_t type = flag == 0 ? 1 : 0;
    int32_t n = -1;
    // The last position of the joined words, at or past which positions
    // belong to the last word.
    uint32_t covered = 0;
    if (!made) {
      if (sc->word_starts.size() < words + 1) sc->word_starts.resize(words + 1);
      n = match_words_fpat(pos, info, sc->word_starts.data(), si, lc->patterns, type);
      if (n >= 0) covered = static_cast<uint32_t>(sc->word_starts[words]);
    }
    if (n < 0) {
      if (!made) words_string(*sc, si, false);
      made = true;
      // The matcher writes each match it counts before reading it back.
      n = match_string_fpat(pos, nullptr, info, sc->padded.c_str(), lc->patterns, type);
      // The flat string is the padded one less its two outer '/'.
      covered = static_cast<uint32_t>(sc->padded_length - 2) + 1;
    }
    for (int32_t m = 0; m < n; ++m) {
      const int32_t start = get_at_dl_tab(pos, static_cast<uint32_t>(2 * m));
      const int32_t end = get_at_dl_tab(pos, static_cast<uint32_t>(2 * m + 1)) - 1;
      const int32_t ws = word_at(sc->word_starts, start, covered, words);
      const int32_t we = word_at(sc->word_starts, end, covered, words);
      add_set_results(r, lc, get_at_dl_tab(info, static_cast<uint32_t>(m)) - 1, ws, we,
                      si_start(si, static_cast<uint32_t>(ws)),
                      si_end(si, static_cast<uint32_t>(we)));
    }
  }

  if (lc->regex != nullptr) {
    uint32_t byte_covered = 0;
    if (words > 0) byte_covered = static_cast<uint32_t>(si_end(si, words - 1)) + 1;
    std::vector<int32_t> &rec = sc->records;
    rec.clear();
    uint64_t steps = 0;
    longest_matches(*sc, text, lc->regex, &steps);
    if (engine != nullptr) engine->regex_steps += steps;
    const auto count = static_cast<uint32_t>(rec.size() / 4);
    if (count > 1) std::qsort(rec.data(), count, 4 * sizeof(int32_t), compare_lpc);
    const uint32_t kept = count > 1 ? filter_contained_lpc(rec.data(), count) : count;
    for (uint32_t i = 0; i < kept; ++i) {
      const int32_t *t = rec.data() + 4 * i;
      add_set_results(r, lc, t[2], word_in(sc->byte_map, t[0], byte_covered, words),
                      word_in(sc->byte_map, t[1], byte_covered, words), t[0], t[1]);
    }
  }

  return 1;
}

}  // namespace

int32_t extract_light_concepts(light_concepts_results *r, const char *text, light_concepts *lc,
                               light_concepts_engine *engine, int32_t flag) {
  return extract_over(r, text, nullptr, lc, engine, flag);
}

int32_t extract_light_concepts_words(light_concepts_results *r, const char *text, const sent_info *words,
                                     light_concepts *lc, light_concepts_engine *engine, int32_t flag) {
  if (words == nullptr || lc == nullptr || lc->tokenizer == nullptr) return extract_over(r, text, nullptr, lc, engine, flag);
  return extract_over(r, text, words, lc, engine, flag);
}

namespace {

std::string written(tokenizer_o *tk) {
  char *bytes = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&bytes, &size);
  if (f == nullptr) return {};
  write_tokenizer_o(tk, f);
  std::fclose(f);
  std::string out(bytes != nullptr ? bytes : "", size);
  std::free(bytes);
  return out;
}

}  // namespace

int32_t same_cut_light_concepts(light_concepts *lc, tokenizer_o *tk) {
  if (lc == nullptr || lc->tokenizer == nullptr || tk == nullptr) return 0;
  tokenizer_o *own = lc->tokenizer;
  if (own == tk) return 1;
  // A character-set tokenizer is its byte table or automaton alone, when
  // both are walked by the same functions; other kinds may carry what their
  // files do not hold.
  if (own->kind != TKZ_KIND_CHARSET || tk->kind != TKZ_KIND_CHARSET || own->first_token != tk->first_token ||
      own->next_token != tk->next_token)
    return 0;
  const std::string a = written(own);
  return !a.empty() && a == written(tk) ? 1 : 0;
}

// ------------------------------------------------------------------- object

void rm_light_concepts(light_concepts *lc, int32_t tag) {
  if (lc == nullptr || tag != lc->owner_tag) return;
  if (lc->ref_count > 1) {
    --lc->ref_count;
    return;
  }
  if (lc->tokenizer != nullptr) rm_tokenizer_o(lc->tokenizer, tag);
  if (lc->patterns != nullptr) rm_fpat(lc->patterns, 0);
  if (lc->regex != nullptr) lc->regex->rmO(lc->regex, 0);
  if (lc->names != nullptr) rm_static_d_strings(lc->names, 0);
  kx_free(lc->set_sizes);
  if (lc->set_members != nullptr) rm_static_dl2_tab(lc->set_members, 0);
  kx_free(lc);
}

tokenizer_o *get_tokenizer_light_concepts(light_concepts *lc) { return lc ? lc->tokenizer : nullptr; }

int32_t write_light_concepts(FILE *stream, light_concepts *lc) {
  if (stream == nullptr || lc == nullptr || lc->names == nullptr || lc->set_members == nullptr) return 0;
  kx_write_int32_t(stream, LIGHT_CONCEPTS_TYPE);
  kx_write_int32_t(stream, LIGHT_CONCEPTS_VERSION);
  if (lc->tokenizer != nullptr) {
    kx_write_int32_t(stream, LIGHT_CONCEPTS_TOKENIZER_MARK);
    write_tokenizer_o(lc->tokenizer, stream);
  } else {
    kx_write_int32_t(stream, kAbsent);
  }
  if (lc->patterns != nullptr) {
    kx_write_int32_t(stream, LIGHT_CONCEPTS_FPAT_MARK);
    write_fpat(stream, lc->patterns);
  } else {
    kx_write_int32_t(stream, kAbsent);
  }
  if (lc->regex != nullptr) {
    kx_write_int32_t(stream, LIGHT_CONCEPTS_REGEX_MARK);
    write_fsobject(lc->regex, stream);
  } else {
    kx_write_int32_t(stream, kAbsent);
  }
  kx_write_int32_t(stream, lc->nb_concepts);
  write_static_d_strings(stream, lc->names);
  kx_write_int32_t(stream, lc->nb_sets);
  for (int32_t i = 0; i < lc->nb_sets; ++i) kx_write_int32_t(stream, lc->set_sizes[i]);
  write_static_dl2_tab(stream, lc->set_members);
  return std::ferror(stream) ? 0 : 1;
}

light_concepts *read_light_concepts(FILE *stream) {
  if (short_of(stream, 8)) {
    report(kBad);
    return nullptr;
  }
  if (kx_read_int32_t(stream) != LIGHT_CONCEPTS_TYPE) {
    report("Incorrect file type");
    return nullptr;
  }
  if (kx_read_int32_t(stream) != LIGHT_CONCEPTS_VERSION) {
    report("Unknown version");
    return nullptr;
  }
  auto *lc = static_cast<light_concepts *>(kx_alloc0(sizeof(light_concepts)));
  if (lc == nullptr) return nullptr;
  auto fail = [&]() -> light_concepts * {
    rm_light_concepts(lc, lc->owner_tag);
    return nullptr;
  };
  auto marker = [&](int32_t *out) {
    if (short_of(stream, 4)) return false;
    *out = kx_read_int32_t(stream);
    return true;
  };
  int32_t mark = 0;
  if (!marker(&mark)) return report(kBad), fail();
  if (mark == LIGHT_CONCEPTS_TOKENIZER_MARK && (lc->tokenizer = read_tokenizer_o(stream)) == nullptr)
    return fail();
  if (!marker(&mark)) return report(kBad), fail();
  if (mark == LIGHT_CONCEPTS_FPAT_MARK && (lc->patterns = read_fpat(stream)) == nullptr) return fail();
  if (!marker(&mark)) return report(kBad), fail();
  if (mark == LIGHT_CONCEPTS_REGEX_MARK) {
    lc->regex = read_fsobject(stream);
    if (lc->regex == nullptr) return fail();
    if (spaceDim_fsobject(lc->regex) != 1) return report(kBad), fail();
  }
  if (!marker(&lc->nb_concepts) || lc->nb_concepts < 0) return report(kBad), fail();
  lc->names = read_static_d_strings(stream);
  if (lc->names == nullptr) return fail();
  if (lc->names->nb_strings != static_cast<uint32_t>(lc->nb_concepts)) return report(kBad), fail();
  if (!marker(&lc->nb_sets) || lc->nb_sets < 0 || short_of(stream, 4 * int64_t{lc->nb_sets}))
    return report(kBad), fail();
  lc->set_sizes = static_cast<int32_t *>(kx_alloc0(sizeof(int32_t) * (static_cast<size_t>(lc->nb_sets) + 1)));
  if (lc->set_sizes == nullptr) return fail();
  for (int32_t i = 0; i < lc->nb_sets; ++i) lc->set_sizes[i] = kx_read_int32_t(stream);
  lc->set_members = read_static_dl2_tab(stream);
  if (lc->set_members == nullptr) return fail();
  // Every set lists its size's worth of known concepts, then its end.
  if (lc->set_members->nb_rows != static_cast<uint32_t>(lc->nb_sets)) return report(kBad), fail();
  const static_dl2_tab *m = lc->set_members;
  for (int32_t s = 0; s < lc->nb_sets; ++s) {
    const auto row = static_cast<uint32_t>(s);
    const uint64_t start = m->row_starts[row], size = m->row_sizes[row];
    if (lc->set_sizes[s] < 0 || size != static_cast<uint64_t>(lc->set_sizes[s]) || start + size >= m->nb_values ||
        m->values[start + size] != static_cast<uint32_t>(kEndOfList))
      return report(kBad), fail();
    for (uint64_t k = 0; k < size; ++k)
      if (m->values[start + k] >= static_cast<uint32_t>(lc->nb_concepts)) return report(kBad), fail();
  }
  return lc;
}

light_concepts *load_light_concepts(const char *path) {
  FILE *f = path != nullptr ? std::fopen(path, "rb") : nullptr;
  if (f == nullptr) {
    report(std::string("Unable to open ") + (path ? path : "(null)") + ".");
    return nullptr;
  }
  int32_t family = 0;
  if (short_of(f, 8) || read_file_type(f, &family) != LIGHT_CONCEPTS_TYPE) {
    report(std::string("Incorrect file type in ") + path + ".");
    p_fclose(f);
    return nullptr;
  }
  light_concepts *lc = read_light_concepts(f);
  p_fclose(f);
  return lc;
}

int32_t save_light_concepts(const char *path, light_concepts *lc) {
  FILE *f = std::fopen(path, "wb");
  if (f == nullptr) return 0;
  write_file_type(f, 1, LIGHT_CONCEPTS_TYPE);
  const int32_t ok = write_light_concepts(f, lc);
  return p_fclose(f) == 0 ? ok : 0;
}
