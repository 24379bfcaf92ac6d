// The second Korean dictionary kind: lookup with its replacement marker,
// escaped analyses, and the builder with the expression dictionary.
#include "morphology/mdic_kr.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/fso_walk.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_dir_13.h"
#include "grammar/treg/treg.h"
#include "morphology/mdic_kinds.h"
#include "morphology/mdic_o.h"
#include "morphology/mdic_stream.h"

namespace {


void escape_into(std::string &out, const char *text) {
  for (const char *p = text; *p != 0; ++p) {
    if (*p == '/' || *p == '\\') out.push_back('\\');
    out.push_back(*p);
  }
}

void release(FSOBJECT *fso) {
  if (fso != nullptr && fso->rmO != nullptr) fso->rmO(fso, 0);
}

// Every final state of the automaton takes the type.
void set_final_types(FSOBJECT *fso, int32_t type) {
  fso_cursor cursor(fso);
  fso_each_state(fso, cursor, [&](uint32_t s) {
    if (fso->stateType(fso, s) != 0) fso->setStateType(fso, s, type);
  });
}

}  // namespace

kr_mdic *init_kr_mdic() {
  kr_mdic *o = init_def_mdic();
  if (o != nullptr) o->kind = 3;
  return o;
}

void free_kr_mdic(kr_mdic *o) { free_def_mdic(o); }

kr_mdic *fread_kr_mdic(FILE *stream) {
  kr_mdic *o = fread_def_mdic(stream);
  if (o != nullptr) o->kind = 3;
  return o;
}

int32_t fwrite_kr_mdic(const kr_mdic *o, FILE *stream) { return fwrite_def_mdic(o, stream); }

int32_t apply_reform_rule_kr_mdic(dl_tab *starts, dl_tab *ends, dl_tab *replacements,
                                  const char *word, const kr_mdic *o) {
  return apply_reform_rule_def_mdic(starts, ends, replacements, word, o);
}

int32_t get_roots_kr_mdic(d_strings *roots, d_strings *tags, const char *word, const kr_mdic *o) {
  if (o == nullptr || o->main == nullptr || o->main->nb_states == 0) return 0;
  dl_tab *starts = init_dl_tab(8), *ends = init_dl_tab(8), *repl = init_dl_tab(8);
  const int32_t alternatives = apply_reform_rule_kr_mdic(starts, ends, repl, word, o);
  const uint32_t length = static_cast<uint32_t>(std::strlen(word));
  struct node {
    int32_t root, tag, parent;
  };
  struct state {
    uint32_t pos;
    const char *pending;  // where the replacement is read, or null
    const char *marker;   // the replacement's start while no boundary fell inside it
    uint32_t main, tag;
    int32_t node;
  };
  std::vector<node> nodes{{-1, -1, -1}};
  std::vector<state> stack{{0, nullptr, nullptr, 0, 0, 0}};
  FSOBJECT *m = o->main, *ts = o->tagseq;
  void *mc = m->getTransX(m);
  void *tc = ts != nullptr ? ts->getTransX(ts) : nullptr;
  int32_t emitted = 0;
  std::string rs, tgs;
  const char *pool = o->pool->buffer;
  while (!stack.empty()) {
    const state s = stack.back();
    stack.pop_back();
    const bool unread = s.pending != nullptr && *s.pending != 0;
    const bool read_whole = s.pending != nullptr && *s.pending == 0;
    const int32_t t = s.main != 0 ? m->stateType(m, s.main) : 0;
    if (t > 0 && static_cast<uint32_t>(t) <= o->nb_lines &&
        !(s.pending != nullptr && s.pending == s.marker)) {
      const uint32_t line = static_cast<uint32_t>(t) - 1;
      const char *marker = unread ? nullptr : s.marker;
      for (uint32_t k = 0; k < o->pair_counts[line]; ++k) {
        int64_t d = s.tag;
        bool final_tag = true;
        if (ts != nullptr) {
          for (const char *p = pool + o->tag_offsets[line][k]; *p != 0 && d >= 0; ++p)
            d = step_mdic_o(ts, tc, static_cast<uint32_t>(d), static_cast<unsigned char>(*p));
          if (d >= 0) d = step_mdic_o(ts, tc, static_cast<uint32_t>(d), '/');
          if (d < 0) continue;
          final_tag = ts->stateType(ts, static_cast<uint32_t>(d)) != 0;
        }
        nodes.push_back({o->root_offsets[line][k], o->tag_offsets[line][k], s.node});
        const int32_t made = static_cast<int32_t>(nodes.size() - 1);
        stack.push_back({s.pos, s.pending, marker, 0, static_cast<uint32_t>(d), made});
        if (final_tag && s.pos >= length &&
            (s.pending == nullptr || (read_whole && s.marker == nullptr))) {
          std::vector<int32_t> chain;
          for (int32_t i = made; i > 0; i = nodes[i].parent) chain.push_back(i);
          rs.clear();
          tgs.clear();
          for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            rs.push_back('/');
            const char *root = pool + nodes[*it].root;
            escape_into(rs, *root != 0 ? root : word);
            tgs.push_back('/');
            tgs += pool + nodes[*it].tag;
          }
          rs.push_back('/');
          tgs.push_back('/');
          set_at_d_strings(roots, static_cast<uint32_t>(emitted), rs.c_str());
          set_at_d_strings(tags, static_cast<uint32_t>(emitted), tgs.c_str());
          ++emitted;
        }
      }
    }
    if (unread) {
      const int64_t d = step_mdic_o(m, mc, s.main, static_cast<unsigned char>(*s.pending));
      if (d >= 0)
        stack.push_back({s.pos, s.pending + 1, s.marker, static_cast<uint32_t>(d), s.tag, s.node});
      continue;
    }
    if (read_whole && s.marker != nullptr) continue;
    if (s.pos < length) {
      const int64_t d = step_mdic_o(m, mc, s.main, static_cast<unsigned char>(word[s.pos]));
      if (d >= 0)
        stack.push_back({s.pos + 1, nullptr, nullptr, static_cast<uint32_t>(d), s.tag, s.node});
    }
    for (int32_t i = 0; i < alternatives; ++i) {
      const uint32_t a = static_cast<uint32_t>(get_at_dl_tab(starts, static_cast<uint32_t>(i)));
      if (a > s.pos) break;
      if (a < s.pos) continue;
      const uint32_t e = static_cast<uint32_t>(get_at_dl_tab(ends, static_cast<uint32_t>(i)));
      if (e <= a) continue;
      const char *r = pool + get_at_dl_tab(repl, static_cast<uint32_t>(i));
      stack.push_back({e, r, r, s.main, s.tag, s.node});
    }
  }
  m->freeTransX(m, mc);
  if (tc != nullptr) ts->freeTransX(ts, tc);
  free_dl_tab(starts);
  free_dl_tab(ends);
  free_dl_tab(repl);
  return emitted;
}

kr_mdic *build_kr_mdic(const char *dictionary, const char *regex_dictionary, const char *reform,
                       const char *tagseq, const char *work_dir) {
  kr_mdic *o = init_kr_mdic();
  if (o == nullptr) return nullptr;
  o->pool = init_d_string(1 << 16);
  def_mdic_strings hash;
  bool ok = transform_dictionary_mdic_o(dictionary, work_dir, 0, 1) != 0;
  // The expression dictionary: information parts and expressions apart.
  const std::string regex_path = work_file_mdic_o(work_dir, regex_dictionary, ".regex");
  const std::string regex_info_path = work_file_mdic_o(work_dir, regex_dictionary, ".regex_info");
  if (ok) {
    FILE *in = open_or_report_mdic_o(regex_dictionary, "r", "%s: cannot open file\n");
    FILE *rx = open_or_report_mdic_o(regex_path, "w", "%s: cannot open file for writing\n");
    FILE *ri = open_or_report_mdic_o(regex_info_path, "w", "%s: cannot open file for writing\n");
    ok = in != nullptr && rx != nullptr && ri != nullptr;
    std::string line;
    while (ok && mdic_stream::read_line(in, line)) {
      if (line.empty() || line[0] != '/') continue;
      const size_t comma = line.find(',');
      if (comma == std::string::npos) {
        kx_exception(KX_LEVEL_ERROR, "err:wrong format in regex");
        continue;
      }
      if (comma == 1) {
        kx_exception(KX_LEVEL_ERROR, "no tag for regex");
        ok = false;
        break;
      }
      std::fprintf(ri, "%s\n", line.substr(0, comma).c_str());
      std::fprintf(rx, "%s\n", line.c_str() + comma + 1);
    }
    for (FILE *f : {in, rx, ri})
      if (f != nullptr) std::fclose(f);
  }
  if (ok) o->main = build_fso_mdic_o(work_file_mdic_o(work_dir, dictionary, ".word").c_str(), 1);
  ok = ok && o->main != nullptr;
  uint32_t first_regex_line = 0;
  if (ok) {
    const auto dic_lines =
        info_lines_def_mdic(work_file_mdic_o(work_dir, dictionary, ".info").c_str());
    std::vector<std::string> regex_lines;
    for (auto &l : info_lines_def_mdic(regex_info_path.c_str()))
      if (!l.empty()) regex_lines.push_back(l);
    first_regex_line = static_cast<uint32_t>(dic_lines.size());
    ok = alloc_lines_def_mdic(o, first_regex_line + static_cast<uint32_t>(regex_lines.size()));
    for (uint32_t i = 0; ok && i < first_regex_line; ++i)
      set_info_line_def_mdic(o, i, dic_lines[i], &hash, 1);
    for (uint32_t j = 0; ok && j < regex_lines.size(); ++j)
      set_info_line_def_mdic(o, first_regex_line + j, regex_lines[j], nullptr, 1);
  }
  if (ok) {
    FILE *rx = open_or_report_mdic_o(regex_path, "r", "%s: cannot open file\n");
    ok = rx != nullptr;
    FSOBJECT *expressions = nullptr;
    std::string line;
    int32_t j = 0;
    while (ok && mdic_stream::read_line(rx, line)) {
      if (line.empty()) continue;
      FSOBJECT *one = regex_to_fso_treg(line.c_str(), nullptr, nullptr, nullptr);
      ok = one != nullptr;
      if (!ok) break;
      set_final_types(one, static_cast<int32_t>(first_regex_line) + 1 + j++);
      ok = union_into_def_mdic(&expressions, one);
    }
    if (rx != nullptr) std::fclose(rx);
    if (ok && expressions != nullptr) ok = union_into_def_mdic(&o->main, expressions);
    else release(expressions);
  }
  if (ok) {
    FSOBJECT *direct = at_l13_fso_to_at_dir_13_fso(o->main);
    if (direct != nullptr) {
      release(o->main);
      o->main = direct;
    }
  }
  ok = ok && (reform == nullptr || build_reform_def_mdic(o, reform, work_dir, &hash, 1));
  ok = ok && (tagseq == nullptr || build_tagseq_def_mdic(o, tagseq));
  if (!ok) {
    free_kr_mdic(o);
    return nullptr;
  }
  return o;
}

mdic *init_mdic_kr_mdic(kr_mdic *object) {
  return wrap_mdic_o(reinterpret_cast<mdic_o *>(object), 3);
}
