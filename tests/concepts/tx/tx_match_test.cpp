// Matching a text: the words and their maps, the classifier and
// regular-expression stages through selection into the result, case
// insensitivity, categories of the input, and the encoding check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "categories/mcatobj/mcatobj.h"
#include "categories/mcatobj/mcatobj_match.h"
#include "concepts/tx/tx.h"
#include "concepts/tx/tx_context.h"
#include "concepts/tx/tx_data.h"
#include "concepts/tx/tx_engine.h"
#include "concepts/tx/tx_input.h"
#include "concepts/tx/tx_result.h"
#include "encodings/chmap.h"
#include "encodings/kx_encoding.h"
#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "grammar/rtn/rtn.h"
#include "grammar/treg/treg.h"
#include "morphology/hntagger.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/classifier.h"
#include "tokenize/fpat.h"
#include "tokenize/tokenizer_o.h"
#include "tx_fixture.h"

namespace {

tokenizer_o *word_tokenizer(const char *set = "[A-Za-z0-9]") {
  return charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize(set));
}

// Pattern data with the given CLASSIFIER patterns, a classifier of the
// given "entry,info" lines and a tokenizer.
struct Matching {
  std::filesystem::path dir = quv_test::scratch_dir("quv_txmatch_");
  tx_data *data;
  tx_context *ctx = init_tx_context();
  tx_engine *engine = init_tx_engine();
  tx_result *result = init_tx_result();
  Matching(const std::vector<std::pair<std::string, int32_t>> &patterns,
           const std::vector<std::string> &lines, const char *set = "[A-Za-z0-9]")
      : data(tx_test::make_data(patterns)) {
    data->tokenizer = word_tokenizer(set);
    if (!lines.empty()) {
      const std::string path = (dir / "cl.txt").string();
      std::ofstream out(path);
      for (const std::string &l : lines) out << l << "\n";
      out.close();
      data->classifier = build_classifier_with_strings(path.c_str(), '/', ',', 1);
    }
  }
  ~Matching() {
    rm_tx_result(result, 0);
    rm_tx_engine(engine, 0);
    rm_tx_context(ctx, 0);
    rm_tx_data(data, 0);
    std::filesystem::remove_all(dir);
  }
  std::string printed(const char *text) {
    match_analyze_tx(result, text, data, ctx, engine);
    const std::string path = (dir / "out.txt").string();
    FILE *f = std::fopen(path.c_str(), "w");
    display_tx_result(f, result, ctx, data);
    std::fclose(f);
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// One classifier match goes through selection into the printed result, its
// info's backslash-c shown as a comma.
TEST(Matching, ClassifierMatchReachesPrintedResult) {
  Matching m({{"people/PERSON", 3}}, {"John,0:a\\cb"});
  EXPECT_EQ(m.printed("John went"),
            "John went\nRESULT: 1 matches.\n<PERSON>[0(0)-0(3)] /John/ ANALYSIS={} INFO={a,b}\n");
  // Without level automata the words come from the tokenizer alone.
  EXPECT_EQ(m.result->sentence_filled, 0);
  EXPECT_EQ(m.result->word_count, 2);
}

// An absent text clears the result and gives no matches.
TEST(Matching, AbsentTextGivesEmptyResult) {
  Matching m({{"PERSON", 3}}, {"John,0:a"});
  m.printed("John went");
  EXPECT_EQ(match_analyze_tx(m.result, nullptr, m.data, m.ctx, m.engine), 0u);
  EXPECT_EQ(get_nb_matches_tx_result(m.result), 0u);
}

struct CaseCase {
  const char *name;
  int32_t case_insensitive;
  uint32_t matches;
};

void PrintTo(const CaseCase &c, std::ostream *os) { *os << c.name; }

class CaseFolding : public testing::TestWithParam<CaseCase> {};

// Lower-case entries match capitalised words only in a case-insensitive
// context.
TEST_P(CaseFolding, LowerCaseEntryMatchesCapitalisedWord) {
  Matching m({{"PERSON", 3}}, {"new/york,0:city"});
  m.ctx->case_insensitive = GetParam().case_insensitive;
  EXPECT_EQ(match_analyze_tx(m.result, "to New York", m.data, m.ctx, m.engine),
            GetParam().matches);
}

const CaseCase kCaseCases[] = {{"sensitive_misses", 0, 0u}, {"insensitive_finds", 1, 1u}};
INSTANTIATE_TEST_SUITE_P(Cases, CaseFolding, testing::ValuesIn(kCaseCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A regular-expression set runs over the text; overlapping matches of one
// pattern from successive start bytes merge, and the bytes are the text's.
TEST(Matching, RegexMatchesTakeTheirBytesFromTheText) {
  Matching m({{"YEAR", 5}}, {});
  fpat *f = tx_test::regex_set("[0-9][0-9]+", "0:y");
  ASSERT_NE(f, nullptr);
  m.data->regex_fpat = f;
  ASSERT_EQ(match_analyze_tx(m.result, "in 1999, not 7", m.data, m.ctx, m.engine), 1u);
  d_string *s = init_d_string(8);
  get_match_string_tx_result(s, 0, m.result);
  EXPECT_STREQ(get_buff_d_string(s), "1999");
  EXPECT_EQ(get_char_start_tx_result(0, m.result), 3);
  EXPECT_EQ(get_char_end_tx_result(0, m.result), 6);
  EXPECT_EQ(get_word_start_tx_result(0, m.result), 1);
  free_d_string(s);
}

struct FlatCase {
  const char *name;
  const char *text;
  const char *set;
  const char *flat;
  std::vector<int32_t> raw;   // per byte of the text
  std::vector<int32_t> flat_words;  // per byte of the flat string and its end
};

void PrintTo(const FlatCase &c, std::ostream *os) { *os << c.name; }

class FlatString : public testing::TestWithParam<FlatCase> {};

// Words joined by "/", a slash inside a word as " s"; bytes between words
// belong to the word before, and so do separators in the flat string.
TEST_P(FlatString, WordsAndMaps) {
  const FlatCase &c = GetParam();
  tokenizer_o *tk = word_tokenizer(c.set);
  d_string *flat = init_d_string(8);
  dl_tab *raw = init_dl_tab(4), *fmap = init_dl_tab(4), *spans = init_dl_tab(4);
  tokenize_to_flat_string_maps(flat, raw, fmap, spans, c.text, tk);
  EXPECT_STREQ(get_buff_d_string(flat), c.flat);
  for (size_t i = 0; i < c.raw.size(); ++i) EXPECT_EQ(get_at_dl_tab(raw, i), c.raw[i]) << i;
  for (size_t i = 0; i < c.flat_words.size(); ++i)
    EXPECT_EQ(get_at_dl_tab(fmap, i), c.flat_words[i]) << i;
  free_d_string(flat);
  free_dl_tab(raw);
  free_dl_tab(fmap);
  free_dl_tab(spans);
  rm_tokenizer_o(tk, 0);
}

const FlatCase kFlatCases[] = {
    {"two_words", " ab cd", "[a-z]", "ab/cd", {-1, 0, 0, 0, 1, 1}, {0, 0, 0, 1, 1, 1}},
    {"slash_inside_word_stays_one_word", "a/b c", "[a-z/]", "a sb/c", {0, 0, 0, 0, 1},
     {0, 0, 0, 0, 0, 1, 1}},
};
INSTANTIATE_TEST_SUITE_P(Cases, FlatString, testing::ValuesIn(kFlatCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Entry points without input see no category: an item needing one is
// dropped, one needing its absence kept, though the data has a category
// object.
TEST(Categories, WithoutInputNoCategoryIsFound) {
  Matching m({{"A", 3}, {"B", 3}}, {"John,0:__KXOP1:1:a,1:__KXOP2:1:b"});
  m.data->mcatobj = init_mcatobj();
  ASSERT_EQ(match_analyze_tx(m.result, "John", m.data, m.ctx, m.engine), 1u);
  d_string *names = init_d_string(8);
  get_pattern_names_tx_result(names, 0, m.result, m.data);
  EXPECT_STREQ(get_buff_d_string(names), "B");
  free_d_string(names);
}

// An XML input is parsed once; matched again with its text unchanged it
// stays a parsed document (it used to go on as plain text).
TEST(Categories, UnchangedXmlInputStaysParsedDocument) {
  tx_data *data = tx_test::make_data({{"A", 3}});
  tx_input *input = init_tx_input();
  set_input_tx_input(input, "<doc><title>John</title></doc>");
  set_format_tx_input(input, "xml");
  hash_string *table = init_hash_string(8, 0);
  for (int round = 0; round < 2; ++round) {
    get_mcat_match_hash_string(table, data, input);
    EXPECT_EQ(input->parsed, 1) << round;
    EXPECT_EQ(is_xml_mcatobj_input(input->mcatobj_input), 1) << round;
  }
  set_input_tx_input(input, "<doc>");  // not XML: text from now on
  get_mcat_match_hash_string(table, data, input);
  EXPECT_EQ(is_xml_mcatobj_input(input->mcatobj_input), 0);
  free_hash_string(table);
  rm_tx_input(input, 0);
  rm_tx_data(data, 0);
}

// A tagger working in another encoding than the context's, without a
// character map to convert, is reported, and the text gets no matches
// rather than spans over bytes of the wrong encoding.
TEST(Encodings, MismatchWithoutCharacterMapGivesNoMatches) {
  Matching m({{"PERSON", 3}}, {"John,0:a"});
  hntagger *tagger = init_hntagger();
  tagger->tokenizer = m.data->tokenizer;
  m.data->tokenizer = nullptr;
  m.data->hntagger = tagger;
  ASSERT_EQ(tagger->internal_encoding, 3);
  EXPECT_EQ(match_analyze_tx(m.result, "John went", m.data, m.ctx, m.engine), 1u);
  RecordingHooks hooks;
  m.ctx->encoding = static_cast<int32_t>(str_to_id_kx_encoding("utf-8"));
  ASSERT_NE(m.ctx->encoding, 3);
  EXPECT_EQ(match_analyze_tx(m.result, "John went", m.data, m.ctx, m.engine), 0u);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].text.rfind("Internal encoding (", 0), 0u);
}

// The same tagger with a character map: its words are cut from the text
// converted to Latin-1, and a classifier match over them spans the whole
// of its last character in the caller's UTF-8 bytes.
TEST(Encodings, ConvertedClassifierMatchSpansTheCallersBytes) {
  const std::string path = std::string(QUV_BUILD_ROOT) + "/misc/zxine/chmap.bin";
  chmap *map = load_chmap(path.c_str());
  if (map == nullptr) GTEST_SKIP() << "no " << path;
  Matching m({{"PLACE", 3}}, {"caf\xe9,0:a"}, "[A-Za-z\xe9]");
  hntagger *tagger = init_hntagger();
  tagger->tokenizer = m.data->tokenizer;
  m.data->tokenizer = nullptr;
  m.data->hntagger = tagger;
  m.data->chmap = map;
  m.ctx->encoding = static_cast<int32_t>(str_to_id_kx_encoding("utf-8"));
  ASSERT_EQ(match_analyze_tx(m.result, "the caf\xc3\xa9 dogs", m.data, m.ctx, m.engine), 1u);
  EXPECT_EQ(get_char_start_tx_result(0, m.result), 4);
  EXPECT_EQ(get_char_end_tx_result(0, m.result), 8);
  d_string *matched = init_d_string(8);
  get_match_string_tx_result(matched, 0, m.result);
  EXPECT_STREQ(get_buff_d_string(matched), "caf\xc3\xa9");
  free_d_string(matched);
}

}  // namespace

namespace {

// A level automaton reading the lattice labels of "new york".
FSOBJECT *new_york_level(ALPH_O *alph) {
  FSOBJECT *level = tx_test::make_acceptor(alph);
  tx_test::add(level, 0, "##", 1);
  tx_test::add(level, 1, "new", 2);
  tx_test::add(level, 2, "##", 3);
  tx_test::add(level, 3, "york", 4);
  level->setStateType(level, 4, 1);
  return level;
}

// Pattern data with a level automaton but no lexical syntax matches over a
// label alphabet of its own: the lattice path runs, the level finds "new
// york" and the classifier stage still runs beside it.
TEST(Matching, LevelsWithoutLexicalSyntaxUseOwnAlphabet) {
  Matching m({{"CITY", 2}, {"PLACE", 3}}, {"york,1:p"});
  FSOBJECT *level = new_york_level(nullptr);
  tx_test::set_first_level(m.data, 1, level, 0);
  m.ctx->tagging = 0;
  m.ctx->longest_match = 0;
  EXPECT_EQ(m.printed("to new york"),
            "to new york\nRESULT: 2 matches.\n"
            "<CITY>[1(3)-2(10)] /new york/ ANALYSIS={} INFO={}\n"
            "<PLACE>[2(7)-2(10)] /york/ ANALYSIS={} INFO={p}\n");
  EXPECT_EQ(m.result->sentence_filled, 1);
  EXPECT_EQ(m.result->word_count, 3);
}

}  // namespace

namespace {

// A grammar pattern's match gets its analysis: the Earley parse of the
// matched stretch, cleaned into the words it read (the word separators
// "##" advance from word to word) and the brackets of the starred labels,
// each followed by a blank.
TEST(Matching, GrammarMatchGetsItsCleanedParseAsAnalysis) {
  Matching m({{"CITY", 2}}, {});
  const std::string grammar = (m.dir / "city.gram").string();
  std::ofstream(grammar) << "*C = ## new ## york\n";
  FILE *g = std::fopen(grammar.c_str(), "r");
  rtn *net = build_from_gram_file_rtn(g, "*C");
  std::fclose(g);
  ASSERT_NE(net, nullptr);
  ALPH_O *words = net->fso->getAlph(net->fso, 0);
  m.data->rtns[0] = net;
  m.data->compiled[0] = 1;
  m.data->lex_syntax = tx_test::make_acceptor(words);  // the word alphabet the net reads
  const uint32_t open = words->inString(words, "(*C", nullptr);
  const uint32_t close = words->inString(words, "*C)", nullptr);
  ASSERT_NE(open, 100000000u);
  m.data->label_types_len[0] = std::max(open, close) + 1;
  m.data->label_types[0] = tx_test::cells<uint8_t>(m.data->label_types_len[0]);
  m.data->label_types[0][open] = m.data->label_types[0][close] = 1;
  FSOBJECT *level = new_york_level(words);
  tx_test::set_first_level(m.data, 1, level, 0);
  m.ctx->tagging = 0;
  EXPECT_EQ(m.printed("to new york"),
            "to new york\nRESULT: 1 matches.\n"
            "<CITY>[1(3)-2(10)] /new york/ ANALYSIS={(*C new york *C) } INFO={}\n");
}

}  // namespace
