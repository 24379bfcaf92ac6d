#include "quvhost/tkeaa.h"

#include <cstring>
#include <string>

#include "quvhost/session.h"
#include "quvhost/tkbplus.h"

// An array is a string-keyed tree without duplicates: the tree already has
// the hashed lookup, the pool accounting and the step's lifetime, so the
// extension only adds the text conventions (values with their NUL) and its
// own handles, which are checked before any use.

struct quv_tkeaa_ext {
  quv_tkb_ext *trees = nullptr;
};

struct quv_tkeaa {
  quv_tkb_tree *tree = nullptr;
  bool step_owned = false;
};

namespace quvhost {

namespace {

TkeaaStore *store() {
  Session *s = current_session_or_null();
  return s ? s->tkeaa.get() : nullptr;
}

const quv_tkbplus_routines &trees() { return *TkbStore::routines(); }

bool live_array(quv_tkeaa *a) {
  TkeaaStore *st = store();
  return a && st && st->arrays_.count(a);
}

void drop_array(TkeaaStore &st, quv_tkeaa *a, bool destroy_tree) {
  if (destroy_tree) trees().destroy(a->tree);
  st.arrays_.erase(a);
  delete a;
}

// Names compare lower case, without trailing blanks and zero units.
bool is_tkeaa(const uint32_t *name, int32_t count) {
  std::string n;
  for (int32_t i = 0; i < count; ++i) {
    if (name[i] > 0x7F) return false;
    char c = static_cast<char>(name[i]);
    n += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  }
  while (!n.empty() && (n.back() == ' ' || n.back() == '\0')) n.pop_back();
  return n == "tkeaa";
}

int32_t a_load(const uint32_t *name, int32_t count, quv_tkeaa_ext **out) {
  if (out) *out = nullptr;
  TkeaaStore *st = store();
  if (!st || !name || !out || count < 0) return QUV_TKEAA_BAD_ARGUMENT;
  if (!is_tkeaa(name, count)) return QUV_TKEAA_NO_EXTENSION;
  quv_tkb_ext *t = nullptr;
  if (int32_t rc = trees().load("tkbplus", -1, &t)) return rc;
  auto *e = new quv_tkeaa_ext{t};
  st->exts_.insert(e);
  *out = e;
  return 0;
}

int32_t a_unload(quv_tkeaa_ext *ext) {
  TkeaaStore *st = store();
  if (!st || !st->exts_.erase(ext)) return QUV_TKEAA_BAD_ARGUMENT;
  trees().unload(ext->trees);
  delete ext;
  return 0;
}

int32_t a_create(quv_tkeaa_ext *ext, const quv_tkeaa_params *p, quv_tkeaa **out) {
  if (out) *out = nullptr;
  TkeaaStore *st = store();
  if (!st || !out || !p || !st->exts_.count(ext)) return QUV_TKEAA_BAD_ARGUMENT;
  if (p->key_kind != QUV_TKEAA_KIND_TEXT || p->value_kind != QUV_TKEAA_KIND_TEXT)
    return QUV_TKEAA_BAD_ARGUMENT;
  for (int32_t r : p->reserved)
    if (r) return QUV_TKEAA_BAD_ARGUMENT;
  quv_tkb_params tp{QUV_TKB_KEY_STRING, 0, p->pool, 0, 1, 0};
  quv_tkb_tree *tree = nullptr;
  if (int32_t rc = trees().create(ext->trees, &tp, &tree)) return rc;
  Session &s = st->session();
  // The tree takes the step's pool when none is named; the array then ends
  // with the step as the tree does.
  auto *a = new quv_tkeaa{tree, !p->pool ? s.step != nullptr : !p->pool->long_lived};
  st->arrays_.insert(a);
  *out = a;
  return 0;
}

int32_t a_destroy(quv_tkeaa *a) {
  if (!live_array(a)) return QUV_TKEAA_BAD_ARGUMENT;
  drop_array(*store(), a, true);
  return 0;
}

int32_t a_add(quv_tkeaa *a, const char *value, const char *key, int32_t key_len) {
  if (!live_array(a) || !value || !key) return QUV_TKEAA_BAD_ARGUMENT;
  const size_t n = std::strlen(value);
  if (n >= 0x7FFFFFFF) return QUV_TKEAA_BAD_ARGUMENT;
  return trees().insert(a->tree, key, key_len, value, static_cast<int32_t>(n + 1), 0, nullptr,
                        nullptr);
}

int32_t a_find(quv_tkeaa *a, const char *key, int32_t key_len, const char **value,
               int32_t *value_len) {
  if (value) *value = nullptr;
  if (value_len) *value_len = 0;
  if (!live_array(a) || !key) return QUV_TKEAA_BAD_ARGUMENT;
  void *data = nullptr;
  int32_t len = 0;
  if (int32_t rc = trees().find(a->tree, key, key_len, &data, &len)) return rc;
  if (value) *value = static_cast<const char *>(data);
  if (value_len) *value_len = len > 0 ? len - 1 : 0;
  return 0;
}

int32_t a_count(quv_tkeaa *a, int64_t *pairs) {
  if (pairs) *pairs = 0;
  if (!live_array(a) || !pairs) return QUV_TKEAA_BAD_ARGUMENT;
  return trees().count(a->tree, pairs);
}

}  // namespace

TkeaaStore::~TkeaaStore() {
  // The trees go with the ordered-tree store.
  for (quv_tkeaa *a : arrays_) delete a;
  for (quv_tkeaa_ext *e : exts_) delete e;
}

void TkeaaStore::end_step() {
  for (quv_tkeaa *a : std::set<quv_tkeaa *>(arrays_))
    if (a->step_owned) drop_array(*this, a, false);
}

quv_tkeaa_routines *TkeaaStore::routines() {
  static quv_tkeaa_routines r = [] {
    quv_tkeaa_routines x{};
    x.size = sizeof x;
    x.load = a_load;
    x.unload = a_unload;
    x.create = a_create;
    x.destroy = a_destroy;
    x.add = a_add;
    x.find = a_find;
    x.count = a_count;
    return x;
  }();
  return &r;
}

}  // namespace quvhost
