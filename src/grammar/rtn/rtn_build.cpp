// Building networks from bracketed strings and from network grammar files.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/hooks.h"
#include "fst/alph_kinds.h"
#include "fst/det_fsobject.h"
#include "fst/gmnm_fso.h"
#include "fst/props.h"
#include "fst/prune_fso.h"
#include "fst/layouts/at_l44.h"
#include "fst/layouts/at_l44_fso.h"
#include "grammar/rtn/flatten_rtn.h"
#include "grammar/rtn/rtn.h"
#include "grammar/rtn/rtn_expand.h"
#include "grammar/rtn/rtn_walk.h"

using namespace rtn_detail;

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }
bool alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

rtn *unbalanced(const char *text, AT_L44 *aut) {
  rm_at_l44(aut, 0);
  std::string message = std::string("Unbalanced brackets in \"") + text + "\"\n";
  pup_exeption(0, message.c_str());
  return nullptr;
}

}  // namespace

rtn *nested_str_to_rtn(const char *text) {
  AT_L44 *aut = init_at_l44(100);
  if (aut == nullptr) return nullptr;
  ALPH_O *alph = init_default_alph_o(100);
  set_alph_o_at_l44(aut, alph);
  uint32_t s_id = add_text(alph, "_S");
  add_text(alph, "(_S");
  add_text(alph, "_S)");
  for (int i = 0; i < 3; ++i) add_state_at_l44(aut);
  add_tr_at_l44_ordered(aut, 0, s_id, 2);
  uint32_t current = 2;
  std::vector<uint32_t> continuation = {2}, open = {s_id};
  std::vector<std::pair<uint32_t, std::string>> opens, closes;  // group -> text
  int32_t counter = 0;
  auto new_state = [&]() { return add_state_at_l44(aut) - 1; };
  const char *p = text;
  while (*p) {
    if (blank(*p)) {
      ++p;
      continue;
    }
    if (*p == '(') {
      const char *q = p + 1;
      while (alnum(*q)) ++q;
      std::string label(p + 1, q);
      uint32_t symbol = get_new_symbol_rtn(alph, &counter);
      opens.emplace_back(symbol, "(" + label);
      uint32_t x = new_state();
      add_tr_at_l44_ordered(aut, current, symbol, x);
      continuation.back() = x;
      uint32_t y = new_state();
      add_tr_at_l44_ordered(aut, 0, symbol, y);
      current = y;
      continuation.push_back(y);
      open.push_back(symbol);
      p = q;
      continue;
    }
    const char *q = p;
    while (*q && *q != ' ' && *q != '(' && *q != ')') ++q;
    if (*q == ')') {
      if (open.size() == 1) return unbalanced(text, aut);
      closes.emplace_back(open.back(), std::string(p, q + 1));
      aut->state[current].type = 5;
      open.pop_back();
      continuation.pop_back();
      current = continuation.back();
      p = q + 1;
      continue;
    }
    uint32_t z = new_state();
    add_tr_at_l44_ordered(aut, current, add_text(alph, std::string(p, q)), z);
    current = z;
    continuation.back() = z;
    p = q;
  }
  if (open.size() != 1) return unbalanced(text, aut);
  aut->state[continuation.back()].type = 5;
  FSOBJECT *fso = at_l44_to_fsobject(aut);
  rtn *net = fsobject_to_rtn(fso, "_S", "(", ")");  // the record holds it now
  if (net == nullptr) return nullptr;
  auto set_bracket = [&](uint32_t symbol, const std::string &o, const std::string &c) {
    if (symbol >= static_cast<uint32_t>(net->nb_brackets)) return;
    if (!o.empty()) net->open_p[symbol] = static_cast<int32_t>(add_text(alph, o));
    if (!c.empty()) net->close_p[symbol] = static_cast<int32_t>(add_text(alph, c));
  };
  set_bracket(s_id, "(_S", "_S)");
  for (auto &[symbol, t] : opens) set_bracket(symbol, t, "");
  for (auto &[symbol, t] : closes) set_bracket(symbol, "", t);
  FSOBJECT *pruned = prune_fso(net->fso, 0);
  if (pruned != nullptr) adjust_to_new_fso_rtn(net, pruned);
  return net;
}

namespace {

bool next_line(FILE *stream, std::string &line) {
  line.clear();
  int ch;
  bool any = false;
  while ((ch = fgetc(stream)) != EOF) {
    any = true;
    if (ch == '\n') break;
    line.push_back(static_cast<char>(ch));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

}  // namespace

rtn *build_from_gram_file_rtn(FILE *stream, const char *root) {
  AT_L44 *aut = init_at_l44(100);
  if (aut == nullptr) return nullptr;
  ALPH_O *alph = init_default_alph_o(100);
  set_alph_o_at_l44(aut, alph);
  add_state_at_l44(aut);
  std::string line;
  std::vector<uint32_t> labels;
  while (next_line(stream, line)) {
    if (line.empty() || line[0] != '*') continue;
    size_t head_end = line.find_first_of(" \t=");
    if (head_end == std::string::npos) head_end = line.size();
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      std::string message = "Incorrect syntax on line: " + line + ".";
      pup_exeption(0, message.c_str());
      continue;
    }
    labels.clear();
    labels.push_back(add_text(alph, line.substr(0, head_end)));
    size_t i = eq + 1;
    while (i < line.size()) {
      if (blank(line[i])) {
        ++i;
        continue;
      }
      std::string symbol;
      if (line[i] == '!' && i + 1 < line.size() && line[i + 1] == '{') {
        size_t close = line.find('}', i + 2);
        size_t end = close == std::string::npos ? line.size() : close;
        symbol = "!" + line.substr(i + 2, end - (i + 2));
        i = close == std::string::npos ? line.size() : close + 1;
      } else {
        size_t end = i;
        while (end < line.size() && !blank(line[end])) ++end;
        symbol = line.substr(i, end - i);
        i = end;
      }
      labels.push_back(add_text(alph, symbol));
    }
    labels.push_back(END);
    add_path_tree_at_l44(aut, 0, labels.data(), 5);
  }
  FSOBJECT *tree = at_l44_to_fsobject(aut);
  FSOBJECT *minimal = gmnm_standard_fsobject(tree);
  rm_fsobject(tree);
  if (minimal == nullptr) return nullptr;
  rtn *net = fsobject_to_rtn(minimal, root, "(", ")");  // held by the record
  return net;
}

FSOBJECT *build_flat_fso_from_gram_file(const char *path, const char *root) {
  FILE *stream = fopen(path, "r");
  if (stream == nullptr) {
    std::string message = std::string("Unable to open ") + path + ".";
    pup_exeption(0, message.c_str());
    return nullptr;
  }
  rtn *net = build_from_gram_file_rtn(stream, root);
  fclose(stream);
  if (net == nullptr) return nullptr;
  FSOBJECT *flat = flatten_rtn(net, 1, nullptr);
  free_rtn(net);
  if (flat == nullptr || flat->nb_states == 0) {
    if (flat != nullptr) rm_fsobject(flat);
    return nullptr;
  }
  FSOBJECT *pruned = prune_fso(flat, 0);
  rm_fsobject(flat);
  FSOBJECT *minimal = gmnm_standard_fsobject(pruned);
  rm_fsobject(pruned);
  if (minimal == nullptr) return nullptr;
  FSOBJECT *result = prune_fso(minimal, 0);
  rm_fsobject(minimal);
  return result;
}

void apply_macros(rtn *net, char a, char b, char c, char d, const char *dir, const char *ext) {
  std::string prefix = dir != nullptr ? dir : "";
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  FSOBJECT *expanded = rtn_files_fso_sed(net->fso, a, b, c, d, prefix.empty() ? nullptr : prefix.c_str(), ext);
  if (expanded == nullptr) return;  // reported; the network stays as it was
  FSOBJECT *pruned = prune_fso(expanded, 0);
  rm_fsobject(expanded);
  if (pruned == nullptr) return;
  // "?" becomes the default symbol, so that determinisation keeps it apart.
  props *p = pruned->props(pruned);
  p->default_band = 0;
  p->defaults[0] = add_text(pruned->getAlph(pruned, 0), "?");
  FSOBJECT *det = det_fsobject(nullptr, pruned, 0);
  rm_fsobject(pruned);
  if (det != nullptr) adjust_to_new_fso_rtn(net, det);
}
