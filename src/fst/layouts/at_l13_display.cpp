// Text displays of an AT_L13.
#include "foundation/hooks.h"
#include "fst/layouts/at_l13.h"
#include "fst/props.h"

void display_state_at_l13(FILE *stream, const AT_L13 *aut, uint32_t s) {
  fprintf(stream, "[%d,%d]:", static_cast<int32_t>(s), aut->state[s].type);
  for (uint32_t n = aut->state[s].first; n != 0;) {
    const cell_at_l13 *c = cell_at_l13_of(aut, n);
    fprintf(stream, "-%c->%d,", static_cast<int>(cel_g_13(c->value)),
            static_cast<int32_t>(cel_d_13(c->value)));
    n = c->next;
  }
  fputc('\n', stream);
}

void display_at_l13(FILE *stream, const AT_L13 *aut, int32_t mode) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(aut != NULL)) return;
  fputs("AUTOMATON OF TYPE AT_L13.\n\n", stream);
  if (mode == 0 || mode == 3) {
    fputs("--- PROPERTIES-----------.\n", stream);
    display_props(stream, aut->prop);
  }
  if (mode > 2) return;
  fprintf(stream, "\nNUMBER OF STATES  : %d.\n", static_cast<int32_t>(aut->nb_states));
  fprintf(stream, "SIZE OF STATE TAB : %d.\n", static_cast<int32_t>(aut->size));
  fprintf(stream, "NUMBER OF TRANSITIONS : %d.\n", static_cast<int32_t>(aut->nb_trans));
  if (mode > 1) return;
  fputs("---  STATES  -----------.\n", stream);
  fprintf(stream, "(%d : NOT TERMINAL; %d : TERMINAL)\n", 0, AT_L13_FINAL);
  for (uint32_t s = 0; s < aut->nb_states; ++s) display_state_at_l13(stream, aut, s);
}

void display_at_l13_std(const AT_L13 *aut, int32_t mode) { display_at_l13(stdout, aut, mode); }

void print_string_at_l13(FILE *stream, const AT_L13 *aut) {
  for (uint32_t s = 0; s < aut->nb_states; ++s) {
    fprintf(stream, "%d %d", static_cast<int32_t>(s), aut->state[s].type);
    for (uint32_t n = aut->state[s].first; n != 0;) {
      const cell_at_l13 *c = cell_at_l13_of(aut, n);
      fprintf(stream, "%c%d", static_cast<int>(cel_g_13(c->value)),
              static_cast<int32_t>(cel_d_13(c->value)));
      n = c->next;
    }
    fputc('\n', stream);
  }
}

void pup_2_c_at_l13(FILE *stream, const AT_L13 *aut, const char *name) {
  fputs("#include \"fst/layouts/at_l13.h\"\n", stream);
  fprintf(stream, "AT_L13 *%s() {\n", name);
  fprintf(stream, "  AT_L13 *aut = init_at_l13(%u);\n", aut->size);
  fprintf(stream, "  set_nb_states_at_l13(aut, %u);\n", aut->nb_states);
  for (uint32_t s = 0; s < aut->nb_states; ++s)
    fprintf(stream, "  aut->state[%u].type = %d;\n", s, aut->state[s].type);
  fputs("  return aut;\n}\n", stream);
}

void atl13__struc_rec_2_c() {}
