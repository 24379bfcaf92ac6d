// Dispatch of the kind-dispatching dictionary on the kind code of its head.
// Kinds: 1 Arabic, 2 Korean, 3 second Korean, any other code the default.
#include "morphology/mdic_o.h"

#include <cstdio>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "morphology/mdic.h"
#include "morphology/mdic_arabic.h"
#include "morphology/mdic_def.h"
#include "morphology/mdic_korean.h"
#include "morphology/mdic_kr.h"

namespace {

bool is_default_kind(int32_t kind) { return kind < 1 || kind > 3; }

korean_mdic *as_korean(const mdic_o *o) {
  return reinterpret_cast<korean_mdic *>(const_cast<mdic_o *>(o));
}

arabic_mdic *as_arabic(const mdic_o *o) {
  return reinterpret_cast<arabic_mdic *>(const_cast<mdic_o *>(o));
}

def_mdic *as_default(const mdic_o *o) {
  return reinterpret_cast<def_mdic *>(const_cast<mdic_o *>(o));
}

}  // namespace

mdic_o *fread_mdic_o(FILE *stream) {
  unsigned char b[4];
  if (std::fread(b, 1, 4, stream) != 4) {
    kx_exception(KX_LEVEL_ERROR, "Bad def_mdic in file.");
    return nullptr;
  }
  const int32_t kind = static_cast<int32_t>(kx_get_le32(b));
  if (kind == 1) return reinterpret_cast<mdic_o *>(fread_arabic_mdic(stream));
  if (kind == 2) return reinterpret_cast<mdic_o *>(fread_korean_mdic(stream));
  if (kind == 3) return reinterpret_cast<mdic_o *>(fread_kr_mdic(stream));
  def_mdic *o = fread_def_mdic(stream);
  if (o == nullptr) return nullptr;
  o->kind = kind;  // an unknown code is kept and reads as the default kind
  return reinterpret_cast<mdic_o *>(o);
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
  if (object->kind == 1) return fwrite_arabic_mdic(as_arabic(object), stream);
  if (object->kind == 2) return fwrite_korean_mdic(as_korean(object), stream);
  return fwrite_def_mdic(as_default(object), stream);
}

void free_mdic_o(mdic_o *object) {
  if (object == nullptr) return;
  if (object->kind == 1) free_arabic_mdic(as_arabic(object));
  else if (object->kind == 2) free_korean_mdic(as_korean(object));
  else free_def_mdic(as_default(object));  // the default and the second Korean kinds
}

int32_t get_roots_mdic_o(d_strings *roots, d_strings *infos, const char *word,
                         const mdic_o *object) {
  if (object == nullptr) return 0;
  if (object->kind == 1) return get_roots_arabic_mdic(roots, infos, word, as_arabic(object));
  if (object->kind == 2) return get_roots_korean_mdic(roots, infos, word, as_korean(object));
  if (object->kind == 3) return get_roots_kr_mdic(roots, infos, word, as_default(object));
  return get_roots_def_mdic(roots, infos, word, as_default(object));
}

int32_t lookup_text_mdic_o(d_string *out, const char *word, const mdic_o *object) {
  d_strings *roots = init_d_strings(10);
  d_strings *infos = init_d_strings(10);
  const int32_t n = get_roots_mdic_o(roots, infos, word, object);
  clear_d_string(out);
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

mdic *wrap_mdic_o(mdic_o *object, int32_t mode) {
  if (object == nullptr) return nullptr;
  mdic *md = init_mdic();
  if (md == nullptr) return nullptr;
  md->mdic_o_mode = mode;
  md->mdic_o = object;
  ++object->extra_holders;
  return md;
}

mdic *init_mdic_mdic_o(mdic_o *object) {
  if (object == nullptr || is_default_kind(object->kind)) {
    kx_exception(KX_LEVEL_ERROR, "Invalid object type");
    return nullptr;
  }
  return wrap_mdic_o(object, object->kind);
}

mdic *build_from_mdic_o_mdic(const char *path) {
  mdic_o *o = load_mdic_o(path);
  if (o == nullptr) return nullptr;
  if (is_default_kind(o->kind)) {
    // No mode value names the default kind here: a record without an
    // automaton must not pass for a plain dictionary.
    kx_exception(KX_LEVEL_ERROR, "Invalid object type");
    free_mdic_o(o);
    return nullptr;
  }
  mdic *md = init_mdic();
  if (md == nullptr) {
    free_mdic_o(o);
    return nullptr;
  }
  md->mdic_o_mode = o->kind == 1 ? 1 : 2;
  md->mdic_o = o;
  return md;
}
