// Partition refinement shared by the generic minimisation and the AT_L13
// one. Classes are singly linked lists of states, new members pushed at the
// front, the first member being the class's head. A split step compares
// every member of a class with its head transition by transition, in the
// order the object lists them: a member that runs out of transitions, bears
// another label key, or reaches another class moves to a new class keyed by
// what it differed on. Passes split every class (classes created during a
// pass included) until a pass moves nobody.
//
// The object is seen through an accessor with one stored transition per
// state:
//   bool first(s)   stores s's first transition; false when it has none
//   bool next(s)    advances s's stored transition; false past the last
//   uint32_t key(s) label key of the stored transition, below key_limit()
//   uint32_t dest(s) its arrival (states() or above: outside the object)
//   uint32_t states(), key_limit()
// The workspace belongs to one minimisation: two may run at once.
#pragma once

#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace fst_min {

constexpr uint32_t NO_CLASS = 100000000;

struct refinement {
  std::vector<uint32_t> cls;        // class of each state
  std::vector<uint32_t> head;       // first member of each class, NO_CLASS when empty
  std::vector<uint32_t> next;       // next member of the same class
  std::vector<uint8_t> has;         // the member's stored transition exists
  std::vector<uint32_t> by_key;     // label key -> new class, for one split step
  std::vector<uint32_t> by_class;   // arrival class -> new class, for one transition of the head
  std::vector<uint32_t> used_keys, used_classes, fresh;
  uint32_t count = 0;               // classes
  uint32_t outside = 0;             // the class number standing for arrivals outside

  void reset(uint32_t states, uint32_t keys) {
    cls.assign(states, NO_CLASS);
    head.assign(states + 1, NO_CLASS);
    next.assign(states, NO_CLASS);
    has.assign(states, 0);
    by_key.assign(keys, NO_CLASS);
    by_class.assign(states + 1, NO_CLASS);
    outside = states;
    count = 0;
  }
  void push(uint32_t k, uint32_t s) {
    next[s] = head[k];
    head[k] = s;
  }
  // The initial classes by type, numbered in order of first appearance from
  // state 0; types are keys of a hash table, whatever their size.
  template <class TypeOf>
  uint32_t initial(uint32_t states, TypeOf type_of) {
    std::unordered_map<int32_t, uint32_t> by_type;
    for (uint32_t s = 0; s < states; ++s) {
      uint32_t k = by_type.emplace(type_of(s), static_cast<uint32_t>(by_type.size())).first->second;
      cls[s] = k;
      push(k, s);
    }
    count = static_cast<uint32_t>(by_type.size());
    return count;
  }
  // The class a keyed split sends a member to, opened when new.
  uint32_t keyed(std::vector<uint32_t> &map, std::vector<uint32_t> &used, uint32_t key) {
    if (map[key] == NO_CLASS) {
      map[key] = open();
      used.push_back(key);
    }
    return map[key];
  }
  uint32_t open() {
    uint32_t k = count + static_cast<uint32_t>(fresh.size());
    fresh.push_back(k);
    return k;
  }
  static void clear_map(std::vector<uint32_t> &map, std::vector<uint32_t> &used) {
    for (uint32_t k : used) map[k] = NO_CLASS;
    used.clear();
  }
  template <class Access>
  uint32_t class_of_arrival(Access &a, uint32_t s) const {
    uint32_t d = a.dest(s);
    return d < cls.size() ? cls[d] : outside;
  }

  // One split step of class k; true when a member moved.
  template <class Access>
  bool split(Access &a, uint32_t k) {
    const uint32_t h = head[k];
    if (h == NO_CLASS || next[h] == NO_CLASS) return false;
    for (uint32_t m = next[h]; m != NO_CLASS; m = next[m]) has[m] = a.first(m) ? 1 : 0;
    bool moved = false;
    // Moves m (after prev in k's list) to class to; answers the member after m.
    auto move = [&](uint32_t prev, uint32_t m, uint32_t to) {
      uint32_t after = next[m];
      next[prev] = after;
      push(to, m);
      moved = true;
      return after;
    };
    for (bool more = a.first(h); more; more = a.next(h)) {
      const uint32_t hk = a.key(h), hc = class_of_arrival(a, h);
      uint32_t exhausted = NO_CLASS;
      for (uint32_t prev = h, m = next[h]; m != NO_CLASS;) {
        if (!has[m]) {
          if (exhausted == NO_CLASS) exhausted = open();
          m = move(prev, m, exhausted);
        } else if (uint32_t mk = a.key(m); mk != hk) {
          m = move(prev, m, keyed(by_key, used_keys, mk));
        } else if (uint32_t mc = class_of_arrival(a, m); mc != hc) {
          m = move(prev, m, keyed(by_class, used_classes, mc));
        } else {
          has[m] = a.next(m) ? 1 : 0;
          prev = m;
          m = next[m];
        }
      }
      clear_map(by_class, used_classes);
    }
    for (uint32_t prev = h, m = next[h]; m != NO_CLASS;) {
      if (has[m]) m = move(prev, m, keyed(by_key, used_keys, a.key(m)));
      else {
        prev = m;
        m = next[m];
      }
    }
    clear_map(by_key, used_keys);
    for (uint32_t c : fresh)
      for (uint32_t m = head[c]; m != NO_CLASS; m = next[m]) cls[m] = c;
    count += static_cast<uint32_t>(fresh.size());
    fresh.clear();
    return moved;
  }
  // One pass over every class; true when a member moved.
  template <class Access>
  bool pass(Access &a) {
    bool moved = false;
    for (uint32_t k = 0; k < count; ++k) moved |= split(a, k);
    return moved;
  }
  // The classes, one line each with their members in list order.
  void print(FILE *stream, const char *title, uint32_t classes) const {
    fprintf(stream, "----------%u %s--------\n", classes, title);
    for (uint32_t k = 0; k < classes && k < head.size(); ++k) {
      for (uint32_t m = head[k]; m != NO_CLASS; m = next[m]) fprintf(stream, "%u ", m);
      fputs("\n", stream);
    }
  }
};

}  // namespace fst_min
