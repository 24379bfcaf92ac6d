#include "tokenize/u_classifier.h"

#include <cstdlib>

#include "encodings/unicode/utf8_conv.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/hooks.h"
#include "tokenize/classifier.h"

namespace {

u_classifier *around(classifier *cl) {
  if (cl == nullptr) return nullptr;
  u_classifier *front = init_u_classifier();
  if (front == nullptr) {
    rm_classifier(cl, 0);
    return nullptr;
  }
  front->cl = cl;
  return front;
}

// The UTF-8 key and answer of a look-up, kept per thread: segmenters look
// up a weight for nearly every candidate word, and a warm walk should not
// allocate for each.
struct lookup_scratch {
  d_string *key = init_d_string(100);
  d_string *info = init_d_string(100);
  ~lookup_scratch() {
    free_d_string(key);
    free_d_string(info);
  }
};

lookup_scratch &scratch() {
  thread_local lookup_scratch s;
  return s;
}

// The key's information as UTF-8 into the thread's scratch; false when absent.
bool look_up(const uint16_t *key, const u_classifier *front) {
  if (front == nullptr || front->cl == nullptr || key == nullptr) return false;
  lookup_scratch &s = scratch();
  ucs2_to_utf8_d_string(s.key, key);
  return lookup_string_entry_classifier(s.info, get_buff_d_string(s.key), 0, front->cl, nullptr) != 0;
}

}  // namespace

u_classifier *init_u_classifier() {
  auto *front = static_cast<u_classifier *>(kx_alloc0(sizeof(u_classifier)));
  if (front != nullptr) front->ref_count = 1;
  return front;
}

u_classifier *load_u_classifier(const char *path) { return around(load_classifier(path)); }
u_classifier *read_u_classifier(FILE *stream) { return around(read_classifier(stream)); }

void write_u_classifier(FILE *stream, const u_classifier *front) {
  if (PUP_FAILED(front != NULL) || PUP_FAILED(front->cl != NULL)) return;
  write_classifier(stream, front->cl);
}

void rm_u_classifier(u_classifier *front, int32_t tag) {
  if (front == nullptr || tag != front->owner_tag) return;
  if (front->ref_count > 1) {
    --front->ref_count;
    return;
  }
  rm_classifier(front->cl, tag);
  kx_free(front);
}

int32_t lookup_string_entry_u_classifier(d_ustring *out, const uint16_t *key, int32_t,
                                         const u_classifier *front) {
  const bool found = look_up(key, front);
  if (found) utf8_to_ucs2_d_ustring(out, get_buff_d_string(scratch().info));
  return found ? 1 : 0;
}

int32_t lookup_num_entry_u_classifier(const uint16_t *key, int32_t, const u_classifier *front) {
  return look_up(key, front) ? static_cast<int32_t>(atol(get_buff_d_string(scratch().info))) : 100000000;
}
