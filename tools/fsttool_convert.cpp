// fsttool convert: the automaton of IN compiled into the layout named after
// --layout, saved in the typed file form. Each layout is one row of the
// table below: its name and the conversion from a loaded automaton (null,
// after a message, when the source does not suit it). Destination tables are
// narrow when they fit.
#include "fsttool_convert.h"
#include "fsttool_input.h"
#include "fsttool_output.h"

#include <cstdio>
#include <cstring>

#include "fst/alph_o.h"
#include "fst/edit_fso.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_lt12.h"
#include "fst/layouts/at_lt14.h"
#include "fst/layouts/at_lt44.h"
#include "fst/layouts/at_tab_l13.h"
#include "fst/layouts/mul_dir_4.h"
#include "fst/layouts/mul_hf.h"
#include "fst/layouts/mul_l4.h"
#include "fst/layouts/tr_d143.h"
#include "fst/layouts/tr_l143.h"
#include "fst/layouts/tr_lt113.h"
#include "fst/layouts/tr_lt114.h"

namespace {

// From an AT_L13 acceptor.
FSOBJECT *to_at_dir_13(FSOBJECT *in) {
  if (in->type != FSO_TYPE_AT_L13) {
    fputs("ERROR: at_dir_13 is made from an AT_L13 acceptor\n", stderr);
    return nullptr;
  }
  return at_l13_fso_to_at_dir_13_fso(in);
}

// From a TR_L143 transducer (its outputs kept), or the numbering of an
// acyclic deterministic one-band acceptor.
FSOBJECT *to_tr_d143(FSOBJECT *in) {
  TR_D143 *tr = nullptr;
  if (in->type == FSO_TYPE_TR_L143)
    tr = tr_l143_to_tr_d143(static_cast<TR_L143 *>(in->fso_object), nullptr, 0);
  else if (in->spaceDim(in) == 1)
    tr = order_fso_tr_d143(in, nullptr, 0);
  else
    fputs("ERROR: tr_d143 is made from a TR_L143 or a one-band acceptor\n", stderr);
  FSOBJECT *out = tr_d143_to_fsobject(tr);
  if (out == nullptr && tr != nullptr) rm_tr_d143(tr, 0);
  return out;
}

// Packed into bits: an AT_L13 keeps the acceptor form (which unzips), any
// other layout the generic one.
FSOBJECT *to_mul_hf(FSOBJECT *in) {
  MUL_HF *mul = in->type == FSO_TYPE_AT_L13 ? at_l13_to_mul_hf(static_cast<AT_L13 *>(in->fso_object))
                                            : fso_to_mul_hf(in);
  FSOBJECT *out = mul_hf_to_fsobject(mul);
  if (out == nullptr && mul != nullptr) free_mul_hf(mul);
  return out;
}

// The byte-packed transducers, from a TR_L143 whose outputs are bytes.
FSOBJECT *to_tr_lt113(FSOBJECT *in) {
  if (in->type != FSO_TYPE_TR_L143) {
    fputs("ERROR: tr_lt113 is made from a TR_L143 transducer\n", stderr);
    return nullptr;
  }
  TR_LT113 *tr = tr_l143_2_tr_lt113(static_cast<TR_L143 *>(in->fso_object));
  FSOBJECT *out = tr_lt113_to_fsobject(tr);
  if (out == nullptr && tr != nullptr) rm_tr_lt113(tr, 0);
  return out;
}
FSOBJECT *to_tr_lt114(FSOBJECT *in) {
  if (in->type != FSO_TYPE_TR_L143) {
    fputs("ERROR: tr_lt114 is made from a TR_L143 transducer\n", stderr);
    return nullptr;
  }
  TR_LT114 *tr = tr_l143_to_tr_lt114(static_cast<TR_L143 *>(in->fso_object));
  FSOBJECT *out = tr_lt114_to_fsobject(tr);
  if (out == nullptr && tr != nullptr) rm_tr_lt114(tr, 0);
  return out;
}

// The weighted list acceptor, from an AT_L13 of at most 65,536 states
// (state types as values).
FSOBJECT *to_at_lt12(FSOBJECT *in) {
  if (in->type != FSO_TYPE_AT_L13) {
    fputs("ERROR: at_lt12 is made from an AT_L13 acceptor\n", stderr);
    return nullptr;
  }
  AT_LT12 *aut = at_l13_to_at_lt12(static_cast<AT_L13 *>(in->fso_object));
  FSOBJECT *out = at_lt12_to_fsobject(aut);
  if (out == nullptr && aut != nullptr) rm_at_lt12(aut, 0);
  return out;
}

// The table form of an AT_L13 acceptor.
FSOBJECT *to_at_tab_l13(FSOBJECT *in) {
  if (in->type != FSO_TYPE_AT_L13) {
    fputs("ERROR: at_tab_l13 is made from an AT_L13 acceptor\n", stderr);
    return nullptr;
  }
  AT_TAB_L13 *tab = at_l13_2_at_tab_l13(static_cast<AT_L13 *>(in->fso_object));
  FSOBJECT *out = at_tab_l13_to_fsobject(tab);
  if (out == nullptr && tab != nullptr) rm_at_tab_l13(tab, 0);
  return out;
}

// Direct access on band 0, from any automaton.
FSOBJECT *to_mul_dir_4(FSOBJECT *in) {
  MUL_DIR_4 *mul = fso_to_mul_dir_4(in, 0);
  FSOBJECT *out = mul_dir_4_to_fsobject(mul);
  if (out == nullptr && mul != nullptr) rm_mul_dir_4(mul, 0);
  return out;
}

// The compact acceptors, from any one-band automaton: AT_LT44 keeps the
// source's alphabet (held), AT_LT14 keeps each label's low byte.
FSOBJECT *to_at_lt44(FSOBJECT *in) {
  if (in->spaceDim(in) != 1) {
    fputs("ERROR: at_lt44 is made from a one-band automaton\n", stderr);
    return nullptr;
  }
  AT_LT44 *aut = fsobject_to_at_lt44(in);
  if (aut == nullptr) return nullptr;
  aut->alph = in->getAlph(in, 0);
  if (aut->alph != nullptr && aut->alph->owner_tag == 0) ++aut->alph->ref_count;
  FSOBJECT *out = at_lt44_to_fsobject(aut);
  if (out == nullptr) rm_at_lt44(aut, 0);
  return out;
}
FSOBJECT *to_at_lt14(FSOBJECT *in) {
  if (in->spaceDim(in) != 1) {
    fputs("ERROR: at_lt14 is made from a one-band automaton\n", stderr);
    return nullptr;
  }
  AT_LT14 *aut = fsobject_to_at_lt14(in);
  FSOBJECT *out = at_lt14_to_fsobject(aut);
  if (out == nullptr && aut != nullptr) rm_at_lt14(aut, 0);
  return out;
}

// The editable multi-band layout, from any automaton: same bands and
// alphabets, states, types, transitions and props.
FSOBJECT *to_mul_l4(FSOBJECT *in) {
  MUL_L4 *mul = init_mul_l4(in->nb_states, in->spaceDim(in));
  FSOBJECT *out = mul_l4_to_fsobject(mul);
  if (out == nullptr) {
    if (mul != nullptr) free_mul_l4(mul);
    return nullptr;
  }
  cp_fso(out, in);
  out->props(out)->trans_ordered = 1;  // the layout keeps its lists sorted
  return out;
}

struct layout_conversion {
  const char *name;
  FSOBJECT *(*convert)(FSOBJECT *in);
};

const layout_conversion kConversions[] = {
    {"at_dir_13", to_at_dir_13},
    {"tr_d143", to_tr_d143},
    {"mul_hf", to_mul_hf},
    {"tr_lt113", to_tr_lt113},
    {"tr_lt114", to_tr_lt114},
    {"at_lt12", to_at_lt12},
    {"at_tab_l13", to_at_tab_l13},
    {"mul_dir_4", to_mul_dir_4},
    {"at_lt44", to_at_lt44},
    {"at_lt14", to_at_lt14},
    {"mul_l4", to_mul_l4},
};

int usage() {
  fputs("usage: fsttool convert --layout NAME IN OUT   (NAME:", stderr);
  for (const layout_conversion &c : kConversions) fprintf(stderr, " %s", c.name);
  fputs(")\n", stderr);
  return 1;
}

}  // namespace

int fsttool_convert(int argc, char **argv) {
  if (argc != 4 || strcmp(argv[0], "--layout") != 0) return usage();
  const layout_conversion *conversion = nullptr;
  for (const layout_conversion &c : kConversions)
    if (strcmp(c.name, argv[1]) == 0) conversion = &c;
  if (conversion == nullptr) return usage();
  FSOBJECT *in = fsttool_load(argv[2]);
  FSOBJECT *out = conversion->convert(in);
  rm_fsobject(in);
  if (out == nullptr) return 1;
  int ok = fsttool_save_fso(argv[3], out);
  rm_fsobject(out);
  return ok ? 0 : 1;
}
