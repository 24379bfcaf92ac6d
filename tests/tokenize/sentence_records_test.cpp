#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "encodings/unicode/case_semantic.h"
#include "foundation/d_string.h"
#include "foundation/tables.h"
#include "foundation/hash_string.h"
#include "fst/alp_ascii.h"
#include "fst/alph_o.h"
#include "fst/fsobject.h"
#include "fst/hash_string_alph_o.h"
#include "fst/layouts/at_lt44.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/ltk_engine.h"
#include "tokenize/sent_info.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"
#include "support/test_names.h"

namespace {

class SentenceRecords : public testing::Test {
 protected:
  void SetUp() override {
    tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9/]"));
    si = init_sent_info();
  }
  void TearDown() override {
    rm_sent_info(si, tk, 0);
    rm_tokenizer_o(tk, 0);
  }
  std::string flat(const char *text) {
    tokenize_to_sent_info(si, text, tk);
    d_string *out = init_d_string(10);
    sent_info_to_flat_string(out, si, 0, nullptr);
    std::string r = out->buffer;
    free_d_string(out);
    return r;
  }
  tokenizer_o *tk;
  sent_info *si;
};

TEST_F(SentenceRecords, FlatStringEscapesSlashesAndJoinsWords) {
  EXPECT_EQ(flat("a/b"), "a sb");
  EXPECT_EQ(flat("New York"), "New/York");
  EXPECT_EQ(flat(""), "");
}

TEST_F(SentenceRecords, RecordsAreKeptAndReused) {
  EXPECT_EQ(tokenize_to_sent_info(si, "a b c d e f g h i", tk), 9u);
  token *first = si_token(si, 0);
  EXPECT_EQ(tokenize_to_sent_info(si, "v w x y z", tk), 5u);
  EXPECT_EQ(si->allocated, 9u);
  EXPECT_EQ(si_token(si, 0), first);
  EXPECT_STREQ(si_word(si, 4), "z");
  EXPECT_EQ(si_start(si, 4), 8);
  EXPECT_EQ(si_end(si, 4), 8);
  EXPECT_EQ(tokenize_to_sent_info(si, "", tk), 0u);
  EXPECT_EQ(si->allocated, 9u);
  clear_sent_info(si);
  EXPECT_EQ(nb_words_sent_info(si), 0u);
}

TEST_F(SentenceRecords, MapsOfNewYork) {
  tokenize_to_sent_info(si, "New  York!", tk);
  d_string *out = init_d_string(10);
  dl_tab *offsets = init_dl_tab(1);
  dl_tab *positions = init_dl_tab(1);
  sent_info_to_flat_string_map(out, offsets, positions, si, 0, nullptr);
  EXPECT_STREQ(out->buffer, "New/York");
  std::vector<int> flat_map, offset_map;
  for (uint32_t i = 0; i <= 8; ++i) flat_map.push_back(get_at_dl_tab(positions, i));
  EXPECT_EQ(flat_map, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 1}));
  for (uint32_t i = 0; i <= 8; ++i) offset_map.push_back(get_at_dl_tab(offsets, i));
  EXPECT_EQ(offset_map, (std::vector<int>{0, 0, 0, 0, 0, 1, 1, 1, 1}));
  free_d_string(out);
  free_dl_tab(offsets);
  free_dl_tab(positions);
}

TEST_F(SentenceRecords, AddWordTakesPositionsAndUnknownCase) {
  EXPECT_EQ(add_word_si(si, tk, "Word", 3, 6, 1, 1), 0);
  EXPECT_EQ(nb_words_sent_info(si), 1u);
  EXPECT_EQ(si_token(si, 0)->case_class, CASE_STR_UNKNOWN);
  EXPECT_EQ(si_start(si, 0), 3);
  token *t = init_token();
  strcpy_d_string(t->word, "copy");
  t->sent_id = 4;
  add_token_si(si, t, tk);
  EXPECT_EQ(si_sent_id(si, 1), 4);
  EXPECT_STREQ(si_word(si, 1), "copy");
  rm_token(t, 0);
}

TEST_F(SentenceRecords, ReleaseOnlyForTheOwnerAndTheLastHolder) {
  sent_info *other = init_sent_info();
  other->owner = 5;
  other->ref_count = 2;
  rm_sent_info(other, tk, 6);
  EXPECT_EQ(other->ref_count, 2);
  rm_sent_info(other, tk, 5);
  EXPECT_EQ(other->ref_count, 1);
  rm_sent_info(other, tk, 5);
}

// The records hold what the tokenizer's own walk gives, token by token:
// the character-set kind fills them without its walk, and must cut alike.
struct WalkCase {
  std::string name;
  charset_tkize *(*make)();
  std::string text;
};

charset_tkize *letters() { return init_from_regset_charset_tkize("[A-Za-z]"); }
charset_tkize *letters_and_slash() { return init_from_regset_charset_tkize("[A-Za-z0-9/]"); }
// A table that marks byte 0 and marks with values other than 1: the text
// still ends at its first 0 byte.
charset_tkize *odd_marks() {
  charset_tkize *rec = init_from_regset_charset_tkize("[a-z]");
  rec->table[0] = 1;
  rec->table[static_cast<unsigned char>('-')] = 7;
  return rec;
}
charset_tkize *utf8_mode() { return create_utf8_charset_tkize(); }
// Tables of other shapes: the walk tests a table of a few runs of word
// bytes many bytes at a time, and one of many runs a byte at a time.
charset_tkize *letters_and_digits() { return init_from_regset_charset_tkize("[A-Za-z0-9]"); }
charset_tkize *lower_letters() { return init_from_regset_charset_tkize("[a-z]"); }
charset_tkize *four_runs() { return init_from_regset_charset_tkize("[0-9A-Za-z_]"); }
charset_tkize *every_other_letter() { return init_from_regset_charset_tkize("[acegikmoqsuwyACEGIKMOQSUWY]"); }
charset_tkize *eight_runs() { return init_from_regset_charset_tkize("[acegikmo]"); }
charset_tkize *nine_runs() { return init_from_regset_charset_tkize("[acegikmoq]"); }
charset_tkize *no_ascii_word_bytes() {
  charset_tkize *rec = init_from_regset_charset_tkize("[a]");
  rec->table[static_cast<unsigned char>('a')] = 0;
  return rec;
}
// Runs at both ends of the bytes below 128: from 1 and up to 127.
charset_tkize *edge_runs() {
  charset_tkize *rec = init_from_regset_charset_tkize("[a-c]");
  for (int c = 1; c <= 3; ++c) rec->table[c] = 1;
  for (int c = 0x7d; c <= 0x7f; ++c) rec->table[c] = 1;
  return rec;
}
// Words and gaps of every length from 1 to 40 and 1 to 33 in turn, of
// bytes at the edges of the table's runs, above 127 and of control bytes.
std::string long_text() {
  const std::string word_bytes = "aczxACB03\xc3\xa9\xff", gap_bytes = " ,.-!/\x01\x7f[`{@:dD4";
  std::string out;
  for (int n = 1; n <= 40; ++n) {
    for (int k = 0; k < n; ++k) out += word_bytes[(n * 7 + k) % word_bytes.size()];
    for (int k = 0; k < 1 + n % 33; ++k) out += gap_bytes[(n + k) % gap_bytes.size()];
  }
  return out;
}

struct Word {
  std::string text;
  int start, end, word_start, word_end;
  bool operator==(const Word &o) const {
    return text == o.text && start == o.start && end == o.end && word_start == o.word_start &&
           word_end == o.word_end;
  }
};

std::ostream &operator<<(std::ostream &out, const Word &w) {
  return out << w.text << '(' << w.start << ',' << w.end << ' ' << w.word_start << ','
             << w.word_end << ')';
}

Word word_of(const token *t) {
  return {t->word->buffer, t->start, t->end, t->word_start, t->word_end};
}

// Words of each length from `from` to `to`, one apart: the short ones are
// copied in a few loads, the long ones grow their records.
std::string words_of_lengths(int from, int to) {
  std::string out;
  for (int n = from;; n += from < to ? 1 : -1) {
    for (int k = 0; k < n; ++k) out += static_cast<char>('a' + (n + k) % 26);
    out += n % 2 ? ", " : " ";
    if (n == to) break;
  }
  return out;
}

class RecordsOfTheWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(RecordsOfTheWalk, EachRecordIsTheWalksToken) {
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(GetParam().make());
  const char *text = GetParam().text.c_str();
  std::vector<Word> walked;
  token *t = tk->getToken(tk);
  for (token *r = tk->first_token(tk, t, text); r; r = tk->next_token(tk, t, text))
    walked.push_back(word_of(t));
  tk->rmToken(tk, t, 0);
  sent_info *si = init_sent_info();
  // Twice: the second time over records the first one left.
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(tokenize_to_sent_info(si, text, tk), walked.size()) << pass;
    std::vector<Word> recorded;
    for (uint32_t i = 0; i < nb_words_sent_info(si); ++i) recorded.push_back(word_of(si_token(si, i)));
    EXPECT_EQ(recorded, walked) << pass;
  }
  rm_sent_info(si, tk, 0);
  rm_tokenizer_o(tk, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordsOfTheWalk,
    testing::Values(WalkCase{"letters_among_punctuation", letters, "  Hello, world!! it's (so) late"},
                    WalkCase{"words_at_both_ends", letters, "Start middle end"},
                    WalkCase{"gaps_only", letters, " ,.;- 123 !"},
                    WalkCase{"empty_text", letters, ""},
                    WalkCase{"bytes_above_127_are_word_bytes", letters,
                             "caf\xc3\xa9 na\xc3\xafve \xe2\x80\x94 \xc3\xa9t\xc3\xa9"},
                    WalkCase{"slashes_inside_words", letters_and_slash, "a/b and/or 1/2 /x/"},
                    WalkCase{"table_marking_byte_zero", odd_marks, "ab-cd ef--gh -"},
                    WalkCase{"utf8_mode", utf8_mode, "Un caf\xc3\xa9, s'il vous pla\xc3\xaet."},
                    WalkCase{"words_of_every_length_to_40_rising", letters, words_of_lengths(1, 40)},
                    WalkCase{"words_of_every_length_to_40_falling", letters, words_of_lengths(40, 1)},
                    WalkCase{"long_text_of_every_word_and_gap_length", letters, long_text()},
                    WalkCase{"long_text_table_marking_byte_zero", odd_marks, long_text()},
                    WalkCase{"one_long_word", letters, " " + std::string(70, 'q') + "!"},
                    WalkCase{"word_of_200_bytes_at_the_end", letters, "a " + std::string(200, 'z')},
                    WalkCase{"letters_and_digits", letters_and_digits, long_text()},
                    WalkCase{"one_run", lower_letters, long_text()},
                    WalkCase{"four_runs", four_runs, long_text() + " a_b __ 9_"},
                    WalkCase{"eight_runs", eight_runs, long_text()},
                    WalkCase{"nine_runs", nine_runs, long_text()},
                    WalkCase{"many_runs", every_other_letter, long_text()},
                    WalkCase{"no_word_bytes_below_128", no_ascii_word_bytes, long_text()},
                    WalkCase{"runs_from_1_and_to_127", edge_runs,
                             "\x01\x02" "a\x04" "b \x7f\x7e}|{ \x03\x05\x7d " + long_text()}),
    quv_test::named_by<&WalkCase::name>);

// The words of a text as the tokenizer's own walk gives them.
std::vector<Word> walked_words(tokenizer_o *tk, const char *text) {
  std::vector<Word> out;
  token *t = tk->getToken(tk);
  for (token *r = tk->first_token(tk, t, text); r; r = tk->next_token(tk, t, text)) out.push_back(word_of(t));
  tk->rmToken(tk, t, 0);
  return out;
}

std::vector<Word> recorded_words(sent_info *si, tokenizer_o *tk, const char *text) {
  tokenize_to_sent_info(si, text, tk);
  std::vector<Word> out;
  for (uint32_t i = 0; i < nb_words_sent_info(si); ++i) out.push_back(word_of(si_token(si, i)));
  return out;
}

// The text is read many bytes at a time from the block its first byte lies
// in: wherever it starts and ends in its blocks, and whatever bytes lie
// before it (a word, or the end of another text), the records are the
// walk's.
TEST_F(SentenceRecords, EveryPlaceOfATextInMemoryGivesTheSameRecords) {
  const std::string texts[] = {"ab cd", "x", "  ", "abcdefghijklmnop qrstuvwxyz0123456789 ab/c",
                               words_of_lengths(1, 20), long_text()};
  alignas(64) static char buffer[4096];
  for (const std::string &text : texts) {
    const std::vector<Word> expected = walked_words(tk, text.c_str());
    for (int before = 0; before < 2; ++before)
      for (size_t at = 1; at < 80; ++at) {
        // Word bytes, or a text's end, right before this text.
        std::memset(buffer, 'w', sizeof buffer);
        if (before == 1) buffer[at - 1] = 0;
        std::memcpy(buffer + at, text.c_str(), text.size() + 1);
        EXPECT_EQ(recorded_words(si, tk, buffer + at), expected) << text << " at " << at << " before " << before;
      }
  }
}

// The walk stops at 100,000,000 bytes: a word reaching that length is cut
// there and none starts at or after it; the records stop alike. Each text
// is blanks up to a word near the limit.
TEST_F(SentenceRecords, TheLengthLimitCutsTheRecordsAsTheWalk) {
  constexpr size_t limit = 100000000;
  struct Case {
    const char *name;
    size_t word_at;
    const char *tail;
  };
  const Case cases[] = {{"word_across_the_limit", limit - 3, "abcdefgh xyz"},
                        {"word_ending_at_the_limit", limit - 3, "abc xyz"},
                        {"word_ending_just_before", limit - 4, "abc xyz"},
                        {"word_at_the_limit", limit, "abc"},
                        {"word_after_the_limit", limit + 70, "abc"}};
  for (const Case &c : cases) {
    std::string text(c.word_at, ' ');
    text.insert(0, "first ");
    text.resize(c.word_at);
    text += c.tail;
    const std::vector<Word> expected = walked_words(tk, text.c_str());
    EXPECT_EQ(recorded_words(si, tk, text.c_str()), expected) << c.name;
  }
}

// A text whose end is the last byte of its page, the next page unreadable:
// the walk reads nothing past the page (else the test dies).
TEST_F(SentenceRecords, ATextAtTheEndOfItsPageIsReadWithinIt) {
  const long page = sysconf(_SC_PAGESIZE);
  void *map = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  char *pages = static_cast<char *>(map);
  ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);
  const std::string text = "Some words, then more/words at the page end";
  const std::vector<Word> expected = walked_words(tk, text.c_str());
  for (size_t gap = 0; gap < 70; ++gap) {
    // The text's end `gap` bytes before the end of the page.
    char *at = pages + page - 1 - gap - text.size();
    std::memcpy(at, text.c_str(), text.size() + 1);
    EXPECT_EQ(recorded_words(si, tk, at), expected) << gap;
  }
  munmap(map, 2 * page);
}

// The walk follows the tokenizer's table as it is at each text, and each of
// two tokenizers taking turns cuts by its own.
TEST_F(SentenceRecords, EachTextIsCutByItsTokenizersTableOfTheMoment) {
  auto *rec = static_cast<charset_tkize *>(tk->impl);
  ASSERT_EQ(tokenize_to_sent_info(si, "ab-cd e", tk), 3u);
  rec->table[static_cast<unsigned char>('-')] = 1;
  ASSERT_EQ(tokenize_to_sent_info(si, "ab-cd e", tk), 2u);
  EXPECT_STREQ(si_word(si, 0), "ab-cd");
  tokenizer_o *digits = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[0-9]"));
  sent_info *other = init_sent_info();
  for (int turn = 0; turn < 2; ++turn) {
    ASSERT_EQ(tokenize_to_sent_info(other, "ab-c 12 e3", digits), 2u) << turn;
    EXPECT_STREQ(si_word(other, 1), "3") << turn;
    ASSERT_EQ(tokenize_to_sent_info(si, "ab-c 12 e3", tk), 3u) << turn;
    EXPECT_STREQ(si_word(si, 0), "ab-c") << turn;
  }
  rec->table[static_cast<unsigned char>('-')] = 0;
  ASSERT_EQ(tokenize_to_sent_info(si, "ab-cd", tk), 2u);
  rm_sent_info(other, digits, 0);
  rm_tokenizer_o(digits, 0);
}

// A reader may change a record (the taggers set case classes, sentence
// numbers); the next tokenization gives every record the walk's values again.
TEST_F(SentenceRecords, ReadersChangesAreNotKeptByTheNextText) {
  ASSERT_EQ(tokenize_to_sent_info(si, "one two", tk), 2u);
  token *fresh = init_token();
  for (uint32_t i = 0; i < 2; ++i) {
    token *t = si_token(si, i);
    t->case_class = 9;
    t->sent_id = 4;
    t->type = 3;
    t->hyphen = 1;
    t->ordinal = 8;
    t->sentence_end = 1;
    t->length_is_variable = 1;
  }
  ASSERT_EQ(tokenize_to_sent_info(si, "three four", tk), 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    const token *t = si_token(si, i);
    EXPECT_EQ(t->case_class, fresh->case_class) << i;
    EXPECT_EQ(t->sent_id, fresh->sent_id) << i;
    EXPECT_EQ(t->type, fresh->type) << i;
    EXPECT_EQ(t->hyphen, fresh->hyphen) << i;
    EXPECT_EQ(t->ordinal, fresh->ordinal) << i;
    EXPECT_EQ(t->sentence_end, fresh->sentence_end) << i;
    EXPECT_EQ(t->length_is_variable, fresh->length_is_variable) << i;
  }
  EXPECT_STREQ(si_word(si, 1), "four");
  rm_token(fresh, 0);
}

// A recording automaton: states, transitions as (from, label text, to),
// final types; just the slots the linear builders use.
struct Recorder {
  FSOBJECT fso{};
  ALPH_O *alph = hash_string_to_alph_o(init_hash_string(100, 0));
  uint32_t states = 0;
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> trans;
  std::map<uint32_t, int32_t> finals;
  Recorder() {
    fso.fso_object = this;
    fso.clear = [](FSOBJECT *f) {
      auto *r = static_cast<Recorder *>(f->fso_object);
      r->states = 0;
      r->trans.clear();
      r->finals.clear();
      return int32_t{1};
    };
    fso.getAlph = [](FSOBJECT *f, uint32_t) { return static_cast<Recorder *>(f->fso_object)->alph; };
    fso.addState = [](FSOBJECT *f) { return static_cast<Recorder *>(f->fso_object)->states++; };
    fso.addTrans = [](FSOBJECT *f, uint32_t s, const uint32_t *labels, uint32_t to) {
      auto *r = static_cast<Recorder *>(f->fso_object);
      r->trans.emplace_back(s, labels[0], to);
      return int32_t{1};
    };
    fso.setStateType = [](FSOBJECT *f, uint32_t s, int32_t type) {
      static_cast<Recorder *>(f->fso_object)->finals[s] = type;
      return int32_t{1};
    };
  }
  ~Recorder() { rm_alph_o(alph, 0); }
};

TEST_F(SentenceRecords, LinearAutomataWithYearLabels) {
  tokenize_to_sent_info(si, "in 98 1998 199 19980", tk);
  for (uint32_t i = 1; i < 5; ++i) si_token(si, i)->case_class = CASE_STR_DIGIT;
  Recorder flat;
  to_flat_fso_sent_info(&flat.fso, si);
  EXPECT_EQ(flat.states, 6u);
  EXPECT_EQ(flat.trans.size(), 5u);
  EXPECT_EQ(flat.finals, (std::map<uint32_t, int32_t>{{5, 5}}));
  Recorder years;
  to_fso_sent_info(&years.fso, si);
  auto label = [&](const char *text) { return years.alph->inAddString(years.alph, text); };
  std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> expected = {
      {0, label("in"), 1},     {1, label("98"), 2},  {1, label("_YEAR"), 2},
      {2, label("1998"), 3},   {2, label("_YEAR"), 3}, {3, label("199"), 4},
      {4, label("19980"), 5}};
  EXPECT_EQ(years.trans, expected);
  clear_sent_info(si);
  to_flat_fso_sent_info(&flat.fso, si);
  EXPECT_EQ(flat.states, 1u);
  EXPECT_EQ(flat.finals, (std::map<uint32_t, int32_t>{{0, 5}}));
}

TEST(SentenceRecordPool, RecordsAreKeyedByTokenizerAndReused) {
  tokenizer_o *a = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[a-z]"));
  tokenizer_o *b = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[a-z]"));
  sent_info_engine *pool = init_sent_info_engine();
  sent_info *first = get_sent_info_sent_info_engine(pool, a);
  sent_info *second = get_sent_info_sent_info_engine(pool, a);
  EXPECT_NE(first, second);
  tokenize_to_sent_info(first, "x y", a);
  EXPECT_EQ(release_sent_info_sent_info_engine(pool, first), 0u);
  EXPECT_EQ(get_sent_info_sent_info_engine(pool, b) == first, false);
  sent_info *again = get_sent_info_sent_info_engine(pool, a);
  EXPECT_EQ(again, first);
  EXPECT_EQ(nb_words_sent_info(again), 0u);
  EXPECT_EQ(release_sent_info_sent_info_engine(pool, again), 0u);
  EXPECT_EQ(release_sent_info_sent_info_engine(pool, again), pool->count);
  sent_info *stranger = init_sent_info();
  EXPECT_EQ(release_sent_info_sent_info_engine(pool, stranger), pool->count);
  rm_sent_info(stranger, nullptr, 0);
  rm_sent_info_engine(pool, 0);
  rm_tokenizer_o(a, 0);
  rm_tokenizer_o(b, 0);
}

TEST(SentenceRecordPool, BundleHandsOutEveryKindAndTakesThemBack) {
  ltk_engine *bundle = init_ltk_engine();
  d_string *s = get_ds_ltk_engine(bundle);
  ASSERT_NE(s, nullptr);
  EXPECT_NE(get_ds_ltk_engine(bundle), s);
  EXPECT_EQ(release_ds_ltk_engine(bundle, s), 0u);
  EXPECT_EQ(get_ds_ltk_engine(bundle), s);
  dl_tab *t = get_dl_ltk_engine(bundle);
  EXPECT_EQ(release_dl_ltk_engine(bundle, t), 0u);
  EXPECT_NE(get_plmr_ltk_engine(bundle), nullptr);
  EXPECT_NE(get_lset_ltk_engine(bundle), nullptr);
  EXPECT_NE(get_slp_ltk_engine(bundle), nullptr);
  EXPECT_NE(get_hash_long_ltk_engine(bundle), nullptr);
  EXPECT_NE(get_lstack_ltk_engine(bundle), nullptr);
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[a-z]"));
  sent_info *si = get_sent_info_ltk_engine(bundle, tk);
  EXPECT_EQ(release_sent_info_ltk_engine(bundle, si), 0u);
  ALPH_O *alph = get_alp_ascii_alph_o('0');
  FSOBJECT *fso = get_fso_ltk_engine(bundle, 1, &alph);
  ASSERT_NE(fso, nullptr);
  fso->addState(fso);
  EXPECT_EQ(release_fso_ltk_engine(bundle, fso), 0u);
  EXPECT_EQ(fso->nb_states, 0u);  // automata come back emptied
  EXPECT_EQ(get_fso_ltk_engine(bundle, 1, &alph), fso);
  AT_LT44 *aut = get_at_lt44_ltk_engine(bundle, alph);
  ASSERT_NE(aut, nullptr);
  EXPECT_EQ(aut->alph, alph);
  add_state_at_lt44(aut);
  EXPECT_EQ(release_at_lt44_ltk_engine(bundle, aut), 0u);
  EXPECT_EQ(get_at_lt44_ltk_engine(bundle, alph), aut);
  EXPECT_EQ(aut->nb_states, 1u);  // as it was left: the borrower clears it
  AT_LT44 *stranger = init_at_lt44(1, 1);
  EXPECT_EQ(release_at_lt44_ltk_engine(bundle, stranger), 1u);  // never handed out
  rm_at_lt44(stranger, 0);
  bundle->ref_count = 2;
  bundle->owner = 3;
  rm_ltk_engine(bundle, 4);
  EXPECT_EQ(bundle->ref_count, 2);
  rm_ltk_engine(bundle, 3);
  EXPECT_EQ(bundle->ref_count, 1);
  rm_ltk_engine(bundle, 3);
  rm_tokenizer_o(tk, 0);
}

}  // namespace
