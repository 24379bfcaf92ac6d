// fsttool: the finite-state kernel from the command line.
//
//   fsttool [global options] OP ARGS
//     words LIST OUT    an AT_L13 of the list's non-empty lines (type 5, or the
//                       number after a tab), saved to OUT
//     fsif IN           the FSIF text of an automaton
//     display IN MODE   the display of an automaton in a mode (0 to 4, 10 to 14)
//     prune IN OUT      a pruned copy of an automaton, saved to OUT
//     stats IN          type, states, transitions, deterministic, tree
//     det IN OUT        a deterministic copy (epsilon transitions removed first)
//     rmeps IN OUT      the automaton without its epsilon transitions
//     min IN OUT        pruned in place, then the standard minimisation
//     paths IN          every path from state 0, one line each
//
// Automata are read by the generic loader and written in the typed file
// form. Text goes to the standard output. Errors print their message and
// end the process with status 1 (the engine's default error hook).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "foundation/global_options.h"
#include "foundation/hooks.h"
#include "fst/det_fsobject.h"
#include "fst/fso_checks.h"
#include "fst/gmnm_fso.h"
#include "fst/npath_fso.h"
#include "fst/fso_display.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/prune_fso.h"

namespace {

int usage() {
  fputs(
      "usage: fsttool words LIST OUT | fsif IN | display IN MODE | prune IN OUT | stats IN\n"
      "       | det IN OUT | rmeps IN OUT | min IN OUT | paths IN\n",
      stderr);
  return 1;
}

// A number given in full (an optional sign and decimal digits), else false.
bool whole_number(const char *text, int32_t *value) {
  if (*text == 0) return false;
  char *end = nullptr;
  long v = strtol(text, &end, 10);
  if (*end != 0 || v < INT32_MIN || v > INT32_MAX) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

FSOBJECT *load(const char *path) {
  FSOBJECT *fso = load_fsobject(path);
  if (fso == nullptr) exit(1);  // the loader has reported
  return fso;
}

void save(const char *path, FSOBJECT *fso) {
  if (!save_fso(path, fso)) exit(1);
}

int words(const char *list, const char *out) {
  FILE *in = fopen(list, "rb");
  if (in == nullptr) {
    fprintf(stderr, "ERROR: %s: cannot open file\n", list);
    return 1;
  }
  AT_L13 *aut = init_at_l13(1000);
  add_state_atl13(aut);
  d_string *line = init_d_string(256);
  while (d_string_fgets(line, in)) {
    if (line->length == 0) continue;
    int32_t type = AT_L13_FINAL;
    uint64_t length = line->length;
    if (const char *tab = static_cast<const char *>(memchr(line->buffer, '\t', line->length))) {
      length = static_cast<uint64_t>(tab - line->buffer);
      if (!whole_number(tab + 1, &type)) {
        fprintf(stderr, "ERROR: %s: bad type after the tab in \"%s\"\n", list, line->buffer);
        return 1;
      }
    }
    if (!add_path_tree_len_atl13(aut, 0, line->buffer, static_cast<uint32_t>(length), type))
      return 1;
  }
  free_d_string(line);
  fclose(in);
  FSOBJECT *fso = at_l13_to_fsobject(aut);
  save(out, fso);
  rm_fsobject(fso);
  return 0;
}

int stats(const char *path) {
  FSOBJECT *fso = load(path);
  uint32_t state = 0;
  printf("type %u\nstates %u\ntransitions %u\ndeterministic %d\ntree %d\n", fso->type,
         fso->nb_states, fso->nb_transitions, is_det_fso(fso, &state), is_tree_fso(fso));
  rm_fsobject(fso);
  return 0;
}

// Loads IN, makes the new object, saves it to OUT.
int transform(const char *in, const char *out, FSOBJECT *(*make)(FSOBJECT *)) {
  FSOBJECT *fso = load(in);
  FSOBJECT *made = make(fso);
  if (made == nullptr) return 1;
  save(out, made);
  if (made != fso) rm_fsobject(made);
  rm_fsobject(fso);
  return 0;
}

FSOBJECT *det_op(FSOBJECT *fso) { return det_fsobject(nullptr, fso, 1); }
FSOBJECT *rmeps_op(FSOBJECT *fso) {
  supp_epsi_fsobject(fso, nullptr);
  return fso;
}

// States that reach no final state would keep their predecessors apart.
FSOBJECT *min_op(FSOBJECT *fso) {
  prune_fso(fso, 1);
  return gmnm_standard_fsobject(fso);
}

}  // namespace

int main(int argc, char **argv) {
  prarg(&argc, &argv);
  if (argc < 2) return usage();
  std::string op = argv[1];
  if (op == "words" && argc == 4) return words(argv[2], argv[3]);
  if (op == "fsif" && argc == 3) {
    FSOBJECT *fso = load(argv[2]);
    write_fsif_fso(stdout, fso);
    rm_fsobject(fso);
    return 0;
  }
  if (op == "display" && argc == 4) {
    int32_t mode = 0;
    if (!whole_number(argv[3], &mode)) return usage();
    FSOBJECT *fso = load(argv[2]);
    display_fso(stdout, fso, mode);
    rm_fsobject(fso);
    return 0;
  }
  if (op == "prune" && argc == 4) {
    FSOBJECT *fso = load(argv[2]);
    FSOBJECT *pruned = prune_fso(fso, 0);
    if (pruned == nullptr) return 1;
    save(argv[3], pruned);
    rm_fsobject(pruned);
    rm_fsobject(fso);
    return 0;
  }
  if (op == "stats" && argc == 3) return stats(argv[2]);
  if (op == "det" && argc == 4) return transform(argv[2], argv[3], det_op);
  if (op == "rmeps" && argc == 4) return transform(argv[2], argv[3], rmeps_op);
  if (op == "paths" && argc == 3) {
    FSOBJECT *fso = load(argv[2]);
    lst_paths_fso(stdout, fso);
    rm_fsobject(fso);
    return 0;
  }
  if (op == "min" && argc == 4) return transform(argv[2], argv[3], min_op);
  return usage();
}
