#include "categories/mcatrules/pattern_set_build.h"

#include <algorithm>
#include <initializer_list>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "categories/mcatrules/action_sets.h"
#include "categories/mcatrules/work_files.h"
#include "encodings/unicode/case_semantic.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/lset.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/gmnm_fso.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/props.h"
#include "fst/prune_fso.h"
#include "tokenize/fpat.h"
#include "tokenize/fpat_builders.h"
#include "tokenize/tokenizer_o.h"

bool is_question_word_byte(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= 0xC0 && c <= 0xFC);
}

namespace {

void take_parts(fpat *f, tokenizer_o *tk, case_semantic *cs) {
  if (tk) add_count_tokenizer_o(tk);
  if (cs) ++cs->ref_count;
  add_tkzo_fpat(f, tk, cs);
}

struct transition {
  uint32_t letter;
  uint32_t target;
};

std::vector<transition> transitions_of(const AT_L13 *aut, uint32_t s) {
  std::vector<transition> out;
  for (uint32_t c = aut->state[s].first; c; c = cell_at_l13_of(aut, c)->next) {
    const uint32_t v = cell_at_l13_of(aut, c)->value;
    out.push_back({cel_g_13(v), cel_d_13(v)});
  }
  return out;
}

// Minimised, pruned forward and reverse automata made into a set.
fpat *set_of(AT_L13 *forward, AT_L13 *reverse) {
  FSOBJECT *f = at_l13_to_fsobject(forward);
  gmnm_fso(f, 1, nullptr, nullptr, nullptr);
  FSOBJECT *fp = prune_fso(f, 0);
  rm_fsobject(f);
  FSOBJECT *r = at_l13_to_fsobject(reverse);
  gmnm_fso(r, 1, nullptr, nullptr, nullptr);
  FSOBJECT *rp = prune_fso(r, 0);
  rm_fsobject(r);
  if (!fp || !rp) {
    if (fp) rm_fsobject(fp);
    if (rp) rm_fsobject(rp);
    return nullptr;
  }
  fpat *set = init_fpat();
  set->failure_tab = init_dl_tab(2 * (fp->nb_states ? fp->nb_states : 1));
  int32_t count = 0;
  set->forward_fso = build_forward_fso_fpat(set->failure_tab, &count, fp);
  set->forward_fso->ref_count++;
  set->failure_count = static_cast<uint32_t>(count);
  rm_fsobject(fp);
  set->reverse_aut = rp;
  rp->ref_count++;
  return set;
}

}  // namespace

void expand_quest_aut_mcat_matcher(AT_L13 *aut, const unsigned char *flags) {
  bool expanded = false, doubled = false;
  for (uint32_t s = 0; s < aut->nb_states; ++s) {
    uint32_t prev = 0, cell = aut->state[s].first;
    while (cell && cel_g_13(cell_at_l13_of(aut, cell)->value) != 31) {
      prev = cell;
      cell = cell_at_l13_of(aut, cell)->next;
    }
    if (!cell) continue;
    const uint32_t target = cel_d_13(cell_at_l13_of(aut, cell)->value);
    const uint32_t next = cell_at_l13_of(aut, cell)->next;
    if (prev)
      cell_at_l13_of(aut, prev)->next = next;
    else
      aut->state[s].first = next;
    --aut->nb_trans;
    forget_hint_at_l13(aut);
    int added = 0;
    for (uint32_t b = 0; b < 256; ++b)
      if (flags[b]) {
        add_tr_atl13_ordered(aut, s, b, target);
        ++added;
      }
    expanded = true;
    if (added >= 2) doubled = true;
  }
  if (!aut->prop) return;
  if (doubled) aut->prop->tree = 0;
  if (expanded) {
    aut->prop->det = 3;
    if (aut->prop->subsequential) aut->prop->subsequential[0] = 3;
    if (aut->prop->tree == 1) aut->prop->tree = 3;
  }
}

AT_L13 *det_aut_mcat_matcher(AT_L13 *aut, local_action_sets *store, int32_t merge) {
  AT_L13 *out = init_at_l13(aut->nb_states + 100);
  lset *subsets = init_lset(1000, 4000);
  const int32_t first[2] = {0, KX_END_OF_LIST};
  in_add_lset(subsets, first);
  std::vector<int32_t> members, targets, united;
  for (uint32_t i = 0; i < subsets->nb_seqs; ++i) {
    members.clear();
    for (const int32_t *p = elt_lset(subsets, i); *p != KX_END_OF_LIST; ++p) members.push_back(*p);
    add_state_atl13(out);
    int32_t value = 0;
    united.clear();
    for (int32_t m : members) {
      const int32_t t = aut->state[m].type;
      if (!t) continue;
      if (!merge) {
        value = AT_L13_FINAL;
        continue;
      }
      const int32_t *set = get_local_action_sets(store, static_cast<uint32_t>(t - store->base - 1));
      for (; set && *set != KX_END_OF_LIST; ++set) united.push_back(*set);
      value = 1;
    }
    if (merge && value) {
      std::sort(united.begin(), united.end());
      united.erase(std::unique(united.begin(), united.end()), united.end());
      united.push_back(KX_END_OF_LIST);
      value = create_set_local_action_sets(store, united.data());
    }
    out->state[i].type = value;
    // Letters in order of first appearance over the members.
    std::map<uint32_t, std::vector<int32_t>> by_letter;
    for (int32_t m : members)
      for (const transition &tr : transitions_of(aut, static_cast<uint32_t>(m)))
        by_letter[tr.letter].push_back(static_cast<int32_t>(tr.target));
    for (auto &[letter, to] : by_letter) {
      targets = to;
      std::sort(targets.begin(), targets.end());
      targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
      targets.push_back(KX_END_OF_LIST);
      const uint32_t j = in_add_lset(subsets, targets.data());
      add_tr_atl13_ordered(out, i, letter, j);
    }
  }
  free_lset(subsets);
  if (out->prop) {
    clear_props_at_l13(out);
    out->prop->tree = 3;
    out->prop->minimal = 3;
  }
  return out;
}

fpat *build_fpat_action_sets_mcat_matcher(uint32_t *count, dl_tab *starts, uint32_t *pool_size,
                                          dl_tab *pool, const char *sorted_keys) {
  FILE *in = fopen(sorted_keys, "rb");
  if (!in) {
    mcat_report("%s: cannot open file\n", sorted_keys);
    return nullptr;
  }
  local_action_sets *store = init_local_action_sets();
  store->base = static_cast<int32_t>(*count);
  AT_L13 *forward = init_at_l13(100), *reverse = init_at_l13(100);
  add_state_atl13(forward);
  add_state_atl13(reverse);
  d_string *line = init_d_string(256);
  std::string key;
  std::vector<int32_t> group;
  bool open = false;
  auto close_group = [&] {
    group.push_back(KX_END_OF_LIST);
    const int32_t number = create_set_local_action_sets(store, group.data());
    add_path_tree_len_atl13(forward, 0, key.data(), static_cast<uint32_t>(key.size()), AT_L13_FINAL);
    const std::string reversed(key.rbegin(), key.rend());
    add_path_tree_len_atl13(reverse, 0, reversed.data(), static_cast<uint32_t>(reversed.size()),
                            number);
  };
  while (d_string_fgets(line, in)) {
    const char *text = line->buffer;
    const char *comma = std::strchr(text, ',');
    if (line->length == 0 || !comma || comma == text) continue;
    std::string k(text, comma);
    const int32_t value = static_cast<int32_t>(std::atol(comma + 1));
    if (open && k == key) {
      group.push_back(value);
      continue;
    }
    if (open) close_group();
    key = std::move(k);
    group.assign(1, value);
    open = true;
  }
  if (open) close_group();
  free_d_string(line);
  fclose(in);
  unsigned char flags[256];
  for (int b = 0; b < 256; ++b) flags[b] = is_question_word_byte(static_cast<unsigned char>(b));
  expand_quest_aut_mcat_matcher(forward, flags);
  expand_quest_aut_mcat_matcher(reverse, flags);
  AT_L13 *det_forward = det_aut_mcat_matcher(forward, store, 0);
  AT_L13 *det_reverse = det_aut_mcat_matcher(reverse, store, 1);
  rm_at_l13(forward, 0);
  rm_at_l13(reverse, 0);
  for (uint32_t i = 0; i < nb_local_action_sets(store); ++i) {
    const int32_t *list = get_local_action_sets(store, i);
    uint32_t n = 0;
    while (list[n] != KX_END_OF_LIST) ++n;
    append_action_set(count, starts, pool_size, pool, list, n);
  }
  free_local_action_sets(store);
  return set_of(det_forward, det_reverse);
}

fpat *build_fpat_mcat_matcher(const char *class_file, tokenizer_o *tk, case_semantic *cs,
                              uint32_t *count, dl_tab *starts, uint32_t *pool_size, dl_tab *pool,
                              int32_t question, const char *wildcard) {
  const std::string m1 = work_name(class_file, "m1.tmp");
  const std::string m2 = work_name(class_file, "m2.tmp");
  const std::string m3 = work_name(class_file, "m3.tmp");
  if (!normalizes_entries_ecl_fpat(m1.c_str(), class_file, tk, cs, wildcard)) return nullptr;
  sort_work_file(m1.c_str(), m2.c_str(), 1048576);
  fpat *f = nullptr;
  if (question) {
    f = build_fpat_action_sets_mcat_matcher(count, starts, pool_size, pool, m2.c_str());
  } else {
    build_action_sets_mcat_matcher(m3.c_str(), count, starts, pool_size, pool, m2.c_str(),
                                   nullptr, 0);
    f = build_dicnum_fpat(m3.c_str(), 1, 0, 0);
  }
  if (f) take_parts(f, tk, cs);
  return f;
}

int32_t normalizes_entries_literal_fpat(const char *out_path, const char *in_path) {
  FILE *in = fopen(in_path, "rb");
  if (!in) {
    mcat_report("%s: cannot open file\n", in_path);
    return 1;
  }
  FILE *out = fopen(out_path, "wb");
  if (!out) {
    fclose(in);
    mcat_report("%s: cannot open file for writing\n", out_path);
    return 1;
  }
  d_string *line = init_d_string(256);
  while (d_string_fgets(line, in)) {
    if (line->length == 0) continue;
    const char *text = line->buffer;
    const char *comma = std::strrchr(text, ',');
    if (!comma || comma == text) continue;
    std::string key;
    for (const char *p = text; p < comma; ++p) {
      if (*p == ' ') {
        key += ' ';
        while (p + 1 < comma && p[1] == ' ') ++p;
        continue;
      }
      if (*p == ',') {
        key += "\\c";
        continue;
      }
      key += *p;
    }
    fprintf(out, "%s,%s\n", key.c_str(), comma + 1);
  }
  free_d_string(line);
  fclose(in);
  close_work_file(out, out_path);
  return 1;
}

void space_normalize_fso_mcat_matcher(FSOBJECT *aut) {
  std::vector<char> loop(aut->nb_states, 0);
  void *cursor = aut->getTransX(aut);
  for (uint32_t s = 0; s < aut->nb_states; ++s)
    for (void *t = aut->firstTransX(aut, cursor, s); t; t = aut->nextTransX(aut, cursor)) {
      const uint32_t target = aut->arrStateX(aut, cursor);
      if (aut->labelX(aut, cursor, 0) == ' ' && target < aut->nb_states &&
          aut->stateType(aut, target) == 0)
        loop[target] = 1;
    }
  aut->freeTransX(aut, cursor);
  const uint32_t blank[1] = {' '};
  for (uint32_t s = 0; s < loop.size(); ++s)
    if (loop[s]) aut->addTrans(aut, s, blank, s);
}

fpat *build_literal_fpat_mcat_matcher(const char *class_file, uint32_t *count, dl_tab *starts,
                                      uint32_t *pool_size, dl_tab *pool) {
  const std::string m1 = work_name(class_file, "m1.tmp");
  const std::string m2 = work_name(class_file, "m2.tmp");
  const std::string m3 = work_name(class_file, "m3.tmp");
  normalizes_entries_literal_fpat(m1.c_str(), class_file);
  sort_work_file(m1.c_str(), m2.c_str(), 1048576);
  build_action_sets_mcat_matcher(m3.c_str(), count, starts, pool_size, pool, m2.c_str(), nullptr, 0);
  fpat *f = build_dicnum_fpat(m3.c_str(), 0, 0, 0);
  if (!f) return nullptr;
  if (f->forward_fso) space_normalize_fso_mcat_matcher(f->forward_fso);
  if (f->reverse_aut) space_normalize_fso_mcat_matcher(f->reverse_aut);
  return f;
}
