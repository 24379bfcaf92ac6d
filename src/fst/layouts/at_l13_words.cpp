#include "fst/layouts/at_l13_words.h"

#include <string>
#include <vector>

#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_path.h"
#include "fst/props.h"

namespace {

int32_t trace_isin = 0;

// The destination of the first cell of the state bearing the byte, or
// FSO_ABSENT.
uint32_t follow(const AT_L13 *aut, uint32_t s, unsigned char byte) {
  for (uint32_t n = aut->state[s].first; n != 0;) {
    const cell_at_l13 *c = cell_at_l13_of(aut, n);
    if (cel_g_13(c->value) == byte) return cel_d_13(c->value);
    n = c->next;
  }
  return FSO_ABSENT;
}

uint32_t type_answer(const AT_L13 *aut, uint32_t s) {
  int32_t t = aut->state[s].type;
  return t == 0 ? FSO_ABSENT : static_cast<uint32_t>(t);
}

// Prints every word the walker reaches from the state, after `prefix`.
void list_from(FILE *stream, const AT_L13 *aut, uint32_t state, uint32_t max,
               const std::string &prefix, bool drop_epsilon) {
  path_at_l13 *path = init_path_at_l13(max);
  if (path == nullptr) return;
  uint32_t t = first_path_at_l13(path, aut, state);
  if (t != FSO_ABSENT) {
    for (; t != FSO_ABSENT || path->length != 0; t = next_path_at_l13(path, aut)) {
      if (t == FSO_ABSENT) continue;  // a descent cut at max letters
      if (drop_epsilon)
        print_path_at_l13(stream, path, aut);
      else
        fprintf(stream, "%s%s\n", prefix.c_str(), path->word);
    }
  }
  free_path_at_l13(path);
}

}  // namespace

int32_t state_card_atl13(int32_t *counts, const AT_L13 *aut) {
  uint32_t n = aut->nb_states;
  std::vector<uint8_t> done(n, 0);
  for (uint32_t s = 0; s < n; ++s) counts[s] = 0;
  // Passes from the highest state down; a state is counted once all its
  // destinations are. A pass that counts nothing while some wait means a
  // cycle.
  for (;;) {
    bool waiting = false, progress = false;
    for (uint32_t s = n; s-- > 0;) {
      if (done[s]) continue;
      int32_t sum = aut->state[s].type != 0 ? 1 : 0;
      bool ready = true;
      for (uint32_t c = aut->state[s].first; c != 0;) {
        const cell_at_l13 *cell = cell_at_l13_of(aut, c);
        uint32_t d = cel_d_13(cell->value);
        if (d < n && !done[d]) {
          ready = false;
          break;
        }
        if (d < n) sum += counts[d];
        c = cell->next;
      }
      if (!ready) {
        waiting = true;
        continue;
      }
      counts[s] = sum;
      done[s] = 1;
      progress = true;
    }
    if (!waiting) return 1;
    if (!progress) return 0;
  }
}

int32_t card_atl13(const AT_L13 *aut) {
  if (aut->nb_states == 0) return 0;
  std::vector<int32_t> counts(aut->nb_states);
  state_card_atl13(counts.data(), aut);
  return counts[0];
}

void nb_to_word_atl13(char *buffer, int32_t n, const AT_L13 *aut, const int32_t *counts) {
  int32_t target = n + 1, sum = 0;
  uint32_t s = 0, length = 0;
  for (;;) {
    if (aut->state[s].type != 0) ++sum;
    if (sum >= target) break;
    uint32_t c = aut->state[s].first;
    const cell_at_l13 *cell = nullptr;
    for (; c != 0; c = cell->next) {
      cell = cell_at_l13_of(aut, c);
      if (sum + counts[cel_d_13(cell->value)] >= target) break;
      sum += counts[cel_d_13(cell->value)];
    }
    if (c == 0) break;  // a rank beyond the words: stop where the walk is
    buffer[length++] = static_cast<char>(cel_g_13(cell->value));
    s = cel_d_13(cell->value);
  }
  buffer[length] = 0;
}

void lst_words_from_to(FILE *stream, const AT_L13 *aut, int32_t from, int32_t to) {
  if (aut->nb_states == 0) return;
  std::vector<int32_t> counts(aut->nb_states);
  if (!state_card_atl13(counts.data(), aut)) return;
  std::vector<char> word(aut->nb_states + 1);  // an acyclic word has fewer letters than states
  for (int32_t r = from < 0 ? 0 : from; r <= to && r < counts[0]; ++r) {
    nb_to_word_atl13(word.data(), r, aut, counts.data());
    fprintf(stream, "%s\n", word.data());
  }
}

void lst_words_at_l13(FILE *stream, const AT_L13 *aut) {
  if (aut->nb_states == 0) return;
  list_from(stream, aut, 0, 1000, "", true);
}

void lst_words_with_pref_atl13(FILE *stream, const AT_L13 *aut, const char *prefix) {
  if (aut->nb_states == 0) return;
  uint32_t s = 0;
  std::string matched;
  for (const char *p = prefix; *p != 0 && *p != '\n'; ++p) {
    uint32_t d = follow(aut, s, static_cast<unsigned char>(*p));
    if (d == FSO_ABSENT) break;
    matched.push_back(*p);
    s = d;
  }
  if (matched.empty()) return;
  list_from(stream, aut, s, 10000, matched, false);
}

int32_t longest_prefix_atl13(const char *text, const AT_L13 *aut, uint32_t *length,
                             uint32_t *state) {
  uint32_t s = 0, n = 0;
  if (aut->nb_states == 0) {
    *length = 0;
    *state = 0;
    return 0;
  }
  for (const char *p = text; *p != 0 && *p != '\n'; ++p, ++n) {
    uint32_t d = follow(aut, s, static_cast<unsigned char>(*p));
    if (d == FSO_ABSENT) break;
    s = d;
  }
  *length = n;
  *state = s;
  return aut->state[s].type;
}

uint32_t isin_len_at_l13(const char *string, uint32_t length, const AT_L13 *aut) {
  if (aut->nb_states == 0) return FSO_ABSENT;
  uint32_t s = 0;
  for (uint32_t i = 0; i < length; ++i) {
    s = follow(aut, s, static_cast<unsigned char>(string[i]));
    if (s == FSO_ABSENT) return FSO_ABSENT;
  }
  return type_answer(aut, s);
}

uint32_t isin_at_l13(const char *string, const AT_L13 *aut) {
  uint32_t n = 0;
  while (string[n] != 0) ++n;
  return isin_len_at_l13(string, n, aut);
}

void set_trace_isin_at_l13(int32_t flag) { trace_isin = flag; }
