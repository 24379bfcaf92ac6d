// A Unicode tagger's words into the item graph when its word count and the
// tokenizer's differ: the words pair from the first, as many as both have,
// and nothing is written for a word only one side has. The tagger is the
// build's Chinese rule tagger over a tokenizer of the test's own that cuts
// at '|' alone, so that a token may hold a blank (the tagger, which tags
// the blank-joined tokens, then sees more words) or be one ideographic
// space (which the tagger passes over, so it sees fewer).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "concepts/tx/concepts.h"
#include "concepts/tx/tx_data.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/tables.h"
#include "foundation/utoken.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "morphology/u_htagger.h"
#include "thesaurus/lei/lei.h"
#include "thesaurus/lei/lei_engine.h"
#include "thesaurus/lei/lei_extract.h"
#include "thesaurus/lei/tei.h"
#include "thesaurus/lei/tei_fso.h"

namespace {

// The runs of characters between '|'.
utoken *next_run(u_tokenizer_o *, utoken *t, const uint16_t *text) {
  uint32_t p = t->position;
  while (text[p] == '|') ++p;
  if (text[p] == 0) return nullptr;
  t->start = p;
  clear_d_ustring(t->text);
  clear_d_ustring(t->info);
  while (text[p] != 0 && text[p] != '|') d_ustring_add_char(t->text, text[p++]);
  t->end = p - 1;
  t->length = p - t->start;
  t->position = p;
  return t;
}
utoken *first_run(u_tokenizer_o *tk, utoken *t, const uint16_t *text) {
  t->position = 0;
  return next_run(tk, t, text);
}
utoken *new_token(u_tokenizer_o *) { return init_utoken(); }
void drop_token(u_tokenizer_o *, utoken *t, int32_t owner) { rm_utoken(t, owner); }

u_tokenizer_o *bar_tokenizer() {
  u_tokenizer_o *tk = init_u_tokenizer_o();
  tk->kind = 0x7c7c;
  tk->first_token = first_run;
  tk->next_token = next_run;
  tk->get_token = new_token;
  tk->release_token = drop_token;
  return tk;
}

class UnicodeTagging : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    chinese_ = load_u_htagger((std::string(QUV_BUILD_ROOT) + "/misc/zxine/chinese.uhtagger").c_str());
  }
  static void TearDownTestSuite() {
    rm_u_htagger(chinese_, 0);
    chinese_ = nullptr;
  }
  void SetUp() override {
    if (chinese_ == nullptr) GTEST_SKIP() << "needs the built Chinese Unicode tagger (uhtagger_resources)";
    // The Chinese tagger's rule tagger and character map over the bar
    // tokenizer; the two parts stay with the suite's tagger.
    tagger_ = assemble_u_htagger(chinese_->wrapped, bar_tokenizer(), chinese_->map, nullptr);
    ASSERT_NE(tagger_, nullptr);
    object_ = init_lei();
    object_->rule_alph = init_default_alph_o(100);
    object_->rule_alph->ref_count = 1;
    tx_data *data = init_tx_data();
    data->u_htagger = tagger_;
    object_->concept_defs = init_concepts_from_data(data);
    engine_ = init_lei_engine();
  }
  void TearDown() override {
    rm_lei_engine(engine_, object_, 0);
    if (tagger_ != nullptr) {
      tagger_->wrapped = nullptr;
      tagger_->map = nullptr;
    }
    rm_lei(object_, 0);
  }
  std::string label(uint32_t l) {
    d_string *s = init_d_string(16);
    getDString_alph_o(engine_->graph->alph, s, l);
    std::string out = s->buffer == nullptr ? "" : s->buffer;
    free_d_string(s);
    return out;
  }
  // Each graph word with the root and tag items related to it.
  std::vector<std::string> tagged(const char *text) {
    tei *g = engine_->graph;
    set_string_tei(g, text);
    tagging_lei(g, object_, engine_);
    std::vector<std::string> out;
    for (uint32_t i = 0; i < g->nb_words; ++i) {
      const auto word = static_cast<uint32_t>(get_at_dl_tab(g->word_to_item, i));
      std::string line = label(get_item_tei(g, word)->label);
      for (uint32_t r = 0;; ++r) {
        uint32_t s = 0, t = 0;
        int32_t type = 0;
        if (get_rel_info_tei(&s, &t, &type, r, g) == 0) break;
        if (s == word && (type == ROOT || type == POS)) line += " " + label(get_item_tei(g, t)->label);
      }
      out.push_back(line);
    }
    return out;
  }
  static u_htagger *chinese_;
  u_htagger *tagger_ = nullptr;
  lei *object_ = nullptr;
  lei_engine *engine_ = nullptr;
};
u_htagger *UnicodeTagging::chinese_ = nullptr;

struct Pairing {
  const char *name;
  const char *text;
  int32_t tagger_words;
  std::vector<std::string> words;  // each graph word, its root, its tag
};

void PrintTo(const Pairing &p, std::ostream *os) { *os << p.name; }

class UnicodeTaggerWords : public UnicodeTagging, public ::testing::WithParamInterface<Pairing> {};

TEST_P(UnicodeTaggerWords, PairFromTheFirstAsManyAsBothHave) {
  const Pairing &p = GetParam();
  const std::vector<std::string> words = tagged(p.text);
  EXPECT_EQ(nb_words_u_htagger_result(engine_->uh_result), p.tagger_words);
  EXPECT_EQ(words, p.words);
  // A paired word has a root, a tag and a side path of one state; the
  // others nothing.
  const tei *g = engine_->graph;
  uint32_t paired = 0;
  for (const std::string &w : words) paired += w.find(" r_") != std::string::npos;
  EXPECT_EQ(g->nb_items, g->nb_words + 2 * paired);
  EXPECT_EQ(g->store->nb_states, g->nb_words + 1 + 2 * paired);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UnicodeTaggerWords,
    ::testing::Values(
        Pairing{"AsManyWords", "我|是|学生", 3, {"我 r_我 :R", "是 r_是 :V", "学生 r_学生 :N"}},
        // "a b" is one token but two tagger words: the third tagger word has
        // no graph word. A single Latin letter is a noun to the tagger.
        Pairing{"MoreTaggerWords", "a b|c", 3, {"a b r_a :N", "c r_b :N"}},
        Pairing{"ManyMoreTaggerWords", "a b c d e f g h|x", 9, {"a b c d e f g h r_a :N", "x r_b :N"}},
        // The ideographic space is a token the tagger passes over.
        Pairing{"FewerTaggerWords", "我|\u3000|是", 2, {"我 r_我 :R", "\u3000 r_是 :V", "是"}},
        Pairing{"NoTaggerWords", "\u3000|\u3000", 0, {"\u3000", "\u3000"}}),
    [](const ::testing::TestParamInfo<Pairing> &i) { return std::string(i.param.name); });

}  // namespace
