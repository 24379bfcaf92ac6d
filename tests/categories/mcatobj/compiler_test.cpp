// Compiling a category file into a category object: category indexes and
// names, the rule file, references between categories, weights and cutoffs,
// metadata, tokenizers, thesaurus, categorizer, and the compiler's messages.
#include "mcatobj_fixture.h"

#include "categories/mcatobj/category_compiler.h"
#include "categories/mcatobj/mcatobj_file.h"
#include "categories/mcatobj/mcatobj_thsrs.h"
#include "foundation/static_d_strings.h"
#include "language_double.h"
#include "tokenize/sentence_tkzo.h"
#include "categories/mcatrules/matchpos.h"
#include "encodings/unicode/case_mapping.h"
#include "foundation/binio.h"
#include "tokenize/fpat.h"

namespace {

struct Options {
  std::string thesaurus, custom, weighted_terms, paragraph_list, language;
  int32_t keep = 1;
  int32_t weight_mode = 0;
  std::vector<std::pair<std::string, std::string>> metadata;  // kind, content
  std::string tokenizer;  // empty: the word tokenizer
};

class Compiler : public ObjectTest {
 protected:
  // The object of the category file, or null; its messages in `hooks`.
  mcatobj *compile(const std::string &lines, const Options &opt = {}, const std::string &weights = "") {
    const std::string cats = file("cats", lines);
    if (!weights.empty()) file("cats.wt", weights);
    d_strings *paths = init_d_strings(4), *kinds = init_d_strings(4);
    for (size_t i = 0; i < opt.metadata.size(); ++i) {
      set_at_d_strings(kinds, static_cast<uint32_t>(i), opt.metadata[i].first.c_str());
      set_at_d_strings(paths, static_cast<uint32_t>(i),
                       file("meta" + std::to_string(i), opt.metadata[i].second).c_str());
    }
    const std::string tk = opt.tokenizer.empty() ? tokenizer : opt.tokenizer;
    auto arg = [this](const std::string &name, const std::string &content) -> std::string {
      return content.empty() ? std::string() : file(name, content);
    };
    const std::string th = arg("thesaurus", opt.thesaurus), cu = arg("custom", opt.custom),
                      wt = arg("terms", opt.weighted_terms);
    auto c = [](const std::string &s) { return s.empty() ? nullptr : s.c_str(); };
    testing::internal::CaptureStderr();
    mcatobj *o = build_from_config_mcatobj(
        cats.c_str(), tk.c_str(), nullptr, semantic.c_str(), nullptr, nullptr, c(opt.paragraph_list),
        nullptr, nullptr, 0, opt.weight_mode, 0, c(opt.language), opt.language.empty() ? nullptr : "ctx",
        c(th), c(cu), opt.keep, nullptr, nullptr, nullptr, nullptr, 0, nullptr, paths, kinds,
        static_cast<int32_t>(opt.metadata.size()), c(wt));
    stderr_text = testing::internal::GetCapturedStderr();
    rm_d_strings(paths, 0);
    rm_d_strings(kinds, 0);
    if (o) objects.push_back(o);
    return o;
  }
  std::vector<int32_t> numbers(const mcatobj *o) {
    return std::vector<int32_t>(o->external_catids, o->external_catids + o->nb_cats);
  }
  std::vector<std::string> names(const mcatobj *o) {
    std::vector<std::string> out;
    d_string *s = init_d_string(10);
    for (uint32_t c = 0; c < o->nb_cats; ++c) {
      get_catname_mcatobj(s, c, o);
      out.push_back(s->buffer);
    }
    free_d_string(s);
    return out;
  }
  RecordingHooks hooks;
  std::string stderr_text;
};

using Ints = std::vector<int32_t>;
using Strings = std::vector<std::string>;

TEST_F(Compiler, TwoCategoriesMatchWithTheirNumbersNamesAndSpans) {
  mcatobj *o = compile("5:Animals:(AND,\"red\",\"fox\")\n9:Zebras:\"zebra\"\n");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(slurp(path("cats.3.tmp")), "R0:(AND,\"red\",\"fox\")\nR1:(OR,\"zebra\")\n");
  EXPECT_EQ(slurp(path("cats.2.tmp")), slurp(path("cats")));
  set_match_each_rule_mcatobj_context(context, 1);
  ASSERT_EQ(found(o, "Red fox"), (std::vector<Found>{{5, "Animals", 0.0f, 1}}));
  ASSERT_EQ(get_nb_matches_in_rule_mcatobj_result(result, 0), 2);
  std::vector<std::pair<int32_t, int32_t>> spans;
  for (uint32_t m = 0; m < 2; ++m) {
    int32_t s, e;
    get_rule_matchpos_mcatobj_result(&s, &e, 0, m, result);
    spans.emplace_back(s, e);
  }
  EXPECT_EQ(spans, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {4, 6}}));
  EXPECT_EQ(found(o, "zebra"), (std::vector<Found>{{9, "Zebras", 0.0f, 1}}));
  d_string *s = init_d_string(10);
  get_rule_mcatobj(s, 0, o);
  EXPECT_STREQ(s->buffer, "5:Animals:(AND,\"red\",\"fox\")");
  get_expansion_mcatobj(s, 0, o);
  EXPECT_STREQ(s->buffer, "red,fox");
  free_d_string(s);
}

TEST_F(Compiler, ANumberThatComesBackStartsANewCategory) {
  mcatobj *o = compile("5:A:\"a\"\n9:B:\"b\"\n5:A:\"c\"\n");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(numbers(o), (Ints{5, 9, 5}));
  EXPECT_EQ(std::vector<uint32_t>(o->rule_categories, o->rule_categories + 3), (std::vector<uint32_t>{0, 1, 2}));
  // The name index keeps the later of two equal names.
  EXPECT_EQ(get_info_static_hash_string("A", o->name_index), 2u);
}

TEST_F(Compiler, InconsistentNamesAreReportedAndTheLineJoinsTheCategory) {
  mcatobj *o = compile("1:Sports:\"ball\"\n1:Sport:\"goal\"\n");
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(hooks.saw("inconsistent names: \"Sport\" vs. \"Sports\"\n"));
  EXPECT_EQ(names(o), Strings{"Sports"});
  EXPECT_EQ(slurp(path("cats.3.tmp")), "R0:(OR,\"ball\",\"goal\")\n");
}

TEST_F(Compiler, NegativeOnlyCategoriesTakeNoIndex) {
  mcatobj *o = compile("1:A:-\"x\"\n2:B:\"b\"\n3:C:NEAR_2,\"c\"\n4:D:\"d\"\n# comment\n");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(numbers(o), (Ints{2, 4}));
  EXPECT_EQ(slurp(path("cats.3.tmp")), "R0:(OR,\"b\")\nR1:(OR,\"d\")\n");
}

TEST_F(Compiler, TheNumberOfNoOpenCategoryIsACategoryLikeAnyOther) {
  // 100000000, and a number wrapping to it in 32 bits, name one category.
  mcatobj *o = compile("100000000:Big:\"big\"\n4394967296:Big:\"bigger\"\n7:S:\"s\"\n");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(numbers(o), (Ints{100000000, 7}));
  EXPECT_EQ(names(o), (Strings{"Big", "S"}));
  EXPECT_EQ(slurp(path("cats.3.tmp")), "R0:(OR,\"big\",\"bigger\")\nR1:(OR,\"s\")\n");
  EXPECT_EQ(compile("100000000:Last:\"z\"\n") != nullptr && objects.back()->nb_cats == 1, true);
}

TEST_F(Compiler, ReferencesResolveToCategoriesAnywhereInTheFile) {
  mcatobj *o = compile("1:A:(OR,_tmac:\"@Later\",\"a\")\n2:Later:\"l\"\n");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(slurp(path("cats.4.tmp")), "R0:(OR,_tmac:\"@1\",\"a\")\nR1:(OR,\"l\")\n");
  EXPECT_EQ(found(o, "l").size(), 2u);
}

TEST_F(Compiler, AnUnknownReferenceIsReportedAndItsLineCut) {
  compile("1:A:(OR,_tmac:\"@Nope\",\"a\")\n2:B:\"b\"\n");
  EXPECT_TRUE(hooks.saw("Unknown macro name: Nope."));
  EXPECT_EQ(slurp(path("cats.4.tmp")), "R0:(OR,_tmac:\"@\nR1:(OR,\"b\")\n");
}

TEST_F(Compiler, AMissingCategoryFileGivesNone) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(build_from_config_mcatobj(path("absent").c_str(), tokenizer.c_str(), nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, nullptr,
                                      nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                                      nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr),
            nullptr);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(hooks.saw("Unable to open " + path("absent") + "."));
}

TEST_F(Compiler, ThresholdCategoriesGetTheCategorizersCategories) {
  Options opt;
  opt.weighted_terms = "__threshold,Pets:1\ncat,x:0.5\ndog,x:0.5\n__threshold,Farm:1\ncow,x:1\n";
  mcatobj *o = compile(
      "3:Pets:(OR,\"zqxTHRESHOLDzqx\")\n4:Plain:\"horse\"\n6:Farm:(OR,\"zqxTHRESHOLDzqx\")\n", opt);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(std::vector<int32_t>(o->threshold_flags, o->threshold_flags + 3), (Ints{1, 0, 1}));
  ASSERT_NE(o->rule_set->wcat_obj, nullptr);
  EXPECT_EQ(o->rule_set->wcat_obj->nb_category_ids, 2u);
  EXPECT_EQ(found(o, "a cat and a dog"), (std::vector<Found>{{3, "Pets", 0.0f, 1}}));
  EXPECT_EQ(found(o, "cow horse cat"), (std::vector<Found>{{6, "Farm", 0.0f, 1}, {4, "Plain", 0.0f, 1}}));
}

TEST_F(Compiler, TheLastLineOfACategoryDecidesItsThresholdMark) {
  mcatobj *o = compile("3:P:(OR,\"zqxTHRESHOLDzqx\")\n3:P:\"x\"\n4:Q:\"y\"\n4:Q:(OR,\"zqxTHRESHOLDzqx\")\n");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(std::vector<int32_t>(o->threshold_flags, o->threshold_flags + 2), (Ints{0, 1}));
}

struct WeightsCase {
  const char *name;
  std::string weights;
  uint32_t bias;
  int32_t cutoff_model;
  float default_cutoff;
  std::vector<float> bias_factors, rule_factors, cutoffs;
  Ints hidden;
};

class WeightsFiles : public Compiler, public testing::WithParamInterface<WeightsCase> {};

TEST_P(WeightsFiles, GiveTheWeightingAndCutoffTables) {
  const WeightsCase &c = GetParam();
  mcatobj *o = compile("1:A:\"a\"\n2:B__KX_COLON__C:\"b\"\n", {}, c.weights);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->weight_model, 1);
  EXPECT_EQ(o->bias, c.bias);
  EXPECT_EQ(o->cutoff_model, c.cutoff_model);
  EXPECT_EQ(o->default_cutoff, c.default_cutoff);
  for (uint32_t k = 0; k < 2; ++k) {
    EXPECT_EQ(*get_at_df_tab(o->bias_factors, k), c.bias_factors[k]) << k;
    EXPECT_EQ(*get_at_df_tab(o->rule_weight_factors, k), c.rule_factors[k]) << k;
    if (c.cutoff_model) {
      EXPECT_EQ(*get_at_df_tab(o->cutoffs, k), c.cutoffs[k]) << k;
    }
    EXPECT_EQ(o->excluded[k], c.hidden[k]) << k;
  }
  if (!c.cutoff_model) {
    EXPECT_EQ(o->cutoffs, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Compiler, WeightsFiles,
    testing::Values(
        WeightsCase{"bias_only", "3\n", 3, 0, 0.0f, {0, 0}, {1, 1}, {}, {0, 0}},
        WeightsCase{"bias_and_cutoff", "3:0.5\n", 3, 1, 0.5f, {0, 0}, {1, 1}, {0, 0}, {0, 0}},
        WeightsCase{"no_number", "x\n", 0, 0, 0.0f, {0, 0}, {1, 1}, {}, {0, 0}},
        WeightsCase{"two_values", "1\nA:0.2:2\n", 1, 0, 0.0f, {0.2f, 0}, {2, 1}, {}, {0, 0}},
        WeightsCase{"two_values_after_more", "1:0.1\nA:0.5:1:0.9:1\nA:0.2:2\n", 1, 1, 0.1f,
                    {0.2f, 0}, {2, 1}, {0, 0}, {0, 0}},
        WeightsCase{"no_number_value", "1\nA:x\n", 1, 0, 0.0f, {0, 0}, {1, 1}, {}, {0, 0}},
        WeightsCase{"three_values_switch_cutoffs_on", "1\nA:0.2:2:0.7\n", 1, 1, 0.0f, {0.2f, 0},
                    {2, 1}, {0.7f, 0}, {0, 0}},
        WeightsCase{"four_values_hide", "1\nA:0.2:2:0.7:1\n", 1, 1, 0.0f, {0.2f, 0}, {2, 1},
                    {0.7f, 0}, {1, 0}},
        WeightsCase{"colon_in_name", "1\nB__KX_COLON__C:0.3:4\n", 1, 0, 0.0f, {0, 0.3f}, {1, 4}, {}, {0, 0}},
        WeightsCase{"unknown_names_and_empty_lines", "1\n\nZ:0.3:4\nno colon\n", 1, 0, 0.0f, {0, 0},
                    {1, 1}, {}, {0, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Compiler, HiddenCategoriesNeverReachAResult) {
  mcatobj *o = compile("1:A:\"a\"\n2:B:\"b\"\n", {}, "0\nA:0:1:0:1\n");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(found(o, "a b"), (std::vector<Found>{{2, "B", 0.0f, 1}}));
}

TEST_F(Compiler, MetadataOfKnownKindsOnlyAndNotThesaurusOrQuery) {
  Options opt;
  opt.metadata = {{"Thesaurus", "A:ignored\n"},
                  {"Description", "A:about a\nNope:x\n\nB\nA:about A\n"},
                  {"Query", "A:q\n"},
                  {"Colour", "A:red\n"},
                  {"Author", "Nope:x\n"}};
  mcatobj *o = compile("1:A:\"a\"\n2:B:\"b\"\n", opt);
  ASSERT_NE(o, nullptr);
  ASSERT_NE(o->descriptions, nullptr);
  EXPECT_STREQ(get_at_static_d_strings(0, o->descriptions), "about A");
  EXPECT_STREQ(get_at_static_d_strings(1, o->descriptions), "");
  EXPECT_EQ(o->authors, nullptr);
  EXPECT_EQ(slurp(path("thesaurus.th2")), "");
}

TEST_F(Compiler, AParagraphSeparatorListBuildsTheParagraphTokenizer) {
  uint32_t n = 0;
  d_strings *list = split_paragraph_separators_mcatobj("\\n\\n,\\r\\n\\r\\n", &n);
  ASSERT_EQ(n, 2u);
  EXPECT_STREQ(get_at_d_strings(nullptr, list, 0), "\n\n");
  EXPECT_STREQ(get_at_d_strings(nullptr, list, 1), "\r\n\r\n");
  rm_d_strings(list, 0);
  list = split_paragraph_separators_mcatobj("a\\,b,\\x,\\t,end\\", &n);
  ASSERT_EQ(n, 4u);
  EXPECT_STREQ(get_at_d_strings(nullptr, list, 0), "a\\,b");
  EXPECT_STREQ(get_at_d_strings(nullptr, list, 1), "\\x");
  EXPECT_STREQ(get_at_d_strings(nullptr, list, 2), "\t");
  EXPECT_STREQ(get_at_d_strings(nullptr, list, 3), "end\\");
  rm_d_strings(list, 0);
  Options opt;
  opt.paragraph_list = "\\n\\n,\\r\\n\\r\\n";
  mcatobj *o = compile("1:A:\"a\"\n", opt);
  ASSERT_NE(o, nullptr);
  EXPECT_NE(o->rule_set->paragraph_tokenizer, nullptr);
  EXPECT_FALSE(hooks.saw("FSO in paragraph FPAT must be of type AT_L13\n"));
}

TEST_F(Compiler, AParagraphPatternFileBuildsTheParagraphTokenizer) {
  const std::string patterns = file("paragraphs", "\\n\\n,1\n");
  const std::string cats = file("cats", "1:A:\"a\"\n");
  testing::internal::CaptureStderr();
  mcatobj *o = build_from_config_mcatobj(cats.c_str(), tokenizer.c_str(), nullptr, nullptr, nullptr,
                                         patterns.c_str(), "ignored,list", nullptr, nullptr, 0, 0, 0,
                                         nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                         nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr);
  testing::internal::GetCapturedStderr();
  ASSERT_NE(o, nullptr);
  objects.push_back(o);
  EXPECT_NE(o->rule_set->paragraph_tokenizer, nullptr);
  EXPECT_FALSE(hooks.saw("FSO in paragraph FPAT must be of type AT_L13\n"));
}

TEST_F(Compiler, TheThesaurusAndCustomExpansionsJoinTheObject) {
  Options opt;
  opt.tokenizer = punctuation_tokenizer(dir);
  opt.thesaurus = "Zebras:zebra,quagga\n";
  opt.custom = "Zebras:stripes\n";
  mcatobj *o = compile("9:Zebras:\"zebra\"\n", opt);
  ASSERT_NE(o, nullptr);
  ASSERT_NE(o->thesaurus_part, nullptr);
  dl_tab *positions = init_dl_tab(4);
  d_string *names = init_d_string(10);
  EXPECT_EQ(match_thesaurus_mcatobj(positions, names, "quagga", o, engine), 1u);
  EXPECT_STREQ(names->buffer, "Zebras");
  d_string *s = init_d_string(10);
  get_expansion_mcatobj(s, 0, o);
  EXPECT_STREQ(s->buffer, "stripes");
  free_d_string(s);
  free_d_string(names);
  free_dl_tab(positions);
}

TEST_F(Compiler, WithALanguagePackageWidenedTermsBecomeTheirVariants) {
  LanguageDouble language;
  Options opt;
  opt.language = path("en.pkg");
  mcatobj *o = compile("1:Walking:(OR,_body:\"walk@V\")\n", opt);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(slurp(path("cats.3.tmp")),
            "R0:(OR,(OR,_body:\"walk\",_body:\"walks\",_body:\"walked\",_body:\"walking\"))\n");
}

TEST_F(Compiler, WithoutLanguagePackagesLinesAreTakenAsTheyAre) {
  Options opt;
  opt.language = path("en.pkg");
  mcatobj *o = compile("1:Walking:(OR,_body:\"walk@V\")\n", opt);
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(hooks.saw(path("en.pkg") + ": cannot open file\n"));
  EXPECT_EQ(slurp(path("cats.3.tmp")), "R0:(OR,_body:\"walk@v\")\n");
}

TEST_F(Compiler, TheObjectRoundTripsThroughItsFile) {
  Options opt;
  opt.weighted_terms = "__threshold,Pets:1\ncat,x:1\n";
  mcatobj *o = compile("3:Pets:(OR,\"zqxTHRESHOLDzqx\")\n4:Plain:\"horse\"\n", opt, "1:0.5\nPlain:0.5:1:0.25\n");
  ASSERT_NE(o, nullptr);
  const std::string bytes = written([&](FILE *f) { write_mcatobj(f, o); });
  FILE *f = stream_of(bytes);
  mcatobj *back = read_mcatobj(f);
  fclose(f);
  ASSERT_NE(back, nullptr);
  objects.push_back(back);
  EXPECT_EQ(written([&](FILE *g) { write_mcatobj(g, back); }), bytes);
  EXPECT_EQ(found(back, "cat horse"), found(o, "cat horse"));
}

}  // namespace

namespace {

TEST_F(Compiler, MappingFilesFoldTermsAndJoinTheObject) {
  case_mapping *cm = init_case_mapping();
  set_at_dl_tab(cm->lower, 0xC9, 0xE9);
  const std::string cm_path = path("case.map");
  FILE *f = fopen(cm_path.c_str(), "wb");
  write_file_type(f, 1, CASE_MAPPING_TYPE);
  write_case_mapping(f, cm);
  fclose(f);
  rm_case_mapping(cm, 0);
  hash_string *concept_names = init_hash_string(10, 0);
  mcat_concept_info *info = init_mcat_concept_info(concept_names, 40);
  const std::string cats = file("cats", "1:A:(AND,\"\xC3\x89t\xC3\xA9\",\"x\":Person:)\n");
  testing::internal::CaptureStderr();
  mcatobj *o = build_from_config_mcatobj(cats.c_str(), tokenizer.c_str(), nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, nullptr,
                                         nullptr, nullptr, 1, cm_path.c_str(), info, nullptr, nullptr,
                                         0, nullptr, nullptr, nullptr, 0, nullptr);
  testing::internal::GetCapturedStderr();
  ASSERT_NE(o, nullptr);
  objects.push_back(o);
  ASSERT_NE(o->case_map, nullptr);
  EXPECT_EQ(get_at_dl_tab(o->case_map->lower, 0xC9), 0xE9);
  EXPECT_EQ(slurp(path("cats.3.tmp")), "R0:(AND,\"\xC3\xA9t\xC3\xA9\",\"x\":40:)\n");
  EXPECT_EQ(get_info_hash_string("Person", concept_names), 40u);
  rm_mcat_concept_info(info, 0);
  free_hash_string(concept_names);
}

TEST_F(Compiler, ASentenceTokenizerFileBecomesTheRuleSets) {
  sentence_tkzo *t = build_fpat_sentence_tkzo(build_from_str_fpat("."));
  const std::string st = path("sentences.stk");
  FILE *f = fopen(st.c_str(), "wb");
  write_file_type(f, 1, SENTENCE_TKZO_TYPE);
  write_sentence_tkzo(f, t);
  fclose(f);
  rm_sentence_tkzo(t, 0);
  const std::string cats = file("cats", "1:A:\"a\"\n");
  testing::internal::CaptureStderr();
  mcatobj *o = build_from_config_mcatobj(cats.c_str(), tokenizer.c_str(), st.c_str(), nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, nullptr,
                                         nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0,
                                         nullptr, nullptr, nullptr, 0, nullptr);
  testing::internal::GetCapturedStderr();
  ASSERT_NE(o, nullptr);
  objects.push_back(o);
  EXPECT_NE(o->rule_set->sentence_tokenizer, nullptr);
}

TEST_F(ObjectTest, SettersAndReferenceCounts) {
  mcatobj *o = object({{"A", 1, "(OR,\"x\")"}});
  const uint32_t utf8 = set_encoding_mcatobj(o, "utf-8");
  EXPECT_NE(utf8, 0u);
  EXPECT_EQ(get_encoding_mcatobj(o), utf8);
  EXPECT_EQ(set_encoding_mcatobj(o, "no-such-encoding"), 0u);
  hash_string *h = init_hash_string(10, 0);
  add_elt_hash_string(h, "x", 2);
  set_term_normalization_factors_mcatobj(o, hash_string_to_static_hash_string(h));
  set_term_normalization_factors_mcatobj(o, hash_string_to_static_hash_string(h));  // the first released
  free_hash_string(h);
  EXPECT_EQ(get_info_static_hash_string("x", o->term_normalization_factors), 2u);
  inc_refcount_mcatobj(o);  // two holders
  inc_refcount_mcatobj(o);
  inc_refcount_mcatobj(nullptr);
  rm_mcatobj(o, 0);  // one holder less; the fixture's release frees it
  EXPECT_EQ(o->ref_count, 1);
  rm_mcatobj(o, 7);  // another owner's release does nothing
  EXPECT_EQ(o->ref_count, 1);
  EXPECT_EQ(get_anchor_individual_field_instances_mcatobj(o), 0);
}

}  // namespace
