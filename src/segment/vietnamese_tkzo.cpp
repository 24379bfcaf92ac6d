#include "segment/vietnamese_tkzo.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/file_cookies.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "segment/thai_vi_support.h"
#include "foundation/tables.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/layouts/mul_dir_4.h"
#include "segment/c_mdic.h"
#include "segment/segment_common.h"
#include "tokenize/token.h"

namespace {

constexpr uint32_t kAbsent = 100000000;
constexpr char kBadBody[] = "Bad vietnamese_tkzo in file.";


// The chunk's end: after "!", "." or "?" followed by a blank or the end
// (text[length] is the text's NUL).
size_t chunk_end(const char *text, size_t from, size_t length) {
  for (const char *p = text + from;; ++p) {
    p = std::strpbrk(p, "!.?");
    if (p == nullptr) return length;
    const auto at = static_cast<size_t>(p - text);
    if (at + 1 == length || text[at + 1] == ' ') return at + 1;
  }
}

// A word at the tables' end: in place within their room, as nearly every
// word is once they have grown, else through the public routine.
inline void add_word(vietnamese_token_data *data, int32_t start, int32_t end, int32_t info) {
  const auto i = static_cast<uint32_t>(data->count);
  if (i < data->starts->size && i < data->ends->size && i < data->infos->size) [[likely]] {
    data->starts->cells[i] = start;
    data->ends->cells[i] = end;
    data->infos->cells[i] = info;
    data->count = static_cast<int32_t>(i + 1);
    return;
  }
  add_word_vietnamese_token_data(data, start, end, info);
}

// Parts of a part description cut from the word start .. end: each part a
// word with its tag's number. False after a format report.
bool add_parts(vietnamese_tkzo *tk, vietnamese_token_data *data, const char *info, int32_t start, int32_t end) {
  std::vector<int32_t> lengths;
  const char *p = info;
  for (;;) {
    int64_t v = 0;
    while (*p >= '0' && *p <= '9') {
      if (v < 1000000000) v = v * 10 + (*p - '0');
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
    return false;
  }
  std::vector<std::string> tags(1);
  for (; *p != 0; ++p) {
    if (*p == '/')
      tags.emplace_back();
    else
      tags.back().push_back(*p);
  }
  if (tags.size() != lengths.size()) {
    pup_exeption(KX_LEVEL_ERROR, "nb not match");
    return false;
  }
  int32_t at = start;
  for (size_t k = 0; k < lengths.size() && at <= end; ++k) {
    if (lengths[k] <= 0) continue;
    const int32_t last = lengths[k] - 1 > end - at ? end : at + lengths[k] - 1;
    add_word_vietnamese_token_data(data, at, last, info_number_vietnamese_tkzo(tk, tags[k].c_str()));
    at = last + 1;
  }
  return true;
}

// The nodes of one chunk, kept per thread so that a warm walk allocates
// nothing. Every edge leads forward, so a node's fewest-edge distance is
// settled once the walk reaches it: the edges are relaxed as the matches
// are met (in node order, then in order of their ends, a predecessor
// replaced only by a strictly shorter way, as the search by distance and
// lowest node does) and never stored. Only the nodes a path reaches are
// walked from; whether a byte lies in some match is asked only of bytes
// before an unknown byte on the path, and answered by walking the few
// positions before it that could start such a match (see `coverage`).
constexpr int32_t kNotWalked = -2;

struct chunk_node {
  int32_t dist;   // fewest edges from node 0
  int32_t from;   // predecessor on that path
  int32_t type;   // final type of the edge from it, 0 for a one-byte edge
  int32_t reach;  // last byte of the longest match from here, -1 for none, or kNotWalked
};

struct chunk_scratch {
  std::vector<chunk_node> nodes;
  std::vector<int32_t> path;
};

// The matches from one byte through the direct layout, each handed to the
// sink with its end node and final type; the last byte of the longest, or
// -1. The layout's tables are read in place, the cell widths fixed per
// instance.
// The layout's fields a walk reads, taken once per chunk: read through the
// record at every walk they are loaded again after each node store.
struct direct_cells {
  uint32_t empty, terminal, max_label;
  uint64_t size;
  const uint8_t *labels, *dest;
  explicit direct_cells(const MUL_DIR_4 *d)
      : empty(d->empty_label),
        terminal(d->terminal_label),
        max_label(static_cast<uint32_t>(d->max_labels[d->band])),
        size(d->size),
        labels(d->tables[d->band]),
        dest(d->dest) {}
};

template <int32_t LabelWidth, int32_t DestWidth, class Sink>
int32_t walk_direct_cells(const direct_cells c, const unsigned char *bytes, int32_t s, int32_t n, Sink &&sink,
                          bool &alive) {
  const uint32_t empty = c.empty, terminal = c.terminal, max_label = c.max_label;
  const uint64_t size = c.size;
  const uint8_t *labels = c.labels, *dest = c.dest;
  int32_t reach = -1;
  uint32_t state = 0;
  int32_t q = s;
  for (; q < n; ++q) {
    const uint32_t label = bytes[q];
    if (uint64_t{state} + label >= size) break;
    if (label == empty || label == terminal || label > max_label ||
        mul_dir_4_cell(labels, LabelWidth, state + label) != label)
      break;
    state = mul_dir_4_cell(dest, DestWidth, state + label);
    if (state == kAbsent) break;
    if (uint64_t{state} + max_label >= size) continue;
    if (mul_dir_4_cell(labels, LabelWidth, state + terminal) != terminal) continue;
    const auto type = static_cast<int32_t>(mul_dir_4_cell(dest, DestWidth, state + terminal));
    if (type == 0 || type == static_cast<int32_t>(kAbsent)) continue;
    sink(q + 1, type);
    reach = q;
  }
  alive = q == n;
  return reach;
}

// The same through the object's slots, for other layouts.
template <class Sink>
int32_t walk_slots(FSOBJECT *fso, void *cursor, const unsigned char *bytes, int32_t s, int32_t n, Sink &&sink,
                   bool &alive) {
  int32_t reach = -1;
  uint32_t state = 0;
  int32_t q = s;
  for (; q < n; ++q) {
    state = step_c_mdic_fso(fso, cursor, state, bytes[q]);
    if (state == kAbsent) break;
    const int32_t type = fso->stateType(fso, state);
    if (type == 0) continue;
    sink(q + 1, type);
    reach = q;
  }
  alive = q == n;
  return reach;
}

// Walks the chunk from every node a path reaches with the walk given,
// relaxing the edges met; a position where no match begins gets the
// one-byte edge, so that every position reaches the end.
template <class Walk>
void settle_chunk(chunk_node *node, int32_t n, Walk &&walk) {
  node[0].dist = 0;
  for (int32_t u = 0; u < n; ++u) {
    if (node[u].dist == static_cast<int32_t>(kAbsent)) continue;
    const int32_t next = node[u].dist + 1;
    auto relax = [&](int32_t to, int32_t type) {
      if (next < node[to].dist) {
        node[to].dist = next;
        node[to].from = u;
        node[to].type = type;
      }
    };
    bool alive = false;
    const int32_t reach = walk(u, relax, alive);
    node[u].reach = reach;
    if (reach < 0) relax(u + 1, 0);
  }
}

// Whether a byte lies in some match, asked of bytes in increasing order: the
// longest reach of every position up to the byte that a match of at most
// `longest` bytes (0: of any length) could carry past it, positions never
// walked walked now.
template <class Walk>
class coverage {
 public:
  coverage(chunk_node *node, const vietnamese_tkzo *tk, const unsigned char *bytes, Walk &walk)
      : node_(node), longest_(tk->longest_entry), in_entries_(tk->byte_in_entries), bytes_(bytes), walk_(walk) {}
  bool covered(int32_t b) {
    if (in_entries_[bytes_[b]] == 0) return false;  // no match holds such a byte
    const int32_t from = longest_ > 0 ? std::max(frontier_, b - longest_ + 1) : frontier_;
    for (int32_t p = from; p <= b; ++p) {
      if (node_[p].reach == kNotWalked) {
        auto ignore = [](int32_t, int32_t) {};
        bool alive = false;
        node_[p].reach = walk_(p, ignore, alive);
      }
      reach_ = std::max(reach_, node_[p].reach);
    }
    frontier_ = std::max(frontier_, b + 1);
    return reach_ >= b;
  }

 private:
  chunk_node *node_;
  int32_t longest_;
  const uint8_t *in_entries_;
  const unsigned char *bytes_;
  Walk &walk_;
  int32_t frontier_ = 0;
  int32_t reach_ = -1;
};

// The path's edges as words, in text order.
template <class Walk>
void words_of_path(vietnamese_tkzo *tk, vietnamese_token_data *data, chunk_scratch &g, chunk_node *node,
                   const unsigned char *bytes, int32_t o, int32_t n, Walk &walk) {
  g.path.clear();
  for (int32_t v = n; v > 0 && node[v].from >= 0; v = node[v].from) g.path.push_back(v);
  coverage<Walk> cover(node, tk, bytes, walk);
  for (size_t k = g.path.size(); k-- > 0;) {
    const int32_t to = g.path[k];
    const chunk_node &at = node[to];
    const int32_t s = at.from;
    const int32_t start = o + s, end = o + to - 1;
    if (at.type == 0) {
      // The byte before lies in a match when the path reached this byte by
      // one; else the walks around it tell.
      if (data->count > 0 && s > 0 && node[s].type == 0 && !cover.covered(s - 1)) {
        const auto last = static_cast<uint32_t>(data->count - 1);
        if (last < data->ends->size)
          data->ends->cells[last] = end;
        else
          set_at_dl_tab(data->ends, last, end);
      } else {
        add_word(data, start, end, VIETNAMESE_NO_INFO);
      }
      continue;
    }
    const int32_t number = at.type - 1;
    if (number >= 0 && number < tk->nb_info_is_parts && tk->info_is_parts[number] == 0) {
      add_word(data, start, end, number);
      continue;
    }
    const char *info = get_info_vietnamese_tkzo(tk, number);
    if (info[0] >= '0' && info[0] <= '9')
      add_parts(tk, data, info, start, end);
    else
      add_word(data, start, end, number);
  }
}

template <class Walk>
void settle_and_cut(vietnamese_tkzo *tk, vietnamese_token_data *data, chunk_scratch &g, chunk_node *node,
                    const unsigned char *bytes, int32_t o, int32_t n, Walk &&walk) {
  settle_chunk(node, n, walk);
  words_of_path(tk, data, g, node, bytes, o, n, walk);
}

template <int32_t LabelWidth, int32_t DestWidth>
void cut_direct(vietnamese_tkzo *tk, vietnamese_token_data *data, chunk_scratch &g, chunk_node *node,
                const MUL_DIR_4 *d, const unsigned char *bytes, int32_t o, int32_t n) {
  const direct_cells cells(d);
  settle_and_cut(tk, data, g, node, bytes, o, n, [cells, bytes, n](int32_t s, auto &sink, bool &alive) {
    return walk_direct_cells<LabelWidth, DestWidth>(cells, bytes, s, n, sink, alive);
  });
}

// One chunk of n bytes at offset o: matches, the path with the fewest
// edges, words.
void tokenize_chunk(vietnamese_tkzo *tk, vietnamese_token_data *data, const char *text, int32_t o, int32_t n) {
  thread_local chunk_scratch g;
  const auto *bytes = reinterpret_cast<const unsigned char *>(text + o);
  FSOBJECT *fso = tk->dictionary;
  g.nodes.assign(static_cast<size_t>(n) + 1, chunk_node{static_cast<int32_t>(kAbsent), -1, 0, kNotWalked});
  chunk_node *node = g.nodes.data();
  if (fso != nullptr && fso->type == MUL_DIR_4_TYPE) {
    const auto *d = static_cast<const MUL_DIR_4 *>(fso->fso_object);
    const int32_t lw = d->widths[d->band], dw = d->dest_width;
    if (lw == 1)
      dw == 2 ? cut_direct<1, 2>(tk, data, g, node, d, bytes, o, n) : cut_direct<1, 4>(tk, data, g, node, d, bytes, o, n);
    else if (lw == 2)
      dw == 2 ? cut_direct<2, 2>(tk, data, g, node, d, bytes, o, n) : cut_direct<2, 4>(tk, data, g, node, d, bytes, o, n);
    else
      dw == 2 ? cut_direct<4, 2>(tk, data, g, node, d, bytes, o, n) : cut_direct<4, 4>(tk, data, g, node, d, bytes, o, n);
  } else if (fso != nullptr) {
    walk_cursor cursor(fso);
    settle_and_cut(tk, data, g, node, bytes, o, n, [&](int32_t s, auto &sink, bool &alive) {
      return walk_slots(fso, cursor.get(), bytes, s, n, sink, alive);
    });
  } else {
    settle_and_cut(tk, data, g, node, bytes, o, n, [](int32_t, auto &, bool &alive) {
      alive = false;
      return -1;
    });
  }
}

// Pieces. A chunk is cut before every non-blank byte that follows a blank,
// into pieces of a run of non-blank bytes and its blanks. When no match
// that starts in a piece reaches past its end, every path passes through
// the cut, each node after it is reached only from the piece's own nodes,
// and which byte a match covers is settled inside the piece: the piece's
// words are those its bytes alone give, save that a first unknown byte
// joins the piece before's last unknown word under the rule of one chunk.
// So the words of a piece are kept, per thread and tokenizer, and a piece
// met again costs one look-up. A piece some walk runs off the end of is
// joined to the next one and the two looked up as one.
struct piece_word {
  int32_t start, end;  // from the piece's first byte
  int32_t number;      // info number, VIETNAMESE_NO_INFO for unknown bytes
  int32_t parts;       // 1: cut by its part description when handed on
};

enum : uint32_t {
  kPieceOpen = 1,           // a walk from the piece is alive past its end
  kPieceFirstUnknown = 2,   // its path starts with a one-byte unknown edge
  kPieceLastMergeable = 4,  // its path ends with one, over a byte no match covers
};

// The words of one piece of n bytes as a chunk of its own, and its marks.
template <class Walk>
uint32_t piece_words(vietnamese_tkzo *tk, chunk_scratch &g, const unsigned char *bytes, int32_t n, Walk &walk,
                     std::vector<piece_word> &out) {
  g.nodes.assign(static_cast<size_t>(n) + 1, chunk_node{static_cast<int32_t>(kAbsent), -1, 0, kNotWalked});
  chunk_node *node = g.nodes.data();
  settle_chunk(node, n, walk);
  g.path.clear();
  for (int32_t v = n; v > 0 && node[v].from >= 0; v = node[v].from) g.path.push_back(v);
  coverage<Walk> cover(node, tk, bytes, walk);
  const size_t first = out.size();
  uint32_t marks = 0;
  for (size_t k = g.path.size(); k-- > 0;) {
    const int32_t to = g.path[k];
    const chunk_node &at = node[to];
    const int32_t s = at.from;
    if (at.type == 0) {
      if (s == 0) marks |= kPieceFirstUnknown;
      if (out.size() > first && s > 0 && node[s].type == 0 && !cover.covered(s - 1))
        out.back().end = to - 1;
      else
        out.push_back({s, to - 1, VIETNAMESE_NO_INFO, 0});
      continue;
    }
    const int32_t number = at.type - 1;
    int32_t parts = 0;
    if (!(number >= 0 && number < tk->nb_info_is_parts && tk->info_is_parts[number] == 0)) {
      const char *info = get_info_vietnamese_tkzo(tk, number);
      parts = info[0] >= '0' && info[0] <= '9' ? 1 : 0;
    }
    out.push_back({s, to - 1, number, parts});
  }
  if (n > 0 && node[n].from >= 0 && node[n].type == 0 && !cover.covered(n - 1)) marks |= kPieceLastMergeable;
  auto ignore = [](int32_t, int32_t) {};
  for (int32_t p = 0; p < n; ++p) {
    bool alive = false;
    walk(p, ignore, alive);
    if (alive) {
      marks |= kPieceOpen;
      break;
    }
  }
  return marks;
}

// The piece's words through the walk its dictionary's layout takes.
uint32_t settle_piece(vietnamese_tkzo *tk, const unsigned char *bytes, int32_t n, std::vector<piece_word> &out) {
  thread_local chunk_scratch g;
  FSOBJECT *fso = tk->dictionary;
  if (fso != nullptr && fso->type == MUL_DIR_4_TYPE) {
    const auto *d = static_cast<const MUL_DIR_4 *>(fso->fso_object);
    const direct_cells cells(d);
    auto direct = [&]<int32_t LabelWidth, int32_t DestWidth>() {
      auto walk = [cells, bytes, n](int32_t s, auto &sink, bool &alive) {
        return walk_direct_cells<LabelWidth, DestWidth>(cells, bytes, s, n, sink, alive);
      };
      return piece_words(tk, g, bytes, n, walk, out);
    };
    const int32_t lw = d->widths[d->band], dw = d->dest_width;
    if (lw == 1) return dw == 2 ? direct.operator()<1, 2>() : direct.operator()<1, 4>();
    if (lw == 2) return dw == 2 ? direct.operator()<2, 2>() : direct.operator()<2, 4>();
    return dw == 2 ? direct.operator()<4, 2>() : direct.operator()<4, 4>();
  }
  if (fso != nullptr) {
    walk_cursor cursor(fso);
    auto walk = [&](int32_t s, auto &sink, bool &alive) { return walk_slots(fso, cursor.get(), bytes, s, n, sink, alive); };
    return piece_words(tk, g, bytes, n, walk, out);
  }
  auto walk = [](int32_t, auto &, bool &alive) {
    alive = false;
    return -1;
  };
  return piece_words(tk, g, bytes, n, walk, out);
}

// Pieces of up to 32 bytes are kept, keyed by their bytes in two words
// (up to 16 bytes, nearly all of them) or four (zero past the piece's end)
// and their length, in two open-addressed tables that double at half full
// up to kMostSlots, the memo then emptied. Short pieces' slots are 24 bytes,
// so that the memo of a text's usual pieces stays in the second-level cache.
constexpr int32_t kKeyBytes = 32;
constexpr uint32_t kFirstSlots = 1u << 12;
constexpr uint32_t kMostSlots = 1u << 16;
constexpr size_t kMostWords = size_t{1} << 18;

template <int Words>
struct memo_table {
  struct slot {
    uint64_t key[Words];
    uint32_t meta;   // length (bits 0-7; 0: an empty slot), marks (8-15), word count (16-31)
    uint32_t first;  // of its words in the memo's word list
  };
  std::vector<slot> slots;
  uint32_t used = 0;
  void reset() {
    slots.assign(kFirstSlots, slot{});
    used = 0;
  }
};

struct piece_memo {
  uint64_t serial = 0;
  memo_table<2> short_pieces;
  memo_table<4> long_pieces;
  std::vector<piece_word> words;
  void reset(uint64_t number) {
    serial = number;
    short_pieces.reset();
    long_pieces.reset();
    words.clear();
  }
};

// The memo of the tokenizer in this thread: a few are kept, so that a
// program using two tokenizers in turn does not empty it at every text.
piece_memo &memo_of(uint64_t serial) {
  thread_local std::array<piece_memo, 4> memos;
  thread_local uint32_t next = 0;
  for (piece_memo &m : memos)
    if (m.serial == serial) return m;
  piece_memo &m = memos[next++ % memos.size()];
  m.reset(serial);
  return m;
}

template <int Words>
inline uint32_t key_hash(const uint64_t *w, uint32_t length, size_t slots) {
  uint64_t h = w[0] ^ std::rotl(w[1], 17) ^ length;
  if constexpr (Words > 2) h ^= std::rotl(w[2], 31) ^ std::rotl(w[3], 47);
  h *= 0x9E3779B97F4A7C15ULL;
  h ^= h >> 29;
  return static_cast<uint32_t>(h >> 32) & static_cast<uint32_t>(slots - 1);
}

template <int Words>
void grow(memo_table<Words> &t) {
  std::vector<typename memo_table<Words>::slot> old(t.slots.size() * 2);
  old.swap(t.slots);
  const auto mask = static_cast<uint32_t>(t.slots.size() - 1);
  for (const auto &s : old) {
    if ((s.meta & 0xFF) == 0) continue;
    uint32_t i = key_hash<Words>(s.key, s.meta & 0xFF, t.slots.size());
    while ((t.slots[i].meta & 0xFF) != 0) i = (i + 1) & mask;
    t.slots[i] = s;
  }
}

struct piece_answer {
  const piece_word *words;
  uint32_t count;
  uint32_t marks;
};

// The piece in the table of its key's width, settled and added when new.
template <int Words>
piece_answer find_piece(vietnamese_tkzo *tk, piece_memo &m, memo_table<Words> &t, const unsigned char *bytes,
                        int32_t n, const unsigned char *key) {
  uint64_t w[Words];
  std::memcpy(w, key, sizeof w);
  for (int32_t i = 0; i < Words; ++i) {
    const int32_t v = std::clamp(n - 8 * i, 0, 8);
    w[i] &= v == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * v)) - 1;
  }
  const auto length = static_cast<uint32_t>(n);
  const auto mask = static_cast<uint32_t>(t.slots.size() - 1);
  for (uint32_t i = key_hash<Words>(w, length, t.slots.size());; i = (i + 1) & mask) {
    const auto &s = t.slots[i];
    if ((s.meta & 0xFF) == 0) break;
    uint64_t differ = (s.meta & 0xFF) ^ length;
    for (int32_t k = 0; k < Words; ++k) differ |= s.key[k] ^ w[k];
    if (differ == 0) return {m.words.data() + s.first, s.meta >> 16, (s.meta >> 8) & 0xFF};
  }
  if (m.words.size() > kMostWords) m.reset(m.serial);
  if (2 * (t.used + 1) > t.slots.size()) {
    if (t.slots.size() < kMostSlots)
      grow(t);
    else
      m.reset(m.serial);
  }
  const auto first = static_cast<uint32_t>(m.words.size());
  const uint32_t marks = settle_piece(tk, bytes, n, m.words);
  const auto count = static_cast<uint32_t>(m.words.size()) - first;
  uint32_t i = key_hash<Words>(w, length, t.slots.size());
  while ((t.slots[i].meta & 0xFF) != 0) i = (i + 1) & static_cast<uint32_t>(t.slots.size() - 1);
  auto &s = t.slots[i];
  std::memcpy(s.key, w, sizeof w);
  s.meta = length | marks << 8 | count << 16;
  s.first = first;
  ++t.used;
  return {m.words.data() + first, count, marks};
}

// The words of the piece bytes[0 .. n); `key` holds the same bytes and 32
// may be read from it.
piece_answer look_up_piece(vietnamese_tkzo *tk, piece_memo &m, const unsigned char *bytes, int32_t n,
                           const unsigned char *key) {
  if (n <= 16) [[likely]]
    return find_piece(tk, m, m.short_pieces, bytes, n, key);
  if (n <= kKeyBytes) return find_piece(tk, m, m.long_pieces, bytes, n, key);
  thread_local std::vector<piece_word> scratch;
  scratch.clear();
  const uint32_t marks = settle_piece(tk, bytes, n, scratch);
  return {scratch.data(), static_cast<uint32_t>(scratch.size()), marks};
}

// The text read in whole words: its last 32 bytes (or all of a shorter
// one) are also kept in a copy ended by zero bytes, so that 32 bytes can be
// read from any position up to the NUL without passing the text's end.
struct text_reader {
  const unsigned char *text;
  int64_t tail_from;
  unsigned char tail[96];
  text_reader(const char *t, size_t length) : text(reinterpret_cast<const unsigned char *>(t)) {
    tail_from = length > 32 ? static_cast<int64_t>(length) - 32 : 0;
    std::memset(tail, 0, sizeof tail);
    std::memcpy(tail, text + tail_from, length - static_cast<size_t>(tail_from));
  }
  // The copy or the text chosen by a mask: a branch here goes wrong at
  // the end of every text.
  const unsigned char *at(int64_t p) const {
    const auto in_text = reinterpret_cast<uintptr_t>(text + p);
    const auto in_tail = reinterpret_cast<uintptr_t>(tail) + static_cast<uintptr_t>(p - tail_from);
    const uintptr_t mask = uintptr_t{0} - static_cast<uintptr_t>(p >= tail_from);
    return reinterpret_cast<const unsigned char *>(in_text ^ ((in_text ^ in_tail) & mask));
  }
};

// Per byte of the word, 0x80 where it is not a blank (exact, no carries
// between bytes).
inline uint64_t non_blank_bytes(uint64_t x) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  const uint64_t t = x ^ 0x2020202020202020ULL;
  return (((t & kLow7) + kLow7) | t) & ~kLow7;
}

// The end of the piece from b in the chunk at offset o of n bytes: its
// non-blank bytes, then its blanks, eight bytes at a time.
inline int32_t piece_end(const text_reader &r, int64_t o, int32_t b, int32_t n) {
  int64_t e = o + b;
  for (;;) {
    if (e >= o + n) return n;
    uint64_t x;
    std::memcpy(&x, r.at(e), 8);
    const uint64_t blanks = ~non_blank_bytes(x) & 0x8080808080808080ULL;
    if (blanks != 0) {
      e += std::countr_zero(blanks) >> 3;
      break;
    }
    e += 8;
  }
  if (e >= o + n) return n;
  for (;;) {
    uint64_t x;
    std::memcpy(&x, r.at(e), 8);
    const uint64_t others = non_blank_bytes(x);
    if (others != 0) {
      e += std::countr_zero(others) >> 3;
      break;
    }
    e += 8;
  }
  return e >= o + n ? n : static_cast<int32_t>(e - o);
}

// One chunk of n bytes at offset o, piece by piece.
void tokenize_chunk_pieces(vietnamese_tkzo *tk, vietnamese_token_data *data, piece_memo &m, const text_reader &r,
                           int32_t o, int32_t n) {
  const unsigned char *bytes = r.text + o;
  bool last_mergeable = false;
  for (int32_t b = 0; b < n;) {
    int32_t e = piece_end(r, o, b, n);
    const unsigned char *key = r.at(int64_t{o} + b);
    piece_answer a = look_up_piece(tk, m, bytes + b, e - b, key);
    while ((a.marks & kPieceOpen) != 0 && e < n) {
      e = piece_end(r, o, e, n);
      a = look_up_piece(tk, m, bytes + b, e - b, key);
    }
    const int32_t base = o + b;
    uint32_t k = 0;
    if (b > 0 && last_mergeable && (a.marks & kPieceFirstUnknown) != 0 && a.count > 0 && data->count > 0) {
      const auto last = static_cast<uint32_t>(data->count - 1);
      if (last < data->ends->size)
        data->ends->cells[last] = base + a.words[0].end;
      else
        set_at_dl_tab(data->ends, last, base + a.words[0].end);
      k = 1;
    }
    for (; k < a.count; ++k) {
      const piece_word &w = a.words[k];
      if (w.parts != 0)
        add_parts(tk, data, get_info_vietnamese_tkzo(tk, w.number), base + w.start, base + w.end);
      else
        add_word(data, base + w.start, base + w.end, w.number);
    }
    last_mergeable = (a.marks & kPieceLastMergeable) != 0;
    b = e;
  }
}

// A cell the table holds, read in place (0 past its end, as the getter).
int32_t cell_at(const dl_tab *t, uint32_t i) { return i < t->size ? t->cells[i] : 0; }

token *hand_out(token *t, const char *text) {
  auto *data = static_cast<vietnamese_token_data *>(t->kind_data);
  if (data->cursor >= data->count) return nullptr;
  const auto c = static_cast<uint32_t>(data->cursor++);
  int32_t start, end, type;
  if (c < data->starts->size && c < data->ends->size && c < data->infos->size) [[likely]] {
    start = data->starts->cells[c];
    end = data->ends->cells[c];
    type = data->infos->cells[c];
  } else {
    start = cell_at(data->starts, c);
    end = cell_at(data->ends, c);
    type = cell_at(data->infos, c);
  }
  t->start = start;
  t->end = end;
  t->type = type;
  // A short word moves in one 16-byte read: from its start, or near the
  // text's end from the last 16 bytes up to the NUL, shifted down.
  const auto n = static_cast<uint32_t>(end - start + 1);
  d_string *w = t->word;
  const uint64_t room = uint64_t{data->text_length} + 1;
  if (start >= 0 && n <= 16 && room >= 16 && w->capacity > 16) {
    const uint64_t from = std::min(static_cast<uint64_t>(start), room - 16);
    unsigned __int128 v;
    std::memcpy(&v, text + from, 16);
    v >>= 8 * (static_cast<uint64_t>(start) - from);
    char *buffer = w->buffer;
    std::memcpy(buffer, &v, 16);
    buffer[n] = 0;
    w->length = n;
    return t;
  }
  set_text_token(t, text + start, n);
  return t;
}

}  // namespace

vietnamese_token_data *init_vietnamese_token_data() {
  auto *data = static_cast<vietnamese_token_data *>(kx_alloc0(sizeof(vietnamese_token_data)));
  if (data == nullptr) return nullptr;
  data->starts = init_dl_tab(100);
  data->ends = init_dl_tab(100);
  data->infos = init_dl_tab(100);
  return data;
}

void free_vietnamese_token_data(vietnamese_token_data *data) {
  if (data == nullptr) return;
  free_dl_tab(data->starts);
  free_dl_tab(data->ends);
  free_dl_tab(data->infos);
  kx_free(data);
}

void clear_vietnamese_token_data(vietnamese_token_data *data) {
  // Only cells below the count were ever written, so zeroing those leaves
  // the tables as zeroing them whole would, without a pass over all the
  // room the longest text grew.
  const auto count = static_cast<uint32_t>(std::max(data->count, 0));
  for (dl_tab *t : {data->starts, data->ends, data->infos})
    if (t != nullptr && t->size > 0) std::memset(t->cells, 0, std::min(count, t->size) * sizeof *t->cells);
  data->count = 0;
  data->cursor = 0;
}

void add_word_vietnamese_token_data(vietnamese_token_data *data, int32_t start, int32_t end, int32_t info) {
  const auto i = static_cast<uint32_t>(data->count);
  if (i < data->starts->size && i < data->ends->size && i < data->infos->size) {
    // Within the tables' room, as nearly every word is once they have grown.
    data->starts->cells[i] = start;
    data->ends->cells[i] = end;
    data->infos->cells[i] = info;
  } else {
    set_at_dl_tab(data->starts, i, start);
    set_at_dl_tab(data->ends, i, end);
    set_at_dl_tab(data->infos, i, info);
  }
  ++data->count;
}

vietnamese_tkzo *init_vietnamese_tkzo() {
  auto *tk = static_cast<vietnamese_tkzo *>(kx_alloc0(sizeof(vietnamese_tkzo)));
  if (tk == nullptr) return nullptr;
  tk->infos = init_d_strings(100);
  tk->info_index = init_hash_string(1000, 0);
  return tk;
}

void rm_vietnamese_tkzo(vietnamese_tkzo *tk, int32_t owner) {
  if (tk == nullptr || owner != tk->owner) return;
  if (tk->ref_count > 1) {
    tk->ref_count--;
    return;
  }
  if (tk->dictionary != nullptr) tk->dictionary->rmO(tk->dictionary, 0);
  if (tk->info_index != nullptr) free_hash_string(tk->info_index);
  if (tk->infos != nullptr) rm_d_strings(tk->infos, tk->infos->owner);
  kx_free(tk->info_is_parts);
  kx_free(tk);
}

vietnamese_tkzo *read_vietnamese_tkzo(FILE *stream) {
  if (stream == nullptr) return nullptr;
  int64_t left = kx_stream_bytes_left(stream);
  if (left >= 0 && left < 8) {
    pup_exeption(KX_LEVEL_ERROR, kBadBody);
    return nullptr;
  }
  const auto version = static_cast<uint32_t>(kx_read_int32_t(stream));
  if (version != static_cast<uint32_t>(VIETNAMESE_VERSION)) {
    report_number_thai_vi("Unknown version (%u)\n", version);
    return nullptr;
  }
  const int32_t count = kx_read_int32_t(stream);
  auto *tk = static_cast<vietnamese_tkzo *>(kx_alloc0(sizeof(vietnamese_tkzo)));
  if (tk == nullptr) return nullptr;
  auto fail = [&]() -> vietnamese_tkzo * {
    pup_exeption(KX_LEVEL_ERROR, kBadBody);
    rm_vietnamese_tkzo(tk, 0);
    return nullptr;
  };
  if (count < 0) return fail();
  tk->nb_infos = count;
  tk->infos = read_d_strings(nullptr, stream);
  if (tk->infos == nullptr || static_cast<uint32_t>(count) > get_nb_strings_d_strings(tk->infos)) return fail();
  tk->dictionary = read_fsobject(stream);
  if (tk->dictionary == nullptr) return fail();
  hold_once(&tk->dictionary->ref_count);
  set_bounds_vietnamese_tkzo(tk);
  tk->info_index = read_hash_string(stream);
  if (tk->info_index == nullptr) return fail();
  tk->ref_count = 1;
  return tk;
}

void set_bounds_vietnamese_tkzo(vietnamese_tkzo *tk) {
  if (tk == nullptr) return;
  static std::atomic<uint64_t> next_memo{1};
  tk->memo_serial = next_memo.fetch_add(1, std::memory_order_relaxed);
  kx_free(tk->info_is_parts);
  tk->info_is_parts = nullptr;
  tk->nb_info_is_parts = 0;
  if (tk->infos != nullptr && tk->nb_infos > 0) {
    const auto count = std::min<uint32_t>(static_cast<uint32_t>(tk->nb_infos), get_nb_strings_d_strings(tk->infos));
    tk->info_is_parts = static_cast<uint8_t *>(kx_alloc0(count));
    if (tk->info_is_parts != nullptr) {
      for (uint32_t i = 0; i < count; ++i) {
        const char *info = get_at_d_strings(nullptr, tk->infos, i);
        tk->info_is_parts[i] = info[0] >= '0' && info[0] <= '9' ? 1 : 0;
      }
      tk->nb_info_is_parts = static_cast<int32_t>(count);
    }
  }
  tk->longest_entry = 0;
  std::memset(tk->byte_in_entries, 1, sizeof tk->byte_in_entries);
  FSOBJECT *fso = tk->dictionary;
  if (fso == nullptr) return;
  uint8_t seen[256] = {};
  // The arrival states of a state's transitions, their labels noted.
  std::vector<uint32_t> scratch;
  auto next_states = [&](uint32_t state, std::vector<uint32_t> &out) {
    out.clear();
    if (fso->type == MUL_DIR_4_TYPE && fso->fso_object != nullptr) {
      const auto *d = static_cast<const MUL_DIR_4 *>(fso->fso_object);
      if (d->band == kAbsent) return;
      const auto max_label = static_cast<uint32_t>(d->max_labels[d->band]);
      for (uint32_t label = 1; label <= max_label; ++label) {
        if (label == d->empty_label || label == d->terminal_label) continue;
        const uint32_t to = step_c_mdic_fso(fso, nullptr, state, label);
        if (to == kAbsent) continue;
        out.push_back(to);
        if (label < 256) seen[label] = 1;
      }
      return;
    }
    walk_cursor cursor(fso);
    for (void *t = fso->firstTransX(fso, cursor.get(), state); t != nullptr; t = fso->nextTransX(fso, cursor.get())) {
      out.push_back(fso->arrStateX(fso, cursor.get()));
      const uint32_t label = fso->labelX(fso, cursor.get(), 0);
      seen[label < 256 ? label : 0] = 1;
    }
  };
  // Depth first, each state's longest way down kept; a state met again on
  // the way down is a cycle.
  constexpr int32_t kOnTheWay = -1;
  std::unordered_map<uint32_t, int32_t> longest;
  struct frame {
    uint32_t state;
    std::vector<uint32_t> next;
    size_t i;
    int32_t best;
  };
  std::vector<frame> stack;
  stack.push_back({0, {}, 0, 0});
  next_states(0, stack.back().next);
  longest[0] = kOnTheWay;
  while (!stack.empty()) {
    frame &f = stack.back();
    if (f.i < f.next.size()) {
      const uint32_t c = f.next[f.i++];
      const auto it = longest.find(c);
      if (it == longest.end()) {
        longest[c] = kOnTheWay;
        next_states(c, scratch);
        stack.push_back({c, scratch, 0, 0});
      } else if (it->second == kOnTheWay) {
        return;  // a cycle: no bound
      } else {
        f.best = std::max(f.best, it->second + 1);
      }
      continue;
    }
    const int32_t best = f.best;
    longest[f.state] = best;
    stack.pop_back();
    if (!stack.empty()) stack.back().best = std::max(stack.back().best, best + 1);
  }
  tk->longest_entry = longest[0];
  std::memcpy(tk->byte_in_entries, seen, sizeof seen);
}

vietnamese_tkzo *load_vietnamese_tkzo(const char *path) {
  FILE *f = path != nullptr ? std::fopen(path, "rb") : nullptr;
  if (f == nullptr) return nullptr;
  vietnamese_tkzo *tk = read_vietnamese_tkzo(f);
  p_fclose(f);
  return tk;
}

int write_vietnamese_tkzo(FILE *stream, vietnamese_tkzo *tk) {
  if (tk == nullptr || tk->dictionary == nullptr) return 0;
  kx_write_int32_t(stream, VIETNAMESE_VERSION);
  kx_write_int32_t(stream, tk->nb_infos);
  write_d_strings(stream, tk->infos);
  write_fsobject(tk->dictionary, stream);
  write_hash_string(stream, tk->info_index);
  return std::ferror(stream) == 0 ? 1 : 0;
}

int save_vietnamese_tkzo(const char *path, vietnamese_tkzo *tk) {
  FILE *f = std::fopen(path, "wb");
  if (f == nullptr) return 0;
  int ok = write_vietnamese_tkzo(f, tk);
  return p_fclose(f) == 0 && ok;
}

const char *get_info_vietnamese_tkzo(vietnamese_tkzo *tk, int32_t number) {
  if (tk == nullptr || tk->infos == nullptr) return "";
  if (number < 0 || number >= tk->nb_infos) number = 0;
  return get_at_d_strings(nullptr, tk->infos, static_cast<uint32_t>(number));
}

int32_t info_number_vietnamese_tkzo(vietnamese_tkzo *tk, const char *info) {
  if (tk == nullptr || tk->info_index == nullptr) return VIETNAMESE_NO_INFO;
  const uint32_t n = get_info_hash_string(info, tk->info_index);
  return n == kAbsent ? VIETNAMESE_NO_INFO : static_cast<int32_t>(n);
}

int32_t tokenize_all_vietnamese_tkzo(vietnamese_tkzo *tk, vietnamese_token_data *data, const char *text) {
  clear_vietnamese_token_data(data);
  if (tk == nullptr || text == nullptr) return 0;
  const size_t length = std::strlen(text);
  data->text_length = static_cast<uint32_t>(length);
  piece_memo *memo = tk->memo_serial != 0 && tk->dictionary != nullptr ? &memo_of(tk->memo_serial) : nullptr;
  const text_reader reader(text, length);
  for (size_t o = 0; o < length;) {
    const size_t end = chunk_end(text, o, length);
    if (memo != nullptr)
      tokenize_chunk_pieces(tk, data, *memo, reader, static_cast<int32_t>(o), static_cast<int32_t>(end - o));
    else
      tokenize_chunk(tk, data, text, static_cast<int32_t>(o), static_cast<int32_t>(end - o));
    o = end;
  }
  return data->count;
}

token *get_token_vietnamese_tkzo(vietnamese_tkzo *) {
  token *t = init_token();
  if (t == nullptr) return nullptr;
  t->kind_data = init_vietnamese_token_data();
  return t;
}

void rm_token_vietnamese_tkzo(vietnamese_tkzo *, token *t, int32_t owner) {
  if (t == nullptr) return;
  free_vietnamese_token_data(static_cast<vietnamese_token_data *>(t->kind_data));
  t->kind_data = nullptr;
  rm_token(t, owner);
}

token *first_token_vietnamese_tkzo(vietnamese_tkzo *tk, token *t, const char *text) {
  if (tk == nullptr || t == nullptr || t->kind_data == nullptr || text == nullptr) return nullptr;
  auto *data = static_cast<vietnamese_token_data *>(t->kind_data);
  if (tokenize_all_vietnamese_tkzo(tk, data, text) == 0) return nullptr;
  return hand_out(t, text);
}

token *next_token_vietnamese_tkzo(vietnamese_tkzo *tk, token *t, const char *text) {
  if (tk == nullptr || t == nullptr || t->kind_data == nullptr || text == nullptr) return nullptr;
  return hand_out(t, text);
}
