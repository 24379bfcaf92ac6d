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
//     topo IN OUT       the reachable states renumbered in topological order
//     tree LIST OUT     words, then the in-place AT_L13 minimisation
//     union A B OUT     the union by pairs of states
//     inter A B OUT     the intersection (band 0 against band 0)
//     minus A B OUT     the words of A that B does not accept
//     equiv A B         1 when both accept the same words, else 0
//     lookup IN         for each line of the standard input, the membership
//                       answer (the final type, or 100000000)
//     dyn union|inter A B OUT  the lazy union or intersection (band 0 against
//                       band 0) saved as a lazy object (tools/fsttool_dyn_ops.cpp)
//     dicnum [--format N] [--block N] [--sep C] [--save-ram] LIST OUT
//                       the numbered dictionary of a word list (block builder)
//     convert --layout NAME IN OUT   compiled into a read-only layout
//                       (tools/fsttool_convert.cpp lists the names)
//     number IN OUT     the numbering transducer (TR_L143) of an acyclic AT_L13
//     apply IN BAND SHOW  the transducer applied to each line of the standard
//                       input on band BAND, separator ',', SHOW 1 echoing the line
//     rank IN           for each line of the standard input, the sum of the
//                       outputs along its path (a word's rank), or 100000000
//     compose A B OUT   A then B
//     reverse IN OUT    the automaton of the reversed words
//     image IN OUT      the memory image of a compact automaton, built in a
//                       buffer and written to OUT (mapped back by image:OUT)
// Every automaton argument (IN, A, B) may be image:PATH, an image file
// mapped in place of a typed file (tools/fsttool_input.h).
//     hf-encode FILE    FILE.hf: the file in a Huffman code over its bytes
//     hf-decode FILE.hf the file back (FILE.hf without its suffix)
//     codecost FILE     the average bits per value of each integer code for
//                       the numbers of FILE (one a line)
//     unzip IN OUT      the AT_L13 a MUL_HF made from one gives back
//     incmin LIST OUT   the minimal AT_L44 of a sorted "WORD,VALUE" list
//     dicnc [--block N] LIST OUT  the AT_L44 dictionary of a word list, built
//                       in blocks of N lines (tools/fsttool_at_l44.cpp)
//     dyn det [--reset R] [--bound N] [--access A] IN OUT  the lazy
//                       determinisation of IN saved to OUT (tools/fsttool_dyn.cpp)
//
// Automata are read by the generic loader and written in the typed file
// form. Text goes to the standard output. Errors print their message and
// end the process with status 1 (the engine's default error hook).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fsttool_at_l44.h"
#include "fsttool_convert.h"
#include "fsttool_dicnum.h"
#include "fsttool_files.h"
#include "fsttool_input.h"
#include "fsttool_output.h"
#include "fsttool_dyn.h"

#include "foundation/d_string.h"
#include "foundation/global_options.h"
#include "foundation/hooks.h"
#include "fst/det_fsobject.h"
#include "fst/edit_fso.h"
#include "fst/fso_checks.h"
#include "fst/gmnm_fso.h"
#include "fst/npath_fso.h"
#include "fst/fso_display.h"
#include "fst/fso_io.h"
#include "fst/fso_from_model.h"
#include "fst/fsobject.h"
#include "fst/inter_match_fso.h"
#include "fst/isin_fso.h"
#include "fst/product_tests_fso.h"
#include "fst/topo_sort_fso.h"
#include "fst/union_fso.h"
#include "fst/layouts/at_l13_min.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/prune_fso.h"
#include "fst/apply_trans_fso.h"
#include "fst/fso_image.h"
#include "fst/reverse_fso.h"
#include "fst/transduce_fso.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_fso.h"
#include "fst/layouts/codes/code_selection.h"
#include "fst/layouts/codes/hf_ascii.h"
#include "fst/layouts/mul_hf.h"
#include <vector>

#include "fsttool_strdic.h"
#include "fsttool_dyn_ops.h"

namespace {

int usage() {
  fputs(
      "usage: fsttool words LIST OUT | fsif IN | display IN MODE | prune IN OUT | stats IN\n"
      "       | det IN OUT | rmeps IN OUT | min IN OUT | paths IN | topo IN OUT\n"
      "       | tree LIST OUT | union A B OUT | inter A B OUT | minus A B OUT | equiv A B\n"
      "       | lookup IN | number IN OUT | apply IN BAND SHOW | rank IN | compose A B OUT\n"
      "       | reverse IN OUT | image IN OUT   (IN may be image:PATH)\n"
      "       | hf-encode FILE | hf-decode FILE.hf | codecost FILE | unzip IN OUT\n"
      "       | convert --layout NAME IN OUT\n"
      "       | dyn union|inter A B OUT\n"
      "       | dicnum [--format N] [--block N] [--sep C] [--save-ram] LIST OUT\n"
      "       | strdic LIST OUT | strdic-lookup [-r] DIC\n"
      "       | incmin LIST OUT | dicnc [--block N] LIST OUT\n"
      "       | dyn det [--reset 1|2|3] [--bound N] [--access 0|1|auto] IN OUT\n"
      "       | expand IN OUT\n",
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

// Every command reads its automata through the one routine.
FSOBJECT *load(const char *path) { return fsttool_load(path); }

void save(const char *path, FSOBJECT *fso) {
  if (!fsttool_save_fso(path, fso)) exit(1);
}

// The tree of the list's words; null after a message.
AT_L13 *build_words(const char *list) {
  FILE *in = fsttool_open_list(list);
  if (in == nullptr) return nullptr;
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
        return nullptr;
      }
    }
    if (!add_path_tree_len_atl13(aut, 0, line->buffer, static_cast<uint32_t>(length), type))
      return nullptr;
  }
  free_d_string(line);
  fclose(in);
  return aut;
}

// Saves the list's tree, minimised in place when asked.
int words(const char *list, const char *out, bool minimise) {
  AT_L13 *aut = build_words(list);
  if (aut == nullptr) return 1;
  if (minimise) gmnm_atl13(aut, 1, nullptr, nullptr);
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

// The object itself when it can be changed in place, else an editable copy
// of it (a read-only layout's), which the caller releases.
FSOBJECT *editable(FSOBJECT *fso) {
  if (is_editable_fso(fso)) return fso;
  FSOBJECT *copy = init_fso_from_fso_model(fso, 1);
  if (copy != nullptr) cp_fso(copy, fso);
  return copy;
}

FSOBJECT *det_op(FSOBJECT *fso) { return det_fsobject(nullptr, fso, 1); }
FSOBJECT *rmeps_op(FSOBJECT *fso) {
  FSOBJECT *work = editable(fso);
  if (work != nullptr) supp_epsi_fsobject(work, nullptr);
  return work;
}

// States that reach no final state would keep their predecessors apart.
FSOBJECT *min_op(FSOBJECT *fso) {
  FSOBJECT *work = is_editable_fso(fso) ? prune_fso(fso, 1) : prune_fso(fso, 0);
  if (work == nullptr) return nullptr;
  FSOBJECT *min = gmnm_standard_fsobject(work);
  if (work != fso) rm_fsobject(work);
  return min;
}

FSOBJECT *topo_op(FSOBJECT *fso) {
  uint8_t acyclic = 0;
  return reorder_topo_sort_fso(nullptr, fso, &acyclic);
}

// Loads A and B, makes the new object from both, saves it to OUT.
int binary(const char *a_path, const char *b_path, const char *out,
           FSOBJECT *(*make)(FSOBJECT *, FSOBJECT *)) {
  FSOBJECT *a = load(a_path);
  FSOBJECT *b = load(b_path);
  FSOBJECT *made = make(a, b);
  if (made != nullptr) {
    save(out, made);
    rm_fsobject(made);
  }
  rm_fsobject(a);
  rm_fsobject(b);
  return made != nullptr ? 0 : 1;
}

// The difference needs a deterministic B without epsilons and an A
// without epsilons.
FSOBJECT *minus_op(FSOBJECT *a, FSOBJECT *b) {
  FSOBJECT *ea = editable(a);
  if (ea == nullptr) return nullptr;
  supp_epsi_fsobject(ea, nullptr);
  FSOBJECT *db = det_fsobject(nullptr, b, 1);
  FSOBJECT *result = init_fso_from_fso_model(ea, 1);
  if (db == nullptr || result == nullptr) return nullptr;
  minus_fso(result, ea, db, 0, 0);
  rm_fsobject(db);
  if (ea != a) rm_fsobject(ea);
  return result;
}

// Two acceptors leave no band once A's last is matched against B's first:
// the composition needs a transducer on one side.
FSOBJECT *compose_op(FSOBJECT *a, FSOBJECT *b) {
  if (a->spaceDim(a) + b->spaceDim(b) < 3) {
    fputs("ERROR: compose needs a transducer: A and B are both one-band automata\n", stderr);
    return nullptr;
  }
  return compose_fso(a, b);
}

int equiv(const char *a_path, const char *b_path) {
  FSOBJECT *a = load(a_path);
  FSOBJECT *b = load(b_path);
  printf("%d\n", are_strongly_equivalent(a, b));
  rm_fsobject(a);
  rm_fsobject(b);
  return 0;
}

int lookup(const char *path) {
  FSOBJECT *fso = load(path);
  d_string *line = init_d_string(256);
  while (d_string_fgets(line, stdin)) {
    if (line->length == 0 && feof(stdin)) break;  // the read that met the end
    printf("%u\n", isin_fso(line->buffer, fso, '|', '|', nullptr));
  }
  free_d_string(line);
  rm_fsobject(fso);
  return 0;
}

// The numbering transducer of an acyclic AT_L13 (its props say whether it
// is; a minimised word list is).
int number(const char *in, const char *out) {
  FSOBJECT *fso = load(in);
  if (fso->type != FSO_TYPE_AT_L13) {
    fprintf(stderr, "ERROR: %s: not an AT_L13\n", in);
    rm_fsobject(fso);
    return 1;
  }
  TR_L143 *tr = init_tr_l143(fso->nb_states + 1);
  if (tr == nullptr || !order_atl13_trl143(tr, static_cast<const AT_L13 *>(fso->fso_object)))
    return 1;
  FSOBJECT *made = tr_l143_to_fsobject(tr);
  save(out, made);
  rm_fsobject(made);
  rm_fsobject(fso);
  return 0;
}

int apply(const char *path, const char *band_text, const char *show_text) {
  int32_t band = 0, show = 0;
  if (!whole_number(band_text, &band) || !whole_number(show_text, &show) || band < 0)
    return usage();
  FSOBJECT *fso = load(path);
  apply_trans_file_fso(stdout, stdin, fso, static_cast<uint32_t>(band), ',', show);
  rm_fsobject(fso);
  return 0;
}

int rank(const char *path) {
  FSOBJECT *fso = load(path);
  d_string *line = init_d_string(256);
  while (d_string_fgets(line, stdin)) {
    if (line->length == 0 && feof(stdin)) break;  // the read that met the end
    printf("%u\n", transduce_string_to_long_fso(line->buffer, ',', fso, 0, 1));
  }
  free_d_string(line);
  rm_fsobject(fso);
  return 0;
}

// The image is built where it lies in memory (its stored positions are
// addresses in the buffer); mapping the file relocates it by the distance
// to where it is mapped.
int image(const char *in, const char *out) {
  FSOBJECT *fso = load(in);
  if (fso->memFSO == nullptr || fso->serializeFSO == nullptr) {
    fprintf(stderr, "ERROR: %s: this layout (type %u) has no memory image\n", in, fso->type);
    rm_fsobject(fso);
    return 1;
  }
  // The layout's image slot writes the record's image first, then its own.
  const uint64_t total = fso->memFSO(fso);
  auto *buffer = static_cast<unsigned char *>(aligned_alloc(8, (total + 7) / 8 * 8));
  if (buffer == nullptr) return 1;
  memset(buffer, 0, total);
  if (fso->serializeFSO(fso, buffer) != total) {
    fprintf(stderr, "ERROR: %s: the image could not be built\n", in);
    free(buffer);
    rm_fsobject(fso);
    return 1;
  }
  const bool written = kx_write_file_with(out, [buffer, total](FILE *stream) {
    return fwrite(buffer, 1, total, stream) == total;
  }) != 0;
  free(buffer);
  rm_fsobject(fso);
  if (!written) {
    fprintf(stderr, "ERROR: %s: cannot write the image\n", out);
    return 1;
  }
  return 0;
}

// ------------------------------------------------------------ codes and MUL_HF

int codecost(const char *path) {
  FILE *in = fopen(path, "rb");
  if (in == nullptr) {
    fprintf(stderr, "ERROR: %s: cannot open file\n", path);
    return 1;
  }
  std::vector<int32_t> values;
  long v = 0;
  while (fscanf(in, "%ld", &v) == 1) values.push_back(static_cast<int32_t>(v));
  fclose(in);
  display_cost_num(stdout, values.data(), static_cast<uint32_t>(values.size()));
  return 0;
}

int unzip(const char *in, const char *out) {
  FSOBJECT *fso = load(in);
  if (fso->type != FSO_TYPE_MUL_HF) {
    fprintf(stderr, "ERROR: %s: not a MUL_HF automaton\n", in);
    rm_fsobject(fso);
    return 1;
  }
  int32_t type = 0;
  AT_L13 *aut = unzip_mul_hf(static_cast<MUL_HF *>(fso->fso_object), &type);
  rm_fsobject(fso);
  if (aut == nullptr) return 1;
  FSOBJECT *result = at_l13_to_fsobject(aut);
  save(out, result);
  rm_fsobject(result);
  return 0;
}

// The codes and MUL_HF commands; -1 when op is none of them.
int codes_command(const std::string &op, int argc, char **argv) {
  if (op == "hf-encode" && argc == 3) {
    f_encode_hf_ascii(argv[2]);
    return 0;
  }
  if (op == "hf-decode" && argc == 3) {
    f_decode_hf_ascii(argv[2]);
    return 0;
  }
  if (op == "codecost" && argc == 3) return codecost(argv[2]);
  if (op == "unzip" && argc == 4) return unzip(argv[2], argv[3]);
  return -1;
}

}  // namespace

int main(int argc, char **argv) {
  prarg(&argc, &argv);
  if (argc < 2) return usage();
  std::string op = argv[1];
  if (op == "words" && argc == 4) return words(argv[2], argv[3], false);
  if (op == "tree" && argc == 4) return words(argv[2], argv[3], true);
  if (op == "topo" && argc == 4) return transform(argv[2], argv[3], topo_op);
  if (op == "union" && argc == 5) return binary(argv[2], argv[3], argv[4], union_fso);
  if (op == "inter" && argc == 5) return binary(argv[2], argv[3], argv[4], inter_acceptors_fso);
  if (op == "minus" && argc == 5) return binary(argv[2], argv[3], argv[4], minus_op);
  if (op == "equiv" && argc == 4) return equiv(argv[2], argv[3]);
  if (op == "lookup" && argc == 3) return lookup(argv[2]);
  if (op == "convert") return fsttool_convert(argc - 2, argv + 2);
  if (op == "dyn" && argc == 6)
    if (int done = fsttool_dyn_ops(argv[2], argv[3], argv[4], argv[5]); done >= 0) return done;
  if (op == "dicnum") return fsttool_dicnum(argc - 2, argv + 2);
  if (op == "strdic" || op == "strdic-lookup") return fsttool_strdic(op, argc - 2, argv + 2);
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
  if (op == "number" && argc == 4) return number(argv[2], argv[3]);
  if (op == "apply" && argc == 5) return apply(argv[2], argv[3], argv[4]);
  if (op == "rank" && argc == 3) return rank(argv[2]);
  if (op == "compose" && argc == 5) return binary(argv[2], argv[3], argv[4], compose_op);
  if (op == "reverse" && argc == 4) return transform(argv[2], argv[3], reverse_fso);
  if (op == "image" && argc == 4) return image(argv[2], argv[3]);
  if (int done = codes_command(op, argc, argv); done >= 0) return done;
  if (int done = fsttool_at_l44(argc - 1, argv + 1); done >= 0) return done;
  if (op == "dyn")
    if (int done = fsttool_dyn(argc - 2, argv + 2); done >= 0) return done;
  return usage();
}
