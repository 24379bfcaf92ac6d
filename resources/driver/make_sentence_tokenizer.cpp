// Builds a word-route sentence tokenizer file over the grammar-file
// tokenizer:
//   make_sentence_tokenizer GRAMMAR ABBREVIATIONS OUT
// GRAMMAR is the grammar text (ALPHABETIC=, SEPERATOR=, DIGIT=, LANGUAGE=);
// its bytes from 0x80 up count as letters, so UTF-8 words stay whole.
// ABBREVIATIONS lists one abbreviation a line, UTF-8, with its final full
// stop; '#' starts a comment line and empty lines are skipped. The
// abbreviations become the tokenizer's dictionary automaton, so that their
// full stop ends no sentence. OUT is written whole or not at all, and read
// back before the build counts as done.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/system.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/at_l13.h"
#include "tokenize/gram_tokenizer.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/tokenizer_o.h"
#include "../encodings/resource_output.h"

namespace {

int fail(const std::string &message) {
  std::fprintf(stderr, "make_sentence_tokenizer: %s\n", message.c_str());
  return 1;
}

bool read_lines(const char *path, std::vector<std::string> &lines, std::string &error) {
  std::ifstream in(path);
  if (!in) {
    error = std::string(path) + ": cannot open";
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // A blank inside would never match a token, and without its full stop
    // the entry would swallow the stop of a sentence's last word.
    if (line.find_first_of(" \t") != std::string::npos || line.back() != '.' ||
        line.size() < 2) {
      error = std::string(path) + ":" + std::to_string(number) +
              ": an abbreviation is one word ending in '.': " + line;
      return false;
    }
    lines.push_back(line);
  }
  return true;
}

// The abbreviations as a direct-access acceptor in a temporary file.
bool write_abbreviations(const std::vector<std::string> &words, d_string *path) {
  AT_L13 *tree = init_at_l13(static_cast<uint32_t>(words.size() * 4 + 1));
  add_state_atl13(tree);
  for (const std::string &w : words) add_path_tree_atl13(tree, 0, w.c_str(), 1);
  AT_DIR_13 *dir = at_l13_to_at_dir_13(tree, nullptr, 0);
  rm_at_l13(tree, 0);
  if (!dir) return false;
  FILE *stream = nullptr;
  bool ok = kx_tempfile(path, &stream, nullptr) == 0;
  if (ok) {
    write_file_type(stream, KX_FAMILY_ENGINE, static_cast<int32_t>(AT_DIR_13_TYPE));
    ok = write_at_dir_13(stream, dir) == 1;
    ok = finish(stream, path->buffer) == 0 && ok;
  }
  rm_at_dir_13(dir, 0);
  return ok;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) return fail("usage: make_sentence_tokenizer GRAMMAR ABBREVIATIONS OUT");
  std::string grammar, error;
  {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) return fail(std::string(argv[1]) + ": cannot open");
    grammar.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (grammar.find("ABREV=") != std::string::npos)
    return fail(std::string(argv[1]) + ": the abbreviations come from their own list");
  std::vector<std::string> words;
  if (!read_lines(argv[2], words, error)) return fail(error);
  if (words.empty()) return fail(std::string(argv[2]) + ": no abbreviation");

  d_string *abbreviations = init_d_string(64);
  if (!write_abbreviations(words, abbreviations)) {
    free_d_string(abbreviations);
    return fail("cannot write the abbreviations' automaton");
  }
  if (!grammar.empty() && grammar.back() != '\n') grammar += '\n';
  grammar += std::string("ABREV=") + abbreviations->buffer + "\n";
  FILE *text = fmemopen(grammar.data(), grammar.size(), "r");
  gram_tokenizer *g = text ? read_ascii_gram_tokenizer(text) : nullptr;
  if (text) std::fclose(text);
  std::remove(abbreviations->buffer);
  free_d_string(abbreviations);
  if (!g) return fail(std::string(argv[1]) + ": not a grammar text");
  expand_utf8_gram_tokenizer(g);
  sentence_tkzo *rec = build_sentence_tkzo(gram_tokenizer_to_tokenizer_o(g));

  const std::string out = argv[3];
  const std::string part = out + ".part";
  FILE *stream = open_target(part.c_str());
  int rc = 1;
  if (stream) {
    write_file_type(stream, KX_FAMILY_ENGINE, SENTENCE_TKZO_TYPE);
    write_sentence_tkzo(stream, rec);
    rc = finish(stream, part.c_str());
  }
  rm_sentence_tkzo(rec, 0);
  if (rc != 0) return fail(out + ": cannot write");
  sentence_tkzo *back = load_sentence_tkzo(part.c_str());
  if (!back) {
    std::remove(part.c_str());
    return fail(out + ": the written file does not read back");
  }
  rm_sentence_tkzo(back, 0);
  if (std::rename(part.c_str(), out.c_str()) != 0) {
    std::remove(part.c_str());
    return fail(out + ": cannot rename into place");
  }
  return 0;
}
