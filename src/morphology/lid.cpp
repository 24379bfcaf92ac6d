#include "morphology/lid.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <queue>
#include <unordered_map>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hash_long.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/isin_fso.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "morphology/morph_io.h"
#include "tokenize/sent_info.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr int32_t kEndOfSet = 1;

void free_parts(language_id *lid) {
  kx_free(lid->languages);
  kx_free(lid->set_offsets);
  kx_free(lid->sets);
  if (lid->word_fso != nullptr) rm_fsobject(lid->word_fso);
}

}  // namespace

bool language_id_is_sound(const language_id *lid) {
  // Every lookup starts from state 0.
  if (lid->word_fso == nullptr || lid->word_fso->nb_states == 0) return false;
  for (uint32_t i = 0; i < lid->nb_languages; ++i)
    if (lid->languages[i] < 0 || lid->languages[i] >= LANGUAGE_ID_LIMIT) return false;
  for (uint32_t s = 1; s < lid->nb_set_offsets; ++s) {
    const int32_t start = lid->set_offsets[s];
    if (start < 0 || static_cast<uint32_t>(start) >= lid->sets_len) return false;
    uint32_t p = static_cast<uint32_t>(start);
    for (; p < lid->sets_len && lid->sets[p] != kEndOfSet; ++p)
      if (lid->sets[p] < 0 || lid->sets[p] >= LANGUAGE_ID_LIMIT) return false;
    if (p == lid->sets_len) return false;
  }
  return true;
}

namespace {

const int32_t *set_of(const char *word, language_id *lid) {
  if (lid->word_fso == nullptr) return nullptr;
  const uint32_t t = isin_asword_det_fso(lid->word_fso, word);
  if (t == 100000000 || t == 0 || t >= lid->nb_set_offsets) return nullptr;
  return lid->sets + lid->set_offsets[t];
}

}  // namespace

language_id *init_language_id() {
  return static_cast<language_id *>(kx_alloc0(sizeof(language_id)));
}

namespace {

// A minimal acyclic automaton built from words in increasing byte order,
// each with its final type: states whose suffixes are complete are shared
// through a register of (type, transitions), so the automaton never grows
// beyond the minimal one plus the path of the last word.
class sorted_words_builder {
 public:
  sorted_words_builder() { states_.emplace_back(); }

  void add(const std::string &word, int32_t type) {
    size_t common = 0;
    while (common < word.size() && common < last_.size() && word[common] == last_[common]) ++common;
    settle(common);
    for (size_t i = common; i < word.size(); ++i) {
      const uint32_t next = fresh();
      states_[path_.back()].moves.emplace_back(static_cast<unsigned char>(word[i]), next);
      path_.push_back(next);
    }
    states_[path_.back()].type = type;
    last_ = word;
  }

  // The automaton in AT_L13 form, state 0 the start.
  AT_L13 *finish() {
    settle(0);
    std::vector<uint32_t> number(states_.size(), UINT32_MAX);
    std::vector<uint32_t> order{0};
    number[0] = 0;
    for (size_t k = 0; k < order.size(); ++k)
      for (auto [letter, to] : states_[order[k]].moves)
        if (number[to] == UINT32_MAX) {
          number[to] = static_cast<uint32_t>(order.size());
          order.push_back(to);
        }
    AT_L13 *aut = init_at_l13(static_cast<uint32_t>(order.size()) + 1);
    for (size_t k = 0; k < order.size(); ++k) add_state_atl13(aut);
    for (size_t k = 0; k < order.size(); ++k) {
      const node &n = states_[order[k]];
      aut->state[k].type = n.type;
      for (auto [letter, to] : n.moves)
        add_tr_atl13_ordered(aut, static_cast<uint32_t>(k), letter, number[to]);
    }
    return aut;
  }

 private:
  struct node {
    int32_t type = 0;
    std::vector<std::pair<unsigned char, uint32_t>> moves;  // by increasing letter
  };

  uint32_t fresh() {
    if (!spare_.empty()) {
      const uint32_t s = spare_.back();
      spare_.pop_back();
      states_[s] = node();
      return s;
    }
    states_.emplace_back();
    return static_cast<uint32_t>(states_.size() - 1);
  }

  std::string key(const node &n) const {
    std::string k(reinterpret_cast<const char *>(&n.type), sizeof n.type);
    for (auto [letter, to] : n.moves) {
      k.push_back(static_cast<char>(letter));
      k.append(reinterpret_cast<const char *>(&to), sizeof to);
    }
    return k;
  }

  // The states of the last word's path below depth `keep` are replaced by
  // their registered equals, or registered.
  void settle(size_t keep) {
    while (path_.size() > keep + 1) {
      const uint32_t child = path_.back();
      path_.pop_back();
      auto [it, fresh_key] = register_.emplace(key(states_[child]), child);
      if (!fresh_key) {
        states_[path_.back()].moves.back().second = it->second;
        spare_.push_back(child);
      }
    }
  }

  std::vector<node> states_;
  std::vector<uint32_t> path_{0};
  std::vector<uint32_t> spare_;
  std::unordered_map<std::string, uint32_t> register_;
  std::string last_;
};

}  // namespace

language_id *build_language_id_from_words(uint32_t n, const int32_t *ids,
                                          std::vector<std::vector<std::string>> words) {
  n = std::min<uint32_t>(n, static_cast<uint32_t>(words.size()));
  for (uint32_t i = 0; i < n; ++i) {
    std::sort(words[i].begin(), words[i].end());
    words[i].erase(std::unique(words[i].begin(), words[i].end()), words[i].end());
  }
  // The lists merged in byte order: each word once, with the ids of the
  // lists holding it (in list order).
  using head = std::pair<const std::string *, uint32_t>;
  auto later = [](const head &a, const head &b) {
    const int c = a.first->compare(*b.first);
    return c != 0 ? c > 0 : a.second > b.second;
  };
  std::priority_queue<head, std::vector<head>, decltype(later)> heads(later);
  std::vector<size_t> next(n, 0);
  for (uint32_t i = 0; i < n; ++i)
    if (!words[i].empty()) heads.emplace(&words[i][0], i);
  std::map<std::vector<int32_t>, uint32_t> numbers;
  std::vector<int32_t> offsets{0}, sets, set;
  sorted_words_builder builder;
  while (!heads.empty()) {
    const std::string word = *heads.top().first;
    set.clear();
    while (!heads.empty() && *heads.top().first == word) {
      const uint32_t i = heads.top().second;
      heads.pop();
      if (std::find(set.begin(), set.end(), ids[i]) == set.end()) set.push_back(ids[i]);
      if (++next[i] < words[i].size()) heads.emplace(&words[i][next[i]], i);
    }
    if (word.empty()) continue;
    auto [it, fresh] = numbers.emplace(set, static_cast<uint32_t>(numbers.size()));
    if (fresh) {
      offsets.push_back(static_cast<int32_t>(sets.size()));
      sets.insert(sets.end(), set.begin(), set.end());
      sets.push_back(kEndOfSet);
    }
    builder.add(word, static_cast<int32_t>(it->second + 1));
  }
  for (auto &list : words) std::vector<std::string>().swap(list);
  AT_L13 *aut = builder.finish();
  language_id *lid = init_language_id();
  lid->nb_languages = n;
  lid->languages = static_cast<int32_t *>(kx_alloc0((n + 1) * sizeof(int32_t)));
  for (uint32_t i = 0; i < n; ++i) lid->languages[i] = ids[i];
  lid->word_fso = at_l13_to_fsobject(aut);
  ++lid->word_fso->ref_count;
  lid->nb_set_offsets = static_cast<uint32_t>(offsets.size());
  lid->set_offsets = static_cast<int32_t *>(kx_alloc0((offsets.size() + 1) * sizeof(int32_t)));
  std::copy(offsets.begin(), offsets.end(), lid->set_offsets);
  lid->sets_len = static_cast<uint32_t>(sets.size());
  lid->sets = static_cast<int32_t *>(kx_alloc0((sets.size() + 1) * sizeof(int32_t)));
  std::copy(sets.begin(), sets.end(), lid->sets);
  return lid;
}

namespace {

// The words of an acyclic byte acceptor, depth first; false on a cycle.
bool words_of(FSOBJECT *fso, std::vector<std::string> *out) {
  if (fso->nb_states == 0) return true;
  std::vector<uint8_t> on_path(fso->nb_states, 0);
  std::string word;
  void *c = fso->getTransX(fso);
  bool ok = true;
  std::function<void(uint32_t)> walk = [&](uint32_t s) {
    if (!ok) return;
    if (s >= on_path.size() || on_path[s]) {
      ok = false;
      return;
    }
    if (fso->stateType(fso, s) != 0) out->push_back(word);
    std::vector<std::pair<uint32_t, uint32_t>> moves;
    for (void *t = fso->firstTransX(fso, c, s); t != nullptr; t = fso->nextTransX(fso, c))
      moves.emplace_back(fso->labelX(fso, c, 0), fso->arrStateX(fso, c));
    on_path[s] = 1;
    for (auto [label, to] : moves) {
      word.push_back(static_cast<char>(label));
      walk(to);
      word.pop_back();
    }
    on_path[s] = 0;
  };
  walk(0);
  fso->freeTransX(fso, c);
  return ok;
}

}  // namespace

language_id *build_language_id(uint32_t n, const int32_t *ids, FSOBJECT *const *automata) {
  std::vector<std::vector<std::string>> words(n);
  for (uint32_t i = 0; i < n; ++i)
    if (automata[i] != nullptr && !words_of(automata[i], &words[i])) {
      morph_report(KX_LEVEL_ERROR, "Language %d: the word automaton has a cycle.\n", ids[i]);
      return nullptr;
    }
  return build_language_id_from_words(n, ids, std::move(words));
}

void write_language_id(FILE *f, language_id *lid) {
  kx_write_int32_t(f, LANGUAGE_ID_TYPE);
  kx_write_int32_t(f, 1);
  kx_write_int32_t(f, static_cast<int32_t>(lid->nb_languages));
  morph_io::write_array(f, lid->languages, lid->nb_languages);
  write_fsobject(lid->word_fso, f);
  kx_write_int32_t(f, static_cast<int32_t>(lid->nb_set_offsets));
  morph_io::write_array(f, lid->set_offsets, lid->nb_set_offsets);
  kx_write_int32_t(f, static_cast<int32_t>(lid->sets_len));
  morph_io::write_array(f, lid->sets, lid->sets_len);
}

language_id *read_language_id(FILE *f) {
  int32_t ignored = 0, version = 0;
  if (!morph_io::read_i32(f, &ignored) || !morph_io::read_i32(f, &version)) {
    morph_report(KX_LEVEL_ERROR, "Bad language identifier in file.\n");
    return nullptr;
  }
  if (version != 1) {
    morph_report(KX_LEVEL_ERROR, "[%s,%d,%s] error 0.\n", __FILE__, __LINE__, __func__);
    morph_report(KX_LEVEL_ERROR, "Unknwon version.\n");
    return nullptr;
  }
  language_id *lid = init_language_id();
  if (lid == nullptr) return nullptr;
  bool ok = morph_io::read_u32(f, &lid->nb_languages) &&
            (lid->languages = morph_io::read_array<int32_t>(f, lid->nb_languages)) != nullptr;
  ok = ok && (lid->word_fso = read_fsobject(f)) != nullptr;
  if (ok) ++lid->word_fso->ref_count;
  ok = ok && lid->word_fso->spaceDim != nullptr && lid->word_fso->spaceDim(lid->word_fso) == 1;
  ok = ok && morph_io::read_u32(f, &lid->nb_set_offsets) &&
       (lid->set_offsets = morph_io::read_array<int32_t>(f, lid->nb_set_offsets)) != nullptr;
  ok = ok && morph_io::read_u32(f, &lid->sets_len) &&
       (lid->sets = morph_io::read_array<int32_t>(f, lid->sets_len)) != nullptr;
  if (!ok || !language_id_is_sound(lid)) {
    morph_report(KX_LEVEL_ERROR, "Bad language identifier in file.\n");
    free_parts(lid);
    kx_free(lid);
    return nullptr;
  }
  return lid;
}

language_id *load_language_id(const char *path) {
  FILE *f = std::fopen(path, "rb");
  if (f == nullptr) {
    morph_report(KX_LEVEL_ERROR, "I can't open %s.", path);
    return nullptr;
  }
  int32_t family = 0;
  const int32_t type = read_file_type(f, &family);
  if (type != LANGUAGE_ID_TYPE) {
    morph_report(KX_LEVEL_ERROR, "%s: not a language identifier (type %d)\n", path, type);
    p_fclose(f);
    return nullptr;
  }
  language_id *lid = read_language_id(f);
  p_fclose(f);
  return lid;
}

void rm_language_id(language_id *lid, int32_t owner) {
  if (lid == nullptr) return;
  if (lid->refcount >= 2) {
    if (owner == lid->owner) --lid->refcount;
    return;
  }
  free_parts(lid);
  if (lid->tkzo != nullptr) rm_tokenizer_o(lid->tkzo, owner);
  kx_free(lid);
}

uint32_t identify_word_language_id(int32_t *out, const char *word, language_id *lid,
                                   hash_long *filter) {
  const int32_t *set = set_of(word, lid);
  uint32_t n = 0;
  for (; set != nullptr && *set != kEndOfSet; ++set)
    if (filter == nullptr || get_info_hash_long(static_cast<uint32_t>(*set), filter) != 100000000)
      out[n++] = *set;
  return n;
}

void nb_word_in_each_lang_language_id(int32_t *counts, sent_info *si, language_id *lid) {
  for (int32_t i = 0; i < LANGUAGE_ID_LIMIT; ++i) counts[i] = 0;
  for (uint32_t w = 0; w < si->nb_words; ++w) {
    token *t = static_cast<token *>(get_at_dp_tab(si->tokens, w));
    if (t == nullptr || t->word == nullptr) continue;
    for (const int32_t *set = set_of(t->word->buffer, lid); set != nullptr && *set != kEndOfSet; ++set)
      ++counts[*set];
  }
}

int32_t which_lang_sent_info_language_id(sent_info *si, const int32_t *preferred, uint32_t n,
                                         language_id *lid, int32_t *table) {
  if (si->nb_words == 0) return 0;
  nb_word_in_each_lang_language_id(table, si, lid);
  int32_t top = 0;
  for (int32_t i = 0; i < LANGUAGE_ID_LIMIT; ++i) top = std::max(top, table[i]);
  for (uint32_t k = 0; k < n; ++k) {
    const int32_t id = preferred[k];
    if (id < 0 || id >= LANGUAGE_ID_LIMIT || table[id] != top) continue;
    if (id == 0 && k + 1 < n) continue;
    return id;
  }
  return 0;
}

int32_t get_max_ratio(int32_t id, int32_t second) {
  int32_t value = 60;
  switch (id) {
    case 149: case 153: value = 85; break;
    case 4: case 5: case 6: case 7: case 11:
      if (second != 2) return 80;
      value = 80;
      break;
    case 146: case 147: case 148: value = 80; break;
    case 19: case 113: case 161: case 255: value = 70; break;
    case 10: case 152:
      if (second == 20 || second == 141 || second == 162 || second == 283) return 90;
      value = 60;
      break;
    case 9:
      if (second == 141) return 90;
      value = 85;
      break;
    case 151:
      if (second == 157) return 90;
      value = 85;
      break;
    case 20: case 162: value = 50; break;
    case 24: return 30;
    case 26: return 80;
    case 166: case 168: value = 35; break;
    default: break;
  }
  if (second == 2 && id != 20 && id != 23 && id != 162 && id != 165 && id != 166 && id != 168)
    value = 95;
  return value;
}
