// Text dump of a TR_L143: header, props (levels 0 and 3), counts (up to
// level 2), then one line per state in the form of its output type.
#include <cinttypes>

#include "foundation/d_string.h"
#include "foundation/llist.h"
#include "fst/alph_o.h"
#include "fst/layouts/tr_l143.h"
#include "fst/props.h"

namespace {

// The text of a label of the output alphabet; its number when it has none.
void print_alph_label(FILE *out, ALPH_O *alph, uint32_t label) {
  if (alph == nullptr || alph->getDString == nullptr) {
    fprintf(out, "%u", label);
    return;
  }
  d_string *text = init_d_string(16);
  alph->getDString(alph, text, label);
  fprintf(out, "%s", text->buffer);
  free_d_string(text);
}

}  // namespace

void display_tr_l143(FILE *out, const TR_L143 *tr, int32_t level) {
  fprintf(out, "TRANSDUCER OF TYPE TR_L143.\n\n");
  if (level == 0 || level == 3) {
    fprintf(out, "--- PROPERTIES-----------.\n");
    display_props(out, tr->prop);
  }
  if (level > 2) return;
  fprintf(out, "\nNUMBER OF STATES  : %d.\n", static_cast<int>(tr->nb_states));
  fprintf(out, "SIZE OF STATE TAB : %d.\n", static_cast<int>(tr->size));
  fprintf(out, "NUMBER OF TRANSITIONS : %d.\n", static_cast<int>(tr->nb_trans));
  if (level == 2) return;
  fprintf(out, "---  STATES  -----------.\n");
  fprintf(out, "(%d : NOT TERMINAL; %d : TERMINAL)\n", 0, TR_L143_FINAL);
  const int32_t kind = tr->output_type;
  if (kind != TR_L143_OUT_CHAR && kind != TR_L143_OUT_INT && kind != TR_L143_OUT_STRING &&
      kind != TR_L143_OUT_ALPH)
    return;
  for (uint32_t s = 0; s < tr->nb_states; ++s) {
    const state_tr_l143 &st = tr->state[s];
    fprintf(out, "[%d,%d]", static_cast<int>(s), st.type);
    if (kind == TR_L143_OUT_STRING) {
      // The final outputs of a terminal state, as texts of the output
      // alphabet (the dictionary is reached through it).
      const llist *rho = tr->rho[1][s];
      if (st.type != 0 && rho != nullptr) {
        fprintf(out, "(/");
        for (const llist *l = rho; l; l = l->next) {
          print_alph_label(out, tr->out_alph, static_cast<uint32_t>(l->value));
          if (l->next) fprintf(out, ",");
        }
        fprintf(out, "):");
      }
    }
    fprintf(out, ":");
    for (const cell_tr_l143 *c = st.first; c; c = c->next) {
      fprintf(out, "-%c,", static_cast<char>(cel_g1_l143(c)));
      if (kind == TR_L143_OUT_CHAR)
        fprintf(out, "%c", static_cast<char>(c->output & 0xFF));
      else if (kind == TR_L143_OUT_INT)
        fprintf(out, "%d", static_cast<int32_t>(c->output));
      else
        print_alph_label(out, tr->out_alph, c->output);
      fprintf(out, "->%d,", static_cast<int>(cel_d_l143(c)));
    }
    fprintf(out, "\n");
  }
}

void display_tr_l143_std(const TR_L143 *tr) { display_tr_l143(stdout, tr, 1); }
