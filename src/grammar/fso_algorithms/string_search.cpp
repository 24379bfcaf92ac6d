#include "grammar/fso_algorithms/string_search.h"

#include <sys/types.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/props.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "grammar/fso_algorithms/det_failure_fso.h"

namespace {

constexpr uint32_t NO_LENGTH = 100000000;
// Patterns up to this length get a full transition table (256 next states
// per state); longer ones follow the failure links byte by byte.
constexpr size_t TABLE_LIMIT = 4096;

// The one-path automaton of the pattern and its failure table, read back
// into plain arrays for the scan.
struct Searcher {
  std::string pattern;
  std::vector<uint32_t> failure;  // per state
  std::vector<uint32_t> next;     // (m + 1) x 256 when the pattern is short

  bool build(const char *text) {
    pattern = text;
    const auto m = static_cast<uint32_t>(pattern.size());
    AT_L13 *path = init_at_l13(m + 1);
    if (path == nullptr) return false;
    for (uint32_t i = 0; i <= m; ++i) add_state_atl13(path);
    for (uint32_t i = 0; i < m; ++i)
      add_tr_atl13_ordered(path, i, static_cast<unsigned char>(pattern[i]), i + 1);
    path->state[m].type = AT_L13_FINAL;
    FSOBJECT *in = at_l13_to_fsobject(path);
    props *p = in->props(in);
    if (p != nullptr && p->subsequential != nullptr) p->subsequential[0] = PROP_TRUE;
    AT_L13 *copy_aut = init_at_l13(m + 1);
    FSOBJECT *copy = copy_aut == nullptr ? nullptr : at_l13_to_fsobject(copy_aut);
    dl_tab *table = init_dl_tab(m + 1);
    const bool ok = copy != nullptr && table != nullptr;
    if (ok) {
      det_failure_fso(copy, table, in, 0);
      failure.assign(m + 1, 0);
      for (uint32_t i = 0; i <= m && i < table->size; ++i) {
        const auto f = static_cast<uint32_t>(table->cells[i]);
        failure[i] = f < i ? f : 0;  // a failure state is always shallower
      }
    }
    free_dl_tab(table);
    rm_fsobject(copy);
    rm_fsobject(in);
    if (ok && m <= TABLE_LIMIT) fill_table();
    return ok;
  }

  void fill_table() {
    const size_t m = pattern.size();
    next.assign((m + 1) * 256, 0);
    for (size_t s = 0; s <= m; ++s)
      for (unsigned c = 0; c < 256; ++c) {
        if (s < m && static_cast<unsigned char>(pattern[s]) == c)
          next[s * 256 + c] = static_cast<uint32_t>(s + 1);
        else
          next[s * 256 + c] = s == 0 ? 0 : next[failure[s] * 256 + c];
      }
  }

  uint32_t step(uint32_t s, unsigned char c) const {
    if (!next.empty()) return next[s * 256 + c];
    for (;;) {
      if (s < pattern.size() && static_cast<unsigned char>(pattern[s]) == c) return s + 1;
      if (s == 0) return 0;
      s = failure[s];
    }
  }

  // Prints the matches of one line; their number.
  uint32_t scan(FILE *out, const char *line, size_t length, uint32_t w, std::string &buffer) const {
    const size_t m = pattern.size();
    const auto first = static_cast<unsigned char>(pattern[0]);
    uint32_t matches = 0;
    uint32_t s = 0;
    size_t i = 0;
    while (i < length) {
      if (s == 0) {
        // Nothing read yet: skip to the next place the pattern can begin.
        const void *at = memchr(line + i, first, length - i);
        if (at == nullptr) break;
        i = static_cast<size_t>(static_cast<const char *>(at) - line);
      }
      s = step(s, static_cast<unsigned char>(line[i]));
      ++i;
      if (s == m) {
        report(out, line, length, i - m, i, w, buffer);
        ++matches;
        s = 0;  // on right after the match
      }
    }
    return matches;
  }

  static void report(FILE *out, const char *line, size_t length, size_t start, size_t end,
                     uint32_t w, std::string &buffer) {
    buffer.clear();
    if (start < w) {
      buffer.append(w - start, ' ');
      buffer.append(line, start);
    } else {
      buffer.append(line + start - w, w);
    }
    buffer += " << ";
    buffer.append(line + start, end - start);
    buffer += " >> ";
    buffer.append(line + end, std::min<size_t>(w, length - end));
    buffer += '\n';
    fwrite(buffer.data(), 1, buffer.size(), out);
  }
};

// Reads the reverse automaton backward from the end, as a set of states
// (a reversal may have several initial moves and epsilon transitions), to
// the first position where one of them is final; the end when there is
// none.
uint32_t backward_start(FSOBJECT *rev, const char *text, uint32_t end) {
  const props *p = rev->props(rev);
  const uint32_t eps =
      p != nullptr && p->epsilon != nullptr && p->dim > 0 ? p->epsilon[0] : FSO_ABSENT;
  const uint32_t n = rev->nb_states;
  if (n == 0) return end;
  std::vector<uint32_t> current{0}, next;
  std::vector<uint32_t> mark(n, UINT32_MAX);  // the step a state was put in a set
  void *cursor = rev->getTransX(rev);
  auto add = [&](std::vector<uint32_t> &set, uint32_t s, uint32_t step) {
    if (s >= n || mark[s] == step) return;
    mark[s] = step;
    set.push_back(s);
  };
  auto close = [&](std::vector<uint32_t> &set, uint32_t step) {
    if (eps == FSO_ABSENT) return;
    for (size_t k = 0; k < set.size(); ++k)
      for (void *c = rev->firstTransLetX(rev, cursor, set[k], eps, 0); c != nullptr;
           c = rev->nextTransLetX(rev, cursor, eps, 0))
        add(set, rev->arrStateX(rev, cursor), step);
  };
  mark[0] = end;
  close(current, end);
  uint32_t answer = end;
  for (uint32_t j = end;; --j) {
    bool final = false;
    for (uint32_t s : current) final = final || rev->stateType(rev, s) != 0;
    if (final) {
      answer = j;
      break;
    }
    if (j == 0 || current.empty()) break;
    const auto c = static_cast<unsigned char>(text[j - 1]);
    next.clear();
    for (uint32_t s : current)
      for (void *t = rev->firstTransLetX(rev, cursor, s, c, 0); t != nullptr;
           t = rev->nextTransLetX(rev, cursor, c, 0))
        add(next, rev->arrStateX(rev, cursor), j - 1);
    close(next, j - 1);
    current.swap(next);
  }
  rev->freeTransX(rev, cursor);
  return answer;
}

}  // namespace

uint32_t match_string_file(FILE *out, const char *pattern, FILE *in, uint32_t w) {
  if (pattern == nullptr || pattern[0] == 0) {
    pup_exeption(KX_LEVEL_ERROR, "match_string_file: the pattern is empty\n");
    return 0;
  }
  if (strlen(pattern) >= AT_L13_MAX_STATES) {
    pup_exeption(KX_LEVEL_ERROR, "match_string_file: the pattern is too long\n");
    return 0;
  }
  Searcher searcher;
  if (!searcher.build(pattern)) return 0;
  uint32_t matches = 0;
  char *line = nullptr;
  size_t room = 0;
  std::string buffer;
  for (ssize_t n; (n = getline(&line, &room, in)) > 0;) {
    size_t length = static_cast<size_t>(n);
    if (line[length - 1] == '\n') --length;
    if (length == 0) continue;
    matches += searcher.scan(out, line, length, w, buffer);
  }
  free(line);  // getline's buffer comes from the C library
  return matches;
}

int32_t strstr_pos_fso(uint32_t *start, uint32_t *end, uint32_t offset, const char *text,
                       FSOBJECT *aut, const dl_tab *failure, uint32_t length, FSOBJECT *reverse) {
  const size_t n = strlen(text);
  if (offset > n) return 0;
  const props *p = aut->props(aut);
  const uint32_t dflt =
      p != nullptr && p->defaults != nullptr && p->dim > 0 ? p->defaults[0] : FSO_ABSENT;
  void *cursor = aut->getTransX(aut);
  uint32_t s = 0;
  size_t i = offset;
  bool found = false;
  for (;;) {
    if (aut->stateType(aut, s) != 0) {
      found = true;
      break;
    }
    if (i == n) break;
    const auto c = static_cast<unsigned char>(text[i++]);
    // A damaged failure table must not loop: the chain is at most as long
    // as there are states.
    for (uint32_t hops = 0;; ++hops) {
      if (aut->firstTransLetX(aut, cursor, s, c, 0) != nullptr ||
          (dflt != FSO_ABSENT && aut->firstTransLetX(aut, cursor, s, dflt, 0) != nullptr)) {
        s = aut->arrStateX(aut, cursor);
        break;
      }
      if (s == 0) break;
      s = s < failure->size && hops <= aut->nb_states ? static_cast<uint32_t>(failure->cells[s]) : 0;
      if (s >= aut->nb_states) s = 0;
    }
  }
  aut->freeTransX(aut, cursor);
  if (!found) return 0;
  *end = static_cast<uint32_t>(i);
  if (length != NO_LENGTH) {
    *start = length <= i ? static_cast<uint32_t>(i - length) : 0;
    return 1;
  }
  *start = *end;
  if (reverse != nullptr) *start = backward_start(reverse, text, *end);
  return 1;
}

