// spelltool: the speller's resources and tokenizers from the command line
// (docs/spelltool.md).
//
//   spelltool tokens [--tex|--html]     the words of each standard-input line
//
// Further commands come from the other tools/spelltool*.cpp. Errors print
// "ERROR: " and their message and end with status 1; bad usage ends with 2.
#include "spelltool.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "spell/speller_tokenizer/html_tokenizer.h"
#include "spell/speller_tokenizer/speller_tokenizer.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

std::vector<spelltool_command> &spelltool_commands() {
  static std::vector<spelltool_command> commands;
  return commands;
}

int spelltool_fail(const std::string &message) {
  std::fprintf(stderr, "ERROR: %s\n", message.c_str());
  return 1;
}

namespace {

int usage() {
  std::fprintf(stderr, "usage:");
  const char *lead = " ";
  for (const spelltool_command &c : spelltool_commands()) {
    std::fprintf(stderr, "%sspelltool %s %s\n", lead, c.name, c.usage);
    lead = "       ";
  }
  if (spelltool_commands().empty()) std::fprintf(stderr, "\n");
  return 2;
}

// One output line per word: its first and last byte offsets in the input
// line (inclusive) and its bytes.
int tokens(int argc, char **argv) {
  if (argc > 1) return usage();
  const char *kind = argc == 1 ? argv[0] : "";
  tokenizer_o *tk = nullptr;
  if (std::strcmp(kind, "") == 0)
    tk = speller_tokenizer_to_tokenizer_o(init_speller_tokenizer());
  else if (std::strcmp(kind, "--tex") == 0)
    tk = speller_tex_tokenizer_to_tokenizer_o(init_speller_tex_tokenizer());
  else if (std::strcmp(kind, "--html") == 0)
    tk = init_word_html_tkz(0);
  else
    return usage();
  if (tk == nullptr) return spelltool_fail("cannot make the tokenizer");
  token *t = tk->getToken != nullptr ? tk->getToken(tk) : init_token();
  d_string *line = init_d_string(200);
  while (d_string_fgets(line, stdin)) {
    const char *text = line->buffer;
    for (token *r = tk->first_token(tk, t, text); r != nullptr; r = tk->next_token(tk, t, text))
      std::printf("%d\t%d\t%.*s\n", t->start, t->end, static_cast<int>(t->word->length),
                  t->word->buffer);
  }
  free_d_string(line);
  if (tk->rmToken != nullptr)
    tk->rmToken(tk, t, 0);
  else
    rm_token(t, 0);
  tk->rm(tk, 0);
  return 0;
}

const spelltool_command_entry tokens_entry("tokens", "[--tex|--html]", tokens);

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return usage();
  for (const spelltool_command &c : spelltool_commands())
    if (std::strcmp(c.name, argv[1]) == 0) return c.run(argc - 2, argv + 2);
  return usage();
}
