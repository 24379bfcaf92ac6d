// MUL_HF: compression, unzipping, release, files and display.
#include "fst/layouts/mul_hf.h"

#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/global_options.h"
#include "foundation/hooks.h"
#include "foundation/system.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/alph_o_io.h"
#include "fst/fso_walk.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/props.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_fso.h"
#include "fst/layouts/codes/bit_vector.h"
#include "fst/layouts/codes/code_o.h"
#include "fst/layouts/codes/code_selection.h"
#include "fst/layouts/codes/codes_report.h"
#include "fst/layouts/codes/hf_ascii.h"
#include "fst/layouts/codes/reg_mapping.h"
#include "fst/layouts/mul_hf_walk.h"

namespace {
int32_t trace_compression = 0;

// The decode-only form of a code with one reference held by the record; a
// code made here whose decode form is another object is released.
code_o *keep_for_decode(code_o *code, bool made_here) {
  if (code == nullptr) return nullptr;
  code_o *slim = code->shrinkForDecode != nullptr ? code->shrinkForDecode(code) : code;
  if (slim == nullptr) slim = code;
  if (slim != code && made_here) rm_code_o(code, 0);
  ++slim->ref_count;
  return slim;
}

// The code words of the states, written from position 0; the first bit of
// every state, then the total, go to `positions`.
template <class EachState>
bool encode_states(MUL_HF *mul, uint32_t n, EachState each_state, std::vector<uint32_t> &positions) {
  mul->bits = init_bit_vector(n + 1);
  if (mul->bits == nullptr) return false;
  positions.assign(n + 1, 0);
  uint32_t at = 0;
  for (uint32_t q = 0; q < n; ++q) {
    positions[q] = at;
    each_state(q, at);
  }
  positions[n] = at;
  cut_size_bv(mul->bits, at / 8 + 1);
  return true;
}

void write_positions_trace(const std::vector<uint32_t> &positions) {
  d_string *path = init_d_string(64);
  FILE *stream = nullptr;
  if (kx_tempfile(path, &stream, nullptr) == 0 && stream != nullptr) {
    fprintf(stderr, "Writes the state positions in the bit vector (file %s)\n", path->buffer);
    for (size_t q = 0; q + 1 < positions.size(); ++q)
      fprintf(stream, "%d %d\n", static_cast<int32_t>(q), static_cast<int32_t>(positions[q]));
    fclose(stream);
  }
  free_d_string(path);
}

void print_bits(const bit_vector *bv, uint32_t from, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k) fputc(bit_at_bv(bv, from + k) ? '1' : '0', stderr);
}

}  // namespace

void set_trace_at_l13_to_mul_hf_buff(int32_t on) { trace_compression = on; }

MUL_HF *init_mul_hf(uint32_t bands) {
  auto *mul = static_cast<MUL_HF *>(kx_alloc0(sizeof(MUL_HF)));
  if (mul == nullptr) return nullptr;
  mul->prop = init_props(bands);
  mul->nb_bands = bands;
  mul->label_codes = static_cast<code_o **>(kx_alloc0((bands + 1) * sizeof(code_o *)));
  mul->alphs = static_cast<ALPH_O **>(kx_alloc0((bands + 1) * sizeof(ALPH_O *)));
  mul->source_type = MUL_HF_FROM_FSO;
  return mul;
}

void free_mul_hf(MUL_HF *mul) {
  if (mul == nullptr) return;
  mul_hf_release_fast(mul);
  auto release = [&](code_o *c) {
    if (c != nullptr) rm_code_o(c, mul->owner_tag);
  };
  release(mul->stype_code);
  release(mul->offset_code);
  for (uint32_t b = 0; b < mul->nb_bands; ++b) {
    release(mul->label_codes[b]);
    if (mul->alphs[b] != nullptr) rm_alph_o(mul->alphs[b], mul->owner_tag);
  }
  kx_free(mul->label_codes);
  kx_free(mul->alphs);
  if (mul->positions != nullptr) free_reg_mapping(mul->positions);
  if (mul->owner_tag == -1) {  // relocated: the arrays lie in the image
    kx_free(mul->prop);
    if (mul->bits != nullptr) free_without_array_bit_vector(mul->bits);
  } else {
    if (mul->prop != nullptr) free_props(mul->prop);
    if (mul->bits != nullptr) free_bit_vector(mul->bits);
  }
  kx_free(mul);
}

void rm_mul_hf(MUL_HF *mul, int32_t tag) {
  if (mul == nullptr) return;
  if (mul->ref_count > 1) {
    if (tag == mul->owner_tag) --mul->ref_count;
    return;
  }
  free_mul_hf(mul);
}

MUL_HF *fso_to_mul_hf(FSOBJECT *fso) {
  if (plog) fputs("fso_to_mul_hf_buff(FSO)\n", stderr);
  if (!fso_has_extended(fso)) return nullptr;
  const uint32_t n = fso->spaceDim(fso), states = fso->nb_states;
  MUL_HF *mul = init_mul_hf(n);
  if (mul == nullptr) return nullptr;
  std::vector<code_o *> bands(n, nullptr);
  for (uint32_t b = 0; b < n; ++b) {
    ALPH_O *alph = fso->getAlph != nullptr ? fso->getAlph(fso, b) : nullptr;
    if (alph != nullptr && alph->kind == ALPH_KIND_CHAR) {
      hf_ascii *hf = make_hf_ascii_from_band_fso(fso, b);
      bands[b] = hf != nullptr ? hf_ascii_to_code_o(hf) : nullptr;
    } else {
      dl_tab *labels = init_dl_tab(fso->nb_transitions + 1);
      uint32_t count = build_label_array_fso(labels, fso, b);
      bands[b] = build_best_code_nb_code_o_level(labels->cells, count, 1);
      free_dl_tab(labels);
    }
    if (alph != nullptr && alph->kind != ALPH_KIND_CHAR && alph->kind != ALPH_KIND_INT) {
      mul->alphs[b] = alph;
      if (alph->owner_tag == 0) ++alph->ref_count;
    }
  }
  code_o *offsets = build_best_offset_code_o_fso(fso);
  code_o *stypes = build_best_stype_code_o_fso(fso);
  bool ok = offsets != nullptr && stypes != nullptr;
  for (code_o *c : bands) ok = ok && c != nullptr;
  std::vector<uint32_t> positions;
  if (ok) {
    fso_cursor cursor(fso);
    std::vector<uint32_t> labels(n);
    ok = encode_states(mul, states, [&](uint32_t q, uint32_t &at) {
      at += static_cast<uint32_t>(stypes->ul_encode_bv(stypes, mul->bits, at, fso->stateType(fso, q)));
      cursor.each(q, [&](void *c) {
        fso->labelsX(fso, labels.data(), c);
        for (uint32_t b = 0; b < n; ++b)
          at += static_cast<uint32_t>(bands[b]->ul_encode_bv(bands[b], mul->bits, at,
                                                             static_cast<int32_t>(labels[b])));
        at += static_cast<uint32_t>(offsets->l_encode_bv(
            offsets, mul->bits, at, static_cast<int32_t>(fso->arrStateX(fso, c) - q)));
        return false;
      });
    }, positions);
  }
  if (ok && trace_compression) write_positions_trace(positions);
  if (ok) mul->positions = build_from_utab_reg_mapping(positions.data(), states + 1);
  mul->stype_code = keep_for_decode(stypes, true);
  mul->offset_code = keep_for_decode(offsets, true);
  for (uint32_t b = 0; b < n; ++b) mul->label_codes[b] = keep_for_decode(bands[b], true);
  if (!ok || mul->positions == nullptr) {
    free_mul_hf(mul);
    return nullptr;
  }
  mul->nb_states = states;
  mul->nb_trans = fso->nb_transitions;
  mul->source_type = MUL_HF_FROM_FSO;
  cp_props(mul->prop, fso->props(fso));
  mul_hf_prepare(mul);
  mul_hf_index_labels(mul);
  return mul;
}

MUL_HF *at_l13_to_mul_hf(AT_L13 *aut) { return at_l13_to_mul_hf_buff(aut, nullptr, nullptr, nullptr); }

MUL_HF *at_l13_to_mul_hf_buff(AT_L13 *aut, hf_ascii *letters, code_o *offsets, code_o *stypes) {
  MUL_HF *mul = init_mul_hf(1);
  if (mul == nullptr) return nullptr;
  hf_ascii *hf = letters != nullptr ? cpy_for_decode_hf_ascii(letters) : make_hf_ascii_from_at_l13(aut);
  code_o *letter_code = hf != nullptr ? hf_ascii_to_code_o(hf) : nullptr;
  const bool own_offsets = offsets == nullptr, own_stypes = stypes == nullptr;
  if (own_offsets) offsets = build_best_offset_code_o_at_l13(aut);
  if (own_stypes) stypes = build_best_stype_code_o_at_l13(aut);
  const uint32_t states = aut->nb_states;
  std::vector<uint32_t> positions;
  bool ok = letter_code != nullptr && offsets != nullptr && stypes != nullptr;
  if (ok)
    ok = encode_states(mul, states, [&](uint32_t q, uint32_t &at) {
      const int32_t type = aut->state[q].type;
      uint32_t w = static_cast<uint32_t>(stypes->ul_encode_bv(stypes, mul->bits, at, type));
      if (trace_compression) {
        fprintf(stderr, "[%d,%d]:<type=", static_cast<int32_t>(q), type);
        print_bits(mul->bits, at, w);
        fputs(">", stderr);
      }
      at += w;
      for (uint32_t c = aut->state[q].first; c != 0; c = cell_at_l13_of(aut, c)->next) {
        uint32_t value = cell_at_l13_of(aut, c)->value, d = cel_d_13(value);
        int32_t letter = static_cast<int32_t>(value >> 24), offset = static_cast<int32_t>(d - q);
        uint32_t lw = static_cast<uint32_t>(letter_code->ul_encode_bv(letter_code, mul->bits, at, letter));
        uint32_t ow = static_cast<uint32_t>(offsets->l_encode_bv(offsets, mul->bits, at + lw, offset));
        if (trace_compression) {
          fprintf(stderr, "- %c -> %d,<- ", letter, static_cast<int32_t>(d));
          print_bits(mul->bits, at, lw);
          fputs(" -> ", stderr);
          print_bits(mul->bits, at + lw, ow);
          fputs(">,", stderr);
        }
        at += lw + ow;
      }
      if (trace_compression) fputs("\n", stderr);
    }, positions);
  if (ok && trace_compression) write_positions_trace(positions);
  if (ok) mul->positions = build_from_utab_reg_mapping(positions.data(), states + 1);
  mul->label_codes[0] = keep_for_decode(letter_code, true);
  mul->offset_code = keep_for_decode(offsets, own_offsets);
  mul->stype_code = keep_for_decode(stypes, own_stypes);
  if (!ok || mul->positions == nullptr) {
    free_mul_hf(mul);
    return nullptr;
  }
  mul->nb_states = states;
  mul->nb_trans = aut->nb_trans;
  mul->source_type = MUL_HF_FROM_AT_L13;
  cp_props(mul->prop, aut->prop);
  mul_hf_prepare(mul);
  mul_hf_index_labels(mul);
  return mul;
}

AT_L13 *unzip_mul_hf(MUL_HF *mul, int32_t *type) {
  if (plog) fputs("unzip(mulh,ptypefile)\n", stderr);
  if (mul->source_type != MUL_HF_FROM_AT_L13 || mul->nb_bands != 1) {
    codes_error("Unable to unzip the object");
    return nullptr;
  }
  *type = MUL_HF_FROM_AT_L13;
  AT_L13 *aut = init_at_l13(mul->nb_states);
  if (aut == nullptr) return nullptr;
  clear_at_l13(aut);
  FSOBJECT *fso = at_l13_to_fsobject(aut);
  mul_hf_walk walk(mul);
  bool ok = true;
  for (uint32_t q = 0; q < mul->nb_states && ok; ++q) {
    fso->addState(fso);
    fso->setStateType(fso, q, walk.type(q));
    for (bool more = walk.first(q); more && ok; more = walk.next()) {
      uint32_t label = walk.label(0);
      ok = label < 256;  // a letter of a damaged file may not be a byte
      if (ok) fso->addTrans(fso, q, &label, walk.destination());
    }
  }
  int32_t count = aut->ref_count;
  free_fso_surface(&fso);
  aut->ref_count = count > 0 ? count - 1 : 0;
  if (!ok) {
    codes_error("Unable to unzip the object");
    free_at_l13(aut);
    return nullptr;
  }
  return aut;
}

reg_mapping *get_state_pos_mapping_mul_hf(const MUL_HF *mul) { return mul->positions; }
int32_t assert_specific_mul_hf(const MUL_HF *) { return 1; }

void display_mul_hf(FILE *stream, const MUL_HF *mul, int32_t mode) {
  fputs(mul->nb_bands == 1 ? "AUTOMATON OF TYPE MUL_LH.\n\n" : "TRANSDUCER OF TYPE MUL_LH.\n\n", stream);
  if (mode <= 2) {
    fprintf(stream, "\nNUMBER OF STATES  : %d.\n", static_cast<int32_t>(mul->nb_states));
    fprintf(stream, "NUMBER OF TRANSITIONS : %d.\n", static_cast<int32_t>(mul->nb_trans));
  }
  if (mode > 1) return;
  fputs("---  STATES  -----------.\n", stream);
  fprintf(stream, "(%d : NOT TERMINAL; %d : TERMINAL)\n", 0, 5);
  mul_hf_walk walk(const_cast<MUL_HF *>(mul));
  for (uint32_t q = 0; q < mul->nb_states; ++q) {
    fprintf(stream, "[%d,%d]:", static_cast<int32_t>(q), walk.type(q));
    for (bool more = walk.first(q); more; more = walk.next()) {
      fputs("- ", stream);
      for (uint32_t b = 0; b < mul->nb_bands; ++b)
        fprintf(stream, b + 1 < mul->nb_bands ? "%c," : "%c ->", static_cast<int>(walk.label(b)));
      fprintf(stream, "%d,", static_cast<int32_t>(walk.destination()));
    }
    fputs("\n", stream);
  }
}

// ---------------------------------------------------------------- files

void write_mul_hf(FILE *stream, const MUL_HF *mul) {
  kx_write_int32_t(stream, FSO_TYPE_MUL_HF);
  kx_write_int32_t(stream, MUL_HF_VERSION);
  kx_write_int32_t(stream, static_cast<int32_t>(mul->nb_bands));
  write_props(stream, mul->prop);
  kx_write_int32_t(stream, 0);
  kx_write_int32_t(stream, static_cast<int32_t>(mul->nb_states));
  kx_write_int32_t(stream, static_cast<int32_t>(mul->nb_trans));
  write_bit_vector(stream, mul->bits);
  mul->stype_code->writeO(mul->stype_code, stream);
  for (uint32_t b = 0; b < mul->nb_bands; ++b) mul->label_codes[b]->writeO(mul->label_codes[b], stream);
  mul->offset_code->writeO(mul->offset_code, stream);
  write_reg_mapping(stream, mul->positions);
  kx_write_int32_t(stream, mul->source_type);
  for (uint32_t b = 0; b < mul->nb_bands; ++b) {
    if (mul->alphs[b] != nullptr) {
      kx_write_int32_t(stream, 1);
      write_alph_o(stream, mul->alphs[b]);
    } else {
      kx_write_int32_t(stream, static_cast<int32_t>(FSO_ABSENT));
    }
  }
}

namespace {
constexpr uint32_t MUL_HF_MAX_BANDS = 1024;

code_o *read_held_code(FILE *stream) {
  code_o *c = read_code_o(stream);
  if (c != nullptr) ++c->ref_count;
  return c;
}
}  // namespace

MUL_HF *read_mul_hf(FILE *stream) {
  codes_source in = codes_source::of(stream);
  if (in.i32() != FSO_TYPE_MUL_HF) {
    codes_error("Incorrect file type.");
    return nullptr;
  }
  if (in.i32() != MUL_HF_VERSION) {
    codes_error("Unknown version.");
    return nullptr;
  }
  const int32_t bands = in.i32();
  if (!in.ok || bands < 1 || static_cast<uint32_t>(bands) > MUL_HF_MAX_BANDS) {
    codes_error("Bad MUL_HF in file.");
    return nullptr;
  }
  MUL_HF *mul = init_mul_hf(static_cast<uint32_t>(bands));
  if (mul == nullptr) return nullptr;
  bool ok = true;
  if (props *p = read_props(stream); p != nullptr) {
    free_props(mul->prop);
    mul->prop = p;
  } else {
    ok = false;
  }
  if (ok) {
    in.i32();
    mul->nb_states = static_cast<uint32_t>(in.i32());
    mul->nb_trans = static_cast<uint32_t>(in.i32());
    ok = in.ok && mul->nb_states < 0x7FFFFFFFu && mul->nb_trans < 0x7FFFFFFFu;
  }
  if (ok) ok = (mul->bits = read_bit_vector(stream)) != nullptr;
  if (ok) ok = (mul->stype_code = read_held_code(stream)) != nullptr;
  for (uint32_t b = 0; ok && b < mul->nb_bands; ++b)
    ok = (mul->label_codes[b] = read_held_code(stream)) != nullptr;
  if (ok) ok = (mul->offset_code = read_held_code(stream)) != nullptr;
  if (ok) ok = (mul->positions = read_reg_mapping(stream)) != nullptr;
  if (ok) {
    mul->source_type = in.i32();
    ok = in.ok && (mul->source_type == MUL_HF_FROM_AT_L13 || mul->source_type == MUL_HF_FROM_FSO);
  }
  for (uint32_t b = 0; ok && b < mul->nb_bands; ++b) {
    int32_t marker = in.i32();
    if (!in.ok) ok = false;
    else if (marker == 1) {
      mul->alphs[b] = read_alph_o(stream);
      if (mul->alphs[b] == nullptr) ok = false;
      else ++mul->alphs[b]->ref_count;
    } else if (marker != static_cast<int32_t>(FSO_ABSENT)) {
      ok = false;
    }
  }
  if (ok) {
    mul_hf_prepare(mul);
    ok = mul_hf_walk::check(mul);
    if (ok) mul_hf_index_labels(mul);
  }
  if (!ok) {
    codes_error("Bad MUL_HF in file.");
    free_mul_hf(mul);
    return nullptr;
  }
  return mul;
}
