// The lexical rules' and the tagger's streams: versions by write date, what
// old versions leave out, their displays, and their readers on cut or
// damaged bytes.
#include <gtest/gtest.h>

#include <string>

#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "morphology/hntagger_switches.h"
#include "morphology/htagger.h"
#include "small_tagger.h"

namespace {

class LexicalFiles : public SmallTaggerTest {};

TEST_F(LexicalFiles, ForcingRuleDisplay) {
  SmallTaggerTexts t;
  t.dic += "x,0:Det\ny,0:N\n";
  t.lexical = "the/dog,Det/N:-\n";
  start(t);
  testing::internal::CaptureStdout();
  display_rule_hntagger_lexical(stdout, 0, tagger->lexical, tagger);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "LEXICAL RULE 0. WEIGHT=50000. LEN=2\n-- NO EQUIVALENT TAG --\nOUTPUTS: /:Det/:N\n");
}

struct RightSideCase {
  const char *name;
  const char *lines;
  uint32_t rules, concepts, rights;
  uint32_t weight0, length0;
  bool equivalent0;
};

class LexicalRightSides : public SmallTaggerTest, public testing::WithParamInterface<RightSideCase> {};

TEST_P(LexicalRightSides, ParseIntoRulesAndConcepts) {
  const RightSideCase &c = GetParam();
  SmallTaggerTexts t;
  t.lexical = c.lines;
  start(t);
  const hntagger_lexical *x = tagger->lexical;
  EXPECT_EQ(x->nb_rules, c.rules);
  EXPECT_EQ(x->nb_concepts, c.concepts);
  EXPECT_EQ(x->nb_rights, c.rights);
  if (c.rules > 0) {
    EXPECT_EQ(x->rule_weights[0], c.weight0);
    EXPECT_EQ(x->rule_lengths[0], c.length0);
    EXPECT_EQ(x->rule_equivalents[0] != 100000000u, c.equivalent0);
  }
  EXPECT_TRUE(work_is_empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LexicalRightSides,
    testing::Values(
        RightSideCase{"ForcingWithoutUnit", "the/dog,DT/NN:-\n", 1, 0, 0, 50000, 2, false},
        RightSideCase{"ForcingWithUnit", "the/dog,DT/NN:-:NN\n", 1, 0, 0, 50000, 2, true},
        RightSideCase{"ConceptOnly", "new/york,;CITY\n", 0, 1, 1, 0, 0, false},
        RightSideCase{"WeightThenConceptIgnoresTheName", "the,DT:7;X\n", 1, 0, 0, 7, 1, false},
        RightSideCase{"SlashThenConceptKeepsIt", "the,DT/;X\n", 1, 1, 1, 0, 1, false},
        RightSideCase{"NoWeightAfterWeightSeven", "the,DT:7\na,DT\n", 2, 0, 0, 7, 1, false},
        RightSideCase{"SameRightSideSharesTheRule", "the,DT:7\na,DT:7\n", 1, 0, 0, 7, 1, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LexicalFiles, SharedRuleStillMatchesEachPattern) {
  SmallTaggerTexts t;
  t.lexical = "dog,VB:7\nbark,NN:7\n";
  start(t);
  EXPECT_EQ(tag("dog bark"), "dog:VB bark:NN");
}

TEST_F(LexicalFiles, UnknownOutputTagIsReported) {
  RecordingHooks hooks;
  SmallTaggerTexts t;
  t.lexical = "the,ZZ\n";
  tagger = make(t);
  ASSERT_NE(tagger, nullptr);
  EXPECT_TRUE(hooks.saw("error: tag \":ZZ\" does not occur in tagger dictionary"));
}

TEST_F(LexicalFiles, ObjectWithoutRulesIs24BytesOr16WhenOld) {
  hntagger_lexical *x = init_hntagger_lexical();
  EXPECT_EQ(bytes_of([&](FILE *f) { write_hntagger_lexical(f, x); }),
            std::string("\xf2\x48\x6c\x01\x02\x00\x00\x00" "\x00\x00\x00\x00\x00\x00\x00\x00"
                        "\x00\x00\x00\x00\x00\xe1\xf5\x05", 24));
  set_kx_write_time_stamp(20030620);
  EXPECT_EQ(bytes_of([&](FILE *f) { write_hntagger_lexical(f, x); }).size(), 16u);
  rm_hntagger_lexical(x, 0);
}

TEST_F(LexicalFiles, OldVersionDropsConceptsWithItsMessage) {
  SmallTaggerTexts t;
  t.lexical = "new/york,;CITY\nthe,DT:7\n";
  start(t);
  RecordingHooks hooks;
  set_kx_write_time_stamp(20030620);
  std::string b = bytes_of([&](FILE *f) { write_hntagger_lexical(f, tagger->lexical); });
  set_kx_write_time_stamp(0);
  EXPECT_TRUE(hooks.saw("Cannot write old version if any lexical concept is defined"));
  mem_stream in(b);
  hntagger_lexical *back = read_hntagger_lexical(in.f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->nb_concepts, 0u);
  EXPECT_EQ(back->nb_rights, 0u);
  EXPECT_EQ(back->nb_rules, 1u);
  // The rule still applies through the old form; the concept is gone.
  rm_hntagger_lexical(tagger->lexical, 0);
  tagger->lexical = back;
  ++back->ref_count;
  EXPECT_EQ(tag("the dogs"), "the:DT dogs:NNS");
  EXPECT_EQ(match_lexical_rules_hntagger(result, engine->state, tagger, engine), 1);
  EXPECT_EQ(engine->state->nb_lex_concepts, 0);
}

struct TaggerVersionCase {
  int32_t date;
  int32_t version;
};

class TaggerVersions : public SmallTaggerTest, public testing::WithParamInterface<TaggerVersionCase> {};

TEST_P(TaggerVersions, WriteDateChoosesVersionAndTheTaggerTagsAlike) {
  SmallTaggerTexts t;
  t.lexical = "new/york,JJ/NN:-\n";
  t.rules = "100 :DT/:DT :VBZ/:VBZ\n";
  t.syntax = ":DT ##/DET\n";
  start(t);
  const std::string before = tag("the dogs in new york");
  set_kx_write_time_stamp(GetParam().date);
  std::string b = bytes_of([&](FILE *f) { write_hntagger(f, tagger); });
  set_kx_write_time_stamp(0);
  EXPECT_EQ(static_cast<int32_t>(kx_get_le32(reinterpret_cast<const unsigned char *>(b.data()) + 4)),
            GetParam().version);
  mem_stream in(b);
  hntagger *back = read_hntagger(in.f);
  ASSERT_NE(back, nullptr);
  // Nothing is left unread: a version 1 stream has no syntax block.
  EXPECT_EQ(fgetc(in.f), EOF);
  EXPECT_EQ(back->syntax_index != nullptr, GetParam().version >= 2);
  rm_hntagger_result(result, 0);
  rm_hntagger(tagger, 0);
  tagger = back;
  result = init_hntagger_result(tagger);
  EXPECT_EQ(tag("the dogs in new york"), before);
}

INSTANTIATE_TEST_SUITE_P(Dates, TaggerVersions,
                         testing::Values(TaggerVersionCase{20030624, 1},
                                         TaggerVersionCase{20030625, 2},
                                         TaggerVersionCase{20030730, 2},
                                         TaggerVersionCase{20030731, 3},
                                         TaggerVersionCase{20080408, 3},
                                         TaggerVersionCase{20080409, 4},
                                         TaggerVersionCase{0, 4}),
                         [](const auto &info) { return "Date" + std::to_string(info.param.date); });

class TaggerFiles : public SmallTaggerTest {};

TEST_F(TaggerFiles, ReaderRefusesEveryCutWithAMessage) {
  SmallTaggerTexts t;
  t.lexical = "new/york,JJ/NN:-\nthe,;DEF\n";
  t.rules = "100 :DT/:DT :VBZ/:VBZ\n";
  t.concepts = ":DT/:NN,1\n";
  t.syntax = ":DT ##/DET\n";
  start(t);
  std::string b = bytes_of([&](FILE *f) { write_hntagger(f, tagger); });
  RecordingHooks hooks;
  for (size_t cut = 0; cut + 1 < b.size(); cut += (cut < 64 ? 1 : 7)) {
    hooks.clear();
    mem_stream in(b.substr(0, cut));
    hntagger *back = read_hntagger(in.f);
    EXPECT_EQ(back, nullptr) << "cut at " << cut;
    EXPECT_GT(hooks.count(), 0u) << "cut at " << cut;
    rm_hntagger(back, 0);
  }
}

TEST_F(TaggerFiles, LoadChecksTheHeader) {
  start(SmallTaggerTexts{});
  std::string path = (dir / "t.hntagger").string();
  ASSERT_EQ(save_hntagger(path.c_str(), tagger), 1);
  hntagger *back = load_hntagger(path.c_str());
  ASSERT_NE(back, nullptr);
  rm_hntagger(back, 0);
  RecordingHooks hooks;
  std::string other = write("other.bin", std::string("\x01\x00\x00\x00\x07\x00\x00\x00", 8));
  EXPECT_EQ(load_hntagger(other.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw("Incorrect file type in " + other + "."));
  EXPECT_EQ(load_hntagger((dir / "missing").c_str()), nullptr);
  EXPECT_TRUE(hooks.saw("Unable to open " + (dir / "missing").string() + "."));
}

TEST_F(TaggerFiles, SyntaxOfKnownUnknownAndEmptyNames) {
  SmallTaggerTexts t;
  t.syntax = ":DT ##/DET\ninc WORD/UNKNOWN\n";
  start(t);
  auto symbols = [&](const char *name) {
    dl_tab *out = init_dl_tab(8);
    get_pps_syntax_hntagger(out, name, tagger);
    std::vector<std::string> names;
    d_string *s = init_d_string(16);
    for (uint32_t i = 0; out->cells[i] != HNTAGGER_END; ++i) {
      getDString_alph_o(tagger->dic->tags_alph, s, static_cast<uint32_t>(out->cells[i]));
      names.push_back(get_buff_d_string(s));
    }
    free_d_string(s);
    free_dl_tab(out);
    return names;
  };
  EXPECT_EQ(symbols(":DT"), (std::vector<std::string>{"##", "DET"}));
  EXPECT_EQ(symbols(""), (std::vector<std::string>{"WORD", "UNKNOWN"}));
  EXPECT_EQ(symbols(":NN"), std::vector<std::string>{});
  EXPECT_EQ(symbols("nothing-like-it"), (std::vector<std::string>{"##", "WORD", "CAN"}));
}

TEST_F(TaggerFiles, UnknownNameWithoutSyntaxTableGivesOnlyTheEnd) {
  start(SmallTaggerTexts{});
  dl_tab *out = init_dl_tab(4);
  get_pps_syntax_hntagger(out, "nothing-like-it", tagger);
  EXPECT_EQ(out->cells[0], HNTAGGER_END);
  free_dl_tab(out);
}

TEST_F(TaggerFiles, RepeatedRuleInputIsRefusedWithItsLine) {
  RecordingHooks hooks;
  SmallTaggerTexts t;
  t.rules = "100 :DT/:DT :NN/:NN\n200 :DT/:DT :NN/:VB\n";
  EXPECT_EQ(make(t), nullptr);
  EXPECT_TRUE(hooks.saw("Repeated rule input on line 2: 200 :DT/:DT :NN/:VB"));
}

TEST_F(TaggerFiles, RuleDisplay) {
  SmallTaggerTexts t;
  t.rules = "100 the/:DT :VBZ/:VBZ\n";
  start(t);
  testing::internal::CaptureStdout();
  display_rule_hntagger(stdout, 0, tagger);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "RULE 0 weight=100 len=2\nOUTPUT: the/:DT :VBZ/:VBZ \n");
}

TEST_F(TaggerFiles, WrapperCarriesTheTaggerWithOneReference) {
  start(SmallTaggerTexts{});
  ++tagger->ref_count;  // the test's own hold
  htagger *h = hntagger_to_htagger(tagger);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->hntagger, tagger);
  EXPECT_EQ(h->dictionary, nullptr);
  EXPECT_EQ(h->tokenizer, nullptr);
  EXPECT_EQ(tagger->ref_count, 2);
  release_wrapped_htagger(h);
  EXPECT_EQ(tagger->ref_count, 1);
}

}  // namespace
