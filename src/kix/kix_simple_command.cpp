#include "kix/kix_simple_command.h"

#include "foundation/at_val.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"

kix_simple_command *init_kix_simple_command() {
  auto *c = static_cast<kix_simple_command *>(kx_alloc0(sizeof(kix_simple_command)));
  if (c == nullptr) return nullptr;
  c->options = init_at_val();
  c->strings = init_d_strings(100);
  c->numbers = init_dl_tab(100);
  c->strings2 = init_d_strings(100);
  if (c->options == nullptr || c->strings == nullptr || c->numbers == nullptr ||
      c->strings2 == nullptr) {
    rm_kix_simple_command(c, 0);
    return nullptr;
  }
  return c;
}

void rm_kix_simple_command(kix_simple_command *c, int32_t) {
  if (c == nullptr) return;
  // The members were made here and carry their own tag: releasing them
  // with it frees them whatever tag the caller holds the record under.
  if (c->options != nullptr) rm_at_val(c->options, c->options->owner);
  if (c->strings != nullptr) rm_d_strings(c->strings, c->strings->owner);
  free_dl_tab(c->numbers);
  if (c->strings2 != nullptr) rm_d_strings(c->strings2, c->strings2->owner);
  kx_free(c);
}
