// Sequentialisation and the sequential test: outputs emitted as early as
// their common prefix allows, pending outputs as final outputs (P per
// band), default transitions, sources without a sequential form, and the
// lower-cased wamerican words mapped to their spellings.
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/d_string.h"
#include "foundation/heaps.h"
#include "fst/alp_ascii.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/layouts/mul_l4.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_fso.h"
#include "fst/props.h"
#include "fst/sequ_fso.h"
#include "fst/support/dir_samples.h"
#include "fst/support/test_util.h"
#include "support/recording_hook.h"

namespace {

// A two-band CHAR transducer (a MUL_L4) from "FROM IN OUT TO" items such as
// "0ax1" (states one digit each) and its final states (type 5).
FSOBJECT *transducer(const std::string &items, std::initializer_list<uint32_t> finals) {
  FSOBJECT *fso = init_shape_mul_l4(10, 2, nullptr);
  fso->setAlph(fso, 0, get_alp_ascii_alph_o(0));
  fso->setAlph(fso, 1, get_alp_ascii_alph_o(0));
  size_t at = 0;
  while (at < items.size()) {
    if (items[at] == ' ') {
      ++at;
      continue;
    }
    uint32_t from = static_cast<uint32_t>(items[at] - '0');
    uint32_t labels[2] = {static_cast<unsigned char>(items[at + 1]),
                          static_cast<unsigned char>(items[at + 2])};
    uint32_t to = static_cast<uint32_t>(items[at + 3] - '0');
    while (fso->nb_states <= std::max(from, to)) fso->addState(fso);
    fso->addTrans(fso, from, labels, to);
    at += 4;
  }
  for (uint32_t f : finals) fso->setStateType(fso, f, 5);
  return fso;
}

std::string text(FSOBJECT *fso, uint32_t band, uint32_t label) {
  ALPH_O *alph = fso->getAlph(fso, band);
  d_string *t = init_d_string(16);
  alph->getDString(alph, t, label);
  std::string out = t->buffer != nullptr ? t->buffer : "";
  free_d_string(t);
  return out;
}

std::set<std::string> rho_texts(FSOBJECT *fso, uint32_t state, uint32_t band) {
  std::set<std::string> out;
  uint32_t v = 0;
  for (uint32_t c = fso->firstRho(fso, &v, state, band); c != FSO_ABSENT;
       c = fso->nextRho(fso, &v, c))
    out.insert(text(fso, band, v));
  return out;
}

// What a sequential result emits for the input word on band 0 (band 1 the
// output): the outputs along the path, each completed by every final output
// of the last state (or alone when it has none); empty when the word is not
// accepted.
std::set<std::string> outputs_of(FSOBJECT *r, const std::string &word, uint32_t *last = nullptr) {
  void *c = r->getTransX(r);
  uint32_t s = 0;
  std::string emitted;
  bool ok = true;
  for (unsigned char ch : word) {
    if (r->firstTransLetX(r, c, s, ch, 0) == nullptr) {
      ok = false;
      break;
    }
    emitted += text(r, 1, r->labelX(r, c, 1));
    s = r->arrStateX(r, c);
  }
  r->freeTransX(r, c);
  std::set<std::string> out;
  if (!ok || r->stateType(r, s) == 0) return out;
  if (last != nullptr) *last = s;
  std::set<std::string> finals = rho_texts(r, s, 1);
  if (finals.empty()) out.insert(emitted);
  for (const std::string &f : finals) out.insert(emitted + f);
  return out;
}

}  // namespace

TEST(Sequentialisation, TwoOutputsOfOneInputBecomeTwoFinalOutputs) {
  FSOBJECT *s = transducer("0ax1 0ay2", {1, 2});
  FSOBJECT *r = sequ_fso(s, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->type, FSO_TYPE_MUL_L4);
  EXPECT_EQ(r->getAlph(r, 1)->kind, ALPH_KIND_STRING);
  ASSERT_EQ(r->nb_states, 2u);
  EXPECT_EQ(r->nb_transitions, 1u);
  uint32_t last = 0;
  EXPECT_EQ(outputs_of(r, "a", &last), (std::set<std::string>{"x", "y"}));
  void *c = r->getTransX(r);
  ASSERT_NE(r->firstTransX(r, c, 0), nullptr);
  EXPECT_EQ(text(r, 1, r->labelX(r, c, 1)), "");  // nothing can be emitted on a
  r->freeTransX(r, c);
  props *p = r->props(r);
  EXPECT_EQ(p->p[1], 2);
  EXPECT_EQ(p->subsequential[0], PROP_TRUE);
  EXPECT_EQ(p->det, PROP_TRUE);
  EXPECT_EQ(p->minimal, PROP_FALSE);
  rm_fsobject(r);
  rm_fsobject(s);
}

TEST(Sequentialisation, AByteTransducerBecomesAMultiBandObject) {
  TR_L143 *tr = init_tr_l143(4);
  for (int k = 0; k < 4; ++k) add_state_tr_l143(tr);
  add_tr_trl143_ordered(tr, 0, 'a', 'x', 1);
  add_tr_trl143_ordered(tr, 1, 'b', 'y', 2);
  add_tr_trl143_ordered(tr, 0, 'a', 'x', 3);
  add_tr_trl143_ordered(tr, 3, 'b', 'z', 2);
  tr->state[2].type = 5;
  FSOBJECT *s = tr_l143_to_fsobject(tr);
  FSOBJECT *r = sequ_fso(s, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->type, FSO_TYPE_MUL_L4);
  EXPECT_EQ(outputs_of(r, "ab"), (std::set<std::string>{"xy", "xz"}));
  EXPECT_EQ(r->props(r)->p[1], 2);
  rm_fsobject(r);
  rm_fsobject(s);
}

TEST(Sequentialisation, TheCommonPrefixIsEmittedOnTheFirstLetter) {
  FSOBJECT *s = transducer("0ax1 1by2 0ax3 3cz4", {2, 4});
  FSOBJECT *r = sequ_fso(s, 0);
  ASSERT_NE(r, nullptr);
  void *c = r->getTransX(r);
  ASSERT_NE(r->firstTransLetX(r, c, 0, 'a', 0), nullptr);
  EXPECT_EQ(text(r, 1, r->labelX(r, c, 1)), "x");
  uint32_t after_a = r->arrStateX(r, c);
  ASSERT_NE(r->firstTransLetX(r, c, after_a, 'b', 0), nullptr);
  EXPECT_EQ(text(r, 1, r->labelX(r, c, 1)), "y");
  ASSERT_NE(r->firstTransLetX(r, c, after_a, 'c', 0), nullptr);
  EXPECT_EQ(text(r, 1, r->labelX(r, c, 1)), "z");
  r->freeTransX(r, c);
  EXPECT_EQ(outputs_of(r, "ab"), std::set<std::string>{"xy"});
  EXPECT_EQ(outputs_of(r, "ac"), std::set<std::string>{"xz"});
  EXPECT_TRUE(outputs_of(r, "a").empty());
  EXPECT_EQ(r->props(r)->p[1], 0);  // no output is left for the end
  rm_fsobject(r);
  rm_fsobject(s);
}

TEST(Sequentialisation, ADeterministicSourceKeepsItsPathsAndOutputs) {
  FSOBJECT *s = transducer("0ax1 1bx2 0by3 3a-0", {2, 3});
  FSOBJECT *r = sequ_fso(s, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->nb_states, s->nb_states);
  EXPECT_EQ(r->nb_transitions, s->nb_transitions);
  EXPECT_EQ(outputs_of(r, "ab"), std::set<std::string>{"xx"});
  EXPECT_EQ(outputs_of(r, "b"), std::set<std::string>{"y"});
  EXPECT_EQ(outputs_of(r, "baab"), std::set<std::string>{"y-xx"});
  rm_fsobject(r);
  rm_fsobject(s);
}

TEST(Sequentialisation, DefaultTransitionsStandInForMissingLetters) {
  // From the subset after a, b is met at the first tuple; the second tuple
  // has no b and answers with its default transition.
  FSOBJECT *s = transducer("0ax1 0ay2 1bp3 2?q4", {3, 4});
  props *sp = s->props(s);
  sp->default_band = 0;
  sp->defaults[0] = '?';
  FSOBJECT *r = init_shape_mul_l4(10, 2, nullptr);
  r->setAlph(r, 0, s->getAlph(s, 0));
  ALPH_O *star = s->getAlph(s, 1)->getStar(s->getAlph(s, 1));
  r->setAlph(r, 1, star);
  long_heap *wrong = init_long_heap(10, 3);
  {
    RecordingHooks hooks;
    EXPECT_EQ(sequ_fso_buff(r, s, 0, nullptr, nullptr, nullptr, wrong), 0);
    EXPECT_TRUE(hooks.saw("The buffer <lh> should be of dimension 2 (not 3)\n"));
  }
  free_long_heap(wrong);
  ASSERT_EQ(sequ_fso_buff(r, s, 0, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(outputs_of(r, "ab"), (std::set<std::string>{"xp", "yq"}));
  EXPECT_EQ(outputs_of(r, "a?"), std::set<std::string>{"yq"});
  EXPECT_EQ(r->props(r)->det, PROP_FALSE);
  EXPECT_EQ(r->props(r)->subsequential[0], PROP_TRUE);
  EXPECT_EQ(r->props(r)->p[1], 2);
  rm_fsobject(r);
  rm_fsobject(s);
}

TEST(Sequentialisation, ResiduesThatKeepGrowingStopWithAnError) {
  // a+ to x+ beside a+ to y+: the pending outputs drift apart for ever.
  FSOBJECT *s = transducer("0ax1 1ax1 0ay2 2ay2", {1, 2});
  RecordingHooks hooks;
  EXPECT_EQ(sequ_fso(s, 0), nullptr);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].text.find("Sequentialisation does not end"), 0u);
  rm_fsobject(s);
  // Loops whose outputs stay one letter apart are fine; the shorter output
  // ends with nothing pending, still a final output beside the longer one.
  FSOBJECT *t = transducer("0ax1 1by2 2by2 0a03 3bx4 4by4", {2, 4});
  FSOBJECT *r = sequ_fso(t, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(outputs_of(r, "abbb"), (std::set<std::string>{"xyyy", "xyy"}));
  EXPECT_EQ(outputs_of(r, "ab"), (std::set<std::string>{"xy", "x"}));
  EXPECT_EQ(r->props(r)->p[1], 2);
  rm_fsobject(r);
  rm_fsobject(t);
}

TEST(SequentialTest, FindsTwoTransitionsOnOneInputAndPrintsTheVerdict) {
  FSOBJECT *s = transducer("0ax1 0by1 1ax2 1az0", {2});
  EXPECT_EQ(check_sequ_fso(nullptr, s, 1), FSO_ABSENT);
  EXPECT_EQ(check_sequ_fso(nullptr, s, 0), 1u);
  EXPECT_EQ(fst_test::text_of([&](FILE *f) { check_sequ_fso(f, s, 0); }),
            "Transducer is NOT sequential on band 0;\nstate 1 has two transitions with \"a\" as "
            "input.\n");
  EXPECT_EQ(fst_test::text_of([&](FILE *f) { check_sequ_fso(f, s, 1); }),
            "Transducer is sequential on band 1.\n");
  rm_fsobject(s);
}

TEST(SequentialisationOfAWordList, LowerCasedWordsGiveExactlyTheirSpellings) {
  std::vector<std::string> words = fst_test::wamerican_words();
  if (words.empty()) GTEST_SKIP() << "Debian's wamerican word list is not installed";
  // Lower-casing ASCII letters keeps the length: each path pairs a key
  // letter with a spelling letter.
  std::map<std::string, std::set<std::string>> spellings;
  for (const std::string &w : words) {
    std::string key = w;
    for (char &ch : key) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    spellings[key].insert(w);
  }
  size_t most = 0;
  for (const auto &[key, set] : spellings) most = std::max(most, set.size());
  ASSERT_GE(most, 2u);

  FSOBJECT *s = init_shape_mul_l4(static_cast<uint32_t>(words.size() * 4), 2, nullptr);
  s->setAlph(s, 0, get_alp_ascii_alph_o(0));
  s->setAlph(s, 1, get_alp_ascii_alph_o(0));
  s->addState(s);
  std::map<std::tuple<uint32_t, unsigned char, unsigned char>, uint32_t> tree;
  for (const auto &[key, set] : spellings)
    for (const std::string &w : set) {
      uint32_t at = 0;
      for (size_t i = 0; i < w.size(); ++i) {
        auto edge = std::make_tuple(at, static_cast<unsigned char>(key[i]),
                                    static_cast<unsigned char>(w[i]));
        auto found = tree.find(edge);
        if (found == tree.end()) {
          uint32_t to = s->nb_states;
          s->addState(s);
          const uint32_t labels[2] = {std::get<1>(edge), std::get<2>(edge)};
          s->addTrans(s, at, labels, to);
          found = tree.emplace(edge, to).first;
        }
        at = found->second;
      }
      s->setStateType(s, at, 5);
    }
  EXPECT_EQ(check_sequ_fso(nullptr, s, 0), 1u);

  FSOBJECT *r = sequ_fso(s, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(check_sequ_fso(nullptr, r, 0), FSO_ABSENT);
  EXPECT_EQ(r->props(r)->p[1], static_cast<int32_t>(most));
  size_t wrong = 0;
  for (const auto &[key, set] : spellings)
    if (outputs_of(r, key) != set && ++wrong < 5) ADD_FAILURE() << key;
  EXPECT_EQ(wrong, 0u);
  EXPECT_TRUE(outputs_of(r, "qqqzzx").empty());
  rm_fsobject(r);
  rm_fsobject(s);
}
