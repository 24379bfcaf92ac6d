// The builder record, its token types and symbol ids, and the interning of
// actions and output strings.
#include "grammar/tlex/tlex_builder.h"

#include <cstring>

#include "foundation/binio.h"
#include "foundation/d_strings.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/lset.h"
#include "foundation/tables.h"
#include "fst/alp_dic_d143.h"
#include "fst/alph_o.h"

tlex_builder *init_tlex_builder() {
  auto *b = static_cast<tlex_builder *>(kx_alloc0(sizeof(tlex_builder)));
  if (b == nullptr) return nullptr;
  b->ref_count = 1;
  b->ignore_label = KX_ABSENT;
  alp_dic_d143 *dic = init_alp_dic_d143(10);
  b->alph = dic != nullptr ? alp_dic_d143_to_alph_o(dic) : nullptr;
  if (b->alph != nullptr) add_count_alph_o(b->alph);
  b->symbol_ids = init_dl_tab(100);
  b->actions = init_lset(100, 100);
  b->action_next = init_dl_tab(100);
  b->action_type = init_dl_tab(100);
  b->action_output = init_dl_tab(100);
  b->output_ids = init_hash_string(367, 0);
  b->outputs = init_d_strings(100);
  b->states = init_dp_tab(10);
  if (b->alph == nullptr || b->symbol_ids == nullptr || b->actions == nullptr ||
      b->action_next == nullptr || b->action_type == nullptr || b->action_output == nullptr ||
      b->output_ids == nullptr || b->outputs == nullptr || b->states == nullptr) {
    if (b->alph == nullptr && dic != nullptr) rm_alp_dic_d143(dic, dic->owner_tag);
    rm_tlex_builder(b, 0);
    return nullptr;
  }
  inAddString_alph_o(b->alph, "__DEFAULT");
  b->text_label = static_cast<int32_t>(inAddString_alph_o(b->alph, "__text"));
  add_elt_hash_string(b->output_ids, "NO_OUTPUT", 0);
  set_at_d_strings(b->outputs, 0, "");
  b->nb_outputs = 1;
  return b;
}

void rm_tlex_builder(tlex_builder *b, int32_t owner) {
  if (b == nullptr || b->owner_tag != owner) return;
  if (b->ref_count > 1) {
    --b->ref_count;
    return;
  }
  if (b->actions != nullptr) rm_lset(b->actions, b->actions->owner);
  free_dl_tab(b->action_next);
  free_dl_tab(b->action_type);
  free_dl_tab(b->action_output);
  if (b->output_ids != nullptr) free_hash_string(b->output_ids);
  if (b->outputs != nullptr) rm_d_strings(b->outputs, 0);
  for (uint32_t i = 0; i < b->nb_states; ++i) {
    auto *state = static_cast<tlex_builder_state *>(get_at_dp_tab(b->states, i));
    if (state != nullptr) rm_tlex_builder_state(state, state->owner_tag);
  }
  free_dp_tab(b->states);
  free_dl_tab(b->symbol_ids);
  if (b->alph != nullptr) rm_alph_o(b->alph, b->alph->owner_tag);
  kx_free(b);
}

uint32_t get_token_type_tlex_builder(tlex_builder *b, const char *name) {
  if (PUP_FAILED(b != NULL) || PUP_FAILED(name != NULL)) return KX_ABSENT;
  uint32_t label = inAddString_alph_o(b->alph, name);
  if (label != FSO_ABSENT && std::strcmp(name, "__ignore") == 0)
    b->ignore_label = static_cast<int32_t>(label);
  return label;
}

void set_symbol_id_tlex_builder(tlex_builder *b, const char *name, int32_t id) {
  uint32_t label = get_token_type_tlex_builder(b, name);
  if (label == FSO_ABSENT) return;
  b->symbol_ids_given = 1;
  set_at_dl_tab(b->symbol_ids, label, id);
  if (std::strcmp(name, "__text") == 0) b->text_label = static_cast<int32_t>(label);
}

uint32_t get_state_type_tlex_builder(tlex_builder *b, uint32_t next_state, uint32_t type_label,
                                     const char *output) {
  if (PUP_FAILED(b != NULL)) return KX_ABSENT;
  uint32_t output_id = 0;
  if (output != nullptr && output[0] != '\0') {
    output_id = get_info_hash_string(output, b->output_ids);
    if (output_id == FSO_ABSENT) {
      output_id = b->nb_outputs;
      if (!set_at_d_strings(b->outputs, output_id, output)) return KX_ABSENT;
      add_elt_hash_string(b->output_ids, output, output_id);
      ++b->nb_outputs;
    }
  }
  const int32_t triple[4] = {static_cast<int32_t>(next_state), static_cast<int32_t>(type_label),
                             static_cast<int32_t>(output_id), KX_END_OF_LIST};
  uint32_t id = in_add_lset(b->actions, triple);
  if (id == FSO_ABSENT) return KX_ABSENT;
  uint32_t action = id + 1;
  if (set_at_dl_tab(b->action_next, action, triple[0]) == nullptr ||
      set_at_dl_tab(b->action_type, action, triple[1]) == nullptr ||
      set_at_dl_tab(b->action_output, action, triple[2]) == nullptr)
    return KX_ABSENT;
  return action;
}
