// The history configuration: its layouts written byte by byte, read back,
// the readers' refusals, and the concepts that feed each part.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "fst/fsobject.h"
#include "thesaurus/file_helpers.h"
#include "thesaurus/lei/lei_fst_rules.h"
#include "thesaurus/lei/lei_history.h"
#include "tokenize/classifier.h"
#include "tokenize/huf_hash_string.h"

namespace {

std::vector<std::string> g_reports;
void record(int32_t, const char *text) { g_reports.emplace_back(text); }

template <typename W> std::string bytes_of(W write) {
  char *buf = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&buf, &size);
  write(f);
  p_fclose(f);
  std::string out(buf, size);
  free(buf);
  return out;
}

template <typename R> auto read_from(const std::string &bytes, R read) {
  FILE *f = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "rb");
  auto r = read(f);
  p_fclose(f);
  return r;
}

lei_fst_rules *some_rules() {
  FSOBJECT *fso = build_lei_rules_fso("NAME: Mr X=FIRST-0 Y=LAST-1\n", nullptr);
  return fso_to_lei_fst_rules(fso, nullptr, nullptr);
}

struct History : ::testing::Test {
  void SetUp() override {
    set_pcatch(record);
    g_reports.clear();
  }
  void TearDown() override { unset_pcatch(); }
};

TEST_F(History, WithoutAPersonPartTheConfigurationIsTwelveBytes) {
  lei_history *h = init_lei_history();
  const std::string b = bytes_of([&](FILE *f) { write_lei_history(f, h); });
  EXPECT_EQ(b, std::string("\xdd\xa8\x03\x00\x01\x00\x00\x00\x00\xe1\xf5\x05", 12));
  lei_history *back = read_from(b, read_lei_history);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->person, nullptr);
  EXPECT_EQ(back->generic, nullptr);
  rm_lei_history(back, 0);
  rm_lei_history(h, 0);
}

TEST_F(History, RulesWithoutClassifierFollowTheEmptyClassifierMarker) {
  lei_history *h = init_lei_history();
  h->person = init_lei_nh_history();
  h->person->rules = some_rules();
  const std::string b = bytes_of([&](FILE *f) { write_lei_history(f, h); });
  // 239837 1 29387938 | 29387938 1 100000000 23387 | the rules from their type.
  const std::string head("\xdd\xa8\x03\x00\x01\x00\x00\x00\xa2\x6c\xc0\x01\xa2\x6c\xc0\x01\x01\x00\x00\x00"
                         "\x00\xe1\xf5\x05\x5b\x5b\x00\x00\x5b\x5b\x00\x00\x01\x00\x00\x00",
                         36);
  ASSERT_GT(b.size(), head.size());
  EXPECT_EQ(b.substr(0, head.size()), head);
  lei_history *back = read_from(b, read_lei_history);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->person, nullptr);
  EXPECT_EQ(back->person->ref_count, 1u);
  EXPECT_EQ(back->person->first_names, nullptr);
  ASSERT_NE(back->person->rules, nullptr);
  EXPECT_EQ(back->person->rules->nb_outputs, h->person->rules->nb_outputs);
  EXPECT_EQ(bytes_of([&](FILE *f) { write_lei_history(f, back); }).size(), b.size());
  rm_lei_history(back, 0);
  rm_lei_history(h, 0);
}

TEST_F(History, TheFirstNamesClassifierTravelsWithThePersonPart) {
  thesaurus_test::ScratchDir dir;
  const std::string names = dir.path() + "/names.txt";
  thesaurus_test::write_file(names, "bob,robert:bobby\nbill,william\n");
  set_trace_build_classifier(0);
  lei_nh_history *nh = init_lei_nh_history();
  nh->first_names = build_classifier_with_strings(names.c_str(), 0, ',', 0);
  ASSERT_NE(nh->first_names, nullptr);
  const std::string b = bytes_of([&](FILE *f) { write_lei_nh_history(f, nh); });
  EXPECT_EQ(b.substr(8, 4), std::string("\x9d\x41\x37\x01", 4));
  lei_nh_history *back = read_from(b, read_lei_nh_history);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->first_names, nullptr);
  EXPECT_EQ(back->rules, nullptr);
  d_string *out = init_d_string(16);
  EXPECT_EQ(lookup_string_entry_classifier(out, "bob", 0, back->first_names, nullptr), 1);
  EXPECT_STREQ(out->buffer, "robert:bobby");
  free_d_string(out);
  rm_lei_nh_history(back, 0);
  rm_lei_nh_history(nh, 0);
}

TEST_F(History, TheGenericPartIsTypeAndVersion) {
  const std::string b = bytes_of([](FILE *f) { write_lei_gen_history(f); });
  EXPECT_EQ(b, std::string("\x03\x76\x8f\x05\x01\x00\x00\x00", 8));
  lei_gen_history *g = read_from(b, read_lei_gen_history);
  ASSERT_NE(g, nullptr);
  rm_lei_gen_history(g, 0);
}

TEST_F(History, ReadersRefuseWrongTypesVersionsAndShortFiles) {
  lei_history *h = init_lei_history();
  h->person = init_lei_nh_history();
  h->person->rules = some_rules();
  const std::string good = bytes_of([&](FILE *f) { write_lei_history(f, h); });
  rm_lei_history(h, 0);
  struct Case {
    std::string bytes;
    const char *report;
  };
  std::string type = good, version = good, inner_type = good, inner_version = good;
  type[0] = 0;
  version[4] = 2;
  inner_type[12] = 0;
  inner_version[16] = 3;
  for (const Case &c : {Case{type, "Incorrect file type"}, Case{version, "Unknown version"},
                        Case{inner_type, "Incorrect file type"}, Case{inner_version, "Unknown version"}}) {
    g_reports.clear();
    EXPECT_EQ(read_from(c.bytes, read_lei_history), nullptr);
    ASSERT_FALSE(g_reports.empty());
    EXPECT_EQ(g_reports[0], c.report);
  }
  for (size_t n = 0; n < good.size(); ++n)
    EXPECT_EQ(read_from(good.substr(0, n), read_lei_history), nullptr) << "cut at " << n;
  g_reports.clear();
  EXPECT_EQ(read_from(std::string("\x03\x76\x8f\x05\x02\x00\x00\x00", 8), read_lei_gen_history), nullptr);
  EXPECT_EQ(g_reports, std::vector<std::string>{"Unknown version"});
}

struct Concept {
  const char *name;
  int32_t person, generic;
};

class InputConcepts : public ::testing::TestWithParam<Concept> {};

TEST_P(InputConcepts, OnlyTheExactNamesFeedAHistory) {
  EXPECT_EQ(is_input_concept_lei_nh_history(GetParam().name), GetParam().person);
  EXPECT_EQ(is_input_concept_lei_gen_history(GetParam().name), GetParam().generic);
}

INSTANTIATE_TEST_SUITE_P(Names, InputConcepts,
                         ::testing::Values(Concept{"PERSON", 1, 0}, Concept{"person", 0, 0}, Concept{"PERSONS", 0, 0},
                                           Concept{"NHUM", 1, 0}, Concept{"NHUM_PRO", 1, 0}, Concept{"MYNHUM", 1, 0},
                                           Concept{"COMP", 0, 1}, Concept{"COMPANY", 0, 0}, Concept{"", 0, 0}),
                         [](const ::testing::TestParamInfo<Concept> &i) {
                           return i.param.name[0] == 0 ? std::string("Empty") : std::string(i.param.name);
                         });

}  // namespace
