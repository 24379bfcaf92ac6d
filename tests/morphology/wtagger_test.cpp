// The word tagger: the best path through the analyses and the weighted
// contexts, its result and English tags, its file versions, and the
// matching of large texts unit by unit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/lingp_info.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "mdic_fixture.h"
#include "morphology/bugw.h"
#include "morphology/bugw_build.h"
#include "morphology/bugw_rtn.h"
#include "morphology/sent_info_tags.h"
#include "morphology/mrph_dic.h"
#include "morphology/wdic.h"
#include "morphology/wdic_build.h"
#include "morphology/wtagger.h"
#include "morphology/wtagger_build.h"
#include "morphology/wtagger_engine.h"
#include "stream_damage.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"
#include "tokenize/aut_tokenizer.h"
#include "tokenize/sent_info.h"
#include "tokenize/tokenizer_o.h"

using Tags = std::vector<std::string>;

namespace {

const char *const kWords =
    "the\t0\tDET\t0\n"
    "he\t0\tPro\t0\n"
    "dog\t0\tN\t2\n"
    "dog\t0\tV\t1\n"
    "dogs\t1\tNpl\t2\n"
    "dogs\t1\tV3s\t1\n"
    "barks\t1\tV3s\t1\n"
    "barks\t1\tNpl\t2\n";
// A tag after a determiner or a pronoun: each lattice path reads the tag,
// the form and the word, then the separator of the next word.
const char *const kContexts =
    "# weight, labels\n"
    "5 DET ? ? ## Npl\n"
    "5 DET ? ? ## N\n"
    "5 Pro ? ? ## V3s\n";
const char *const kTokens =
    "[A-Za-z]+,2\n"
    "[.!?],13\n"
    "[ \\t\\r\\n]+,1\n";

struct Fixture {
  std::string dir = quv_test::scratch_dir("wtagger_", true);
  tokenizer_o *tk = nullptr;
  wtagger *tagger = nullptr;
  tag_engine *engine = init_tag_engine();

  explicit Fixture(bool with_grammar = false) {
    const std::string path = dir + "/tokens.txt";
    FILE *f = std::fopen(path.c_str(), "wb");
    std::fputs(kTokens, f);
    std::fclose(f);
    tk = aut_tokenizer_to_tokenizer_o(build_aut_tokenizer(nullptr, path.c_str()));
    FILE *lines = mdic_test::text_stream(kWords);
    const wdic_build_options options{"N", "PN"};
    WDIC *d = build_wdic(lines, &options);
    std::fclose(lines);
    d->tokenizer = tk;
    add_count_tokenizer_o(tk);
    FSOBJECT *aut = build_tag_automaton_wtagger(mdic_test::text_stream(kContexts), d->codes->alph);
    BOTUP_GRAM_WORD *g = nullptr;
    if (with_grammar)
      g = build_botup_gram_word(mdic_test::text_stream("DOGS the dogs\n"),
                                mdic_test::text_stream("DOGS ##/0 N/0 ID/0\n"), nullptr, nullptr);
    tagger = build_wtagger(d, aut, g);
  }
  ~Fixture() {
    rm_tag_engine(engine, 0);
    rm_wtagger(tagger, 0);
    std::remove((dir + "/tokens.txt").c_str());
    std::remove(dir.c_str());
  }
};

Tags tags_of(tag_result *r) {
  Tags out;
  for (uint32_t i = 0; i < get_nb_words_tag_result(r); ++i) {
    const char *t = get_tagname_tag_result(r, i);
    out.push_back(t != nullptr ? t : "(none)");
  }
  return out;
}

TEST(WordTagging, BestPathThroughAnalysesAndContexts) {
  struct Case {
    const char *text;
    Tags tags;
  } cases[] = {
      {"he barks", {"Pro", "V3s"}},  // the context outweighs Npl's 2
      {"the dogs", {"DET", "Npl"}},
      {"dogs", {"Npl"}},             // alone, the heavier analysis
      {"The dog", {"DET", "N"}},     // a capital looked up lowered
      {"he walks", {"Pro", "N"}},    // an unknown word: the default code
  };
  Fixture fx;
  ASSERT_NE(fx.tagger, nullptr);
  tag_result *r = init_tag_result(fx.tagger);
  for (const auto &c : cases) {
    EXPECT_EQ(tag_string_wtagger(r, c.text, fx.tagger, fx.engine), c.tags.size()) << c.text;
    EXPECT_EQ(tags_of(r), c.tags) << c.text;
  }
  EXPECT_EQ(get_tagname_tag_result(r, 5), nullptr);
  rm_tag_result(r, 0);
}

TEST(WordTagging, TextWithoutTokensLeavesTheAnnotation) {
  Fixture fx;
  tag_result *r = init_tag_result(fx.tagger);
  tag_string_wtagger(r, "he barks", fx.tagger, fx.engine);
  EXPECT_EQ(tag_string_wtagger(r, "  ", fx.tagger, fx.engine), 0u);
  EXPECT_EQ(r->tags->nb_words, 2);
  rm_tag_result(r, 0);
}

TEST(WordTagging, NoEmitLeavesAnEmptyAnnotationWithTheAlphabet) {
  Fixture fx;
  sent_info *si = init_sent_info();
  sent_info_tags *ann = init_sent_info_tags();
  EXPECT_EQ(tag_str_wtagger(si, ann, "he barks", fx.tagger, fx.engine, 1), 2u);
  EXPECT_EQ(ann->nb_words, 0);
  EXPECT_NE(ann->tags_alph, nullptr);
  EXPECT_EQ(tag_str_wtagger(si, ann, "he barks", fx.tagger, fx.engine, 0), 2u);
  EXPECT_EQ(ann->nb_words, 2);
  rm_sent_info_tags(ann, 0);
  rm_sent_info(si, fx.tk, 0);
}

TEST(WordTagging, WithAWordGrammar) {
  Fixture fx(true);
  ASSERT_NE(fx.tagger->gram, nullptr);
  tag_result *r = init_tag_result(fx.tagger);
  // Where the grammar matches nothing the lattice is the sentence's.
  EXPECT_EQ(tag_string_wtagger(r, "he barks", fx.tagger, fx.engine), 2u);
  EXPECT_EQ(tags_of(r), (Tags{"Pro", "V3s"}));
  // Where it matches, its analysis lies over each word of the span beside
  // the words' own: the annotation has the sentence's words, each tagged at
  // its own place (here the determiner's context outweighs the rule's "N").
  EXPECT_EQ(tag_string_wtagger(r, "the dogs", fx.tagger, fx.engine), 2u);
  EXPECT_EQ(tags_of(r), (Tags{"DET", "Npl"}));
  EXPECT_EQ(r->tags->nb_words, 2);
  EXPECT_EQ(tag_string_wtagger(r, "he barks the dogs", fx.tagger, fx.engine), 4u);
  EXPECT_EQ(tags_of(r), (Tags{"Pro", "V3s", "DET", "Npl"}));
  EXPECT_EQ(r->tags->nb_words, 4);
  rm_tag_result(r, 0);
}

TEST(WordGrammarOnText, TokenizedTextGetsTheRulePaths) {
  Fixture fx;
  BOTUP_GRAM_WORD *g = build_botup_gram_word(mdic_test::text_stream("DOGS the dogs\n"),
                                             mdic_test::text_stream("DOGS ##/0 NP/0 ID/0\n"),
                                             nullptr, nullptr);
  ASSERT_NE(g, nullptr);
  tag_engine *e = init_tag_engine();
  BUP_RTN *net = init_bup_rtn();
  struct Case {
    const char *text;
    uint32_t subs, states;
  } cases[] = {{"he barks", 0, 3}, {"the dogs bark", 1, 6}, {"", 0, 1}};
  for (const auto &c : cases) {
    apply_on_str_bugw_buff(net, c.text, fx.tk, g, e);
    EXPECT_EQ(net->nb_sub, c.subs) << c.text;
    // The text's chain, then the rule's two inner states.
    EXPECT_EQ(nbStates_fsobject(net->main), c.states) << c.text;
  }
  rm_bup_rtn(net, 0);
  rm_tag_engine(e, 0);
  rm_botup_gram_word(g, 0);
}

TEST(EnglishTags, NumbersOfTheFiveTags) {
  struct Case {
    const char *tag;
    int32_t number;
  } cases[] = {{"V", 1}, {"V3s", 2}, {"N", 3}, {"Npl", 4}, {"Pro", 5},
               {"v", 0}, {"NN", 0},  {"", 0},  {"V3", 0},  {"Pro ", 0}};
  for (const auto &c : cases) EXPECT_EQ(string_to_english_tag(c.tag), c.number) << c.tag;
  EXPECT_EQ(string_to_english_tag(nullptr), 0);
}

TEST(EnglishTags, MadeAgainWhenTheResultIsTaggedAgain) {
  Fixture fx;
  tag_result *r = init_tag_result(fx.tagger);
  tag_string_wtagger(r, "he barks", fx.tagger, fx.engine);
  EXPECT_EQ(get_english_tag_tag_result(r, 0), 5);
  EXPECT_EQ(get_english_tag_tag_result(r, 1), 2);
  tag_string_wtagger(r, "the dogs", fx.tagger, fx.engine);
  EXPECT_EQ(get_english_tag_tag_result(r, 0), 0);
  EXPECT_EQ(get_english_tag_tag_result(r, 1), 4);
  EXPECT_EQ(get_english_tag_tag_result(r, 2), 0);  // beyond the words
  rm_tag_result(r, 0);
}

// The tagger's stream in an older version: the tokenizer after the
// automaton, and for version 2 the grammar marker.
std::string stream_bytes(wtagger *t, int32_t version, int32_t marker, bool grammar) {
  FILE *f = std::tmpfile();
  kx_write_int32_t(f, WTAGGER_TYPE);
  kx_write_int32_t(f, version);
  write_wdic(f, t->dic);
  t->tag_aut->write(t->tag_aut, f);
  if (version < 3) write_tokenizer_o(t->dic->tokenizer, f);
  if (version >= 2) {
    kx_write_int32_t(f, marker);
    if (grammar) write_botup_gram_word(f, t->gram);
  }
  std::string out = stream_test::bytes_of(f);
  p_fclose(f);
  return out;
}

wtagger *read_bytes(const std::string &bytes) {
  FILE *f = stream_test::stream_of(bytes);
  wtagger *t = read_wtagger(f);
  p_fclose(f);
  return t;
}

TEST(WordTaggerFiles, VersionsOneToThreeReadAndTag) {
  Fixture fx(true);
  struct Case {
    const char *name;
    int32_t version, marker;
    bool grammar;
  } cases[] = {
      {"version 1", 1, 0, false},
      {"version 2 without grammar", 2, 100000000, false},
      {"version 2 with another marker", 2, 77, false},
      {"version 2 with grammar", 2, BOTUP_GRAM_WORD_TYPE, true},
      {"version 3 with grammar", 3, BOTUP_GRAM_WORD_TYPE, true},
  };
  for (const auto &c : cases) {
    wtagger *t = read_bytes(stream_bytes(fx.tagger, c.version, c.marker, c.grammar));
    ASSERT_NE(t, nullptr) << c.name;
    EXPECT_EQ(t->gram != nullptr, c.grammar) << c.name;
    tag_engine *e = init_tag_engine();
    tag_result *r = init_tag_result(t);
    tag_string_wtagger(r, "he barks", t, e);
    EXPECT_EQ(tags_of(r), (Tags{"Pro", "V3s"})) << c.name;
    rm_tag_result(r, 0);
    rm_tag_engine(e, 0);
    rm_wtagger(t, 0);
  }
  // What write_wtagger writes is version 3.
  FILE *f = std::tmpfile();
  ASSERT_EQ(write_wtagger(f, fx.tagger), 1);
  std::rewind(f);
  wtagger *back = read_wtagger(f);
  p_fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_NE(back->gram, nullptr);
  rm_wtagger(back, 0);
}

TEST(WordTaggerFiles, WrongTypeVersionAndDamage) {
  Fixture fx;
  const std::string good = stream_bytes(fx.tagger, 3, 100000000, false);
  stream_test::expect_cells_refused(good,
                                    {{"type", 0, 430239, "Incorrect file type."},
                                     {"version 0", 4, 0, "Unknown version."},
                                     {"version 4", 4, 4, "Unknown version."}},
                                    read_wtagger);
  stream_test::expect_cuts_refused(good, 0, 11, read_wtagger);
}

TEST(WordTaggerFiles, LoadingByHeaderAndBySettings) {
  Fixture fx;
  const std::string good = fx.dir + "/good.wtagger", other = fx.dir + "/other.wtagger",
                    missing = fx.dir + "/missing.wtagger";
  for (const auto &[path, type] : {std::pair{good, WTAGGER_TYPE}, std::pair{other, 12345}}) {
    FILE *f = std::fopen(path.c_str(), "wb");
    write_file_type(f, 1, type);
    write_wtagger(f, fx.tagger);
    p_fclose(f);
  }
  wtagger *t = load_wtagger(good.c_str());
  ASSERT_NE(t, nullptr);
  rm_wtagger(t, 0);
  {
    RecordingHooks hooks;
    EXPECT_EQ(load_wtagger(other.c_str()), nullptr);
    EXPECT_EQ(load_wtagger(missing.c_str()), nullptr);
    EXPECT_EQ(hooks.count(), 0u);
  }
  struct Case {
    const char *name;
    const std::string *path;
    std::string message;
  } cases[] = {
      {"no entry", nullptr, "No wtagger specified."},
      {"missing file", &missing, "I can't open the wtagger " + missing + "."},
      {"another type", &other, "Unknown wtagger file type in " + other + "."},
  };
  for (const auto &c : cases) {
    RecordingHooks hooks;
    lingp_info *settings = init_lingp_info();
    if (c.path != nullptr) set_wtagger_lingp_info(settings, c.path->c_str());
    EXPECT_EQ(get_specified_wtagger_lingp_info(settings), nullptr) << c.name;
    EXPECT_TRUE(hooks.saw(c.message)) << c.name;
    rm_lingp_info(settings, 0);
  }
  lingp_info *settings = init_lingp_info();
  set_wtagger_lingp_info(settings, good.c_str());
  t = get_specified_wtagger_lingp_info(settings);
  EXPECT_NE(t, nullptr);
  rm_wtagger(t, 0);
  rm_lingp_info(settings, 0);
  for (const auto &p : {good, other}) std::remove(p.c_str());
}

const char *const kTwoSentences = "he barks. the dogs.";

TEST(LargeTexts, TokenOffsetsOverTwoSentencesInTheWholeText) {
  Fixture fx;
  dl_tab *positions = init_dl_tab(10);
  ASSERT_EQ(match_large_str_wtagger(positions, kTwoSentences, fx.tagger, 0), 6u);
  const std::vector<int32_t> expected{0, 2, 3, 8, 8, 9, 10, 13, 14, 18, 18, 19};
  for (uint32_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(get_at_dl_tab(positions, i), expected[i]) << i;
  // Line mode: the two lines are the units.
  EXPECT_EQ(match_large_str_wtagger(positions, "he barks\nthe dogs", fx.tagger, 1), 4u);
  EXPECT_EQ(get_at_dl_tab(positions, 4), 9);
  EXPECT_EQ(get_at_dl_tab(positions, 7), 17);
  free_dl_tab(positions);
}

TEST(LargeTexts, SubstitutionWritesWordTaggingAndAZeroByte) {
  Fixture fx;
  dl_tab *positions = init_dl_tab(10), *offsets = init_dl_tab(10);
  d_string *out = init_d_string(100);
  ASSERT_EQ(match_substitute_large_wtagger(positions, out, offsets, kTwoSentences, fx.tagger, 0),
            6u);
  const std::string text(out->buffer, out->length);
  std::vector<std::string> pieces;
  for (size_t at = 0; at < text.size(); at = text.find('\0', at) + 1)
    pieces.push_back(text.substr(at, text.find('\0', at) - at));
  // Without a case semantic a full stop is a plain (unknown) word.
  EXPECT_EQ(pieces, (std::vector<std::string>{"he/(Pro)", "barks/(V3s)", "./(N)", "the/(DET)",
                                              "dogs/(Npl)", "./(N)"}));
  EXPECT_EQ(text.back(), '\0');
  for (uint32_t i = 0; i < 6; ++i)
    EXPECT_EQ(text.substr(static_cast<size_t>(get_at_dl_tab(offsets, i)), pieces[i].size()),
              pieces[i])
        << i;
  EXPECT_EQ(get_at_dl_tab(positions, 6), 10);
  EXPECT_EQ(get_at_dl_tab(positions, 7), 13);
  free_d_string(out);
  free_dl_tab(positions);
  free_dl_tab(offsets);
}

TEST(LargeTexts, SimpleTaggingListsFirstAndSecondElements) {
  Fixture fx;
  dl_tab *positions = init_dl_tab(10);
  d_string *first = init_d_string(100), *second = init_d_string(100);
  EXPECT_EQ(tag_simple_wtagger(positions, first, second, "he barks", fx.tagger, fx.engine), 2u);
  EXPECT_STREQ(first->buffer, "Pro\nV3s\n\n");
  EXPECT_STREQ(second->buffer, "he\nbark\n\n");
  EXPECT_EQ(get_at_dl_tab(positions, 3), 7);
  free_d_string(first);
  free_d_string(second);
  free_dl_tab(positions);
}

TEST(LargeTexts, FilesTaggedLineByLine) {
  Fixture fx;
  FILE *in = mdic_test::text_stream("he barks\r\n\nthe dogs\n");
  FILE *out = std::tmpfile();
  tag_file_wtagger(out, in, fx.tagger);
  std::fclose(in);
  EXPECT_EQ(stream_test::bytes_of(out),
            "he(Pro,he,he) barks(V3s,bark,barks) \n\nthe(DET,the,the) dogs(Npl,dog,dogs) \n");
  std::fclose(out);
}

TEST(TagAutomatonText, ContextsAndBadLines) {
  FSOBJECT *aut = build_tag_automaton_wtagger(mdic_test::text_stream(kContexts), nullptr);
  ASSERT_NE(aut, nullptr);
  EXPECT_EQ(spaceDim_fsobject(aut), 2u);
  props *p = aut->props(aut);
  EXPECT_EQ(p->default_band, 0u);
  rm_fsobject(aut);
  struct Case {
    const char *name;
    const char *text;
    const char *message;
  } cases[] = {
      {"weight not a number", "five DET\n", "line 1: the weight is not an integer\n"},
      {"no labels", "# c\n5\n", "line 2: a context needs at least one label\n"},
  };
  for (const auto &c : cases) {
    RecordingHooks hooks;
    EXPECT_EQ(build_tag_automaton_wtagger(mdic_test::text_stream(c.text), nullptr), nullptr)
        << c.name;
    EXPECT_TRUE(hooks.saw(c.message)) << c.name;
  }
}

}  // namespace
