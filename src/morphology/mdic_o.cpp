// Dispatch of the kind-dispatching dictionary. No kind body is built into
// this version: files that carry one are refused with a clear message, so
// that a dictionary wrapping one is never half read.
#include "morphology/mdic_o.h"

#include <cstdio>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"

mdic_o *fread_mdic_o(FILE *stream) {
  unsigned char b[4];
  int32_t kind = -1;
  if (std::fread(b, 1, 4, stream) == 4) kind = static_cast<int32_t>(kx_get_le32(b));
  char text[64];
  std::snprintf(text, sizeof text, "Unknown dictionary kind (%d)\n", kind);
  kx_exception(KX_LEVEL_ERROR, text);
  return nullptr;
}

mdic_o *load_mdic_o(const char *path) {
  FILE *f = std::fopen(path, "rb");
  if (f == nullptr) return nullptr;
  mdic_o *o = fread_mdic_o(f);
  std::fclose(f);
  return o;
}

int32_t fwrite_mdic_o(const mdic_o *object, FILE *stream) {
  if (object == nullptr) return 0;
  kx_write_int32_t(stream, object->kind);
  return 1;
}

void free_mdic_o(mdic_o *object) {
  if (object == nullptr) return;
  if (object->extra_holders > 0) {
    --object->extra_holders;
    return;
  }
  kx_free(object);
}

int32_t get_roots_mdic_o(d_strings *, d_strings *, const char *, const mdic_o *) { return 0; }

int32_t lookup_text_mdic_o(d_string *out, const char *word, const mdic_o *object) {
  d_strings *roots = init_d_strings(10);
  d_strings *infos = init_d_strings(10);
  clear_d_string(out);
  int32_t n = get_roots_mdic_o(roots, infos, word, object);
  for (int32_t i = 0; i < n; ++i) {
    if (i > 0) d_string_add_char(out, ',');
    strcat_d_string(out, get_at_d_strings(nullptr, roots, static_cast<uint32_t>(i)));
    d_string_add_char(out, ':');
    strcat_d_string(out, get_at_d_strings(nullptr, infos, static_cast<uint32_t>(i)));
  }
  rm_d_strings(roots, 0);
  rm_d_strings(infos, 0);
  return n;
}
