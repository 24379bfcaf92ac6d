#include "categories/mcatrules/matchpos.h"

#include <cstdlib>
#include <cstring>

#include "categories/mcatrules/field_manager.h"
#include "categories/mcatrules/mcat_context.h"
#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcat_result.h"
#include "categories/mcatrules/mcatrules.h"
#include "categories/mcatrules/term_match.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hash_long.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

mcat_concept_info *init_mcat_concept_info(hash_string *name_hash, int32_t first_number) {
  auto *info = static_cast<mcat_concept_info *>(kx_alloc0(sizeof(mcat_concept_info)));
  if (!info) return nullptr;
  info->next_number = first_number;
  info->numbers = init_dl_tab(100);
  info->names = init_d_strings(100);
  info->name_hash = name_hash;
  if (!info->numbers || !info->names) {
    rm_mcat_concept_info(info, 0);
    return nullptr;
  }
  return info;
}

void rm_mcat_concept_info(mcat_concept_info *info, int32_t tag) {
  if (!info || info->owner != static_cast<uint32_t>(tag)) return;
  if (info->ref_count >= 2) {
    --info->ref_count;
    return;
  }
  if (info->numbers) free_dl_tab(info->numbers);
  if (info->names) rm_d_strings(info->names, 0);
  kx_free(info);
}

void clear_mcat_concept_info(mcat_concept_info *info) { info->count = 0; }

uint32_t matchpos_mcatrules_old(mcat_result *result, const char *text, const mcatrules *rules,
                                mcatrules_context *context, mcat_engine *engine) {
  clear_hash_long(result->seen);
  activate_related_rules_mcatrules_context(context, rules);
  const mcat_field_manager *fm = rules->field_manager;
  const uint32_t fields = fm ? fm->field_count : 0;
  mcat_matcher *matcher = nullptr;
  for (uint32_t f = 0; f < fields && !matcher; ++f)
    if (static_cast<int32_t>(f) != fm->macro_field_id)
      matcher = get_matcher_mcatrules(rules, static_cast<int32_t>(f));
  if (!matcher) return 0;

  dl_tab *words = init_dl_tab(16), *offsets = init_dl_tab(16);
  d_string *strings = init_d_string(64);
  uint32_t last_word = 0;
  int32_t counted = 0;
  uint32_t entries = 0;
  if (words && offsets && strings) {
    const int32_t m = match_string_mcat_matcher(words, offsets, strings, &last_word, text, nullptr,
                                                1, 1, 0, matcher, engine, nullptr, 0, context,
                                                nullptr, &counted, nullptr, 0);
    result->match_count = 0;
    uint64_t at = 0;
    for (int32_t i = 0; i < m && at < strings->length; ++i) {
      const char *s = strings->buffer + at;
      at += std::strlen(s) + 1;
      const long set = std::atol(s);
      if (set < 0 || static_cast<uint64_t>(set) >= rules->action_set_count) continue;
      // A set's terms run to the end-of-list mark.
      const int32_t from = rules->action_set_starts[set];
      for (int32_t p = from; p >= 0 && static_cast<uint32_t>(p) < rules->action_pool_size &&
                             rules->action_pool[p] != KX_END_OF_LIST;
           ++p) {
        const int32_t t = rules->action_pool[p];
        if (t < 0 || static_cast<uint32_t>(t) >= rules->term_count) continue;
        const int32_t r = rules->term_rules[t];
        if (rules->term_enabled[t] != 1 || !is_rule_active_mcatrules_context(r, context)) continue;
        if (add_rule_entry_mcat_result(result, r, offsets->cells[2 * i],
                                       offsets->cells[2 * i + 1]))
          ++entries;
        break;
      }
    }
  }
  if (words) free_dl_tab(words);
  if (offsets) free_dl_tab(offsets);
  if (strings) free_d_string(strings);
  return entries;
}
