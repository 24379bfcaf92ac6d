// The Thai tagger: built without rules it still writes a readable body (an
// empty rule object), a rule object with an automaton and strings survives
// a round trip, and it tags nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/d_strings.h"
#include "foundation/file_cookies.h"
#include "fst/fsobject.h"
#include "language_tagger_fixture.h"
#include "morphology/korean_tagger_common.h"
#include "morphology/mdic_o.h"
#include "morphology/thai_tagger.h"

namespace {

class ThaiTagger : public LanguageTaggerTest {
 protected:
  void TearDown() override {
    free_thai_tagger(tagger);
    LanguageTaggerTest::TearDown();
  }
  std::string object_file() {
    def_mdic *o = build_def_mdic(write("thai.txt", "kon,kon/N\n").c_str(), nullptr, nullptr,
                                 build_dir.c_str());
    const std::string path = (dir / "thai.mdic_o").string();
    FILE *f = std::fopen(path.c_str(), "wb");
    fwrite_mdic_o(reinterpret_cast<mdic_o *>(o), f);
    std::fclose(f);
    free_def_mdic(o);
    return path;
  }
  void make() {
    tagger = build_thai_tagger(object_file().c_str(), tokenizer_file().c_str(), "rules.txt");
    ASSERT_NE(tagger, nullptr);
  }
  std::string body() {
    return bytes_of([&](FILE *f) { EXPECT_EQ(fwrite_thai_tagger(tagger, f), 1); });
  }
  static thai_tagger *read(const std::string &b) {
    FILE *f = fmemopen(const_cast<char *>(b.data()), b.size(), "rb");
    thai_tagger *t = fread_thai_tagger(f);
    p_fclose(f);
    return t;
  }
  thai_tagger *tagger = nullptr;
};

TEST_F(ThaiTagger, ItTagsNothing) {
  make();
  result = init_tagger_result_o(TAGGER_RESULT_KR);
  EXPECT_EQ(tag_string_thai_tagger(result, "kon kon", tagger), 0);
  EXPECT_EQ(get_nb_results_tagger_result_o(result), 0);
  EXPECT_NE(get_mdic_o_thai_tagger(tagger), nullptr);
}

TEST_F(ThaiTagger, WithoutRulesAnEmptyRuleObjectIsWritten) {
  make();
  EXPECT_EQ(tagger->rules, nullptr);
  thai_tagger *copy = read(body());
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->rules, nullptr);
  ASSERT_NE(copy->rules->fso, nullptr);
  EXPECT_EQ(copy->rules->fso->nb_states, 1u);
  EXPECT_EQ(get_nb_strings_d_strings(copy->rules->strings), 0u);
  free_thai_tagger(copy);
}

TEST_F(ThaiTagger, ARuleObjectWithAutomatonAndStringsReadsBackWhole) {
  make();
  tagger->rules = init_trule();
  tagger->rules->fso = empty_fso_korean_tagger();
  set_at_d_strings(tagger->rules->strings, 0, "first");
  set_at_d_strings(tagger->rules->strings, 1, "second");
  const std::string bytes = body();
  thai_tagger *copy = read(bytes);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->rules->fso, nullptr);
  EXPECT_EQ(get_nb_strings_d_strings(copy->rules->strings), 2u);
  EXPECT_STREQ(get_at_d_strings(nullptr, copy->rules->strings, 1), "second");
  free_thai_tagger(copy);
  RecordingHooks hooks;
  for (size_t cut : {size_t{0}, size_t{4}, bytes.size() / 2, bytes.size() - 1}) {
    hooks.clear();
    EXPECT_EQ(read(bytes.substr(0, cut)), nullptr) << cut;
    EXPECT_TRUE(hooks.saw("Bad thai_tagger in file.")) << cut;
  }
}

TEST_F(ThaiTagger, AMissingOrDamagedDictionaryObjectGivesNoTagger) {
  RecordingHooks hooks;
  const std::string missing = (dir / "missing.mdic_o").string();
  EXPECT_EQ(build_thai_tagger(missing.c_str(), tokenizer_file().c_str(), nullptr), nullptr);
  EXPECT_TRUE(hooks.saw(missing + ": cannot open file\n"));
  hooks.clear();
  const std::string damaged = write("damaged.mdic_o", "xyz");
  EXPECT_EQ(build_thai_tagger(damaged.c_str(), tokenizer_file().c_str(), nullptr), nullptr);
  EXPECT_TRUE(hooks.saw("Bad def_mdic in file."));
  EXPECT_FALSE(hooks.saw(damaged + ": cannot open file\n"));
}

}  // namespace
