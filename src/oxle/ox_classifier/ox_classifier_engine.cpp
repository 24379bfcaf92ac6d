// Matching a chunk with the classifier: the pattern sets over the framed
// word strings, the entry automaton over the raw text (through a dense
// table of its transitions), and the templates of the automaton's outputs.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/dt_engine.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "fst/fsobject.h"
#include "fst/isin_fso.h"
#include "fst/props.h"
#include "oxle/ox_classifier/ox_classifier.h"
#include "tokenize/fpat.h"

namespace {

constexpr uint32_t ABSENT = KX_ABSENT;
constexpr uint32_t GROUP_OPEN = 17;
constexpr uint32_t GROUP_CLOSE = 18;
// Larger automata are matched through the generic matcher.
constexpr uint32_t WALKER_STATE_LIMIT = 1u << 14;

}  // namespace

// The entry automaton as flat arrays: per state its target on each byte
// label (-1 for none; the first transition of a label in cursor order) and
// its type. Labels 17 and 18 open and close a group and read no byte.
//
// The walk from a start byte follows every move (a state may offer a group
// move beside a byte): the longest match wins, and at its end the smallest
// output of a final state reached there (for the rule compiler's union,
// the earliest expression). Folding the group moves into subsets of states
// gives a plain table walk for the end and the output; the groups are then
// found, only for a match that needs them, by a walk over the paths that
// stays inside the match.
struct ox_entry_walker {
  uint32_t nb_states;
  int32_t *next;  // nb_states × 256
  int32_t *types;
  int32_t start_anchor;
  int32_t end_anchor;
  uint32_t nb_subsets;  // 0 when too many: every start is walked path by path
  int32_t *subset_next;   // nb_subsets × 256
  int32_t *subset_value;  // smallest output reached on entering, 0 for none
  int32_t start_value;    // the same for group moves before the first byte
  uint8_t start_dead[256];  // the start subset reads no such byte
};

namespace {

constexpr uint32_t SUBSET_LIMIT = 1u << 14;

// A member of a subset: a state, and whether the move into it (a byte or a
// group closing) lets its type count.
using Member = uint64_t;
Member member(uint32_t state, bool counts) { return static_cast<Member>(state) << 1 | (counts ? 1 : 0); }

// The work the subsets may cost (members met by closures and transitions
// read); beyond it the walk goes path by path.
constexpr uint64_t SUBSET_WORK_LIMIT = 1ull << 22;

// The members reached from the seeds by group moves, sorted, and the
// smallest counting output among them.
std::pair<std::vector<Member>, int32_t> closure(const ox_entry_walker *w, std::vector<Member> seeds,
                                                uint64_t *work) {
  std::vector<Member> out;
  std::unordered_set<Member> seen(seeds.begin(), seeds.end());
  int32_t value = 0;
  while (!seeds.empty()) {
    const Member m = seeds.back();
    seeds.pop_back();
    out.push_back(m);
    ++*work;
    const auto s = static_cast<uint32_t>(m >> 1);
    const int32_t type = w->types[s];
    if ((m & 1) && type != 0 && (value == 0 || type < value)) value = type;
    const int32_t open = w->next[256ull * s + GROUP_OPEN];
    const int32_t close = w->next[256ull * s + GROUP_CLOSE];
    for (Member n : {open >= 0 ? member(static_cast<uint32_t>(open), false) : ~Member{0},
                     close >= 0 ? member(static_cast<uint32_t>(close), true) : ~Member{0}})
      if (n != ~Member{0} && seen.insert(n).second) seeds.push_back(n);
  }
  std::sort(out.begin(), out.end());
  return {out, value};
}

struct MemberHash {
  size_t operator()(const std::vector<Member> &v) const {
    size_t h = v.size();
    for (Member m : v) h = h * 1000003u ^ static_cast<size_t>(m);
    return h;
  }
};

// The subsets reachable from state 0; false when there are too many or
// they would cost too much to make.
bool build_subsets(ox_entry_walker *w) {
  // Each state's byte transitions, so that a subset reads only those.
  std::vector<std::vector<std::pair<uint8_t, uint32_t>>> bytes(w->nb_states);
  for (uint32_t s = 0; s < w->nb_states; ++s)
    for (int b = 0; b < 256; ++b)
      if (const int32_t to = w->next[256ull * s + b]; to >= 0)
        bytes[s].emplace_back(static_cast<uint8_t>(b), static_cast<uint32_t>(to));
  uint64_t work = 0;
  std::unordered_map<std::vector<Member>, int32_t, MemberHash> ids;
  std::vector<std::vector<Member>> subsets;
  std::vector<int32_t> next, values;
  auto [start, start_value] = closure(w, {member(0, false)}, &work);
  ids.emplace(start, 0);
  subsets.push_back(std::move(start));
  values.push_back(0);  // entering the start reads no byte: the value stands apart
  w->start_value = start_value;
  std::vector<std::vector<Member>> seeds(256);
  for (size_t k = 0; k < subsets.size(); ++k) {
    next.resize(256 * (k + 1), -1);
    for (auto &s : seeds) s.clear();
    for (Member m : subsets[k])
      for (const auto &[b, to] : bytes[m >> 1]) {
        seeds[b].push_back(member(to, true));
        ++work;
      }
    for (int b = 0; b < 256; ++b) {
      if (seeds[b].empty()) continue;
      auto [members, value] = closure(w, std::move(seeds[b]), &work);
      seeds[b] = {};
      if (work > SUBSET_WORK_LIMIT) return false;
      auto [at, added] = ids.emplace(members, static_cast<int32_t>(subsets.size()));
      if (added) {
        if (subsets.size() >= SUBSET_LIMIT) return false;
        subsets.push_back(std::move(members));
        values.push_back(value);
      }
      next[256 * k + b] = at->second;
    }
  }
  w->nb_subsets = static_cast<uint32_t>(subsets.size());
  w->subset_next = static_cast<int32_t *>(kx_alloc(sizeof(int32_t) * next.size()));
  w->subset_value = static_cast<int32_t *>(kx_alloc(sizeof(int32_t) * values.size()));
  if (w->subset_next == nullptr || w->subset_value == nullptr) return false;
  std::copy(next.begin(), next.end(), w->subset_next);
  std::copy(values.begin(), values.end(), w->subset_value);
  for (int b = 0; b < 256; ++b) w->start_dead[b] = w->subset_next[b] < 0 ? 1 : 0;
  return true;
}

}  // namespace

ox_entry_walker *build_ox_entry_walker(FSOBJECT *fso) {
  if (fso == nullptr || fso->nb_states == 0 || fso->nb_states > WALKER_STATE_LIMIT ||
      fso->spaceDim(fso) != 1)
    return nullptr;
  auto *w = static_cast<ox_entry_walker *>(kx_alloc0(sizeof(ox_entry_walker)));
  if (w == nullptr) return nullptr;
  const uint32_t n = w->nb_states = fso->nb_states;
  w->next = static_cast<int32_t *>(kx_alloc(sizeof(int32_t) * 256ull * n));
  w->types = static_cast<int32_t *>(kx_alloc(sizeof(int32_t) * n));
  if (w->next == nullptr || w->types == nullptr) {
    free_ox_entry_walker(w);
    return nullptr;
  }
  std::memset(w->next, 0xff, sizeof(int32_t) * 256ull * n);
  void *cursor = fso->getTransX(fso);
  for (uint32_t s = 0; s < n; ++s) {
    w->types[s] = fso->stateType(fso, s);
    for (void *c = fso->firstTransX(fso, cursor, s); c; c = fso->nextTransX(fso, c)) {
      const uint32_t label = fso->labelX(fso, c, 0);
      const uint32_t to = fso->arrStateX(fso, c);
      if (label < 256 && to < n && w->next[256ull * s + label] < 0)
        w->next[256ull * s + label] = static_cast<int32_t>(to);
    }
  }
  fso->freeTransX(fso, cursor);
  const props *p = fso->props(fso);
  w->start_anchor = p && p->start_anchor ? 1 : 0;
  w->end_anchor = p && p->end_anchor ? 1 : 0;
  if (!build_subsets(w)) {
    kx_free(w->subset_next);
    kx_free(w->subset_value);
    w->subset_next = w->subset_value = nullptr;
    w->nb_subsets = 0;
  }
  return w;
}

void free_ox_entry_walker(ox_entry_walker *w) {
  if (w == nullptr) return;
  kx_free(w->next);
  kx_free(w->types);
  kx_free(w->subset_next);
  kx_free(w->subset_value);
  kx_free(w);
}

namespace {

// One step of the walk over the paths from a start byte: a state at a text
// position and the next move to try there (a group opening, a group
// closing, a byte).
struct Step {
  uint32_t state;
  int32_t pos;
  uint8_t next_move;
  uint32_t open_size, closed_size;  // the group stacks when the step was made
};

using Groups = std::vector<std::pair<int32_t, int32_t>>;

// The walk over the paths from start byte i, group moves first, each
// (state, position) once, positions up to `limit`. Without a target it finds
// the longest match and the smallest output at its end, with the groups of
// the first path there; with one (end, value) it stops at the first path
// that reaches it. False when no match.
struct PathWalk {
  const ox_entry_walker *w;
  const unsigned char *text;
  int32_t n, shift;
  std::vector<int32_t> open;
  Groups closed;
  std::vector<Step> stack;
  std::unordered_set<uint64_t> visited;

  bool run(int32_t i, int32_t limit, int32_t target_end, int32_t target_value, int32_t *best_end,
           int32_t *best_value, Groups *groups) {
    const int32_t *next = w->next;
    *best_end = -1;
    *best_value = 0;
    bool done = false;
    open.clear();
    closed.clear();
    stack.clear();
    visited.clear();
    auto reached = [&](uint32_t state, int32_t end) {
      const int32_t v = w->types[state];
      if (v == 0) return;
      if (target_end >= 0) {
        if (end == target_end && v == target_value) {
          *best_end = end;
          *best_value = v;
          *groups = closed;
          done = true;
        }
        return;
      }
      if (end > *best_end || (end == *best_end && v < *best_value)) {
        *best_end = end;
        *best_value = v;
        *groups = closed;
      }
    };
    auto enter = [&](uint32_t state, int32_t pos) {
      if (pos > limit ||
          !visited.insert(static_cast<uint64_t>(state) << 32 | static_cast<uint32_t>(pos)).second)
        return;
      stack.push_back({state, pos, 0, static_cast<uint32_t>(open.size()),
                       static_cast<uint32_t>(closed.size())});
    };
    enter(0, i);
    while (!stack.empty() && !done) {
      Step &top = stack.back();
      open.resize(top.open_size);
      closed.resize(top.closed_size);
      const uint32_t s = top.state;
      const int32_t pos = top.pos;
      const uint8_t move = top.next_move++;
      if (move == 0) {
        const int32_t to = next[256ull * s + GROUP_OPEN];
        if (to >= 0) {
          open.push_back(pos - shift);
          enter(static_cast<uint32_t>(to), pos);
        }
      } else if (move == 1) {
        const int32_t to = next[256ull * s + GROUP_CLOSE];
        if (to >= 0) {
          const int32_t end = (pos > i ? pos - 1 : i) - shift;
          if (!open.empty()) {
            closed.emplace_back(open.back(), end);
            open.pop_back();
          }
          reached(static_cast<uint32_t>(to), end);
          enter(static_cast<uint32_t>(to), pos);
        }
      } else if (move == 2) {
        const int32_t to = pos < n ? next[256ull * s + text[pos]] : -1;
        if (to >= 0) {
          reached(static_cast<uint32_t>(to), pos - shift);
          enter(static_cast<uint32_t>(to), pos + 1);
        }
      } else {
        stack.pop_back();
      }
    }
    return *best_end >= 0;
  }
};

}  // namespace

namespace {

// The work rows of the walks, n cells each.
struct WalkRows {
  int32_t *met_state, *met_walk, *walk_end, *walk_value;
};

// The table walks from every start byte: for each start with a match, its
// start byte, its end (after the shift) and its output, appended to the
// two tables. Alone in a function of its own, the walk keeps its tables in
// registers. The count.
// Made once for an automaton whose start state is final and once for the
// rest (most), which pass over the bytes that start no walk.
template <bool START_FINAL>
[[gnu::noinline]] int32_t walk_starts(const ox_entry_walker *w, const unsigned char *text, int32_t n, int32_t shift,
                    WalkRows rows, dl_tab *positions, dl_tab *outputs) {
  const int32_t *table = w->subset_next;
  const int32_t start_value = START_FINAL ? w->start_value : 0;
  const uint8_t *dead = w->start_dead;
  const int32_t *values = w->subset_value;
  int32_t *met_state = rows.met_state, *met_walk = rows.met_walk;
  int32_t *walk_end = rows.walk_end, *walk_value = rows.walk_value;
  // Every byte below `reached` (one past the furthest byte a walk stepped
  // to) was stepped to by a walk of this call: the walk that got furthest
  // started before it and stepped every byte up to there.
  int32_t reached = 0;
  uint32_t count = 0;
  for (int32_t i = 0; i < n; ++i) {
    // The bytes that start no walk, passed over in one loop.
    if (!START_FINAL) {
      while (i < n && dead[text[i]]) ++i;
      if (i == n) break;
    }
    int32_t last = start_value ? i : -1, best_value = start_value;
    // The first step, on the start byte: no later walk reads that byte's
    // cells (they all start after it), so the walk leaves them.
    int32_t s = table[text[i]], pos = i;
    bool stopped = s < 0;
    if (!stopped && i < reached && met_state[i] == s) {
      stopped = true;
      const int32_t other = met_walk[i];
      if (walk_end[other] >= i) {
        last = walk_end[other];
        best_value = walk_value[other];
      }
    }
    if (!stopped) {
      if (const int32_t v = values[s]) {
        last = i;
        best_value = v;
      }
      ++pos;
    }
    // Below `reached` the walk may meet an earlier one; from there on it
    // is the furthest walk and only steps.
    for (; !stopped && pos < reached; ++pos) {
      s = table[256 * s + text[pos]];
      if (s < 0 || met_state[pos] == s) {
        stopped = true;
        if (s < 0) break;
        const int32_t other = met_walk[pos];
        if (walk_end[other] >= pos) {
          last = walk_end[other];
          best_value = walk_value[other];
        }
        break;
      }
      met_walk[pos] = i;
      met_state[pos] = s;
      if (const int32_t v = values[s]) {
        last = pos;
        best_value = v;
      }
    }
    if (!stopped) {
      for (; pos < n; ++pos) {
        s = table[256 * s + text[pos]];
        if (s < 0) break;
        met_walk[pos] = i;
        met_state[pos] = s;
        if (const int32_t v = values[s]) {
          last = pos;
          best_value = v;
        }
      }
      if (pos > reached) reached = pos;
    }
    walk_end[i] = last;
    walk_value[i] = best_value;
    if (last < 0 || last - shift < 0) continue;
    set_at_dl_tab(positions, 2 * count, i);
    set_at_dl_tab(positions, 2 * count + 1, last - shift);
    set_at_dl_tab(outputs, count, best_value);
    ++count;
  }
  return static_cast<int32_t>(count);
}

}  // namespace

int32_t match_ox_entry_walker(const ox_entry_walker *w, const char *string, dl_tab *positions,
                              dl_tab *outputs, dl_tab *group_counts, dl2_tab *groups,
                              dl_tab *scratch) {
  const int32_t shift = w->start_anchor;
  std::string copy;
  const auto *text = reinterpret_cast<const unsigned char *>(string);
  int32_t n = static_cast<int32_t>(std::strlen(string));
  if (w->start_anchor || w->end_anchor) {
    if (w->start_anchor) copy.push_back('\2');
    copy += string;
    if (w->end_anchor) copy.push_back('\3');
    text = reinterpret_cast<const unsigned char *>(copy.data());
    n = static_cast<int32_t>(copy.size());
  }
  PathWalk paths{w, text, n, shift, {}, {}, {}, {}};
  Groups found;
  int32_t count = 0;
  // The walks from neighbouring starts mostly meet (inside a word, a loop
  // over letters is one state whichever letter it began at), and from a
  // byte on where two walks are in the same state they go on alike. Per
  // byte, the state the latest walk to reach it had there and that walk's
  // start; per start, the walk's last end (before the shift, -1 for none)
  // and its output. A walk that meets an earlier one takes that walk's
  // last end when it lies at or after the meeting byte, else keeps its own.
  int32_t *met_state = nullptr, *met_walk = nullptr, *walk_end = nullptr, *walk_value = nullptr;
  std::vector<int32_t> own;
  if (w->nb_subsets && n > 0) {
    const size_t cells = 4 * static_cast<size_t>(n);
    int32_t *room = nullptr;
    if (scratch != nullptr && cells <= UINT32_MAX &&
        set_at_dl_tab(scratch, static_cast<uint32_t>(cells - 1), 0) != nullptr) {
      room = scratch->cells;
    } else {
      own.resize(cells);
      room = own.data();
    }
    met_state = room;
    met_walk = room + n;
    walk_end = room + 2 * static_cast<size_t>(n);
    walk_value = room + 3 * static_cast<size_t>(n);
  }
  auto emit = [&](int32_t i, int32_t best_end, int32_t best_value) {
    const int32_t start = i >= shift ? i - shift : 0;
    set_at_dl_tab(positions, 2 * count, start);
    set_at_dl_tab(positions, 2 * count + 1, best_end);
    set_at_dl_tab(outputs, count, best_value);
    set_at_dl_tab(group_counts, count, static_cast<int32_t>(found.size()));
    for (uint32_t g = 0; g < found.size() && groups; ++g) {
      set_at_dl2_tab(groups, count, 2 * g, found[g].first);
      set_at_dl2_tab(groups, count, 2 * g + 1, found[g].second);
    }
    ++count;
  };
  if (w->nb_subsets) {
    // The walks give each match's start byte (before the shift), end and
    // output; the groups, which need the paths, come after.
    const WalkRows rows{met_state, met_walk, walk_end, walk_value};
    const int32_t found_walks = w->start_value != 0
                                    ? walk_starts<true>(w, text, n, shift, rows, positions, outputs)
                                    : walk_starts<false>(w, text, n, shift, rows, positions, outputs);
    for (int32_t k = 0; k < found_walks; ++k) {
      const auto at = static_cast<uint32_t>(k);
      const int32_t i = positions->cells[2 * at];
      const int32_t best_end = positions->cells[2 * at + 1], best_value = outputs->cells[at];
      found.clear();
      int32_t end = 0, value = 0;
      if (groups) paths.run(i, best_end + shift + 1, best_end, best_value, &end, &value, &found);
      emit(i, best_end, best_value);
    }
    return count;
  }
  for (int32_t i = 0; i < n; ++i) {
    int32_t best_end = -1, best_value = 0;
    found.clear();
    if (!paths.run(i, n, -1, 0, &best_end, &best_value, &found)) continue;
    emit(i, best_end, best_value);
  }
  return count;
}

void expand_template_ox_classifier(d_string *out, const char *t, const char *text,
                                   uint32_t nb_groups, const int32_t *groups) {
  clear_d_string(out);
  const auto length = static_cast<int64_t>(std::strlen(text));
  size_t i = 0;
  while (t[i]) {
    // The head, up to and including its first ':'.
    while (t[i] && t[i] != ':') d_string_add_char(out, t[i++]);
    if (t[i] == ':') d_string_add_char(out, t[i++]);
    // The body, up to the ',' that ends the piece.
    while (t[i] && t[i] != ',') {
      if (t[i] == '$' && t[i + 1] >= '1' && t[i + 1] <= '9') {
        ++i;
        uint64_t n = 0;
        while (t[i] >= '0' && t[i] <= '9') {
          if (n < 1000000000) n = n * 10 + static_cast<uint64_t>(t[i] - '0');
          ++i;
        }
        if (n <= nb_groups) {
          const int64_t from = groups[2 * (n - 1)], to = groups[2 * (n - 1) + 1];
          for (int64_t k = from < 0 ? 0 : from; k <= to && k < length; ++k)
            d_string_add_char(out, text[k]);
        } else {
          append_sprintf_d_string(out, "$%llu", static_cast<unsigned long long>(n));
        }
        continue;
      }
      d_string_add_char(out, t[i++]);
    }
    if (t[i] == ',') d_string_add_char(out, t[i++]);
  }
}

// ---------------------------------------------------------------------------

ox_classifier_engine *init_ox_classifier_engine() {
  auto *e = static_cast<ox_classifier_engine *>(kx_alloc0(sizeof(ox_classifier_engine)));
  if (e) e->pools = init_dt_engine(0, 0, 0, 0);
  return e;
}

void rm_ox_classifier_engine(ox_classifier_engine *e, int32_t owner) {
  if (e == nullptr) return;
  rm_dt_engine(e->pools, owner);
  kx_free(e);
}

namespace {

uint32_t word_at(const dl_tab *map, int64_t position) {
  if (position < 0 || map == nullptr || static_cast<uint64_t>(position) >= map->size) return ABSENT;
  return static_cast<uint32_t>(map->cells[position]);
}

uint32_t value_at(const dl_tab *t, uint32_t i) { return static_cast<uint32_t>(get_at_dl_tab(t, i)); }

// The word of a byte of the framed word string: its map's cell, or with
// spans the number of separators before the byte, which is what the map
// holds for every byte of the string.
struct FlatWords {
  const dl_tab *map;
  const ox_word_spans *spans;
  uint32_t at(int64_t position) const {
    if (map != nullptr || spans == nullptr) return word_at(map, position);
    if (position < 0) return ABSENT;
    const int32_t *s = spans->separators;
    return static_cast<uint32_t>(
        std::lower_bound(s, s + spans->nb_separators, position,
                         [](int32_t a, int64_t b) { return static_cast<int64_t>(a) < b; }) -
        s);
  }
};

// The word of a byte of the text: its map's cell, or with spans (words in
// order over bytes of their own) the last word starting at or before it,
// word 0 before the first, none after the last word's end.
struct TextWords {
  const dl_tab *map;
  const ox_word_spans *spans;
  const dl_tab *starts, *ends;
  uint32_t nb_words;
  // `hint` is a word starting at or before the byte, else any word; it
  // becomes the answer. The automaton's matches come in the order of their
  // starts and end a few words on, so the answer is mostly a few words
  // after the hint.
  uint32_t at(int64_t position, uint32_t *hint) const {
    if (map != nullptr || spans == nullptr) return word_at(map, position);
    if (position < 0 || nb_words == 0 || position > ends->cells[nb_words - 1]) return ABSENT;
    const int32_t *s = starts->cells;
    const auto after = [](int64_t a, int32_t b) { return a < static_cast<int64_t>(b); };
    uint32_t k = *hint;
    if (k < nb_words && s[k] <= position) {
      for (uint32_t steps = 0; steps < 8 && k + 1 < nb_words && s[k + 1] <= position; ++steps) ++k;
      if (k + 1 < nb_words && s[k + 1] <= position)
        k = static_cast<uint32_t>(std::upper_bound(s + k + 1, s + nb_words, position, after) - s) - 1;
    } else {
      k = static_cast<uint32_t>(std::upper_bound(s, s + nb_words, position, after) - s);
      k = k == 0 ? 0 : k - 1;
    }
    *hint = k;
    return k;
  }
};

// The matches of one pattern set over a framed word string.
struct WordMatching {
  ox_classifier_results *results;
  const dl_tab *starts, *ends, *sentences;
  uint32_t nb_words;
  dl_tab *positions, *values;
  d_string *info;

  void run(fpat *f, const ox_set_map &map, const d_string *framed, FlatWords word_map,
           bool concepts) {
    const int32_t found = match_string_fpat(positions, nullptr, values, framed->buffer, f, 0);
    const auto closing = static_cast<int64_t>(framed->length) - 1;
    for (int32_t k = 0; k < found; ++k) {
      const int64_t first_byte = positions->cells[2 * k], last_byte = positions->cells[2 * k + 1];
      if (last_byte <= 0 || first_byte >= closing) continue;
      const uint32_t first = word_map.at(first_byte);
      const uint32_t last = word_map.at(last_byte - 1);
      if (first >= nb_words || last >= nb_words) continue;
      if (concepts && last < first) continue;
      const uint32_t u = static_cast<uint32_t>(values->cells[k]) - 1;
      uint32_t set = u;
      clear_d_string(info);
      if (f->info != nullptr && map.count != ABSENT) {
        if (u >= map.count) continue;
        set = static_cast<uint32_t>(map.values[u]);
        get_info_fpat_info(info, static_cast<int32_t>(u), f->info);
      }
      const uint32_t sentence = value_at(sentences, first);
      if (concepts)
        add_match_ox_classifier_results(results, set, first, last, value_at(starts, first),
                                        value_at(ends, last), sentence, info);
      else
        add_match_export_ox_classifier_results(results, set, first, last,
                                               value_at(starts, first), value_at(ends, last),
                                               sentence, 0, info);
    }
  }
};

// The word string between two slashes, into a scratch string of the pools.
void frame(d_string *out, const char *word_string) {
  strcpy_d_string(out, "/");
  if (word_string) strcat_d_string(out, word_string);
  strcat_d_string(out, "/");
}

}  // namespace

int32_t extract_ox_classifier(ox_classifier_results *results, const char *text,
                              const char *word_string, const dl_tab *word_map,
                              const dl_tab *char_map, const char *lower_word_string,
                              const dl_tab *lower_word_map, const dl_tab *word_starts,
                              const dl_tab *word_ends, const dl_tab *word_sentences,
                              uint32_t nb_words, const ox_classifier *c,
                              ox_classifier_engine *engine, const ox_word_spans *spans) {
  // Spans need the words' tables in place.
  if (spans != nullptr && nb_words > 0 &&
      (word_starts == nullptr || word_ends == nullptr || word_starts->size < nb_words ||
       word_ends->size < nb_words))
    spans = nullptr;
  const FlatWords flat_words{word_map, spans};
  const TextWords text_words{char_map, spans, word_starts, word_ends, nb_words};
  clear_ox_classifier_results(results);
  dt_engine *pools = engine->pools;
  bool failed = false;
  WordMatching m{results, word_starts, word_ends, word_sentences, nb_words,
                 get_dl_dt_engine(pools), get_dl_dt_engine(pools), get_ds_dt_engine(pools)};
  d_string *framed = get_ds_dt_engine(pools);
  if (c->concept_patterns || c->entry_patterns) {
    frame(framed, word_string);
    if (c->concept_patterns) m.run(c->concept_patterns, c->concept_pattern_sets, framed, flat_words, true);
    if (c->entry_patterns) m.run(c->entry_patterns, c->entry_pattern_sets, framed, flat_words, false);
  }
  if (c->entry_automaton && text) {
    dl_tab *outputs = get_dl_dt_engine(pools);
    dl_tab *group_counts = get_dl_dt_engine(pools);
    dl2_tab *groups = get_dl2_dt_engine(pools);
    dl_tab *walk_scratch = get_dl_dt_engine(pools);
    const int32_t found =
        c->entry_walker
            ? match_ox_entry_walker(c->entry_walker, text, m.positions, outputs, group_counts,
                                    c->nb_template_offsets ? groups : nullptr, walk_scratch)
            : match_string_fso_with_info_group(m.positions, outputs, group_counts, groups, text,
                                               c->entry_automaton, 0);
    // The best match of each output so far; a later match containing it
    // drops it, one it contains is dropped, equal or crossing ones stay.
    // Tables of the pools: kept[k] per match, best[id] per output (-1
    // before its first match), sized by the highest output (the reader
    // checks a file's final types against its entry sets). A table that
    // cannot grow has had the memory hook's message, and the automaton's
    // matches are left out.
    dl_tab *kept = get_dl_dt_engine(pools);
    dl_tab *best = get_dl_dt_engine(pools);
    const auto nb_found = static_cast<uint32_t>(found > 0 ? found : 0);
    bool room = outputs->size >= nb_found && m.positions->size >= 2 * uint64_t{nb_found};
    uint32_t top = 0;
    for (uint32_t k = 0; room && k < nb_found; ++k)
      top = std::max(top, static_cast<uint32_t>(outputs->cells[k]));
    room = room && (nb_found == 0 || (set_at_dl_tab(kept, nb_found - 1, 0) != nullptr &&
                                      top > 0 && set_at_dl_tab(best, top - 1, 0) != nullptr));
    if (!room) failed = true;
    for (uint32_t k = 0; room && k < nb_found; ++k) {
      kept->cells[k] = 1;
      best->cells[static_cast<uint32_t>(outputs->cells[k]) - 1] = -1;
    }
    for (uint32_t k = 0; room && k < nb_found; ++k) {
      const uint32_t id = static_cast<uint32_t>(outputs->cells[k]) - 1;
      const int32_t b = best->cells[id];
      if (b < 0) {
        best->cells[id] = static_cast<int32_t>(k);
        continue;
      }
      const auto ns = static_cast<uint32_t>(m.positions->cells[2 * k]);
      const auto ne = static_cast<uint32_t>(m.positions->cells[2 * k + 1]);
      const auto bs = static_cast<uint32_t>(m.positions->cells[2 * b]);
      const auto be = static_cast<uint32_t>(m.positions->cells[2 * b + 1]);
      if (ns == bs && ne == be) continue;
      if (ns <= bs && ne >= be) {
        kept->cells[b] = 0;
        best->cells[id] = k;
      } else if (bs <= ns && be >= ne) {
        kept->cells[k] = 0;
      } else {
        best->cells[id] = k;
      }
    }
    uint32_t hint = 0;
    for (uint32_t k = 0; room && k < nb_found; ++k) {
      if (!kept->cells[k]) continue;
      const int64_t s = m.positions->cells[2 * k], e = m.positions->cells[2 * k + 1];
      const uint32_t first = text_words.at(s, &hint);
      uint32_t from_first = first;
      const uint32_t last = text_words.at(e, &from_first);
      if (first >= nb_words || last >= nb_words) continue;
      if (static_cast<uint32_t>(s) != value_at(word_starts, first) ||
          static_cast<uint32_t>(e) != value_at(word_ends, last))
        continue;
      const uint32_t id = static_cast<uint32_t>(outputs->cells[k]) - 1;
      clear_d_string(m.info);
      if (id < c->nb_template_offsets) {
        const int32_t *spans = get_line_dl2_tab(groups, k);
        const auto nb_groups = static_cast<uint32_t>(get_at_dl_tab(group_counts, k));
        expand_template_ox_classifier(m.info, c->template_text + c->template_offsets[id], text,
                                      spans ? nb_groups : 0, spans);
      }
      add_match_export_ox_classifier_results(results, id, first, last, static_cast<uint32_t>(s),
                                             static_cast<uint32_t>(e),
                                             value_at(word_sentences, first), 1, m.info);
    }
    release_dl_dt_engine(pools, best);
    release_dl_dt_engine(pools, kept);
    release_dl_dt_engine(pools, walk_scratch);
    release_dl2_dt_engine(pools, groups);
    release_dl_dt_engine(pools, group_counts);
    release_dl_dt_engine(pools, outputs);
  }
  if (c->lower_concept_patterns || c->lower_entry_patterns) {
    frame(framed, lower_word_string);
    if (c->lower_concept_patterns)
      m.run(c->lower_concept_patterns, c->lower_concept_pattern_sets, framed,
            FlatWords{lower_word_map, nullptr}, true);
    if (c->lower_entry_patterns)
      m.run(c->lower_entry_patterns, c->lower_entry_pattern_sets, framed,
            FlatWords{lower_word_map, nullptr}, false);
  }
  release_ds_dt_engine(pools, framed);
  release_ds_dt_engine(pools, m.info);
  release_dl_dt_engine(pools, m.values);
  release_dl_dt_engine(pools, m.positions);
  return failed ? 0 : 1;
}
