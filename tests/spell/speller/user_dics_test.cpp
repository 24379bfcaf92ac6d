// User dictionaries and sets: words as (byte, code) paths, the union of the
// active dictionaries through activation and deactivation, `current`,
// removal, localisation, a busy word engine, one cursor across
// dictionaries, the word list, and the blocks with their count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "fst/fsobject.h"
#include "spell/speller/speller_engine.h"
#include "spell/speller/user_dic.h"
#include "spell/speller/image_fixtures.h"
#include "speller_fixtures.h"

namespace {

using spell_test::contents;
using spell_test::stream_of;

// The band-1 codes along the word's path when the automaton accepts it,
// else "-".
std::string codes(FSOBJECT *fso, const std::string &word, uint32_t state = 0, size_t i = 0) {
  if (fso == nullptr || fso->nb_states == 0) return "-";
  if (i == word.size()) return fso->stateType(fso, state) != 0 ? "" : "-";
  void *cursor = fso->getTransX(fso);
  std::string found = "-";
  for (void *c = fso->firstTransX(fso, cursor, state); c != nullptr && found == "-";
       c = fso->nextTransX(fso, c)) {
    if (fso->labelX(fso, c, 0) != static_cast<unsigned char>(word[i])) continue;
    const std::string rest = codes(fso, word, fso->arrStateX(fso, c), i + 1);
    if (rest != "-") found = std::string(1, static_cast<char>(fso->labelX(fso, c, 1))) + rest;
  }
  fso->freeTransX(fso, cursor);
  return found;
}

bool accepts(FSOBJECT *fso, const std::string &word) { return codes(fso, word) != "-"; }

// A speller's parts: its word engine, a map that codes vowels as 'V', its
// speller engine and its set.
struct Speller {
  speller_word_engine *word_engine = new_speller_word_engine();
  gene_map_fso *map = nullptr;
  speller_engine *engine = new_speller_engine();
  user_dic_set *set = init_user_dic_set();
  user_dic_speller_parts parts{};

  Speller() {
    FILE *f = stream_of("a V\ne V\ni V\no V\nu V\nb b\nc c\nd d\ng g\nk k\nt t\nr r\ns s\nx x\n");
    gene_map *learnt = generalize_map_file(f, '-');
    fclose(f);
    map = gene_map_to_gene_map_fso(learnt);
    rm_gene_map(learnt, 0);
    parts = {word_engine, map, engine, set, nullptr, nullptr};
  }
  ~Speller() {
    rm_user_dic_set(set, 0);
    rm_speller_engine(engine, 0);
    rm_speller_word_engine(word_engine, 0);
    rm_gene_map_fso(map, 0);
  }
  uint32_t add(user_dic *d, std::string word) { return add_word_parts_user_dic(d, word.data(), &parts); }
  uint32_t new_dic(const std::vector<std::string> &words) {
    user_dic *d = init_user_dic();
    for (const std::string &w : words) add(d, w);
    return add_dic_user_dic_set(set, d);
  }
  user_dic *dic(uint32_t k) const { return set->dics[k]; }
};

TEST(UserDicWords, PathsCarryTheCodesOfTheMap) {
  Speller s;
  user_dic *d = init_user_dic();
  EXPECT_EQ(s.add(d, "cat"), 1u);
  EXPECT_EQ(s.add(d, "cart"), 2u);
  EXPECT_EQ(s.add(d, ""), 2u) << "an empty word adds nothing";
  EXPECT_EQ(codes(d->fso, "cat"), "cVt");
  EXPECT_EQ(codes(d->fso, "cart"), "cVrt");
  EXPECT_FALSE(accepts(d->fso, "ca"));
  EXPECT_EQ(d->from_binary, 0);
  rm_user_dic(d, 0);
}

TEST(UserDicWords, BusyWordEngineAddsNothing) {
  Speller s;
  s.parts.word_engine = nullptr;
  user_dic *d = init_user_dic();
  EXPECT_EQ(s.add(d, "cat"), 0u);
  EXPECT_FALSE(accepts(d->fso, "cat"));
  rm_user_dic(d, 0);
}

TEST(UserDicWords, LocalisedWordIsStoredInTheSpellersBytes) {
  Speller s;
  unsigned char to[256] = {}, from[256] = {};
  to['C'] = 'c';  // the caller writes c as C
  from['c'] = 'C';
  s.parts.to_local = to;
  s.parts.from_local = from;
  user_dic *d = init_user_dic();
  std::string word = "Cat";
  add_word_parts_user_dic(d, word.data(), &s.parts);
  EXPECT_EQ(word, "Cat") << "handed back in the caller's bytes";
  EXPECT_TRUE(accepts(d->fso, "cat"));
  EXPECT_FALSE(accepts(d->fso, "Cat"));
  rm_user_dic(d, 0);
}

TEST(UserDicWords, OneCursorServesSuccessiveDictionaries) {
  Speller s;
  user_dic *a = init_user_dic();
  user_dic *b = init_user_dic();
  s.add(a, "cat");
  s.add(b, "dog");  // the cursor made on a's automaton must not walk b's
  s.add(a, "cab");
  EXPECT_TRUE(accepts(a->fso, "cat"));
  EXPECT_TRUE(accepts(a->fso, "cab"));
  EXPECT_FALSE(accepts(a->fso, "dog"));
  EXPECT_TRUE(accepts(b->fso, "dog"));
  EXPECT_FALSE(accepts(b->fso, "cab"));
  EXPECT_EQ(s.engine->cursor_fso, a->fso);
  rm_user_dic(a, 0);
  rm_user_dic(b, 0);
}

TEST(UserDicSet, UnionFollowsActivationAndDeactivation) {
  Speller s;
  const uint32_t a = s.new_dic({"cat"});
  const uint32_t b = s.new_dic({"dog"});
  EXPECT_EQ(s.set->active_union, nullptr);
  EXPECT_NE(activate_udic_user_dic_set(s.set, a), 0);
  EXPECT_EQ(s.set->active_union, s.dic(a)->fso) << "one active: its own automaton";
  s.add(s.dic(a), "cab");
  EXPECT_TRUE(accepts(s.set->active_union, "cab")) << "the same automaton";
  EXPECT_EQ(activate_udic_user_dic_set(s.set, a), 0) << "already active";

  EXPECT_NE(activate_udic_user_dic_set(s.set, b), 0);
  FSOBJECT *both = s.set->active_union;
  EXPECT_NE(both, s.dic(a)->fso);
  EXPECT_NE(both, s.dic(b)->fso);
  for (const char *w : {"cat", "cab", "dog"}) EXPECT_TRUE(accepts(both, w)) << w;
  EXPECT_EQ(codes(both, "dog"), "dVg") << "codes survive the union";
  s.add(s.dic(b), "dot");
  EXPECT_TRUE(accepts(s.set->active_union, "dot")) << "added to the union in place";
  EXPECT_EQ(s.set->nb_active, 2u);
  EXPECT_EQ(s.set->active_flags->buffer[b], 1);

  EXPECT_EQ(deactivate_user_dic_user_dic_set(s.set, a, 0), 1);
  EXPECT_EQ(s.set->active_union, s.dic(b)->fso) << "back to one: its own automaton";
  EXPECT_FALSE(accepts(s.set->active_union, "cat"));
  EXPECT_EQ(deactivate_user_dic_user_dic_set(s.set, a, 0), 1) << "already inactive";
  EXPECT_EQ(deactivate_user_dic_user_dic_set(s.set, b, 0), 1);
  EXPECT_EQ(s.set->active_union, nullptr);
  EXPECT_EQ(s.set->nb_active, 0u);
}

TEST(UserDicSet, ThreeActiveRebuildAfterDeactivation) {
  Speller s;
  const uint32_t a = s.new_dic({"cat"}), b = s.new_dic({"dog"}), c = s.new_dic({"bird"});
  for (uint32_t k : {a, b, c}) activate_udic_user_dic_set(s.set, k);
  for (const char *w : {"cat", "dog", "bird"}) EXPECT_TRUE(accepts(s.set->active_union, w)) << w;
  deactivate_user_dic_user_dic_set(s.set, b, 0);
  EXPECT_TRUE(accepts(s.set->active_union, "cat"));
  EXPECT_TRUE(accepts(s.set->active_union, "bird"));
  EXPECT_FALSE(accepts(s.set->active_union, "dog"));
}

// Dictionaries read from binary files may hold packed automata, which
// cannot be added to: their union is built into an editable transducer,
// however the dictionaries come and go.
TEST(UserDicSet, PackedDictionariesJoinIntoAnEditableUnion) {
  Speller s;
  const uint32_t a = add_dic_user_dic_set(s.set, init_user_dic_with_fso(image_test::packed_dictionary({"cat", "cab"})));
  const uint32_t b = add_dic_user_dic_set(s.set, init_user_dic_with_fso(image_test::packed_dictionary({"dog"})));
  const uint32_t c = add_dic_user_dic_set(s.set, init_user_dic_with_fso(image_test::packed_dictionary({"bird"})));
  ASSERT_EQ(s.dic(a)->fso->type, FSO_TYPE_TR_LT113);
  for (uint32_t k : {a, b, c}) ASSERT_NE(activate_udic_user_dic_set(s.set, k), 0) << k;
  FSOBJECT *all = s.set->active_union;
  ASSERT_NE(all, nullptr);
  EXPECT_NE(all->type, FSO_TYPE_TR_LT113);
  for (const char *w : {"cat", "cab", "dog", "bird"}) EXPECT_TRUE(accepts(all, w)) << w;
  // Rebuilt from the first active one, which is packed.
  EXPECT_EQ(deactivate_user_dic_user_dic_set(s.set, c, 0), 1);
  EXPECT_NE(s.set->active_union->type, FSO_TYPE_TR_LT113);
  for (const char *w : {"cat", "dog"}) EXPECT_TRUE(accepts(s.set->active_union, w)) << w;
  EXPECT_FALSE(accepts(s.set->active_union, "bird"));
  EXPECT_EQ(deactivate_user_dic_user_dic_set(s.set, a, 0), 1);
  EXPECT_EQ(s.set->active_union, s.dic(b)->fso);
  // The dictionaries' own automata are untouched.
  EXPECT_TRUE(accepts(s.dic(a)->fso, "cab"));
  EXPECT_FALSE(accepts(s.dic(a)->fso, "dog"));
}

// Activation holds the automaton of a lone active dictionary; freeing the
// set lets that hold go, whatever the number of active ones. A packed
// automaton is released, not destroyed, so a hold left behind keeps it.
class UserDicSetFree : public ::testing::TestWithParam<int> {};

TEST_P(UserDicSetFree, LeavesOnlyTheCallersHold) {
  user_dic_set *set = init_user_dic_set();
  std::vector<FSOBJECT *> automata;
  for (int k = 0; k < 2; ++k) {
    FSOBJECT *fso = image_test::packed_dictionary({k == 0 ? "cat" : "dog"});
    ASSERT_EQ(fso->destroy, nullptr);
    ++fso->ref_count;  // the test's own
    automata.push_back(fso);
    add_dic_user_dic_set(set, init_user_dic_with_fso(fso));
  }
  std::vector<int32_t> before;
  for (FSOBJECT *fso : automata) before.push_back(fso->ref_count);
  for (int k = 0; k < GetParam(); ++k) activate_udic_user_dic_set(set, static_cast<uint32_t>(k));
  free_user_dic_set(set);
  // The dictionaries' holds went with them; the test's remains.
  for (size_t k = 0; k < automata.size(); ++k) {
    EXPECT_EQ(automata[k]->ref_count, before[k] - 1) << k;
    rm_fsobject(automata[k]);
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, UserDicSetFree, ::testing::Values(0, 1, 2),
                         [](const auto &info) { return std::to_string(info.param) + "Active"; });

TEST(UserDicSet, CurrentMovesToTheLowestOtherActive) {
  Speller s;
  const uint32_t a = s.new_dic({"cat"}), b = s.new_dic({"dog"}), c = s.new_dic({"bird"});
  activate_udic_user_dic_set(s.set, c);
  activate_udic_user_dic_set(s.set, b);
  s.set->current = c;
  deactivate_user_dic_user_dic_set(s.set, c, 0);
  EXPECT_EQ(s.set->current, b) << "a is inactive";
  deactivate_user_dic_user_dic_set(s.set, b, 0);
  EXPECT_EQ(s.set->current, b) << "no other active: unchanged";
  (void)a;
}

TEST(UserDicSet, RemovalEmptiesTheSlotAndBadIndexesGiveZero) {
  Speller s;
  const uint32_t a = s.new_dic({"cat"});
  const uint32_t b = s.new_dic({"dog"});
  activate_udic_user_dic_set(s.set, b);
  EXPECT_EQ(rm_user_dic_user_dic_set(s.set, a, 0), 0);
  EXPECT_EQ(s.dic(a), nullptr);
  EXPECT_EQ(s.set->nb_dics, 2u);
  EXPECT_EQ(s.set->active_union, s.dic(b)->fso) << "removing an inactive one changes no union";
  for (uint32_t bad : {a, 2u, 100u}) {
    EXPECT_EQ(activate_udic_user_dic_set(s.set, bad), 0) << bad;
    EXPECT_EQ(deactivate_user_dic_user_dic_set(s.set, bad, 0), 0) << bad;
    EXPECT_EQ(rm_user_dic_user_dic_set(s.set, bad, 0), 0) << bad;
  }
  EXPECT_EQ(rm_user_dic_user_dic_set(s.set, b, 0), 0);
  EXPECT_EQ(s.set->active_union, nullptr) << "an active one is deactivated first";
}

TEST(UserDicSet, SlotsGrowPastFive) {
  Speller s;
  for (int i = 0; i < 12; ++i) EXPECT_EQ(s.new_dic({"w"}), uint32_t(i));
  EXPECT_EQ(s.set->capacity, 15u);
  EXPECT_NE(activate_udic_user_dic_set(s.set, 11), 0);
}

TEST(UserDicWordList, LoadAndSave) {
  Speller s;
  FILE *in = stream_of("cat\n\ndog\r\ncab\n");
  user_dic *d = load_parts_user_dic(in, &s.parts);
  fclose(in);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->nb_words, 3u);
  FILE *out = tmpfile();
  save_word_list_user_dic(out, d);
  EXPECT_EQ(contents(out), "cab\ncat\ndog\n");
  fclose(out);
  rm_user_dic(d, 0);
}

std::string blocks_of(const user_dic_set *set) {
  FILE *f = tmpfile();
  write_user_dics_user_dic_set(f, set);
  std::string bytes = contents(f);
  fclose(f);
  return bytes;
}

TEST(UserDicBlocks, OneCountOneBlockEach) {
  Speller s;
  s.new_dic({"cat"});  // from a word list
  user_dic *bin = init_user_dic_with_fso(spell_test::dictionary({"dog"}));
  add_dic_user_dic_set(s.set, bin);
  s.new_dic({});  // empty
  const std::string bytes = blocks_of(s.set);
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x03\0\0\0", 4)) << "every dictionary is written";

  user_dic_set *back = init_user_dic_set();
  FILE *f = stream_of(bytes);
  EXPECT_EQ(read_user_dics_user_dic_set(f, back), 3);
  EXPECT_EQ(fgetc(f), EOF) << "nothing left over";
  fclose(f);
  ASSERT_EQ(back->nb_dics, 3u);
  EXPECT_TRUE(accepts(back->dics[0]->fso, "cat"));
  EXPECT_EQ(codes(back->dics[0]->fso, "cat"), "cVt");
  EXPECT_TRUE(accepts(back->dics[1]->fso, "dog"));
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(back->dics[k]->from_binary, 1) << k;
    EXPECT_EQ(back->dics[k]->active, 0) << k;
  }
  FILE *out = tmpfile();
  save_word_list_user_dic(out, back->dics[0]);
  EXPECT_EQ(contents(out), "") << "a dictionary read from a block has no added words";
  fclose(out);
  rm_user_dic_set(back, 0);
}

TEST(UserDicBlocks, BadBlocksAreRefusedAndTheSetStaysAsItWas) {
  RecordingHooks hooks;
  Speller s;
  s.new_dic({"cat"});
  s.new_dic({"dog"});
  const std::string bytes = blocks_of(s.set);
  user_dic_set *back = init_user_dic_set();
  for (size_t n = 0; n < bytes.size(); ++n) {
    hooks.clear();
    FILE *f = stream_of(bytes.substr(0, n));
    EXPECT_EQ(read_user_dics_user_dic_set(f, back), -1) << n;
    fclose(f);
    EXPECT_FALSE(hooks.reports().empty()) << n;
  }
  EXPECT_EQ(back->nb_dics, 0u);
  hooks.clear();
  FILE *f = stream_of(std::string("\xFF\xFF\xFF\x0F", 4) + bytes);
  EXPECT_EQ(read_user_dics_user_dic_set(f, back), -1) << "a count the file cannot hold";
  fclose(f);
  EXPECT_TRUE(hooks.saw("Bad user dictionary in file."));
  // A block whose automaton has one band is no user dictionary.
  FILE *one = tmpfile();
  user_dic *d = init_user_dic_with_fso(spell_test::byte_automaton(1));
  d->fso->addState(d->fso);
  write_user_dic(one, d);
  rewind(one);
  hooks.clear();
  EXPECT_EQ(read_user_dic(one), nullptr);
  EXPECT_TRUE(hooks.saw("Bad user dictionary in file."));
  fclose(one);
  rm_user_dic(d, 0);
  rm_user_dic_set(back, 0);
}

}  // namespace
