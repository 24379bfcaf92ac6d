// Writes the word tokenizer of a tagger file as a tokenizer file:
//   make_word_tokenizer TAGGER OUT
// The English rules cut their text with the tokenizer the tagger was made
// with, so that punctuation stays a word of its own (a noun group cannot
// run over a comma or a full stop) and contractions are cut as the
// tagger's lexicon knows them ("don't" is "do" and "n't"). OUT is written
// whole or not at all, and read back before the build counts as done.
#include <cstdio>
#include <string>

#include "morphology/hntagger.h"
#include "morphology/htagger.h"
#include "tokenize/tokenizer_o.h"

namespace {

int fail(const std::string &message) {
  std::fprintf(stderr, "make_word_tokenizer: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) return fail("usage: make_word_tokenizer TAGGER OUT");
  htagger *tagger = load_htagger(argv[1]);
  if (tagger == nullptr) return fail(std::string(argv[1]) + ": not a tagger file");
  tokenizer_o *tk = tagger->hntagger ? tagger->hntagger->tokenizer : tagger->tokenizer;
  const std::string out = argv[2];
  const std::string part = out + ".part";
  const bool written = tk != nullptr && save_tokenizer_o(part.c_str(), tk) == 1;
  rm_htagger(tagger, 0);
  if (!written) {
    std::remove(part.c_str());
    return fail(tk ? out + ": cannot write" : std::string(argv[1]) + ": the tagger has no tokenizer");
  }
  tokenizer_o *back = load_tokenizer_o(part.c_str());
  if (back == nullptr) {
    std::remove(part.c_str());
    return fail(out + ": the written file does not read back");
  }
  rm_tokenizer_o(back, back->owner);
  if (std::rename(part.c_str(), out.c_str()) != 0) {
    std::remove(part.c_str());
    return fail(out + ": cannot rename into place");
  }
  return 0;
}
