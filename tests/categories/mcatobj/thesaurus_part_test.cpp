// The thesaurus part: terms standing for categories, their lists, the
// categories a whole-term text gives, the part's stored form, and custom
// expansions.
#include "mcatobj_fixture.h"

#include <cstring>

#include "categories/mcatobj/mcatobj_thsrs.h"
#include "encodings/unicode/case_semantic.h"
#include "foundation/two_dim_tables.h"
#include "tokenize/tokenizer_o.h"

namespace {

class ThesaurusPart : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    o = object({{"Sports", 10, "(OR,\"s\")"}, {"Sports:News", 11, "(OR,\"n\")"},
                {"Music", 12, "(OR,\"m\")"}});
    tk = load_tokenizer_o(punctuation_tokenizer(dir).c_str());
    add_count_tokenizer_o(tk);
  }
  void TearDown() override {
    tk->rm(tk, 0);
    ObjectTest::TearDown();
  }
  mcatobj_thsrs *build(const std::string &text) {
    return build_thesaurus_mcatobj(file("thesaurus", text).c_str(), o->name_index, tk, nullptr);
  }
  // The category names a text gives, in order.
  std::vector<std::string> names_of(const std::string &text) {
    dl_tab *positions = init_dl_tab(4);
    d_string *names = init_d_string(10);
    const uint32_t n = match_thesaurus_mcatobj(positions, names, text.c_str(), o, engine);
    std::vector<std::string> out;
    for (const char *p = names->buffer; out.size() < n; p += std::strlen(p) + 1) out.push_back(p);
    for (uint32_t k = 0; k < n; ++k) {
      EXPECT_EQ(get_at_dl_tab(positions, 2 * k), 0);
      EXPECT_EQ(get_at_dl_tab(positions, 2 * k + 1), static_cast<int32_t>(text.size()) - 1);
    }
    free_dl_tab(positions);
    free_d_string(names);
    return out;
  }
  std::vector<std::vector<uint32_t>> lists(const mcatobj_thsrs *t) {
    std::vector<std::vector<uint32_t>> out(t->category_lists->nb_rows);
    for (uint32_t r = 0; r < out.size(); ++r)
      for (uint32_t i = 0; i < get_row_size_static_dl2_tab(t->category_lists, r); ++i)
        out[r].push_back(get_at_static_dl2_tab(t->category_lists, r, i));
    return out;
  }
  mcatobj *o = nullptr;
  tokenizer_o *tk = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(ThesaurusPart, WholeTermTextsGiveTheirCategories) {
  mcatobj_thsrs *t = build(
      "Sports:football, tennis ball\n"
      "Music:tennis ball,jazz\n"
      "Sports__KX_COLON__News:headline\n"
      "Unknown:jazz\n"
      "no colon here\n");
  ASSERT_NE(t, nullptr);
  o->thesaurus_part = t;
  ++t->ref_count;
  EXPECT_EQ(names_of("football"), Names{"Sports"});
  EXPECT_EQ(names_of("tennis ball"), (Names{"Sports", "Music"}));
  EXPECT_EQ(names_of("headline"), Names{"Sports:News"});
  EXPECT_EQ(names_of("jazz"), Names{"Music"});
  // A term plus one more character is no whole term.
  EXPECT_EQ(names_of("jazzy"), Names{});
  EXPECT_EQ(names_of("jazz "), Names{});
  EXPECT_EQ(names_of("football jazz"), Names{});
}

TEST_F(ThesaurusPart, EqualCategoryListsAreSharedAndTheLastTermGetsItsRow) {
  mcatobj_thsrs *t = build("Music:alpha,beta\nSports:gamma\nSports:zeta\nMusic:zeta\n");
  ASSERT_NE(t, nullptr);
  // alpha and beta share [2]; gamma [0]; zeta, last in sorted order, [0, 2].
  EXPECT_EQ(lists(t), (std::vector<std::vector<uint32_t>>{{2}, {0}, {0, 2}}));
  EXPECT_EQ(slurp(path("thesaurus.th4")), "alpha,0\nbeta,0\ngamma,1\nzeta,2\n");
  rm_mcatobj_thsrs(t, 0);
}

TEST_F(ThesaurusPart, NothingUsableGivesNoPart) {
  EXPECT_EQ(build(""), nullptr);
  EXPECT_EQ(build("Unknown:a,b\nno colon\n"), nullptr);
}

TEST_F(ThesaurusPart, MissingFilesAreReported) {
  RecordingHooks hooks;
  EXPECT_EQ(build_thesaurus_mcatobj(path("absent").c_str(), o->name_index, tk, nullptr), nullptr);
  EXPECT_TRUE(hooks.saw("Unable to open " + path("absent") + ".")) << hooks.count();
  hooks.clear();
  fs::create_directory(path("thesaurus.th2"));
  EXPECT_EQ(build("Sports:ball\n"), nullptr);
  EXPECT_TRUE(hooks.saw(path("thesaurus.th2") + ": cannot open file for writing\n"));
}

TEST_F(ThesaurusPart, StoredFormRoundTripsAndRefusesCutsAndOtherHeads) {
  mcatobj_thsrs *t = build("Sports:football\nMusic:jazz,football\n");
  ASSERT_NE(t, nullptr);
  const std::string bytes = written([&](FILE *f) { write_mcatobj_thsrs(f, t); });
  EXPECT_EQ(words_of(bytes)[0], MCATOBJ_THSRS_TYPE);
  EXPECT_EQ(words_of(bytes)[1], 1);
  FILE *f = stream_of(bytes);
  mcatobj_thsrs *back = read_mcatobj_thsrs(f);
  fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(written([&](FILE *g) { write_mcatobj_thsrs(g, back); }), bytes);
  const std::string header("\x01\0\0\0\x45\x98\x66\0", 8);
  mcatobj_thsrs *loaded = load_mcatobj_thsrs(file("part", header + bytes).c_str());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(lists(loaded), lists(t));
  EXPECT_EQ(load_mcatobj_thsrs(file("bare", bytes).c_str()), nullptr);
  EXPECT_EQ(load_mcatobj_thsrs(path("absent").c_str()), nullptr);
  RecordingHooks hooks;
  for (size_t n = 0; n < bytes.size(); ++n) {
    FILE *g = stream_of(bytes.substr(0, n));
    mcatobj_thsrs *cut = read_mcatobj_thsrs(g);
    fclose(g);
    EXPECT_EQ(cut, nullptr) << n;
    if (cut) rm_mcatobj_thsrs(cut, 0);
  }
  rm_mcatobj_thsrs(loaded, 0);
  rm_mcatobj_thsrs(back, 0);
  rm_mcatobj_thsrs(t, 0);
}

TEST_F(ThesaurusPart, CustomExpansionsReplaceByCategory) {
  build_custom_expansion_mcatobj(o, file("custom", "Music:a,b\nNope:x\n\nMusic:c,d\nSports__KX_COLON__News:n\n").c_str(),
                                 o->name_index);
  ASSERT_NE(o->has_custom_expansion, nullptr);
  EXPECT_EQ(std::vector<int>(o->has_custom_expansion, o->has_custom_expansion + 3),
            (std::vector<int>{0, 1, 1}));
  EXPECT_STREQ(get_at_d_strings(nullptr, o->custom_expansions, 2), "c,d");
  EXPECT_STREQ(get_at_d_strings(nullptr, o->custom_expansions, 1), "n");
  // Names that are no categories leave the all-zero tables; an empty or
  // missing file leaves none.
  build_custom_expansion_mcatobj(o, file("custom2", "Nope:x\n").c_str(), o->name_index);
  ASSERT_NE(o->has_custom_expansion, nullptr);
  EXPECT_EQ(std::vector<int>(o->has_custom_expansion, o->has_custom_expansion + 3),
            (std::vector<int>{0, 0, 0}));
  build_custom_expansion_mcatobj(o, file("custom3", "\n").c_str(), o->name_index);
  EXPECT_EQ(o->has_custom_expansion, nullptr);
  EXPECT_EQ(o->custom_expansions, nullptr);
  build_custom_expansion_mcatobj(o, path("absent").c_str(), o->name_index);
  EXPECT_EQ(o->has_custom_expansion, nullptr);
}

}  // namespace
