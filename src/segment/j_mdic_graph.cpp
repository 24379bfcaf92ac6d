#include "segment/j_mdic_graph.h"

#include <cstring>
#include <vector>

#include "encodings/chmap_conv.h"
#include "encodings/html/unihtml.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "segment/c_mdic.h"
#include "segment/c_mdic_graph.h"
#include "segment/j_mdic.h"
#include "segment/jp_tokenizer.h"
#include "segment/segment_common.h"
#include "segment/shortest_path_fso.h"
#include "tokenize/u_classifier.h"

bool is_j_katakana_start(uint16_t c) { return (c >= 0x30A1 && c <= 0x30FA) || (c >= 0xFF66 && c <= 0xFF9F); }
bool is_j_katakana_continuation(uint16_t c) {
  return (c >= 0x30A1 && c <= 0x30FE && c != 0x30FB) || (c >= 0xFF66 && c <= 0xFF9F);
}
bool is_j_hiragana(uint16_t c) { return c >= 0x3041 && c <= 0x3093; }
bool is_j_fullwidth_alphabet_start(uint16_t c) { return is_jp_fullwidth_latin(c); }
bool is_j_numeral_start(uint16_t c) { return is_jp_numeral_kanji(c) || (c >= 0xFF10 && c <= 0xFF19); }
bool is_j_numeral_end(uint16_t c) {
  return !(is_j_numeral_start(c) || c == 0xFF65 || c == 0xFF0E || c == 0x30FB || c == 0x2015);
}
bool is_numeral_end(uint16_t c) { return is_j_numeral_end(c) && !(c >= 0x2C && c <= 0x39); }

void add_to_edges(dl_tab *edges, int32_t start, int32_t end, int32_t length, int32_t code, uint32_t k) {
  // The last cell first: one growth check makes room for all four.
  if (set_at_dl_tab(edges, 4 * k + 3, code) == nullptr) return;
  edges->cells[4 * k] = start;
  edges->cells[4 * k + 1] = end;
  edges->cells[4 * k + 2] = length;
}

namespace {

struct Matches {
  dl_tab *edges;
  d_string *flags;
  uint32_t count = 0;
  void add(int32_t start, int32_t length, int32_t code, uint8_t flag) {
    add_to_edges(edges, start, start + length - 1, length, code, count);
    if (flags != nullptr) set_at_d_string(flags, count, static_cast<char>(flag));
    ++count;
  }
};

// The dictionary walk from p: (length, type) of every word, the type of
// the state where it stopped (0 when no unit was taken) and the type after
// the first unit (-1 when the first unit has no transition).
struct Walk {
  std::vector<std::pair<int32_t, int32_t>> words;
  int32_t stop_type = 0;
  int32_t first_type = -1;
};

void walk_from(Walk *walk, const uint16_t *p, const j_mdic *dic, FSOBJECT *fso, void *cursor) {
  walk->words.clear();
  walk->stop_type = 0;
  walk->first_type = -1;
  if (fso == nullptr) return;
  // Words end at whole characters: the first may be a surrogate pair.
  const int32_t first = static_cast<int32_t>(character_units(p)) - 1;
  uint32_t state = 0;
  for (int32_t k = 0; p[k] != 0; ++k) {
    uint32_t next = step_c_mdic_fso(fso, cursor, state, p[k]);
    if (next == JMDIC_ABSENT) break;
    state = next;
    if (k < first || inside_pair(p, static_cast<size_t>(k))) continue;
    int32_t type = fso->stateType(fso, state);
    if (k == first) walk->first_type = type;
    walk->stop_type = word_code_j_mdic(dic, type);
    if (type != 0) walk->words.push_back({k + 1, word_code_j_mdic(dic, type)});
  }
}

bool is_run_code(int32_t code) {
  return code == JMDIC_CODE_UNKNOWN || code == JMDIC_CODE_KATAKANA || code == JMDIC_CODE_HIRAGANA ||
         code == JMDIC_CODE_FW_ASCII || code == JMDIC_CODE_NUM;
}

template <typename Pred>
int32_t run_length(const uint16_t *p, Pred keeps) {
  int32_t m = 0;
  while (p[m] != 0 && keeps(p[m])) ++m;
  return m;
}

// A character no word starts with is an unknown word of its own units.
void add_unknown_then_words(Matches *out, int32_t p, int32_t units, const Walk &walk, uint8_t word_flag) {
  if (walk.first_type <= 0) out->add(p, units, JMDIC_CODE_UNKNOWN, 0);
  for (const auto &[length, type] : walk.words) out->add(p, length, type, word_flag);
}

uint32_t main_matcher(dl_tab *edges, const uint16_t *text, const j_mdic *dic, d_string *flags, bool second) {
  Matches out{edges, flags};
  if (text == nullptr) return 0;
  FSOBJECT *fso = dic->dic_fso;
  walk_cursor walk_state(fso);
  void *cursor = walk_state.get();
  const uint8_t word_flag = dic->weight_cls != nullptr ? 1 : 0;
  // Kept per thread: its word list grows once, not at every text.
  thread_local Walk walk;
  auto is_digit = [](uint16_t c) { return c >= '0' && c <= '9'; };
  for (int32_t p = 0; text[p] != 0;) {
    const uint16_t ch = text[p];
    const bool latin = ch < 0x100 && !(second && is_digit(ch));
    if (latin) {
      int32_t r = run_length(text + p, [&](uint16_t c) { return c < 0x100 && !(second && is_digit(c)); });
      out.add(p, r, JMDIC_CODE_ASCII, 0);
      p += r;
      continue;
    }
    const bool hiragana = !second && is_j_hiragana(ch) && p > 0 && text[p - 1] == 0xFF08;
    bool special = is_j_katakana_start(ch) || is_j_fullwidth_alphabet_start(ch) || is_j_numeral_start(ch) ||
                   hiragana || (second && is_digit(ch));
    walk_from(&walk, text + p, dic, fso, cursor);
    if (second && special && is_j_katakana_start(ch) && !walk.words.empty()) special = false;
    if (!special) {
      const int32_t units = static_cast<int32_t>(character_units(text + p));
      add_unknown_then_words(&out, p, units, walk, word_flag);
      p += units;
      continue;
    }
    for (const auto &[length, type] : walk.words) out.add(p, length, type, word_flag);
    int32_t m = 0, code = 0;
    if (is_j_katakana_start(ch)) {
      m = run_length(text + p, is_j_katakana_continuation);
      code = JMDIC_CODE_KATAKANA;
    } else if (hiragana) {
      m = run_length(text + p, is_j_hiragana);
      code = text[p + m] == 0xFF09 ? JMDIC_CODE_HIRAGANA : walk.stop_type;
    } else if (is_j_fullwidth_alphabet_start(ch)) {
      m = run_length(text + p, is_j_fullwidth_alphabet_start);
      code = JMDIC_CODE_FW_ASCII;
    } else if (is_digit(ch)) {
      m = run_length(text + p, [](uint16_t c) { return !is_numeral_end(c); });
      code = JMDIC_CODE_NUM;
    } else {
      m = run_length(text + p, [](uint16_t c) { return !is_j_numeral_end(c); });
      code = JMDIC_CODE_NUM;
    }
    bool add = true;
    if (!second && out.count > 0) {
      const int32_t *last = edges->cells + 4 * (out.count - 1);
      if (last[0] == p && (last[2] > m || (last[2] == m && !is_run_code(last[3])))) add = false;
    }
    if (add && m >= 1) out.add(p, m, code, 0);
    ++p;
  }
  return out.count;
}

}  // namespace

uint32_t matches_in_buff_j_mdic_fso(dl_tab *edges, const uint16_t *text, const j_mdic *dic, d_string *flags) {
  return main_matcher(edges, text, dic, flags, false);
}

uint32_t matches_in_buff_j_mdic_fso_2(dl_tab *edges, const uint16_t *text, const j_mdic *dic, d_string *flags) {
  return main_matcher(edges, text, dic, flags, true);
}

uint32_t matches_in_katakana_buff_j_mdic_fso(dl_tab *edges, const uint16_t *text, const j_mdic *dic,
                                             d_string *flags) {
  for (uint32_t k = 0; k < 100; ++k) set_at_dl_tab(edges, k, 0);
  Matches out{edges, flags};
  if (text == nullptr) return 0;
  FSOBJECT *fso = dic->dic_fso;
  walk_cursor walk_state(fso);
  void *cursor = walk_state.get();
  const uint8_t word_flag = dic->weight_cls != nullptr ? 1 : 0;
  // Kept per thread: its word list grows once, not at every text.
  thread_local Walk walk;
  for (int32_t s = 0; text[s] != 0; ++s) {
    walk_from(&walk, text + s, dic, fso, cursor);
    for (const auto &[length, type] : walk.words) out.add(s, length, type, word_flag);
    if (walk.words.empty()) out.add(s, 1, JMDIC_CODE_UNKNOWN, 0);
  }
  return out.count;
}

namespace {

// The weights of recent words, per thread: the same candidate words come back
// line after line, and each classifier look-up converts the word to UTF-8 and
// walks the coded table. Direct-mapped, fixed size, allocated once; a slot
// holds a word of up to kCachedUnits units, longer words are looked up each
// time. The cache belongs to one (dictionary serial, weight classifier) pair
// at a time and forgets everything, by a new generation, when another comes.
constexpr uint32_t kCachedUnits = 11;
constexpr uint32_t kWeightSlots = 8192;

struct weight_slot {
  uint32_t generation;
  int32_t weight;
  uint16_t length;
  uint16_t units[kCachedUnits];
};

struct weight_cache {
  std::vector<weight_slot> slots = std::vector<weight_slot>(kWeightSlots);
  uint32_t generation = 0;
  uint32_t serial = 0;
  const u_classifier *cls = nullptr;
};

int32_t looked_up_weight(const uint16_t *word, int32_t length, const j_mdic *dic, uint16_t *key) {
  for (int32_t k = 0; k < length; ++k) key[k] = word[k];
  key[length] = 0;
  return lookup_num_entry_u_classifier(key, '/', dic->weight_cls);
}

}  // namespace

int32_t word_weight_j_mdic(const uint16_t *word, int32_t length, const j_mdic *dic) {
  if (length <= 0) {
    uint16_t empty = 0;
    return looked_up_weight(word, 0, dic, &empty);
  }
  if (static_cast<uint32_t>(length) > kCachedUnits) {
    thread_local std::vector<uint16_t> long_word;
    if (long_word.size() < static_cast<size_t>(length) + 1) long_word.resize(static_cast<size_t>(length) + 1);
    return looked_up_weight(word, length, dic, long_word.data());
  }
  thread_local weight_cache cache;
  if (cache.serial != dic->serial || cache.cls != dic->weight_cls || cache.generation == 0) {
    cache.serial = dic->serial;
    cache.cls = dic->weight_cls;
    if (++cache.generation == 0) {
      // Generations ran round: old slots could pass for new ones.
      for (weight_slot &slot : cache.slots) slot.generation = 0;
      cache.generation = 1;
    }
  }
  uint32_t hash = 2166136261u;
  for (int32_t k = 0; k < length; ++k) hash = (hash ^ word[k]) * 16777619u;
  weight_slot &slot = cache.slots[(hash ^ (hash >> 15)) & (kWeightSlots - 1)];
  if (slot.generation == cache.generation && slot.length == length &&
      std::memcmp(slot.units, word, sizeof(uint16_t) * static_cast<size_t>(length)) == 0)
    return slot.weight;
  uint16_t key[kCachedUnits + 1];
  const int32_t weight = looked_up_weight(word, length, dic, key);
  slot.generation = cache.generation;
  slot.weight = weight;
  slot.length = static_cast<uint16_t>(length);
  std::memcpy(slot.units, word, sizeof(uint16_t) * static_cast<size_t>(length));
  return weight;
}

uint32_t edge_weight_j_mdic(const int32_t *edge, uint8_t flag, const uint16_t *text, const j_mdic *dic) {
  if (flag == 0 || dic->weight_cls == nullptr) return 20000;
  const int32_t start = edge[0], length = edge[1] - edge[0] + 1;
  const uint16_t *word = text + start;
  int32_t w = word_weight_j_mdic(word, length, dic);
  uint16_t first = word[0];
  if (w == JMDIC_ABSENT) return start == 0 ? 20000 : 10000;
  int64_t base = 10000;
  if (length == 1) {
    if (is_j_katakana_start(first) || first == 0x30FC)
      base = 20000;
    else
      w /= 10;
  }
  int64_t weight = w < 10000 ? base - w : 0;
  weight /= length;
  if (edge[3] == JMDIC_CODE_KATAKANA || edge[3] == JMDIC_CODE_UNKNOWN) weight += 10000;
  return static_cast<uint32_t>(weight);
}

FSOBJECT *edges_to_graph_j_mdic(uint32_t nb_edges, const int32_t *edges, uint32_t n, FSOBJECT *graph,
                                const uint8_t *flags, const uint16_t *text, const j_mdic *dic) {
  return edges_to_weighted_graph(nb_edges, edges, n, graph, flags, text, dic,
                                 [](const int32_t *edge, uint8_t flag, const uint16_t *t, const void *d) {
                                   return edge_weight_j_mdic(edge, flag, t, static_cast<const j_mdic *>(d));
                                 });
}

int32_t get_j_mdic_information(int32_t *codes, const int32_t *ends, const int32_t *edges, uint32_t nb_edges,
                               uint32_t count, int32_t first_start) {
  return get_c_mdic_information_2(codes, ends, edges, nb_edges, count, first_start);
}

uint32_t segment_buff_j_mdic(dl_tab *ends, dl_tab *codes, const uint16_t *text, const j_mdic *dic, FSOBJECT *graph) {
  uint32_t n = 0;
  while (text != nullptr && text[n] != 0) ++n;
  if (n == 0) return 0;
  dl_tab *edges = init_dl_tab(40 * n);
  dl_tab *path = init_dl_tab(10 * n);
  d_string *flags = init_d_string(4 * n);
  uint32_t nb = matches_in_buff_j_mdic_fso(edges, text, dic, flags);
  FSOBJECT *g = edges_to_graph_j_mdic(nb, edges->cells, n, graph, reinterpret_cast<const uint8_t *>(flags->buffer),
                                      text, dic);
  uint32_t words = g != nullptr ? shortest_path_fsobject(path, nullptr, 0, g) : 0;
  if (words > 0) {
    dl_tab_adjust_size(codes, words);
    for (uint32_t k = 0; k < words; ++k) set_at_dl_tab(ends, k, path->cells[k]);
    for (uint32_t k = 0; k < words; ++k) set_at_dl_tab(codes, k, 0);
    get_j_mdic_information(codes->cells, path->cells, edges->cells, nb, words, 0);
  }
  if (graph == nullptr && g != nullptr) g->rmO(g, 0);
  free_dl_tab(edges);
  free_dl_tab(path);
  free_d_string(flags);
  return words;
}

int tokenize_webpage_shortest_path(FILE *out, const char *page, uint64_t length, kx_encoding encoding,
                                   const chmap *map, const char *dictionary_path) {
  j_mdic *dic = load_j_mdic(dictionary_path);
  if (dic == nullptr) return 0;
  d_ustring *wide = init_d_ustring(static_cast<uint32_t>(length) + 1);
  d_ustring *text = init_d_ustring(static_cast<uint32_t>(length) + 1);
  touni_chmap(wide, page, length, encoding, map);
  fast_unihtml_to_txt(text, wide->units);
  std::vector<uint16_t> line;
  dl_tab *ends = init_dl_tab(64), *codes = init_dl_tab(64);
  const int32_t big_endian = 0;
  const auto put = [&](uint16_t unit) { putunic_local(unit, out, &big_endian); };
  int32_t number = 0;
  for (uint32_t start = 0; start < text->length;) {
    uint32_t stop = start;
    while (stop < text->length && text->units[stop] != 0x0A) ++stop;
    if (stop < text->length) ++stop;  // the line feed ends its line
    line.assign(text->units + start, text->units + stop);
    line.push_back(0);
    printf("Processing %d...\n", ++number);
    uint32_t words = segment_buff_j_mdic(ends, codes, line.data(), dic, nullptr);
    if (words > 0) {
      put('/');
      for (uint32_t k = 0, from = 0; k < words; from = static_cast<uint32_t>(ends->cells[k]), ++k) {
        for (uint32_t i = from; i < static_cast<uint32_t>(ends->cells[k]); ++i) put(line[i]);
        put('/');
      }
      put(0x0A);
    }
    start = stop;
  }
  put(0);
  put(0);
  fflush(stdout);
  free_dl_tab(ends);
  free_dl_tab(codes);
  free_d_ustring(wide);
  free_d_ustring(text);
  rm_j_mdic(dic);
  return 1;
}
