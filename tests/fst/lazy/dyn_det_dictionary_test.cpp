// The lazy determinisation over a real automaton: the reversed Debian
// wamerican dictionary, walked in full through either expansion and then
// minimised, is OpenFst's `fstreverse | fstrmepsilon | fstdeterminize |
// fstminimize` of the same dictionary: the same numbers of states and
// transitions, and the same language.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "fst/fsobject.h"
#include "fst/gmnm_fso.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/at_l13_min.h"
#include "fst/lazy/dyn_det_fso.h"
#include "fst/prune_fso.h"
#include "fst/reverse_fso.h"
#include "fst/support/openfst.h"

namespace {

const char *const kList = "/usr/share/dict/american-english";

// The minimal automaton of the list's non-empty lines, without useless states.
FSOBJECT *dictionary() {
  std::ifstream in(kList);
  AT_L13 *aut = init_at_l13(1000);
  add_state_atl13(aut);
  for (std::string line; std::getline(in, line);)
    if (!line.empty())
      add_path_tree_len_atl13(aut, 0, line.data(), static_cast<uint32_t>(line.size()), 5);
  gmnm_atl13(aut, 1, nullptr, nullptr);
  FSOBJECT *whole = at_l13_to_fsobject(aut);
  FSOBJECT *trimmed = prune_fso(whole, 0);
  rm_fsobject(whole);
  return trimmed;
}

// Every state the lazy object reaches from state 0, copied into an AT_L13.
FSOBJECT *walked(FSOBJECT *lazy) {
  FSOBJECT *out = at_l13_to_fsobject(init_at_l13(1000));
  uint32_t known = 1;
  out->addState(out);
  void *c = lazy->getTransX(lazy);
  uint32_t label = 0;
  for (uint32_t s = 0; s < known; ++s) {
    if (int32_t type = lazy->stateType(lazy, s); type != 0) out->setStateType(out, s, type);
    for (void *p = lazy->firstTransX(lazy, c, s); p != nullptr; p = lazy->nextTransX(lazy, p)) {
      const uint32_t to = lazy->arrStateX(lazy, p);
      while (known <= to) {
        out->addState(out);
        ++known;
      }
      lazy->labelsX(lazy, &label, p);
      out->addTrans(out, s, &label, to);
    }
  }
  lazy->freeTransX(lazy, c);
  return out;
}

std::string slurp(const std::string &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TEST(DynDetDictionary, ReversedWordListIsOpenFstsMinimalAutomaton) {
  ASSERT_EQ(access(kList, R_OK), 0) << "wamerican is not installed";
  ASSERT_TRUE(fst_test::have_openfst() && access("/usr/bin/fstreverse", X_OK) == 0)
      << "OpenFst's tools (libfst-tools) are not installed";
  FSOBJECT *dict = dictionary();
  fst_test::scratch_dir scratch;
  scratch.write("dict.txt", fst_test::openfst_text(dict));
  FSOBJECT *reversed = reverse_fso(dict);
  ASSERT_NE(reversed, nullptr);
  std::string ours[2];
  ++reversed->ref_count;  // the test's own holding, given back last
  for (int32_t access : {0, 1}) {
    FSOBJECT *lazy =
        dyn_det_with_reset_type_fso(nullptr, reversed, DYN_RESET_NORESET, 0, access, nullptr);
    FSOBJECT *full = walked(lazy);
    rm_fsobject(lazy);
    FSOBJECT *minimal = gmnm_standard_fsobject(full);
    ours[access] = std::to_string(minimal->nb_states) + " " + std::to_string(minimal->nb_transitions);
    scratch.write("ours" + std::to_string(access) + ".txt", fst_test::openfst_text(minimal));
    rm_fsobject(minimal);
    rm_fsobject(full);
  }
  rm_fsobject(reversed);
  rm_fsobject(dict);
  EXPECT_EQ(ours[0], ours[1]);
  const std::string script =
      "cd " + scratch.path() +
      " && fstcompile --acceptor dict.txt | fstreverse | fstrmepsilon | fstdeterminize | "
      "fstminimize > ref.fst && fstinfo ref.fst | awk '/# of states/ {s=$4} /# of arcs/ {a=$4} "
      "END {print s, a}' > counts && "
      "for i in 0 1; do fstcompile --acceptor ours$i.txt > ours$i.fst && "
      "fstequivalent ours$i.fst ref.fst && echo same$i >> equal; done";
  ASSERT_EQ(system(script.c_str()), 0);
  std::string counts = slurp(scratch.file("counts"));
  EXPECT_EQ(ours[0] + "\n", counts);
  EXPECT_EQ(slurp(scratch.file("equal")), "same0\nsame1\n");
}
