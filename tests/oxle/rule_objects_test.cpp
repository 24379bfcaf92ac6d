// The rule object and its file: the version the write date selects, the
// sections of each version, member markers, members reached through the
// table of services, release by owner and count, the accessors, loading and
// saving (a failed write is a failed save), and damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/file_cookies.h"
#include "foundation/hash_long.h"
#include "foundation/hash_string.h"
#include "foundation/static_d_strings.h"
#include "foundation/static_hash.h"
#include "foundation/system.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/alph_o_io.h"
#include "fst/hash_string_alph_o.h"
#include "oxle/ox/ox.h"
#include "oxle/ox/ox_services.h"
#include "oxle/ox/ox_trigset.h"
#include "oxle/ox_classifier/ox_classifier.h"
#include "oxle/pli/pli_prog.h"
#include "oxle_support.h"
#include "support/recording_hook.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/tokenizer_o.h"

namespace {

using oxle_test::automaton;
using oxle_test::Bytes;
using oxle_test::bytes_of;
using oxle_test::le32;
using oxle_test::read_from;
constexpr uint32_t ABSENT = 100000000;

struct Date {
  explicit Date(int32_t d) { set_kx_write_time_stamp(d); }
  ~Date() { set_kx_write_time_stamp(0); }
};

ALPH_O *alphabet() {
  hash_string *names = init_hash_string(10, 0);
  set_id_mapping_hash_string(names);
  ALPH_O *a = hash_string_to_alph_o(names);
  for (const char *s : {"#0", "#1", "city"}) inAddString_alph_o(a, s);
  return a;
}

// A rule object with a classifier, an alphabet and the given extras.
ox *rule_object() {
  ox *rules = init_ox();
  rules->alph = alphabet();
  rules->classifier = init_ox_classifier();
  return rules;
}

Bytes body_of(ox *rules) {
  return bytes_of([&](FILE *f) { EXPECT_EQ(write_ox(f, rules), 1); });
}

ox_trigset *small_trigset() {
  FSOBJECT *f = automaton(2, {{0, 50, 1}}, {{1, 5}});
  ox_trigset *t = build_from_fso_ox_trigset(f);
  rm_fsobject(f);
  return t;
}

TEST(RuleFileVersions, TheDateSelectsVersionThreeOrFour) {
  for (const auto &[date, version] : std::vector<std::pair<int32_t, int32_t>>{
           {20090310, 3}, {20090311, 4}, {0, 4}}) {
    Date d(date);
    ox *rules = rule_object();
    const Bytes body = body_of(rules);
    EXPECT_EQ(le32(body, 0), 2093840);
    EXPECT_EQ(le32(body, 4), version) << date;
    // Version 4 puts the second-classifier marker before the classifier.
    EXPECT_EQ(le32(body, 8), version == 4 ? static_cast<int32_t>(ABSENT) : 9283749) << date;
    ox *back = read_from(body, read_ox);
    ASSERT_NE(back, nullptr) << date;
    EXPECT_NE(back->classifier, nullptr);
    EXPECT_EQ(back->second_classifier, nullptr);
    rm_ox(back, 0);
    rm_ox(rules, 0);
  }
}

TEST(RuleFileSections, AnyOtherSecondClassifierMarkerMeansOneFollows) {
  ox *rules = rule_object();
  rules->second_classifier = init_ox_classifier();
  Bytes body = body_of(rules);
  EXPECT_EQ(le32(body, 8), 1);
  oxle_test::put_le32(body, 8, 7);
  ox *back = read_from(body, read_ox);
  ASSERT_NE(back, nullptr);
  EXPECT_NE(back->second_classifier, nullptr);
  rm_ox(back, 0);
  rm_ox(rules, 0);
}

TEST(RuleFileSections, NoTriggerSetsWriteZeroAndAbsent) {
  ox *rules = rule_object();
  const Bytes body = body_of(rules);
  // The tail: tokenizer, concepts, mode, hntagger, 0 sets, follow-up,
  // programs, output labels, exported token types.
  const size_t tail = body.size() - 36;
  std::vector<int32_t> words;
  for (size_t at = tail; at < body.size(); at += 4) words.push_back(le32(body, at));
  EXPECT_EQ(words, (std::vector<int32_t>{100000000, 100000000, 0, 100000000, 0, 100000000, 0, 0, 0}));
  ox *back = read_from(body, read_ox);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->nb_trigsets, 0u);
  EXPECT_EQ(back->trigsets, nullptr);
  EXPECT_EQ(back->follow_up_trigset, nullptr);
  rm_ox(back, 0);
  rm_ox(rules, 0);
}

TEST(RuleFileSections, AnUnknownMarkerLeavesTheMemberAbsent) {
  ox *rules = rule_object();
  Bytes body = body_of(rules);
  const size_t tokenizer_marker = body.size() - 36;
  oxle_test::put_le32(body, tokenizer_marker, 5);
  ox *back = read_from(body, read_ox);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->tokenizer, nullptr);
  rm_ox(back, 0);
  rm_ox(rules, 0);
}

TEST(RuleFileSections, EveryMemberOfTheTailSurvives) {
  ox *rules = rule_object();
  rules->tokenizer = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[a-z]"));
  add_count_tokenizer_o(rules->tokenizer);
  rules->tokenization_mode = 1;
  rules->nb_trigsets = 2;
  rules->trigsets = static_cast<ox_trigset **>(kx_alloc0(2 * sizeof(ox_trigset *)));
  rules->trigsets[1] = small_trigset();
  rules->follow_up_trigset = small_trigset();
  rules->restrict_output_labels = 1;
  rules->output_labels = init_hash_long(10);
  add_elt_hash_long(rules->output_labels, 45, 1);
  rules->nb_exported_tk_types = 1;
  rules->exported_tk_type_concepts = init_dl_tab(1);
  rules->exported_tk_types = init_dl_tab(1);
  set_at_dl_tab(rules->exported_tk_type_concepts, 0, 45);
  set_at_dl_tab(rules->exported_tk_types, 0, 3);
  pli_prog *p = init_pli_prog();
  add_op_pli_prog(p, 1, 2, 3, 4, 5, 6, 7);
  make_static_pli_prog(p);
  rules->nb_programs = 1;
  rules->programs = static_cast<pli_prog **>(kx_alloc0(sizeof(pli_prog *)));
  rules->programs[0] = p;
  d_strings *strings = init_d_strings(2);
  set_at_d_strings(strings, 0, "main");
  rules->program_strings = d_strings_to_static_d_strings(1, strings);
  hash_string *index = init_hash_string(10, 0);
  add_elt_hash_string(index, "main", 0);
  rules->program_string_index = hash_string_to_static_hash_string(index);
  free_hash_string(index);
  rm_d_strings(strings, strings->owner);
  const Bytes body = body_of(rules);
  ox *back = read_from(body, read_ox);
  ASSERT_NE(back, nullptr);
  EXPECT_NE(back->tokenizer, nullptr);
  EXPECT_EQ(back->tokenization_mode, 1u);
  EXPECT_EQ(back->nb_trigsets, 2u);
  EXPECT_EQ(back->trigsets[0], nullptr);
  ASSERT_NE(back->trigsets[1], nullptr);
  EXPECT_EQ(get_arr_state_ox_trigset(back->trigsets[1], 0, 50), 1u);
  EXPECT_NE(back->follow_up_trigset, nullptr);
  EXPECT_EQ(get_info_hash_long(45, back->output_labels), 1u);
  EXPECT_EQ(get_at_dl_tab(back->exported_tk_types, 0), 3);
  ASSERT_EQ(back->nb_programs, 1u);
  EXPECT_EQ(get_end_counter_pli_prog(back->programs[0]), 7u);
  EXPECT_EQ(get_info_static_hash_string("main", back->program_string_index), 0u);
  EXPECT_EQ(get_tkzo_ox(back), back->tokenizer);
  EXPECT_EQ(body_of(back), body);
  rm_ox(back, 0);
  rm_ox(rules, 0);
}

// A stand-in for the light concepts: its header alone.
void *read_light(FILE *f) {
  int32_t type = kx_read_int32_t(f), version = kx_read_int32_t(f);
  return type == 9283749 && version == 1 ? kx_alloc0(8) : nullptr;
}
void release_light(void *object, int32_t) { kx_free(object); }

// A version 1 or 2 file: light concepts, alphabet, tokenizer and hntagger
// markers, then the trigger sets of the version.
Bytes old_file(int32_t version) {
  ALPH_O *a = alphabet();
  Bytes body = bytes_of([&](FILE *f) {
    kx_write_int32_t(f, 2093840);
    kx_write_int32_t(f, version);
    kx_write_int32_t(f, 9283749);
    kx_write_int32_t(f, 1);
    write_alph_o(f, a);
    kx_write_int32_t(f, static_cast<int32_t>(ABSENT));
    kx_write_int32_t(f, static_cast<int32_t>(ABSENT));
    if (version == 1) {
      kx_write_int32_t(f, 12);  // not a trigger set: an empty slot
    } else {
      kx_write_int32_t(f, 0);  // no slots
      kx_write_int32_t(f, 0);  // no programs
    }
  });
  rm_alph_o(a, 0);
  return body;
}

// Puts a service in the light-concepts row for its lifetime, then the row
// the light-concepts folder filled.
struct LightConceptsRow {
  ox_member_service saved = get_ox_services()->light_concepts;
  explicit LightConceptsRow(ox_member_service s) { get_ox_services()->light_concepts = s; }
  ~LightConceptsRow() { get_ox_services()->light_concepts = saved; }
};

struct LightConcepts : testing::Test {
  LightConceptsRow row{{read_light, nullptr, release_light, nullptr}};
};

TEST_F(LightConcepts, VersionOneHasOneSlotEvenWhenEmpty) {
  ox *back = read_from(old_file(1), read_ox);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->nb_trigsets, 1u);
  ASSERT_NE(back->trigsets, nullptr);
  EXPECT_EQ(back->trigsets[0], nullptr);
  EXPECT_NE(back->light_concepts, nullptr);
  EXPECT_EQ(back->classifier, nullptr);
  EXPECT_EQ(get_tkzo_ox(back), nullptr);
  EXPECT_EQ(get_tagger_ox(back), nullptr);
  EXPECT_EQ(get_htagger_from_ox(back), nullptr);
  // Without its classifier it cannot be written.
  RecordingHooks hooks;
  int32_t written = 1;
  bytes_of([&](FILE *f) { written = write_ox(f, back); });
  EXPECT_EQ(written, 0);
  EXPECT_TRUE(hooks.saw("A rule object without its classifier cannot be written"));
  rm_ox(back, 0);
}

TEST_F(LightConcepts, VersionTwoMakesATableForNoSlots) {
  ox *back = read_from(old_file(2), read_ox);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->nb_trigsets, 0u);
  EXPECT_NE(back->trigsets, nullptr);
  rm_ox(back, 0);
}

TEST(RuleFileServices, AMemberWithoutItsServiceIsRefused) {
  LightConceptsRow none{{}};
  RecordingHooks hooks;
  EXPECT_EQ(read_from(old_file(2), read_ox), nullptr);
  EXPECT_TRUE(hooks.saw("Unsupported member 9283749 in rule file"));
  EXPECT_FALSE(hooks.saw("Bad ox in file."));
}

TEST(RuleObjectRelease, OnlyTheOwnerReleasesAndEachReferenceCounts) {
  ox *rules = rule_object();
  rules->owner = 4;
  rules->ref_count = 2;
  rm_ox(rules, 0);
  EXPECT_EQ(rules->ref_count, 2);
  rm_ox(rules, 4);
  EXPECT_EQ(rules->ref_count, 1);
  rules->owner = 0;  // the members were made for owner 0
  rm_ox(rules, 0);
}

TEST(RuleObjectAccess, AnOwnSentenceTokenizerComesFirst) {
  ox *rules = rule_object();
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[a-z]"));
  add_count_tokenizer_o(tk);
  rules->classifier->tokenizer = tk;
  rules->classifier->sentence_tokenizer = build_sentence_tkzo(tk);
  EXPECT_EQ(get_sentence_stkzo_ox(rules), rules->classifier->sentence_tokenizer);
  rules->sentence_tokenizer = build_sentence_tkzo(tk);
  EXPECT_EQ(get_sentence_stkzo_ox(rules), rules->sentence_tokenizer);
  EXPECT_EQ(get_tkzo_ox(rules), tk);
  EXPECT_EQ(get_htagger_from_ox(nullptr), nullptr);
  rm_ox(rules, 0);
}

std::string temp_path() {
  d_string *path = init_d_string(64);
  kx_tempfile(path, nullptr, nullptr);
  std::string out = path->buffer;
  free_d_string(path);
  return out;
}

TEST(RuleFileSave, ASavedFileLoads) {
  const std::string path = temp_path();
  ox *rules = rule_object();
  rules->follow_up_trigset = small_trigset();
  EXPECT_EQ(save_ox(path.c_str(), rules), 1);
  ox *back = load_ox(path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_NE(back->follow_up_trigset, nullptr);
  rm_ox(back, 0);
  rm_ox(rules, 0);
  // A file of another type loads as nothing, silently.
  FILE *f = fopen(path.c_str(), "wb");
  write_file_type(f, 1, 2039839);
  fclose(f);
  RecordingHooks hooks;
  EXPECT_EQ(load_ox(path.c_str()), nullptr);
  EXPECT_EQ(load_ox("/nonexistent/rules.ox"), nullptr);
  EXPECT_EQ(hooks.count(), 0u);
  remove(path.c_str());
}

TEST(RuleFileSave, AFailedWriteIsAFailedSave) {
  RecordingHooks hooks;
  ox *rules = rule_object();
  EXPECT_EQ(save_ox("/dev/full", rules), 0);
  // A member that cannot be written: the stream itself took every byte.
  // (The noun-phrase tagger's service is taken away for it.)
  const ox_member_service kept = get_ox_services()->hntagger;
  get_ox_services()->hntagger = {};
  int stand_in = 0;
  rules->hntagger = &stand_in;
  const std::string path = temp_path();
  EXPECT_EQ(save_ox(path.c_str(), rules), 0);
  EXPECT_TRUE(hooks.saw("Unsupported member 98237483 in rule file"));
  rules->hntagger = nullptr;
  get_ox_services()->hntagger = kept;
  EXPECT_EQ(save_ox("/nonexistent/rules.ox", rules), 0);
  rm_ox(rules, 0);
  remove(path.c_str());
}

TEST(RuleFileDamage, EveryCutGivesNone) {
  ox *rules = rule_object();
  rules->nb_trigsets = 1;
  rules->trigsets = static_cast<ox_trigset **>(kx_alloc0(sizeof(ox_trigset *)));
  rules->trigsets[0] = small_trigset();
  rules->restrict_output_labels = 1;
  rules->output_labels = init_hash_long(10);
  add_elt_hash_long(rules->output_labels, 45, 1);
  const Bytes body = body_of(rules);
  rm_ox(rules, 0);
  RecordingHooks hooks;
  for (size_t n = 0; n < body.size(); ++n)
    EXPECT_EQ(read_from(Bytes(body.begin(), body.begin() + static_cast<long>(n)), read_ox), nullptr) << n;
  hooks.clear();
  EXPECT_EQ(read_from(Bytes{0x10, 0xf3, 0x1f, 0x00, 9, 0, 0, 0}, read_ox), nullptr);
  EXPECT_TRUE(hooks.saw("Unknown version"));
}

}  // namespace
