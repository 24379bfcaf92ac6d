// How the pattern-set matchers walk an automaton: transitions by byte
// through the slots, or through the tables of the direct-access layouts,
// the default label when the properties declare one, and the output sum of
// a numbering transducer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "fst/fsobject.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/dir_table.h"
#include "fst/layouts/tr_d143.h"
#include "fst/props.h"
#include "tokenize/fpat.h"

namespace fpat_walk {

constexpr uint32_t NONE = 100000000;

// The steps of the matching loop, inlined into it.
#define HOT [[gnu::always_inline]] inline

// One automaton as the matchers walk it: transitions by byte, the default
// label when the properties declare one, the output sum of a numbering
// transducer. The direct-access layouts are read through their tables.
struct Walker {
  enum class Kind { generic, dir, numbering };
  FSOBJECT *fso;
  Kind kind = Kind::generic;
  const AT_DIR_13 *dir = nullptr;
  const TR_D143 *tr = nullptr;
  void *cursor = nullptr;
  uint32_t default_label = NONE;
  int32_t sum = 0;  // outputs read since the last reset
  // A zeroed block of the layout's cursor size is a cursor whose walk has
  // ended, which every first-transition call takes: small cursors live
  // here, so that a match allocates nothing; larger ones come from the
  // layout.
  alignas(16) unsigned char cursor_bytes[64];
  bool own_cursor = false;
  explicit Walker(FSOBJECT *f) : fso(f) {
    props *p = f->props(f);
    if (p && p->default_band == 0 && p->defaults && p->defaults[0] != NONE)
      default_label = p->defaults[0];
    if (f->type == FSO_TYPE_AT_DIR_13) {
      kind = Kind::dir;
      dir = static_cast<const AT_DIR_13 *>(f->fso_object);
    } else if (f->type == FSO_TYPE_TR_D143) {
      kind = Kind::numbering;
      tr = static_cast<const TR_D143 *>(f->fso_object);
    } else if (f->sizeTransX != nullptr && f->sizeTransX(f) <= sizeof cursor_bytes) {
      std::memset(cursor_bytes, 0, sizeof cursor_bytes);
      cursor = cursor_bytes;
    } else {
      cursor = f->getTransX(f);
      own_cursor = true;
    }
  }
  ~Walker() {
    if (cursor && own_cursor) fso->freeTransX(fso, cursor);
  }
  Walker(const Walker &) = delete;
  Walker &operator=(const Walker &) = delete;
  // The arrival on the label, or -1; a numbering transducer adds the
  // transition's output to the sum.
  int64_t step(uint32_t state, uint32_t label) {
    if (kind == Kind::dir) {
      if (label > 255) return -1;
      uint32_t to = dir_step(dir, state, static_cast<uint8_t>(label));
      return to == FSO_ABSENT ? int64_t{-1} : int64_t{to};
    }
    if (kind == Kind::numbering) {
      if (label > 255) return -1;
      uint32_t to = dir_step(tr, state, static_cast<uint8_t>(label));
      if (to == FSO_ABSENT) return -1;
      sum = static_cast<int32_t>(static_cast<uint32_t>(sum) +
                                 static_cast<uint32_t>(tr->outputs[state + label]));
      return to;
    }
    if (!fso->firstTransLetX(fso, cursor, state, label, 0)) return -1;
    return fso->arrStateX(fso, cursor);
  }
  bool is_final(uint32_t state) {
    if (kind == Kind::dir) return dir_is_final(dir, state);
    if (kind == Kind::numbering) return dir_is_final(tr, state);
    return fso->stateType(fso, state) != 0;
  }
  // The state value: 0 for a state that is not final.
  int32_t value(uint32_t state) {
    if (kind == Kind::dir) {
      uint32_t v = dir_final_value(dir, state);
      return v == FSO_ABSENT ? 0 : static_cast<int32_t>(v);
    }
    if (kind == Kind::numbering) {
      uint32_t v = dir_final_value(tr, state);
      return v == FSO_ABSENT ? 0 : static_cast<int32_t>(v);
    }
    return fso->stateType(fso, state);
  }
  // The value of a pattern read to this final state: the output sum of a
  // numbering transducer, else the state value.
  int32_t pattern_value(uint32_t state) { return kind == Kind::numbering ? sum : value(state); }
};

// The arrival on the label, else on the walker's default label; a move on
// the default label adds nothing to the sum.
template <class W>
HOT int64_t step_or_default(W &w, uint32_t state, uint32_t label) {
  int64_t to = w.step(state, label);
  if (to < 0 && w.default_label != NONE) {
    int32_t kept = w.sum;
    to = w.step(state, w.default_label);
    w.sum = kept;
  }
  return to;
}

// The forward state after the byte: its transition, else the default
// label's, else the failure chain's first state that reads it, else 0.
template <class Forward>
HOT uint32_t advance(Forward &forward, const int32_t *fail, uint32_t state, uint32_t c) {
  int64_t next = step_or_default(forward, state, c);
  while (next < 0 && state != 0) {
    state = static_cast<uint32_t>(fail[state]);
    next = forward.step(state, c);
  }
  return next < 0 ? 0 : static_cast<uint32_t>(next);
}

// The text the matchers read: the string itself, or a copy with the start
// and end markers the forward automaton's properties ask for.
struct Anchored {
  std::string copy;
  const unsigned char *text;
  int32_t shift = 0;
  Anchored(FSOBJECT *forward, const char *s)
      : Anchored(forward ? forward->props(forward) : nullptr, s) {}
  // The same from the forward automaton's properties (or null).
  Anchored(const props *p, const char *s) : text(reinterpret_cast<const unsigned char *>(s)) {
    if (!p || (!p->start_anchor && !p->end_anchor)) return;
    if (p->start_anchor) {
      copy += '\2';
      shift = 1;
    }
    copy += s;
    if (p->end_anchor) copy += '\3';
    text = reinterpret_cast<const unsigned char *>(copy.c_str());
  }
};

// Every sub-set of a multiple set in turn with the running count, else the
// set itself from 0: `one(set, count)` gives the new count.
template <class One>
int32_t over_subsets(fpat *f, One one) {
  if (f->subset_count == 0) return one(f, 0);
  int32_t count = 0;
  for (uint32_t i = 0; i < f->subset_count; ++i)
    if (f->subsets[i]) count = one(f->subsets[i], count);
  return count;
}

}  // namespace fpat_walk
