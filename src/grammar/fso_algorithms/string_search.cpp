#include "grammar/fso_algorithms/string_search.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/props.h"

namespace {

constexpr uint32_t NO_LENGTH = 100000000;

// The concordance line of one match, "%s << %s >> %s\n".
void report(FILE *out, const char *line, size_t length, size_t start, size_t end, uint32_t w,
            std::string &buffer) {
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

// Reads the stream in blocks that end on a line end (or at the end of the
// stream); `lines` is called with each block of whole lines.
template <class Lines>
void each_block(FILE *in, Lines lines) {
  constexpr size_t BLOCK = 1u << 20;
  std::vector<char> data;
  size_t kept = 0;  // bytes of an unfinished line carried over
  for (;;) {
    if (data.size() < kept + BLOCK) data.resize(kept + BLOCK);
    const size_t got = fread(data.data() + kept, 1, data.size() - kept, in);
    const size_t filled = kept + got;
    if (got == 0) {
      if (filled > 0) lines(data.data(), filled);
      return;
    }
    const void *last = memrchr(data.data(), '\n', filled);
    if (last == nullptr) {  // one line longer than the block: read on
      kept = filled;
      data.resize(filled + BLOCK);
      continue;
    }
    const size_t whole = static_cast<size_t>(static_cast<const char *>(last) - data.data()) + 1;
    lines(data.data(), whole);
    kept = filled - whole;
    memmove(data.data(), data.data() + whole, kept);
  }
}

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
  const size_t m = strlen(pattern);
  // Lines lose their line end, so a pattern holding one matches nothing.
  if (memchr(pattern, '\n', m) != nullptr) return 0;
  uint32_t matches = 0;
  std::string buffer;
  // Occurrences found left to right, each search going on right after the
  // last match, are the non-overlapping matches a one-pattern failure
  // automaton reports; the C library's substring search finds them over
  // whole blocks of lines, and only the lines that hold one are cut out.
  each_block(in, [&](const char *block, size_t size) {
    size_t at = 0;
    while (at < size) {
      const void *found = memmem(block + at, size - at, pattern, m);
      if (found == nullptr) break;
      const size_t start = static_cast<size_t>(static_cast<const char *>(found) - block);
      const void *before = start == 0 ? nullptr : memrchr(block, '\n', start);
      const size_t line_start =
          before == nullptr ? 0 : static_cast<size_t>(static_cast<const char *>(before) - block) + 1;
      const void *after = memchr(block + start, '\n', size - start);
      const size_t line_end =
          after == nullptr ? size : static_cast<size_t>(static_cast<const char *>(after) - block);
      report(out, block + line_start, line_end - line_start, start - line_start,
             start - line_start + m, w, buffer);
      ++matches;
      at = start + m;
    }
  });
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

