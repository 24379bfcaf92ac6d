// The language identifier: word sets, its file form and the checks of its
// reader, sentence counts with preferred ids, and the tolerated ratios.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/file_cookies.h"
#include "foundation/hash_long.h"
#include "foundation/images.h"
#include "foundation/tables.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "mdic_fixture.h"
#include "morphology/lid.h"
#include "support/recording_hook.h"
#include "tokenize/sent_info.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

language_id *two_languages() {
  const int32_t ids[] = {2, 3};
  return build_language_id_from_words(2, ids, {{"the", "casa", "and"}, {"casa", "el", "y"}});
}

std::vector<int32_t> ids_of(const char *word, language_id *lid) {
  int32_t out[8];
  const uint32_t n = identify_word_language_id(out, word, lid, nullptr);
  return {out, out + n};
}

TEST(LanguageSets, WordsLeadToTheirIds) {
  language_id *lid = two_languages();
  EXPECT_EQ(ids_of("casa", lid), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(ids_of("el", lid), (std::vector<int32_t>{3}));
  EXPECT_EQ(ids_of("the", lid), (std::vector<int32_t>{2}));
  EXPECT_EQ(ids_of("nada", lid), std::vector<int32_t>{});
  // The set of a word of both languages reads (2, 3, 1).
  const uint32_t t = 2;  // sets in order of the sorted words: "and", "casa"
  ASSERT_EQ(lid->nb_set_offsets, 4u);
  EXPECT_EQ(std::vector<int32_t>(lid->sets + lid->set_offsets[t], lid->sets + lid->set_offsets[t] + 3),
            (std::vector<int32_t>{2, 3, 1}));
  hash_long *filter = init_hash_long(4);
  add_elt_hash_long(filter, 3, 0);
  int32_t out[4];
  ASSERT_EQ(identify_word_language_id(out, "casa", lid, filter), 1u);
  EXPECT_EQ(out[0], 3);
  free_hash_long(filter);
  rm_language_id(lid, 0);
}

// Words of one set share their endings: the automaton is the minimal one.
TEST(LanguageSets, SharedEndingsShareStates) {
  const int32_t ids[] = {2, 3};
  language_id *lid = build_language_id_from_words(
      2, ids, {{"walks", "talks", "walk", "talk", "walks"}, {"talk", "zz"}});
  EXPECT_EQ(ids_of("walks", lid), (std::vector<int32_t>{2}));
  EXPECT_EQ(ids_of("talk", lid), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(ids_of("zz", lid), (std::vector<int32_t>{3}));
  EXPECT_EQ(ids_of("tal", lid), std::vector<int32_t>{});
  // The start, "t", "ta", "tal", "talk" and "w", "wa", "wal", "walk" (talk
  // and walk end in different sets), one state after either final "s", and
  // "z", "zz".
  EXPECT_EQ(lid->word_fso->nb_states, 12u);
  rm_language_id(lid, 0);
}

TEST(LanguageSets, BuiltFromWordAutomata) {
  AT_L13 *en = init_at_l13(8), *es = init_at_l13(8);
  add_state_atl13(en);
  add_state_atl13(es);
  for (const char *w : {"the", "casa", "and"}) add_path_tree_atl13(en, 0, w, 5);
  for (const char *w : {"casa", "el"}) add_path_tree_atl13(es, 0, w, 5);
  FSOBJECT *automata[] = {at_l13_to_fsobject(en), at_l13_to_fsobject(es)};
  const int32_t ids[] = {2, 4};
  language_id *lid = build_language_id(2, ids, automata);
  ASSERT_NE(lid, nullptr);
  EXPECT_EQ(ids_of("casa", lid), (std::vector<int32_t>{2, 4}));
  EXPECT_EQ(ids_of("el", lid), (std::vector<int32_t>{4}));
  EXPECT_EQ(ids_of("an", lid), std::vector<int32_t>{});
  rm_language_id(lid, 0);
  // A loop on a state: no identifier.
  add_tr_atl13_ordered(es, 0, 'x', 0);
  RecordingHooks hooks;
  EXPECT_EQ(build_language_id(2, ids, automata), nullptr);
  EXPECT_TRUE(hooks.saw("Language 4: the word automaton has a cycle.\n"));
  for (FSOBJECT *f : automata) rm_fsobject(f);
}

std::string lid_bytes(language_id *lid) {
  FILE *f = std::tmpfile();
  write_language_id(f, lid);
  std::string bytes = mdic_test::stream_text(f);
  p_fclose(f);
  return bytes;
}

language_id *from_bytes(const std::string &bytes) {
  FILE *f = mdic_test::text_stream(bytes);
  language_id *lid = read_language_id(f);
  p_fclose(f);
  return lid;
}

void put32(std::string &bytes, size_t at, int32_t v) {
  for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<char>(v >> (8 * k));
}

TEST(LanguageIdentifierFiles, RoundTripAndRefusals) {
  language_id *lid = two_languages();
  const std::string bytes = lid_bytes(lid);
  rm_language_id(lid, 0);
  std::string any_first = bytes;
  put32(any_first, 0, 77);
  language_id *back = from_bytes(any_first);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(ids_of("casa", back), (std::vector<int32_t>{2, 3}));
  rm_language_id(back, 0);

  const size_t sets_at = bytes.size() - 4 * 8;  // sets_len, then (2, 1, 2, 3, 1, 3, 1)
  struct {
    const char *name;
    size_t at;
    int32_t value;
    const char *message;
  } cases[] = {{"version 2", 4, 2, "Unknwon version.\n"},
               {"language id above 299", 12, 300, "Bad language identifier in file.\n"},
               {"negative language id", 16, -1, "Bad language identifier in file.\n"},
               {"set id above 299", sets_at + 4, 512, "Bad language identifier in file.\n"},
               {"set offset outside the sets", sets_at - 4, 7, "Bad language identifier in file.\n"},
               {"last set not ended", bytes.size() - 4, 3, "Bad language identifier in file.\n"}};
  for (const auto &c : cases) {
    std::string bad = bytes;
    put32(bad, c.at, c.value);
    RecordingHooks hooks;
    EXPECT_EQ(from_bytes(bad), nullptr) << c.name;
    EXPECT_TRUE(hooks.saw(c.message)) << c.name;
  }
  RecordingHooks hooks;
  std::string location = bytes;
  put32(location, 4, 2);
  from_bytes(location);
  ASSERT_EQ(hooks.count(), 2u);
  EXPECT_EQ(hooks.reports()[0].text.rfind("[", 0), 0u);
  EXPECT_NE(hooks.reports()[0].text.find("] error 0.\n"), std::string::npos);
  for (size_t n = 0; n < bytes.size(); ++n) {
    hooks.clear();
    EXPECT_EQ(from_bytes(bytes.substr(0, n)), nullptr) << n;
    EXPECT_GT(hooks.count(), 0u) << n;
  }
}

// A word automaton without a start state would be walked from a state it
// does not have.
TEST(LanguageIdentifierFiles, AnAutomatonWithoutStatesIsRefused) {
  language_id *lid = two_languages();
  rm_fsobject(lid->word_fso);
  lid->word_fso = at_l13_to_fsobject(init_at_l13(4));
  ++lid->word_fso->ref_count;
  const std::string bytes = lid_bytes(lid);
  rm_language_id(lid, 0);
  RecordingHooks hooks;
  EXPECT_EQ(from_bytes(bytes), nullptr);
  EXPECT_TRUE(hooks.saw("Bad language identifier in file.\n"));
}

TEST(LanguageIdentifierFiles, LoadReportsAWrongHeader) {
  language_id *lid = two_languages();
  const std::string body = lid_bytes(lid);
  rm_language_id(lid, 0);
  const auto dir = std::filesystem::temp_directory_path();
  const std::string good = (dir / "w56_lid_good.lid").string(), bad = (dir / "w56_lid_bad.lid").string();
  for (const auto &[path, type] : {std::pair{good, LANGUAGE_ID_TYPE}, std::pair{bad, 4711}}) {
    FILE *f = std::fopen(path.c_str(), "wb");
    write_file_type(f, KX_FAMILY_ENGINE, type);
    std::fwrite(body.data(), 1, body.size(), f);
    std::fclose(f);
  }
  RecordingHooks hooks;
  language_id *loaded = load_language_id(good.c_str());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(ids_of("el", loaded), (std::vector<int32_t>{3}));
  rm_language_id(loaded, 0);
  EXPECT_EQ(load_language_id(bad.c_str()), nullptr);
  EXPECT_TRUE(hooks.saw(bad + ": not a language identifier (type 4711)\n"));
  std::filesystem::remove(good);
  std::filesystem::remove(bad);
}

TEST(SentenceLanguage, PreferredIds) {
  language_id *lid = two_languages();
  std::vector<token *> toks;
  auto sentence = [&](std::vector<const char *> words) {
    sent_info *si = init_sent_info();
    for (uint32_t i = 0; i < words.size(); ++i) {
      token *t = init_token();
      set_text_token(t, words[i], std::strlen(words[i]));
      toks.push_back(t);
      set_at_dp_tab(si->tokens, i, t);
    }
    si->nb_words = static_cast<uint32_t>(words.size());
    return si;
  };
  struct {
    std::vector<const char *> words;
    std::vector<int32_t> preferred;
    int32_t expected;
  } cases[] = {
      {{"nada", "zip"}, {0, 5}, 5},  // no counts: 0 only as the last choice
      {{"nada"}, {5, 0}, 5},
      {{"el", "y", "casa"}, {2, 3}, 3},
      {{"the", "casa"}, {3, 2}, 2},
      {{"the", "el"}, {3, 2}, 3},  // a tie: the first preferred
      {{}, {2, 3}, 0},
  };
  int32_t table[LANGUAGE_ID_LIMIT];
  for (const auto &c : cases) {
    sent_info *si = sentence(c.words);
    EXPECT_EQ(which_lang_sent_info_language_id(si, c.preferred.data(),
                                               static_cast<uint32_t>(c.preferred.size()), lid, table),
              c.expected);
    si->nb_words = 0;
    rm_sent_info(si, nullptr, 0);
  }
  for (token *t : toks) rm_token(t, 0);
  rm_language_id(lid, 0);
}

TEST(SecondLanguageRatio, Table) {
  struct {
    int32_t id, second, value;
  } cases[] = {{24, 2, 30}, {24, 7, 30},  {9, 141, 90},  {9, 2, 95},   {9, 7, 85},
               {3, 2, 95},  {3, 7, 60},   {5, 7, 80},    {5, 2, 95},   {10, 283, 90},
               {152, 3, 60}, {151, 157, 90}, {20, 2, 50},  {166, 2, 35}, {26, 2, 80},
               {149, 2, 95}, {255, 3, 70}};
  for (const auto &c : cases)
    EXPECT_EQ(get_max_ratio(c.id, c.second), c.value) << c.id << "," << c.second;
}

}  // namespace

namespace {

// The image moved elsewhere, then relocated inside a window over it.
struct MovedImage {
  std::vector<uint64_t> moved;
  uint64_t delta = 0;
  int sign = 1;
  explicit MovedImage(language_id *lid) {
    std::vector<uint64_t> buffer(mem_language_id(lid) / 8 + 1);
    EXPECT_EQ(serialize_language_id(buffer.data(), lid), mem_language_id(lid));
    moved = buffer;
    am_delta_sign(moved.data(), am_bits(buffer.data()), &delta, &sign);
  }
  language_id *relocate(uint64_t window) {
    am_relocation_window w(moved.data(), window);
    return offset_pointers_language_id(moved.data(), delta, sign);
  }
  unsigned char *bytes() { return reinterpret_cast<unsigned char *>(moved.data()); }
};

TEST(LanguageIdentifierImages, RelocatedImageIdentifiesAlike) {
  language_id *lid = two_languages();
  lid->tkzo = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[a-z]"));
  MovedImage image(lid);
  language_id *back = image.relocate(image.moved.size() * 8);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->owner, -1);
  for (const char *w : {"casa", "el", "the", "nada"}) EXPECT_EQ(ids_of(w, back), ids_of(w, lid)) << w;
  const int32_t preferred[] = {2, 3, 1};
  EXPECT_EQ(get_lang_short_text_language_id("el y casa", preferred, back), 3);
  rm_client_shmem_language_id(back);
  rm_language_id(lid, 0);
}

TEST(LanguageIdentifierImages, DamagedImagesAreRefused) {
  language_id *lid = two_languages();
  MovedImage image(lid);
  rm_language_id(lid, 0);
  EXPECT_EQ(image.relocate(64), nullptr);  // the record cut short
  EXPECT_EQ(image.relocate(200), nullptr);  // the parts outside the window
  const std::vector<unsigned char> good(image.bytes(), image.bytes() + image.moved.size() * 8);
  struct {
    const char *name;
    size_t at;
    uint32_t value;
  } cases[] = {{"sets beyond the image", 24, 100000000u},
               {"no languages table", 32, 0},
               {"language id above 299", 72, 300}};
  for (const auto &c : cases) {
    std::copy(good.begin(), good.end(), image.bytes());
    if (c.at == 32) kx_put_le64(image.bytes() + c.at, 0);
    else kx_put_le32(image.bytes() + c.at, c.value);
    language_id *back = image.relocate(image.moved.size() * 8);
    EXPECT_EQ(back, nullptr) << c.name;
    rm_client_shmem_language_id(back);
  }
}

}  // namespace

namespace {

std::string tool_output(void (*tool)(FILE *, FILE *, language_id *), const std::string &input) {
  language_id *lid = two_languages();
  FILE *in = mdic_test::text_stream(input);
  FILE *out = std::tmpfile();
  tool(out, in, lid);
  std::string text = mdic_test::stream_text(out);
  p_fclose(in);
  p_fclose(out);
  rm_language_id(lid, 0);
  return text;
}

TEST(LanguageIdentifierTools, LanguagesOfEachLine) {
  EXPECT_EQ(tool_output(identify_word_file_language_id, "casa\nel\r\nnada\n"),
            "casa in 2 languages:ENGLISH,FRENCH,\nel in 1 languages:FRENCH,\nnada in 0 languages:\n");
}

TEST(LanguageIdentifierTools, RunningCountsPerLine) {
  EXPECT_EQ(tool_output(count_words_line_language_id, "The casa, and 12 el-y\nthe\n\nnada\n"),
            "(FRENCH,3)(ENGLISH,2)\n(ENGLISH,3)\n\n\n");
}

}  // namespace
