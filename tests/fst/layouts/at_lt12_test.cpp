// AT_LT12: transitions in runs of cells (interleaved states, ordering), the
// values of each kind, path walks, the 16-bit limits it refuses instead of
// wrapping, the conversions with AT_L13 (a wamerican dictionary walked back
// word for word), and the file form with the damaged files it refuses.
#include "fst/layouts/at_lt12.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/d_string.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "fst/support/dir_samples.h"
#include "fst/support/layout_files.h"
#include "support/recording_hook.h"

namespace {

// An object of kind 2 with n states and the transitions ("0a1 1b2": from,
// letter, to) added in the order given; the listed states get value 5.
AT_LT12 *lt12(uint32_t n, const std::string &triples, std::initializer_list<uint32_t> finals = {},
              uint32_t kind = AT_LT12_LONG) {
  AT_LT12 *aut = init_at_lt12(kind);
  for (uint32_t s = 0; s < n; ++s) add_state_at_lt12(aut);
  for (size_t i = 0; i + 2 < triples.size(); i += 4)
    EXPECT_EQ(add_tr_at_lt12(aut, triples[i] - '0', static_cast<uint8_t>(triples[i + 1]), triples[i + 2] - '0'), 1);
  for (uint32_t s : finals) set_long_type_at_lt12(aut, s, 5);
  return aut;
}

// The letters of each transition of the state in cursor order.
std::string letters(const AT_LT12 *aut, uint32_t s) {
  std::string out;
  for (uint32_t c = first_cell_at_lt12(aut, s); c != 0; c = next_cell_at_lt12(aut, c))
    out.push_back(static_cast<char>(aut->letters[c]));
  return out;
}

// Every path's letters from state 0, with the value that ended it.
std::vector<std::string> paths(const AT_LT12 *aut) {
  std::vector<std::string> out;
  path_at_lt12 *path = init_path_at_lt12(2);
  for (uint32_t v = first_path_at_lt12(path, aut, 0, nullptr); v != AT_LT12_NONE;
       v = next_path_at_lt12(path, aut))
    out.emplace_back(reinterpret_cast<const char *>(path->letters));
  EXPECT_EQ(path->length, 0u);
  free_path_at_lt12(path);
  return out;
}

std::vector<unsigned char> file_bytes(const AT_LT12 *x) { return fst_test::written_bytes(x, write_at_lt12); }
AT_LT12 *read_bytes(const std::vector<unsigned char> &b) { return fst_test::read_from_bytes(b, read_at_lt12); }

}  // namespace

TEST(AtLt12Runs, StateByStateGivesOneRunEach) {
  AT_LT12 *aut = lt12(3, "0a1 0b2 1c2", {2});
  // Cells: a b | c | (1 2 run end 4 5 run end).
  EXPECT_EQ(aut->first[0], 1u);
  EXPECT_EQ(aut->first[1], 4u);
  EXPECT_EQ(aut->links[3], 0);
  EXPECT_EQ(letters(aut, 0), "ab");
  EXPECT_EQ(aut->nb_trans, 3u);
  rm_at_lt12(aut, 0);
}

TEST(AtLt12Runs, InterleavedRunsWalkInInsertionOrder) {
  AT_LT12 *aut = lt12(3, "0a1 1b2 0c2 1d2 0e1 0f2", {2});
  EXPECT_EQ(letters(aut, 0), "acef");
  EXPECT_EQ(letters(aut, 1), "bd");
  // The generic cursor visits them in the same order.
  FSOBJECT *fso = at_lt12_to_fsobject(aut);
  void *c = fso->getTransX(fso);
  std::string seen;
  for (void *p = fso->firstTransX(fso, c, 0); p; p = fso->nextTransX(fso, p))
    seen.push_back(static_cast<char>(fso->labelX(fso, p, 0)));
  EXPECT_EQ(seen, "acef");
  fso->freeTransX(fso, c);
  rm_fsobject(fso);
}

TEST(AtLt12Runs, OrderingSortsOnlyTheFirstRun) {
  AT_LT12 *aut = lt12(3, "0c1 0a1 1b2 0z2 0d2", {2});
  order_transitions_at_lt12(aut);
  EXPECT_EQ(letters(aut, 0), "aczd");
  rm_at_lt12(aut, 0);
}

TEST(AtLt12Values, FloatsClearReuseAndTakeNewEntries) {
  AT_LT12 *aut = lt12(3, "", {}, AT_LT12_FLOAT);
  ASSERT_EQ(set_float_type_at_lt12(aut, 1, 2.5f), 1);
  EXPECT_EQ(aut->slots[1], 1);
  ASSERT_EQ(set_float_type_at_lt12(aut, 1, 4.0f), 1);  // overwrites its entry
  EXPECT_EQ(aut->slots[1], 1);
  ASSERT_EQ(set_float_type_at_lt12(aut, 1, 0.0f), 1);  // non-final
  EXPECT_EQ(state_value_at_lt12(aut, 1), 0u);
  ASSERT_EQ(set_float_type_at_lt12(aut, 1, 1.0f), 1);  // a new entry
  EXPECT_EQ(aut->slots[1], 2);
  uint32_t bits;
  float one = 1.0f;
  memcpy(&bits, &one, 4);
  EXPECT_EQ(state_value_at_lt12(aut, 1), bits);
  rm_at_lt12(aut, 0);
}

TEST(AtLt12Values, FloatStateTypeStoresTheBitPattern) {
  FSOBJECT *fso = at_lt12_to_fsobject(lt12(2, "", {}, AT_LT12_FLOAT));
  float nan = std::nanf("");
  uint32_t nan_bits, negative_zero = 0x80000000u, one_half;
  float half = 0.5f;
  memcpy(&nan_bits, &nan, 4);
  memcpy(&one_half, &half, 4);
  for (uint32_t bits : {one_half, negative_zero, nan_bits}) {
    fso->setStateType(fso, 1, static_cast<int32_t>(bits));
    EXPECT_EQ(static_cast<uint32_t>(fso->stateType(fso, 1)), bits);
  }
  fso->setStateType(fso, 1, 0);
  EXPECT_EQ(fso->stateType(fso, 1), 0);
  rm_fsobject(fso);
}

TEST(AtLt12Paths, FinalStatesComeBeforeLongerPathsAndTheWalkEnds) {
  AT_LT12 *aut = lt12(4, "0a1 1b2 1c3 0d3", {1, 2, 3});
  EXPECT_EQ(paths(aut), (std::vector<std::string>{"a", "ab", "ac", "d"}));
  rm_at_lt12(aut, 0);
}

TEST(AtLt12Paths, FinalStartGivesAnEmptyFirstPathThenGoesOn) {
  AT_LT12 *aut = lt12(2, "0a1", {0, 1});
  path_at_lt12 *path = init_path_at_lt12(1);
  uint32_t final_state = 77;
  EXPECT_EQ(first_path_at_lt12(path, aut, 0, &final_state), 5u);
  EXPECT_EQ(path->length, 0u);
  EXPECT_EQ(final_state, 0u);
  EXPECT_EQ(next_path_at_lt12(path, aut), 5u);
  EXPECT_STREQ(reinterpret_cast<const char *>(path->letters), "a");
  RecordingHooks hooks;
  EXPECT_EQ(is_path_in_at_lt12(path, aut), 1);
  EXPECT_EQ(hooks.count(), 0u);
  EXPECT_EQ(next_path_at_lt12(path, aut), AT_LT12_NONE);
  EXPECT_EQ(path->length, 0u);
  free_path_at_lt12(path);
  rm_at_lt12(aut, 0);
}

TEST(AtLt12Paths, DictionaryUnderTheStateLimitListsExactlyItsWords) {
  std::vector<std::string> words = fst_test::wamerican_words();
  if (words.empty()) GTEST_SKIP() << "Debian's wamerican list is not installed";
  AT_L13 *dict = fst_test::minimal_words_at_l13(words);
  ASSERT_LT(dict->nb_states, AT_LT12_MAX_STATES);
  AT_LT12 *aut = at_l13_to_at_lt12(dict);
  ASSERT_NE(aut, nullptr);
  EXPECT_EQ(aut->nb_trans, dict->nb_trans);
  // The AT_L13 lists are sorted by letter, so the walk is in byte order.
  EXPECT_TRUE(paths(aut) == words);
  FILE *out = tmpfile();
  display_path_at_lt12(out, aut);
  std::string shown(static_cast<size_t>(ftell(out)), 0);
  rewind(out);
  ASSERT_EQ(fread(shown.data(), 1, shown.size(), out), shown.size());
  fclose(out);
  std::string want;
  for (const std::string &w : words) want += w + "\n";
  EXPECT_TRUE(shown == want);
  // And back: the same states, types and transitions.
  AT_L13 *back = at_lt12_to_at_l13(aut);
  EXPECT_EQ(back->nb_states, dict->nb_states);
  EXPECT_EQ(back->nb_trans, dict->nb_trans);
  free_at_l13(back);
  free_at_l13(dict);
  rm_at_lt12(aut, 0);
}

TEST(AtLt12Limits, SeparatorLetterIsRefusedNotDropped) {
  AT_LT12 *aut = lt12(2, "");
  RecordingHooks hooks;
  EXPECT_EQ(add_tr_at_lt12(aut, 0, 0, 1), 0);
  EXPECT_TRUE(hooks.saw("AT_LT12 cannot hold a transition on its separator letter 0\n"));
  EXPECT_EQ(aut->nb_trans, 0u);
  AT_L13 *src = init_at_l13(2);
  add_state_atl13(src);
  add_state_atl13(src);
  add_tr_atl13_ordered(src, 0, 0, 1);
  hooks.clear();
  EXPECT_EQ(at_l13_to_at_lt12(src), nullptr);
  EXPECT_TRUE(hooks.saw("AT_LT12 cannot hold a transition on its separator letter 0\n"));
  free_at_l13(src);
  rm_at_lt12(aut, 0);
}

TEST(AtLt12Limits, NumbersAbove65535AreRefusedNotWrapped) {
  AT_LT12 *aut = init_at_lt12(AT_LT12_LONG);
  for (uint32_t s = 0; s < AT_LT12_MAX_STATES; ++s) ASSERT_EQ(add_state_at_lt12(aut), s + 1);
  RecordingHooks hooks;
  EXPECT_EQ(add_state_at_lt12(aut), 0u);
  EXPECT_TRUE(hooks.saw("AT_LT12 holds at most 65536 states\n"));
  EXPECT_EQ(add_tr_at_lt12(aut, 0, 'a', 65536), 0);
  EXPECT_TRUE(hooks.saw("AT_LT12 state numbers stop at 65535 (65536)\n"));
  EXPECT_EQ(add_tr_at_lt12(aut, 0, 'a', 65535), 1);
  // 65,535 values fit the 16-bit slots; the next is refused.
  for (uint32_t s = 0; s < 65535; ++s) ASSERT_EQ(set_long_type_at_lt12(aut, s, 7), 1);
  hooks.clear();
  EXPECT_EQ(set_long_type_at_lt12(aut, 65535, 7), 0);
  EXPECT_TRUE(hooks.saw("AT_LT12 holds at most 65535 values\n"));
  EXPECT_EQ(state_value_at_lt12(aut, 65535), 0u);
  AT_L13 *big = init_at_l13(AT_LT12_MAX_STATES + 1);
  for (uint32_t s = 0; s <= AT_LT12_MAX_STATES; ++s) add_state_atl13(big);
  hooks.clear();
  EXPECT_EQ(at_l13_to_at_lt12(big), nullptr);
  EXPECT_TRUE(hooks.saw("AT_LT12 holds at most 65536 states (65537)\n"));
  free_at_l13(big);
  rm_at_lt12(aut, 0);
}

TEST(AtLt12Limits, RunsBeyondTheLinkableCellsAreRefused) {
  AT_LT12 *aut = lt12(2, "");
  for (uint32_t k = 0; k < 70000; ++k) ASSERT_EQ(add_tr_at_lt12(aut, 0, 'a', 1), 1);
  ASSERT_EQ(add_tr_at_lt12(aut, 1, 'b', 0), 1);  // a first run needs no link
  RecordingHooks hooks;
  EXPECT_EQ(add_tr_at_lt12(aut, 0, 'c', 1), 0);
  EXPECT_TRUE(hooks.saw("AT_LT12 cells beyond 65535 cannot be linked\n"));
  EXPECT_EQ(letters(aut, 1), "b");
  EXPECT_EQ(aut->nb_trans, 70001u);
  rm_at_lt12(aut, 0);
}

TEST(AtLt12Files, RoundTripKeepsCapacitiesValuesAndRuns) {
  for (uint32_t kind : {AT_LT12_BYTE, AT_LT12_SHORT, AT_LT12_LONG, AT_LT12_FLOAT}) {
    AT_LT12 *aut = lt12(3, "0a1 1b2 0c2", {}, kind);
    if (kind == AT_LT12_BYTE) aut->type_bytes[2] = 9;
    if (kind == AT_LT12_SHORT) aut->slots[2] = 9;
    if (kind == AT_LT12_LONG) set_long_type_at_lt12(aut, 2, 9);
    if (kind == AT_LT12_FLOAT) set_float_type_at_lt12(aut, 2, 9.0f);
    std::vector<unsigned char> b = file_bytes(aut);
    AT_LT12 *back = read_bytes(b);
    ASSERT_NE(back, nullptr) << kind;
    EXPECT_EQ(back->cell_capacity, aut->cell_capacity);
    EXPECT_EQ(back->state_capacity, aut->state_capacity);
    EXPECT_EQ(letters(back, 0), "ac");
    EXPECT_EQ(state_value_at_lt12(back, 2), state_value_at_lt12(aut, 2)) << kind;
    EXPECT_EQ(file_bytes(back), b);
    rm_at_lt12(back, 0);
    rm_at_lt12(aut, 0);
  }
}

TEST(AtLt12Files, DamagedBodiesAreRefused) {
  AT_LT12 *aut = lt12(3, "0a1 1b2 0c2", {2});
  std::vector<unsigned char> b = file_bytes(aut);
  // Offsets: type 0, states 4, transitions 8, props, then S at p.
  const size_t p = b.size() - (4 + 4 * 5000 + 4 + 4 + 1 + 4 + 5000 + 2 * 5000 + 4 + 4 + 2 * 5000 + 4 + 4 + 4 * 200);
  const size_t letters_at = p + 4 + 4 * 5000 + 4 + 4 + 1 + 4;
  const size_t links_at = letters_at + 5000;
  struct damage {
    const char *what;
    size_t at;
    int value;  // -1: cut there
    std::string message;
  } cases[] = {
      {"type", 0, 25, "Incorrect object type (20249)\n"},
      {"cut", b.size() - 10, -1, "Bad AT_LT12 in file."},
      {"transition count", 8, 9, "Bad AT_LT12 in file."},
      {"destination beyond the states", links_at + 2 * aut->first[0], 3, "Bad AT_LT12 in file."},
      {"run end link outside the cells", links_at + 2 * 2 + 1, 0xFF, "Bad AT_LT12 in file."},
      {"first cell outside the cells", p + 4 + 1, 0xFF, "Bad AT_LT12 in file."},
  };
  rm_at_lt12(aut, 0);
  for (const damage &d : cases) {
    std::vector<unsigned char> bad = b;
    if (d.value < 0)
      bad.resize(d.at);
    else
      bad[d.at] = static_cast<unsigned char>(d.value);
    RecordingHooks hooks;
    EXPECT_EQ(read_bytes(bad), nullptr) << d.what;
    EXPECT_TRUE(hooks.saw(d.message)) << d.what << ": " << (hooks.count() ? hooks.reports()[0].text : "");
  }
}

TEST(AtLt12Files, SaveAndLoadCheckTheHeader) {
  AT_LT12 *aut = lt12(2, "0a1", {1});
  char path[] = "/tmp/at_lt12_XXXXXX";
  close(mkstemp(path));
  ASSERT_EQ(save_at_lt12(path, aut), 1);
  AT_LT12 *back = load_at_lt12(path);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(letters(back, 0), "a");
  rm_at_lt12(back, 0);
  FILE *f = fopen(path, "r+b");
  fseek(f, 4, SEEK_SET);
  fputc(24, f);
  fclose(f);
  RecordingHooks hooks;
  EXPECT_EQ(load_at_lt12(path), nullptr);
  EXPECT_TRUE(hooks.saw(std::string(path) + ": incorrect file type (20248)\n"));
  unlink(path);
  rm_at_lt12(aut, 0);
}

TEST(AtLt12Display, TitleThenTheGenericDisplay) {
  AT_LT12 *aut = lt12(2, "0a1", {1});
  ++aut->ref_count;  // the test's own holding
  FILE *f = tmpfile();
  display_at_lt12(f, aut);
  std::string text(static_cast<size_t>(ftell(f)), 0);
  rewind(f);
  ASSERT_EQ(fread(text.data(), 1, text.size(), f), text.size());
  fclose(f);
  EXPECT_EQ(text.rfind("Automaton of type AT_LT12.\n", 0), 0u);
  EXPECT_GT(text.size(), std::string("Automaton of type AT_LT12.\n").size());
  EXPECT_EQ(aut->ref_count, 1);  // the wrapper's holding is given back
  RecordingHooks hooks;
  EXPECT_EQ(assert_struct_at_lt12(aut), 1);
  EXPECT_EQ(hooks.count(), 0u);
  aut->ref_count = 0;
  rm_at_lt12(aut, 0);
}
