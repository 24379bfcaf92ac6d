// Arbitrary UCS-2 text through the Chinese walks and segmentations over a
// small dictionary, the Korean tokenizer in both modes, and the jamo code.
#include <cstdint>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/utoken.h"
#include "fst/fsobject.h"
#include "fst/layouts/at_l44.h"
#include "fst_fuzz_support.h"
#include "segment/c_mdic.h"
#include "segment/c_mdic_graph.h"
#include "segment/cmdic_tokenizer.h"
#include "segment/jamo.h"
#include "segment/spcmdic_tokenizer.h"
#include "segment/k_mdic.h"
#include "segment/spkmdic_tokenizer.h"
#include "fst/alp_dic_d143.h"
#include "fst/alph_o.h"
#include "fst/layouts/at_l44_fso.h"

namespace {

c_mdic *small_dictionary() {
  FSOBJECT *fso = new_graph_c_mdic();
  auto *aut = static_cast<AT_L44 *>(fso->fso_object);
  add_state_at_l44(aut);
  static const uint16_t words[][4] = {{0x4E00, 0}, {0x4E00, 0x4E01, 0}, {0x4E01, 0x4E02, 0x4E03, 0}, {0x4E02, 0}};
  int type = 2;
  for (const auto &w : words) add_ustr_at_l44(aut, 0, w, type++);
  // A word whose type names no information string.
  static const uint16_t odd[] = {0x4E09, 0};
  add_ustr_at_l44(aut, 0, odd, 50);
  fso->nb_states = aut->nb_states;
  fso->nb_transitions = aut->nb_trans;
  static const uint16_t info[] = {'1', 'a', ',', '2', 'b', 0};
  const uint16_t *infos[] = {info, info, info, info};
  return build_c_mdic(fso, infos, 4);
}

FSOBJECT *units_automaton(const std::vector<std::vector<uint16_t>> &words) {
  FSOBJECT *fso = new_graph_c_mdic();
  auto *aut = static_cast<AT_L44 *>(fso->fso_object);
  add_state_at_l44(aut);
  for (auto w : words) {
    w.push_back(0);
    add_ustr_at_l44(aut, 0, w.data(), 5);
  }
  fso->nb_states = aut->nb_states;
  fso->nb_transitions = aut->nb_trans;
  return fso;
}

// Nouns and particles over a looping pattern (N+ J?), so that long Hangul
// runs meet the search bound.
u_tokenizer_o *korean_tokenizer() {
  ALPH_O *alph = alp_dic_d143_to_alph_o(init_alp_dic_d143(10));
  AT_L44 *aut = init_at_l44(8);
  set_alph_o_at_l44(aut, alph);
  add_state_at_l44(aut);
  add_path_string_at_l44(aut, 0, "N J", ' ', 5);
  FSOBJECT *pattern = at_l44_to_fsobject(aut);
  uint32_t n = inString_alph_o(alph, "N", nullptr);
  pattern->setStateType(pattern, 1, 5);
  pattern->addTrans(pattern, 1, &n, 1);
  FSOBJECT *dics[] = {units_automaton({{0xAC00}, {0xAC00, 0xAC00}, {0xD559, 0xAD50}}),
                      units_automaton({{0xB294}, {0xAC00}})};
  const char *names[] = {"N", "J"};
  k_mdic *dic = build_k_mdic(2, dics, names, pattern);
  u_tokenizer_o *tk = spkmdic_to_u_tokenizer_o(dic);
  dic->refcount = 1;
  return tk;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fst_fuzz::quiet_hooks();
  static c_mdic *dic = small_dictionary();
  static u_tokenizer_o *sp = [] {
    u_tokenizer_o *tk = spcmdic_to_u_tokenizer_o(dic);
    return tk;
  }();
  std::vector<uint16_t> text;
  for (size_t i = 0; i + 1 < size; i += 2) {
    uint16_t unit = static_cast<uint16_t>(data[i] | (data[i + 1] << 8));
    if (unit == 0) break;
    text.push_back(unit);
  }
  text.push_back(0);
  dl_tab *bounds = init_dl_tab(4), *codes = init_dl_tab(4);
  segment_buff_c_mdic(bounds, codes, text.data(), dic, nullptr);
  c_segment_ustring(bounds, text.data(), dic);
  // One token per tokenizer for the whole run, as a caller keeps it.
  static utoken *token = get_token_u_tokenizer_o(sp);
  for (utoken *t = first_token_u_tokenizer_o(sp, token, text.data()); t != nullptr;
       t = next_token_u_tokenizer_o(sp, token, text.data())) {
  }
  static u_tokenizer_o *kr = korean_tokenizer();
  set_korean_fine_grain_u_tokenizer_o(kr, size > 0 ? data[0] & 1 : 0);
  static utoken *ktoken = get_token_u_tokenizer_o(kr);
  for (utoken *t = first_token_u_tokenizer_o(kr, ktoken, text.data()); t != nullptr;
       t = next_token_u_tokenizer_o(kr, ktoken, text.data())) {
  }
  utoken *plain = init_utoken();
  for (utoken *t = first_token_c_mdic(plain, dic, text.data()); t != nullptr;
       t = next_token_c_mdic(plain, dic, text.data())) {
  }
  rm_utoken(plain, 0);
  d_ustring *sentence = init_d_ustring(8);
  first_sentense_chinese(sentence, text.data());
  uint8_t *forward = nullptr;
  uint16_t *reverse = nullptr;
  create_jamo_to_byte_map(&forward, &reverse);
  d_ustring *jamo = init_d_ustring(8), *back = init_d_ustring(8);
  d_string *coded = init_d_string(8);
  decompose_str_korean(jamo, text.data());
  compose_str_korean(back, jamo->units);
  simplify_onebyte_korean(coded, jamo->units, forward);
  convert_byte2korean(back, coded->buffer, reverse);
  kx_free(forward);
  kx_free(reverse);
  free_d_ustring(jamo);
  free_d_ustring(back);
  free_d_string(coded);
  free_d_ustring(sentence);
  free_dl_tab(bounds);
  free_dl_tab(codes);
  return 0;
}
