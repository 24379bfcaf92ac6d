// Expansion of automata named by labels, from files in the resource folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/file_cookies.h"
#include "fst/alph_kinds.h"
#include "fst/edit_fso.h"
#include "fst/fso_from_model.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "grammar/rtn/rtn_expand.h"
#include "grammar/rtn/rtn_fixtures.h"
#include "grammar/treg/treg.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"

namespace {

using words = std::set<std::string>;

// A one-band word automaton: (from, label, to) moves and final states.
FSOBJECT *words_fso(uint32_t states, const std::vector<std::tuple<uint32_t, std::string, uint32_t>> &moves,
                    const std::vector<uint32_t> &finals) {
  AT_L44 *aut = init_at_l44(10);
  set_alph_o_at_l44(aut, init_default_alph_o(10));
  for (uint32_t i = 0; i < states; ++i) add_state_at_l44(aut);
  for (auto &[from, label, to] : moves) add_tr_at_l44_ordered(aut, from, aut->alph->inAddString(aut->alph, label.c_str()), to);
  for (uint32_t f : finals) aut->state[f].type = 5;
  return at_l44_to_fsobject(aut);
}

FSOBJECT *path_fso(const std::vector<std::string> &labels) {
  std::vector<std::tuple<uint32_t, std::string, uint32_t>> moves;
  for (uint32_t i = 0; i < labels.size(); ++i) moves.emplace_back(i, labels[i], i + 1);
  return words_fso(static_cast<uint32_t>(labels.size() + 1), moves, {static_cast<uint32_t>(labels.size())});
}

class Expansion : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = quv_test::scratch_dir("rtn_expand_");
    clear_resource_dirs_treg();
    add_resource_dir_treg(dir_.string().c_str());
  }
  void TearDown() override {
    clear_resource_dirs_treg();
    std::filesystem::remove_all(dir_);
  }
  void save(const std::string &name, FSOBJECT *fso) {
    save_fso((dir_ / (name + ".fso")).string().c_str(), fso);
    rm_fsobject(fso);
  }
  std::filesystem::path dir_;
};

TEST_F(Expansion, NamedAutomataAreSplicedRecursively) {
  save("NP", path_fso({"the", "<N>"}));
  save("N", words_fso(2, {{0, "cat", 1}, {0, "dog", 1}}, {1}));
  FSOBJECT *src = path_fso({"<NP>", "sleeps"});
  FSOBJECT *flat = rtn_files_fso(src, '<', '>', nullptr, "fso");
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(language(flat), (words{"the cat sleeps", "the dog sleeps"}));
  rm_fsobject(flat);
  rm_fsobject(src);
}

TEST_F(Expansion, AWithoutNonTerminalsComesBackAsACopy) {
  FSOBJECT *src = path_fso({"a", "b"});
  FSOBJECT *flat = rtn_files_fso(src, '<', '>', nullptr, "fso");
  EXPECT_EQ(language(flat), (words{"a b"}));
  EXPECT_EQ(flat->props(flat)->det, PROP_UNKNOWN);
  rm_fsobject(flat);
  rm_fsobject(src);
}

TEST_F(Expansion, TwoFinalStatesGiveOneEpsilonMove) {
  save("AB", words_fso(3, {{0, "a", 1}, {1, "b", 2}}, {1, 2}));
  FSOBJECT *src = path_fso({"<AB>"});
  FSOBJECT *flat = rtn_files_fso(src, '<', '>', nullptr, "fso");
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(flat->props(flat)->epsilon_trans, PROP_TRUE);
  EXPECT_EQ(language(flat), (words{"a <E>", "a b"}));
  rm_fsobject(flat);
  rm_fsobject(src);
}

struct SedCase {
  const char *name;
  const char *label;
  words expected;
};

class Substitutions : public Expansion, public testing::WithParamInterface<SedCase> {};

TEST_P(Substitutions, RelabelTheLoadedAutomaton) {
  save("NP", path_fso({"x", "z", "w"}));
  FSOBJECT *src = path_fso({GetParam().label});
  // The keys must be labels of the source's alphabet.
  src->getAlph(src, 0)->inAddString(src->getAlph(src, 0), "x");
  src->getAlph(src, 0)->inAddString(src->getAlph(src, 0), "z");
  FSOBJECT *flat = rtn_files_fso_sed(src, '<', '>', '[', ']', nullptr, "fso");
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(language(flat), GetParam().expected);
  rm_fsobject(flat);
  rm_fsobject(src);
}

INSTANTIATE_TEST_SUITE_P(Labels, Substitutions,
                         testing::Values(SedCase{"Parenthesised", "[NP(x=y)]", {"y z w"}},
                                         SedCase{"Colon", "[NP:x=y]", {"y z w"}},
                                         SedCase{"TwoGroups", "[NP(x=y)(z=v)]", {"y v w"}},
                                         SedCase{"CommaEndsTheList", "[NP(x=y,z=v)]", {"y z w"}},
                                         SedCase{"Plain", "[NP]", {"x z w"}}),
                         [](const testing::TestParamInfo<SedCase> &info) { return std::string(info.param.name); });

TEST(RecursiveLabels, OpenAndCloseAtBothEnds) {
  rtn_files_params p{'<', '>', 0, 0, nullptr, nullptr, nullptr};
  EXPECT_TRUE(is_rec_files("<NP>", &p));
  EXPECT_FALSE(is_rec_files("<NP", &p));
  EXPECT_FALSE(is_rec_files("NP>", &p));
  EXPECT_TRUE(string_is_rec("<NP>x", '<', '>'));
  EXPECT_FALSE(string_is_rec("NP>", '<', '>'));
}

TEST_F(Expansion, ReferencesBackToAnAutomatonBeingExpandedAreRefused) {
  save("A", path_fso({"a", "<B>"}));
  save("B", path_fso({"b", "<A>"}));
  FSOBJECT *src = path_fso({"<A>"});
  RecordingHooks hook;
  EXPECT_EQ(rtn_files_fso(src, '<', '>', nullptr, "fso"), nullptr);
  ASSERT_EQ(hook.count(), 1u);
  EXPECT_EQ(hook.reports()[0].level, 0);
  EXPECT_EQ(hook.reports()[0].text, "Recursive reference to <A>.\n");
  rm_fsobject(src);
}

TEST_F(Expansion, NamesOutsideTheResourceFoldersAreNotOpened) {
  std::filesystem::path outside = quv_test::scratch_dir("rtn_outside_");
  FSOBJECT *x = path_fso({"x"});
  save_fso((outside / "X.fso").string().c_str(), x);
  rm_fsobject(x);
  for (std::string label : {"<../" + outside.filename().string() + "/X>", "<" + (outside / "X").string() + ">"}) {
    FSOBJECT *src = path_fso({label});
    RecordingHooks hook;
    FSOBJECT *flat = rtn_files_fso(src, '<', '>', nullptr, "fso");
    ASSERT_NE(flat, nullptr) << label;
    EXPECT_EQ(language(flat), words{}) << label;
    ASSERT_EQ(hook.count(), 1u) << label;
    EXPECT_NE(hook.reports()[0].text.find("named automaton outside the resource folders"), std::string::npos);
    rm_fsobject(flat);
    rm_fsobject(src);
  }
  std::filesystem::remove_all(outside);
}

TEST_F(Expansion, SubAutomataThatCannotBeSplicedAddNothing) {
  save("NOFINAL", words_fso(2, {{0, "a", 1}}, {}));
  save("STARTFINAL", words_fso(2, {{0, "a", 1}}, {0, 1}));
  for (const char *label : {"<NOFINAL>", "<STARTFINAL>"}) {
    FSOBJECT *src = path_fso({label});
    RecordingHooks hook;
    FSOBJECT *flat = rtn_files_fso(src, '<', '>', nullptr, "fso");
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(language(flat), words{});
    ASSERT_EQ(hook.count(), 1u);
    EXPECT_EQ(hook.reports()[0].level, 1);
    EXPECT_EQ(hook.reports()[0].text.rfind(label, 0), 0u) << hook.reports()[0].text;
    rm_fsobject(flat);
    rm_fsobject(src);
  }
}

// A stream read for an expansion leaves the file-cookie registry as it
// found it: an entry left open would be taken by a later stream that gets
// the same address, whose references then name the old file's objects.
TEST_F(Expansion, ReadFilesLeaveNoOpenEntryInTheCookieRegistry) {
  save("NP", path_fso({"the", "cat"}));
  auto open_entries = [] {
    uint32_t n = 0;
    for (uint32_t i = 0; kx_file_cookies != nullptr && i < kx_file_cookies->nfiles; ++i) n += kx_file_cookies->closed[i] == 0;
    return n;
  };
  const uint32_t before = open_entries();
  FSOBJECT *src = path_fso({"<NP>", "sleeps"});
  FSOBJECT *flat = rtn_files_fso(src, '<', '>', nullptr, "fso");
  EXPECT_EQ(language(flat), (words{"the cat sleeps"}));
  EXPECT_EQ(open_entries(), before);
  rm_fsobject(flat);
  flat = de_recursivize_fso(src, '<', '>');
  EXPECT_EQ(language(flat), (words{"the cat sleeps"}));
  EXPECT_EQ(open_entries(), before);
  rm_fsobject(flat);
  rm_fsobject(src);
}

TEST_F(Expansion, MissingAndForeignFilesAreReported) {
  FILE *f = fopen((dir_ / "BAD.fso").string().c_str(), "wb");
  fputs("not an automaton", f);
  fclose(f);
  struct {
    const char *label;
    const char *message;
  } cases[] = {{"<NONE>", "I can't open NONE.fso."}, {"<BAD>", "Unknown file type in BAD.fso."}};
  for (auto &c : cases) {
    FSOBJECT *src = path_fso({c.label});
    RecordingHooks hook;
    FSOBJECT *flat = rtn_files_fso(src, '<', '>', nullptr, "fso");
    ASSERT_GE(hook.count(), 1u);
    EXPECT_EQ(hook.reports().back().text, c.message);
    if (flat) rm_fsobject(flat);
    rm_fsobject(src);
  }
}

}  // namespace

namespace {

// Two bands: words on band 0, a second band of the given kind.
struct two_band {
  FSOBJECT *fso;
  ALPH_O *words;
  two_band(int32_t kind, ALPH_O *shared_words, ALPH_O *second = nullptr) {
    ALPH_O *alphs[2] = {shared_words, second ? second : init_alph_o_from_type(kind)};
    fso = init_fso_from_model(2, alphs, 1);
    words = fso->getAlph(fso, 0);
  }
  uint32_t w(const char *t) { return words->inAddString(words, t); }
  void move(uint32_t from, uint32_t a, uint32_t b, uint32_t to) {
    while (fso->nb_states <= std::max(from, to)) fso->addState(fso);
    uint32_t l[2] = {a, b};
    fso->addTrans(fso, from, l, to);
  }
  // Every path's label vectors as "a:b ...".
  std::set<std::string> paths() {
    std::set<std::string> out;
    std::vector<std::pair<uint32_t, std::string>> todo = {{0, ""}};
    void *c = fso->getTransX(fso);
    while (!todo.empty()) {
      auto [s, text] = todo.back();
      todo.pop_back();
      if (fso->stateType(fso, s)) out.insert(text);
      std::vector<std::pair<uint32_t, std::string>> next;
      for (void *p = fso->firstTransX(fso, c, s); p; p = fso->nextTransX(fso, c)) {
        uint32_t l[2];
        fso->labelsX(fso, l, c);
        std::string b = fso->getAlph(fso, 1)->kind == ALPH_KIND_INT ? std::to_string(l[1]) : text_of_label(fso->getAlph(fso, 1), l[1]);
        next.emplace_back(fso->arrStateX(fso, c), text + (text.empty() ? "" : " ") + text_of_label(words, l[0]) + ":" + b);
      }
      todo.insert(todo.end(), next.begin(), next.end());
    }
    fso->freeTransX(fso, c);
    return out;
  }
};

struct loader_data {
  FSOBJECT *sub;
};

int32_t angle(const char *text, void *) {
  size_t n = strlen(text);
  return n > 1 && text[0] == '<' && text[n - 1] == '>';
}
FSOBJECT *copy_into(FSOBJECT *buffer, const char *, FSOBJECT *, void *user) {
  FSOBJECT *sub = static_cast<loader_data *>(user)->sub;
  if (buffer == nullptr) {
    FSOBJECT *fresh = init_fso_from_fso_model(sub, 1);
    cp_fso(fresh, sub);
    return fresh;
  }
  cp_fso(buffer, sub);
  return buffer;
}

TEST(OneLevel, TheOutputGoesOnTheFirstTransition) {
  two_band src(ALPH_KIND_STRING, init_default_alph_o(10));
  src.move(0, src.w("<X>"), src.fso->getAlph(src.fso, 1)->inAddString(src.fso->getAlph(src.fso, 1), "x"), 1);
  src.fso->setStateType(src.fso, 1, 5);
  ALPH_O *outputs = src.fso->getAlph(src.fso, 1);
  two_band sub(ALPH_KIND_STRING, src.words, outputs);
  uint32_t e = sub.fso->getAlph(sub.fso, 1)->inAddString(sub.fso->getAlph(sub.fso, 1), "<E>");
  sub.move(0, sub.w("a"), e, 1);
  sub.move(1, sub.w("b"), e, 2);
  sub.move(2, sub.w("c"), e, 3);
  sub.fso->setStateType(sub.fso, 3, 5);
  loader_data data{sub.fso};
  two_band result(ALPH_KIND_STRING, src.words, outputs);
  FSOBJECT *buffer = init_fso_from_fso_model(sub.fso, 1);
  rtn_onelevel_fso_buff(result.fso, src.fso, angle, copy_into, buffer, &data);
  EXPECT_EQ(result.paths(), (std::set<std::string>{"a:x b:<E> c:<E>"}));
  rm_fsobject(buffer);
  rm_fsobject(result.fso);
  rm_fsobject(sub.fso);
  rm_fsobject(src.fso);
}

TEST(OneLevel, SeveralFinalStatesAreRefused) {
  FSOBJECT *src = path_fso({"<X>"});
  FSOBJECT *sub = words_fso(3, {{0, "a", 1}, {1, "b", 2}}, {1, 2});
  loader_data data{sub};
  FSOBJECT *result = init_fso_from_fso_model(src, 1), *buffer = init_fso_from_fso_model(sub, 1);
  RecordingHooks hook;
  rtn_onelevel_fso_buff(result, src, angle, copy_into, buffer, &data);
  ASSERT_EQ(hook.count(), 1u);
  EXPECT_EQ(hook.reports()[0].text, "TODO: insertion of an automatonwith multiple terminal states.");
  EXPECT_EQ(language(result), words{});
  for (FSOBJECT *f : {src, sub, result, buffer}) rm_fsobject(f);
}

TEST(Weights, AnIntBandAddsTheCallsWeight) {
  two_band src(ALPH_KIND_INT, init_default_alph_o(10));
  src.move(0, src.w("<X>"), 2, 1);
  src.fso->setStateType(src.fso, 1, 5);
  two_band sub(ALPH_KIND_INT, src.words);
  sub.move(0, sub.w("a"), 3, 1);
  sub.move(1, sub.w("b"), 4, 2);
  sub.fso->setStateType(sub.fso, 2, 5);
  loader_data data{sub.fso};
  FSOBJECT *flat = rtn_weight_fso(src.fso, angle, copy_into, 0, &data);
  ASSERT_NE(flat, nullptr);
  two_band view(ALPH_KIND_INT, src.words);
  rm_fsobject(view.fso);
  view.fso = flat;
  EXPECT_EQ(view.paths(), (std::set<std::string>{"a:5 b:4"}));
  rm_fsobject(flat);
  rm_fsobject(sub.fso);
  rm_fsobject(src.fso);
}

}  // namespace

namespace {

TEST_F(Expansion, MacrosOfANetworkExpandFromItsFolder) {
  save("DET", words_fso(2, {{0, "the", 1}, {0, "a", 1}}, {1}));
  rtn *net = grammar("*NP = <DET> *N\n*N = cat\n", "*NP");
  apply_macros(net, '<', '>', '[', ']', dir_.string().c_str(), "fso");
  EXPECT_EQ(parses(net, "a cat"), (std::vector<std::string>{"(*NP/a/(*N/cat/*N)/*NP)/"}));
  EXPECT_EQ(parses(net, "the cat").size(), 1u);
  EXPECT_EQ(parses(net, "cat").size(), 0u);
  // The record of the expanded network reads back and parses alike.
  char *data = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&data, &size);
  write_rtn(out, net);
  fclose(out);
  FILE *in = fmemopen(data, size, "r");
  rtn *back = read_rtn(in);
  fclose(in);
  free(data);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(parses(back, "a cat"), parses(net, "a cat"));
  free_rtn(back);
  free_rtn(net);
}

}  // namespace

namespace {

TEST_F(Expansion, OneLevelFromFilesSplicesSingleFinalAutomata) {
  save("NP", path_fso({"the", "<N>"}));
  save("TWO", words_fso(3, {{0, "a", 1}, {1, "b", 2}}, {1, 2}));
  FSOBJECT *src = path_fso({"<NP>", "<TWO>", "end"});
  FSOBJECT *flat = de_recursivize_fso(src, '<', '>');
  // One level only: <N> stays a label; TWO has two final states.
  EXPECT_EQ(language(flat), words{});
  rm_fsobject(flat);
  rm_fsobject(src);
  FSOBJECT *one = path_fso({"<NP>", "end"});
  flat = de_recursivize_fso(one, '<', '>');
  EXPECT_EQ(language(flat), (words{"the <N> end"}));
  rm_fsobject(flat);
  rm_fsobject(one);
  save("STARTFINAL", words_fso(2, {{0, "a", 1}}, {0}));
  FSOBJECT *start_final = path_fso({"<STARTFINAL>"});
  {
    RecordingHooks warned;
    flat = de_recursivize_fso(start_final, '<', '>');
    ASSERT_EQ(warned.count(), 1u);
    EXPECT_EQ(warned.reports()[0].level, 1);
    EXPECT_EQ(warned.reports()[0].text.rfind("<STARTFINAL>", 0), 0u);
    rm_fsobject(flat);
  }
  rm_fsobject(start_final);
  FSOBJECT *missing = path_fso({"<NONE>"});
  RecordingHooks hook;
  flat = de_recursivize_fso(missing, '<', '>');
  ASSERT_EQ(hook.count(), 1u);
  EXPECT_EQ(hook.reports()[0].text, "cannot open the (recursive) file NONE.fso and NONE");
  rm_fsobject(flat);
  rm_fsobject(missing);
}

}  // namespace
