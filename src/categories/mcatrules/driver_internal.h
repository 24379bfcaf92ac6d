// What the document driver and segment matching share.
#pragma once

#include <cstdint>

#include "categories/mcatrules/mcatrules.h"
#include "foundation/binio.h"

// The terms of action set `set`, in pool order, each handed to fn; nothing
// for a set the rule set does not hold.
template <typename Fn>
void for_each_set_term(const mcatrules *rules, int64_t set, Fn fn) {
  if (set < 0 || static_cast<uint64_t>(set) >= rules->action_set_count || !rules->action_set_starts)
    return;
  for (int64_t p = rules->action_set_starts[set];
       p >= 0 && static_cast<uint64_t>(p) < rules->action_pool_size &&
       rules->action_pool[p] != KX_END_OF_LIST;
       ++p)
    fn(rules->action_pool[p]);
}
