// Shared by the lexer suites: lexers built from rule tables, and the tokens
// a lexer gives on a text.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "fst/alph_o.h"
#include "grammar/tlex/tlex.h"
#include "grammar/tlex/tlex_builder.h"

namespace tlex_test {

// One rule of a builder: a text, a bracketed set or a regex.
struct rule {
  enum kind_t { text, set, regex } kind;
  uint32_t state;
  std::string source;
  uint32_t next;
  std::string type;
  const char *output = nullptr;
};

// A builder with states 0 .. states - 1 and the rules added in order.
inline tlex_builder *builder_of(uint32_t states, const std::vector<rule> &rules) {
  tlex_builder *b = init_tlex_builder();
  for (uint32_t s = 0; s < states; ++s) set_state_tlex_builder(b, s, 0);
  unsigned char scratch[256];
  for (const rule &r : rules) {
    switch (r.kind) {
      case rule::text:
        add_str_tlex_builder(b, r.state, r.source.c_str(), r.next, r.type.c_str(), r.output);
        break;
      case rule::set:
        add_regset_tlex_builder(b, r.state, r.source.c_str(), r.next, r.type.c_str(), scratch);
        break;
      case rule::regex:
        add_regex_tlex_builder(b, r.state, r.source.c_str(), r.next, r.type.c_str(), r.output,
                               nullptr);
        break;
    }
  }
  return b;
}

inline tlex *lexer_of(uint32_t states, const std::vector<rule> &rules) {
  tlex_builder *b = builder_of(states, rules);
  tlex *lexer = compile_tlex_tlex_builder(b);
  rm_tlex_builder(b, 0);
  return lexer;
}

// What a token shows, with its type's name.
struct seen {
  std::string match;
  std::string type;
  std::string output;
  int32_t start, end, state;
  bool operator==(const seen &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const seen &s) {
  return out << "[" << s.start << "," << s.end << "] " << s.match << " " << s.type << " out="
             << s.output << " state=" << s.state;
}

inline std::string type_name(const tlex *lexer, int32_t label) {
  d_string *name = init_d_string(16);
  getDString_alph_o(lexer->alph, name, static_cast<uint32_t>(label));
  std::string text = name->buffer;
  free_d_string(name);
  return text;
}

// Every token of the text, and where the cursor stopped.
struct lexed {
  std::vector<seen> tokens;
  int32_t stop = 0;
};

inline lexed lex_all(const tlex *lexer, const std::string &text) {
  lexed out;
  tlex_token *token = init_tlex_token();
  for (int32_t more = first_token_tlex(token, text.c_str(), lexer, nullptr); more != 0;
       more = next_token_tlex(token, lexer, nullptr))
    out.tokens.push_back({get_match_string_tlex_token(token),
                          type_name(lexer, get_token_type_tlex_token(token)),
                          get_output_string_tlex_token(token), get_start_tlex_token(token),
                          get_end_tlex_token(token), token->state});
  out.stop = token->offset;
  rm_tlex_token(token, 0);
  return out;
}

// The matched texts alone.
inline std::vector<std::string> matches(const tlex *lexer, const std::string &text) {
  std::vector<std::string> out;
  for (const seen &s : lex_all(lexer, text).tokens) out.push_back(s.match);
  return out;
}

// The bytes write_tlex gives for the lexer on a fresh stream.
inline std::string written(tlex *lexer) {
  FILE *stream = tmpfile();
  write_tlex(stream, lexer);
  std::string bytes(static_cast<size_t>(ftell(stream)), '\0');
  rewind(stream);
  size_t got = fread(bytes.data(), 1, bytes.size(), stream);
  bytes.resize(got);
  p_fclose(stream);  // retires the stream's file cookies
  return bytes;
}

}  // namespace tlex_test
