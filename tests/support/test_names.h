// Names for the cases of parameterised tests. CTest lists every case under
// its name, so a name is short, says what the case is, stays the same from
// one build to the next (no addresses, no byte dumps) and can be selected
// with `ctest -R`: letters, digits and underscores only.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

namespace quv_test {

namespace names_detail {

inline const char *word_for(unsigned char c) {
  switch (c) {
    case '.': return "dot";
    case ',': return "comma";
    case ';': return "semi";
    case ':': return "colon";
    case '=': return "eq";
    case '&': return "amp";
    case '\'': return "q";
    case '"': return "dq";
    case '/': return "sl";
    case '\\': return "bs";
    case '(': return "lp";
    case ')': return "rp";
    case '[': return "lb";
    case ']': return "rb";
    case '{': return "lc";
    case '}': return "rc";
    case '<': return "lt";
    case '>': return "gt";
    case '-': return "minus";
    case '+': return "plus";
    case '*': return "star";
    case '%': return "pct";
    case '#': return "hash";
    case '?': return "qm";
    case '!': return "bang";
    case '@': return "at";
    case '|': return "bar";
    case '\t': return "tab";
    case '\n': return "lf";
    case '\r': return "cr";
    case '\v': return "vt";
    case '\f': return "ff";
    default: return nullptr;
  }
}

inline bool is_word(unsigned char c) { return std::isalnum(c) != 0; }

}  // namespace names_detail

// A text as a case name. Letters and digits stay; a blank, and a '-' or '_'
// between two letters or digits, separates words; any other character is
// spelled as a short word ("3.14" is 3_dot_14, "ng=max" ng_eq_max, a tab
// "tab", a byte without a word its hexadecimal code, x01). A letter repeated
// more than four times is written once with its count ("pppppp" is p6).
// An empty text is "empty", one of blanks only "blanks".
inline std::string case_name(std::string_view text) {
  using names_detail::is_word;
  std::string out;
  auto separate = [&out] {
    if (!out.empty() && out.back() != '_') out += '_';
  };
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (is_word(c)) {
      size_t run = 1;
      while (i + run < text.size() && text[i + run] == text[i]) ++run;
      if (run > 4 && std::isalpha(c)) {
        out += static_cast<char>(c);
        out += std::to_string(run);
      } else {
        out.append(text.substr(i, run));
      }
      i += run;
      continue;
    }
    const bool between = i > 0 && i + 1 < text.size() &&
                         is_word(static_cast<unsigned char>(text[i - 1])) &&
                         is_word(static_cast<unsigned char>(text[i + 1]));
    if (c == ' ' || ((c == '-' || c == '_') && between)) {
      separate();
    } else {
      separate();
      if (const char *word = names_detail::word_for(c)) {
        out += word;
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "x%02X", c);
        out += hex;
      }
      out += '_';
    }
    ++i;
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  if (out.empty()) return text.empty() ? "empty" : "blanks";
  return out;
}

// The case name of a text without the words every case of a table shares
// (words are separated by blanks and line ends), so that a statement is named
// by what sets it apart.
inline std::string case_name_without(std::string_view text,
                                     std::initializer_list<std::string_view> shared) {
  std::string kept;
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = text.find_first_not_of(" \t\r\n", i);
    if (start == std::string_view::npos) break;
    size_t end = text.find_first_of(" \t\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, end - start);
    bool common = false;
    for (std::string_view s : shared) common = common || s == word;
    if (!common) {
      if (!kept.empty()) kept += ' ';
      kept.append(word);
    }
    i = end;
  }
  return case_name(kept);
}

// A name generator that names each case by a text field of its parameter:
// INSTANTIATE_TEST_SUITE_P(P, Suite, Values(...), quv_test::named_by<&Case::text>).
template <auto Field>
inline constexpr auto named_by = [](const auto &info) {
  return case_name(info.param.*Field);
};

}  // namespace quv_test
