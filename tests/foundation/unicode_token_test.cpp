#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/tables.h"
#include "foundation/utoken.h"
#include "support/recording_hook.h"

namespace {

// ---------------------------------------------------------------- 16-bit characters

struct ReadCase {
  const char *name;
  std::string bytes;
  int32_t order;
  uint32_t expected;
};

class Getc16 : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Getc16, CombinesTwoBytesInTheGivenOrder) {
  FILE *f = tmpfile();
  fwrite(GetParam().bytes.data(), 1, GetParam().bytes.size(), f);
  rewind(f);
  EXPECT_EQ(getc16(f, GetParam().order), GetParam().expected);
  fclose(f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Getc16,
    ::testing::Values(ReadCase{"OrderOneLowFirst", std::string("\x41\x00", 2), 1, 0x0041},
                      ReadCase{"OrderZeroHighFirst", std::string("\x41\x00", 2), 0, 0x4100},
                      // Only 1 means low byte first when reading.
                      ReadCase{"OrderTwoHighFirst", std::string("\x41\x00", 2), 2, 0x4100},
                      ReadCase{"SingleByte", std::string("\x41", 1), 1, 0xFFFF},
                      ReadCase{"Nothing", std::string(), 0, 0xFFFF}),
    [](const auto &info) { return std::string(info.param.name); });

struct WriteCase {
  const char *name;
  uint32_t c;
  int32_t order;
  std::string bytes;
};

class Putc16 : public ::testing::TestWithParam<WriteCase> {};

TEST_P(Putc16, WritesTwoBytesInTheGivenOrder) {
  FILE *f = tmpfile();
  EXPECT_EQ(putc16(GetParam().c, f, GetParam().order), GetParam().c);
  std::string bytes(static_cast<size_t>(ftell(f)), '\0');
  rewind(f);
  fread(bytes.data(), 1, bytes.size(), f);
  EXPECT_EQ(bytes, GetParam().bytes);
  fclose(f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Putc16,
    ::testing::Values(WriteCase{"AnyNonZeroOrderLowFirst", 0x4E2D, 2, "\x2D\x4E"},
                      WriteCase{"OrderOneLowFirst", 0x4E2D, 1, "\x2D\x4E"},
                      WriteCase{"OrderZeroHighFirst", 0x4E2D, 0, "\x4E\x2D"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Putc16Failure, UnwritableStreamAnswersFFFF) {
  FILE *f = fopen("/dev/full", "w");
  if (f == nullptr) GTEST_SKIP() << "no /dev/full";
  setvbuf(f, nullptr, _IONBF, 0);
  EXPECT_EQ(putc16(0x0041, f, 1), 0xFFFFu);
  fclose(f);
}

TEST(UnicodeTokenizerClasses, AsciiLettersAndDigitsOnly) {
  struct {
    uint32_t c;
    int alphabet, english;
  } cases[] = {{'A', 1, 1}, {'z', 1, 1}, {'5', 0, 1}, {0xFF10, 0, 0}, {0xFF21, 0, 0},
               {'@', 0, 0}, {'[', 0, 0}, {0x00E9, 0, 0}, {0x0141, 0, 0}};
  for (const auto &c : cases) {
    EXPECT_EQ(is_alphabet_u_tokenizer_o(c.c), c.alphabet) << c.c;
    EXPECT_EQ(is_english_u_tokenizer_o(c.c), c.english) << c.c;
  }
}

// ---------------------------------------------------------------- utoken

std::u16string text_of(const uint16_t *units) {
  std::u16string s;
  while (units != nullptr && *units) s.push_back(static_cast<char16_t>(*units++));
  return s;
}

void set_text(d_ustring *u, const std::u16string &s) {
  std::vector<uint16_t> units(s.begin(), s.end());
  units.push_back(0);
  strcpy_d_ustring(u, units.data());
}

TEST(UnicodeToken, ReleaseHonoursReferencesAndOwner) {
  utoken *t = init_utoken();
  ASSERT_NE(t, nullptr);
  t->ref_count = 3;
  t->owner = 7;
  rm_utoken(t, 8);  // wrong owner: nothing
  EXPECT_EQ(t->ref_count, 3u);
  rm_utoken(t, 7);
  EXPECT_EQ(t->ref_count, 2u);
  rm_utoken(t, 7);
  EXPECT_EQ(t->ref_count, 1u);
  rm_utoken(t, 8);  // the last reference goes whatever the owner
}

TEST(UnicodeToken, ReleaseFreesTheUtf8Companions) {
  utoken *t = init_utoken();
  t->mapped = 1;
  t->converted = init_d_ustring(10);
  t->position_map = init_dl_tab(10);
  t->utf_text = init_d_string(10);
  t->utf_info = init_d_string(10);
  t->utf_compound = init_d_string(10);
  rm_utoken(t, 0);  // the leak checker sees anything left behind
}

TEST(UnicodeToken, ClearResetsPositionsAndCompound) {
  utoken *t = init_utoken();
  t->start = 4;
  t->end = 9;
  t->extra1 = 1;
  t->extra2 = 2;
  t->is_compound = 1;
  t->position = 10;
  EXPECT_EQ(clear_utoken(t), 0);
  EXPECT_EQ(t->start, 0u);
  EXPECT_EQ(t->end, 0u);
  EXPECT_EQ(t->extra2, 0);
  EXPECT_EQ(t->is_compound, 0);
  EXPECT_EQ(t->extra1, 1);
  EXPECT_EQ(t->position, 10u);
  rm_utoken(t, 0);
}

TEST(UnicodeToken, CopyTakesPositionsAndTextButNotInfoOrType) {
  utoken *a = init_utoken(), *b = init_utoken();
  a->start = 1;
  a->end = 3;
  a->counter1 = 5;
  a->counter2 = 6;
  a->flag = 9;
  a->position = 4;
  a->extra1 = 7;
  a->extra2 = 8;
  a->type = 2;
  set_text(a->text, u"\u4e2d\u6587");
  set_text(a->info, u"info");
  set_text(b->info, u"mine");
  b->type = 11;
  cp_utoken(b, a);
  EXPECT_EQ(b->start, 1u);
  EXPECT_EQ(b->end, 3u);
  EXPECT_EQ(b->counter1, 5);
  EXPECT_EQ(b->counter2, 6);
  EXPECT_EQ(b->flag, 9);
  EXPECT_EQ(b->position, 4u);
  EXPECT_EQ(b->extra1, 7);
  EXPECT_EQ(b->extra2, 8);
  EXPECT_EQ(text_of(get_string_buff_utoken(b)), u"\u4e2d\u6587");
  EXPECT_EQ(text_of(get_info_buff_utoken(b)), u"mine");
  EXPECT_EQ(get_utoken_type(b), 11);
  rm_utoken(a, 0);
  rm_utoken(b, 0);
}

TEST(UnicodeToken, CompoundIsCopiedOnlyWhenFlagged) {
  utoken *t = init_utoken();
  d_ustring *out = init_d_ustring(4);
  set_text(t->compound, u"a b");
  EXPECT_EQ(is_compound_utoken(out, t), 0);
  t->is_compound = 1;
  EXPECT_EQ(is_compound_utoken(out, t), 1);
  EXPECT_EQ(text_of(out->units), u"a b");
  free_d_ustring(out);
  rm_utoken(t, 0);
}

TEST(UnicodeToken, MappedPositionsAreUtf8Offsets) {
  utoken *t = init_utoken();
  t->start = 1;
  t->end = 2;
  EXPECT_EQ(start_utoken(t), 1u);
  EXPECT_EQ(end_utoken(t), 2u);
  EXPECT_EQ(get_utf_string_utoken(t), nullptr);
  t->mapped = 1;
  t->position_map = init_dl_tab(4);
  for (uint32_t i = 0; i < 4; ++i) set_at_dl_tab(t->position_map, i, static_cast<int32_t>(3 * i));
  t->utf_text = strdup_d_string("\xe4\xb8\xad");
  EXPECT_EQ(start_utoken(t), 3u);
  EXPECT_EQ(end_utoken(t), 6u);
  EXPECT_STREQ(get_utf_string_utoken(t), "\xe4\xb8\xad");
  rm_utoken(t, 0);
}

// ---------------------------------------------------------------- u_tokenizer_o

// A toy kind: tokens are runs of ASCII letters.
utoken *letters_from(utoken *token, const uint16_t *text) {
  uint32_t i = token->position;
  while (text[i] && !is_alphabet_u_tokenizer_o(text[i])) ++i;
  if (!text[i]) return nullptr;
  token->start = i;
  clear_d_ustring(token->text);
  while (text[i] && is_alphabet_u_tokenizer_o(text[i])) d_ustring_add_char(token->text, text[i++]);
  token->end = i - 1;
  token->length = i - token->start;
  token->position = i;
  token->type = 1;
  token->counter1++;
  return token;
}

utoken *toy_first(u_tokenizer_o *, utoken *token, const uint16_t *text) {
  token->position = 0;
  token->counter1 = 0;
  return letters_from(token, text);
}
utoken *toy_next(u_tokenizer_o *, utoken *token, const uint16_t *text) {
  return letters_from(token, text);
}
utoken *toy_get(u_tokenizer_o *) { return init_utoken(); }
void toy_rm_token(u_tokenizer_o *, utoken *token, int32_t owner) { rm_utoken(token, owner); }
void toy_release(u_tokenizer_o *tokenizer, int32_t) { kx_free(tokenizer); }

TEST(UnicodeTokenizer, DispatchDrivesAnyKind) {
  u_tokenizer_o *tk = init_u_tokenizer_o();
  ASSERT_NE(tk, nullptr);
  EXPECT_EQ(tk->first_token, nullptr);
  EXPECT_EQ(tk->kind, 0u);
  tk->kind = 42;
  tk->first_token = toy_first;
  tk->next_token = toy_next;
  tk->get_token = toy_get;
  tk->release_token = toy_rm_token;
  tk->release = toy_release;

  const std::u16string input = u"  ab, cde 1 f";
  std::vector<uint16_t> text(input.begin(), input.end());
  text.push_back(0);
  utoken *token = get_token_u_tokenizer_o(tk);
  ASSERT_NE(token, nullptr);
  std::vector<std::u16string> words;
  std::vector<uint32_t> starts;
  for (utoken *t = first_token_u_tokenizer_o(tk, token, text.data()); t != nullptr;
       t = next_token_u_tokenizer_o(tk, token, text.data())) {
    EXPECT_EQ(t, token);  // the same record every time
    words.push_back(text_of(get_string_buff_utoken(t)));
    starts.push_back(start_utoken(t));
  }
  EXPECT_EQ(words, (std::vector<std::u16string>{u"ab", u"cde", u"f"}));
  EXPECT_EQ(starts, (std::vector<uint32_t>{2, 6, 12}));
  EXPECT_EQ(token->counter1, 3);
  rm_token_u_tokenizer_o(tk, token, 0);
  rm_u_tokenizer_o(tk, 0);
}

TEST(UnicodeTokenizer, MissingOperationsAreReportedNotCalled) {
  u_tokenizer_o *tk = init_u_tokenizer_o();
  RecordingHooks hooks;
  uint16_t text[] = {'a', 0};
  EXPECT_EQ(first_token_u_tokenizer_o(tk, nullptr, text), nullptr);
  EXPECT_EQ(next_token_u_tokenizer_o(tk, nullptr, text), nullptr);
  EXPECT_EQ(get_token_u_tokenizer_o(tk), nullptr);
  EXPECT_EQ(hooks.count(), 3u);
  rm_u_tokenizer_o(tk, 0);  // no release operation: freed here
}

}  // namespace
