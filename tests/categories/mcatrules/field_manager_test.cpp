// Field ids, default and ignore lists, the longest-match file, and the
// stored forms of the field manager in every layout.
#include "categories/mcatrules/field_manager.h"

#include "foundation/d_strings.h"
#include "foundation/hash_string.h"
#include "foundation/static_d_strings.h"
#include "foundation/tables.h"
#include "mcat_fixtures.h"

namespace {

struct Manager {
  mcat_field_manager *fm = init_field_manager();
  hash_string *seen = init_hash_string(100, 0);
  ~Manager() {
    rm_mcat_field_manager(fm, 0);
    free_hash_string(seen);
  }
};

TEST(FieldIds, NamedFieldsSkipTheDefaultSlot) {
  Manager m;
  EXPECT_EQ(in_add_field_name(m.fm, "title"), 0);
  EXPECT_EQ(in_add_default_field_name(m.fm, "body", m.seen), 1);
  EXPECT_EQ(in_add_field_name(m.fm, "author"), 2);
  EXPECT_EQ(m.fm->field_count, 2u);
  EXPECT_EQ(nb_slots_field_manager(m.fm), 3u);
  EXPECT_EQ(in_add_field_name(m.fm, "title"), 0);
  EXPECT_EQ(in_add_default_field_name(m.fm, "body", m.seen), 1);
  EXPECT_EQ(m.fm->default_name_count, 1);
  EXPECT_EQ(in_add_default_field_name(m.fm, "text", m.seen), 1);
  EXPECT_EQ(m.fm->default_name_count, 2);
  EXPECT_STREQ(get_field_name_mcat_field_manager(2, m.fm), "author");
  EXPECT_STREQ(get_field_name_mcat_field_manager(1, m.fm), "");
  EXPECT_STREQ(get_field_name_mcat_field_manager(7, m.fm), "");
}

TEST(FieldIds, TmacIsTheMacroField) {
  Manager m;
  EXPECT_EQ(m.fm->macro_field_id, 100000000);
  in_add_field_name(m.fm, "a");
  EXPECT_EQ(in_add_field_name(m.fm, "tmac"), 1);
  EXPECT_EQ(m.fm->macro_field_id, 1);
}

TEST(FieldIds, ManyNamesGrowTheTables) {
  Manager m;
  for (int i = 0; i < 500; ++i)
    EXPECT_EQ(in_add_field_name(m.fm, ("f" + std::to_string(i)).c_str()), i);
  EXPECT_STREQ(get_field_name_mcat_field_manager(499, m.fm), "f499");
}

TEST(IgnoreTags, TrailingCommaGivesAnEmptyName) {
  Manager m;
  add_ignore_fields_field_manager(m.fm, "script,style,");
  ASSERT_EQ(m.fm->ignore_tag_count, 3);
  EXPECT_STREQ(get_at_static_d_strings(0, m.fm->ignore_tags), "script");
  EXPECT_STREQ(get_at_static_d_strings(1, m.fm->ignore_tags), "style");
  EXPECT_STREQ(get_at_static_d_strings(2, m.fm->ignore_tags), "");
  add_ignore_fields_field_manager(m.fm, nullptr);
  EXPECT_EQ(m.fm->ignore_tag_count, 0);
}

class LongestMatch : public ScratchTest {};

TEST_F(LongestMatch, KnownNamesOnlyAndTheLoadedMark) {
  Manager m;
  in_add_field_name(m.fm, "a");
  in_add_field_name(m.fm, "b");
  load_use_longest_match_config_file_field_manager(m.fm, file("lm", "\nzzz\nb\n").c_str());
  EXPECT_EQ(m.fm->longest_match_loaded, 1);
  EXPECT_EQ(get_at_dl_tab(m.fm->longest_match, 0), 0);
  EXPECT_EQ(get_at_dl_tab(m.fm->longest_match, 1), 1);
  Manager other;
  load_use_longest_match_config_file_field_manager(other.fm, path("missing").c_str());
  EXPECT_EQ(other.fm->longest_match_loaded, 0);
}

TEST(FieldManagerFile, DefaultOnlyLayoutSevenHasNoArrays) {
  Manager m;
  in_add_default_field_name(m.fm, "body", m.seen);
  set_at_dl_tab(m.fm->longest_match, 0, 1);
  m.fm->longest_match_loaded = 1;
  const std::string bytes = written([&](FILE *f) { write_mcat_field_manager(f, m.fm); });
  const std::vector<int32_t> w = words_of(bytes);
  // type, version, anchor, field count 0, default count 1, then the first
  // presence word 0, the buffer length 0, the second presence word 0.
  ASSERT_GE(w.size(), 8u);
  EXPECT_EQ(w[0], 39872);
  EXPECT_EQ(w[1], 7);
  EXPECT_EQ(w[3], 0);
  EXPECT_EQ(w[4], 1);
  EXPECT_EQ(w[5], 0);
  EXPECT_EQ(w[6], 0);
  EXPECT_EQ(w[7], 0);
  FILE *f = stream_of(bytes);
  mcat_field_manager *back = read_mcat_field_manager(f);
  fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->field_count, 0u);
  EXPECT_EQ(back->default_name_count, 1);
  EXPECT_EQ(back->longest_match_loaded, 1);
  EXPECT_EQ(get_at_dl_tab(back->longest_match, 0), 1);
  rm_mcat_field_manager(back, 0);
}

struct LayoutCase {
  int32_t date;
  int32_t layout;
};

class FieldManagerLayouts : public testing::TestWithParam<LayoutCase> {};

// Written under each layout's date and read back: the ids, names and
// options that layout carries survive.
TEST_P(FieldManagerLayouts, RoundTrip) {
  // Layout 3 has no default field: a manager stored in it has none.
  const int32_t layout = GetParam().layout;
  Manager m;
  in_add_field_name(m.fm, "title");
  if (layout >= 4) in_add_default_field_name(m.fm, "body", m.seen);
  else in_add_field_name(m.fm, "body");
  in_add_field_name(m.fm, "tmac");
  add_ignore_fields_field_manager(m.fm, "script");
  set_anchor_individual_field_instances(m.fm, 1);
  std::string bytes;
  {
    WriteDate date(GetParam().date);
    bytes = written([&](FILE *f) { write_mcat_field_manager(f, m.fm); });
  }
  EXPECT_EQ(words_of(bytes)[1], GetParam().layout);
  FILE *f = stream_of(bytes);
  mcat_field_manager *back = read_mcat_field_manager(f);
  fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(get_field_id_mcat_field_manager("title", back), 0);
  EXPECT_EQ(get_field_id_mcat_field_manager("tmac", back), 2);
  EXPECT_EQ(back->macro_field_id, 2);
  EXPECT_EQ(back->default_name_count, layout >= 4 ? 1 : 0);
  EXPECT_EQ(back->ignore_tag_count, layout >= 6 ? 1 : 0);
  EXPECT_EQ(back->anchor_individual_field_instances, layout == 7 ? 1 : 0);
  // Written again under the same date, the bytes are the same.
  {
    WriteDate date(GetParam().date);
    if (layout >= 4) {
      EXPECT_EQ(written([&](FILE *out) { write_mcat_field_manager(out, back); }), bytes);
    }
  }
  rm_mcat_field_manager(back, 0);
}

INSTANTIATE_TEST_SUITE_P(Dates, FieldManagerLayouts,
                         testing::Values(LayoutCase{0, 7}, LayoutCase{20070927, 7},
                                         LayoutCase{20070926, 6}, LayoutCase{20070817, 6},
                                         LayoutCase{20070816, 5}, LayoutCase{20070215, 5},
                                         LayoutCase{20070214, 4}, LayoutCase{20061115, 4},
                                         LayoutCase{20061114, 3}),
                         [](const auto &info) {
                           return "date_" + std::to_string(info.param.date) + "_layout_" +
                                  std::to_string(info.param.layout);
                         });

// Layouts 1 and 2 are older cuts of layout 3: the same fields, without the
// macro field id (2) and without the longest-match part (1).
TEST(FieldManagerFile, LayoutsOneAndTwoRead) {
  Manager m;
  in_add_field_name(m.fm, "title");
  in_add_field_name(m.fm, "year");
  std::string three;
  {
    WriteDate date(20000101);
    three = written([&](FILE *f) { write_mcat_field_manager(f, m.fm); });
  }
  for (int32_t version : {1, 2}) {
    std::string bytes = three.substr(0, three.size() - (version == 1 ? 8 : 4));
    bytes[4] = static_cast<char>(version);
    FILE *f = stream_of(bytes);
    mcat_field_manager *back = read_mcat_field_manager(f);
    fclose(f);
    ASSERT_NE(back, nullptr) << version;
    EXPECT_EQ(get_field_id_mcat_field_manager("year", back), 1);
    EXPECT_EQ(back->macro_field_id, 100000000);
    rm_mcat_field_manager(back, 0);
  }
}

// Every cut of a stored manager, and one whose name offset points past its
// names, reads as none without a crash.
TEST(FieldManagerFile, CutOrDamagedStreamsReadAsNone) {
  Manager m;
  in_add_field_name(m.fm, "title");
  in_add_default_field_name(m.fm, "body", m.seen);
  add_ignore_fields_field_manager(m.fm, "x,y");
  const std::string bytes = written([&](FILE *f) { write_mcat_field_manager(f, m.fm); });
  RecordingHooks hooks;
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    FILE *f = stream_of(bytes.substr(0, cut));
    EXPECT_EQ(read_mcat_field_manager(f), nullptr) << cut;
    fclose(f);
  }
  std::string bad = bytes;
  bad[6 * 4] = 0x7f;  // first name offset
  FILE *f = stream_of(bad);
  EXPECT_EQ(read_mcat_field_manager(f), nullptr);
  fclose(f);
  bad = bytes;
  bad[4] = 8;  // version
  f = stream_of(bad);
  EXPECT_EQ(read_mcat_field_manager(f), nullptr);
  fclose(f);
}

}  // namespace
