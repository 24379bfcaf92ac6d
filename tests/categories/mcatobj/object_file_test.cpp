// The stored category object: versions by write date, nested and
// stand-alone forms, and cut or damaged bytes.
#include "mcatobj_fixture.h"

#include <cstring>

#include "categories/mcatobj/mcatobj_file.h"
#include "categories/mcatobj/mcatobj_thsrs.h"
#include "encodings/unicode/case_mapping.h"
#include "foundation/static_d_strings.h"
#include "tokenize/tokenizer_o.h"

namespace {

class ObjectFile : public ObjectTest {
 protected:
  static static_d_strings *frozen(std::vector<std::string> values) {
    d_strings *d = strings(values);
    static_d_strings *s = d_strings_to_static_d_strings(static_cast<uint32_t>(values.size()), d);
    rm_d_strings(d, 0);
    return s;
  }
  // An object with every part filled.
  mcatobj *full() {
    mcatobj *o = object({{"Animals", 5, "(AND,\"red\",\"fox\")"}, {"Zebras", 9, "(OR,\"zebra\")"}});
    o->keep_expansions = 1;
    o->rule_texts = strings({"5:Animals:(AND,\"red\",\"fox\")", "9:Zebras:(OR,\"zebra\")"});
    o->expansions = strings({"red,fox", "zebra"});
    o->has_custom_expansion = static_cast<unsigned char *>(kx_alloc0(2));
    o->has_custom_expansion[1] = 1;
    o->custom_expansions = strings({"", "stripes"});
    o->case_map = init_case_mapping();
    set_at_dl_tab(o->case_map->lower, 0xC9, 0xE9);
    o->weight_model = 1;
    o->bias = 2;
    o->bias_factors = floats({0.5f, 0.25f});
    o->rule_weight_factors = floats({1.0f, 3.0f});
    o->punc_map = init_uni_punc_mapping();
    o->descriptions = frozen({"foxes", "zebras"});
    o->cutoff_model = 1;
    o->default_cutoff = 0.5f;
    o->cutoffs = floats({0.0f, 0.75f});
    d_strings *keys = strings({});
    (void)keys;
    rm_d_strings(keys, 0);
    o->unique_ids = frozen({"u1", "u2"});
    o->comments = frozen({"c1", ""});
    o->related_links = frozen({"l1", "l2"});
    o->authors = frozen({"a1", "a2"});
    o->creation_dates = frozen({"2006", "2007"});
    o->modification_dates = frozen({"2008", "2009"});
    o->threshold_flags = static_cast<int32_t *>(kx_alloc0(8));
    o->threshold_flags[1] = 1;
    o->excluded = static_cast<int32_t *>(kx_alloc0(8));
    o->excluded[0] = 0;
    o->rule_statuses = frozen({"ok", "draft"});
    o->encoding = 4;
    tokenizer_o *tk = load_tokenizer_o(punctuation_tokenizer(dir).c_str());
    add_count_tokenizer_o(tk);
    o->thesaurus_part = build_thesaurus_mcatobj(file("thesaurus", "Zebras:zebra,quagga\n").c_str(),
                                                o->name_index, tk, nullptr);
    EXPECT_NE(o->thesaurus_part, nullptr);
    if (o->thesaurus_part) ++o->thesaurus_part->ref_count;
    tk->rm(tk, 0);
    return o;
  }
  static std::string stored(const mcatobj *o) {
    return written([&](FILE *f) { write_mcatobj(f, o); });
  }
  mcatobj *read_back(const std::string &bytes, long *consumed = nullptr) {
    FILE *f = stream_of(bytes);
    mcatobj *o = read_mcatobj(f);
    if (consumed) *consumed = ftell(f);
    fclose(f);
    if (o) objects.push_back(o);
    return o;
  }
};

TEST_F(ObjectFile, Version18RoundTripsByteForByteAlsoNested) {
  mcatobj *o = full();
  const std::string bytes = stored(o);
  EXPECT_EQ(words_of(bytes)[0], MCATOBJ_TYPE);
  EXPECT_EQ(words_of(bytes)[1], 18);
  long consumed = 0;
  const std::string nested = "head" + bytes + "tail";
  FILE *f = stream_of(nested);
  fseek(f, 4, SEEK_SET);
  mcatobj *back = read_mcatobj(f);
  consumed = ftell(f);
  fclose(f);
  ASSERT_NE(back, nullptr);
  objects.push_back(back);
  EXPECT_EQ(consumed, static_cast<long>(4 + bytes.size()));
  EXPECT_EQ(stored(back), bytes);
  EXPECT_EQ(back->encoding, 4u);
  EXPECT_EQ(back->threshold_flags[1], 1);
  ASSERT_NE(back->case_map, nullptr);
  EXPECT_EQ(get_at_dl_tab(back->case_map->lower, 0xC9), 0xE9);
  EXPECT_EQ(found(back, "a zebra"), found(o, "a zebra"));
}

struct DatedVersion {
  const char *name;
  int32_t date;
  int32_t version;
};

class WriteDates : public ObjectFile, public testing::WithParamInterface<DatedVersion> {};

TEST_P(WriteDates, SelectTheVersionWhichReadsBackAndRewritesAlike) {
  mcatobj *o = full();
  std::string bytes;
  {
    WriteDate date(GetParam().date);
    bytes = stored(o);
  }
  EXPECT_EQ(words_of(bytes)[1], GetParam().version);
  long consumed = 0;
  mcatobj *back = read_back(bytes, &consumed);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(consumed, static_cast<long>(bytes.size()));
  WriteDate date(GetParam().date);
  EXPECT_EQ(stored(back), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Object, WriteDates,
    testing::Values(DatedVersion{"none", 0, 18}, DatedVersion{"d20080125", 20080125, 18},
                    DatedVersion{"d20080124", 20080124, 17}, DatedVersion{"d20070322", 20070322, 17},
                    DatedVersion{"d20070321", 20070321, 16}, DatedVersion{"d20070130", 20070130, 15},
                    DatedVersion{"d20061018", 20061018, 15}, DatedVersion{"d20061017", 20061017, 7},
                    DatedVersion{"d20061011", 20061011, 7}, DatedVersion{"d20061010", 20061010, 13},
                    DatedVersion{"d20060223", 20060223, 12}, DatedVersion{"d20060103", 20060103, 11},
                    DatedVersion{"d20051219", 20051219, 10}, DatedVersion{"d20050509", 20050509, 9},
                    DatedVersion{"d20040908", 20040908, 8}, DatedVersion{"d20030924", 20030924, 8},
                    DatedVersion{"d20030923", 20030923, 7}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ObjectFile, OlderVersionsEndWhereTheirTableSaysAndLeaveTheRestOut) {
  mcatobj *o = full();
  {
    WriteDate date(20061017);
    mcatobj *v7 = read_back(stored(o));
    ASSERT_NE(v7, nullptr);
    EXPECT_NE(v7->case_map, nullptr);
    EXPECT_EQ(v7->weight_model, 0);
    EXPECT_EQ(v7->descriptions, nullptr);
    EXPECT_EQ(v7->cutoff_model, 0);
  }
  {
    WriteDate date(20040908);
    mcatobj *v8 = read_back(stored(o));
    ASSERT_NE(v8, nullptr);
    EXPECT_EQ(v8->weight_model, 1);
    EXPECT_EQ(v8->punc_map, nullptr);
  }
  {
    WriteDate date(20050509);
    mcatobj *v9 = read_back(stored(o));
    ASSERT_NE(v9, nullptr);
    EXPECT_NE(v9->punc_map, nullptr);
    EXPECT_EQ(v9->descriptions, nullptr);
  }
}

TEST_F(ObjectFile, WithoutAThesaurusPartTheMarkerStandsAlone) {
  mcatobj *o = object({{"A", 1, "(OR,\"x\")"}});
  mcatobj *back = read_back(stored(o));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->thesaurus_part, nullptr);
}

TEST_F(ObjectFile, Version5WithoutCustomExpansionsWritesZeroBytesAndAnEmptyTable) {
  mcatobj *o = object({{"A", 1, "(OR,\"x\")"}, {"B", 2, "(OR,\"y\")"}});
  o->keep_expansions = 1;
  o->rule_texts = strings({"1:A:(OR,\"x\")", "2:B:(OR,\"y\")"});
  o->expansions = strings({"x", "y"});
  const std::string bytes = written([&](FILE *f) { write_mcatobj_5(f, o); });
  EXPECT_EQ(words_of(bytes)[1], 5);
  long consumed = 0;
  mcatobj *back = read_back(bytes, &consumed);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(consumed, static_cast<long>(bytes.size()));
  ASSERT_NE(back->has_custom_expansion, nullptr);
  EXPECT_EQ(back->has_custom_expansion[0] + back->has_custom_expansion[1], 0);
  d_string *out = init_d_string(10);
  get_expansion_mcatobj(out, 1, back);
  EXPECT_STREQ(out->buffer, "y");
  free_d_string(out);
}

TEST_F(ObjectFile, IgnoringConceptsAtVersion7StillWritesTheWholeRuleSet) {
  mcatobj *o = object({{"A", 1, "(OR,\"x\")"}});
  WriteDate date(20061017);
  EXPECT_EQ(written([&](FILE *f) { write_mcatobj_ignore_concepts(f, o); }), stored(o));
}

TEST_F(ObjectFile, OtherTypesAndVersionsReadAsNone) {
  const std::string bytes = stored(object({{"A", 1, "(OR,\"x\")"}}));
  for (auto [word, value] : {std::pair{0, 34390}, std::pair{1, 2}, std::pair{1, 0}, std::pair{1, 19}}) {
    std::string bad = bytes;
    const int32_t v = value;
    std::memcpy(&bad[4 * static_cast<size_t>(word)], &v, 4);
    EXPECT_EQ(read_back(bad), nullptr) << word << " " << value;
  }
}

TEST_F(ObjectFile, CutsAnywhereReadAsNone) {
  const std::string bytes = stored(full());
  RecordingHooks hooks;  // nested readers report what they cannot read
  // Every cut near the ends, where the object's own fields lie, and a
  // stride through the nested tables between (the case mapping alone holds
  // some 560,000 bytes).
  for (size_t n = 0; n < bytes.size(); n += (n < 8192 || n + 8192 > bytes.size()) ? 1 : 509)
    EXPECT_EQ(read_back(bytes.substr(0, n)), nullptr) << n;
}

TEST_F(ObjectFile, CutsOfOlderVersionsReadAsNone) {
  mcatobj *o = full();
  RecordingHooks hooks;
  for (int32_t date : {20030923, 20040908, 20050509, 20061010, 20070321, 20070322}) {
    std::string bytes;
    {
      WriteDate d(date);
      bytes = stored(o);
    }
    for (size_t n = 0; n < bytes.size(); n += (n < 4096 || n + 4096 > bytes.size()) ? 1 : 4093)
      EXPECT_EQ(read_back(bytes.substr(0, n)), nullptr) << date << " " << n << " of " << bytes.size();
  }
  const std::string v5 = written([&](FILE *f) { write_mcatobj_5(f, o); });
  for (size_t n = v5.size() - 4096; n < v5.size(); ++n) EXPECT_EQ(read_back(v5.substr(0, n)), nullptr) << n;
}

TEST_F(ObjectFile, NumbersBeyondTheirTablesReadAsNone) {
  mcatobj *o = object({{"A", 1, "(OR,\"x\")"}, {"B", 2, "(OR,\"y\")"}});
  const std::string bytes = stored(o);
  RecordingHooks hooks;
  // A name offset outside the name buffer (word 5: the second offset).
  std::string bad = bytes;
  const int32_t far = 1000;
  std::memcpy(&bad[4 * 5], &far, 4);
  EXPECT_EQ(read_back(bad), nullptr);
  // A rule's category beyond the categories.
  o->rule_categories[1] = 7;
  const std::string rule_bad = stored(o);
  o->rule_categories[1] = 1;
  EXPECT_EQ(read_back(rule_bad), nullptr);
}

TEST_F(ObjectFile, SaveAndLoadTheStandAloneFile) {
  mcatobj *o = full();
  const std::string saved = path("object.mco");
  FILE *f = fopen(saved.c_str(), "wb");
  save_mcatobj(f, o);
  fclose(f);
  mcatobj *back = load_mcatobj(saved.c_str());
  ASSERT_NE(back, nullptr);
  objects.push_back(back);
  EXPECT_EQ(stored(back), stored(o));

  RecordingHooks hooks;
  EXPECT_EQ(load_mcatobj(path("absent").c_str()), nullptr);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_EQ(hooks.reports()[0].text.rfind("[mcatobj/mcatobj,", 0), 0u);
  EXPECT_NE(hooks.reports()[0].text.find(",load_mcatobj] error 0.\nUnable to open " + path("absent") + ".\n"),
            std::string::npos);
  hooks.clear();
  const std::string bare = file("bare.mco", stored(o));
  EXPECT_EQ(load_mcatobj(bare.c_str()), nullptr);
  ASSERT_EQ(hooks.count(), 1u);
  EXPECT_NE(hooks.reports()[0].text.find("Unknown file type in " + bare + ".\n"), std::string::npos);
}

}  // namespace
