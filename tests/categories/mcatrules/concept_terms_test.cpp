// Concept terms: the concept-term matcher's set file, matching through the
// concept service (a double that "finds" fixed concepts), its stored form
// with and without the concepts object, concept terms in a rule-set build,
// and the categorizer slot of the rule-set reader.
#include "categories/category_services.h"
#include "categories/mcatrules/concept_matcher.h"
#include "categories/mcatrules/driver.h"
#include "categories/mcatrules/field_manager.h"
#include "categories/mcatrules/mcat_context.h"
#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcat_matcher.h"
#include "categories/mcatrules/mcat_result.h"
#include "categories/mcatrules/mcatrules.h"
#include "categories/mcatrules/mcatrules_build.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "fst/layouts/dicnum.h"
#include "mcat_fixtures.h"
#include "readers/doc_xml.h"
#include "readers/nxml.h"
#include "tokenize/huf_hash_string.h"

// The double: a concepts object is its list of matches, stored as a count
// and (name, start, end) records.
struct concepts {
  int refs = 0;
  int32_t case_sensitive = -1;
  std::vector<std::tuple<std::string, int32_t, int32_t>> found;
};

namespace {

concepts *double_read(FILE *f) {
  int32_t n = 0;
  if (fread(&n, 4, 1, f) != 1 || n < 0 || n > 100) return nullptr;
  auto *c = new concepts;
  for (int32_t i = 0; i < n; ++i) {
    char name[16] = {};
    int32_t s, e;
    if (fread(name, 16, 1, f) != 1 || fread(&s, 4, 1, f) != 1 || fread(&e, 4, 1, f) != 1) {
      delete c;
      return nullptr;
    }
    c->found.emplace_back(name, s, e);
  }
  return c;
}
void double_write(FILE *f, concepts *c) {
  const int32_t n = static_cast<int32_t>(c->found.size());
  fwrite(&n, 4, 1, f);
  for (auto &[name, s, e] : c->found) {
    char buffer[16] = {};
    std::strncpy(buffer, name.c_str(), 15);
    fwrite(buffer, 16, 1, f);
    fwrite(&s, 4, 1, f);
    fwrite(&e, 4, 1, f);
  }
}
void double_rm(concepts *c, int32_t) {
  if (--c->refs <= 0) delete c;
}
void double_ref(concepts *c) { ++c->refs; }
void double_prepare(concepts *c, int32_t case_sensitive) { c->case_sensitive = case_sensitive; }
int32_t double_extract(concepts *c, const char *, int32_t, int32_t ignore, mcat_concept_emit emit,
                       void *state) {
  if (ignore) return 0;
  for (auto &[name, s, e] : c->found) emit(state, name.c_str(), s, e);
  return static_cast<int32_t>(c->found.size());
}

class ConceptTerms : public ScratchTest {
 protected:
  void SetUp() override {
    ScratchTest::SetUp();
    mcat_services *s = get_mcat_services();
    *s = mcat_services{};
    s->read_concepts = double_read;
    s->write_concepts = double_write;
    s->rm_concepts = double_rm;
    s->add_ref_concepts = double_ref;
    s->prepare_concepts = double_prepare;
    s->extract_concepts = double_extract;
  }
  void TearDown() override {
    *get_mcat_services() = mcat_services{};
    ScratchTest::TearDown();
  }
  uint32_t count = 0, pool_size = 0;
  dl_tab *starts = init_dl_tab(4), *pool = init_dl_tab(4);
  ~ConceptTerms() override {
    free_dl_tab(starts);
    free_dl_tab(pool);
  }
};

std::vector<std::tuple<int32_t, int32_t, std::string>> matches(const mcat_concept_matcher *m,
                                                               int32_t ignore = 0) {
  dl_tab *positions = init_dl_tab(4);
  d_string *strings = init_d_string(16);
  const int32_t n = match_string_mcat_concept_matcher(positions, strings, "text", m, nullptr,
                                                      ignore, nullptr);
  std::vector<std::tuple<int32_t, int32_t, std::string>> out;
  const char *p = strings->buffer;
  for (int32_t k = 0; k < n; ++k) {
    out.emplace_back(get_at_dl_tab(positions, 2 * k), get_at_dl_tab(positions, 2 * k + 1), p);
    p += std::strlen(p) + 1;
  }
  free_dl_tab(positions);
  free_d_string(strings);
  return out;
}

TEST_F(ConceptTerms, SetFileEntriesAndQualifiers) {
  d_string *name = init_d_string(16), *qual = init_d_string(16);
  int32_t n = 0;
  EXPECT_EQ(parse_entry_mcat_concept_matcher(name, qual, &n, "[CITY:big],5"), 1);
  EXPECT_STREQ(name->buffer, "CITY");
  EXPECT_STREQ(qual->buffer, "big");
  EXPECT_EQ(n, 5);
  EXPECT_EQ(parse_entry_mcat_concept_matcher(name, qual, &n, "[CITY]5"), 0);
  EXPECT_EQ(parse_entry_mcat_concept_matcher(name, qual, &n, "CITY],5"), 0);
  free_d_string(name);
  free_d_string(qual);
  // The set file is sorted, so a qualified line (':' before ']') comes
  // before the plain one and the plain one's set wins; two qualified lines
  // leave the entry matching nothing here.
  for (const auto &[terms, value] :
       std::vector<std::pair<std::string, int32_t>>{{"[CITY],1\n[CITY:big],2\n", 1},
                                                    {"[TOWN:x],1\n[TOWN:y],2\n", 0}}) {
    mcat_concept_matcher *m = build_mcat_concept_matcher(file("cl4", terms).c_str(), nullptr,
                                                         nullptr, &count, starts, &pool_size, pool,
                                                         0, 0, nullptr, 0);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->entry_count, 1u);
    EXPECT_EQ(m->entry_values[0] == 0, value == 0) << terms;
    rm_mcat_concept_matcher(m, 0);
  }
}

TEST_F(ConceptTerms, MatchesThroughTheService) {
  mcat_concept_matcher *m = build_mcat_concept_matcher(file("cl4", "[CITY],4\n[ORG],7\n").c_str(),
                                                       nullptr, nullptr, &count, starts,
                                                       &pool_size, pool, 0, 0, nullptr, 0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(matches(m), (std::vector<std::tuple<int32_t, int32_t, std::string>>{}));
  auto *c = new concepts;
  c->refs = 1;
  c->found = {{"CITY", 3, 9}, {"NONE", 0, 1}, {"ORG", 10, 12}};
  m->concepts_obj = c;
  EXPECT_EQ(matches(m), (std::vector<std::tuple<int32_t, int32_t, std::string>>{
                            {3, 9, "0"}, {10, 12, "1"}}));
  EXPECT_EQ(matches(m, 1).size(), 0u);
  // Stored with the object, and in the ignore-concepts form.
  for (int32_t ignore : {0, 1}) {
    const std::string bytes =
        written([&](FILE *f) { write_mcat_concept_matcher_real(f, m, ignore); });
    FILE *f = stream_of(bytes);
    mcat_concept_matcher *back = read_mcat_concept_matcher(f);
    fclose(f);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(matches(back).size(), ignore ? 0u : 2u);
    rm_mcat_concept_matcher(back, 0);
  }
  // Without the service a stored concepts object does not read.
  const std::string bytes = written([&](FILE *f) { write_mcat_concept_matcher(f, m); });
  get_mcat_services()->read_concepts = nullptr;
  FILE *f = stream_of(bytes);
  EXPECT_EQ(read_mcat_concept_matcher(f), nullptr);
  fclose(f);
  get_mcat_services()->read_concepts = double_read;
  // A version-1 stream ignores case.
  std::string one = written([&](FILE *out) { write_mcat_concept_matcher_ignore_concepts(out, m); });
  one[4] = 1;
  one.resize(one.size() - 4);
  f = stream_of(one);
  mcat_concept_matcher *v1 = read_mcat_concept_matcher(f);
  fclose(f);
  ASSERT_NE(v1, nullptr);
  EXPECT_EQ(v1->case_sensitive, 0);
  rm_mcat_concept_matcher(v1, 0);
  rm_mcat_concept_matcher(m, 0);
}

TEST_F(ConceptTerms, RuleSetBuildMakesTheGlobalMatcher) {
  const fs::path old = fs::current_path();
  enter_build_folder(dir);
  auto *c = new concepts;
  c->refs = 1;
  c->found = {{"CITY", 0, 5}};
  mcatrules *r = build_from_config_mcatrules(
      file("rules", "0:(OR,\"[CITY]\",_title:\"[CITY]\")\n1:(AND,_b:\"[CITY]\",\"x\")\n").c_str(),
      path("words.tkz").c_str(), nullptr, 0, nullptr, nullptr, 0, 2, nullptr, nullptr, 0, c,
      nullptr, 1, nullptr);
  fs::current_path(old);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->global_concepts, nullptr);
  EXPECT_EQ(c->case_sensitive, 1);
  // One vector set: the CITY set of each field (all, title, b).
  ASSERT_EQ(r->concept_set_count, 1u);
  ASSERT_EQ(r->concept_pool_size, 4u);
  for (uint32_t f = 0; f < 3; ++f) EXPECT_NE(r->concept_pool[f], 100000000) << f;
  EXPECT_EQ(r->concept_pool[3], 100000001);
  const std::string bytes = written([&](FILE *f) { write_mcatrules(f, r); });
  FILE *f = stream_of(bytes);
  mcatrules *back = read_mcatrules(f);
  fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(written([&](FILE *out) { write_mcatrules(out, back); }), bytes);
  rm_mcatrules(back, 0);
  rm_mcatrules(r, 0);
  double_rm(c, 0);
}

// A concepts object that finds CITY wherever the text holds "city".
int32_t city_extract(concepts *, const char *text, int32_t, int32_t ignore, mcat_concept_emit emit,
                     void *state) {
  const char *p = ignore ? nullptr : std::strstr(text, "city");
  if (p == nullptr) return 0;
  emit(state, "CITY", static_cast<int32_t>(p - text), static_cast<int32_t>(p - text) + 3);
  return 1;
}

// A concept found in the whole document is filed under the field that
// holds it and reported at its bytes in the document, whether the XML
// comes as the parsed document or as the simple tree (whose whole-document
// text is laid out differently from the field texts).
TEST_F(ConceptTerms, GlobalConceptsLandInTheirFieldAtDocumentPositions) {
  get_mcat_services()->extract_concepts = city_extract;
  const fs::path old = fs::current_path();
  enter_build_folder(dir);
  auto *c = new concepts;
  c->refs = 1;
  testing::internal::CaptureStderr();
  mcatrules *r = build_from_config_mcatrules(
      file("rules", "0:(OR,_title:\"[CITY]\")\n1:(OR,_b:\"[CITY]\")\n").c_str(),
      path("words.tkz").c_str(), nullptr, 0, nullptr, nullptr, 0, 2, nullptr, nullptr, 0, c,
      nullptr, 1, nullptr);
  testing::internal::GetCapturedStderr();
  fs::current_path(old);
  ASSERT_NE(r, nullptr);
  const std::string document =
      "<?xml version=\"1.0\"?><doc><title>Paris</title><b>the city of light</b></doc>";
  const auto city = static_cast<int32_t>(document.find("city"));
  init_mcat();
  mcat_engine *engine = init_mcat_engine();
  mcatrules_context *context = init_mcatrules_context();
  set_match_each_rule_mcatrules_context(context, 1);
  mcat_result *result = init_mcat_result();
  mcat_input *input = init_mcat_input();
  set_type_mcat_input(input, "xml");
  set_string_mcat_input(input, document.c_str());
  for (const bool tree : {false, true}) {
    clear_nxml_doc(input->doc);
    if (tree)
      ASSERT_EQ(parse_xml(input->tree, document.c_str()), 1);
    else
      ASSERT_NE(parse_doc_nxml(input->doc, document.c_str(), engine->xml_engine), 0);
    ASSERT_EQ(match_mcatrules_2(result, input, r, context, engine, nullptr, 0, nullptr, nullptr), 1u)
        << (tree ? "tree" : "parsed");
    EXPECT_EQ(get_internal_id_mcat_result(result, 0), 1) << (tree ? "tree" : "parsed");
    ASSERT_EQ(get_nb_matches_in_rule_mcatrules_result(result, 0), 1);
    int32_t start = -1, end = -1;
    get_rule_matchpos_mcatrules_result(&start, &end, 0, 0, result);
    EXPECT_EQ(start, city) << (tree ? "tree" : "parsed");
    EXPECT_EQ(end, city + 3) << (tree ? "tree" : "parsed");
  }
  rm_mcat_input(input, 0);
  rm_mcat_result(result, 0);
  rm_mcatrules_context(context, 0);
  rm_mcat_engine(engine, 0);
  free_mcat();
  rm_mcatrules(r, 0);
  double_rm(c, 0);
}

TEST_F(ConceptTerms, CategorizerSlotWithoutItsService) {
  mcatrules *r = init_mcatrules();
  r->field_manager = init_field_manager();
  in_add_field_name(r->field_manager, "all");
  r->field_exist_sets = static_cast<int32_t *>(kx_alloc(11 * 4));
  r->field_absent_sets = static_cast<int32_t *>(kx_alloc(11 * 4));
  for (int i = 0; i < 11; ++i) r->field_exist_sets[i] = r->field_absent_sets[i] = 100000000;
  r->matcher_count = 1;
  r->matchers = static_cast<mcat_matcher **>(kx_alloc0(sizeof(mcat_matcher *)));
  std::string bytes = written([&](FILE *f) { write_mcatrules(f, r); });
  FILE *f = stream_of(bytes);
  mcatrules *back = read_mcatrules(f);
  fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->wcat_obj, nullptr);
  rm_mcatrules(back, 0);
  // The categorizer word sits after the cutoff: int32 0 there; a 1 with no
  // service to read what follows makes the read fail.
  const std::string zero_then_mode = std::string("\0\0\0\0\x02\0\0\0", 8);
  const size_t at = bytes.rfind(zero_then_mode);
  ASSERT_NE(at, std::string::npos);
  bytes[at] = 1;
  f = stream_of(bytes);
  EXPECT_EQ(read_mcatrules(f), nullptr);
  fclose(f);
  rm_mcatrules(r, 0);
}

}  // namespace
