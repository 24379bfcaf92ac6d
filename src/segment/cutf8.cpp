#include "segment/cutf8.h"

#include <cstring>
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "encodings/unicode/utf8_conv.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/d_ustring.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/utoken.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/fso_walk.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/dir_table.h"
#include "segment/c_mdic.h"
#include "segment/segment_common.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr const char *kBad = "Bad chinese_utf8_dictionary in file.";
constexpr int32_t kFallbackWeight = 1000;
constexpr int64_t kFar = 100000000;

const char *kUnknownInfo = "UNKNOWN";
const char *kAsciiInfo = "ASCII";

// One edge of a sentence graph: nodes are unit positions in the sentence.
struct edge {
  int32_t from, to, type, weight;  // type 0: no information
};

// The lightest path from node 0 to node n over edges grouped by their
// source (index[p] .. index[p + 1]) with per-edge costs. Nodes are settled
// lowest distance first, the lower node on ties, and an edge replaces a
// predecessor only when strictly lighter. The edge into each node of the
// path is left in `into`; false when n is unreachable. The tables are kept
// from call to call.
struct path_search {
  std::vector<int64_t> dist;
  std::vector<int32_t> into;
  std::vector<char> settled;
  std::vector<std::pair<int64_t, int32_t>> heap;

  template <typename Cost>
  bool run(int32_t n, const std::vector<int32_t> &index, const Cost &cost, const std::vector<int32_t> &targets) {
    dist.assign(static_cast<size_t>(n) + 1, kFar);
    into.assign(static_cast<size_t>(n) + 1, -1);
    settled.assign(static_cast<size_t>(n) + 1, 0);
    heap.clear();
    auto later = std::greater<std::pair<int64_t, int32_t>>();
    dist[0] = 0;
    heap.push_back({0, 0});
    while (!heap.empty()) {
      std::pop_heap(heap.begin(), heap.end(), later);
      auto [d, v] = heap.back();
      heap.pop_back();
      if (settled[v] || d != dist[v]) continue;
      settled[v] = 1;
      if (v == n) break;
      for (int32_t e = index[v]; e < index[v + 1]; ++e) {
        const int32_t to = targets[e];
        if (to > n || settled[to]) continue;
        const int64_t nd = d + cost(e);
        if (nd < dist[to]) {
          dist[to] = nd;
          into[to] = e;
          heap.push_back({nd, to});
          std::push_heap(heap.begin(), heap.end(), later);
        }
      }
    }
    return dist[n] < kFar;
  }
};

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

void add_word(chinese_utf8_utoken_data *data, int32_t start, int32_t end, int32_t type, const char *info,
              size_t info_length) {
  const uint32_t i = static_cast<uint32_t>(data->count);
  set_at_dl_tab(data->starts, i, start);
  set_at_dl_tab(data->ends, i, end);
  set_at_dl_tab(data->types, i, type);
  std::string copy(info, info_length);
  set_at_d_strings(data->infos, i, copy.c_str());
  data->count++;
}

bool starts_with_digit(const char *s) { return s[0] >= '0' && s[0] <= '9'; }

// The scratch of a walk, kept with its token: the sentence's UTF-8 form,
// its byte map, the matches, the graph and the path search.
struct sentence_work {
  d_string *utf8 = init_d_string(256);
  dl_tab *byte_units = init_dl_tab(256);
  d_ustring *sentence = init_d_ustring(128);
  dl_tab *piece_starts = init_dl_tab(16);
  dl_tab *piece_ends = init_dl_tab(16);
  dl_tab *piece_types = init_dl_tab(16);
  std::vector<edge> matches;
  std::vector<char> covered;
  std::vector<int32_t> index, targets, types, weights, first_match, at, source_of, path;
  std::vector<edge> by_start;
  path_search search;
  std::string run;
  ~sentence_work() {
    free_d_string(utf8);
    free_dl_tab(byte_units);
    free_d_ustring(sentence);
    free_dl_tab(piece_starts);
    free_dl_tab(piece_ends);
    free_dl_tab(piece_types);
  }
};

// Words of one part or word span a..b (sentence nodes) of dictionary type t:
// decompounded when asked and 4 units or longer, else one word.
void emit_span(chinese_utf8_dictionary *dic, chinese_utf8_utoken_data *data, sentence_work &w, int32_t offset,
               int32_t a, int32_t b, int32_t type, const char *tag, size_t tag_length) {
  if (dic->decompound != 0 && b - a + 1 >= 4) {
    const int32_t n = break_compound_chinese_utf8_dictionary(w.piece_starts, w.piece_ends, w.piece_types, a, b,
                                                             w.index.data(), w.targets.data(), w.types.data(),
                                                             w.weights.data());
    for (int32_t k = n - 1; k >= 0; --k) {
      const char *info = info_of_type_chinese_utf8_dictionary(dic, get_at_dl_tab(w.piece_types, k));
      add_word(data, offset + get_at_dl_tab(w.piece_starts, k), offset + get_at_dl_tab(w.piece_ends, k),
               CUTF8_TYPE_WORD, info, std::strlen(info));
    }
    return;
  }
  (void)type;
  add_word(data, offset + a, offset + b, CUTF8_TYPE_WORD, tag, tag_length);
}

void tokenize_sentence(chinese_utf8_dictionary *dic, chinese_utf8_utoken_data *data, sentence_work &w,
                       const uint16_t *s, int32_t n, int32_t offset) {
  // 1. Every dictionary match from every character start, in units.
  ucs2_to_utf8_map_d_string_with_len(w.byte_units, w.utf8, s, static_cast<uint64_t>(n));
  const int32_t bytes = static_cast<int32_t>(w.utf8->length);
  const auto *u8 = reinterpret_cast<const unsigned char *>(w.utf8->buffer);
  const int32_t *unit_of = w.byte_units->cells;
  w.matches.clear();
  // A match is kept when it ends on a character boundary.
  auto found = [&](int32_t first, int32_t last, int32_t type) {
    if (last + 1 < bytes && is_continuation(u8[last + 1])) return;
    const int32_t from = unit_of[first], to = last + 1 < bytes ? unit_of[last + 1] : n;
    if (to > from && to <= n) w.matches.push_back({from, to, type, 1});
  };
  FSOBJECT *fso = dic->dictionary;
  if (fso != nullptr && fso->nb_states > 0 && fso->type == AT_DIR_13_TYPE && fso->fso_object != nullptr) {
    // The direct layout is read cell by cell.
    const auto *dir = static_cast<const AT_DIR_13 *>(fso->fso_object);
    const uint32_t *first_states = dic->first_unit_states;
    for (int32_t i = 0; i < bytes && dir->length > 0; ++i) {
      if (is_continuation(u8[i])) continue;
      uint32_t st = 0, k = static_cast<uint32_t>(i);
      const uint16_t unit = s[unit_of[i]];
      if (first_states != nullptr && (unit < 0xD800 || unit > 0xDFFF)) {
        // The first character in one look-up.
        st = first_states[unit];
        k += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        if (st == FSO_ABSENT) continue;
        if (dir_is_final(dir, st)) found(i, static_cast<int32_t>(k) - 1, static_cast<int32_t>(dir_final_value(dir, st)));
      }
      for (; k < static_cast<uint32_t>(bytes); ++k) {
        st = dir_step(dir, st, u8[k]);
        if (st == FSO_ABSENT) break;
        if (dir_is_final(dir, st)) found(i, static_cast<int32_t>(k), static_cast<int32_t>(dir_final_value(dir, st)));
      }
    }
  } else if (fso != nullptr && fso->nb_states > 0) {
    walk_cursor cursor(fso);
    for (int32_t i = 0; i < bytes; ++i) {
      if (is_continuation(u8[i])) continue;
      for (uint32_t st = 0, k = static_cast<uint32_t>(i); k < static_cast<uint32_t>(bytes); ++k) {
        void *c = fso_first_with_label(fso, cursor.get(), st, u8[k], 0);
        if (c == nullptr) break;
        st = fso->arrStateX(fso, c);
        const int32_t type = fso->stateType(fso, st);
        if (type != 0) found(i, static_cast<int32_t>(k), type);
      }
    }
  }
  // Matches by start (stable: the walk's order within a start).
  w.first_match.assign(static_cast<size_t>(n) + 1, 0);
  for (const edge &m : w.matches) w.first_match[m.from + 1]++;
  for (int32_t p = 0; p < n; ++p) w.first_match[p + 1] += w.first_match[p];
  w.by_start.resize(w.matches.size());
  w.at.assign(w.first_match.begin(), w.first_match.end() - 1);
  for (const edge &m : w.matches) w.by_start[w.at[m.from]++] = m;
  const std::vector<int32_t> &first_match = w.first_match;
  const std::vector<edge> &by_start = w.by_start;
  // 2. Covered units.
  w.covered.assign(static_cast<size_t>(n), 0);
  for (const edge &m : by_start)
    for (int32_t p = m.from; p < m.to; ++p) w.covered[p] = 1;
  // 3. Edges, grouped by source.
  w.targets.clear();
  w.types.clear();
  w.weights.clear();
  std::vector<int32_t> &source_of = w.source_of;
  source_of.clear();
  auto push = [&](int32_t from, int32_t to, int32_t type, int32_t weight) {
    w.targets.push_back(to);
    w.types.push_back(type);
    w.weights.push_back(weight);
    source_of.push_back(from);
  };
  for (int32_t p = 0; p < n;) {
    if (!w.covered[p] && s[p] < 0x80) {
      // Nodes inside the run get no edges of their own.
      int32_t q = p;
      while (q < n && !w.covered[q] && s[q] < 0x80) ++q;
      push(p, q, 0, 1);
      p = q;
      continue;
    }
    bool single = false;
    for (int32_t k = first_match[p]; k < first_match[p + 1]; ++k) {
      push(p, by_start[k].to, by_start[k].type, 1);
      if (by_start[k].to == p + 1) single = true;
    }
    if (!single) push(p, p + 1, 0, kFallbackWeight);
    ++p;
  }
  // Edges were added by rising source: node p's are index[p] .. index[p + 1].
  w.index.assign(static_cast<size_t>(n) + 2, 0);
  for (int32_t from : source_of) w.index[from + 1]++;
  for (int32_t p = 0; p <= n; ++p) w.index[p + 1] += w.index[p];
  // 4. The lightest path.
  if (!w.search.run(n, w.index, [&](int32_t e) { return static_cast<int64_t>(w.weights[e]); }, w.targets)) return;
  const std::vector<int32_t> &into = w.search.into;
  std::vector<int32_t> &path = w.path;
  path.clear();
  for (int32_t v = n; v > 0;) {
    const int32_t e = into[v];
    path.push_back(e);
    v = source_of[e];
  }
  // 5. Words in text order.
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    const int32_t e = *it, from = source_of[e], to = w.targets[e], type = w.types[e];
    if (type == 0 && to == from + 1 && s[from] >= 0x80) {
      const int32_t last = data->count - 1;
      if (last >= 0 && std::strcmp(get_at_d_strings(nullptr, data->infos, static_cast<uint32_t>(last)),
                                   kUnknownInfo) == 0) {
        set_at_dl_tab(data->ends, static_cast<uint32_t>(last), offset + from);
      } else {
        add_word(data, offset + from, offset + from, CUTF8_TYPE_UNKNOWN, kUnknownInfo, std::strlen(kUnknownInfo));
      }
      continue;
    }
    if (type == 0) {
      w.run.assign(static_cast<size_t>(to - from), ' ');
      for (int32_t k = from; k < to; ++k) w.run[k - from] = static_cast<char>(s[k]);
      if (dic->ascii == nullptr) {
        add_word(data, offset + from, offset + to - 1, 1, kAsciiInfo, std::strlen(kAsciiInfo));
        continue;
      }
      token *t = dic->ascii->getToken(dic->ascii);
      for (token *r = dic->ascii->first_token(dic->ascii, t, w.run.c_str()); r != nullptr;
           r = dic->ascii->next_token(dic->ascii, t, w.run.c_str())) {
        if (r->start < 0 || r->end < r->start || r->end >= to - from) continue;
        add_word(data, offset + from + r->start, offset + from + r->end, r->type, kAsciiInfo,
                 std::strlen(kAsciiInfo));
      }
      dic->ascii->rmToken(dic->ascii, t, 0);
      continue;
    }
    const char *info = info_of_type_chinese_utf8_dictionary(dic, type);
    if (!starts_with_digit(info)) {
      emit_span(dic, data, w, offset, from, to - 1, type, info, std::strlen(info));
      continue;
    }
    cutf8_part parts[64];
    int32_t count = 0;
    if (!parse_parts_chinese_utf8_dictionary(info, to - from, parts, 64, &count)) continue;
    int32_t at = from;
    for (int32_t k = 0; k < count; ++k) {
      if (parts[k].length <= 0) continue;
      emit_span(dic, data, w, offset, at, at + parts[k].length - 1, type, parts[k].tag,
                static_cast<size_t>(parts[k].tag_length));
      at += parts[k].length;
    }
  }
}

}  // namespace

int32_t parse_parts_chinese_utf8_dictionary(const char *description, int32_t length, cutf8_part *parts,
                                            int32_t room, int32_t *count) {
  *count = 0;
  std::vector<int32_t> lengths;
  const char *p = description;
  for (;;) {
    if (*p < '0' || *p > '9') {
      pup_exeption(KX_LEVEL_ERROR, "wrong format, miss ,");
      return 0;
    }
    int64_t v = 0;
    while (*p >= '0' && *p <= '9') {
      if (v < 100000000) v = v * 10 + (*p - '0');
      ++p;
    }
    lengths.push_back(static_cast<int32_t>(v));
    if (*p == '/') {
      ++p;
      continue;
    }
    if (*p == '|') {
      ++p;
      break;
    }
    pup_exeption(KX_LEVEL_ERROR, *p == 0 ? "wrong format, miss ," : "wrong format, miss / or |");
    return 0;
  }
  std::vector<std::pair<const char *, int32_t>> tags;
  for (const char *t = p;;) {
    const char *slash = std::strchr(t, '/');
    const int32_t n = static_cast<int32_t>(slash != nullptr ? slash - t : std::strlen(t));
    tags.push_back({t, n});
    if (slash == nullptr) break;
    t = slash + 1;
  }
  if (tags.size() != lengths.size()) {
    pup_exeption(KX_LEVEL_ERROR, "nb not match");
    return 0;
  }
  int32_t used = 0;
  for (size_t k = 0; k < lengths.size() && *count < room && used < length; ++k) {
    int32_t l = lengths[k];
    if (l > length - used) l = length - used;
    parts[*count] = {l, tags[k].first, tags[k].second};
    ++*count;
    used += l;
  }
  // A description shorter than its word gives the rest to its last part.
  if (*count > 0 && used < length) parts[*count - 1].length += length - used;
  return 1;
}

int32_t break_compound_chinese_utf8_dictionary(dl_tab *piece_starts, dl_tab *piece_ends, dl_tab *piece_types,
                                               int32_t first, int32_t last, const int32_t *edge_index,
                                               const int32_t *edge_targets, const int32_t *edge_types,
                                               const int32_t *edge_weights) {
  const int32_t count = last - first + 1;
  std::vector<int32_t> index(static_cast<size_t>(count) + 2, 0), targets, types, sources;
  std::vector<int64_t> costs;
  for (int32_t i = 0; i < count; ++i) {
    index[i] = static_cast<int32_t>(targets.size());
    for (int32_t e = edge_index[first + i]; e < edge_index[first + i + 1]; ++e) {
      const int32_t to = edge_targets[e] - first;
      if (to > count) continue;
      const int32_t k = to - i;
      const int64_t w = edge_weights[e];
      targets.push_back(to);
      sources.push_back(i);
      types.push_back(edge_types[e]);
      costs.push_back(k >= 2 ? w * (k - 1) : 2 * w);
    }
  }
  index[count] = index[count + 1] = static_cast<int32_t>(targets.size());
  path_search search;
  const bool reached = search.run(count, index, [&](int32_t e) { return costs[e]; }, targets);
  const std::vector<int32_t> &into = search.into;
  int32_t pieces = 0;
  auto record = [&](int32_t a, int32_t b, int32_t type) {
    set_at_dl_tab(piece_starts, static_cast<uint32_t>(pieces), first + a);
    set_at_dl_tab(piece_ends, static_cast<uint32_t>(pieces), first + b);
    set_at_dl_tab(piece_types, static_cast<uint32_t>(pieces), type);
    ++pieces;
  };
  if (!reached) {
    record(0, count - 1, CUTF8_NO_TYPE);
    return pieces;
  }
  for (int32_t v = count; v > 0;) {
    const int32_t e = into[v], from = sources[e];
    if (types[e] != 0 && v - from > 1) {
      record(from, v - 1, types[e]);
      v = from;
      continue;
    }
    record(0, v - 1, CUTF8_NO_TYPE);
    break;
  }
  return pieces;
}

chinese_utf8_dictionary *init_chinese_utf8_dictionary() {
  auto *dic = static_cast<chinese_utf8_dictionary *>(kx_alloc0(sizeof(chinese_utf8_dictionary)));
  if (dic == nullptr) return nullptr;
  dic->infos = init_d_strings(16);
  return dic;
}

void index_first_units_chinese_utf8_dictionary(chinese_utf8_dictionary *dic) {
  if (dic == nullptr) return;
  kx_free(dic->first_unit_states);
  dic->first_unit_states = nullptr;
  FSOBJECT *fso = dic->dictionary;
  if (fso == nullptr || fso->type != AT_DIR_13_TYPE || fso->fso_object == nullptr) return;
  const auto *dir = static_cast<const AT_DIR_13 *>(fso->fso_object);
  if (dir->length == 0) return;
  auto *states = static_cast<uint32_t *>(kx_alloc(sizeof(uint32_t) * 65536));
  if (states == nullptr) return;
  for (uint32_t unit = 0; unit < 65536; ++unit) {
    char utf8[4];
    const int32_t n = unit >= 0xD800 && unit <= 0xDFFF ? 0 : uni2utf8(utf8, unit);
    uint32_t st = n > 0 ? 0 : FSO_ABSENT;
    for (int32_t k = 0; k < n && st != FSO_ABSENT; ++k) st = dir_step(dir, st, static_cast<uint8_t>(utf8[k]));
    states[unit] = st;
  }
  dic->first_unit_states = states;
}

void rm_chinese_utf8_dictionary(chinese_utf8_dictionary *dic, int32_t) {
  if (dic == nullptr) return;
  kx_free(dic->first_unit_states);
  if (dic->dictionary != nullptr) rm_fsobject(dic->dictionary);
  rm_d_strings(dic->infos, dic->infos != nullptr ? dic->infos->owner : 0);
  if (dic->ascii != nullptr) rm_tokenizer_o(dic->ascii, dic->ascii->owner);
  kx_free(dic);
}

void set_do_decompound_chinese_utf8_dictionary(chinese_utf8_dictionary *dic, int32_t on) {
  if (dic != nullptr) dic->decompound = on;
}

const char *info_of_type_chinese_utf8_dictionary(const chinese_utf8_dictionary *dic, int32_t type) {
  if (dic == nullptr || dic->infos == nullptr) return "";
  uint32_t i = type >= 1 && type - 1 < dic->info_count ? static_cast<uint32_t>(type - 1) : 0;
  return get_at_d_strings(nullptr, dic->infos, i);
}

// ---------------------------------------------------------------------------
// Stream form

chinese_utf8_dictionary *read_chinese_utf8_dictionary(FILE *stream) {
  if (stream == nullptr || kx_stream_bytes_left(stream) < 4) {
    pup_exeption(KX_LEVEL_ERROR, kBad);
    return nullptr;
  }
  if (kx_read_int32_t(stream) != CUTF8_VERSION) return nullptr;
  FSOBJECT *fso = read_fsobject(stream);
  if (fso == nullptr) return nullptr;
  fso->ref_count++;
  chinese_utf8_dictionary *dic = init_chinese_utf8_dictionary();
  dic->dictionary = fso;
  auto bad = [&]() {
    pup_exeption(KX_LEVEL_ERROR, kBad);
    rm_chinese_utf8_dictionary(dic, 0);
    return static_cast<chinese_utf8_dictionary *>(nullptr);
  };
  if (kx_stream_bytes_left(stream) < 4) return bad();
  const int32_t count = kx_read_int32_t(stream);
  if (read_d_strings(dic->infos, stream) == nullptr) {
    rm_chinese_utf8_dictionary(dic, 0);
    return nullptr;
  }
  if (count < 0 || static_cast<uint32_t>(count) > get_nb_strings_d_strings(dic->infos)) return bad();
  dic->info_count = count;
  if (kx_stream_bytes_left(stream) < 8) return bad();
  const long at = std::ftell(stream);
  if (kx_read_int32_t(stream) != CUTF8_NO_ASCII) {
    std::fseek(stream, at, SEEK_SET);
    dic->ascii = read_tokenizer_o(stream);
    if (dic->ascii == nullptr) {
      rm_chinese_utf8_dictionary(dic, 0);
      return nullptr;
    }
    dic->ascii->ref_count++;
  }
  if (kx_stream_bytes_left(stream) < 4) return bad();
  dic->decompound = kx_read_int32_t(stream);
  index_first_units_chinese_utf8_dictionary(dic);
  return dic;
}

int write_chinese_utf8_dictionary(FILE *stream, const chinese_utf8_dictionary *dic) {
  if (stream == nullptr || dic == nullptr || dic->dictionary == nullptr) return 0;
  kx_write_int32_t(stream, CUTF8_VERSION);
  write_fsobject(dic->dictionary, stream);
  kx_write_int32_t(stream, dic->info_count);
  write_d_strings(stream, dic->infos);
  if (dic->ascii != nullptr)
    dic->ascii->write(dic->ascii, stream);
  else
    kx_write_int32_t(stream, CUTF8_NO_ASCII);
  kx_write_int32_t(stream, dic->decompound);
  return std::ferror(stream) == 0 ? 1 : 0;
}

int save_utkzo_chinese_utf8_dictionary(const char *path, const chinese_utf8_dictionary *dic) {
  FILE *stream = path != nullptr ? std::fopen(path, "wb") : nullptr;
  if (stream == nullptr) return 0;
  kx_write_int32_t(stream, CUTF8_KIND);
  int ok = write_chinese_utf8_dictionary(stream, dic);
  return p_fclose(stream) == 0 ? ok : 0;
}

int save_chinese_utf8_dictionary(const char *path, const chinese_utf8_dictionary *dic) {
  return save_utkzo_chinese_utf8_dictionary(path, dic);
}

// ---------------------------------------------------------------------------
// Walks

chinese_utf8_utoken_data *init_chinese_utf8_utoken_data() {
  auto *data = static_cast<chinese_utf8_utoken_data *>(kx_alloc0(sizeof(chinese_utf8_utoken_data)));
  if (data == nullptr) return nullptr;
  data->starts = init_dl_tab(100);
  data->ends = init_dl_tab(100);
  data->types = init_dl_tab(100);
  data->infos = init_d_strings(100);
  return data;
}

void clear_chinese_utf8_utoken_data(chinese_utf8_utoken_data *data) {
  if (data == nullptr) return;
  clear_dl_tab(data->starts);
  clear_dl_tab(data->ends);
  clear_dl_tab(data->types);
  clear_d_strings(data->infos);
  data->count = 0;
  data->cursor = 0;
}

void rm_chinese_utf8_utoken_data(chinese_utf8_utoken_data *data) {
  if (data == nullptr) return;
  free_dl_tab(data->starts);
  free_dl_tab(data->ends);
  free_dl_tab(data->types);
  rm_d_strings(data->infos, data->infos != nullptr ? data->infos->owner : 0);
  delete static_cast<sentence_work *>(data->work);
  kx_free(data);
}

utoken *get_token_chinese_utf8_dictionary(chinese_utf8_dictionary *) {
  utoken *token = init_utoken();
  if (token != nullptr) token->tokenizer_data = init_chinese_utf8_utoken_data();
  return token;
}

void rm_token_chinese_utf8_dictionary(chinese_utf8_dictionary *, utoken *token, int32_t owner) {
  if (token == nullptr) return;
  rm_chinese_utf8_utoken_data(static_cast<chinese_utf8_utoken_data *>(token->tokenizer_data));
  token->tokenizer_data = nullptr;
  rm_utoken(token, owner);
}

int32_t tokenize_all_chinese_utf8_dictionary(chinese_utf8_dictionary *dic, chinese_utf8_utoken_data *data,
                                             const uint16_t *text) {
  clear_chinese_utf8_utoken_data(data);
  if (dic == nullptr || data == nullptr || text == nullptr) return 0;
  if (data->work == nullptr) data->work = new sentence_work;
  sentence_work &w = *static_cast<sentence_work *>(data->work);
  for (uint32_t offset = 0; text[offset] != 0;) {
    const uint32_t n = first_sentense_chinese(w.sentence, text + offset);
    if (n == 0) break;
    tokenize_sentence(dic, data, w, text + offset, static_cast<int32_t>(n), static_cast<int32_t>(offset));
    offset += n;
  }
  return data->count;
}

namespace {

utoken *hand_out(utoken *token, const uint16_t *text) {
  auto *data = static_cast<chinese_utf8_utoken_data *>(token->tokenizer_data);
  if (data == nullptr || data->cursor >= data->count) return nullptr;
  const uint32_t i = static_cast<uint32_t>(data->cursor++);
  const int32_t start = get_at_dl_tab(data->starts, i), end = get_at_dl_tab(data->ends, i);
  token->start = static_cast<uint32_t>(start);
  token->end = static_cast<uint32_t>(end);
  token->length = static_cast<uint32_t>(end - start + 1);
  token->type = get_at_dl_tab(data->types, i);
  clear_d_ustring(token->text);
  for (int32_t k = start; k <= end; ++k) d_ustring_add_char(token->text, text[k]);
  const char *info = get_at_d_strings(nullptr, data->infos, i);
  utf8_to_ucs2_d_ustring(token->info, info);
  if (info[0] == 'W') token->type = CUTF8_TYPE_W;
  token->counter1++;
  token->counter2++;
  return token;
}

}  // namespace

utoken *first_token_chinese_utf8_dictionary(chinese_utf8_dictionary *dic, utoken *token, const uint16_t *text) {
  if (token == nullptr) return nullptr;
  auto *data = static_cast<chinese_utf8_utoken_data *>(token->tokenizer_data);
  if (data == nullptr) token->tokenizer_data = data = init_chinese_utf8_utoken_data();
  if (tokenize_all_chinese_utf8_dictionary(dic, data, text) == 0) return nullptr;
  return hand_out(token, text);
}

utoken *next_token_chinese_utf8_dictionary(chinese_utf8_dictionary *, utoken *token, const uint16_t *text) {
  if (token == nullptr || text == nullptr) return nullptr;
  return hand_out(token, text);
}

// ---------------------------------------------------------------------------
// u_tokenizer_o adapter

namespace {

chinese_utf8_dictionary *impl(u_tokenizer_o *tk) { return static_cast<chinese_utf8_dictionary *>(tk->object); }

utoken *first_token_u_tokenizer_o_chinese_utf8_dictionary(u_tokenizer_o *tk, utoken *token, const uint16_t *text) {
  return first_token_chinese_utf8_dictionary(impl(tk), token, text);
}
utoken *next_token_u_tokenizer_o_chinese_utf8_dictionary(u_tokenizer_o *tk, utoken *token, const uint16_t *text) {
  return next_token_chinese_utf8_dictionary(impl(tk), token, text);
}
int write_u_tokenizer_o_chinese_utf8_dictionary(u_tokenizer_o *tk, FILE *stream) {
  return write_chinese_utf8_dictionary(stream, impl(tk));
}
int read_u_tokenizer_o_chinese_utf8_dictionary(u_tokenizer_o *tk, FILE *stream) {
  chinese_utf8_dictionary *dic = read_chinese_utf8_dictionary(stream);
  if (dic == nullptr) return 0;
  rm_chinese_utf8_dictionary(impl(tk), 0);
  tk->object = dic;
  tk->kind = CUTF8_KIND;
  return 1;
}
void rm_u_tokenizer_o_chinese_utf8_dictionary(u_tokenizer_o *tk, int32_t owner) {
  if (tk == nullptr || owner != tk->owner) return;
  if (tk->ref_count > 1) {
    tk->ref_count--;
    return;
  }
  rm_chinese_utf8_dictionary(impl(tk), owner);
  kx_free(tk);
}
utoken *get_token_u_tokenizer_o_chinese_utf8_dictionary(u_tokenizer_o *tk) {
  return get_token_chinese_utf8_dictionary(impl(tk));
}
void rm_token_u_tokenizer_o_chinese_utf8_dictionary(u_tokenizer_o *tk, utoken *token, int32_t owner) {
  rm_token_chinese_utf8_dictionary(impl(tk), token, owner);
}
utoken *cp_token_u_tokenizer_o_chinese_utf8_dictionary(u_tokenizer_o *, utoken *destination, const utoken *source) {
  cp_utoken(destination, source);
  return destination;
}

}  // namespace

u_tokenizer_o *init_u_tokenizer_o_chinese_utf8_dictionary() {
  u_tokenizer_o *tk = init_u_tokenizer_o();
  if (tk == nullptr) return nullptr;
  tk->kind = CUTF8_KIND;
  tk->first_token = first_token_u_tokenizer_o_chinese_utf8_dictionary;
  tk->next_token = next_token_u_tokenizer_o_chinese_utf8_dictionary;
  tk->write = write_u_tokenizer_o_chinese_utf8_dictionary;
  tk->read = read_u_tokenizer_o_chinese_utf8_dictionary;
  tk->release = rm_u_tokenizer_o_chinese_utf8_dictionary;
  tk->get_token = get_token_u_tokenizer_o_chinese_utf8_dictionary;
  tk->release_token = rm_token_u_tokenizer_o_chinese_utf8_dictionary;
  tk->copy_token = cp_token_u_tokenizer_o_chinese_utf8_dictionary;
  return tk;
}

u_tokenizer_o *chinese_utf8_dictionary_to_u_tokenizer_o(chinese_utf8_dictionary *dic) {
  u_tokenizer_o *tk = init_u_tokenizer_o_chinese_utf8_dictionary();
  if (tk != nullptr) tk->object = dic;
  return tk;
}

int set_do_decompound_u_tokenizer_o_chinese_utf8_dictionary(u_tokenizer_o *tk, int32_t on) {
  if (tk != nullptr && tk->kind == static_cast<uint32_t>(CUTF8_KIND)) set_do_decompound_chinese_utf8_dictionary(impl(tk), on);
  return 0;
}
