// Request contexts: the configuration text, the block, copies and keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "encodings/lingp_language.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "spell/query_speller/query_spell.h"
#include "spell/query_speller/query_speller.h"
#include "spell/query_speller/query_speller_context.h"
#include "spell/rspeller/rspeller.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"

namespace {

std::vector<int32_t> active_list(const query_speller_context *c) {
  std::vector<int32_t> out;
  if (c->active_languages == nullptr) return out;
  for (uint32_t i = 0; i < c->active_capacity; i++) {
    out.push_back(c->active_languages[i]);
    if (c->active_languages[i] == 1) break;
  }
  return out;
}

query_speller_context *from_text(const std::string &text) {
  const auto dir = quv_test::scratch_dir("qsctx");
  const auto path = dir / "context.txt";
  std::ofstream(path) << text;
  query_speller_context *c = load_from_config_file_query_speller_context(path.c_str());
  std::filesystem::remove_all(dir);
  return c;
}

struct LanguagesCase {
  const char *name;
  const char *line;
  std::vector<int32_t> active;  // with the closing 1
  bool reports_unknown;
};

class ContextLanguages : public ::testing::TestWithParam<LanguagesCase> {};

TEST_P(ContextLanguages, LineReplacesConfiguredAndActiveLanguages) {
  RecordingHooks hooks;
  query_speller_context *c = from_text(std::string("LANGUAGES:fr\n") + GetParam().line + "\n");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(active_list(c), GetParam().active);
  EXPECT_EQ(c->nb_languages, GetParam().active.size() - 1);
  for (uint32_t i = 0; i + 1 < GetParam().active.size(); i++)
    EXPECT_EQ(get_at_dl_tab(c->languages, i), GetParam().active[i]);
  EXPECT_EQ(c->single_language, 0);
  EXPECT_EQ(hooks.saw("Unknown language: klingon."), GetParam().reports_unknown);
  rm_query_speller_context(c, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ContextLanguages,
    ::testing::Values(
        LanguagesCase{"TwoNames", "LANGUAGES:english,german",
                      {language_str_to_id("english"), language_str_to_id("german"), 1}, false},
        LanguagesCase{"IsoCodes", "LANGUAGES:en,fr",
                      {language_str_to_id("en"), language_str_to_id("fr"), 1}, false},
        LanguagesCase{"Nothing", "LANGUAGES:", {1}, false},
        LanguagesCase{"UnknownStoredAsZero", "LANGUAGES:klingon,en",
                      {0, language_str_to_id("en"), 1}, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ContextConfiguration, BlockingLinesAddUpAndTheSetterReplacesThem) {
  query_speller_context *c = from_text("BLOCKING_CHAR:@\nBLOCKING_CHAR:#$\n");
  ASSERT_NE(c, nullptr);
  for (unsigned char b : {'@', '#', '$'}) EXPECT_EQ(c->block_chars[b], 1) << b;
  EXPECT_EQ(c->block_chars['a'], 0);
  set_spell_block_char_query_speller_context(c, "%");
  EXPECT_EQ(c->block_chars['%'], 1);
  for (unsigned char b : {'@', '#', '$'}) EXPECT_EQ(c->block_chars[b], 0) << b;
  rm_query_speller_context(c, 0);
}

TEST(ContextConfiguration, NumbersReachTheRankedSettingsToo) {
  query_speller_context *c =
      from_text("APPLY_SPECIAL_DICTIONARIES:0\nMIN_WORD_LENGTH_SPELLING:3\nOTHER:1\n");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->apply_special_dictionaries, 0);
  EXPECT_EQ(c->min_char_spell_word, 3);
  EXPECT_EQ(c->rspeller_ctx->min_char_spell_word, 3);
  rm_query_speller_context(c, 0);
}

TEST(ContextConfiguration, MissingFileIsReported) {
  RecordingHooks hooks;
  EXPECT_EQ(load_from_config_file_query_speller_context("/nonexistent/ctx.txt"), nullptr);
  EXPECT_TRUE(hooks.saw("Unable to open /nonexistent/ctx.txt."));
}

std::string block_of(const query_speller_context *c) {
  FILE *f = tmpfile();
  EXPECT_EQ(write_query_speller_context(f, c), 1);
  std::string bytes(static_cast<size_t>(ftell(f)), '\0');
  rewind(f);
  EXPECT_EQ(fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  fclose(f);
  return bytes;
}

query_speller_context *read_bytes(const std::string &bytes) {
  FILE *f = tmpfile();
  fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  query_speller_context *c = read_query_speller_context(f);
  fclose(f);
  return c;
}

TEST(ContextBlock, ReadBackKeepsStoredFieldsAndResetsTheOthers) {
  query_speller_context *c = init_query_speller_context();
  const int32_t ids[2] = {language_str_to_id("en"), language_str_to_id("de")};
  set_active_languages_query_speller_context(c, 2, ids);
  for (uint32_t i = 0; i < 2; i++) set_at_dl_tab(c->languages, i, ids[i]);
  c->nb_languages = 2;
  set_spell_block_char_query_speller_context(c, "@");
  c->primary_spellers_only = 1;
  c->apply_special_dictionaries = 0;
  set_min_char_spell_word_query_speller_context(c, 2);
  c->block_urls = 0;
  c->correct_to_phrase = 1;
  c->html = 1;
  query_speller_context *back = read_bytes(block_of(c));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->block_chars['@'], 1);
  EXPECT_EQ(active_list(back), (std::vector<int32_t>{ids[0], ids[1], 1}));
  EXPECT_EQ(back->active_capacity, 12u);
  EXPECT_EQ(back->primary_spellers_only, 1);
  EXPECT_EQ(back->apply_special_dictionaries, 0);
  EXPECT_EQ(back->rspeller_ctx->min_char_spell_word, 2);
  EXPECT_EQ(back->block_urls, 1);
  EXPECT_EQ(back->correct_to_phrase, 0);
  EXPECT_EQ(back->html, 0);
  rm_query_speller_context(back, 0);
  rm_query_speller_context(c, 0);
}

struct DamageCase {
  const char *name;
  size_t keep;            // bytes kept of a block holding two languages; 0 keeps all
  size_t patch_at;        // int32 replaced at this offset (when patch is set)
  int32_t patch;
  bool patched;
  const char *message;
};

class ContextBlockDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(ContextBlockDamage, GivesTheMessageAndNoContext) {
  query_speller_context *c = init_query_speller_context();
  set_at_dl_tab(c->languages, 0, 2);
  set_at_dl_tab(c->languages, 1, 3);
  c->nb_languages = 2;
  std::string bytes = block_of(c);
  rm_query_speller_context(c, 0);
  if (GetParam().patched)
    for (int i = 0; i < 4; i++)
      bytes[GetParam().patch_at + i] = static_cast<char>((static_cast<uint32_t>(GetParam().patch) >> (8 * i)) & 0xff);
  if (GetParam().keep) bytes.resize(GetParam().keep);
  RecordingHooks hooks;
  EXPECT_EQ(read_bytes(bytes), nullptr);
  EXPECT_TRUE(hooks.saw(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, ContextBlockDamage,
    ::testing::Values(
        DamageCase{"WrongType", 0, 0, 7, true, "Incorrect file type in read_query_speller_context."},
        DamageCase{"WrongVersion", 0, 4, 2, true, "Unknown file type in read_query_speller_context."},
        DamageCase{"CountPastTheEnd", 0, 264, 1000000, true, "Bad query speller context in file."},
        DamageCase{"NegativeCount", 0, 264, -1, true, "Bad query speller context in file."},
        DamageCase{"ShortBlockingTable", 100, 0, 0, false, "Bad query speller context in file."},
        DamageCase{"ShortSwitches", 280, 0, 0, false, "Bad query speller context in file."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ContextCopy, CopiesLanguagesSwitchesAndAnAbsentActiveList) {
  query_speller_context *from = init_query_speller_context();
  set_spell_block_char_query_speller_context(from, "!");
  set_min_char_spell_word_query_speller_context(from, 4);
  from->primary_spellers_only = 1;
  query_speller_context *to = init_query_speller_context();
  set_language_query_speller_context(to, 5);
  EXPECT_EQ(cp_query_speller_context(to, from), 4);
  EXPECT_EQ(to->active_languages, nullptr);
  EXPECT_EQ(to->block_chars['!'], 1);
  EXPECT_EQ(to->rspeller_ctx->min_char_spell_word, 4);
  EXPECT_EQ(to->primary_spellers_only, 1);
  const int32_t ids[3] = {7, 8, 9};
  set_active_languages_query_speller_context(from, 3, ids);
  cp_query_speller_context(to, from);
  EXPECT_EQ(active_list(to), (std::vector<int32_t>{7, 8, 9, 1}));
  rm_query_speller_context(to, 0);
  rm_query_speller_context(from, 0);
}

TEST(ContextLanguagesSetters, ListsAreEndedAndSizedAsInstalled) {
  query_speller_context *c = init_query_speller_context();
  EXPECT_EQ(set_language_query_speller_context(c, 42), 1);
  EXPECT_EQ(active_list(c), (std::vector<int32_t>{42, 1}));
  EXPECT_EQ(c->active_capacity, 10u);
  EXPECT_EQ(c->single_language, 1);
  std::vector<int32_t> many(20, 3);
  set_active_languages_query_speller_context(c, 20, many.data());
  EXPECT_EQ(c->active_capacity, 30u);
  EXPECT_EQ(c->single_language, 0);
  EXPECT_EQ(active_list(c).size(), 21u);
  rm_query_speller_context(c, 0);
}

// A multi-language speller that knows the keys "en" (slot 0) and "xx" (slot 1).
uint32_t fake_find(const multi_speller *, const char *key) {
  if (std::strcmp(key, "en") == 0) return 0;
  if (std::strcmp(key, "xx") == 0) return 1;
  return 100000000;
}
int32_t fake_name(const multi_speller *, uint32_t index, d_string *out) {
  if (index > 1) return 0;
  strcpy_d_string(out, index == 0 ? "en" : "xx");
  return 1;
}

struct KeyCase {
  const char *name;
  const char *key;
  int32_t answer;
  int32_t is_rspeller;
  int32_t is_speller;
  uint32_t index;
};

class ActiveKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ActiveKey, RankedSpellersWinOverKeySpellers) {
  set_key_speller_hooks_query_speller(nullptr, fake_find, fake_name, nullptr);
  query_speller *qs = init_query_speller();
  qs->multi = reinterpret_cast<multi_speller *>(qs);  // only the hooks look at it
  rspeller *a = init_rspeller(), *b = init_rspeller();
  add_key_rspeller_query_speller(qs, "de", a);
  add_key_rspeller_query_speller(qs, "en", b);
  query_speller_context *c = init_query_speller_context();
  c->active_key_is_speller = 1;  // cleared by every call
  EXPECT_EQ(set_active_key_query_speller_context(c, GetParam().key, qs), GetParam().answer);
  EXPECT_EQ(c->active_key_is_rspeller, GetParam().is_rspeller);
  EXPECT_EQ(c->active_key_is_speller, GetParam().is_speller);
  d_string *out = strdup_d_string("left over");
  EXPECT_EQ(get_active_key_query_speller_context(c, qs, out), GetParam().answer);
  if (GetParam().answer) {
    EXPECT_EQ(c->active_key, GetParam().index);
    EXPECT_STREQ(get_buff_d_string(out), GetParam().key);
  } else {
    EXPECT_STREQ(get_buff_d_string(out), "");
  }
  free_d_string(out);
  rm_query_speller_context(c, 0);
  qs->multi = nullptr;
  rm_query_speller(qs, 0);  // takes the two ranked spellers with it
  set_key_speller_hooks_query_speller(nullptr, nullptr, nullptr, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Keys, ActiveKey,
                         ::testing::Values(KeyCase{"KnownToBoth", "en", 1, 1, 0, 1},
                                           KeyCase{"RankedOnly", "de", 1, 1, 0, 0},
                                           KeyCase{"KeySpellerOnly", "xx", 1, 0, 1, 1},
                                           KeyCase{"Unknown", "zz", 0, 0, 0, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// An engine warmed up when made answers as a new one, and its first
// requests (none of them the warm-up's own) allocate no more than a new
// engine does once it has already answered them: the warm-up leaves no
// growth for them (what a request allocates for itself stays).
uint64_t allocations = 0;
void *counting_alloc(size_t n) {
  ++allocations;
  return malloc(n);
}
void *counting_realloc(void *p, size_t n) {
  ++allocations;
  return realloc(p, n);
}

TEST(EngineWarmUp, LeavesNoGrowthForTheFirstRequestsAndAnswersAlike) {
  const std::string config = std::string(QUV_BUILD_ROOT) + "/misc/zxine/en.qspeller";
  if (!std::filesystem::exists(config)) GTEST_SKIP() << "no " << config;
  query_speller *qs = load_txt_query_speller(config.c_str());
  ASSERT_NE(qs, nullptr);
  query_speller_context *context = create_default_context_query_speller(qs);
  ASSERT_EQ(set_active_key_query_speller_context(context, "en", qs), 1);
  set_encoding_query_speller_context(context, 85);
  const std::vector<std::string> requests = {"teh licnese", "Permision", "copyrihgt holdr notcie",
                                             "WARANTY", "distribtued in the hoep", "souce code"};
  d_string *out = init_d_string(256);
  // The answers and the allocations of one pass over the requests.
  const auto pass = [&](query_speller_engine *e, std::vector<std::string> *answers) {
    answers->clear();
    allocations = 0;
    set_extern_malloc(counting_alloc, counting_realloc, free);
    for (const std::string &r : requests) {
      clear_d_string(out);
      apply_top_suggestions_query_speller(out, r.c_str(), qs, context, e, 0);
      answers->emplace_back(out->buffer);
    }
    reset_extern_malloc();
    return allocations;
  };
  query_speller_engine *fresh = init_query_speller_engine();
  query_speller_engine *warm = init_query_speller_engine();
  EXPECT_EQ(warm_up_query_speller_engine(warm, qs, context), 1);
  std::vector<std::string> first, again, warmed;
  const uint64_t growing = pass(fresh, &first);
  const uint64_t grown = pass(fresh, &again);
  EXPECT_LT(grown, growing);
  EXPECT_EQ(pass(warm, &warmed), grown);
  EXPECT_EQ(warmed, first);
  EXPECT_EQ(again, first);
  EXPECT_EQ(warm_up_query_speller_engine(nullptr, qs, context), 0);
  free_d_string(out);
  rm_query_speller_engine(fresh, qs, fresh->owner_tag);
  rm_query_speller_engine(warm, qs, warm->owner_tag);
  rm_query_speller_context(context, context->owner_tag);
  rm_query_speller(qs, qs->owner_tag);
}

}  // namespace
