// The string dictionary (STRING alphabets): numbering, texts, operations on
// numbers, restore point, lock, file block, compression.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/dt_engine.h"
#include "foundation/file_cookies.h"
#include "foundation/tables.h"
#include "fst/alp_dic_d143.h"
#include "fst/alph_kinds.h"
#include "fst/alph_o.h"
#include "fst/alph_o_io.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/props.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_fso.h"
#include "fst/support/test_util.h"
#include "support/recording_hook.h"

namespace {

std::string text(alp_dic_d143 *dic, uint32_t n) {
  d_string *s = init_d_string(10);
  uint32_t answer = get_dstr_alp_dic_d143(s, nullptr, n, dic);
  std::string t = answer == FSO_ABSENT ? "<none>" : s->buffer;
  free_d_string(s);
  return t;
}

uint32_t add(alp_dic_d143 *dic, const char *t) { return in_add_alp_dic_d143(nullptr, t, dic); }
uint32_t find(alp_dic_d143 *dic, const char *t) { return in_alp_dic_d143(nullptr, t, dic, nullptr); }

// A two-band numbering object of the words (ranks in byte order).
FSOBJECT *numbering_of(std::initializer_list<const char *> words) {
  AT_L13 *aut = init_at_l13(100);
  add_state_atl13(aut);
  for (const char *w : words) {
    if (*w == 0)
      aut->state[0].type = 5;
    else
      add_path_tree_atl13(aut, 0, w, 5);
  }
  aut->prop->acyclic = 1;
  TR_L143 *tr = init_tr_l143(aut->nb_states + 1);
  order_atl13_trl143(tr, aut);
  free_at_l13(aut);
  return tr_l143_to_fsobject(tr);
}

// Adds "w0" to "w299" ("w1" is a prefix of "w10" and of "w100"), the value
// of each 1000 + its index.
alp_dic_d143 *numbered_texts(alp_dic_d143 *dic) {
  for (int32_t i = 0; i < 300; ++i) {
    int32_t v = 1000 + i;
    in_add_alp_dic_d143(&v, ("w" + std::to_string(i)).c_str(), dic);
  }
  return dic;
}

}  // namespace

TEST(StringDictionary, NewDictionaryNumbersTextsInOrderOfAddition) {
  alp_dic_d143 *dic = init_alp_dic_d143(10);
  EXPECT_EQ(dic->next, 1u);
  EXPECT_EQ(find(dic, ""), 0u);
  EXPECT_EQ(add(dic, "ab"), 1u);
  EXPECT_EQ(add(dic, "a"), 2u);
  EXPECT_EQ(add(dic, "ab"), 1u);
  EXPECT_EQ(get_at_dl_tab(dic->offsets, 1), 0);
  EXPECT_EQ(get_at_dl_tab(dic->offsets, 2), 3);
  EXPECT_EQ(text(dic, 0), "");
  EXPECT_EQ(text(dic, 1), "ab");
  EXPECT_EQ(text(dic, 2), "a");
  EXPECT_EQ(text(dic, 3), "<none>");  // the next number
  EXPECT_EQ(find(dic, "b"), 100000000u);
  EXPECT_EQ(find(dic, "abc"), 100000000u);
  char buffer[3];
  add(dic, "abcdef");
  EXPECT_EQ(get_str_alp_dic_d143(buffer, 3, nullptr, 3, dic), 1u);
  EXPECT_STREQ(buffer, "ab");
  rm_alp_dic_d143(dic, 0);
}

TEST(StringDictionary, ValuesAreKeptPerEntry) {
  alp_dic_d143 *dic = init_alp_dic_d143(10);
  int32_t v = 42;
  uint32_t n = in_add_alp_dic_d143(&v, "x", dic);
  int32_t got = 0;
  EXPECT_EQ(in_alp_dic_d143(&got, "x", dic, nullptr), n);
  EXPECT_EQ(got, 42);
  got = 0;
  EXPECT_EQ(in_add_alp_dic_d143(&got, "x", dic), n);
  EXPECT_EQ(got, 42);
  EXPECT_EQ(in_add_alp_dic_d143(nullptr, "y", dic), n + 1);
  EXPECT_EQ(in_alp_dic_d143(&got, "y", dic, nullptr), n + 1);
  EXPECT_EQ(got, 5);
  rm_alp_dic_d143(dic, 0);
}

TEST(StringDictionary, OperationsOnNumbers) {
  ALPH_O *alph = init_default_alph_o(10);
  auto n = [&](const char *t) { return alph->inAddString(alph, t); };
  auto in = [&](const char *t) { return alph->inString(alph, t, nullptr); };
  uint32_t abc = n("abc"), abd = n("abd");
  EXPECT_EQ(in("ab"), 100000000u);
  uint32_t ab = alph->lcpO(alph, abc, abd);  // added when absent
  EXPECT_EQ(in("ab"), ab);
  EXPECT_EQ(alph->lcpO(alph, ab, abc), ab);
  EXPECT_EQ(alph->lcpO(alph, abc, ab), ab);
  EXPECT_EQ(alph->lcpO(alph, n("b"), n("a")), 0u);
  EXPECT_EQ(alph->lcpO(alph, 0, abc), 0u);

  uint32_t abcd = n("abcd");
  uint32_t cd = alph->invAB(alph, ab, abcd);
  EXPECT_EQ(cd, in("cd"));
  EXPECT_EQ(alph->invAB(alph, n("ax"), abcd), 100000000u);
  EXPECT_EQ(alph->invAB(alph, 0, abcd), abcd);
  EXPECT_EQ(alph->invAB(alph, abcd, abcd), 0u);

  uint32_t x = alph->concatStrLet(alph, 0, 'x');
  EXPECT_EQ(x, in("x"));
  EXPECT_EQ(alph->concatStrLet(alph, abc, '0'), abc);
  EXPECT_EQ(alph->concatStrLet(alph, ab, 'c'), abc);
  rm_alph_o(alph, 0);
}

TEST(StringDictionary, RestorePointForgetsLaterTexts) {
  alp_dic_d143 *dic = init_alp_dic_d143(10);
  set_point_alp_dic_d143(dic);
  EXPECT_EQ(dic->point_kind, 2);
  EXPECT_EQ(add(dic, "x"), 1u);
  EXPECT_EQ(add(dic, "y"), 2u);
  reset_alp_dic_d143(dic);
  EXPECT_EQ(find(dic, "x"), 100000000u);
  EXPECT_EQ(find(dic, ""), 0u);
  EXPECT_EQ(add(dic, "z"), 1u);
  EXPECT_EQ(text(dic, 1), "z");
  EXPECT_EQ(add(dic, "x"), 2u);  // added anew
  rm_alp_dic_d143(dic, 0);

  dic = init_alp_dic_d143(10);
  add(dic, "kept");
  set_point_alp_dic_d143(dic);  // kind 3: going back does nothing
  add(dic, "more");
  reset_alp_dic_d143(dic);
  EXPECT_EQ(find(dic, "more"), 2u);
  rm_alp_dic_d143(dic, 0);
}

TEST(StringDictionary, LockedDictionaryRefusesAdditionsEvenWhenTheHookReturns) {
  RecordingHooks hooks;
  ALPH_O *alph = init_default_alph_o(10);
  uint32_t known = alph->inAddString(alph, "known");
  alph->lockO(alph);
  EXPECT_EQ(alph->inAddString(alph, "known"), known);
  EXPECT_EQ(hooks.count(), 0u);
  EXPECT_EQ(alph->inAddString(alph, "new"), 100000000u);
  EXPECT_TRUE(hooks.saw("Alphabet is locked, modification not authorized\n"));
  EXPECT_EQ(alph->nbStrings(alph), 2u);
  EXPECT_EQ(alph->inString(alph, "new", nullptr), 100000000u);
  alph->unlockO(alph);
  EXPECT_EQ(alph->inAddString(alph, "new"), 2u);
  rm_alph_o(alph, 0);
}

TEST(StringDictionary, EpsilonKeepsTheWholeNumber) {
  ALPH_O *alph = init_default_alph_o(10);
  EXPECT_EQ(alph->epsilon(alph), 0u);
  EXPECT_EQ(alph->setEpsilon(alph, 0x1234), 0x1234u);
  EXPECT_EQ(alph->epsilon(alph), 0x1234u);
  EXPECT_EQ(alph->getStar(alph), nullptr);  // star flag 0
  rm_alph_o(alph, 0);
}

TEST(StringDictionary, SecondWriteOnOneStreamIsAReference) {
  alp_dic_d143 *dic = init_alp_dic_d143(10);
  add(dic, "ab");
  FILE *f = tmpfile();
  write_alp_dic_d143(f, dic);
  long first = ftell(f);
  write_alp_dic_d143(f, dic);
  std::vector<unsigned char> bytes = fst_test::stream_bytes(f);
  std::vector<unsigned char> second(bytes.begin() + first, bytes.end());
  const std::vector<unsigned char> expected = {0x6A, 0, 0, 0, 0xF9, 0x26, 0, 0, 1, 0,
                                               0,    0, 0, 0, 0,    0,    0, 0, 0, 0};
  EXPECT_EQ(second, expected);
  rewind(f);
  alp_dic_d143 *a = read_alp_dic_d143(f);
  alp_dic_d143 *b = read_alp_dic_d143(f);
  p_fclose(f);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(find(a, "ab"), 1u);
  EXPECT_EQ(text(a, 1), "ab");
  EXPECT_EQ(add(a, "c"), 2u);
  rm_alp_dic_d143(a, 0);
  rm_alp_dic_d143(dic, 0);
}

TEST(StringDictionary, WrittenAndReadDictionaryAnswersAlike) {
  ALPH_O *alph = init_default_alph_o(10);
  for (const char *t : {"the", "then", "a", "", "zebra"}) alph->inAddString(alph, t);
  alph->lockO(alph);
  FILE *f = tmpfile();
  write_alph_o(f, alph);
  rewind(f);
  ALPH_O *back = read_alph_o(f);
  p_fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->nbStrings(back), alph->nbStrings(alph));
  d_string *s = init_d_string(10);
  for (uint32_t n = 0; n < alph->nbStrings(alph); ++n) {
    back->getDString(back, s, n);
    EXPECT_EQ(back->inString(back, s->buffer, nullptr), n);
  }
  free_d_string(s);
  EXPECT_EQ(back->inAddString(back, "new"), 5u);  // the lock is not kept
  rm_alph_o(back, 0);
  rm_alph_o(alph, 0);
}

TEST(StringDictionary, OlderBlockWithoutVersionIsReadWithAWarning) {
  alp_dic_d143 *dic = init_alp_dic_d143(10);
  add(dic, "w");
  std::vector<unsigned char> bytes = fst_test::bytes_of([&](FILE *f) {
    write_alp_dic_d143(f, dic);
    release_file_file_cookies(f);
  });
  rm_alp_dic_d143(dic, 0);
  // Header, then the star flag (0) in place of the version and cookie.
  std::vector<unsigned char> older(bytes.begin(), bytes.begin() + 8);
  older.insert(older.end(), bytes.begin() + 20, bytes.end());
  RecordingHooks hooks;
  alp_dic_d143 *back = fst_test::read_from(older, read_alp_dic_d143);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(hooks.saw("Older version (0)\n"));
  EXPECT_EQ(find(back, "w"), 1u);
  rm_alp_dic_d143(back, 0);
}

// Damaged blocks are refused before anything is looked up in them.
TEST(StringDictionary, DamagedBlocksAreRefused) {
  alp_dic_d143 *dic = init_alp_dic_d143(10);
  add(dic, "alpha");
  add(dic, "beta");
  std::vector<unsigned char> good = fst_test::bytes_of([&](FILE *f) {
    write_alp_dic_d143(f, dic);
    release_file_file_cookies(f);
  });
  rm_alp_dic_d143(dic, 0);
  std::vector<uint32_t> words = fst_test::words_of(good);
  // Find the count (3) that precedes the tree header (106, 24).
  size_t count_at = 0;
  for (size_t i = 0; i + 2 < words.size(); ++i)
    if (words[i] == 3 && words[i + 1] == 106 && words[i + 2] == 24) {
      count_at = i;
      break;
    }
  ASSERT_NE(count_at, 0u);
  struct damage {
    const char *name;
    std::vector<unsigned char> bytes;
  };
  auto with_word = [&](size_t at, uint32_t value) {
    std::vector<unsigned char> b = good;
    for (size_t k = 0; k < 4; ++k) b.at(4 * at + k) = static_cast<unsigned char>(value >> (8 * k));
    return b;
  };
  std::vector<damage> cases = {
      {"wrong_header", with_word(1, 9978)},
      {"count_beyond_tables", with_word(count_at, 1000000)},
      {"next_beyond_entries", with_word(8, 90)},
      {"truncated", std::vector<unsigned char>(good.begin(), good.end() - 3)},
  };
  // The block ends with capacity, extent, text length and the extent's
  // bytes. A text length beyond the extent (capacity raised to let it
  // through) would size the text buffer by it: found by fuzzing.
  size_t extent = 0;
  for (size_t e = 1; e + 12 <= good.size() && extent == 0; ++e)
    if (fst_test::words_of(std::vector<unsigned char>(good.end() - e - 8, good.end() - e - 4))[0] == e)
      extent = e;
  ASSERT_NE(extent, 0u);
  std::vector<unsigned char> long_text = good;
  for (size_t k = 0; k < 4; ++k) {
    long_text[good.size() - extent - 12 + k] = static_cast<unsigned char>(0xFFFFFF00u >> (8 * k));
    long_text[good.size() - extent - 4 + k] = static_cast<unsigned char>(0xF0000000u >> (8 * k));
  }
  cases.push_back({"text_length_beyond_the_texts", long_text});
  // An extent past the end of the last entry's text (zeros after it) would
  // be written back as that end, shorter than the text length: refused, so
  // that what is read is what a write gives back. Found by fuzzing.
  std::vector<unsigned char> wide = good;
  const uint32_t wider = static_cast<uint32_t>(extent) + 4;
  for (size_t k = 0; k < 4; ++k) {
    wide[good.size() - extent - 12 + k] = static_cast<unsigned char>(wider >> (8 * k));
    wide[good.size() - extent - 8 + k] = static_cast<unsigned char>(wider >> (8 * k));
  }
  wide.insert(wide.end(), 4, 0);
  cases.push_back({"extent_past_the_last_text", wide});
  // A text length short of the last entry's text: the write gives zeros
  // past the length, cutting that text, so the block would not read back.
  // Found by fuzzing.
  std::vector<unsigned char> short_text = good;
  for (size_t k = 0; k < 4; ++k)
    short_text[good.size() - extent - 4 + k] = static_cast<unsigned char>(2u >> (8 * k));
  cases.push_back({"text_length_short_of_the_last_text", short_text});
  for (const damage &c : cases) {
    RecordingHooks hooks;
    FILE *f = fst_test::stream_of(c.bytes);
    EXPECT_EQ(read_alp_dic_d143(f), nullptr) << c.name;
    EXPECT_GT(hooks.count(), 0u) << c.name;
    p_fclose(f);
  }
  RecordingHooks hooks;
  EXPECT_EQ(fst_test::read_from(with_word(1, 9978), fsz_read_alp_dic_d143), nullptr);
  EXPECT_TRUE(hooks.saw("The file is of incorrect type."));
}

TEST(StringDictionary, StaticPartNumbersFirstAndEmptyTextAnswersItsOwnEntry) {
  FSOBJECT *words = numbering_of({"a", "b", "c"});
  alp_dic_d143 *dic = fso_to_alp_dic_d143(words);
  ASSERT_NE(dic, nullptr);
  EXPECT_EQ(dic->base, 4u);
  EXPECT_EQ(dic->next, 5u);
  EXPECT_EQ(find(dic, "a"), 1u);
  EXPECT_EQ(find(dic, "c"), 3u);
  EXPECT_EQ(text(dic, 2), "b");
  // The empty text is not in the static part: the tree's own entry answers
  // 0 with its value, not a cell before the values table.
  int32_t value = 0;
  EXPECT_EQ(in_alp_dic_d143(&value, "", dic, nullptr), 0u);
  EXPECT_EQ(value, 5);
  value = 0;
  EXPECT_EQ(in_add_alp_dic_d143(&value, "", dic), 0u);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(add(dic, "d"), 5u);
  EXPECT_EQ(text(dic, 5), "d");
  EXPECT_EQ(text(dic, 4), "");  // the empty entry, read through its index
  rm_alp_dic_d143(dic, 0);
}

TEST(StringDictionary, KindRowServesTheGenericCalls) {
  FSOBJECT *words = numbering_of({"a", "b"});
  ALPH_O *alph = fso_to_alph_o(words);
  ASSERT_NE(alph, nullptr);
  EXPECT_EQ(alph->kind, ALPH_KIND_STRING);
  EXPECT_EQ(alph->inString(alph, "b", nullptr), 2u);
  EXPECT_EQ(nb_elt_alph_o(alph), 4u);  // base 3, then the empty text's entry
  rm_alph_o(alph, 0);
  ALPH_O *made = init_alph_o_from_type(ALPH_KIND_STRING);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->nbStrings(made), 1u);
  rm_alph_o(made, 0);
}

TEST(StringDictionary, LookUpsWithAnEngineKeepTheirCursorThere) {
  alp_dic_d143 *dic = fso_to_alp_dic_d143(numbering_of({"ant", "bee", "cat"}));
  dt_engine *engine = init_dt_engine();
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(in_alp_dic_d143(nullptr, "bee", dic, engine), 2u);
    EXPECT_EQ(in_alp_dic_d143(nullptr, "cow", dic, engine), 100000000u);
  }
  EXPECT_NE(get_function_engine_f_engine(engine->functions, ALP_DIC_ENGINE_KEY), nullptr);
  rm_dt_engine(engine, 0);
  EXPECT_EQ(find(dic, "cat"), 3u);  // the object outlives the engine's hold on it
  rm_alp_dic_d143(dic, 0);
}

TEST(StringDictionary, CompressionMovesEveryTextToTheStaticPart) {
  ALPH_O *alph = init_default_alph_o(10);
  alph->inAddString(alph, "b");
  alph->inAddString(alph, "a");
  ALPH_O *packed = compress_alph_o(alph);
  ASSERT_NE(packed, nullptr);
  auto *dic = static_cast<alp_dic_d143 *>(packed->inner);
  EXPECT_EQ(dic->static_fso->type, FSO_TYPE_MUL_HF);
  EXPECT_EQ(packed->inString(packed, "", nullptr), 1u);
  EXPECT_EQ(packed->inString(packed, "a", nullptr), 2u);
  EXPECT_EQ(packed->inString(packed, "b", nullptr), 3u);
  EXPECT_EQ(packed->epsilon(packed), 0u);
  d_string *s = init_d_string(10);
  packed->getDString(packed, s, 3);
  EXPECT_STREQ(s->buffer, "b");
  free_d_string(s);
  EXPECT_EQ(compress_alph_o(packed), nullptr);  // nothing added since
  uint32_t c = packed->inAddString(packed, "c");
  EXPECT_EQ(c, 5u);
  ALPH_O *again = compress_alph_o(packed);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->inString(again, "c", nullptr), 4u);

  FILE *f = tmpfile();
  write_alph_o(f, again);
  rewind(f);
  ALPH_O *back = fsz_read_alph_o(f);
  p_fclose(f);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->inString(back, "b", nullptr), 3u);
  EXPECT_EQ(back->inString(back, "c", nullptr), 4u);
  for (ALPH_O *x : {back, again, packed, alph}) rm_alph_o(x, 0);
}

TEST(StringDictionary, ExtendableCopySharesTheStaticPart) {
  RecordingHooks hooks;
  ALPH_O *alph = init_default_alph_o(10);
  alph->inAddString(alph, "x");
  EXPECT_EQ(alph->createExtendableCopy(alph), nullptr);
  EXPECT_TRUE(hooks.saw("Operation not possible\n"));
  ALPH_O *packed = compress_alph_o(alph);
  ALPH_O *copy = packed->createExtendableCopy(packed);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->inString(copy, "x", nullptr), 2u);
  uint32_t y = copy->inAddString(copy, "y");
  EXPECT_EQ(y, packed->nbStrings(packed));
  EXPECT_EQ(packed->inString(packed, "y", nullptr), 100000000u);
  rm_alph_o(copy, 0);
  EXPECT_EQ(packed->inString(packed, "x", nullptr), 2u);  // still there
  rm_alph_o(packed, 0);
  rm_alph_o(alph, 0);
}

// Large dictionaries answer look-ups of present texts from a hash index;
// whatever made the dictionary, every text, its prefixes and its value must
// come out as the letter tree has them, also after a restore point or a
// file round trip rewrote the tree.
TEST(StringDictionary, LargeDictionaryAnswersAsItsTree) {
  struct maker {
    const char *name;
    alp_dic_d143 *(*make)();
  };
  const maker makers[] = {
      {"plain", [] { return numbered_texts(init_alp_dic_d143(10)); }},
      {"above a static part", [] { return numbered_texts(fso_to_alp_dic_d143(numbering_of({"a", "w7x", "zz"}))); }},
      {"refilled after a restore point",
       [] {
         alp_dic_d143 *dic = init_alp_dic_d143(10);
         set_point_alp_dic_d143(dic);
         // The index is made during these additions.
         for (int32_t i = 0; i < 400; ++i) add(dic, ("old" + std::to_string(i)).c_str());
         EXPECT_EQ(add(dic, "old5"), 6u);
         reset_alp_dic_d143(dic);
         return numbered_texts(dic);
       }},
      {"written and read back",
       [] {
         alp_dic_d143 *dic = numbered_texts(init_alp_dic_d143(10));
         EXPECT_NE(find(dic, "w3"), 100000000u);
         FILE *f = tmpfile();
         write_alp_dic_d143(f, dic);
         rewind(f);
         alp_dic_d143 *back = read_alp_dic_d143(f);
         p_fclose(f);
         rm_alp_dic_d143(dic, 0);
         return back;
       }},
  };
  for (const maker &m : makers) {
    SCOPED_TRACE(m.name);
    alp_dic_d143 *dic = m.make();
    ASSERT_NE(dic, nullptr);
    const uint32_t first = dic->base + 1;  // after the empty text's entry
    for (int32_t i = 0; i < 300; ++i) {
      const std::string t = "w" + std::to_string(i);
      int32_t value = 0;
      EXPECT_EQ(in_alp_dic_d143(&value, t.c_str(), dic, nullptr), first + static_cast<uint32_t>(i)) << t;
      EXPECT_EQ(value, 1000 + i) << t;
      value = 0;
      EXPECT_EQ(in_add_alp_dic_d143(&value, t.c_str(), dic), first + static_cast<uint32_t>(i)) << t;
      EXPECT_EQ(value, 1000 + i) << t;
    }
    for (const char *absent : {"w", "w3000", "w29x", "old5", "old350", "x"}) EXPECT_EQ(find(dic, absent), 100000000u) << absent;
    EXPECT_EQ(find(dic, ""), 0u);
    // A prefix of present texts becomes an entry of its own, then is found.
    const uint32_t next = dic->next;
    EXPECT_EQ(add(dic, "w"), next);
    EXPECT_EQ(find(dic, "w"), next);
    EXPECT_EQ(find(dic, "w1"), first + 1);
    rm_alp_dic_d143(dic, 0);
  }
}
