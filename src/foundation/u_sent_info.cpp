#include "foundation/u_sent_info.h"

#include "foundation/hooks.h"
#include "foundation/tables.h"

u_sent_info *init_u_sent_info() {
  u_sent_info *r = static_cast<u_sent_info *>(kx_alloc0(sizeof(u_sent_info)));
  if (r == nullptr) return nullptr;
  r->starts = init_dl_tab(100);
  r->ends = init_dl_tab(100);
  if (r->starts == nullptr || r->ends == nullptr) {
    free_dl_tab(r->starts);
    free_dl_tab(r->ends);
    kx_free(r);
    return nullptr;
  }
  return r;
}

void clear_u_sent_info(u_sent_info *r) {
  if (r != nullptr) r->count = 0;
}

void rm_u_sent_info(u_sent_info *r, int32_t) {
  if (r == nullptr) return;
  free_dl_tab(r->starts);
  free_dl_tab(r->ends);
  kx_free(r);
}

int add_word_u_sent_info(u_sent_info *r, int32_t start, int32_t end) {
  if (PUP_FAILED(r != NULL) || PUP_FAILED(r->count >= 0)) return 0;
  uint32_t at = static_cast<uint32_t>(r->count);
  if (set_at_dl_tab(r->starts, at, start) == nullptr) return 0;
  if (set_at_dl_tab(r->ends, at, end) == nullptr) return 0;
  ++r->count;
  return 1;
}
