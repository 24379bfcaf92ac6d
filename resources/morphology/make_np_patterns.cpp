// make_np_patterns EXPRESSION_FILE OUT: the noun-phrase pattern set of a
// Unicode tagger from the regular expression on the first line of
// EXPRESSION_FILE (over tag strings "/TAG//TAG/…"), saved as OUT. OUT
// appears only once written whole; an unreadable file or an expression
// that does not compile ends with status 1 and nothing written.
#include <cstdio>
#include <fstream>
#include <string>

#include "tokenize/fpat.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_np_patterns EXPRESSION_FILE OUT\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  std::string expression;
  if (!in || !std::getline(in, expression) || expression.empty()) {
    std::fprintf(stderr, "ERROR: %s: no expression\n", argv[1]);
    return 1;
  }
  fpat *set = build_regex_fpat(expression.c_str());
  if (set == nullptr) {
    std::fprintf(stderr, "ERROR: %s: the expression does not compile\n", argv[1]);
    return 1;
  }
  const std::string tmp = std::string(argv[2]) + ".tmp";
  const bool saved = save_fpat(tmp.c_str(), set) != 0;
  rm_fpat(set, 0);
  if (!saved || std::rename(tmp.c_str(), argv[2]) != 0) {
    std::remove(tmp.c_str());
    std::fprintf(stderr, "ERROR: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
