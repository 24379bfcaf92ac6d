// The semantic predicate database: the text and call forms, queries, the
// binary file by write date, refusals of the static form, and bad files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "thesaurus/file_helpers.h"
#include "thesaurus/lei/ssem_db.h"

namespace {

std::vector<std::string> g_reports;
void record(int32_t, const char *text) { g_reports.emplace_back(text); }

struct Db : ::testing::Test {
  thesaurus_test::ScratchDir scratch;
  void SetUp() override {
    g_reports.clear();
    set_pcatch(record);
  }
  void TearDown() override {
    unset_pcatch();
    set_kx_write_time_stamp(0);
  }
  std::string file(const std::string &name, const std::string &bytes) {
    std::string p = scratch.path() + "/" + name;
    thesaurus_test::write_file(p, bytes);
    return p;
  }
  std::string name_of(const ssem_db *db, uint32_t id, bool of_concept) {
    d_string *s = init_d_string(16);
    int32_t ok = of_concept ? get_concept_name_ssem_db(s, id, db) : get_predicate_name_ssem_db(s, id, db);
    std::string out = ok ? std::string(s->buffer) : "<none>";
    free_d_string(s);
    return out;
  }
};

const char *kText = "CONCEPT:PERSON\nCONCEPT:COMPANY\nRELTYPE:KNOWS:PERSON:PERSON\nRELPRIORITY:5\n"
                    "RELTYPE:EMPLOYS:COMPANY:PERSON\nRELTYPE:EMPTY:\nCONCEPT:PERSON\njunk line\n";

TEST_F(Db, TextGivesConceptsPredicatesArgumentsAndPriorities) {
  ssem_db *db = build_ssem_db(file("db.txt", kText).c_str());
  ASSERT_NE(db, nullptr);
  EXPECT_TRUE(g_reports.empty());
  EXPECT_EQ(db->nb_concepts, 2u);
  EXPECT_EQ(get_concept_ssem_db("PERSON", db), 0u);
  EXPECT_EQ(get_concept_ssem_db("COMPANY", db), 1u);
  EXPECT_EQ(get_concept_ssem_db("NOBODY", db), SSEM_NONE);
  EXPECT_EQ(get_nb_predicates_ssem_db(db), 2u);
  uint32_t employs = get_predicate_id_ssem_db("EMPLOYS", db);
  EXPECT_EQ(employs, 1u);
  EXPECT_EQ(get_predicate_nb_args_ssem_db(employs, db), 2u);
  EXPECT_EQ(get_predicate_concept_id_ssem_db(employs, 0, db), 1u);
  EXPECT_EQ(get_predicate_concept_id_ssem_db(employs, 1, db), 0u);
  EXPECT_EQ(get_predicate_concept_id_ssem_db(employs, 2, db), SSEM_END);
  EXPECT_EQ(get_predicate_concept_id_ssem_db(9, 0, db), SSEM_NONE);
  EXPECT_EQ(get_predicate_priority_ssem_db(db, employs), 5u);
  EXPECT_EQ(get_predicate_priority_ssem_db(db, 0), 0u);  // before any priority line
  EXPECT_EQ(get_predicate_active_status_ssem_db(db, employs), 1u);
  EXPECT_EQ(get_predicate_priority_ssem_db(db, SSEM_NONE), 0u);
  EXPECT_EQ(get_predicate_id_ssem_db("EMPTY", db), SSEM_NONE);
  EXPECT_EQ(name_of(db, 1, true), "COMPANY");
  EXPECT_EQ(name_of(db, 2, true), "<none>");
  EXPECT_EQ(name_of(db, 0, false), "KNOWS");
  EXPECT_EQ(get_predicate_nb_args_ssem_db(7, db), 0u);
  rm_ssem_db(db, 0);
}

struct BadText {
  const char *name;
  const char *text;
  const char *message;  // "" for none
};

class BadTexts : public Db, public ::testing::WithParamInterface<BadText> {};

TEST_P(BadTexts, GiveNoDatabase) {
  const BadText &c = GetParam();
  EXPECT_EQ(build_ssem_db(file("bad.txt", c.text).c_str()), nullptr);
  if (*c.message == 0) {
    EXPECT_TRUE(g_reports.empty());
  } else {
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0], c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    PredicateDatabase, BadTexts,
    ::testing::Values(BadText{"name_without_colon", "CONCEPT:A\nRELTYPE:EMPLOYS\n", ""},
                      BadText{"unknown_concept", "CONCEPT:A\nRELTYPE:R:A:B\n", "Unexisting concept: B."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Db, AMissingTextIsReported) {
  std::string p = scratch.path() + "/none.txt";
  EXPECT_EQ(build_ssem_db(p.c_str()), nullptr);
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0], "Unable to open " + p + ".");
}

TEST_F(Db, ARepeatedRelationKeepsTheFirstAndTakesTheLaterPriority) {
  ssem_db *db = build_ssem_db(
      file("r.txt", "CONCEPT:A\nCONCEPT:B\nRELTYPE:R:A\nRELPRIORITY:7\nRELTYPE:R:B:B\n").c_str());
  ASSERT_NE(db, nullptr);
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0], "Relation R already exists.");
  EXPECT_EQ(get_predicate_nb_args_ssem_db(0, db), 1u);
  EXPECT_EQ(get_predicate_priority_ssem_db(db, 0), 7u);
  EXPECT_EQ(set_predicate_active_status_ssem_db(db, "NOPE", 0), 0);
  EXPECT_EQ(g_reports.back(), "unrecognized predicate\n");
  rm_ssem_db(db, 0);
}

TEST_F(Db, CallFormGivesOnePredicate) {
  d_string *name = init_d_string(8);
  ssem_db *db = parse_predicate_to_ssem_db(name, "EMPLOYS(COMPANY,PERSON)");
  ASSERT_NE(db, nullptr);
  EXPECT_STREQ(name->buffer, "EMPLOYS");
  EXPECT_EQ(db->nb_concepts, 2u);
  EXPECT_EQ(get_predicate_nb_args_ssem_db(0, db), 2u);
  EXPECT_EQ(get_predicate_concept_id_ssem_db(0, 1, db), 1u);
  rm_ssem_db(db, 0);
  EXPECT_EQ(parse_predicate_to_ssem_db(name, "EMPLOYS"), nullptr);
  EXPECT_STREQ(name->buffer, "EMPLOYS");
  db = parse_predicate_to_ssem_db(name, "P()");
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(get_predicate_nb_args_ssem_db(0, db), 0u);
  rm_ssem_db(db, 0);
  db = parse_predicate_to_ssem_db(name, "Q(A,,A)");
  EXPECT_EQ(db->nb_concepts, 2u);  // "A" and the empty name
  EXPECT_EQ(get_predicate_nb_args_ssem_db(0, db), 3u);
  rm_ssem_db(db, 0);
  free_d_string(name);
}

struct DateCase {
  int32_t date;
  int32_t version;
};

TEST_F(Db, TheWriteDateChoosesTheVersionAndOlderFilesReadBackActive) {
  const DateCase cases[] = {{20050613, 1}, {20050614, 2}, {20070224, 2}, {20070225, 3}, {0, 3}};
  for (const DateCase &c : cases) {
    ssem_db *db = build_ssem_db(file("db.txt", kText).c_str());
    set_predicate_active_status_ssem_db(db, "KNOWS", 0);
    set_kx_write_time_stamp(c.date);
    std::string out = scratch.path() + "/db.bin";
    save_ssem_db(out.c_str(), db);
    EXPECT_EQ(db->is_static, 1);
    std::string bytes = thesaurus_test::file_bytes(out);
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ(bytes.substr(0, 12), std::string("\x01\x00\x00\x00\x7F\x85\xF1\x02\x7F\x85\xF1\x02", 12));
    EXPECT_EQ(bytes[12], static_cast<char>(c.version)) << c.date;
    ssem_db *back = load_ssem_db(out.c_str());
    ASSERT_NE(back, nullptr) << c.date;
    EXPECT_EQ(get_predicate_priority_ssem_db(back, 1), c.version == 1 ? 0u : 5u);
    EXPECT_EQ(get_predicate_active_status_ssem_db(back, 0), c.version == 3 ? 0u : 1u);
    EXPECT_EQ(get_predicate_concept_id_ssem_db(1, 0, back), 1u);
    EXPECT_EQ(get_predicate_id_ssem_db("EMPLOYS", back), 1u);
    rm_ssem_db(db, 0);
    rm_ssem_db(back, 0);
  }
  EXPECT_TRUE(g_reports.empty());
}

TEST_F(Db, AStaticDatabaseRefusesAdditionsAndChangesNothing) {
  ssem_db *db = build_ssem_db(file("db.txt", kText).c_str());
  make_static_ssem_db(db);
  uint32_t args[1] = {0};
  EXPECT_EQ(add_concept_ssem_db(db, "NEW"), SSEM_NONE);
  EXPECT_EQ(add_predicate_ssem_db(db, "NEWREL", 1, args), SSEM_NONE);
  EXPECT_EQ(set_predicate_priority_ssem_db(db, "EMPLOYS", 9), 0);
  EXPECT_EQ(g_reports, (std::vector<std::string>(3, "unrecognized predicate\n")));
  EXPECT_EQ(db->nb_concepts, 2u);
  EXPECT_EQ(get_nb_predicates_ssem_db(db), 2u);
  EXPECT_EQ(get_predicate_priority_ssem_db(db, 1), 5u);
  EXPECT_EQ(add_concept_ssem_db(db, "PERSON"), 0u);  // a lookup, not an addition
  rm_ssem_db(db, 0);
}

TEST_F(Db, DisplayShowsConceptsAndPredicates) {
  ssem_db *db = build_ssem_db(file("db.txt", kText).c_str());
  char *buffer = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&buffer, &size);
  display_ssem_db(f, db);
  make_static_ssem_db(db);
  display_ssem_db(f, db);
  display_predicate_ssem_db(f, db, 5);
  fclose(f);
  EXPECT_EQ(std::string(buffer, size),
            "SSEM_DB: 2 concepts, 2 predicates\n"
            "SSEM_DB: 2 concepts, 2 predicates\n"
            "CONCEPT 0: PERSON\nCONCEPT 1: COMPANY\n"
            "PREDICATE 0 (KNOWS):2 args:  PERSON    PERSON  \n"
            "PREDICATE 1 (EMPLOYS):2 args:  COMPANY    PERSON  \n");
  free(buffer);
  rm_ssem_db(db, 0);
}

// Every shortening of a good file, and files whose counts or ids lie, give
// no database and no crash.
TEST_F(Db, BadFilesGiveNoDatabase) {
  ssem_db *db = build_ssem_db(file("db.txt", kText).c_str());
  std::string out = scratch.path() + "/db.bin";
  save_ssem_db(out.c_str(), db);
  rm_ssem_db(db, 0);
  const std::string good = thesaurus_test::file_bytes(out);
  for (size_t n = 8; n < good.size(); ++n) {
    std::string p = file("cut.bin", good.substr(0, n));
    ssem_db *back = load_ssem_db(p.c_str());
    EXPECT_EQ(back, nullptr) << n;
    rm_ssem_db(back, 0);
  }
  struct Lie {
    const char *name;
    size_t at;
    uint32_t value;
    const char *message;
  };
  // Offsets from the type field: 8 type, 12 version, 16 concept count.
  const Lie lies[] = {{"type", 8, 7, "Incorrect type"},
                      {"version", 12, 4, "Unknown version"},
                      {"concept_count", 16, 3, nullptr},
                      {"negative_count", 16, 0x80000000u, nullptr}};
  for (const Lie &l : lies) {
    std::string bad = good;
    for (int b = 0; b < 4; ++b) bad[l.at + b] = static_cast<char>((l.value >> (8 * b)) & 0xFF);
    g_reports.clear();
    FILE *f = fopen(file("lie.bin", bad).c_str(), "rb");
    int32_t family = 0;
    read_file_type(f, &family);
    ssem_db *back = read_ssem_db(f);
    fclose(f);
    EXPECT_EQ(back, nullptr) << l.name;
    if (l.message != nullptr) {
      ASSERT_FALSE(g_reports.empty()) << l.name;
      EXPECT_EQ(g_reports[0], l.message);
    }
  }
  // An argument id beyond the concepts: the last argument of the last row.
  std::string bad = good;
  size_t flags = bad.size() - 8;            // two active flags
  size_t priorities = flags - 8;            // two priorities
  size_t last_arg = priorities - 4 - 4;     // the row end, then its last argument
  ASSERT_EQ(static_cast<unsigned char>(bad[last_arg + 4]), 0x01u);  // 100000001 low byte
  bad[last_arg] = 9;
  EXPECT_EQ(load_ssem_db(file("arg.bin", bad).c_str()), nullptr);
  EXPECT_EQ(load_ssem_db((scratch.path() + "/missing.bin").c_str()), nullptr);
}

}  // namespace
