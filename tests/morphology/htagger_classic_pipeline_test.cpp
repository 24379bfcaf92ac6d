// The classic pipeline: word classes and their weights, lexical and
// grammatical patterns against those weights, merged units, roots, the tag
// map, the user lexicon, the path automaton of syntax symbols, the file
// tagger.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/d_string.h"
#include "encodings/kx_encoding.h"
#include "foundation/hash_string.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "htagger_classic_fixture.h"
#include "morphology/sent_info_tags.h"
#include "tokenize/sent_info.h"

namespace {

struct PipelineCase {
  const char *name;
  std::string lexical;   // empty: the fixture's
  std::string patterns;
  std::string text;
  std::string tagged;    // "word:TAG/root" per word
};

void PrintTo(const PipelineCase &c, std::ostream *os) { *os << c.name; }

class ClassicPipeline : public ClassicTaggerTest, public testing::WithParamInterface<PipelineCase> {};

TEST_P(ClassicPipeline, TagsAndRoots) {
  const PipelineCase &c = GetParam();
  ClassicTexts t;
  if (!c.lexical.empty()) t.lexical = c.lexical;
  t.patterns = c.patterns;
  start(t);
  EXPECT_EQ(run(tagger, c.text), c.tagged);
}

// Symbols of the patterns are words and tags with their first byte
// lower-cased ("dT" for DT). A word of one analysis weighs 49999, a word
// classed by its shape 1, a word of several analyses 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClassicPipeline,
    testing::Values(
        PipelineCase{"dictionaryAndShapes", "", "", "the dogs Blorf blorf 1,5 .",
                     "the:DT/the dogs:N/dog Blorf:PN/Blorf blorf:inc/blorf 1,5:digit/1,5 .:sep/."},
        PipelineCase{"capitalisedTakesLowerCase", "", "", "Dogs walked", "Dogs:N/dog walked:V/walk"},
        PipelineCase{"severalAnalysesUnresolved", "", "", "bark", "bark:/bark"},
        PipelineCase{"patternResolvesSeveral", "", "dT/n$DT/N$10\n", "the bark", "the:DT/the bark:N/bark"},
        PipelineCase{"knownWordHoldsAt49999", "", "dT/n$DT/V$49999\n", "the dogs", "the:DT/the dogs:N/dog"},
        PipelineCase{"knownWordYieldsAbove", "", "dT/n$DT/V$50000\n", "the dogs",
                     "the:DT/the dogs:V/dogs"},
        PipelineCase{"shapeWordHoldsAt1", "", "dT/inc$DT/N$1\n", "the blorf", "the:DT/the blorf:inc/blorf"},
        PipelineCase{"shapeWordYieldsAbove", "", "dT/inc$DT/N$2\n", "the blorf", "the:DT/the blorf:N/blorf"},
        PipelineCase{"patternOverTheWordItself", "", "the/blorf$DT/V$3\n", "the blorf",
                     "the:DT/the blorf:V/blorf"},
        PipelineCase{"lexicalDashIs50000", "new/dogs,X/Y:-\n", "", "new dogs", "new:X/new dogs:Y/dogs"},
        PipelineCase{"lexicalWeightBelow", "new/dogs,X/Y:40000\n", "", "new dogs", "new:A/new dogs:N/dog"},
        PipelineCase{"lexicalMatchesLowerCase", "new/dogs,X/Y:-\n", "", "New Dogs", "New:X/New Dogs:Y/Dogs"},
        PipelineCase{"unitNeighbourTagged", "new/york,A/PN:-:vantreloN\n", "inc/:N$LOC/CITY$60000\n",
                     "blorf new york", "blorf:LOC/blorf new:A/new york:PN/york"},
        PipelineCase{"unitOtherReplacementIsPN", "new/york,A/PN:-:Big\n", "inc/:PN$LOC/CITY$60000\n",
                     "blorf new york", "blorf:LOC/blorf new:A/new york:PN/york"},
        PipelineCase{"unitSymbolNotAWord", "new/york,A/PN:-:Big\n", "inc/:N$LOC/CITY$60000\n",
                     "blorf new york", "blorf:inc/blorf new:A/new york:PN/york"}),
    [](const testing::TestParamInfo<PipelineCase> &i) { return i.param.name; });

TEST_F(ClassicTaggerTest, TagMapRenamesReportedTags) {
  const Paths p = save_parts(ClassicTexts{});
  htagger *built = build(p);
  ASSERT_NE(built, nullptr);
  const std::string path = (dir / "t.htagger").string();
  ASSERT_EQ(save_htagger(path.c_str(), built), 1);
  rm_htagger(built, 0);
  tagger = load_tagmap_htagger(path.c_str(), write("map.txt", "N=NOUN\nno pair here\n=EMPTY\n").c_str());
  ASSERT_NE(tagger, nullptr);
  engine = init_htagger_engine();
  EXPECT_EQ(run(tagger, "the dogs"), "the:DT/the dogs:NOUN/dog");
  rm_htagger(tagger, 0);
  // A map text that cannot be opened leaves the tagger without a map.
  tagger = load_tagmap_htagger(path.c_str(), (dir / "missing.txt").c_str());
  ASSERT_NE(tagger, nullptr);
  EXPECT_TRUE(hooks.saw("Couldn't open " + (dir / "missing.txt").string()));
  EXPECT_EQ(run(tagger, "the dogs"), "the:DT/the dogs:N/dog");
  EXPECT_EQ(load_tagmap_htagger((dir / "none.htagger").c_str(), path.c_str()), nullptr);
}

TEST_F(ClassicTaggerTest, UserLexiconComesBeforeTheDictionary) {
  start(ClassicTexts{});
  hash_string *lexicon = init_hash_string(16, 1);
  add_string_elt_hash_string(lexicon, "blorf", "blorfen:V");
  add_string_elt_hash_string(lexicon, "dogs", "dogx:Q");
  EXPECT_EQ(run(tagger, "blorf dogs the", lexicon), "blorf:V/blorfen dogs:Q/dogx the:DT/the");
  // The lexicon's analysis is the candidate list of a word it knows.
  EXPECT_STREQ(get_at_d_strings(nullptr, result->tags->scratch_list, 0), "blorfen:V");
  rm_hash_string(lexicon, 0);
  // A later run without it does not see the released table.
  EXPECT_EQ(run(tagger, "dogs"), "dogs:N/dog");
}

TEST_F(ClassicTaggerTest, NoTokensLeavesTheAnnotation) {
  start(ClassicTexts{});
  EXPECT_EQ(run(tagger, "the dogs"), "the:DT/the dogs:N/dog");
  sent_info_tags *tags = result->tags;
  EXPECT_EQ(tag_string_htagger(result, "   ", nullptr, tagger, engine, nullptr, nullptr), 0u);
  EXPECT_EQ(tags->nb_words, 2);
  EXPECT_STREQ(tags->first_strings->buffer + get_at_dl_tab(tags->first_offsets, 1), "N");
  EXPECT_EQ(get_tagname_htagger_result(result, 0), nullptr);  // beyond the (empty) sentence
}

TEST_F(ClassicTaggerTest, WordWithoutRootIsMarked) {
  ClassicTexts t;
  t.patterns = "dT/n$DT/V$50000\n";
  start(t);
  EXPECT_EQ(run(tagger, "the dogs"), "the:DT/the dogs:V/dogs");
  ASSERT_GE(result->tags->scratch->length, 2u);
  EXPECT_EQ(result->tags->scratch->buffer[0], 0);
  EXPECT_EQ(result->tags->scratch->buffer[1], 1);
}

// Labels of the path automaton, state after state: "a|b" for two
// transitions between the same states.
std::string path_labels(FSOBJECT *a) {
  ALPH_O *alph = getAlph_fsobject(a, 0);
  d_string *text = init_d_string(16);
  std::string out;
  void *cursor = getTransX_fsobject(a);
  uint32_t state = 0;
  while (true) {
    std::string step;
    uint32_t next = 100000000;
    for (void *c = firstTransX_fsobject(a, cursor, state); c != nullptr; c = nextTransX_fsobject(a, c)) {
      getDString_alph_o(alph, text, a->labelX(a, c, 0));
      step += (step.empty() ? "" : "|") + std::string(text->buffer, text->length);
      next = arrStateX_fsobject(a, c);
    }
    if (next == 100000000) break;
    out += (out.empty() ? "" : " ") + step;
    state = next;
  }
  out += stateType_fsobject(a, state) == 5 ? " ." : " (not final)";
  freeTransX_fsobject(a, cursor);
  free_d_string(text);
  return out;
}

TEST_F(ClassicTaggerTest, PathAutomatonOfSyntaxSymbols) {
  start(ClassicTexts{});
  tokenizer_o *tk = tagger->tokenizer;
  sent_info *s = init_sent_info();
  AT_L44 *aut = init_at_l44(16);
  set_alph_o_at_l44(aut, init_default_alph_o(100));
  FSOBJECT *a = at_l44_to_fsobject(aut);
  struct {
    const char *text;
    const char *labels;
  } cases[] = {
      {"1999 dogs 5000", "num|year dog dogs num ."},
      {"3000 walked", "num|year ."},  // V has no syntax
      {"3001", "num ."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_GT(tokenize_to_sent_info(s, c.text, tk), 0u);
    EXPECT_EQ(tag_fso_htagger(a, s, nullptr, tagger, engine), nb_words_sent_info(s));
    EXPECT_EQ(path_labels(a), c.labels);
  }
  rm_fsobject(a);
  rm_sent_info(s, tk, 0);
}

TEST_F(ClassicTaggerTest, FileTaggerPrintsOneLineASentence) {
  start(ClassicTexts{});
  const std::string in_path = write("in.txt", "the dogs\n\nBlorf walked\n");
  FILE *in = fopen(in_path.c_str(), "rb");
  char *buf = nullptr;
  size_t len = 0;
  FILE *out = open_memstream(&buf, &len);
  tag_file_htagger(out, in, nullptr, tagger);
  fclose(in);
  fclose(out);
  EXPECT_EQ(std::string(buf, len), "the(DT,the) dogs(N,dog,dogs) \n\nBlorf(PN,Blorf) walked(V,walk,walked) \n");
  free(buf);
}

TEST(ClassicHelpers, PartsOfSpeechOfAnAnalysisString) {
  d_string *in = strdup_d_string("walk:V,walk:N,x");
  d_string *out = init_d_string(8);
  EXPECT_EQ(tokenize_parts_of_speech(in, out), 4);
  EXPECT_EQ(std::string(out->buffer, out->length), std::string("V\0N\0\0", 5));
  free_d_string(in);
  free_d_string(out);
}

TEST_F(ClassicTaggerTest, UnitPositions) {
  ClassicTexts t;
  t.lexical = "new/york,A/PN:-:Big\n";
  start(t);
  run(tagger, "blorf new york dogs");
  const htag_info *info = engine->info;
  // Working words: . blorf new york dogs; merged: . blorf Big dogs.
  ASSERT_EQ(info->nb_units, 4u);
  struct {
    uint32_t word, position, first;
  } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 2}, {3, 0, 0}, {4, 3, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(get_complex_position_of_word_at_pos(info, c.word), c.position);
    EXPECT_EQ(is_first_word_of_compound(info, c.word), c.first);
  }
  run(tagger, "blorf dogs");
  EXPECT_EQ(engine->info->nb_units, 0u);
  EXPECT_EQ(is_first_word_of_compound(engine->info, 1), 0u);
}

}  // namespace

namespace {

struct ClassicContextCase {
  const char *name;
  int32_t encoding;  // of the caller's text
  std::string text;
  std::string tagged;  // "word:TAG/root@start-end" per word
};

void PrintTo(const ClassicContextCase &c, std::ostream *os) { *os << c.name; }

class ClassicContexts : public ClassicTaggerTest,
                        public testing::WithParamInterface<ClassicContextCase> {};

// The tagger works in ISO-8859-1 (3); words are runs of non-blank bytes.
TEST_P(ClassicContexts, WordsAndOffsetsAreTheCallers) {
  const ClassicContextCase &c = GetParam();
  ClassicTexts t;
  t.tokens = "[^ ]+,2\n[ ]+,1\n";
  start(t);
  ASSERT_EQ(get_internal_encoding_htagger(tagger), KX_ENC_ISO8859_1);
  htagger_context *context = init_htagger_context();
  set_encoding_htagger_context(context, c.encoding);
  run(tagger, c.text, nullptr, context);
  free_htagger_context(context);
  std::string out;
  d_string *root = init_d_string(8);
  for (uint32_t i = 0; i < nb_words_htagger_result(result); ++i) {
    get_root_htagger_result(root, result, i);
    out += std::string(i > 0 ? " " : "") + get_word_htagger_result(result, i) + ":" +
           get_tagname_htagger_result(result, i) + "/" + root->buffer + "@" +
           std::to_string(get_start_htagger_result(result, i)) + "-" +
           std::to_string(get_end_htagger_result(result, i));
  }
  free_d_string(root);
  EXPECT_EQ(out, c.tagged);
}

// "\xC3\xA9" is e acute in UTF-8, "\xE9" in ISO-8859-1; the end offset is
// the first byte of the word's last character, the word the caller's bytes.
INSTANTIATE_TEST_SUITE_P(
    Encodings, ClassicContexts,
    testing::Values(
        ClassicContextCase{"none", 0, "caf\xE9 dogs", "caf\xE9:inc/caf\xE9@0-3 dogs:N/dog@5-8"},
        ClassicContextCase{"sameAsTagger", KX_ENC_ISO8859_1, "caf\xE9 dogs",
                           "caf\xE9:inc/caf\xE9@0-3 dogs:N/dog@5-8"},
        ClassicContextCase{"utf8IntoLatin1", KX_ENC_UTF8, "caf\xC3\xA9 dogs",
                           "caf\xC3\xA9:inc/caf\xE9@0-3 dogs:N/dog@6-9"},
        ClassicContextCase{"notConvertible", 9999, "caf\xC3\xA9 dogs",
                           "caf\xC3\xA9:inc/caf\xC3\xA9@0-4 dogs:N/dog@6-9"}),
    [](const testing::TestParamInfo<ClassicContextCase> &i) { return i.param.name; });

}  // namespace

namespace {

TEST_F(ClassicTaggerTest, ReplacedTokenizerCutsTheWords) {
  start(ClassicTexts{});
  EXPECT_EQ(run(tagger, "dogs."), "dogs:N/dog .:sep/.");
  tokenizer_o *blanks = aut_tokenizer_to_tokenizer_o(
      build_aut_tokenizer(nullptr, write("blanks.txt", "[^ ]+,2\n[ ]+,1\n").c_str()));
  ASSERT_NE(blanks, nullptr);
  // Given for one call, on a result made with the tagger's own.
  EXPECT_EQ(tag_string_htagger(result, "dogs. the", nullptr, tagger, engine, blanks, nullptr), 2u);
  EXPECT_STREQ(get_word_htagger_result(result, 0), "dogs.");
  EXPECT_STREQ(get_tagname_htagger_result(result, 1), "DT");
  EXPECT_EQ(set_tkzo_htagger(tagger, blanks), 1);
  EXPECT_EQ(run(tagger, "dogs."), "dogs.:inc/dogs.");
  // Not an automaton tokenizer of compounds: nothing added.
  EXPECT_EQ(set_tkzo_htagger(tagger, nullptr), 0);
  EXPECT_EQ(add_compounds_to_htagger(tagger, (dir / "none").c_str()), 0);
}

}  // namespace
