// Text listings of a builder: its grammar, a state's items and a state's
// transitions (formats fixed: traces are compared as text).
#include <string>

#include "foundation/tables.h"
#include "grammar/ty/ty_lri_builder.h"
#include "grammar/ty/ty_lri_builder_internal.h"

void display_ty_lri_builder(FILE *out, ty_lri_builder *b) {
  fprintf(out, "LRI BUILDER\n");
  fprintf(out, "%d SYMBOLS (1:term,0:non term):", b->nb_symbols);
  for (int32_t s = 0; s < b->nb_symbols; ++s)
    fprintf(out, "%s(%d) ", symbol_name_ty_lri_builder(b, s).c_str(),
            is_symbol_terminal_ty_lri_builder(b, s));
  fprintf(out, "\n");
  fprintf(out, "BUILDER: %d \n", b->nb_rules);
  for (int32_t r = 0; r < b->nb_rules; ++r) {
    const std::vector<std::string> &names = b->lists->rule_names[r];
    fprintf(out, "[%d] %s ->", r, names[0].c_str());
    int32_t length = get_at_dl_tab(b->rule_lengths, r);
    for (int32_t p = 1; p <= length; ++p) fprintf(out, "%s ", names[p].c_str());
    fprintf(out, "\n");
  }
}

void display_ty_lri_builder_std(ty_lri_builder *b) { display_ty_lri_builder(stdout, b); }

void display_state_ty_lri_builder(FILE *out, ty_lri_builder *b, int32_t state) {
  ty_lri_builder_state *s = get_state_from_id_ty_lri_builder(b, state);
  if (s == nullptr) return;
  fprintf(out, "\n\n[[STATE %d]] (%d rules)\n", state, s->nb_items);
  for (int32_t k = 0; k < s->nb_items; ++k) {
    const int32_t *t = s->items->cells + 3 * k;
    const std::vector<int32_t> &sym = b->lists->rule_symbols[t[0]];
    int32_t length = get_at_dl_tab(b->rule_lengths, t[0]);
    fprintf(out, "%s -> ", symbol_name_ty_lri_builder(b, sym[0]).c_str());
    for (int32_t p = 1; p <= t[1]; ++p)
      fprintf(out, " %s ", symbol_name_ty_lri_builder(b, sym[p]).c_str());
    fprintf(out, " . ");
    for (int32_t p = t[1] + 1; p <= length; ++p)
      fprintf(out, " %s ", symbol_name_ty_lri_builder(b, sym[p]).c_str());
    fprintf(out, " ;%s", symbol_name_ty_lri_builder(b, t[2]).c_str());
    fprintf(out, "\n");
  }
  fprintf(out, "\n");
}

void display_state_ty_lri_builder_std(ty_lri_builder *b, int32_t state) {
  display_state_ty_lri_builder(stdout, b, state);
}

namespace {

// One list of a state's transitions: the count, then each (symbol, number)
// pair; nothing when the list is empty.
void print_pairs(FILE *out, ty_lri_builder *b, const int32_t *p, int32_t n, const char *count_format,
                 const char *pair_format) {
  if (n <= 0) return;
  fprintf(out, count_format, n);
  for (int32_t k = 0; k < n; ++k)
    fprintf(out, pair_format, symbol_name_ty_lri_builder(b, p[2 * k]).c_str(), p[2 * k + 1]);
  fprintf(out, "\n");
}

}  // namespace

void display_state_transitions_ty_lri_builder(FILE *out, ty_lri_builder *b, int32_t state) {
  fprintf(out, "state %d transitions:\n", state);
  const int32_t *p = nullptr;
  int32_t n = get_gotos_ty_lri_builder(&p, b, state);
  print_pairs(out, b, p, n, "%d gotos:", "%s -> %d;");
  n = get_shifts_ty_lri_builder(&p, b, state);
  print_pairs(out, b, p, n, "%d shifts:", "%s -> %d;");
  n = get_reduces_ty_lri_builder(&p, b, state);
  print_pairs(out, b, p, n, "%d reduce:", "%s reduce RULE %d;");
}
