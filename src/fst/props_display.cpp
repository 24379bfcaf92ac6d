// The text form of a props record, written once for both the stream and
// the string forms.
#include <string>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/labels.h"
#include "fst/props.h"

namespace {

struct text_out {
  std::string text;
  bool unsigned_numbers;
  void put(const char *s) { text += s; }
  void num(const char *format, int32_t value) {
    char buffer[96];
    if (unsigned_numbers) {
      // The same format with the number printed unsigned.
      std::string f = format;
      f.replace(f.find("%d"), 2, "%u");
      snprintf(buffer, sizeof buffer, f.c_str(), static_cast<uint32_t>(value));
    } else {
      snprintf(buffer, sizeof buffer, format, value);
    }
    text += buffer;
  }
  // The line for a tri-state flag: the texts for 1, 0 and unknown; values
  // that none of them covers print nothing. `unknown_any` makes the third
  // text serve every value other than 1 and 0.
  void flag(uint8_t v, const char *yes, const char *no, const char *unknown, bool unknown_any) {
    if (v == 1)
      put(yes);
    else if (v == 0)
      put(no);
    else if (v == PROP_UNKNOWN || unknown_any)
      put(unknown);
  }
};

void band_text(text_out &out, const props *p, uint32_t b) {
  out.num("----- BAND %d --------\n", static_cast<int32_t>(b));
  out.flag(p->subsequential[b], "SUBSEQUENTIAL\n", "NOT SUBSEQUENTIAL\n",
           "SUBSEQUENTIALITY UNKNOWN.\n", true);
  out.num("P-SUBSEQUENTIALITY: P = %d\n", p->p[b]);
  if (p->epsilon[b] == FSO_ABSENT)
    out.put("Epsilon: EMPTY\n");
  else
    out.num("Epsilon: %d\n", static_cast<int32_t>(p->epsilon[b]));
  if (p->default_band == b) out.put("This band defines the semantic of the default character ?\n");
  if (p->defaults[b] == FSO_ABSENT)
    out.put("Defaults: EMPTY\n");
  else
    out.num("Defaults: %d\n", static_cast<int32_t>(p->defaults[b]));
}

void props_text(text_out &out, const props *p) {
  out.num("PROP_DIM:%d\n", static_cast<int32_t>(p->dim));
  out.flag(p->det, "DETERMINISTIC AUTOMATON.\n", "UNDETERMINISTIC AUTOMATON.\n",
           "!!!!!!!!!!!  DETERMINICITY UNKNOWN.\n", false);
  out.flag(p->epsilon_trans, "OBJECT WITH AUTOMATON-EPSILON TRANSITIONS\n",
           "NO AUTOMATON-EPSILON TRANSITIONS\n", "!!!! AUTOMATON-EPSILON TRANSITIONS UNKNOWN\n",
           true);
  out.flag(p->accessible, "ACCESIBLE AUTOMATON.\n", "UNACCESIBLE AUTOMATON.\n",
           "!!!!!!!!!!!  ACCESIBITY UNKNOWN.\n", false);
  out.flag(p->coaccessible, "COACCESIBLE AUTOMATON.\n", "NOT A COACCESIBLE AUTOMATON.\n",
           "!!!!!!!!!!!  COACCESIBITY UNKNOWN.\n", false);
  out.flag(p->tree, "TREE OBJECT\n", "Not a tree\n", "!!!!!!!!!!! TREE or NOT TREE: UNKNOWN.\n",
           true);
  out.num("GLOBAL P SUBSEQUENTIALITY: %d", p->global_p);
  out.flag(p->ambiguous, "AMBIGUOUS AUTOMATON.\n", "UNAMBIGUOUS AUTOMATON.\n",
           "!!!!!!!!!!!  AMBIGUITY OF THE AUTOMATON UNKNOWN.\n", false);
  out.flag(p->minimal, "MINIMAL AUTOMATON.\n", "!!!!!!!!!!!  AUTOMATON NOT MINIMAL.\n",
           "!!!!!!!!!!!  MINIMALITY OF THE AUTOMATON UNKNOWN.\n", false);
  out.flag(p->trans_ordered, "TRANSITION ORDERED.\n", "!!!!!!!!!!!  TRANSITION UNORDERED.\n",
           "!!!!!!!!!!!  ORDERING OF THE TRANSITIONS UNKNOWN.\n", false);
  out.flag(p->acyclic, "ACYCLIC AUTOMATON.\n", "CYCLIC AUTOMATON.\n",
           "!!!!!!!!!!!  CYCLICITY UNKNOWN.\n", false);
  out.put(p->functional == 1 ? "FUNCTION.\n" : "NOT FUNCTIONAL.\n");
  out.put(p->ambiguous_trans == 1 ? "AMBIGUOUS TRANSDUCER.\n" : "UNAMBIGUOUS TRANSDUCER.\n");
  if (p->trash_state == FSO_ABSENT)
    out.put("NO trash state\n");
  else
    out.num("Trash state : %d \n", static_cast<int32_t>(p->trash_state));
  if (p->output_space == 0)
    out.put("OUTPUT SPACE : FREE_MONOID.\n");
  else if (p->output_space == 1)
    out.put("OUTPUT SPACE : INTEGERS WITH ADDITION.\n");
  if (p->default_band == FSO_ABSENT)
    out.put("default_band: No Default Character\n");
  else
    out.num("Default character whose semantic is defined on band %d\n",
            static_cast<int32_t>(p->default_band));
  out.put(p->start_anchor ? "HAS START ANCHOR.\n" : "DOES NOT HAVE START ANCHOR.\n");
  out.put(p->end_anchor ? "HAS END ANCHOR.\n" : "DOES NOT HAVE END ANCHOR.\n");
  for (uint32_t b = 0; b < p->dim; ++b) band_text(out, p, b);
}

}  // namespace

void display_props(FILE *stream, const props *p) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(p != NULL)) return;
  text_out out{{}, false};
  props_text(out, p);
  fputs(out.text.c_str(), stream);
}

void display_prop_band(FILE *stream, const props *p, uint32_t band) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(p != NULL) || PUP_FAILED(band < p->dim)) return;
  text_out out{{}, false};
  band_text(out, p, band);
  fputs(out.text.c_str(), stream);
}

void sprint_props(d_string *text, const props *p) {
  if (PUP_FAILED(text != NULL) || PUP_FAILED(p != NULL)) return;
  text_out out{{}, true};
  props_text(out, p);
  fast_strcat_d_string(text, out.text.c_str());
}

void sprint_prop_band(d_string *text, const props *p, uint32_t band) {
  if (PUP_FAILED(text != NULL) || PUP_FAILED(p != NULL) || PUP_FAILED(band < p->dim)) return;
  text_out out{{}, true};
  band_text(out, p, band);
  fast_strcat_d_string(text, out.text.c_str());
}
