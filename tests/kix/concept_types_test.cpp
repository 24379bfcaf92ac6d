// Concept types of an index: ids and full paths from a hierarchy file, the
// types of the alphabet's boolean terms, the stream form read back alike,
// hierarchies that are no tree, and damaged streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "kix/concept_types.h"
#include "kix/kix_alph.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"

namespace {

constexpr int32_t kAbsent = 100000000;

// The boolean term of a field value: "xybt-" field "-" and "x" with the
// decimal value of each byte.
std::string boolean_term(const std::string &field, const std::string &value) {
  std::string t = "xybt-" + field + "-";
  for (unsigned char c : value) t += "x" + std::to_string(c);
  return t;
}

class ConceptTypes : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = quv_test::scratch_dir("kix_concepts_"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string write(const std::string &name, const std::string &bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // An alphabet file holding the terms in order (ids 0, 1, ...).
  std::string alphabet(const std::vector<std::string> &terms) {
    kix_alph *a = init_kix_alph();
    for (std::string t : terms) get_id_kix_alph(a, t.data(), 1, 0, 1, nullptr);
    const std::string path = (dir_ / "x.alph").string();
    EXPECT_EQ(save_kix_alph(a, path.c_str()), 1);
    rm_kix_alph(a, 0);
    return path;
  }

  std::filesystem::path dir_;
};

void expect_place_tree(const kix_concept_types *t) {
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->nb_types, 4);
  const char *names[] = {"PLACE", "CITY", "CAPITAL"};
  const char *paths[] = {"PLACE", "PLACE/CITY", "PLACE/CITY/CAPITAL"};
  for (int32_t id = 1; id <= 3; ++id) {
    EXPECT_EQ(get_concept_type_id_kix_concept_types(t, names[id - 1]), id);
    EXPECT_STREQ(get_concept_type_kix_concept_types(t, id), names[id - 1]);
    EXPECT_EQ(get_full_concept_type_id_kix_concept_types(t, paths[id - 1]), id);
    EXPECT_STREQ(get_full_concept_type_kix_concept_types(t, id), paths[id - 1]);
  }
  EXPECT_EQ(get_concept_type_id_kix_concept_types(t, "TOWN"), kAbsent);
  EXPECT_EQ(get_full_concept_type_id_kix_concept_types(t, "CITY"), kAbsent);
  EXPECT_EQ(get_concept_type_kix_concept_types(t, 0), nullptr);
  EXPECT_EQ(get_full_concept_type_kix_concept_types(t, 4), nullptr);
}

TEST_F(ConceptTypes, IdsAndFullPathsFollowTheHierarchy) {
  const std::string h = write("h.txt", "PLACE:CITY\nCITY:CAPITAL  \t\n");
  kix_concept_types *t = build_kix_concept_types(h.c_str(), nullptr);
  expect_place_tree(t);
  rm_kix_concept_types(t, 0);
}

TEST_F(ConceptTypes, LinesWithAnEmptySideArePassedOverAndTheChildIsTheRest) {
  const std::string h =
      write("h.txt", ":CITY\nPLACE:\nno colon\n\nPLACE:CITY\nCITY:CAPITAL:OLD\n");
  kix_concept_types *t = build_kix_concept_types(h.c_str(), nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->nb_types, 4);
  EXPECT_EQ(get_full_concept_type_id_kix_concept_types(t, "PLACE/CITY/CAPITAL:OLD"), 3);
  rm_kix_concept_types(t, 0);
}

TEST_F(ConceptTypes, BooleanTermsWithAKnownTypeGetIt) {
  const std::string h = write("h.txt", "PLACE:CITY\nCITY:CAPITAL\n");
  const std::string alph = alphabet({
      "paris",                                        // 0: no boolean term
      boolean_term("concept", "CITY:Lyon"),           // 1
      boolean_term("concept", "CITY"),                // 2: no second colon
      boolean_term("concept", "TOWN:Lyon"),           // 3: unknown type
      boolean_term("concept", "CAPITAL:Paris:x"),     // 4
      "stbt-concept-x80x76x65x67x69x58x65",           // 5: "PLACE:A" as a typed term
      boolean_term("other", "CITY:"),                 // 6: empty rest
  });
  kix_concept_types *t = build_kix_concept_types(h.c_str(), alph.c_str());
  ASSERT_NE(t, nullptr);
  const int32_t expected[] = {0, 2, 0, 0, 3, 1, 2, 0};
  for (uint32_t id = 0; id < 8; ++id)
    EXPECT_EQ(get_term_type_kix_concept_types(t, id), expected[id]) << id;
  EXPECT_EQ(t->nb_terms, 7);
  rm_kix_concept_types(t, 0);
}

TEST_F(ConceptTypes, WrittenAndReadBackAlike) {
  const std::string h = write("h.txt", "PLACE:CITY\nCITY:CAPITAL\n");
  const std::string alph = alphabet({"a", boolean_term("c", "CAPITAL:Rome")});
  kix_concept_types *t = build_kix_concept_types(h.c_str(), alph.c_str());
  ASSERT_NE(t, nullptr);
  const std::string path = (dir_ / "x.cty").string();
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_EQ(write_kix_concept_types(f, t), 1);
  fclose(f);
  kix_concept_types *back = load_kix_concept_types(path.c_str());
  expect_place_tree(back);
  EXPECT_EQ(back->nb_terms, 2);
  EXPECT_EQ(get_term_type_kix_concept_types(back, 1), 3);
  EXPECT_EQ(get_term_type_kix_concept_types(back, 0), 0);
  rm_kix_concept_types(back, 0);
  rm_kix_concept_types(t, 0);

  kix_concept_types *empty = init_kix_concept_types();
  f = fopen(path.c_str(), "wb");
  ASSERT_EQ(write_kix_concept_types(f, empty), 1);
  fclose(f);
  back = load_kix_concept_types(path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->nb_types, 1);
  EXPECT_EQ(get_concept_type_id_kix_concept_types(back, "PLACE"), kAbsent);
  rm_kix_concept_types(back, 0);
  rm_kix_concept_types(empty, 0);
}

class ConceptTypesNoTree : public ConceptTypes,
                           public ::testing::WithParamInterface<const char *> {};

TEST_P(ConceptTypesNoTree, IsReportedAndGivesNothing) {
  const std::string h = write("h.txt", GetParam());
  RecordingHooks hooks;
  EXPECT_EQ(build_kix_concept_types(h.c_str(), nullptr), nullptr);
  EXPECT_TRUE(hooks.saw("not a tree structure for concept\n"));
}

INSTANTIATE_TEST_SUITE_P(Hierarchies, ConceptTypesNoTree,
                         ::testing::Values("PLACE:CITY\nREGION:CITY\n",
                                           "PLACE:CITY\nPLACE:CITY\n",  // the same parent twice
                                           "A:B\nB:A\n", "A:A\n", "R:A\nA:B\nB:C\nC:A\n"));

TEST_F(ConceptTypes, AMissingHierarchyIsReportedAndGivesNoTypes) {
  RecordingHooks hooks;
  kix_concept_types *t =
      build_kix_concept_types((dir_ / "absent.txt").string().c_str(), nullptr);
  EXPECT_TRUE(hooks.saw("can't open concept file\n"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->nb_types, 1);
  rm_kix_concept_types(t, 0);
  EXPECT_EQ(load_kix_concept_types((dir_ / "absent.cty").string().c_str()), nullptr);
}

std::string le(int32_t v) {
  unsigned char b[4];
  kx_put_le32(b, static_cast<uint32_t>(v));
  return std::string(reinterpret_cast<char *>(b), 4);
}

TEST_F(ConceptTypes, DamagedStreamsAreRefusedAtEveryCut) {
  const std::string h = write("h.txt", "PLACE:CITY\nCITY:CAPITAL\n");
  const std::string alph = alphabet({boolean_term("c", "CITY:Rome")});
  kix_concept_types *t = build_kix_concept_types(h.c_str(), alph.c_str());
  ASSERT_NE(t, nullptr);
  FILE *f = tmpfile();
  ASSERT_EQ(write_kix_concept_types(f, t), 1);
  rm_kix_concept_types(t, 0);
  std::string bytes(static_cast<size_t>(ftell(f)), '\0');
  rewind(f);
  ASSERT_EQ(fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  fclose(f);

  RecordingHooks hooks;
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    FILE *s = tmpfile();
    fwrite(bytes.data(), 1, cut, s);
    rewind(s);
    kix_concept_types *r = read_kix_concept_types(s);
    EXPECT_EQ(r, nullptr) << cut;
    rm_kix_concept_types(r, 0);
    fclose(s);
  }
  // Counts and ids that disagree with the record.
  const std::string bad[] = {
      le(0) + bytes.substr(4),                        // no type count
      le(4) + le(-1) + bytes.substr(8),               // negative term count
      le(4) + le(1) + le(9) + bytes.substr(12),       // a term type beyond the types
      le(4) + le(INT32_MAX) + le(1),                  // a term count the stream cannot hold
      le(2) + bytes.substr(4),                        // names of ids beyond the types
  };
  for (const std::string &b : bad) {
    FILE *s = tmpfile();
    fwrite(b.data(), 1, b.size(), s);
    rewind(s);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(read_kix_concept_types(s), nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("corrupted concept types\n"),
              std::string::npos);
    fclose(s);
  }
}

}  // namespace
