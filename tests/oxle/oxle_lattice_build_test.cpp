// Building a chunk's lattice: the words and items of the plain tokenizer
// (the chunk whole, or sentence by sentence), of the rule-based tagger
// (word, tag and case-insensitive items in building order), items for
// exported token types, paragraph-free flat strings with their maps, and
// one engine serving rule objects with different taggers in turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "morphology/u_htagger.h"
#include "oxle/ox/ox.h"
#include "oxle/ox/ox_context.h"
#include "oxle/ox/ox_engine.h"
#include "oxle/ox_classifier/ox_classifier.h"
#include "oxle/ti/ti.h"
#include "oxle/ti/ti_build.h"
#include "oxletool_compile.h"
#include "support/recording_hook.h"

namespace {

const std::string kMisc = std::string(QUV_BUILD_ROOT) + "/misc/zxine/";

ox *compile(const std::string &text) {
  RecordingHooks hooks;
  ox *rules = compile_oxle_text(text, "/");
  for (const auto &r : hooks.reports()) ADD_FAILURE() << r.text;
  return rules;
}

// Clears, sets and synchronises the lattice as the chunk matcher does, then
// runs the builder the rule object calls for.
void build(ox_engine *e, ox *rules, const std::string &text) {
  clear_ox_engine(e);
  set_input_string_ti(e->ti, text.c_str());
  sync_alph_ti(e->ti, get_alph_ox(rules));
  if (rules->classifier && rules->classifier->htagger) {
    init_htagger_result_ti(e->ti, rules);
    apply_tagging_ti(e->ti, rules, e);
  } else {
    tokenize_ti(e->ti, rules);
  }
}

// "id:label[start-end]sentence" for every item, then the words' spans.
std::string items(const ti *l) {
  std::string out;
  d_string *name = init_d_string(20);
  for (uint32_t id = 0; id < l->nb_items; ++id) {
    const ti_item *it = get_item_at_ti(l, id);
    getDString_alph_o(l->alph, name, it->label);
    out += std::to_string(id) + ":" + name->buffer + "[" + std::to_string(it->start) + "-" +
           std::to_string(it->end) + "]" + std::to_string(it->sentence) + " ";
  }
  free_d_string(name);
  return out;
}

std::string words(const ti *l) {
  std::string out;
  for (uint32_t w = 0; w < l->nb_words; ++w)
    out += std::string(get_at_d_strings(nullptr, l->words, w)) + "@" +
           std::to_string(get_word_start_ti(w, l)) + "-" + std::to_string(get_word_end_ti(w, l)) +
           "s" + std::to_string(get_at_dl_tab(l->word_sentence, w)) + " ";
  return out;
}

struct Engine {
  ox_engine *e = init_ox_engine();
  std::vector<ox *> rules;
  ~Engine() {
    // Any of the rule objects may be given; the last one is.
    rm_ox_engine(e, rules.empty() ? nullptr : rules.back(), 0);
    for (ox *r : rules) rm_ox(r, 0);
  }
  ox *add(const std::string &text) {
    rules.push_back(compile(text));
    return rules.back();
  }
};

TEST(LatticeBuildTokenizer, TheWholeChunkGivesWordItemsAndCaseItems) {
  Engine x;
  ox *rules = x.add("tokenizer charset [A-Za-z0-9]\nlist city: New York\n");
  rules->classifier->cis_flag = 1;
  rules->classifier->cis_suffix = init_d_string(4);
  strcpy_d_string(rules->classifier->cis_suffix, "_ci");
  build(x.e, rules, "I love New York");
  EXPECT_EQ(words(x.e->ti), "I@0-0s0 love@2-5s0 New@7-9s0 York@11-14s0 ");
  EXPECT_EQ(items(x.e->ti),
            "0:I[0-1]0 1:i_ci[0-1]0 2:love[1-2]0 3:love_ci[1-2]0 4:New[2-3]0 5:new_ci[2-3]0 "
            "6:York[3-4]0 7:york_ci[3-4]0 ");
  EXPECT_EQ(x.e->ti->sentence_counter, 1u);
  // An empty chunk has position 0 only and no items.
  build(x.e, rules, "");
  EXPECT_EQ(x.e->ti->nb_words, 0u);
  EXPECT_EQ(x.e->ti->nb_items, 0u);
  EXPECT_EQ(x.e->ti->graph->nb_states, 1u);
}

TEST(LatticeBuildTokenizer, AnExportedTokenTypeAddsItsConceptAfterTheWord) {
  Engine x;
  ox *rules = x.add("tokenizer charset [A-Za-z0-9]\nlist city: Paris\n");
  const uint32_t city = inString_alph_o(get_alph_ox(rules), "city", nullptr);
  // The charset tokenizer's tokens have one type; pair it with "city".
  build(x.e, rules, "Paris");
  const int32_t type = get_at_dl_tab(x.e->ti->word_tk_type, 0);
  rules->nb_exported_tk_types = 1;
  rules->exported_tk_types = init_dl_tab(1);
  rules->exported_tk_type_concepts = init_dl_tab(1);
  set_at_dl_tab(rules->exported_tk_types, 0, type);
  set_at_dl_tab(rules->exported_tk_type_concepts, 0, static_cast<int32_t>(city));
  EXPECT_EQ(get_concept_id_if_tk_type_exported(rules, type), city);
  EXPECT_EQ(get_concept_id_if_tk_type_exported(rules, type + 1), 100000000u);
  build(x.e, rules, "Paris Rome");
  EXPECT_EQ(items(x.e->ti), "0:Paris[0-1]0 1:city[0-1]0 2:Rome[1-2]0 3:city[1-2]0 ");
}

TEST(LatticeBuildTokenizer, SentenceBySentenceNumbersEverySentenceWithWords) {
  Engine x;
  ox *rules = x.add("tokenizer charset [A-Za-z]\nsentences " + kMisc + "en.utf8.stkzo\nmode 1\n");
  // The middle sentence has no word of the charset tokenizer but still
  // takes its number.
  build(x.e, rules, "Hi there. 123 456! Bye now.");
  EXPECT_EQ(words(x.e->ti), "Hi@0-1s0 there@3-7s0 Bye@19-21s2 now@23-25s2 ");
  EXPECT_EQ(x.e->ti->sentence_counter, 3u);
  EXPECT_EQ(items(x.e->ti), "0:Hi[0-1]0 1:there[1-2]0 2:Bye[2-3]2 3:now[3-4]2 ");
  EXPECT_EQ(get_at_dl_tab(x.e->ti->sentence_starts, 2), 19);
}

TEST(LatticeBuildTagger, WordTagAndCaseItemsTakeIdsWordByWord) {
  Engine x;
  ox *rules = x.add("tokenizer charset [A-Za-z0-9]\ntagger " + kMisc + "en.utf8.std.htagger\n");
  rules->classifier->cis_flag = 1;
  rules->classifier->cis_suffix = init_d_string(4);
  build(x.e, rules, "Dogs bark. Cats sleep.");
  const ti *l = x.e->ti;
  ASSERT_GE(l->nb_words, 4u);
  d_string *name = init_d_string(10);
  for (uint32_t w = 0; w < 2; ++w) {
    const std::string word = get_at_d_strings(nullptr, l->words, w);
    const ti_item *it = get_item_at_ti(l, 3 * w);
    getDString_alph_o(l->alph, name, it->label);
    EXPECT_EQ(name->buffer, word);
    getDString_alph_o(l->alph, name, get_item_at_ti(l, 3 * w + 1)->label);
    EXPECT_EQ(name->buffer[0], ':') << name->buffer;
    EXPECT_GT(name->length, 1u);
    getDString_alph_o(l->alph, name, get_item_at_ti(l, 3 * w + 2)->label);
    std::string lower = word;
    for (char &ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(name->buffer, lower);
    EXPECT_EQ(get_item_at_ti(l, 3 * w)->start, w);
  }
  free_d_string(name);
  EXPECT_EQ(get_word_start_ti(0, l), 0u);
  EXPECT_EQ(get_word_end_ti(0, l), 3u);
  EXPECT_NE(l->sent_info, nullptr);
}

// One engine, rule objects with different taggers in turn: each chunk is
// tagged by its own rule object's tagger, as a fresh engine would tag it,
// and the sentence record goes back to the tokenizer that filled it.
TEST(LatticeBuildTagger, OneEngineServesRuleObjectsWithDifferentTaggers) {
  const std::string text = "Die Katze schläft. The cat sleeps.";
  std::vector<std::string> fresh;
  for (const std::string &rule_text : {"tokenizer charset [A-Za-z]\ntagger " + kMisc + "en.utf8.std.htagger\n",
                                     "tagger " + kMisc + "de.utf8.std.htagger\n"}) {
    Engine alone;
    ox *rules = alone.add(rule_text);
    build(alone.e, rules, text);
    fresh.push_back(items(alone.e->ti));
  }
  EXPECT_NE(fresh[0], fresh[1]);
  Engine shared;
  ox *english = shared.add("tokenizer charset [A-Za-z]\ntagger " + kMisc + "en.utf8.std.htagger\n");
  // The second has no tokenizer of its own: its tagger's serves.
  ox *german = shared.add("tagger " + kMisc + "de.utf8.std.htagger\n");
  for (int round = 0; round < 2; ++round) {
    build(shared.e, english, text);
    EXPECT_EQ(items(shared.e->ti), fresh[0]) << round;
    build(shared.e, german, text);
    EXPECT_EQ(items(shared.e->ti), fresh[1]) << round;
  }
}

TEST(LatticeBuildFlatString, WordsJoinBySlashAndEveryByteMapsToItsWord) {
  Engine x;
  ox *rules = x.add("tokenizer charset [A-Za-z/]\nlist city: x\n");
  build(x.e, rules, "Ab  c/d E");
  d_string *flat = init_d_string(10), *lower = init_d_string(10);
  dl_tab *text_map = init_dl_tab(10), *flat_map = init_dl_tab(10), *lower_map = init_dl_tab(10);
  tokenized_ti_to_flat_string_map(x.e->ti, rules, flat, lower, text_map, flat_map, lower_map);
  EXPECT_STREQ(flat->buffer, "Ab/c sd/E");
  EXPECT_STREQ(lower->buffer, "ab/c sd/e");
  auto list = [](const dl_tab *t, uint32_t n) {
    std::string s;
    for (uint32_t i = 0; i < n; ++i) s += std::to_string(get_at_dl_tab(t, i));
    return s;
  };
  // Flat bytes A b / c ' ' s d / E and the terminator.
  EXPECT_EQ(list(flat_map, 10), "0001111122");
  EXPECT_EQ(list(lower_map, 10), "0001111122");
  // Text bytes A b ' ' ' ' c / d ' ' E: blanks belong to the word before.
  EXPECT_EQ(list(text_map, 9), "000011112");
  // Without the lower-cased string (no classifier reads it) the flat string
  // and its map are the same, and the lower map is left as it was.
  clear_d_string(flat);
  for (dl_tab *t : {text_map, flat_map, lower_map}) clear_dl_tab(t);
  tokenized_ti_to_flat_string_map(x.e->ti, rules, flat, nullptr, text_map, flat_map, lower_map);
  EXPECT_STREQ(flat->buffer, "Ab/c sd/E");
  EXPECT_EQ(list(flat_map, 10), "0001111122");
  EXPECT_EQ(list(lower_map, 10), "0000000000");
  EXPECT_EQ(list(text_map, 9), "000011112");
  free_d_string(flat);
  free_d_string(lower);
  for (dl_tab *t : {text_map, flat_map, lower_map}) free_dl_tab(t);
}

// Words as a builder may leave them: empty ones, a "/" inside one, blanks
// before the first, spans that touch or overlap.
struct FlatCase {
  std::string name, text;
  std::vector<ti_tagged_word> words;
};

void PrintTo(const FlatCase &c, std::ostream *os) { *os << c.name; }

class LatticeBuildFlatWords : public testing::TestWithParam<FlatCase> {};

// Without the lower-cased string the flat string and the maps are made in
// passes of their own; they must be those the word-by-word road makes.
TEST_P(LatticeBuildFlatWords, EitherRoadGivesTheSameStringAndMaps) {
  Engine x;
  ox *rules = x.add("tokenizer charset [a-z]\n");
  clear_ox_engine(x.e);
  set_input_string_ti(x.e->ti, GetParam().text.c_str());
  sync_alph_ti(x.e->ti, get_alph_ox(rules));
  const auto &w = GetParam().words;
  apply_tagged_words_ti(x.e->ti, rules, w.data(), static_cast<uint32_t>(w.size()));
  auto shown = [&](bool with_lower) {
    d_string *flat = init_d_string(4), *lower = init_d_string(4);
    dl_tab *text_map = init_dl_tab(2), *flat_map = init_dl_tab(2), *lower_map = init_dl_tab(2);
    tokenized_ti_to_flat_string_map(x.e->ti, rules, flat, with_lower ? lower : nullptr, text_map,
                                    flat_map, lower_map);
    std::string out = std::string(flat->buffer) + "|";
    for (uint32_t i = 0; i <= flat->length + 1; ++i) out += std::to_string(get_at_dl_tab(flat_map, i)) + " ";
    out += "|";
    for (uint32_t i = 0; i <= GetParam().text.size(); ++i)
      out += std::to_string(get_at_dl_tab(text_map, i)) + " ";
    free_d_string(flat);
    free_d_string(lower);
    for (dl_tab *t : {text_map, flat_map, lower_map}) free_dl_tab(t);
    return out;
  };
  EXPECT_EQ(shown(false), shown(true));
  // The string alone comes with the offsets of its separators, which stand
  // for its map in the classifier pass.
  d_string *flat = init_d_string(4), *joined = init_d_string(4);
  dl_tab *separators = init_dl_tab(2), *text_map = init_dl_tab(2), *flat_map = init_dl_tab(2);
  tokenized_ti_to_flat_string_map(x.e->ti, rules, joined, nullptr, text_map, flat_map, nullptr);
  const int32_t n = tokenized_ti_to_flat_string_separators(x.e->ti, flat, separators);
  EXPECT_STREQ(flat->buffer, joined->buffer);
  std::string expected, got;
  for (uint64_t i = 0; i < flat->length; ++i)
    if (flat->buffer[i] == '/') expected += std::to_string(i) + " ";
  for (int32_t k = 0; k < n; ++k) got += std::to_string(get_at_dl_tab(separators, k)) + " ";
  EXPECT_EQ(got, expected);
  free_d_string(flat);
  free_d_string(joined);
  for (dl_tab *t : {separators, text_map, flat_map}) free_dl_tab(t);
}

INSTANTIATE_TEST_SUITE_P(
    Words, LatticeBuildFlatWords,
    testing::Values(
        FlatCase{"plain", "ab cd  ef", {{0, 1, "ab", "N", 0}, {3, 4, "cd", "N", 0}, {7, 8, "ef", "N", 0}}},
        FlatCase{"one_word", "  word", {{2, 5, "word", "N", 0}}},
        FlatCase{"slashes", "a/b c", {{0, 2, "a/b", "N", 0}, {4, 4, "c", "N", 0}}},
        FlatCase{"empty_first", "x y", {{0, 0, "", "N", 0}, {2, 2, "y", "N", 0}}},
        FlatCase{"empty_only", "x", {{0, 0, "", "N", 0}}},
        FlatCase{"empty_between", "ab c d", {{0, 1, "ab", "N", 0}, {3, 3, "", "N", 0}, {5, 5, "d", "N", 0}}},
        FlatCase{"touching", "abcd", {{0, 1, "ab", "N", 0}, {2, 3, "cd", "N", 0}}}),
    [](const testing::TestParamInfo<FlatCase> &i) { return i.param.name; });

// The Unicode tagger's road: words with their byte spans in the chunk,
// each with its word item and its tag item, and the roots kept per word.
TEST(LatticeBuildUnicodeTagger, WordsAndTagsComeFromTheUnicodeTagger) {
  u_htagger *tagger = load_u_htagger((kMisc + "chinese.uhtagger").c_str());
  ASSERT_NE(tagger, nullptr);
  Engine x;
  ox *rules = x.add("tokenizer charset [A-Za-z]\n");
  rules->classifier->u_htagger = tagger;  // released with the rule object
  ox_context *context = init_ox_context();
  const std::string text = "\xe6\x88\x91\xe7\x88\xb1\xe5\x8c\x97\xe4\xba\xac\xe3\x80\x82";  // I love Beijing.
  clear_ox_engine(x.e);
  set_input_string_ti(x.e->ti, text.c_str());
  sync_alph_ti(x.e->ti, get_alph_ox(rules));
  EXPECT_EQ(apply_utagging_ti(x.e->ti, rules, context, x.e), 1);
  const ti *l = x.e->ti;
  ASSERT_GE(l->nb_words, 2u);
  EXPECT_EQ(l->nb_items, 2 * l->nb_words);  // a word item and a tag item each
  d_string *name = init_d_string(10);
  for (uint32_t w = 0; w < l->nb_words; ++w) {
    const std::string word = get_at_d_strings(nullptr, l->words, w);
    EXPECT_EQ(text.substr(get_word_start_ti(w, l), get_word_end_ti(w, l) - get_word_start_ti(w, l) + 1), word) << w;
    getDString_alph_o(l->alph, name, get_item_at_ti(l, 2 * w)->label);
    EXPECT_EQ(name->buffer, word);
    getDString_alph_o(l->alph, name, get_item_at_ti(l, 2 * w + 1)->label);
    EXPECT_EQ(name->buffer[0], ':');
    EXPECT_NE(std::string(get_at_d_strings(nullptr, l->roots, w)), "");
  }
  EXPECT_NE(x.e->u_htagger_engine, nullptr);
  free_d_string(name);
  rm_ox_context(context, 0);
}

}  // namespace
