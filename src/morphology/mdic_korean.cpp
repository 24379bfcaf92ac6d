// The Korean dictionary kind: files, chain lookup and builder.
#include "morphology/mdic_korean.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/fso_io.h"
#include "fst/fso_walk.h"
#include "fst/fsobject.h"
#include "morphology/mdic.h"
#include "morphology/mdic_kinds.h"
#include "morphology/mdic_o.h"
#include "morphology/mdic_stream.h"

namespace {

constexpr int32_t kNone = 100000000;
constexpr const char *kBad = "Bad korean_mdic in file.";

struct item {
  std::string root, tag;
  int32_t count;
};

std::vector<item> items_of(const char *line) {
  std::vector<item> items;
  item cur{"", "", 0};
  std::string acc;
  uint32_t slashes = 0;
  int32_t previous = 0;
  for (const char *p = line; *p != 0; ++p) {
    if (*p == '/') {
      (slashes++ % 2 == 0 ? cur.root : cur.tag) = acc;
      acc.clear();
    } else if (*p == ',') {
      if (acc.empty()) {
        kx_exception(KX_LEVEL_ERROR, "err: 03425093853");
        cur.count = previous;
      } else {
        cur.count = std::atoi(acc.c_str());
      }
      previous = cur.count;
      items.push_back(cur);
      cur = item{"", "", 0};
      acc.clear();
    } else {
      acc.push_back(*p);
    }
  }
  if (!acc.empty()) {
    cur.count = std::atoi(acc.c_str());
    items.push_back(cur);
  }
  return items;
}

void release(FSOBJECT *fso) {
  if (fso != nullptr && fso->rmO != nullptr) fso->rmO(fso, 0);
}

// Points every slot position at its distinct dictionary.
bool link_slots(korean_mdic *o) {
  for (uint32_t s = 0; s < o->nb_slots; ++s)
    for (int32_t k = 0; k < o->dict_counts[s]; ++k) {
      const int32_t i = o->slot_indexes[s][k];
      if (i < 0 || static_cast<uint32_t>(i) >= o->nb_distinct) return false;
      o->slot_automata[s][k] = o->distinct_automata[i];
      o->slot_infos[s][k] = o->distinct_infos[i];
    }
  return true;
}

bool alloc_slots(korean_mdic *o, uint32_t slots) {
  o->nb_slots = slots;
  const uint64_t n = static_cast<uint64_t>(slots) + 1;
  o->dict_counts = static_cast<int32_t *>(kx_alloc0(n * sizeof(int32_t)));
  o->slot_automata = static_cast<FSOBJECT ***>(kx_alloc0(n * sizeof(FSOBJECT **)));
  o->slot_infos = static_cast<d_strings ***>(kx_alloc0(n * sizeof(d_strings **)));
  o->slot_indexes = static_cast<int32_t **>(kx_alloc0(n * sizeof(int32_t *)));
  return o->dict_counts && o->slot_automata && o->slot_infos && o->slot_indexes;
}

bool alloc_chain(korean_mdic *o, uint32_t s, int32_t n) {
  o->dict_counts[s] = n;
  const uint64_t m = static_cast<uint64_t>(n) + 1;
  o->slot_automata[s] = static_cast<FSOBJECT **>(kx_alloc0(m * sizeof(FSOBJECT *)));
  o->slot_infos[s] = static_cast<d_strings **>(kx_alloc0(m * sizeof(d_strings *)));
  o->slot_indexes[s] = static_cast<int32_t *>(kx_alloc0(m * sizeof(int32_t)));
  return o->slot_automata[s] && o->slot_infos[s] && o->slot_indexes[s];
}

bool alloc_distinct(korean_mdic *o, uint32_t n) {
  o->nb_distinct = n;
  const uint64_t m = static_cast<uint64_t>(n) + 1;
  o->distinct_automata = static_cast<FSOBJECT **>(kx_alloc0(m * sizeof(FSOBJECT *)));
  o->distinct_infos = static_cast<d_strings **>(kx_alloc0(m * sizeof(d_strings *)));
  return o->distinct_automata && o->distinct_infos;
}

}  // namespace

korean_mdic *init_korean_mdic() {
  auto *o = static_cast<korean_mdic *>(kx_alloc0(sizeof(korean_mdic)));
  if (o != nullptr) o->kind = 2;
  return o;
}

void free_korean_mdic(korean_mdic *o) {
  if (o == nullptr) return;
  if (o->extra_holders > 0) {
    --o->extra_holders;
    return;
  }
  for (uint32_t i = 0; i < o->nb_distinct; ++i) {
    if (o->distinct_automata != nullptr) release(o->distinct_automata[i]);
    if (o->distinct_infos != nullptr && o->distinct_infos[i] != nullptr)
      rm_d_strings(o->distinct_infos[i], 0);
  }
  for (uint32_t s = 0; s < o->nb_slots; ++s) {
    if (o->slot_automata != nullptr) kx_free(o->slot_automata[s]);
    if (o->slot_infos != nullptr) kx_free(o->slot_infos[s]);
    if (o->slot_indexes != nullptr) kx_free(o->slot_indexes[s]);
  }
  kx_free(o->dict_counts);
  kx_free(o->slot_automata);
  kx_free(o->slot_infos);
  kx_free(o->slot_indexes);
  kx_free(o->distinct_automata);
  kx_free(o->distinct_infos);
  kx_free(o);
}

korean_mdic *fread_korean_mdic(FILE *stream) {
  korean_mdic *o = init_korean_mdic();
  if (o == nullptr) return nullptr;
  int32_t u = 0, s = 0;
  bool ok = mdic_stream::read_i32(stream, &u) && mdic_stream::fits(stream, u, 8) &&
            alloc_distinct(o, static_cast<uint32_t>(u));
  for (uint32_t i = 0; ok && i < o->nb_distinct; ++i) {
    o->distinct_automata[i] = read_fsobject(stream);
    ok = o->distinct_automata[i] != nullptr && fso_has_extended(o->distinct_automata[i]) &&
         (o->distinct_infos[i] = fread_d_strings(stream)) != nullptr;
  }
  ok = ok && mdic_stream::read_i32(stream, &s) && mdic_stream::fits(stream, s, 8) &&
       alloc_slots(o, static_cast<uint32_t>(s));
  for (uint32_t k = 0; ok && k < o->nb_slots; ++k) {
    int32_t n = 0;
    ok = mdic_stream::read_i32(stream, &n) && n >= 1 && mdic_stream::fits(stream, n, 4) &&
         alloc_chain(o, k, n);
    for (int32_t j = 0; ok && j < n; ++j) ok = mdic_stream::read_i32(stream, &o->slot_indexes[k][j]);
  }
  if (!ok || !link_slots(o)) {
    kx_exception(KX_LEVEL_ERROR, kBad);
    free_korean_mdic(o);
    return nullptr;
  }
  return o;
}

int32_t fwrite_korean_mdic(const korean_mdic *o, FILE *stream) {
  kx_write_int32_t(stream, static_cast<int32_t>(o->nb_distinct));
  for (uint32_t i = 0; i < o->nb_distinct; ++i) {
    write_fsobject(o->distinct_automata[i], stream);
    fwrite_d_strings(o->distinct_infos[i], stream);
  }
  kx_write_int32_t(stream, static_cast<int32_t>(o->nb_slots));
  for (uint32_t s = 0; s < o->nb_slots; ++s) {
    kx_write_int32_t(stream, o->dict_counts[s]);
    for (int32_t k = 0; k < o->dict_counts[s]; ++k) kx_write_int32_t(stream, o->slot_indexes[s][k]);
  }
  return std::ferror(stream) ? 0 : 1;
}

int32_t split_fso_info_korean_mdic(d_strings *roots, d_strings *tags, dl_tab *counts,
                                   const char *line) {
  clear_d_strings(roots);
  clear_d_strings(tags);
  clear_dl_tab(counts);
  const std::vector<item> items = items_of(line);
  for (size_t i = 0; i < items.size(); ++i) {
    set_at_d_strings(roots, static_cast<uint32_t>(i), items[i].root.c_str());
    set_at_d_strings(tags, static_cast<uint32_t>(i), items[i].tag.c_str());
    set_at_dl_tab(counts, static_cast<uint32_t>(i), items[i].count);
  }
  return static_cast<int32_t>(items.size());
}

int32_t get_roots_korean_mdic(d_strings *roots, d_strings *tags, const char *word,
                              const korean_mdic *o) {
  const int32_t length = static_cast<int32_t>(std::strlen(word));
  std::unordered_set<std::string> seen;
  int32_t index = 0;
  auto write_pair = [&](const std::string &root, const std::string &tag, const std::string &prefix) {
    if (!seen.insert(root + "/" + tag).second) return;
    set_at_d_strings(roots, static_cast<uint32_t>(index), (prefix + root).c_str());
    set_at_d_strings(tags, static_cast<uint32_t>(index), tag.c_str());
    ++index;
  };
  auto line_of = [](const d_strings *table, int32_t line) -> const char * {
    if (table == nullptr || line < 0 || static_cast<uint32_t>(line) >= get_nb_strings_d_strings(table))
      return "";
    return get_at_d_strings(nullptr, table, static_cast<uint32_t>(line));
  };
  auto compound = [&](int32_t first, int32_t last) {
    if (first < 0 || last >= length || last < first) return std::string();
    return std::string(word + first, static_cast<size_t>(last - first + 1));
  };
  struct noun {
    int32_t start, link, length;
  };
  struct state {
    int32_t pos, pend_dict, pend_line, dict, link;
    bool operator==(const state &x) const {
      return pos == x.pos && pend_dict == x.pend_dict && pend_line == x.pend_line &&
             dict == x.dict && link == x.link;
    }
  };
  dl_tab *ends = init_dl_tab(8), *lines = init_dl_tab(8);
  for (uint32_t slot = 0; slot < o->nb_slots; ++slot) {
    const int32_t n = o->dict_counts[slot];
    std::vector<noun> nouns;
    auto record = [&](int32_t g) -> const noun & { return nouns[static_cast<size_t>(g / 3)]; };
    auto oldest_start = [&](int32_t g) {
      while (record(g).link != kNone) g = record(g).link;
      return record(g).start;
    };
    std::vector<state> stack{{0, kNone, kNone, 0, kNone}};
    auto push = [&](const state &s) {
      for (const state &w : stack)
        if (w == s) return;
      stack.push_back(s);
    };
    while (!stack.empty()) {
      const state s = stack.back();
      stack.pop_back();
      if (s.pos > length) continue;
      const int32_t m = match_fso_mdic_o(o->slot_automata[slot][s.dict], word,
                                         static_cast<uint32_t>(s.pos), ends, lines);
      int32_t pend_dict = s.pend_dict, pend_line = s.pend_line;
      const bool last = s.dict + 1 == n;
      for (int32_t k = 0; k < m; ++k) {
        const int32_t x = get_at_dl_tab(ends, static_cast<uint32_t>(k));
        const int32_t line = get_at_dl_tab(lines, static_cast<uint32_t>(k));
        const d_strings *table = o->slot_infos[slot][s.dict];
        const std::vector<item> items = items_of(line_of(table, line));
        for (const item &it : items) {
          if (it.root.empty()) {
            if (!last) {
              if (it.count <= x) push({x - it.count, pend_dict, pend_line, s.dict + 1, kNone});
              continue;
            }
            if (x != length) continue;
            if (s.link == kNone || s.link == 0) {
              if (pend_dict == kNone) continue;
              for (const item &p : items_of(line_of(o->slot_infos[slot][pend_dict], pend_line)))
                write_pair(p.root, p.tag, "");
              continue;
            }
            int32_t g = s.link, end = s.pos - 1;
            if (record(g).length == 3) {
              end = record(g).start - 1;
              g = record(g).link;
              if (g == kNone) continue;
            }
            const std::string c = compound(oldest_start(g), end);
            if (!c.empty()) write_pair(c, "N", "");
            continue;
          }
          pend_dict = s.dict;
          pend_line = line;
          if (!last) {
            int32_t link = kNone;
            if (it.tag == "N") {
              nouns.push_back({s.pos, s.link, static_cast<int32_t>(it.root.size())});
              link = static_cast<int32_t>(nouns.size() - 1) * 3;
            }
            if (it.count <= x) push({x - it.count, s.dict, line, s.dict + 1, link});
            continue;
          }
          if (x != length) continue;
          if (s.link == kNone) {
            for (const item &p : items) write_pair(p.root, p.tag, "");
            continue;
          }
          if (it.root.size() == 3) continue;
          const std::string c = compound(oldest_start(s.link), s.pos - 1);
          if (it.root.size() > 3 && it.tag == "N") {
            for (const item &p : items) write_pair(p.root, p.tag, c);
          } else if (!c.empty()) {
            write_pair(c, "N", "");
          }
        }
      }
    }
  }
  free_dl_tab(ends);
  free_dl_tab(lines);
  return index;
}

int32_t transform_dictionary_info_korean_mdic(const char *source, const char *work_dir) {
  return transform_dictionary_mdic_o(source, work_dir, 1, 0);
}

korean_mdic *build_korean_mdic(const char *const *const *names, const int32_t *counts,
                               uint32_t slots, const char *work_dir) {
  korean_mdic *o = init_korean_mdic();
  if (o == nullptr) return nullptr;
  std::map<std::string, int32_t> distinct;
  std::vector<FSOBJECT *> automata;
  std::vector<d_strings *> infos;
  bool ok = alloc_slots(o, slots);
  for (uint32_t s = 0; ok && s < slots; ++s) {
    ok = counts[s] >= 1 && alloc_chain(o, s, counts[s]);
    for (int32_t k = 0; ok && k < counts[s]; ++k) {
      const char *path = names[s][k];
      ok = transform_dictionary_info_korean_mdic(path, work_dir) != 0;
      if (!ok) break;
      auto [it, fresh] = distinct.emplace(path, static_cast<int32_t>(automata.size()));
      if (fresh) {
        FSOBJECT *fso = build_fso_mdic_o(work_file_mdic_o(work_dir, path, ".word").c_str(), 1);
        if (fso == nullptr) {
          distinct.erase(it);
          ok = false;
          break;
        }
        automata.push_back(fso);
        infos.push_back(build_info_mdic_o(work_file_mdic_o(work_dir, path, ".info").c_str()));
      }
      o->slot_indexes[s][k] = it->second;
    }
  }
  if (alloc_distinct(o, static_cast<uint32_t>(automata.size()))) {
    for (size_t i = 0; i < automata.size(); ++i) {
      o->distinct_automata[i] = automata[i];
      o->distinct_infos[i] = infos[i];
    }
  } else {
    ok = false;
  }
  if (!ok || !link_slots(o)) {
    free_korean_mdic(o);
    return nullptr;
  }
  return o;
}

mdic *init_mdic_korean_mdic(korean_mdic *object) {
  return wrap_mdic_o(reinterpret_cast<mdic_o *>(object), 2);
}
