// TR_D143: creation, release and transduction.
#include "fst/layouts/tr_d143.h"

#include "foundation/hooks.h"
#include "fst/labels.h"
#include "fst/layouts/dir_table.h"
#include "fst/props.h"

TR_D143 *init_tr_d143() {
  auto *tr = static_cast<TR_D143 *>(kx_alloc0(sizeof(TR_D143)));
  if (tr == nullptr) return nullptr;
  tr->prop = init_props(2);
  if (tr->prop == nullptr) {
    kx_free(tr);
    return nullptr;
  }
  return tr;
}

void rm_tr_d143(TR_D143 *tr, int32_t tag) {
  if (tr == nullptr) return;
  if (tr->owner_tag == -1 && tr->ref_count <= 1) {
    // A relocated object: its tables lie in the image; only the copied heads
    // (unless taken from a region) are ours to free.
    if (tr->region == nullptr) {
      rm_client_shmem_props(tr->prop);
      kx_free(tr);
    }
    return;
  }
  if (tag != tr->owner_tag) return;
  if (tr->ref_count > 1) {
    --tr->ref_count;
    return;
  }
  free_props(tr->prop);
  kx_free(tr->check);
  kx_free(tr->outputs);
  kx_free(tr->wide);
  kx_free(tr->narrow);
  kx_free(tr);
}

uint32_t app_trans_tr_d143(uint32_t *value, const char *string, const TR_D143 *tr) {
  if (tr->length == 0) return FSO_ABSENT;
  uint32_t s = 0, sum = 0;
  for (const auto *p = reinterpret_cast<const unsigned char *>(string); *p != 0; ++p) {
    const uint32_t c = *p;
    if (c == tr->empty_mark || c == tr->final_mark || tr->check[s + c] != c) return FSO_ABSENT;
    sum += static_cast<uint32_t>(tr->outputs[s + c]);
    s = dir_value_at(tr, s + c);
  }
  if (!dir_is_final(tr, s)) return FSO_ABSENT;
  *value = dir_value_at(tr, s + tr->final_mark);
  return sum;
}
