// The operators that compare where children occur, and the inherited
// constraints. All positions are unsigned 32-bit values.
#include <cstring>

#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcat_node.h"
#include "categories/mcatrules/mcat_node_internal.h"

namespace mcat_node_ops {

namespace {

constexpr int kFirst = 1, kLast = 2, kSent = 3, kPar = 4, kField = 5;

uint32_t at(const int32_t *r, int k) { return static_cast<uint32_t>(r[k]); }

uint32_t count_of(const mcat_node *n, uint32_t c) {
  return static_cast<uint32_t>(n->child_record_counts[c]);
}

const int32_t *occ(const mcat_node *n, uint32_t c, uint32_t k) {
  return n->pool + n->child_record_starts[c] + static_cast<size_t>(k) * MCAT_RECORD_SIZE;
}

bool all_matched(const mcat_node *n) {
  for (uint32_t c = 0; c < n->child_count; ++c)
    if (n->child_matched[c] != 1) return false;
  return true;
}

uint32_t word_gap(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

// The inherited check set relative to anchor a; DIST only where asked.
bool passes(const mcat_node *n, const int32_t *r, const int32_t *a, bool with_dist) {
  if (n->sent_flag && at(r, kSent) != at(a, kSent)) return false;
  if (n->par_flag && at(r, kPar) != at(a, kPar)) return false;
  if (with_dist && n->dist_flag && word_gap(at(r, kFirst), at(a, kFirst)) > n->dist) return false;
  if (n->parpos_flag && at(r, kPar) != n->parpos) return false;
  if (n->maxpar_flag && at(r, kPar) >= n->maxpar) return false;
  if (n->maxsent_flag && at(r, kSent) >= n->maxsent) return false;
  if (n->start_flag && at(r, kFirst) >= n->start) return false;
  return true;
}

bool anchor_ok(const mcat_node *n, const int32_t *a, bool with_parpos) {
  if (n->maxpar_flag && at(a, kPar) >= n->maxpar) return false;
  if (n->maxsent_flag && at(a, kSent) >= n->maxsent) return false;
  if (n->start_flag && at(a, kFirst) >= n->start) return false;
  if (with_parpos && n->parpos_flag && at(a, kPar) != n->parpos) return false;
  return true;
}

// The child whose current occurrence has the smallest first word, scanning
// cyclically from `from`; ties go to the child seen first. -1 when none.
int32_t choose_anchor(const mcat_node *n, uint32_t from) {
  int32_t best = -1;
  uint32_t best_word = 0;
  for (uint32_t i = 0; i < n->child_count; ++i) {
    uint32_t c = (from + i) % n->child_count;
    uint32_t k = static_cast<uint32_t>(n->cursors[c]);
    if (k >= count_of(n, c)) continue;
    uint32_t w = at(occ(n, c, k), kFirst);
    if (best < 0 || w < best_word) {
      best = static_cast<int32_t>(c);
      best_word = w;
    }
  }
  return best;
}

void reset_cursors(mcat_node *n) {
  std::memset(n->cursors, 0, n->child_count * sizeof(int32_t));
  std::memset(n->consumed, 0, n->child_count * sizeof(int32_t));
}

bool seen_before(const mcat_node *n, uint32_t i) {
  for (uint32_t k = 0; k < i; ++k)
    if (n->marks[k] == n->marks[i]) return true;
  return false;
}

bool holds_mark(const mcat_node *n, uint32_t value) {
  for (uint32_t k = 0; k < n->mark_count; ++k)
    if (n->marks[k] == value) return true;
  return false;
}

// DIST_n.
int32_t dist(mcat_node *n, int32_t positions) {
  if (!all_matched(n) || n->child_count == 0) return 0;
  reset_cursors(n);
  n->mark_count = 0;
  uint32_t dn = n->dist_n;
  int32_t ac = choose_anchor(n, 0);
  if (ac < 0) return 0;
  const int32_t *anchor = occ(n, static_cast<uint32_t>(ac), static_cast<uint32_t>(n->cursors[ac]));
  bool first = true;
  for (;;) {
    if (!first && !anchor_ok(n, anchor, false)) break;
    first = false;
    uint32_t p = at(anchor, kFirst);
    bool accept = true;
    for (uint32_t i = 0; i < n->child_count && accept; ++i) {
      uint32_t c = (static_cast<uint32_t>(ac) + i) % n->child_count;
      uint32_t k = static_cast<uint32_t>(n->cursors[c]);
      if (k >= count_of(n, c)) {
        accept = false;
        break;
      }
      const int32_t *r = occ(n, c, k);
      if (word_gap(at(r, kFirst), p) > dn || !passes(n, r, anchor, false)) accept = false;
    }
    if (!accept) {
      ++n->consumed[ac];
      bool left = true;
      for (uint32_t c = 0; c < n->child_count; ++c) {
        n->cursors[c] = n->consumed[c];
        if (static_cast<uint32_t>(n->consumed[c]) >= count_of(n, c)) left = false;
      }
      if (!left) break;
      ac = choose_anchor(n, static_cast<uint32_t>(ac));
      if (ac < 0) break;
      anchor = occ(n, static_cast<uint32_t>(ac), static_cast<uint32_t>(n->cursors[ac]));
      continue;
    }
    if (!push_mark(n, p)) return 0;
    if (!positions) break;
    bool left = true;
    for (uint32_t c = 0; c < n->child_count; ++c)
      if (static_cast<uint32_t>(n->consumed[c]) >= count_of(n, c)) left = false;
    if (!left) break;
    // The next anchor: the first occurrence beyond the window.
    const int32_t *next = nullptr;
    int32_t next_child = -1;
    for (uint32_t c = 0; c < n->child_count; ++c)
      for (uint32_t k = 0; k < count_of(n, c); ++k) {
        const int32_t *r = occ(n, c, k);
        if (at(r, kFirst) > p + dn && (!next || at(r, kFirst) < at(next, kFirst))) {
          next = r;
          next_child = static_cast<int32_t>(c);
        }
      }
    if (!next) break;
    anchor = next;
    ac = next_child;
  }
  if (n->mark_count == 0) return 0;
  if (positions) {
    uint32_t previous_end = 0;
    for (uint32_t i = 0; i < n->mark_count; ++i) {
      if (seen_before(n, i)) continue;
      uint32_t w = n->marks[i], end = w + dn;
      uint32_t low = w < previous_end ? previous_end + 1 : w;
      if (!begin_group(n)) return 0;
      for (uint32_t c = 0; c < n->child_count; ++c)
        for (uint32_t k = 0; k < count_of(n, c); ++k) {
          const int32_t *r = occ(n, c, k);
          if (at(r, kFirst) >= low && at(r, kFirst) <= end && !push_grouped(n, r)) return 0;
        }
      previous_end = end;
    }
    // A repeated start keeps an empty group.
    while (n->group_count < n->mark_count)
      if (!begin_group(n)) return 0;
  }
  n->replaced = positions ? 1 : 0;
  n->count_a = n->count_b = n->mark_count;
  return 1;
}

// SENT and PAR: cell is kSent or kPar.
int32_t same_unit(mcat_node *n, int cell, bool distinct) {
  if (!all_matched(n) || n->child_count == 0) return 0;
  uint32_t pivot = 0;
  for (uint32_t c = 1; c < n->child_count; ++c)
    if (count_of(n, c) < count_of(n, pivot)) pivot = c;
  reset_cursors(n);
  n->mark_count = 0;
  for (uint32_t k = 0; k < count_of(n, pivot); ++k) {
    uint32_t unit = at(occ(n, pivot, k), cell);
    bool all = true;
    for (uint32_t c = 0; c < n->child_count && all; ++c) {
      if (c == pivot) continue;
      uint32_t i = static_cast<uint32_t>(n->cursors[c]);
      while (i < count_of(n, c) && at(occ(n, c, i), cell) < unit) ++i;
      if (i < count_of(n, c) && at(occ(n, c, i), cell) == unit) {
        n->cursors[c] = static_cast<int32_t>(i);
      } else {
        n->cursors[c] = i > 0 ? static_cast<int32_t>(i - 1) : 0;
        all = false;
      }
    }
    if (all && (!distinct || !holds_mark(n, unit)) && !push_mark(n, unit)) return 0;
  }
  if (n->mark_count == 0) return 0;
  uint32_t groups = 0;
  for (uint32_t i = 0; i < n->mark_count; ++i) {
    if (!begin_group(n)) return 0;
    ++groups;
    if (seen_before(n, i)) continue;
    for (uint32_t c = 0; c < n->child_count; ++c)
      for (uint32_t k = 0; k < count_of(n, c); ++k)
        if (at(occ(n, c, k), cell) == n->marks[i] && !push_grouped(n, occ(n, c, k))) return 0;
  }
  n->replaced = 1;
  n->count_a = n->count_b = groups;
  return 1;
}

// START_n, END_n, MAXPAR_n, MAXSENT_n and PARPOS_n: every child needs a
// qualifying occurrence; the list holds them all, child by child.
bool qualifies(const mcat_node *n, const int32_t *r, const mcat_internal *actions) {
  switch (n->op) {
    case MCAT_START:
    case MCAT_END: {
      uint32_t field = at(r, kField);
      if (!actions || field >= actions->field_capacity) return false;
      uint32_t first = static_cast<uint32_t>(actions->field_first_words[field]);
      if (n->op == MCAT_START) return at(r, kFirst) < first + n->start_n;
      // Clamped at the field's first word: a field shorter than n words
      // lies wholly in its last n words.
      int64_t bound = static_cast<int64_t>(static_cast<uint32_t>(actions->field_last_words[field])) +
                      1 - n->end_n;
      if (bound < static_cast<int64_t>(first)) bound = first;
      return at(r, kFirst) >= static_cast<uint64_t>(bound);
    }
    case MCAT_MAXPAR: return at(r, kPar) < n->maxpar_n;
    case MCAT_MAXSENT: return at(r, kSent) < n->maxsent_n;
    default: return at(r, kPar) == n->parpos_p;  // PARPOS_n
  }
}

int32_t filter(mcat_node *n, const mcat_internal *actions) {
  if (!all_matched(n)) return 0;
  uint32_t kept = 0;
  for (uint32_t c = 0; c < n->child_count; ++c) {
    uint32_t before = kept;
    for (uint32_t k = 0; k < count_of(n, c); ++k)
      if (qualifies(n, occ(n, c, k), actions)) {
        if (!push_replacement(n, occ(n, c, k))) return 0;
        ++kept;
      }
    if (kept == before) return 0;
  }
  n->count_a = n->count_b = n->op == MCAT_PARPOS ? 1 : kept;
  return 1;
}

// ORD.
int32_t ord(mcat_node *n) {
  if (!all_matched(n) || n->child_count == 0) return 0;
  n->mark_count = 0;
  if (!has_constraints(n)) {
    bool have_p0 = false;
    uint32_t p0 = 0;
    for (;;) {
      uint32_t low = 0, w0 = 0;
      bool found = true;
      for (uint32_t c = 0; c < n->child_count && found; ++c) {
        found = false;
        for (uint32_t k = 0; k < count_of(n, c); ++k) {
          uint32_t w = at(occ(n, c, k), kFirst);
          bool ok = c == 0 ? (w >= low && (!have_p0 || w > p0)) : (w > w0 && w >= low);
          if (!ok) continue;
          if (c == 0) w0 = w;
          low = w;
          found = true;
          break;
        }
      }
      if (!found) break;
      if (!push_mark(n, w0)) return 0;
      have_p0 = true;
      p0 = w0;
    }
  } else {
    bool done = false;
    for (uint32_t a = 0; a < count_of(n, 0) && !done; ++a) {
      const int32_t *anchor = occ(n, 0, a);
      const int32_t *previous = anchor;
      bool chain = true;
      for (uint32_t c = 1; c < n->child_count && chain; ++c) {
        chain = false;
        for (uint32_t k = 0; k < count_of(n, c); ++k) {
          const int32_t *r = occ(n, c, k);
          if (at(r, kFirst) <= at(previous, kFirst)) continue;
          previous = r;
          if (passes(n, r, anchor, true)) {
            chain = true;
            break;
          }
        }
      }
      if (chain) {
        if (!push_mark(n, at(anchor, kFirst))) return 0;
        done = true;
      }
    }
  }
  if (n->mark_count == 0) return 0;
  bool have_w0 = false;
  uint32_t previous_w0 = 0;
  for (uint32_t i = 0; i < n->mark_count; ++i) {
    uint32_t s = n->marks[i], previous_word = 0, w0 = 0;
    uint32_t chosen[64];
    uint32_t children = n->child_count < 64 ? n->child_count : 64;
    bool all = true;
    for (uint32_t c = 0; c < children && all; ++c) {
      all = false;
      for (uint32_t k = 0; k < count_of(n, c); ++k) {
        uint32_t w = at(occ(n, c, k), kFirst);
        bool ok = w >= s && w >= previous_word &&
                  (c == 0 ? (!have_w0 || w > previous_w0) : w > w0);
        if (!ok) continue;
        if (c == 0) w0 = w;
        previous_word = w;
        chosen[c] = k;
        all = true;
        break;
      }
    }
    if (!all) continue;
    have_w0 = true;
    previous_w0 = w0;
    if (!begin_group(n)) return 0;
    for (uint32_t c = 0; c < children; ++c)
      if (!push_grouped(n, occ(n, c, chosen[c]))) return 0;
  }
  n->replaced = 1;
  n->count_a = n->count_b = n->group_count;
  return n->group_count > 0 || n->mark_count > 0;
}

// ORDDIST_n.
int32_t orddist(mcat_node *n) {
  if (!all_matched(n) || n->child_count == 0) return 0;
  uint32_t chains = 0;
  std::memset(n->consumed, 0, n->child_count * sizeof(int32_t));  // highest last word used
  for (uint32_t a = 0; a < count_of(n, 0); ++a) {
    const int32_t *anchor = occ(n, 0, a);
    if (!anchor_ok(n, anchor, true)) continue;
    uint32_t prev = at(anchor, kLast), limit = at(anchor, kLast) + n->orddist_n;
    // First the chain is walked to see that it completes, then collected.
    uint32_t replacement_mark = n->replacement_count;
    uint32_t group_mark = n->group_record_count;
    if (!begin_group(n) || !push_grouped(n, anchor)) return 0;
    bool complete = true;
    for (uint32_t c = 1; c < n->child_count && complete; ++c) {
      bool accepted = false;
      for (uint32_t k = 0; k < count_of(n, c); ++k) {
        const int32_t *r = occ(n, c, k);
        if (at(r, kFirst) <= prev) continue;
        if (!passes(n, r, anchor, false) || at(r, kFirst) > limit) {
          if (!accepted) break;
          continue;
        }
        accepted = true;
        prev = at(r, kLast);
        if (at(r, kLast) > static_cast<uint32_t>(n->consumed[c])) {
          n->consumed[c] = static_cast<int32_t>(at(r, kLast));
          if (!push_grouped(n, r)) return 0;
        }
      }
      if (!accepted) complete = false;
    }
    if (complete) {
      ++chains;
    } else {
      n->replacement_count = replacement_mark;
      n->group_record_count = group_mark;
      --n->group_count;
    }
  }
  if (chains == 0) return 0;
  n->replaced = 1;
  n->count_a = n->count_b = chains;
  return 1;
}

// NOTIN, NOTINSENT, NOTINPAR, NOTINDIST_n.
bool excludes(const mcat_node *n, const int32_t *a, const int32_t *b,
              const mcat_internal *actions) {
  switch (n->op) {
    case MCAT_NOTIN: {
      bool by_chars = actions && !actions->word_positions_only &&
                      at(a, kLast) < actions->word_capacity && at(b, kLast) < actions->word_capacity;
      if (by_chars) {
        const int32_t *w = actions->word_chars;
        uint32_t as = static_cast<uint32_t>(w[2 * at(a, kFirst)]);
        uint32_t ae = static_cast<uint32_t>(w[2 * at(a, kLast) + 1]);
        uint32_t bs = static_cast<uint32_t>(w[2 * at(b, kFirst)]);
        uint32_t be = static_cast<uint32_t>(w[2 * at(b, kLast) + 1]);
        return as >= bs && be >= ae;
      }
      return at(a, kFirst) >= at(b, kFirst) && at(b, kLast) >= at(a, kLast);
    }
    case MCAT_NOTINSENT: return at(a, kSent) == at(b, kSent);
    case MCAT_NOTINPAR: return at(a, kPar) == at(b, kPar);
    default: {
      uint32_t d = n->dist_n;
      return (at(b, kFirst) >= at(a, kLast) && at(b, kFirst) < at(a, kLast) + d) ||
             (at(a, kFirst) >= at(b, kLast) && at(a, kFirst) < at(b, kLast) + d);
    }
  }
}

int32_t exclusion(mcat_node *n, const mcat_internal *actions) {
  if (n->child_count == 0 || n->child_matched[0] != 1) return 0;
  bool second = n->child_count > 1 && n->child_matched[1] == 1;
  uint32_t kept = 0;
  for (uint32_t k = 0; k < count_of(n, 0); ++k) {
    const int32_t *a = occ(n, 0, k);
    bool out = false;
    for (uint32_t j = 0; second && !out && j < count_of(n, 1); ++j)
      out = excludes(n, a, occ(n, 1, j), actions);
    if (out) continue;
    if (!push_replacement(n, a)) return 0;
    ++kept;
  }
  n->replaced = 1;
  // With the second child unmatched every occurrence stays, so a first child
  // without records (positions not collected) still matches.
  if (second && kept == 0) return 0;
  n->count_a = n->count_b = kept;
  return 1;
}

}  // namespace

bool has_constraints(const mcat_node *n) {
  return n->sent_flag || n->par_flag || n->dist_flag || n->maxpar_flag || n->maxsent_flag ||
         n->parpos_flag || n->start_flag;
}

bool constrained_min(mcat_node *n) {
  reset_cursors(n);
  int32_t ac = choose_anchor(n, 0);
  while (ac >= 0) {
    const int32_t *anchor =
        occ(n, static_cast<uint32_t>(ac), static_cast<uint32_t>(n->cursors[ac]));
    if (!anchor_ok(n, anchor, false)) return false;
    uint32_t agree = 1;
    bool others = false;
    for (uint32_t i = 1; i < n->child_count; ++i) {
      uint32_t c = (static_cast<uint32_t>(ac) + i) % n->child_count;
      uint32_t k = static_cast<uint32_t>(n->cursors[c]);
      if (k >= count_of(n, c)) continue;
      others = true;
      if (passes(n, occ(n, c, k), anchor, true)) ++agree;
    }
    if (agree >= n->min_n) return true;
    if (!others) return false;
    ++n->cursors[ac];
    ac = choose_anchor(n, static_cast<uint32_t>(ac));
  }
  return false;
}

bool occurrence_sweep(mcat_node *n, uint32_t limit, bool stop_at_n, uint32_t *last) {
  reset_cursors(n);
  int32_t ac = choose_anchor(n, 0);
  bool first = true;
  while (ac >= 0) {
    const int32_t *anchor =
        occ(n, static_cast<uint32_t>(ac), static_cast<uint32_t>(n->cursors[ac]));
    if (!first && !anchor_ok(n, anchor, false)) return false;
    first = false;
    uint32_t count = 0;
    for (uint32_t i = 0; i < n->child_count; ++i) {
      uint32_t c = (static_cast<uint32_t>(ac) + i) % n->child_count;
      for (uint32_t k = static_cast<uint32_t>(n->cursors[c]); k < count_of(n, c) && count < limit;
           ++k) {
        if (!passes(n, occ(n, c, k), anchor, true)) break;
        ++count;
      }
    }
    if (last) *last = count;
    if (stop_at_n && count >= limit) return true;
    ++n->cursors[ac];
    ac = choose_anchor(n, static_cast<uint32_t>(ac));
  }
  return false;
}

int32_t positional(mcat_node *n, int32_t positions, const mcat_internal *actions) {
  switch (n->op) {
    case MCAT_DIST: return dist(n, positions);
    case MCAT_SENT: return same_unit(n, kSent, true);
    case MCAT_PAR: return same_unit(n, kPar, false);
    case MCAT_START:
    case MCAT_END:
    case MCAT_MAXPAR:
    case MCAT_MAXSENT:
    case MCAT_PARPOS: return filter(n, actions);
    case MCAT_ORD: return ord(n);
    case MCAT_ORDDIST: return orddist(n);
    case MCAT_NOTIN:
    case MCAT_NOTINSENT:
    case MCAT_NOTINPAR:
    case MCAT_NOTINDIST: return exclusion(n, actions);
    default: return 0;
  }
}

}  // namespace mcat_node_ops
