// Grammars from a plain rules file: line n is rule n, "head:sym sym ...",
// the first head the root; a line without ':' ends the grammar.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "grammar/ty/ty_lri_builder.h"

namespace {

// The right-hand side cut at single blanks: two blanks in a row make an
// empty name, one trailing blank is dropped.
std::vector<std::string> right_hand_names(const char *text) {
  std::vector<std::string> names;
  const char *start = text;
  for (const char *p = text;; ++p) {
    if (*p == ' ' || *p == 0) {
      names.emplace_back(start, p);
      if (*p == 0) break;
      start = p + 1;
    }
  }
  if (!names.empty() && names.back().empty()) names.pop_back();
  return names;
}

}  // namespace

int32_t load_basic_rules_ty_lri_builder(ty_lri_builder *b, const char *path) {
  clear_ty_lri_builder(b);
  FILE *in = fopen(path, "rb");
  if (in != nullptr) {
    d_string *line = init_d_string(200);
    for (int32_t rule = 1; d_string_fgets(line, in) != 0; ++rule) {
      const char *colon = strchr(line->buffer, ':');
      if (colon == nullptr) break;
      std::string head(line->buffer, static_cast<size_t>(colon - line->buffer));
      if (rule == 1) set_root_ty_lri_builder(b, head.c_str());
      set_head_ty_lri_builder(b, rule, head.c_str());
      std::vector<std::string> names = right_hand_names(colon + 1);
      for (size_t k = 0; k < names.size(); ++k)
        set_rule_term_ty_lri_builder(b, rule, static_cast<int32_t>(k) + 1, names[k].c_str());
    }
    free_d_string(line);
    fclose(in);
  }
  display_ty_lri_builder_std(b);
  return 1;
}

ty_lri *build_basic_ty_lri(const char *path) {
  ty_lri_builder *b = init_ty_lri_builder();
  if (b == nullptr) return nullptr;
  load_basic_rules_ty_lri_builder(b, path);
  if (!lr_z_kernel_ty_lri(b)) {
    rm_ty_lri_builder(b, 0);
    return nullptr;
  }
  return compile_ty_lri_builder(b);
}
