// The Arabic dictionary kind: files, lookup and builder.
#include "morphology/mdic_arabic.h"

#include <cstring>
#include <string>
#include <utility>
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

void release(FSOBJECT *fso) {
  if (fso != nullptr && fso->rmO != nullptr) fso->rmO(fso, 0);
}

// Items of an information line: (root, information); "/" ends the root, a
// comma the item; a last item with empty information is not counted.
std::vector<std::pair<std::string, std::string>> items_of(const char *line) {
  std::vector<std::pair<std::string, std::string>> items;
  std::string acc, root;
  for (const char *p = line; *p != 0; ++p) {
    if (*p == '/') {
      root = acc;
      acc.clear();
    } else if (*p == ',') {
      items.emplace_back(root, acc);
      root.clear();
      acc.clear();
    } else {
      acc.push_back(*p);
    }
  }
  if (!acc.empty()) items.emplace_back(root, acc);
  return items;
}

// Matches of a list from a position: (end, information number).
std::vector<std::pair<int32_t, int32_t>> matches(FSOBJECT *fso, const char *word, uint32_t from) {
  std::vector<std::pair<int32_t, int32_t>> out;
  if (fso == nullptr) return out;
  dl_tab *ends = init_dl_tab(8), *infos = init_dl_tab(8);
  const int32_t m = match_fso_mdic_o(fso, word, from, ends, infos);
  for (int32_t i = 0; i < m; ++i)
    out.emplace_back(get_at_dl_tab(ends, static_cast<uint32_t>(i)),
                     get_at_dl_tab(infos, static_cast<uint32_t>(i)));
  free_dl_tab(ends);
  free_dl_tab(infos);
  return out;
}

bool read_flagged_fso(FILE *stream, FSOBJECT **out) {
  int32_t flag;
  if (!mdic_stream::read_i32(stream, &flag)) return false;
  if (flag == 0) return true;
  if (flag != 1) return false;
  *out = read_fsobject(stream);
  return *out != nullptr && fso_has_extended(*out);
}

}  // namespace

arabic_mdic *init_arabic_mdic(uint32_t levels) {
  auto *o = static_cast<arabic_mdic *>(kx_alloc0(sizeof(arabic_mdic)));
  if (o == nullptr) return nullptr;
  o->kind = 1;
  o->nb_levels = levels;
  const uint64_t n = static_cast<uint64_t>(levels) + 1;
  o->stems = static_cast<FSOBJECT **>(kx_alloc0(n * sizeof(FSOBJECT *)));
  o->prefixes = static_cast<FSOBJECT **>(kx_alloc0(n * sizeof(FSOBJECT *)));
  o->suffixes = static_cast<FSOBJECT **>(kx_alloc0(n * sizeof(FSOBJECT *)));
  o->infos = static_cast<d_strings **>(kx_alloc0(n * sizeof(d_strings *)));
  if (o->stems == nullptr || o->prefixes == nullptr || o->suffixes == nullptr ||
      o->infos == nullptr) {
    o->nb_levels = 0;
    free_arabic_mdic(o);
    return nullptr;
  }
  return o;
}

void free_arabic_mdic(arabic_mdic *o) {
  if (o == nullptr) return;
  if (o->extra_holders > 0) {
    --o->extra_holders;
    return;
  }
  for (uint32_t i = 0; i < o->nb_levels; ++i) {
    release(o->stems[i]);
    release(o->prefixes[i]);
    release(o->suffixes[i]);
    if (o->infos[i] != nullptr) rm_d_strings(o->infos[i], 0);
  }
  kx_free(o->stems);
  kx_free(o->prefixes);
  kx_free(o->suffixes);
  kx_free(o->infos);
  kx_free(o);
}

arabic_mdic *fread_arabic_mdic(FILE *stream) {
  int32_t n;
  // Each level takes at least its stem automaton's code and two flags.
  if (!mdic_stream::read_i32(stream, &n) || !mdic_stream::fits(stream, n, 12)) {
    kx_exception(KX_LEVEL_ERROR, "Bad arabic_mdic in file.");
    return nullptr;
  }
  arabic_mdic *o = init_arabic_mdic(static_cast<uint32_t>(n));
  if (o == nullptr) return nullptr;
  bool ok = true;
  for (uint32_t i = 0; ok && i < o->nb_levels; ++i) {
    o->stems[i] = read_fsobject(stream);
    ok = o->stems[i] != nullptr && fso_has_extended(o->stems[i]) &&
         read_flagged_fso(stream, &o->prefixes[i]) && read_flagged_fso(stream, &o->suffixes[i]) &&
         (o->infos[i] = fread_d_strings(stream)) != nullptr;
  }
  if (!ok) {
    kx_exception(KX_LEVEL_ERROR, "Bad arabic_mdic in file.");
    free_arabic_mdic(o);
    return nullptr;
  }
  return o;
}

int32_t fwrite_arabic_mdic(const arabic_mdic *o, FILE *stream) {
  // Every level needs its stem dictionary and its information table.
  for (uint32_t i = 0; i < o->nb_levels; ++i)
    if (o->stems[i] == nullptr || o->infos[i] == nullptr) return 0;
  kx_write_int32_t(stream, static_cast<int32_t>(o->nb_levels));
  for (uint32_t i = 0; i < o->nb_levels; ++i) {
    write_fsobject(o->stems[i], stream);
    for (FSOBJECT *f : {o->prefixes[i], o->suffixes[i]}) {
      kx_write_int32_t(stream, f != nullptr ? 1 : 0);
      if (f != nullptr) write_fsobject(f, stream);
    }
    fwrite_d_strings(o->infos[i], stream);
  }
  return std::ferror(stream) ? 0 : 1;
}

int32_t add_roots_arabic_mdic(d_strings *roots, d_strings *infos, int32_t first, const char *word,
                              const arabic_mdic *o) {
  const int32_t length = static_cast<int32_t>(std::strlen(word));
  int32_t index = first;
  auto write = [&](const std::vector<std::pair<std::string, std::string>> &items) {
    for (const auto &[root, info] : items) {
      set_at_d_strings(roots, static_cast<uint32_t>(index), root.c_str());
      set_at_d_strings(infos, static_cast<uint32_t>(index), info.c_str());
      ++index;
    }
  };
  for (uint32_t level = 0; level < o->nb_levels; ++level) {
    if (o->stems[level] == nullptr) continue;
    std::vector<int32_t> prefix_ends;
    for (const auto &[end, info] : matches(o->prefixes[level], word, 0)) prefix_ends.push_back(end);
    prefix_ends.push_back(0);
    for (int32_t e : prefix_ends) {
      for (const auto &[s, line] : matches(o->stems[level], word, static_cast<uint32_t>(e))) {
        const d_strings *table = o->infos[level];
        const bool in_table =
            table != nullptr && line >= 0 &&
            static_cast<uint32_t>(line) < get_nb_strings_d_strings(table);
        const auto items =
            items_of(in_table ? get_at_d_strings(nullptr, table, static_cast<uint32_t>(line)) : "");
        if (s == length) {
          write(items);
          continue;
        }
        for (const auto &[end, info] : matches(o->suffixes[level], word, static_cast<uint32_t>(s)))
          if (end == length) write(items);
      }
    }
  }
  return index;
}

int32_t get_roots_arabic_mdic(d_strings *roots, d_strings *infos, const char *word,
                              const arabic_mdic *o) {
  const int32_t n = add_roots_arabic_mdic(roots, infos, 0, word, o);
  if (n > 0) return n;
  std::string bare;
  for (const char *p = word; *p != 0; ++p) {
    const auto c = static_cast<unsigned char>(p[0]), d = static_cast<unsigned char>(p[1]);
    if (c == 0xD9 && d >= 0x8B && d <= 0x92) {
      ++p;
      continue;
    }
    bare.push_back(*p);
  }
  return add_roots_arabic_mdic(roots, infos, 0, bare.c_str(), o);
}

arabic_mdic *build_arabic_mdic(const char *const *stems, const char *const *prefixes,
                               const char *const *suffixes, const char *const *infos,
                               uint32_t levels) {
  arabic_mdic *o = init_arabic_mdic(levels);
  if (o == nullptr) return nullptr;
  auto given = [](const char *const *paths, uint32_t i) {
    return paths != nullptr && paths[i] != nullptr && paths[i][0] != 0;
  };
  for (uint32_t i = 0; i < levels; ++i) {
    if (given(stems, i)) o->stems[i] = build_fso_mdic_o(stems[i], 1);
    if (given(prefixes, i)) o->prefixes[i] = build_fso_mdic_o(prefixes[i], 0);
    if (given(suffixes, i)) o->suffixes[i] = build_fso_mdic_o(suffixes[i], 0);
    if (given(infos, i)) o->infos[i] = build_info_mdic_o(infos[i]);
  }
  return o;
}

mdic *init_mdic_arabic_mdic(arabic_mdic *object) {
  return wrap_mdic_o(reinterpret_cast<mdic_o *>(object), 1);
}
