// AT_DIR_13: creation, release and the lookups.
#include "fst/layouts/at_dir_13.h"

#include <cstring>

#include "foundation/hooks.h"
#include "fst/labels.h"
#include "fst/layouts/dir_table.h"
#include "fst/props.h"

AT_DIR_13 *init_at_dir_13() {
  auto *dir = static_cast<AT_DIR_13 *>(kx_alloc0(sizeof(AT_DIR_13)));
  if (dir == nullptr) return nullptr;
  dir->prop = init_props(1);
  if (dir->prop == nullptr) {
    kx_free(dir);
    return nullptr;
  }
  return dir;
}

void rm_at_dir_13(AT_DIR_13 *dir, int32_t tag) {
  if (dir == nullptr) return;
  if (dir->ref_count > 1) {
    if (tag == dir->owner_tag) --dir->ref_count;
    return;
  }
  if (dir->owner_tag == -1) {
    // The tables lie in the image; only the copied heads are ours.
    if (dir->region == nullptr) {
      rm_client_shmem_props(dir->prop);
      kx_free(dir);
    }
    return;
  }
  free_props(dir->prop);
  kx_free(dir->check);
  kx_free(dir->wide);
  kx_free(dir->narrow);
  kx_free(dir);
}

uint32_t isin_from_state_at_dir_13(const char *string, uint32_t state, const AT_DIR_13 *dir) {
  if (dir->length == 0) return FSO_ABSENT;
  uint32_t s = state;
  for (const auto *p = reinterpret_cast<const unsigned char *>(string); *p != 0; ++p) {
    s = dir_step(dir, s, *p);
    if (s == FSO_ABSENT) return FSO_ABSENT;
  }
  return dir_final_value(dir, s);
}

uint32_t isin_at_dir_13(const char *string, const AT_DIR_13 *dir) {
  return isin_from_state_at_dir_13(string, 0, dir);
}

uint32_t longest_prefixe_at_dir_13(uint32_t *length, const char *string, const AT_DIR_13 *dir) {
  uint32_t result = FSO_ABSENT;
  *length = 0;
  if (dir->length == 0) return result;
  uint32_t s = 0;
  uint32_t count = 0;
  for (const auto *p = reinterpret_cast<const unsigned char *>(string); *p != 0; ++p) {
    if (dir_is_final(dir, s)) {
      result = dir_value_at(dir, s + dir->final_mark);
      *length = count;
    }
    s = dir_step(dir, s, *p);
    if (s == FSO_ABSENT) break;
    ++count;
  }
  return result;
}

uint32_t longest_suffixe_at_dir_13(uint32_t *length, const char *string, const AT_DIR_13 *dir) {
  uint32_t result = FSO_ABSENT;
  *length = 0;
  if (dir->length == 0) return result;
  const auto *bytes = reinterpret_cast<const unsigned char *>(string);
  size_t n = strlen(string);
  uint32_t s = 0;
  uint32_t count = 0;
  bool consumed = true;
  for (size_t i = n; i-- > 0;) {
    if (dir_is_final(dir, s)) {
      result = dir_value_at(dir, s + dir->final_mark);
      *length = count;
    }
    s = dir_step(dir, s, bytes[i]);
    if (s == FSO_ABSENT) {
      consumed = false;
      break;
    }
    ++count;
  }
  if (consumed && dir_is_final(dir, s)) {
    result = dir_value_at(dir, s + dir->final_mark);
    *length = count;
  }
  return result;
}
