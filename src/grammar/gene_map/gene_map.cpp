#include "grammar/gene_map/gene_map.h"
#include "grammar/gene_map/map_lines.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/props.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_min.h"

namespace {

using gene_map_lines::read_line;

constexpr int32_t END_MARK = 100000000;
constexpr uint32_t MAX_TYPES = 255;  // indices 0 .. 254

std::string context_of(const char *word, size_t n, size_t p, char boundary) {
  std::string out;
  out.reserve(n + 1);
  size_t left = p, right = p + 1;  // next byte on each side: word[left - 1], word[right]
  bool left_open = true, right_open = true;
  bool left_turn = true;
  while (left_open || right_open) {
    const bool take_left = left_open && (left_turn || !right_open);
    if (take_left) {
      if (left == 0) {
        out += boundary;
        left_open = false;
      } else {
        out += word[--left];
      }
    } else {
      if (right >= n) {
        out += boundary;
        right_open = false;
      } else {
        out += word[right++];
      }
    }
    left_turn = !take_left;
  }
  return out;
}

uint32_t child(const AT_L13 *tree, uint32_t s, unsigned char c) {
  for (uint32_t k = tree->state[s].first; k != 0;) {
    const cell_at_l13 *cell = cell_at_l13_of(tree, k);
    if (cel_g_13(cell->value) == c) return cel_d_13(cell->value);
    if (cel_g_13(cell->value) > c) break;
    k = cell->next;
  }
  return UINT32_MAX;
}

// The target byte the tree gives the context.
char rewrite_byte(const AT_L13 *tree, const std::string &context) {
  uint32_t s = 0;
  for (size_t i = 0;; ++i) {
    const int32_t v = tree->state[s].type;
    if (v > 256) return static_cast<char>(v & 0xFF);
    if (i >= context.size()) return static_cast<char>(v & 0xFF);
    const uint32_t next = child(tree, s, static_cast<unsigned char>(context[i]));
    if (next == UINT32_MAX) return static_cast<char>(v & 0xFF);
    s = next;
  }
}

void rewrite(std::string &out, const char *word, const gene_map *map, int32_t keep) {
  const size_t n = strlen(word);
  out.clear();
  for (size_t p = 0; p < n; ++p) {
    const AT_L13 *tree = map->trees[static_cast<unsigned char>(word[p])];
    const char t =
        tree == nullptr || tree->nb_states == 0 ? '#' : rewrite_byte(tree, context_of(word, n, p, GENE_MAP_BOUNDARY));
    if (keep == 0 && t == map->deletion) continue;
    out += t;
  }
}

void incorrect_syntax(const char *line) {
  PUP_THROW_EXCEPTION(KX_LEVEL_ERROR,
                      init_sprintf_d_string("Incorrect syntax:\n----\n  %s\n----\n", line));
}


// The first two blank-separated words of the line, as "%s %s" reads them.
bool two_words(const std::string &line, std::string &a, std::string &b) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; };
  size_t i = 0;
  auto word = [&](std::string &w) {
    while (i < line.size() && blank(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !blank(line[i])) ++i;
    w = line.substr(start, i - start);
    return !w.empty();
  };
  return word(a) && word(b);
}

// Reads the mapping lines, calling back with each well-formed example.
template <class Example>
void each_example(FILE *stream, Example example) {
  std::string line, source, target;
  while (read_line(stream, line)) {
    if (line.empty()) continue;
    if (!two_words(line, source, target) || target.size() < source.size()) {
      incorrect_syntax(line.c_str());
      continue;
    }
    example(line, source, target);
  }
}

void learn(gene_map *map, const std::string &source, const std::string &target) {
  for (size_t p = 0; p < source.size(); ++p) {
    const auto c = static_cast<unsigned char>(source[p]);
    if (map->trees[c] == nullptr) {
      map->trees[c] = init_at_l13(16);
      if (map->trees[c] == nullptr) return;
      add_state_atl13(map->trees[c]);
      map->trees[c]->ref_count = 1;
    }
    const std::string context = context_of(source.c_str(), source.size(), p, GENE_MAP_BOUNDARY);
    add_path_with_end(map->trees[c], context.c_str(), static_cast<unsigned char>(target[p]));
  }
}

void release_tree(AT_L13 *&tree) {
  if (tree == nullptr) return;
  tree->ref_count = 0;
  rm_at_l13(tree, tree->owner_tag);
  tree = nullptr;
}

}  // namespace

gene_map *init_gene_map() {
  auto *map = static_cast<gene_map *>(kx_alloc0(sizeof(gene_map)));
  if (map != nullptr) map->deletion = '0';
  return map;
}

void rm_gene_map(gene_map *map, int32_t tag) {
  if (map == nullptr || tag != map->owner_tag) return;
  if (map->ref_count >= 2) {
    --map->ref_count;
    return;
  }
  for (AT_L13 *&tree : map->trees) release_tree(tree);
  kx_free(map);
}

int32_t assert_struct_gene_map(gene_map *map) {
  for (AT_L13 *tree : map->trees)
    if (tree != nullptr) assert_struct_at_l13(tree);
  return 1;
}

int32_t add_path_with_end(AT_L13 *tree, const char *text, int32_t t) {
  uint32_t s = 0;
  const char *c = text;
  for (; *c != 0; ++c) {
    const uint32_t next = child(tree, s, static_cast<unsigned char>(*c));
    if (next == UINT32_MAX) break;
    s = next;
  }
  if (*c == 0) return t + 1;  // the first example of a context wins
  for (; *c != 0; ++c) {
    const uint32_t next = add_state_atl13(tree);
    if (next == 0 && tree->nb_states == 0) return t + 1;
    const uint32_t state = tree->nb_states - 1;
    add_tr_atl13_ordered(tree, s, static_cast<unsigned char>(*c), state);
    s = state;
  }
  tree->state[s].type = t + 1;
  return t + 1;
}

void describe_context(d_string *out, const char *word, uint32_t position, char boundary) {
  const std::string context = context_of(word, strlen(word), position, boundary);
  memcpy_d_string(out, context.data(), context.size());
}

int32_t add_mapping_to_set(gene_map *map, const char *source, const char *target, d_string *) {
  if (strlen(target) < strlen(source)) {
    const std::string line = std::string(source) + " " + target;
    incorrect_syntax(line.c_str());
    return 0;
  }
  learn(map, source, target);
  return 0;
}

gene_map *generalize_map_file(FILE *stream, char deletion) {
  gene_map *map = init_gene_map();
  if (map == nullptr) return nullptr;
  map->deletion = deletion;
  each_example(stream, [&](const std::string &, const std::string &source,
                           const std::string &target) { learn(map, source, target); });
  prune_gene_map(map);
  return map;
}

void prune_aut_for_gene_map(AT_L13 *tree) {
  const uint32_t n = tree->nb_states;
  if (n == 0) return;
  // Children of each state in list (byte) order.
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> children(n);  // (byte, state)
  for (uint32_t s = 0; s < n; ++s)
    for (uint32_t k = tree->state[s].first; k != 0;) {
      const cell_at_l13 *cell = cell_at_l13_of(tree, k);
      children[s].emplace_back(cel_g_13(cell->value), cel_d_13(cell->value));
      k = cell->next;
    }
  // Bottom-up: decided (target, count) or undecided with a histogram whose
  // new targets go in front. A tree's states are reached only from their
  // parent, so a post-order walk is the repeated passes' result.
  struct Info {
    bool decided = false;
    int32_t target = 0;
    int64_t count = 0;
    std::vector<std::pair<int32_t, int64_t>> histogram;
  };
  std::vector<Info> info(n);
  std::vector<char> done(n, 0);
  auto add = [](std::vector<std::pair<int32_t, int64_t>> &h, int32_t t, int64_t c) {
    for (auto &entry : h)
      if (entry.first == t) {
        entry.second += c;
        return;
      }
    h.insert(h.begin(), {t, c});
  };
  std::vector<std::pair<uint32_t, size_t>> stack{{0, 0}};
  std::vector<char> on_stack(n, 0);
  on_stack[0] = 1;
  while (!stack.empty()) {
    auto &[s, next] = stack.back();
    if (next < children[s].size() && tree->state[s].type == 0) {
      const uint32_t c = children[s][next++].second;
      if (c < n && !done[c] && !on_stack[c]) {
        on_stack[c] = 1;
        stack.emplace_back(c, 0);
      }
      continue;
    }
    Info &me = info[s];
    const int32_t v = tree->state[s].type;
    if (v != 0) {
      me.decided = true;
      me.target = v - 1;
      me.count = 1;
    } else {
      bool same = true;
      int32_t t = -1;
      int64_t sum = 0;
      for (auto [byte, c] : children[s]) {
        if (c >= n || !done[c]) continue;
        const Info &ch = info[c];
        if (!ch.decided || (t != -1 && ch.target != t)) same = false;
        if (ch.decided && t == -1) t = ch.target;
        sum += ch.count;
      }
      if (same && t != -1) {
        me.decided = true;
        me.target = t;
        me.count = sum;
      } else {
        for (auto [byte, c] : children[s]) {
          if (c >= n || !done[c]) continue;
          const Info &ch = info[c];
          if (ch.decided)
            add(me.histogram, ch.target, ch.count);
          else
            for (auto [target, count] : ch.histogram) add(me.histogram, target, count);
        }
      }
    }
    done[s] = 1;
    on_stack[s] = 0;
    stack.pop_back();
  }
  // Top-down: the kept states and their values; a decided state's subtree
  // is cut.
  std::vector<int32_t> value(n, 0);
  std::vector<char> kept(n, 0), expand(n, 0);
  std::vector<uint32_t> order{0};
  kept[0] = 1;
  for (size_t i = 0; i < order.size(); ++i) {
    const uint32_t s = order[i];
    const Info &me = info[s];
    if (!done[s]) continue;
    if (me.decided) {
      value[s] = 256 + me.target;
      continue;
    }
    int64_t best = -1;
    for (auto [target, count] : me.histogram)
      if (count > best) {
        best = count;
        value[s] = target;
      }
    for (auto [byte, c] : children[s])
      if (c < n && !kept[c]) {
        kept[c] = 1;
        order.push_back(c);
      }
  }
  // The kept states into a fresh tree, then minimised.
  AT_L13 *fresh = init_at_l13(static_cast<uint32_t>(order.size()) + 1);
  if (fresh == nullptr) return;
  std::vector<uint32_t> number(n, UINT32_MAX);
  for (uint32_t s : order) {
    number[s] = fresh->nb_states;
    add_state_atl13(fresh);
    fresh->state[number[s]].type = value[s];
  }
  for (uint32_t s : order)
    if (!info[s].decided)
      for (auto [byte, c] : children[s])
        if (c < n && number[c] != UINT32_MAX)
          add_tr_atl13_ordered(fresh, number[s], byte, number[c]);
  dl_tab *renumbering = init_dl_tab(fresh->nb_states + 1);
  reduc_coacc_at_l13_buff(nullptr, fresh, renumbering);
  free_dl_tab(renumbering);
  gmnm_atl13(fresh, 1, nullptr, nullptr);
  // In place: the tree takes the fresh one's states and cells.
  std::swap(tree->prop, fresh->prop);
  std::swap(tree->nb_states, fresh->nb_states);
  std::swap(tree->nb_trans, fresh->nb_trans);
  std::swap(tree->state, fresh->state);
  std::swap(tree->size, fresh->size);
  std::swap(tree->pool, fresh->pool);
  std::swap(tree->chunks, fresh->chunks);
  std::swap(tree->nb_chunks, fresh->nb_chunks);
  std::swap(tree->chunk_room, fresh->chunk_room);
  std::swap(tree->nb_cells, fresh->nb_cells);
  std::swap(tree->last_of_letter, fresh->last_of_letter);
  forget_hint_at_l13(tree);
  forget_hint_at_l13(fresh);
  rm_at_l13(fresh, fresh->owner_tag);
}

void prune_gene_map(gene_map *map) {
  for (AT_L13 *tree : map->trees)
    if (tree != nullptr) prune_aut_for_gene_map(tree);
  map->state = 1;
}

int32_t apply_to_string_gene_map(d_string *out, const char *word, const gene_map *map,
                                 int32_t keep, d_string *) {
  gene_map_lines::rewrite_into(out, word, [&](std::string &text, const char *w) { rewrite(text, w, map, keep); });
  return 1;
}

void apply_to_file_gene_map(FILE *out, FILE *in, const gene_map *map, int32_t keep) {
  gene_map_lines::rewrite_lines(out, in, [&](std::string &text, const char *w) { rewrite(text, w, map, keep); });
}

void compare_with_map_file_gene_map(FILE *out, FILE *in, const gene_map *map) {
  std::string text;
  each_example(in, [&](const std::string &line, const std::string &source,
                       const std::string &target) {
    rewrite(text, source.c_str(), map, 1);
    fprintf(out, text == target ? "[1] %s\n" : "[0] %s\n", line.c_str());
  });
}

int32_t write_gene_map(FILE *stream, const gene_map *map) {
  kx_write_int32_t(stream, GENE_MAP_FILE_TYPE);
  kx_write_int32_t(stream, GENE_MAP_VERSION);
  kx_write_int8_t(stream, static_cast<unsigned char>(map->deletion));
  kx_write_int32_t(stream, map->state);
  uint64_t states = 0, transitions = 0;
  if (map->state == 1)
    for (int c = 0; c < 256; ++c) {
      const AT_L13 *tree = map->trees[c];
      if (tree == nullptr) continue;
      kx_write_int32_t(stream, c);
      if (write_at_l13(stream, tree) == 0) return 0;
      fprintf(stderr, "Character 0x%X: %d states, %d transitions\n", static_cast<unsigned>(c),
              static_cast<int>(tree->nb_states), static_cast<int>(tree->nb_trans));
      states += tree->nb_states;
      transitions += tree->nb_trans;
    }
  kx_write_int32_t(stream, END_MARK);
  fprintf(stderr, "Total number of states: %d\n", static_cast<int>(states));
  fprintf(stderr, "Total number of transitions: %d\n", static_cast<int>(transitions));
  return 1;
}

gene_map *read_gene_map(FILE *stream) {
  const auto type = static_cast<uint32_t>(kx_read_int32_t(stream));
  if (feof(stream) || type != GENE_MAP_FILE_TYPE) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR, init_sprintf_d_string("Incorrect file type (%u)\n", type));
    return nullptr;
  }
  const auto version = static_cast<uint32_t>(kx_read_int32_t(stream));
  if (feof(stream) || static_cast<int32_t>(version) <= 100) {
    PUP_THROW_EXCEPTION(KX_LEVEL_ERROR,
                        init_sprintf_d_string("Unknown file version (%u)\n", version));
    return nullptr;
  }
  gene_map *map = init_gene_map();
  if (map == nullptr) return nullptr;
  map->deletion = static_cast<char>(kx_read_int8_t(stream));
  map->state = kx_read_int32_t(stream);
  bool ok = !feof(stream) && (map->state == 0 || map->state == 1);
  while (ok) {
    const int32_t c = kx_read_int32_t(stream);
    if (feof(stream)) {
      ok = false;
      break;
    }
    if (c == END_MARK) break;
    if (map->state != 1 || c < 0 || c > 255 || map->trees[c] != nullptr) {
      ok = false;
      break;
    }
    map->trees[c] = read_at_l13(stream);
    if (map->trees[c] == nullptr || map->trees[c]->nb_states == 0) {
      ok = false;
      break;
    }
    map->trees[c]->ref_count = 1;
  }
  if (!ok) {
    pup_exeption(KX_LEVEL_ERROR, "Bad gene_map in file.");
    rm_gene_map(map, map->owner_tag);
    return nullptr;
  }
  return map;
}

uint64_t mem_gene_map(const gene_map *map) {
  uint64_t n = sizeof(gene_map);
  for (const AT_L13 *tree : map->trees)
    if (tree != nullptr) n += mem_at_l13(tree);
  return n;
}

uint32_t compute_new_state_types_gene_map(int32_t *types, const gene_map *map) {
  std::vector<int32_t> seen{0};
  for (const AT_L13 *tree : map->trees) {
    if (tree == nullptr) continue;
    for (uint32_t s = 0; s < tree->nb_states; ++s) {
      const int32_t v = tree->state[s].type;
      if (std::find(seen.begin(), seen.end(), v) == seen.end()) seen.push_back(v);
    }
  }
  for (size_t i = 0; i < seen.size() && i < 256; ++i) types[i] = seen[i];
  return static_cast<uint32_t>(seen.size());
}

AT_L13 *put_all_aut_in_one_gene_map(int32_t *types, uint32_t *count, const gene_map *map) {
  uint64_t total = 1;
  for (const AT_L13 *tree : map->trees)
    if (tree != nullptr) total += tree->nb_states;
  if (total > AT_L13_MAX_STATES) return nullptr;
  std::vector<int32_t> table{0};
  auto index_of = [&table](int32_t v) -> int64_t {
    for (size_t i = 0; i < table.size(); ++i)
      if (table[i] == v) return static_cast<int64_t>(i);
    if (table.size() >= MAX_TYPES) return -1;
    table.push_back(v);
    return static_cast<int64_t>(table.size() - 1);
  };
  AT_L13 *all = init_at_l13(static_cast<uint32_t>(total));
  if (all == nullptr) return nullptr;
  add_state_atl13(all);
  for (int c = 0; c < 256; ++c) {
    const AT_L13 *tree = map->trees[c];
    if (tree == nullptr || tree->nb_states == 0) continue;
    const uint32_t base = all->nb_states;
    for (uint32_t s = 0; s < tree->nb_states; ++s) {
      add_state_atl13(all);
      const int64_t index = index_of(tree->state[s].type);
      if (index < 0) {
        pup_exeption(KX_LEVEL_ERROR,
                     "Sorry, I can only handle mappings with <= 128 different characters.");
        rm_at_l13(all, all->owner_tag);
        return nullptr;
      }
      all->state[base + s].type = static_cast<int32_t>(index);
    }
    add_tr_atl13_ordered(all, 0, static_cast<uint32_t>(c), base);
    for (uint32_t s = 0; s < tree->nb_states; ++s)
      for (uint32_t k = tree->state[s].first; k != 0;) {
        const cell_at_l13 *cell = cell_at_l13_of(tree, k);
        add_tr_atl13_ordered(all, base + s, cel_g_13(cell->value), base + cel_d_13(cell->value));
        k = cell->next;
      }
  }
  for (size_t i = 0; i < 256; ++i) types[i] = i < table.size() ? table[i] : 0;
  *count = static_cast<uint32_t>(table.size());
  if (all->prop != nullptr) {
    all->prop->minimal = PROP_UNKNOWN;
    all->prop->tree = PROP_UNKNOWN;
    all->prop->acyclic = PROP_UNKNOWN;
  }
  gmnm_atl13(all, 1, nullptr, nullptr);
  return all;
}
