// Lexer files: round trips, a lexer written twice stored once, the reader's
// and loader's messages, and bodies that do not hold together.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/file_cookies.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_dir_13.h"
#include "support/recording_hook.h"
#include "support/test_names.h"
#include "tlex_fixtures.h"

namespace {

using tlex_test::lex_all;
using tlex_test::lexer_of;
using tlex_test::rule;
using tlex_test::written;

// Two lexer states, outputs, an ignored type and a state walked through the
// generic cursor (its set uses every byte).
tlex *sample_lexer() {
  tlex_builder *b = tlex_test::builder_of(
      3, {{rule::text, 0, "let", 0, "KW", "LET"},
          {rule::set, 0, "[a-z]", 0, "LETTER"},
          {rule::set, 0, "[ ]", 0, "__ignore"},
          {rule::text, 0, "\"", 1, "OPEN", "Q"},
          {rule::set, 1, "[a-z ]", 1, "CHAR"},
          {rule::text, 1, "\"", 0, "CLOSE", "Q"},
          {rule::text, 0, "#", 2, "HASH"},
          {rule::set, 2, "[\\x01-\\xff]", 0, "ANY"}});
  set_symbol_id_tlex_builder(b, "KW", 17);
  tlex *lexer = compile_tlex_tlex_builder(b);
  rm_tlex_builder(b, 0);
  return lexer;
}

const std::vector<std::string> kTexts = {"let x \"a b\" y", "#\xe9z", "", "   ", "let?"};

// A stream holding the bytes, for the reader.
FILE *stream_of(const std::string &bytes) {
  FILE *stream = tmpfile();
  fwrite(bytes.data(), 1, bytes.size(), stream);
  rewind(stream);
  return stream;
}

tlex *read_bytes(const std::string &bytes) {
  FILE *stream = stream_of(bytes);
  tlex *lexer = read_tlex(stream);
  p_fclose(stream);
  return lexer;
}

void expect_same_tokens(const tlex *a, const tlex *b) {
  for (const std::string &text : kTexts) {
    auto x = lex_all(a, text), y = lex_all(b, text);
    EXPECT_EQ(x.tokens, y.tokens) << text;
    EXPECT_EQ(x.stop, y.stop) << text;
  }
}

TEST(TlexFiles, WrittenAndReadBackGivesTheSameTokens) {
  tlex *lexer = sample_lexer();
  std::string bytes = written(lexer);
  tlex *back = read_bytes(bytes);
  ASSERT_NE(back, nullptr);
  expect_same_tokens(lexer, back);
  EXPECT_EQ(back->nb_symbol_ids, lexer->nb_symbol_ids);
  EXPECT_EQ(back->symbol_ids[get_token_type_tlex(back, "KW")], 17);
  EXPECT_EQ(back->ignore_label, lexer->ignore_label);
  // Written again, the lexer reads back the same once more (the
  // alphabet's own block may size its tables otherwise).
  tlex *again = read_bytes(written(back));
  ASSERT_NE(again, nullptr);
  expect_same_tokens(lexer, again);
  rm_tlex(again, 0);
  rm_tlex(back, 0);
  rm_tlex(lexer, 0);
}

TEST(TlexFiles, FileStartsWithTypeVersionAndCookie) {
  tlex *lexer = sample_lexer();
  std::string bytes = written(lexer);
  ASSERT_GE(bytes.size(), 20u);
  const std::string head("\x5e\xa5\x6c\x01\x01\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00", 20);
  EXPECT_EQ(bytes.substr(0, 20), head);  // 23897438, 1, cookie (1, 0), alphabet present
  rm_tlex(lexer, 0);
}

TEST(TlexFiles, LexerWithoutSymbolIdsOrAlphabetRoundTrips) {
  tlex *lexer = lexer_of(1, {{rule::text, 0, "ab", 0, "AB"}});
  EXPECT_EQ(lexer->nb_symbol_ids, 0u);
  tlex *back = read_bytes(written(lexer));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->symbol_ids, nullptr);
  EXPECT_EQ(tlex_test::matches(back, "abab"), (std::vector<std::string>{"ab", "ab"}));
  rm_tlex(back, 0);
  // No alphabet: the tokens have no names.
  rm_alph_o(lexer->alph, lexer->alph->owner_tag);
  lexer->alph = nullptr;
  back = read_bytes(written(lexer));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->alph, nullptr);
  EXPECT_EQ(get_token_type_tlex(back, "AB"), 100000000u);
  tlex_token *token = init_tlex_token();
  EXPECT_EQ(first_token_tlex(token, "ab", back, nullptr), 1);
  rm_tlex_token(token, 0);
  rm_tlex(back, 0);
  rm_tlex(lexer, 0);
}

TEST(TlexFiles, LexerWrittenTwiceIsStoredOnceAndReadAsOneObject) {
  tlex *lexer = sample_lexer();
  FILE *stream = tmpfile();
  ASSERT_EQ(write_tlex(stream, lexer), 1);
  long once = ftell(stream);
  ASSERT_EQ(write_tlex(stream, lexer), 1);
  EXPECT_EQ(ftell(stream) - once, 16);  // type, version, cookie reference
  rewind(stream);
  tlex *first = read_tlex(stream);
  tlex *second = read_tlex(stream);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(second, first);
  EXPECT_EQ(first->ref_count, 2);
  p_fclose(stream);
  expect_same_tokens(lexer, first);
  rm_tlex(second, 0);
  rm_tlex(first, 0);
  rm_tlex(lexer, 0);
}

TEST(TlexFiles, SavedAndLoadedThroughAPath) {
  tlex *lexer = sample_lexer();
  std::string path = ::testing::TempDir() + "tlex_files_saved.tlex";
  ASSERT_EQ(save_tlex(path.c_str(), lexer), 1);
  tlex *back = load_tlex(path.c_str());
  ASSERT_NE(back, nullptr);
  expect_same_tokens(lexer, back);
  rm_tlex(back, 0);
  rm_tlex(lexer, 0);
  unlink(path.c_str());
}

TEST(TlexFiles, LoaderReportsMissingFilesAndOtherTypes) {
  RecordingHooks hooks;
  EXPECT_EQ(load_tlex("/nonexistent/lexer.tlex"), nullptr);
  EXPECT_TRUE(hooks.saw("Unable to open /nonexistent/lexer.tlex.\n"));
  std::string path = ::testing::TempDir() + "tlex_files_other.bin";
  FILE *f = fopen(path.c_str(), "wb");
  write_file_type(f, 106, 24);
  fclose(f);
  EXPECT_EQ(load_tlex(path.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw("Incorrect file type in " + path + ".\n"));
  unlink(path.c_str());
  for (const auto &r : hooks.reports()) EXPECT_EQ(r.level, KX_LEVEL_ERROR);
}

TEST(TlexFiles, ReaderReportsOtherTypesAndVersions) {
  RecordingHooks hooks;
  tlex *lexer = sample_lexer();
  std::string bytes = written(lexer);
  std::string other_type = bytes;
  other_type[0] = 0x5f;
  EXPECT_EQ(read_bytes(other_type), nullptr);
  EXPECT_TRUE(hooks.saw("Incorrect file type\n"));
  std::string other_version = bytes;
  other_version[4] = 2;
  EXPECT_EQ(read_bytes(other_version), nullptr);
  EXPECT_TRUE(hooks.saw("Unknown version\n"));
  EXPECT_EQ(hooks.count(), 2u);
  rm_tlex(lexer, 0);
}

TEST(TlexFiles, EveryCutOfTheFileIsRefused) {
  RecordingHooks hooks;
  tlex *lexer = sample_lexer();
  std::string bytes = written(lexer);
  for (size_t n = 0; n < bytes.size(); ++n) {
    hooks.clear();
    EXPECT_EQ(read_bytes(bytes.substr(0, n)), nullptr) << n;
    EXPECT_GT(hooks.count(), 0u) << n;
  }
  rm_tlex(lexer, 0);
}

// Changes made to a lexer in memory before it is written: each leaves a
// body the reader refuses with "Bad tlex in file.\n".
struct damage {
  std::string name;
  void (*apply)(tlex *lexer);
};

const damage kDamages[] = {
    {"next state beyond the states", [](tlex *l) { l->action_next[1] = 3; }},
    {"negative next state", [](tlex *l) { l->action_next[2] = -1; }},
    {"type label beyond the alphabet", [](tlex *l) { l->action_type[1] = 500; }},
    {"output id beyond the outputs", [](tlex *l) { l->action_output[1] = 7; }},
    {"pool offset beyond the pool", [](tlex *l) { l->output_offsets[1] = static_cast<int32_t>(l->pool_size); }},
    {"pool without its last NUL", [](tlex *l) { l->pool[l->pool_size - 1] = 'x'; }},
    // ANY, the last action, is a final value of state 2 alone, which keeps
    // the editable layout.
    {"editable acceptor final beyond the actions", [](tlex *l) { l->nb_actions -= 1; }},
    {"direct access acceptor final beyond the actions", [](tlex *l) {
       auto *dir = static_cast<AT_DIR_13 *>(l->states[0]->fso->fso_object);
       for (uint32_t i = 0; i < dir->length; ++i)
         if (dir->check[i] == dir->final_mark) {
           if (dir->wide != nullptr) dir->wide[i] = 99;
           else dir->narrow[i] = 99;
         }
     }},
};

void PrintTo(const damage &d, std::ostream *out) { *out << d.name; }

class TlexDamagedBodies : public ::testing::TestWithParam<damage> {};

TEST_P(TlexDamagedBodies, AreRefused) {
  RecordingHooks hooks;
  tlex *lexer = sample_lexer();
  GetParam().apply(lexer);
  std::string bytes = written(lexer);
  EXPECT_EQ(read_bytes(bytes), nullptr);
  EXPECT_TRUE(hooks.saw("Bad tlex in file.\n"));
  // The record as built, for its release.
  rm_tlex(lexer, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, TlexDamagedBodies, ::testing::ValuesIn(kDamages),
                         quv_test::named_by<&damage::name>);

std::string le32(uint32_t v) {
  std::string s(4, '\0');
  for (int k = 0; k < 4; ++k) s[k] = static_cast<char>(v >> (8 * k));
  return s;
}

TEST(TlexFiles, PoolByteAbove255AndForeignLayoutsAreRefused) {
  RecordingHooks hooks;
  tlex *lexer = sample_lexer();
  std::string bytes = written(lexer);
  // The last int32 is the pool's last byte (a NUL).
  std::string big = bytes.substr(0, bytes.size() - 4) + le32(256);
  EXPECT_EQ(read_bytes(big), nullptr);
  // The first state's layout code, then an AT_L44 code in its place.
  size_t at = bytes.find(le32(486949));
  ASSERT_NE(at, std::string::npos);
  std::string foreign = bytes;
  foreign.replace(at, 4, le32(649345));
  EXPECT_EQ(read_bytes(foreign), nullptr);
  EXPECT_TRUE(hooks.saw("Bad tlex in file.\n"));
  rm_tlex(lexer, 0);
}

TEST(TlexFiles, CountsBeyondTheStreamAreRefusedBeforeAllocating) {
  RecordingHooks hooks;
  std::string bytes = le32(23897438) + le32(1) + le32(1) + le32(0) + le32(0) + le32(0x7fffffff);
  EXPECT_EQ(read_bytes(bytes), nullptr);
  EXPECT_TRUE(hooks.saw("Bad tlex in file.\n"));
  for (const auto &r : hooks.reports()) EXPECT_NE(r.level, KX_LEVEL_MEMORY);
}

TEST(TlexFiles, CookieNamingAnObjectThatIsNoLexerIsRefused) {
  RecordingHooks hooks;
  tlex *lexer = sample_lexer();
  // The lexer takes cookie 0 and its alphabet cookie 1; a second lexer
  // block referring to cookie 1 names the alphabet.
  std::string bytes = written(lexer) + le32(23897438) + le32(1) + le32(0) + le32(1);
  FILE *stream = stream_of(bytes);
  tlex *first = read_tlex(stream);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(read_tlex(stream), nullptr);
  EXPECT_TRUE(hooks.saw("Bad tlex in file.\n"));
  p_fclose(stream);
  rm_tlex(first, 0);
  rm_tlex(lexer, 0);
}

}  // namespace
