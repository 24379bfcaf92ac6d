// Small text tools kept with the dictionary builders: canonical differences
// between a word and its information, grouping of keyed lines, and the
// automaton of a code list.
#include <cstdio>
#include <cstring>
#include <string>

#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_min.h"
#include "fst/layouts/dicnum.h"
#include "fst/layouts/dicnum_lines.h"
#include "fst/props.h"

namespace {

constexpr int kLineBytes = 1024;

void chop(char *line) { line[strcspn(line, "\r\n")] = 0; }

}  // namespace

int32_t mk_can_diff_line(char *output, const char *line, char sep1, char sep2) {
  output[0] = 0;
  const char *cut = line[0] != 0 ? strchr(line, sep1) : nullptr;
  if (cut == nullptr) {
    fputs("error 0 mk_can_diff_line. The input lines is of incorrect type.\n", stderr);
    return 0;
  }
  size_t word_length = static_cast<size_t>(cut - line);
  const char *info = cut + 1;
  size_t common = 0;
  while (common < word_length && info[common] != 0 && info[common] != sep2 &&
         info[common] == line[common])
    ++common;
  std::string out(line, word_length + 1);
  if (word_length > common) out += std::to_string(word_length - common);
  out += info + common;
  memcpy(output, out.c_str(), out.size() + 1);
  return 1;
}

int32_t mk_can_diff(FILE *out, FILE *in, char sep1, char sep2) {
  char line[kLineBytes];
  char converted[kLineBytes + 16];
  int32_t result = 1;
  while (fgets(line, sizeof line, in) != nullptr) {
    chop(line);
    if (mk_can_diff_line(converted, line, sep1, sep2) == 0) {
      fprintf(stderr, "The input line %s has an incorrect format.\n", line);
      result = 0;
      continue;
    }
    fprintf(out, "%s\n", converted);
  }
  return result;
}

int32_t fact_line(const char *line, char **position, const char *key, char sep) {
  size_t n = strlen(key);
  if (strncmp(line, key, n) != 0 || line[n] != sep) return 0;
  const char *rest = line + n + 1;
  size_t length = strcspn(rest, "\r\n");
  char *p = *position;
  *p++ = sep;
  memcpy(p, rest, length);
  p += length;
  *p = 0;
  *position = p;
  return 1;
}

void fact_dic(FILE *out, FILE *in) {
  std::string key, values;
  bool open = false;
  std::string line;
  char buffer[kLineBytes];
  auto flush = [&] {
    if (open) fprintf(out, "%s,%s\n", key.c_str(), values.c_str());
    open = false;
  };
  while (fgets(buffer, sizeof buffer, in) != nullptr) {
    chop(buffer);
    const char *comma = strchr(buffer, ',');
    if (comma == nullptr) continue;
    std::string k(buffer, static_cast<size_t>(comma - buffer));
    if (open && k == key) {
      values += ",";
      values += comma + 1;
      continue;
    }
    flush();
    key = k;
    values = comma + 1;
    open = true;
  }
  flush();
}

int32_t build_code_aut(AT_L13 *aut, FILE *stream, char sep) {
  clear_at_l13(aut);
  add_state_atl13(aut);
  char line[kLineBytes];
  while (fgets(line, sizeof line, stream) != nullptr) {
    chop(line);
    const char *cut = strchr(line, sep);
    if (cut == nullptr) {
      fputs("Each line of the dictionary should be of type keySEP1info\n", stderr);
      fprintf(stderr, "%s : is not of this type.\n", line);
      return 0;
    }
    add_path_tree_atl13(aut, 0, cut + 1, AT_L13_FINAL);
  }
  props *p = aut->prop;
  p->accessible = 1;
  p->coaccessible = 1;
  p->trans_ordered = 1;
  p->ambiguous = 0;
  p->minimal = PROP_UNKNOWN;
  p->acyclic = 1;
  gmnm_atl13(aut, 1, nullptr, nullptr);
  return 1;
}
