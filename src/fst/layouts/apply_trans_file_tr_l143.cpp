// The file application of a TR_L143: the route the generic file
// application takes for this layout.
#include <string>

#include "foundation/d_string.h"
#include "fst/apply_trans_fso.h"
#include "fst/fsobject.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_l143_apply.h"
#include "fst/layouts/tr_l143_fso.h"
#include "fst/layouts/tr_l143_inter.h"
#include "fst/props.h"
#include "fst/read_line.h"
#include "fst/transduce_fso.h"

void apply_trans_file_tr_l143(FILE *out, FILE *in, TR_L143 *tr, uint32_t band, char letter,
                              int32_t mode) {
  (void)letter;
  const props *p = tr->prop;
  if (tr->output_type == TR_L143_OUT_INT && p->subsequential[0] == 1) {
    if (band == 0)
      apply_trans_nadd_to_file(out, in, tr, mode);
    else
      apply_trans_n_to_string_file_tr_l143(out, in, tr, mode);
    return;
  }
  const int32_t count = tr->ref_count;
  FSOBJECT *view = tr_l143_to_fsobject(tr);
  if (view == nullptr) return;
  if (band < p->dim && p->subsequential[band] == 1) {
    apply_sequ_trans_file_fso(out, in, view, band, 0, mode);
  } else {
    d_string *result = init_d_string(200);
    std::string line;
    while (result != nullptr && read_whole_line_fso(line, in)) {
      if (line.empty()) continue;
      if (tr->output_type == TR_L143_OUT_CHAR)
        transduce_string_tr_l143(result, tr, band, line.c_str(), 1);
      else
        transduce_string_fso(result, view, band, line.c_str(), '.');
      const char *text = result->buffer != nullptr ? result->buffer : "";
      if (mode == 0) {
        std::fputs(text, out);
      } else if (mode == 1) {
        std::fprintf(out, "%s:%s\n", line.c_str(), text);
      } else if (mode == 2) {
        std::string joined(text);
        for (char &c : joined)
          if (c == '\n') c = ',';
        std::fprintf(out, "%s:%s\n", line.c_str(), joined.c_str());
      }
    }
    free_d_string(result);
    transduce_string_tr_l143(nullptr, tr, band, "", 2);
  }
  free_fso_surface(&view);
  tr->ref_count = count;
}
