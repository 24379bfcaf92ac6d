// The language package: its file in every version and the bare tagger
// file, damaged files, the labels a read and a built package take, user
// equivalents and the package's own tag prefixes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "encodings/unicode/case_semantic.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/static_hash.h"
#include "morphology/mdic.h"
#include "morphology/wtagger.h"
#include "support/recording_hook.h"
#include "thesaurus/tlp/language_pkg.h"
#include "tlp_fixture.h"

using tlp_test::Parts;
using tlp_test::read_bytes;
using tlp_test::write_text;

namespace {

constexpr int32_t kNone = 100000000;

// A body of an older version, laid out by hand: the tagger (bare in
// version 2, else behind its marker or `tagger_marker`), the generation
// dictionary, the analysis dictionary (3 on), the language, two absent
// automata, then one absent part per later version.
std::string old_body(int32_t version, const Parts &p, int32_t tagger_marker = 430238) {
  FILE *f = std::tmpfile();
  kx_write_int32_t(f, 123098);
  kx_write_int32_t(f, version);
  if (version == 2) {
    write_wtagger(f, p.tagger);
  } else {
    kx_write_int32_t(f, tagger_marker);
    if (tagger_marker == 430238) write_wtagger(f, p.tagger);
  }
  kx_write_int32_t(f, 90532);
  write_mdic(f, p.generation);
  if (version >= 3) {
    kx_write_int32_t(f, 90532);
    write_mdic(f, p.analysis);
  }
  kx_write_int32_t(f, 7);  // language
  kx_write_int32_t(f, kNone);
  kx_write_int32_t(f, kNone);
  for (int32_t v = 4; v <= version; ++v) kx_write_int32_t(f, kNone);
  const std::string bytes = tlp_test::stream_text_of(f);
  p_fclose(f);
  return bytes;
}

language_pkg *read_bytes_as_package(const std::string &bytes) {
  FILE *f = tlp_test::stream_of(bytes);
  language_pkg *p = read_language_pkg(f);
  p_fclose(f);
  return p;
}

class LanguagePackage : public ::testing::Test {
 protected:
  void SetUp() override { parts_ = std::make_unique<Parts>(); }
  std::unique_ptr<Parts> parts_;
};

class OlderBodies : public LanguagePackage, public ::testing::WithParamInterface<int32_t> {};

TEST_P(OlderBodies, ReadWithTheirPartsLabelsAndForm) {
  const int32_t version = GetParam();
  language_pkg *p = read_bytes_as_package(old_body(version, *parts_));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->form, version);
  EXPECT_EQ(p->language, 7);
  ASSERT_NE(p->tagger, nullptr);
  EXPECT_NE(p->generation, nullptr);
  EXPECT_EQ(p->analysis != nullptr, version >= 3);
  EXPECT_EQ(p->cs, nullptr);
  EXPECT_EQ(p->compounds, nullptr);
  // A read package takes "A", "N", "Npl" and "PN" from its tagger.
  const int32_t n = p->noun_tag;
  EXPECT_NE(n, kNone);
  EXPECT_NE(p->adj_tag, kNone);
  EXPECT_NE(p->plural_noun_tag, kNone);
  EXPECT_NE(p->proper_noun_tag, kNone);
  EXPECT_EQ(std::set<int32_t>({p->adj_tag, n, p->plural_noun_tag, p->proper_noun_tag}).size(), 4u);
  rm_language_pkg(p, 0);
}

INSTANTIATE_TEST_SUITE_P(Versions, OlderBodies, ::testing::Values(2, 3, 4, 5, 6),
                         [](const auto &info) { return "Version" + std::to_string(info.param); });

TEST_F(LanguagePackage, AnotherMarkerBeforeTheTaggerMeansNoTagger) {
  language_pkg *p = read_bytes_as_package(old_body(3, *parts_, kNone));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->tagger, nullptr);
  EXPECT_EQ(p->noun_tag, 0);
  EXPECT_EQ(p->adj_tag, 0);
  EXPECT_EQ(p->plural_noun_tag, 0);
  EXPECT_EQ(p->proper_noun_tag, 0);
  EXPECT_NE(p->analysis, nullptr);
  rm_language_pkg(p, 0);
}

TEST_F(LanguagePackage, ABareTaggerFileLoadsAsEnglishOfFormOne) {
  const auto path = parts_->dir / "bare.wtagger";
  FILE *f = std::fopen(path.c_str(), "wb");
  write_wtagger(f, parts_->tagger);
  kx_write_int32_t(f, 90532);
  write_mdic(f, parts_->generation);
  p_fclose(f);
  language_pkg *p = load_language_pkg(path.c_str());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->language, 2);
  EXPECT_EQ(p->form, 1);
  EXPECT_NE(p->tagger, nullptr);
  EXPECT_NE(p->generation, nullptr);
  EXPECT_NE(p->noun_tag, kNone);
  EXPECT_NE(p->adj_tag, kNone);
  EXPECT_NE(p->plural_noun_tag, kNone);
  EXPECT_NE(p->proper_noun_tag, kNone);
  char name[64];
  get_language_language_pkg(name, p);
  EXPECT_STREQ(name, "ENGLISH");
  rm_language_pkg(p, 0);
}

TEST_F(LanguagePackage, ABuiltPackageTakesAdjNotAAndHasNoPluralLabel) {
  language_pkg *built = parts_->package();
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->form, 0);
  EXPECT_EQ(built->plural_noun_tag, 0);
  const auto path = parts_->dir / "built.tlp";
  ASSERT_EQ(save_language_pkg(path.c_str(), built), 1);
  language_pkg *read = load_language_pkg(path.c_str());
  ASSERT_NE(read, nullptr);
  EXPECT_NE(built->adj_tag, read->adj_tag);  // "Adj" against "A"
  EXPECT_NE(built->adj_tag, kNone);
  EXPECT_EQ(built->noun_tag, read->noun_tag);
  EXPECT_EQ(built->proper_noun_tag, read->proper_noun_tag);
  EXPECT_NE(read->plural_noun_tag, 0);
  rm_language_pkg(read, 0);
  rm_language_pkg(built, 0);
}

TEST_F(LanguagePackage, AReadPackageWritesBackToTheSameBytes) {
  language_pkg *built = parts_->package();
  ASSERT_EQ(add_tags_language_pkg(built, "Noun"), 1);  // never stored
  const auto user = parts_->dir / "user.txt";
  write_text(user, "car:auto,automobile\n");
  ASSERT_EQ(add_user_language_pkg(built, user.c_str()), 1);
  const auto first = parts_->dir / "first.tlp", second = parts_->dir / "second.tlp";
  ASSERT_EQ(save_language_pkg(first.c_str(), built), 1);
  language_pkg *read = load_language_pkg(first.c_str());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->form, 6);
  EXPECT_NE(read->cs, nullptr);
  EXPECT_NE(read->user, nullptr);
  EXPECT_EQ(read->nb_expansion_tags, 0);
  // The parts' own writers may settle their form at the first round trip
  // (a built tagger's alphabet): from a read package on, bytes are stable.
  ASSERT_EQ(save_language_pkg(second.c_str(), read), 1);
  language_pkg *again = load_language_pkg(second.c_str());
  ASSERT_NE(again, nullptr);
  const auto third = parts_->dir / "third.tlp";
  ASSERT_EQ(save_language_pkg(third.c_str(), again), 1);
  rm_language_pkg(again, 0);
  const std::string a = read_bytes(second), b = read_bytes(third);
  EXPECT_EQ(a.size(), b.size());
  EXPECT_TRUE(a == b) << "first difference at "
                      << std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
  rm_language_pkg(read, 0);
  rm_language_pkg(built, 0);
}

TEST_F(LanguagePackage, RefusedBodiesSayWhyAndGiveNone) {
  struct Case {
    const char *name;
    std::string bytes;
    const char *message;  // "" for none
  };
  auto words = [](std::initializer_list<int32_t> values) {
    std::string s;
    for (int32_t v : values)
      for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
    return s;
  };
  const Case cases[] = {
      {"WrongType", words({123099, 6}), ""},
      {"VersionOne", words({123098, 1}), "Unknown file version (1)\n"},
      {"VersionSeven", words({123098, 7}), "Unknown file version (7)\n"},
      {"EndsAfterTheType", words({123098}), "Bad language_pkg in file."},
      {"EndsBeforeTheLanguage", words({123098, 6, kNone, kNone, kNone}), "Bad language_pkg in file."},
      {"EndsBeforeTheUserTable",
       words({123098, 6, kNone, kNone, kNone, 2, kNone, kNone, kNone, kNone}),
       "Bad language_pkg in file."},
      {"Empty", "", "Bad language_pkg in file."},
  };
  for (const Case &c : cases) {
    RecordingHooks hooks;
    EXPECT_EQ(read_bytes_as_package(c.bytes), nullptr) << c.name;
    if (*c.message == 0)
      EXPECT_EQ(hooks.count(), 0u) << c.name;
    else
      EXPECT_TRUE(hooks.saw(c.message)) << c.name;
  }
  // The shortest complete body: every part absent.
  language_pkg *p = read_bytes_as_package(
      words({123098, 6, kNone, kNone, kNone, 2, kNone, kNone, kNone, kNone, kNone}));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->language, 2);
  rm_language_pkg(p, 0);
}

TEST_F(LanguagePackage, EveryCutOfAFullFileIsRefused) {
  language_pkg *built = parts_->package();
  FILE *f = std::tmpfile();
  write_language_pkg(f, built);
  const std::string bytes = tlp_test::stream_text_of(f);
  p_fclose(f);
  rm_language_pkg(built, 0);
  // Every cut inside a part's header and a sample of cuts inside bodies.
  RecordingHooks hooks;
  for (size_t cut = 0; cut < bytes.size(); cut += cut < 64 ? 1 : 997) {
    hooks.clear();
    EXPECT_EQ(read_bytes_as_package(bytes.substr(0, cut)), nullptr) << cut;
    EXPECT_GE(hooks.count(), 1u) << cut;
  }
}

TEST_F(LanguagePackage, AFileThatCannotBeOpenedIsReported) {
  RecordingHooks hooks;
  const std::string path = (parts_->dir / "absent.tlp").string();
  EXPECT_EQ(load_language_pkg(path.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw(path + ": cannot open file\n"));
}

std::string user_list(const language_pkg *p, const char *key) {
  d_string *out = init_d_string(16);
  const bool found = get_string_static_hash_string(out, key, p->user) != kNone;
  std::string s = found ? out->buffer : "(absent)";
  free_d_string(out);
  return s;
}

TEST_F(LanguagePackage, UserLinesMapEveryWordToTheWholeList) {
  const auto path = parts_->dir / "user_lines.txt";
  write_text(path,
             "car:auto,automobile\n"
             "no colon here\n"
             "empty:\n"
             "a:,b\n"
             "x:one\n"
             "x:two\n");
  language_pkg *p = init_language_pkg();
  ASSERT_EQ(add_user_language_pkg(p, path.c_str()), 1);
  const std::vector<std::pair<const char *, const char *>> cases = {
      {"car", "car,auto,automobile"}, {"auto", "car,auto,automobile"},
      {"automobile", "car,auto,automobile"}, {"no colon here", "(absent)"},
      {"empty", "(absent)"}, {"b", "a,,b"}, {"a", "a,,b"},
      {"x", "x,two"},  // a later line wins
      {"one", "x,one"}, {"two", "x,two"},
  };
  for (const auto &[key, list] : cases) EXPECT_EQ(user_list(p, key), list) << key;
  // An unopenable file keeps the table.
  RecordingHooks hooks;
  EXPECT_EQ(add_user_language_pkg(p, (parts_->dir / "absent.txt").c_str()), 0);
  EXPECT_EQ(hooks.count(), 1u);
  EXPECT_EQ(user_list(p, "car"), "car,auto,automobile");
  rm_language_pkg(p, 0);
}

TEST_F(LanguagePackage, OwnTagPrefixesDecideWhichTagsExpand) {
  language_pkg *p = init_language_pkg();
  EXPECT_FALSE(should_expand_tag_language_pkg("N", p));  // no prefixes
  ASSERT_EQ(add_tags_language_pkg(p, "Nouns, \tVerbal,Adjectives,Pro"), 1);
  EXPECT_EQ(p->nb_expansion_tags, 4);
  const std::vector<std::pair<const char *, bool>> cases = {
      {"N", true},     {"Npl", true},   {"V3sg", true}, {"Vpt", true},  {"A", true},
      {"Acomp", true}, {"Pro", true},   {"Prep", false},
      {"nSpecial", true},  // its first byte is a prefix's letter lower-cased
      {"vx", true},    {"Det", false},  {"C", false},   {"", false},
  };
  for (const auto &[tag, expands] : cases) EXPECT_EQ(should_expand_tag_language_pkg(tag, p), expands) << tag;
  // A second list replaces the first.
  add_tags_language_pkg(p, "Verb");
  EXPECT_EQ(p->nb_expansion_tags, 1);
  EXPECT_FALSE(should_expand_tag_language_pkg("N", p));
  EXPECT_TRUE(should_expand_tag_language_pkg("V", p));
  rm_language_pkg(p, 0);
}

TEST_F(LanguagePackage, TheEngineComesAndGoesWithOrWithoutAPackage) {
  language_pkg_mem_engine *e = init_language_pkg_mem_engine(nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_NE(e->tagging, nullptr);
  EXPECT_NE(e->sentence, nullptr);
  EXPECT_NE(e->tags, nullptr);
  rm_language_pkg_mem_engine(e, nullptr);
  language_pkg *p = parts_->package();
  e = init_language_pkg_mem_engine(p);
  ++e->ref_count;
  rm_language_pkg_mem_engine(e, p);
  EXPECT_EQ(e->ref_count, 1);
  rm_language_pkg_mem_engine(e, p);
  // A package shared twice goes at its second release only.
  p->ref_count = 2;
  rm_language_pkg(p, 1);  // another tag: nothing
  EXPECT_EQ(p->ref_count, 2);
  rm_language_pkg(p, 0);
  EXPECT_EQ(p->ref_count, 1);
  rm_language_pkg(p, 0);
}

}  // namespace
