// The character-set tokenizer over real texts against reference splitters:
// PCRE for the class table, the Unicode categories for a UTF-8 character
// file made from UnicodeData.txt.
#include <gtest/gtest.h>
#include <pcre.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "corpus.h"
#include "encodings/unicode/utf8_conv.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/tables.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"
#include "tokenize_helpers.h"

namespace {

std::vector<Tok> pcre_words(const std::string &text) {
  const char *error;
  int error_at;
  static pcre *re = pcre_compile("[A-Za-z0-9\\x80-\\xff]+", 0, &error, &error_at, nullptr);
  std::vector<Tok> out;
  int offsets[3];
  int at = 0;
  while (pcre_exec(re, nullptr, text.data(), static_cast<int>(text.size()), at, 0, offsets, 3) > 0) {
    out.push_back({text.substr(offsets[0], offsets[1] - offsets[0]), offsets[0], offsets[1] - 1});
    at = offsets[1];
  }
  return out;
}

std::vector<std::string> all_texts() {
  std::vector<std::string> texts = corpus_texts(licence_files());
  for (std::string &t : corpus_texts(fortune_files())) texts.push_back(std::move(t));
  return texts;
}

TEST(CharsetCorpus, AlnumTableGivesPcreMatchesOnLicencesAndFortunes) {
  std::vector<std::string> texts = all_texts();
  ASSERT_GT(texts.size(), 10u);
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
  size_t total = 0;
  for (const std::string &text : texts) {
    std::vector<Tok> ours = walk(tk, text.c_str());
    ASSERT_EQ(ours, pcre_words(text));
    total += ours.size();
  }
  EXPECT_GT(total, 100000u);
  rm_tokenizer_o(tk, 0);
}

// Category of every code point UnicodeData.txt lists one by one.
std::map<long, std::string> unicode_categories() {
  std::map<long, std::string> out;
  FILE *f = std::fopen("/usr/share/unicode/UnicodeData.txt", "r");
  if (!f) return out;
  char line[1024];
  while (std::fgets(line, sizeof line, f)) {
    std::string s = line;
    size_t a = s.find(';');
    size_t b = s.find(';', a + 1);
    size_t c = s.find(';', b + 1);
    if (s.compare(a + 1, 1, "<") == 0 && s.find("First>") != std::string::npos) continue;
    out[std::stol(s.substr(0, a), nullptr, 16)] = s.substr(b + 1, c - b - 1);
  }
  std::fclose(f);
  return out;
}

std::string utf8_of(long v) {
  std::string out;
  if (v < 0x80) {
    out += static_cast<char>(v);
  } else if (v < 0x800) {
    out += static_cast<char>(0xC0 | (v >> 6));
    out += static_cast<char>(0x80 | (v & 0x3F));
  } else if (v < 0x10000) {
    out += static_cast<char>(0xE0 | (v >> 12));
    out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (v & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (v >> 18));
    out += static_cast<char>(0x80 | ((v >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (v & 0x3F));
  }
  return out;
}

bool is_separator(const std::string &cat) { return cat[0] == 'Z' || cat == "Cc"; }
bool is_punctuation(const std::string &cat) { return cat[0] == 'P'; }

// Runs of other characters are words; punctuation characters stand alone.
std::vector<Tok> category_split(const std::string &text, const std::map<long, std::string> &cats) {
  std::vector<Tok> out;
  int word_start = -1;
  auto close = [&](size_t at) {
    if (word_start >= 0)
      out.push_back({text.substr(word_start, at - word_start), word_start, static_cast<int>(at) - 1});
    word_start = -1;
  };
  for (size_t i = 0; i < text.size();) {
    int n = 1;
    long v = decode_utf8(text, i, &n);
    auto it = cats.find(v);
    std::string cat = it == cats.end() ? "Lo" : it->second;
    if (is_separator(cat)) {
      close(i);
    } else if (is_punctuation(cat)) {
      close(i);
      out.push_back({text.substr(i, n), static_cast<int>(i), static_cast<int>(i + n) - 1});
    } else if (word_start < 0) {
      word_start = static_cast<int>(i);
    }
    i += n;
  }
  close(text.size());
  return out;
}

// Byte spans map to whole characters through the byte-to-unit map: the
// units of a span, written back as UTF-8, are the token's bytes (a
// character beyond U+FFFF is its surrogate pair).
void expect_whole_characters(const std::string &text, const std::vector<Tok> &toks) {
  d_ustring *units = init_d_ustring(static_cast<uint32_t>(text.size() + 1));
  dl_tab *map = init_dl_tab(static_cast<uint32_t>(text.size() + 1));
  utf8_to_ucs2_revmap_d_ustring(units, map, text.c_str());
  d_string *back = init_d_string(16);
  for (const Tok &t : toks) {
    int32_t first = get_at_dl_tab(map, static_cast<uint32_t>(t.start));
    int32_t past = get_at_dl_tab(map, static_cast<uint32_t>(t.end + 1));
    ASSERT_LT(first, past);
    ucs2_to_utf8_d_string_with_len(back, units->units + first, static_cast<uint64_t>(past - first));
    ASSERT_EQ(std::string(back->buffer, back->length), t.text);
  }
  free_d_string(back);
  free_dl_tab(map);
  free_d_ustring(units);
}

TEST(CharsetCorpus, UnicodeCharacterFileSplitsByCategories) {
  std::map<long, std::string> cats = unicode_categories();
  ASSERT_GT(cats.size(), 10000u);
  std::string file;
  for (const auto &[code, cat] : cats) {
    if (code == 0 || !(is_separator(cat) || is_punctuation(cat))) continue;
    std::string bytes = utf8_of(code);
    char hex[4];
    for (size_t k = 0; k < bytes.size(); ++k) {
      std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(bytes[k]));
      file += (k ? " " : "") + std::string(hex);
    }
    file += is_punctuation(cat) ? ",1\n" : ",0\n";
  }
  TempFile chars(file);
  tokenizer_o *tk =
      charset_tkize_to_tokenizer_o(init_from_file_charset_utf8_tkize(chars.path.c_str()));
  ASSERT_NE(tk, nullptr);
  size_t checked = 0;
  std::vector<std::string> texts = all_texts();
  texts.push_back("caf\xc3\xa9\xc2\xa0na\xc3\xafve \xe2\x80\x94 \xc2\xab" "quote\xc2\xbb "
                  "\xf0\x9f\x98\x80 smile\xe3\x80\x82 end");
  for (const std::string &text : texts) {
    if (!valid_utf8(text)) continue;
    std::vector<Tok> toks = walk(tk, text.c_str());
    ASSERT_EQ(toks, category_split(text, cats));
    if (checked % 10 == 0 || text.size() < 200) expect_whole_characters(text, toks);
    ++checked;
  }
  EXPECT_GT(checked, 10u);
  rm_tokenizer_o(tk, 0);
}

}  // namespace
