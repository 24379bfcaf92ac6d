// fsttool incmin LIST OUT: the minimal acceptor of a sorted "WORD,VALUE"
// list, built without the tree. fsttool dicnc [--block N] LIST OUT: the
// dictionary acceptor of a word list over a string alphabet ('/' between
// the labels of a line), built block by block. fsttool expand IN OUT: a
// one-band automaton walked from state 0 by its cursor into an AT_L44.
#include "fsttool_at_l44.h"
#include "fsttool_files.h"
#include "fsttool_input.h"
#include "fsttool_output.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/file_cookies.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_dic.h"
#include "fst/layouts/at_l44_fso.h"
#include "fst/layouts/incmin_at_l44.h"
#include "fst/props.h"

namespace {

int save_and_release(const char *out, FSOBJECT *fso) {
  int ok = fsttool_save_fso(out, fso);
  rm_fsobject(fso);
  return ok ? 0 : 1;
}

// The builder labels by byte value and leaves the alphabet to its caller:
// without one the automaton reads as a STRING band that holds no text, so
// look-ups found no word that paths listed.
int incmin(const char *list, const char *out) {
  if (!fsttool_list_readable(list)) return 1;
  FSOBJECT *fso = txt_incmin_at_l44(list, 0);
  if (fso == nullptr) return 1;
  ALPH_O *bytes = init_alph_o_from_type(ALPH_KIND_CHAR);
  if (bytes == nullptr) {
    rm_fsobject(fso);
    return 1;
  }
  fso->setAlph(fso, 0, bytes);  // the automaton's holding
  return save_and_release(out, fso);
}

int dicnc(const char *list, const char *out, uint32_t block) {
  FILE *in = fsttool_open_list(list);
  if (in == nullptr) return 1;
  ALPH_O *alph = init_default_alph_o(10000);
  if (alph == nullptr) {
    fclose(in);
    return 1;
  }
  add_count_alph_o(alph);  // kept alive across the build's spares
  AT_L44 *aut = dicnc_at_l44(in, block, '/', ',', 0, alph);
  fclose(in);
  rm_alph_o(alph, alph->owner_tag);
  if (aut == nullptr) return 1;
  FSOBJECT *fso = at_l44_to_fsobject(aut);
  return save_and_release(out, fso);
}

bool block_size(const char *text, uint32_t *block) {
  char *end = nullptr;
  unsigned long v = strtoul(text, &end, 10);
  if (*text == 0 || *end != 0 || v == 0 || v > 100000000) return false;
  *block = static_cast<uint32_t>(v);
  return true;
}

// The states reachable from state 0, numbered in the order the walk meets
// them (state 0 first), with their types and transitions; lazy objects are
// reset first and so computed as far as the walk goes.
int expand(const char *in, const char *out) {
  FSOBJECT *fso = fsttool_load(in);
  if (fso->spaceDim(fso) != 1) {
    fprintf(stderr, "ERROR: expand takes a one-band automaton (%s has %u bands)\n", in,
            fso->spaceDim(fso));
    rm_fsobject(fso);
    return 1;
  }
  if (fso->resetXFSO != nullptr) fso->resetXFSO(fso);
  AT_L44 *aut = init_at_l44(fso->nb_states + 1);
  if (aut == nullptr) {
    rm_fsobject(fso);
    return 1;
  }
  set_alph_o_at_l44(aut, fso->getAlph(fso, 0));
  cp_props(aut->prop, fso->props(fso));
  std::unordered_map<uint32_t, uint32_t> number;
  std::vector<uint32_t> queue;
  auto state_of = [&](uint32_t s) {
    auto [at, added] = number.emplace(s, static_cast<uint32_t>(queue.size()));
    if (added) {
      queue.push_back(s);
      add_state_at_l44(aut);
    }
    return at->second;
  };
  void *cursor = fso->getTransX(fso);
  if (fso->nb_states != 0) state_of(0);
  for (size_t i = 0; i < queue.size(); ++i) {
    const uint32_t from = static_cast<uint32_t>(i);
    aut->state[from].type = fso->stateType(fso, queue[i]);
    for (void *c = fso->firstTransX(fso, cursor, queue[i]); c != nullptr;
         c = fso->nextTransX(fso, c)) {
      const uint32_t label = fso->labelX(fso, c, 0);
      const uint32_t to = state_of(fso->arrStateX(fso, c));
      add_tr_at_l44_ordered(aut, from, label, to);
    }
  }
  fso->freeTransX(fso, cursor);
  // The copy shares the source's alphabet, which a mapped source gives back
  // with itself whatever holdings were taken on it: the source goes last.
  const int status = save_and_release(out, at_l44_to_fsobject(aut));
  rm_fsobject(fso);
  return status;
}

}  // namespace

int fsttool_at_l44(int argc, char **argv) {
  std::string op = argv[0];
  if (op == "incmin") {
    if (argc != 3) return -1;
    return incmin(argv[1], argv[2]);
  }
  if (op == "dicnc") {
    uint32_t block = 65536;
    if (argc == 5 && std::strcmp(argv[1], "--block") == 0 && block_size(argv[2], &block))
      return dicnc(argv[3], argv[4], block);
    if (argc == 3) return dicnc(argv[1], argv[2], block);
    return -1;
  }
  if (op == "expand") {
    if (argc != 3) return -1;
    return expand(argv[1], argv[2]);
  }
  return -1;
}
