// The default dictionary kind: files, segmentation lookup and the builder.
#include "morphology/mdic_def.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/fso_io.h"
#include "fst/fso_walk.h"
#include "fst/fsobject.h"
#include "fst/gmnm_fso.h"
#include "fst/union_fso.h"
#include "grammar/treg/treg.h"
#include "morphology/mdic.h"
#include "morphology/mdic_kinds.h"
#include "morphology/mdic_o.h"
#include "morphology/mdic_stream.h"

namespace {

constexpr const char *kBad = "Bad def_mdic in file.";

using mdic_stream::fits;
using mdic_stream::read_i32;

void release(FSOBJECT *fso) {
  if (fso != nullptr && fso->rmO != nullptr) fso->rmO(fso, 0);
}

// Offsets per entry: n, then n (or 2n for pairs) int32 values.
bool read_offsets(FILE *stream, uint32_t entries, int32_t **a, int32_t **b, uint32_t *counts,
                  uint32_t pool_limit_unused) {
  (void)pool_limit_unused;
  for (uint32_t i = 0; i < entries; ++i) {
    int32_t n;
    if (!read_i32(stream, &n) || !fits(stream, n, b != nullptr ? 8 : 4)) return false;
    counts[i] = static_cast<uint32_t>(n);
    if (n == 0) continue;
    a[i] = static_cast<int32_t *>(kx_alloc(static_cast<uint64_t>(n) * 4));
    if (b != nullptr) b[i] = static_cast<int32_t *>(kx_alloc(static_cast<uint64_t>(n) * 4));
    if (a[i] == nullptr || (b != nullptr && b[i] == nullptr)) return false;
    for (int32_t k = 0; k < n; ++k)
      if (!read_i32(stream, &a[i][k]) || (b != nullptr && !read_i32(stream, &b[i][k])))
        return false;
  }
  return true;
}

bool offsets_below(int32_t *const *a, const uint32_t *counts, uint32_t entries, uint32_t limit) {
  for (uint32_t i = 0; i < entries; ++i)
    for (uint32_t k = 0; k < counts[i]; ++k)
      if (a[i][k] < 0 || static_cast<uint32_t>(a[i][k]) >= limit) return false;
  return true;
}

bool read_opt_fso(FILE *stream, FSOBJECT **out) {
  int32_t flag;
  if (!read_i32(stream, &flag)) return false;
  if (flag == 0) return true;
  if (flag != 1) return false;
  *out = read_fsobject(stream);
  return *out != nullptr;
}

template <class T>
T *zeroed(uint32_t n) {
  return static_cast<T *>(kx_alloc0(static_cast<uint64_t>(n) * sizeof(T) + sizeof(T)));
}

const char *pool_at(const def_mdic *o, int32_t offset) { return o->pool->buffer + offset; }


}  // namespace

def_mdic *init_def_mdic() { return static_cast<def_mdic *>(kx_alloc0(sizeof(def_mdic))); }

void free_def_mdic(def_mdic *o) {
  if (o == nullptr) return;
  if (o->extra_holders > 0) {
    --o->extra_holders;
    return;
  }
  release(o->reform);
  release(o->main);
  release(o->tagseq);
  for (uint32_t i = 0; o->reform_items != nullptr && i < o->nb_reforms; ++i)
    kx_free(o->reform_items[i]);
  for (uint32_t i = 0; o->root_offsets != nullptr && i < o->nb_lines; ++i) {
    kx_free(o->root_offsets[i]);
    kx_free(o->tag_offsets[i]);
  }
  kx_free(o->reform_items);
  kx_free(o->reform_counts);
  kx_free(o->root_offsets);
  kx_free(o->tag_offsets);
  kx_free(o->pair_counts);
  if (o->pool != nullptr) free_d_string(o->pool);
  kx_free(o);
}

def_mdic *fread_def_mdic(FILE *stream) {
  int32_t version;
  if (!read_i32(stream, &version)) {
    kx_exception(KX_LEVEL_ERROR, kBad);
    return nullptr;
  }
  if (version != 1) {
    kx_exception(KX_LEVEL_ERROR, "can't read this version");
    return nullptr;
  }
  def_mdic *o = init_def_mdic();
  if (o == nullptr) return nullptr;
  int32_t r = 0, l = 0, p = 0;
  bool ok = read_opt_fso(stream, &o->reform) && read_i32(stream, &r) && fits(stream, r, 4);
  if (ok) {
    o->nb_reforms = static_cast<uint32_t>(r);
    o->reform_items = zeroed<int32_t *>(o->nb_reforms);
    o->reform_counts = zeroed<uint32_t>(o->nb_reforms);
    ok = o->reform_items != nullptr && o->reform_counts != nullptr &&
         read_offsets(stream, o->nb_reforms, o->reform_items, nullptr, o->reform_counts, 0);
  }
  ok = ok && read_i32(stream, &l) && fits(stream, l, 4);
  if (ok) {
    o->nb_lines = static_cast<uint32_t>(l);
    o->main = read_fsobject(stream);
    o->root_offsets = zeroed<int32_t *>(o->nb_lines);
    o->tag_offsets = zeroed<int32_t *>(o->nb_lines);
    o->pair_counts = zeroed<uint32_t>(o->nb_lines);
    ok = o->main != nullptr && fso_has_extended(o->main) && o->root_offsets != nullptr &&
         o->tag_offsets != nullptr && o->pair_counts != nullptr &&
         read_offsets(stream, o->nb_lines, o->root_offsets, o->tag_offsets, o->pair_counts, 0);
  }
  ok = ok && read_opt_fso(stream, &o->tagseq) && read_i32(stream, &p) && fits(stream, p, 1);
  if (ok) {
    o->pool_length = static_cast<uint32_t>(p);
    o->pool = init_d_string(o->pool_length);
    ok = o->pool != nullptr && (p == 0 || std::fread(o->pool->buffer, 1, o->pool_length, stream) ==
                                              o->pool_length);
    if (ok) o->pool->length = o->pool_length;
  }
  // Every offset names a 0-ended string of the pool.
  ok = ok && (o->pool_length == 0 || o->pool->buffer[o->pool_length - 1] == 0) &&
       offsets_below(o->reform_items, o->reform_counts, o->nb_reforms, o->pool_length) &&
       offsets_below(o->root_offsets, o->pair_counts, o->nb_lines, o->pool_length) &&
       offsets_below(o->tag_offsets, o->pair_counts, o->nb_lines, o->pool_length) &&
       (o->reform == nullptr || fso_has_extended(o->reform)) &&
       (o->tagseq == nullptr || fso_has_extended(o->tagseq));
  if (!ok) {
    kx_exception(KX_LEVEL_ERROR, kBad);
    free_def_mdic(o);
    return nullptr;
  }
  return o;
}

int32_t fwrite_def_mdic(const def_mdic *o, FILE *stream) {
  kx_write_int32_t(stream, 1);
  kx_write_int32_t(stream, o->reform != nullptr ? 1 : 0);
  if (o->reform != nullptr) write_fsobject(o->reform, stream);
  kx_write_int32_t(stream, static_cast<int32_t>(o->nb_reforms));
  for (uint32_t i = 0; i < o->nb_reforms; ++i) {
    kx_write_int32_t(stream, static_cast<int32_t>(o->reform_counts[i]));
    for (uint32_t k = 0; k < o->reform_counts[i]; ++k)
      kx_write_int32_t(stream, o->reform_items[i][k]);
  }
  kx_write_int32_t(stream, static_cast<int32_t>(o->nb_lines));
  write_fsobject(o->main, stream);
  for (uint32_t i = 0; i < o->nb_lines; ++i) {
    kx_write_int32_t(stream, static_cast<int32_t>(o->pair_counts[i]));
    for (uint32_t k = 0; k < o->pair_counts[i]; ++k) {
      kx_write_int32_t(stream, o->root_offsets[i][k]);
      kx_write_int32_t(stream, o->tag_offsets[i][k]);
    }
  }
  kx_write_int32_t(stream, o->tagseq != nullptr ? 1 : 0);
  if (o->tagseq != nullptr) write_fsobject(o->tagseq, stream);
  kx_write_int32_t(stream, static_cast<int32_t>(o->pool_length));
  if (o->pool_length > 0) std::fwrite(o->pool->buffer, 1, o->pool_length, stream);
  return std::ferror(stream) ? 0 : 1;
}

int32_t apply_reform_rule_def_mdic(dl_tab *starts, dl_tab *ends, dl_tab *replacements,
                                   const char *word, const def_mdic *o) {
  if (o->reform == nullptr || o->reform->nb_states == 0) return 0;
  FSOBJECT *fso = o->reform;
  const std::string framed = "^" + std::string(word) + "$";
  const uint32_t length = static_cast<uint32_t>(std::strlen(word));
  void *cursor = fso->getTransX(fso);
  int32_t n = 0;
  for (uint32_t a = 0; a < framed.size(); ++a) {
    int64_t state = 0;
    for (uint32_t b = a; b < framed.size(); ++b) {
      state = step_mdic_o(fso, cursor, static_cast<uint32_t>(state), static_cast<unsigned char>(framed[b]));
      if (state < 0) break;
      const int32_t t = fso->stateType(fso, static_cast<uint32_t>(state));
      if (t <= 0 || static_cast<uint32_t>(t) > o->nb_reforms) continue;
      const uint32_t start = a == 0 ? 0 : a - 1;
      const uint32_t end = b == framed.size() - 1 ? length : b;
      for (uint32_t k = 0; k < o->reform_counts[t - 1]; ++k) {
        set_at_dl_tab(starts, static_cast<uint32_t>(n), static_cast<int32_t>(start));
        set_at_dl_tab(ends, static_cast<uint32_t>(n), static_cast<int32_t>(end));
        set_at_dl_tab(replacements, static_cast<uint32_t>(n), o->reform_items[t - 1][k]);
        ++n;
      }
    }
  }
  fso->freeTransX(fso, cursor);
  return n;
}

int32_t get_roots_def_mdic(d_strings *roots, d_strings *tags, const char *word,
                           const def_mdic *o) {
  if (o == nullptr || o->main == nullptr || o->main->nb_states == 0) return 0;
  dl_tab *starts = init_dl_tab(8), *ends = init_dl_tab(8), *repl = init_dl_tab(8);
  const int32_t alternatives = apply_reform_rule_def_mdic(starts, ends, repl, word, o);
  const uint32_t length = static_cast<uint32_t>(std::strlen(word));
  struct node {
    int32_t root, tag, parent;
  };
  struct state {
    uint32_t pos;
    const char *pending;  // rest of a replacement, or null
    uint32_t main, tag;
    int32_t node;
  };
  std::vector<node> nodes{{-1, -1, -1}};
  std::vector<state> stack{{0, nullptr, 0, 0, 0}};
  FSOBJECT *m = o->main, *ts = o->tagseq;
  void *mc = m->getTransX(m);
  void *tc = ts != nullptr ? ts->getTransX(ts) : nullptr;
  int32_t emitted = 0;
  std::string rs, tgs;
  while (!stack.empty()) {
    const state s = stack.back();
    stack.pop_back();
    const bool pending = s.pending != nullptr && *s.pending != 0;
    const int32_t t = s.main != 0 ? m->stateType(m, s.main) : 0;
    if (t > 0 && static_cast<uint32_t>(t) <= o->nb_lines) {
      const uint32_t line = static_cast<uint32_t>(t) - 1;
      for (uint32_t k = 0; k < o->pair_counts[line]; ++k) {
        const int32_t root = o->root_offsets[line][k], tag = o->tag_offsets[line][k];
        int64_t d = s.tag;
        bool final_tag = true;
        if (ts != nullptr) {
          for (const char *p = pool_at(o, tag); *p != 0 && d >= 0; ++p)
            d = step_mdic_o(ts, tc, static_cast<uint32_t>(d), static_cast<unsigned char>(*p));
          if (d >= 0) d = step_mdic_o(ts, tc, static_cast<uint32_t>(d), '/');
          if (d < 0) continue;
          final_tag = ts->stateType(ts, static_cast<uint32_t>(d)) != 0;
        }
        nodes.push_back({root, tag, s.node});
        const int32_t made = static_cast<int32_t>(nodes.size() - 1);
        stack.push_back({s.pos, s.pending, 0, static_cast<uint32_t>(d), made});
        if (final_tag && !pending && s.pos >= length) {
          std::vector<int32_t> chain;
          for (int32_t i = made; i > 0; i = nodes[i].parent) chain.push_back(i);
          rs.clear();
          tgs.clear();
          for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            if (it != chain.rbegin()) {
              rs += '/';
              tgs += '/';
            }
            rs += pool_at(o, nodes[*it].root);
            tgs += pool_at(o, nodes[*it].tag);
          }
          set_at_d_strings(roots, static_cast<uint32_t>(emitted), rs.c_str());
          set_at_d_strings(tags, static_cast<uint32_t>(emitted), tgs.c_str());
          ++emitted;
        }
      }
    }
    if (pending) {
      const int64_t d = step_mdic_o(m, mc, s.main, static_cast<unsigned char>(*s.pending));
      if (d >= 0) stack.push_back({s.pos, s.pending + 1, static_cast<uint32_t>(d), s.tag, s.node});
      continue;
    }
    if (s.pos < length) {
      const int64_t d = step_mdic_o(m, mc, s.main, static_cast<unsigned char>(word[s.pos]));
      if (d >= 0) stack.push_back({s.pos + 1, nullptr, static_cast<uint32_t>(d), s.tag, s.node});
    }
    for (int32_t i = 0; i < alternatives; ++i) {
      const uint32_t a = static_cast<uint32_t>(get_at_dl_tab(starts, static_cast<uint32_t>(i)));
      if (a > s.pos) break;
      if (a < s.pos) continue;
      const uint32_t e = static_cast<uint32_t>(get_at_dl_tab(ends, static_cast<uint32_t>(i)));
      if (e <= a) continue;
      stack.push_back({e, pool_at(o, get_at_dl_tab(repl, static_cast<uint32_t>(i))), s.main,
                       s.tag, s.node});
    }
  }
  m->freeTransX(m, mc);
  if (tc != nullptr) ts->freeTransX(ts, tc);
  free_dl_tab(starts);
  free_dl_tab(ends);
  free_dl_tab(repl);
  return emitted;
}

// ---------------------------------------------------------------------------
// Builder

namespace {

using mdic_stream::read_line;


int32_t store(def_mdic *o, def_mdic_strings *hash, const std::string &s) {
  auto it = hash->find(s);
  if (it != hash->end()) return it->second;
  const int32_t offset = static_cast<int32_t>(o->pool_length);
  memcat_d_string(o->pool, s.c_str(), s.size() + 1);
  o->pool_length = static_cast<uint32_t>(o->pool->length);
  hash->emplace(s, offset);
  return offset;
}

std::vector<std::string> info_lines(const char *path) {
  std::vector<std::string> lines;
  FILE *f = std::fopen(path, "r");
  if (f == nullptr) return lines;
  std::string line;
  while (read_line(f, line)) lines.push_back(line);
  std::fclose(f);
  return lines;
}

}  // namespace

int32_t transform_dictionary_def_mdic(const char *source, const char *work_dir) {
  return transform_dictionary_mdic_o(source, work_dir, 0, 0);
}

int32_t alloc_lines_def_mdic(def_mdic *o, uint32_t lines) {
  o->nb_lines = lines;
  o->root_offsets = zeroed<int32_t *>(lines);
  o->tag_offsets = zeroed<int32_t *>(lines);
  o->pair_counts = zeroed<uint32_t>(lines);
  return o->root_offsets != nullptr && o->tag_offsets != nullptr && o->pair_counts != nullptr;
}

void set_info_line_def_mdic(def_mdic *o, uint32_t i, const std::string &line, def_mdic_strings *hash,
                            int32_t quiet_empty_root) {
  std::vector<int32_t> roots, tags;
  std::string acc, root;
  bool has_root = false;
  auto keep = [&](const std::string &text) {
    if (hash != nullptr) return store(o, hash, text);
    // Without the hash every string is appended anew.
    const int32_t offset = static_cast<int32_t>(o->pool_length);
    memcat_d_string(o->pool, text.c_str(), text.size() + 1);
    o->pool_length = static_cast<uint32_t>(o->pool->length);
    return offset;
  };
  auto end_pair = [&]() {
    if (acc.empty()) {
      kx_exception(KX_LEVEL_ERROR, "empty tag");
    } else {
      roots.push_back(keep(has_root ? root : std::string()));
      tags.push_back(keep(acc));
    }
    acc.clear();
    root.clear();
    has_root = false;
  };
  for (char c : line) {
    if (c == '/' && !has_root) {
      if (acc.empty() && !quiet_empty_root) kx_exception(KX_LEVEL_ERROR, "empty root");
      root = acc;
      has_root = true;
      acc.clear();
    } else if (c == ',') {
      end_pair();
    } else {
      acc.push_back(c);
    }
  }
  end_pair();
  o->pair_counts[i] = static_cast<uint32_t>(roots.size());
  if (!roots.empty()) {
    o->root_offsets[i] = static_cast<int32_t *>(kx_alloc(roots.size() * 4));
    o->tag_offsets[i] = static_cast<int32_t *>(kx_alloc(tags.size() * 4));
    std::memcpy(o->root_offsets[i], roots.data(), roots.size() * 4);
    std::memcpy(o->tag_offsets[i], tags.data(), tags.size() * 4);
  }
}

std::vector<std::string> info_lines_def_mdic(const char *path) { return info_lines(path); }

int32_t build_dic_info_def_mdic(def_mdic *o, const char *info_path, def_mdic_strings *hash) {
  const std::vector<std::string> lines = info_lines(info_path);
  if (!alloc_lines_def_mdic(o, static_cast<uint32_t>(lines.size()))) return 0;
  for (uint32_t i = 0; i < o->nb_lines; ++i) set_info_line_def_mdic(o, i, lines[i], hash, 0);
  return 1;
}

int32_t build_reform_info_def_mdic(def_mdic *o, const char *info_path, def_mdic_strings *hash) {
  const std::vector<std::string> lines = info_lines(info_path);
  o->nb_reforms = static_cast<uint32_t>(lines.size());
  o->reform_items = zeroed<int32_t *>(o->nb_reforms);
  o->reform_counts = zeroed<uint32_t>(o->nb_reforms);
  for (uint32_t i = 0; i < o->nb_reforms; ++i) {
    std::vector<int32_t> items;
    const std::string &l = lines[i];
    size_t from = 0;
    for (size_t j = 0; j < l.size(); ++j)
      if (l[j] == ',') {
        items.push_back(store(o, hash, l.substr(from, j - from)));
        from = j + 1;
      }
    if (!l.empty() && l.back() == ',') items.push_back(store(o, hash, std::string()));
    else if (from < l.size()) items.push_back(store(o, hash, l.substr(from)));
    o->reform_counts[i] = static_cast<uint32_t>(items.size());
    if (!items.empty()) {
      o->reform_items[i] = static_cast<int32_t *>(kx_alloc(items.size() * 4));
      std::memcpy(o->reform_items[i], items.data(), items.size() * 4);
    }
  }
  return 1;
}

int32_t union_into_def_mdic(FSOBJECT **acc, FSOBJECT *one) {
  if (*acc == nullptr) {
    *acc = one;
    return 1;
  }
  FSOBJECT *joined = union_fso(*acc, one);
  release(one);
  if (joined == nullptr) return 0;
  FSOBJECT *minimal = gmnm_standard_fsobject(joined);
  release(joined);
  release(*acc);
  *acc = minimal;
  return minimal != nullptr;
}

int32_t build_tagseq_def_mdic(def_mdic *o, const char *tagseq) {
  FILE *f = open_or_report_mdic_o(tagseq, "r", "%s: cannot open file\n");
  if (f == nullptr) return 0;
  std::string line;
  bool ok = true;
  while (ok && read_line(f, line)) {
    if (line.empty() || line[0] == ',') continue;
    FSOBJECT *one = regex_to_fso_treg(line.c_str(), nullptr, nullptr, nullptr);
    ok = one != nullptr && union_into_def_mdic(&o->tagseq, one);
  }
  std::fclose(f);
  return ok ? 1 : 0;
}

int32_t build_reform_def_mdic(def_mdic *o, const char *reform, const char *work_dir,
                              def_mdic_strings *hash, int32_t utf8) {
  if (!transform_dictionary_mdic_o(reform, work_dir, 0, utf8)) return 0;
  o->reform = build_fso_mdic_o(work_file_mdic_o(work_dir, reform, ".word").c_str(), 1);
  if (o->reform == nullptr) return 0;
  return build_reform_info_def_mdic(o, work_file_mdic_o(work_dir, reform, ".info").c_str(), hash);
}

def_mdic *build_def_mdic(const char *dictionary, const char *reform, const char *tagseq,
                         const char *work_dir) {
  def_mdic *o = init_def_mdic();
  if (o == nullptr) return nullptr;
  o->pool = init_d_string(1 << 16);
  def_mdic_strings hash;
  bool ok = transform_dictionary_def_mdic(dictionary, work_dir) != 0;
  if (ok) o->main = build_fso_mdic_o(work_file_mdic_o(work_dir, dictionary, ".word").c_str(), 1);
  ok = ok && o->main != nullptr &&
       build_dic_info_def_mdic(o, work_file_mdic_o(work_dir, dictionary, ".info").c_str(), &hash);
  ok = ok && (reform == nullptr || build_reform_def_mdic(o, reform, work_dir, &hash, 0));
  // A tag-sequence line that does not compile refuses the whole build.
  ok = ok && (tagseq == nullptr || build_tagseq_def_mdic(o, tagseq));
  if (!ok) {
    free_def_mdic(o);
    return nullptr;
  }
  return o;
}

mdic *init_mdic_def_mdic(def_mdic *object) {
  return wrap_mdic_o(reinterpret_cast<mdic_o *>(object), 3);
}
