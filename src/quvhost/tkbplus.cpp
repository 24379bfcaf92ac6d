#include "quvhost/tkbplus.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "quvhost/session.h"

// A tree is a multimap ordered by its key kind. Each entry owns one pool
// block holding its data first (so that the data is as aligned as the pool's
// blocks) and its key bytes after it; the map's key points into that block.
// When a replacement needs more room than the block's data part, the data
// moves to a block of its own and the key stays where it was.

struct quv_tkb_ext {
  int32_t loaded = 1;
};

namespace {

struct KeyRef {
  const unsigned char *p = nullptr;
  int32_t len = 0;
  // The first eight key bytes (zero-padded) as a big-endian number: their
  // order is the bytes' order, so most comparisons end here without
  // touching the key's own memory.
  uint64_t head = 0;
};

uint64_t head_of(const unsigned char *p, int32_t len) {
  unsigned char b[8] = {};
  if (len > 0) std::memcpy(b, p, static_cast<size_t>(len < 8 ? len : 8));
  uint64_t h = 0;
  for (unsigned char c : b) h = (h << 8) | c;
  return h;
}

KeyRef key_ref(const unsigned char *p, int32_t len) { return KeyRef{p, len, head_of(p, len)}; }

// Doubles compare through a total order of their bits: negative numbers
// reversed, so that every pattern (missing values too) has its place.
uint64_t double_order(const unsigned char *p) {
  uint64_t u;
  std::memcpy(&u, p, 8);
  return (u >> 63) ? ~u : (u | 0x8000000000000000ull);
}

// memcmp's order, eight bytes at a time: term keys are short, and most
// comparisons in a walk down the tree end within the first word.
inline int compare_bytes(const unsigned char *a, const unsigned char *b, int32_t n) {
  while (n >= 8) {
    uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x != y) {
      if constexpr (std::endian::native == std::endian::little) {
        x = __builtin_bswap64(x);
        y = __builtin_bswap64(y);
      }
      return x < y ? -1 : 1;
    }
    a += 8;
    b += 8;
    n -= 8;
  }
  for (; n > 0; --n, ++a, ++b)
    if (*a != *b) return *a < *b ? -1 : 1;
  return 0;
}

struct KeyLess {
  int32_t kind = QUV_TKB_KEY_STRING;
  bool operator()(const KeyRef &a, const KeyRef &b) const {
    switch (kind) {
      case QUV_TKB_KEY_INT32: {
        int32_t x, y;
        std::memcpy(&x, a.p, 4);
        std::memcpy(&y, b.p, 4);
        return x < y;
      }
      case QUV_TKB_KEY_DOUBLE:
        return double_order(a.p) < double_order(b.p);
      default: {
        if (a.head != b.head) return a.head < b.head;
        // Equal heads: the first min(len, 8) bytes are equal.
        int32_t n = a.len < b.len ? a.len : b.len;
        int c = n > 8 ? compare_bytes(a.p + 8, b.p + 8, n - 8) : 0;
        return c < 0 || (c == 0 && a.len < b.len);
      }
    }
  }
};

struct Entry {
  char *block = nullptr;  // data part (data_cap bytes, rounded up) then the key
  char *data = nullptr;   // block, or a block of its own after a growing replace
  int32_t data_len = 0;
  int32_t data_cap = 0;
};

using Map = std::multimap<KeyRef, Entry, KeyLess>;

// Keys of every kind are equal in the tree's order exactly when their bytes
// are equal, so a tree without duplicate keys can find an entry by a hash
// of its key bytes instead of a walk down the tree. Entries only come and
// go all together (empty, destroy), so the index never deletes one by one.
class HashIndex {
 public:
  static uint64_t hash(const KeyRef &k) {
    uint64_t h = 0xcbf29ce484222325ull ^ static_cast<uint64_t>(k.len);
    for (int32_t i = 0; i < k.len; ++i) h = (h ^ k.p[i]) * 0x100000001b3ull;
    return (h ^ (h >> 29)) | 1;  // never 0: 0 marks an empty slot
  }
  Map::iterator *find(const KeyRef &k, uint64_t h) {
    if (count_ == 0) return nullptr;
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      Slot &s = slots_[i];
      if (!s.hash) return nullptr;
      if (s.hash == h && s.it->first.len == k.len &&
          (k.len == 0 || std::memcmp(s.it->first.p, k.p, static_cast<size_t>(k.len)) == 0))
        return &s.it;
    }
  }
  // False when the index cannot grow; the tree then stops using it.
  bool insert(Map::iterator it, uint64_t h) {
    if ((count_ + 1) * 2 > slots_.size()) {
      std::vector<Slot> old;
      try {
        std::vector<Slot> fresh(slots_.empty() ? 16 : slots_.size() * 2);
        old.swap(slots_);
        slots_.swap(fresh);
      } catch (...) {
        return false;
      }
      mask_ = slots_.size() - 1;
      for (const Slot &s : old)
        if (s.hash) place(s);
    }
    place(Slot{h, it});
    ++count_;
    return true;
  }
  // Small tables keep their room: the per-document trees are emptied after
  // every document.
  void clear() {
    if (slots_.size() <= 4096) {
      if (count_) std::fill(slots_.begin(), slots_.end(), Slot{});
    } else {
      std::vector<Slot>().swap(slots_);
      mask_ = 0;
    }
    count_ = 0;
  }

 private:
  struct Slot {
    uint64_t hash = 0;
    Map::iterator it{};
  };
  void place(const Slot &s) {
    size_t i = s.hash & mask_;
    while (slots_[i].hash) i = (i + 1) & mask_;
    slots_[i] = s;
  }
  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
};

}  // namespace

struct quv_tkb_tree {
  quvhost::TkbStore *store = nullptr;
  int32_t kind = QUV_TKB_KEY_STRING;
  int32_t width = 0;
  bool duplicates = false;
  bool step_owned = false;
  quv_pool *pool = nullptr;
  Map map;
  // Trees without duplicate keys: every entry, by key (see HashIndex).
  bool hashed = false;
  HashIndex index;
};

struct quv_tkb_cursor {
  enum State { BEFORE_START, AT, BEFORE_IT };
  quv_tkb_tree *tree = nullptr;  // null once the tree is destroyed
  State state = BEFORE_START;
  Map::iterator it;
};

namespace quvhost {

namespace {

TkbStore *store() {
  Session *s = current_session_or_null();
  return s ? s->tkbplus.get() : nullptr;
}

quv_pool *default_pool(Session &s) {
  if (s.step) {
    if (!s.step->pool) s.step->pool = s.pools.create("", false);
    return s.step->pool;
  }
  return s.pools.long_lived();
}

bool live_tree(quv_tkb_tree *t) {
  TkbStore *st = store();
  return t && st && st->trees_.count(t);
}

// The key as the tree compares it, built in scratch when it needs padding.
int32_t normalise_key(const quv_tkb_tree *t, const void *key, int32_t key_len,
                      std::string &scratch, KeyRef &out) {
  if (!key) return QUV_TKB_BAD_ARGUMENT;
  const char *k = static_cast<const char *>(key);
  switch (t->kind) {
    case QUV_TKB_KEY_INT32:
    case QUV_TKB_KEY_DOUBLE: {
      int32_t w = t->kind == QUV_TKB_KEY_INT32 ? 4 : 8;
      if (key_len > 0 && key_len != w) return QUV_TKB_BAD_KEY;
      out.p = reinterpret_cast<const unsigned char *>(k);
      out.len = w;
      return 0;
    }
    case QUV_TKB_KEY_FIXED: {
      size_t n = key_len < 0 ? std::strlen(k) : static_cast<size_t>(key_len);
      if (n > static_cast<size_t>(t->width)) return QUV_TKB_BAD_KEY;
      if (n == static_cast<size_t>(t->width)) {
        out.p = reinterpret_cast<const unsigned char *>(k);
      } else {
        scratch.assign(k, n);
        scratch.resize(static_cast<size_t>(t->width), ' ');
        out.p = reinterpret_cast<const unsigned char *>(scratch.data());
      }
      out.len = t->width;
      out.head = head_of(out.p, out.len);
      return 0;
    }
    default: {
      size_t n = key_len < 0 ? std::strlen(k)
                             : strnlen(k, static_cast<size_t>(key_len));
      out.p = reinterpret_cast<const unsigned char *>(k);
      out.len = static_cast<int32_t>(n);
      out.head = head_of(out.p, out.len);
      return 0;
    }
  }
}

// The entry of a key (the first of equal keys in a tree with duplicates).
Map::iterator find_entry(quv_tkb_tree *t, const KeyRef &k) {
  if (t->hashed) {
    Map::iterator *at = t->index.find(k, HashIndex::hash(k));
    return at ? *at : t->map.end();
  }
  return t->map.find(k);
}

size_t round16(size_t n) { return (n + 15) & ~size_t(15); }

void free_entry(quv_tkb_tree *t, Entry &e) {
  Session &s = t->store->session();
  if (e.data && e.data != e.block) s.pools.free(t->pool, e.data);
  s.pools.free(t->pool, e.block);
  e = Entry{};
}

void free_all(quv_tkb_tree *t) {
  for (auto &[k, e] : t->map) free_entry(t, e);
  t->map.clear();
  t->index.clear();
  t->hashed = !t->duplicates;
  for (quv_tkb_cursor *c : t->store->cursors_)
    if (c->tree == t) c->state = quv_tkb_cursor::BEFORE_START;
}

void hand_back(const Map::value_type &v, const void **key, int32_t *key_len, void **data,
               int32_t *data_len) {
  if (key) *key = v.first.p;
  if (key_len) *key_len = v.first.len;
  if (data) *data = v.second.data;
  if (data_len) *data_len = v.second.data_len;
}

// ---- Routines ----------------------------------------------------------------

int32_t t_load(const char *name, int32_t name_len, quv_tkb_ext **out) {
  if (out) *out = nullptr;
  TkbStore *st = store();
  if (!st || !name || !out) return QUV_TKB_BAD_ARGUMENT;
  std::string n(name, name_len < 0 ? std::strlen(name) : static_cast<size_t>(name_len));
  while (!n.empty() && (n.back() == ' ' || n.back() == '\0')) n.pop_back();
  for (auto &c : n)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  if (n != "tkbplus") return QUV_TKB_NO_EXTENSION;
  auto *e = new quv_tkb_ext;
  st->exts_.insert(e);
  *out = e;
  return 0;
}

int32_t t_unload(quv_tkb_ext *ext) {
  TkbStore *st = store();
  if (!st || !st->exts_.erase(ext)) return QUV_TKB_BAD_ARGUMENT;
  delete ext;
  return 0;
}

int32_t t_create(quv_tkb_ext *ext, const quv_tkb_params *p, quv_tkb_tree **out) {
  if (out) *out = nullptr;
  TkbStore *st = store();
  if (!st || !out || !p || !st->exts_.count(ext)) return QUV_TKB_BAD_ARGUMENT;
  int32_t width = 0;
  switch (p->key_kind) {
    case QUV_TKB_KEY_FIXED:
      if (p->key_width < 1 || p->key_width > 65535) return QUV_TKB_BAD_ARGUMENT;
      width = p->key_width;
      break;
    case QUV_TKB_KEY_INT32: width = 4; break;
    case QUV_TKB_KEY_DOUBLE: width = 8; break;
    case QUV_TKB_KEY_STRING: width = 0; break;
    default: return QUV_TKB_BAD_ARGUMENT;
  }
  Session &s = st->session();
  auto *t = new quv_tkb_tree;
  t->store = st;
  t->kind = p->key_kind;
  t->width = width;
  t->duplicates = p->duplicates != 0;
  t->pool = p->pool ? p->pool : default_pool(s);
  t->step_owned = !t->pool->long_lived;
  t->map = Map(KeyLess{t->kind});
  t->hashed = !t->duplicates;
  st->trees_.insert(t);
  *out = t;
  return 0;
}

int32_t t_destroy(quv_tkb_tree *t) {
  if (!live_tree(t)) return QUV_TKB_BAD_ARGUMENT;
  TkbStore *st = t->store;
  free_all(t);
  for (quv_tkb_cursor *c : st->cursors_)
    if (c->tree == t) c->tree = nullptr;
  st->trees_.erase(t);
  delete t;
  return 0;
}

int32_t t_insert(quv_tkb_tree *t, const void *key, int32_t key_len, const void *data,
                 int32_t data_len, int32_t flags, void **stored, int32_t *stored_len) {
  if (!live_tree(t) || data_len < 0 || (data_len > 0 && !data)) return QUV_TKB_BAD_ARGUMENT;
  std::string scratch;
  KeyRef k;
  if (int32_t rc = normalise_key(t, key, key_len, scratch, k)) return rc;
  // One walk down the tree: the first entry not below the key is both the
  // answer to "is it there" and the place to insert before.
  const bool unique = !t->duplicates || (flags & QUV_TKB_IF_ABSENT);
  Map::iterator hint = t->map.end();
  const uint64_t h = t->hashed ? HashIndex::hash(k) : 0;
  if (t->hashed) {
    if (Map::iterator *at = t->index.find(k, h)) {
      if (stored) *stored = (*at)->second.data;
      if (stored_len) *stored_len = (*at)->second.data_len;
      return QUV_TKB_KEY_EXISTS;
    }
  }
  if (unique) {
    hint = t->map.lower_bound(k);
    if (hint != t->map.end() && !t->map.key_comp()(k, hint->first)) {
      if (stored) *stored = hint->second.data;
      if (stored_len) *stored_len = hint->second.data_len;
      return QUV_TKB_KEY_EXISTS;
    }
  }
  size_t cap = round16(static_cast<size_t>(data_len));
  auto *block = static_cast<char *>(
      t->store->session().pools.alloc(t->pool, cap + static_cast<size_t>(k.len), false));
  if (!block) return QUV_TKB_NO_MEMORY;
  if (data_len > 0) std::memcpy(block, data, static_cast<size_t>(data_len));
  if (k.len > 0) std::memcpy(block + cap, k.p, static_cast<size_t>(k.len));
  Entry e;
  e.block = block;
  e.data = data_len > 0 ? block : nullptr;
  e.data_len = data_len;
  e.data_cap = static_cast<int32_t>(cap);
  KeyRef own = key_ref(reinterpret_cast<const unsigned char *>(block + cap), k.len);
  // After the entries of an equal key; with no equal key, at the hint.
  auto it = unique ? t->map.emplace_hint(hint, own, e) : t->map.emplace(own, e);
  if (t->hashed && !t->index.insert(it, h)) {
    t->index.clear();
    t->hashed = false;
  }
  if (stored) *stored = it->second.data;
  if (stored_len) *stored_len = data_len;
  return 0;
}

int32_t t_replace(quv_tkb_tree *t, const void *key, int32_t key_len, const void *data,
                  int32_t data_len) {
  if (!live_tree(t) || data_len < 0 || (data_len > 0 && !data)) return QUV_TKB_BAD_ARGUMENT;
  std::string scratch;
  KeyRef k;
  if (int32_t rc = normalise_key(t, key, key_len, scratch, k)) return rc;
  auto it = find_entry(t, k);
  if (it == t->map.end()) return QUV_TKB_NOT_FOUND;
  Entry &e = it->second;
  if (data_len <= e.data_cap) {
    if (data_len > 0) {
      char *dst = e.data ? e.data : e.block;
      std::memmove(dst, data, static_cast<size_t>(data_len));
      e.data = dst;
    }
    e.data_len = data_len;
    return 0;
  }
  Session &s = t->store->session();
  size_t cap = round16(static_cast<size_t>(data_len));
  auto *fresh = static_cast<char *>(s.pools.alloc(t->pool, cap, false));
  if (!fresh) return QUV_TKB_NO_MEMORY;
  std::memcpy(fresh, data, static_cast<size_t>(data_len));
  if (e.data && e.data != e.block) s.pools.free(t->pool, e.data);
  e.data = fresh;
  e.data_len = data_len;
  e.data_cap = static_cast<int32_t>(cap);
  return 0;
}

int32_t t_find(quv_tkb_tree *t, const void *key, int32_t key_len, void **data,
               int32_t *data_len) {
  if (data) *data = nullptr;
  if (data_len) *data_len = 0;
  if (!live_tree(t)) return QUV_TKB_BAD_ARGUMENT;
  std::string scratch;
  KeyRef k;
  if (int32_t rc = normalise_key(t, key, key_len, scratch, k)) return rc;
  auto it = find_entry(t, k);
  if (it == t->map.end()) return QUV_TKB_NOT_FOUND;
  hand_back(*it, nullptr, nullptr, data, data_len);
  return 0;
}

int32_t t_empty(quv_tkb_tree *t) {
  if (!live_tree(t)) return QUV_TKB_BAD_ARGUMENT;
  free_all(t);
  return 0;
}

int32_t t_count(quv_tkb_tree *t, int64_t *entries) {
  if (entries) *entries = 0;
  if (!live_tree(t) || !entries) return QUV_TKB_BAD_ARGUMENT;
  *entries = static_cast<int64_t>(t->map.size());
  return 0;
}

int32_t t_key_width(quv_tkb_tree *t) { return live_tree(t) ? t->width : 0; }

int32_t t_cursor_open(quv_tkb_tree *t, quv_tkb_cursor **out) {
  if (out) *out = nullptr;
  if (!live_tree(t) || !out) return QUV_TKB_BAD_ARGUMENT;
  auto *c = new quv_tkb_cursor;
  c->tree = t;
  t->store->cursors_.insert(c);
  *out = c;
  return 0;
}

bool live_cursor(quv_tkb_cursor *c) {
  TkbStore *st = store();
  return c && st && st->cursors_.count(c) && c->tree;
}

int32_t t_cursor_next(quv_tkb_cursor *c, int32_t step, const void **key, int32_t *key_len,
                      void **data, int32_t *data_len) {
  if (!live_cursor(c) || (step != QUV_TKB_NEXT && step != QUV_TKB_NEXT_KEY))
    return QUV_TKB_BAD_ARGUMENT;
  Map &m = c->tree->map;
  Map::iterator next;
  switch (c->state) {
    case quv_tkb_cursor::BEFORE_START: next = m.begin(); break;
    case quv_tkb_cursor::BEFORE_IT: next = c->it; break;
    case quv_tkb_cursor::AT:
      next = std::next(c->it);
      if (step == QUV_TKB_NEXT_KEY) {
        const KeyLess &less = m.key_comp();
        while (next != m.end() && !less(c->it->first, next->first)) ++next;
      }
      break;
  }
  // At the end the cursor stays on its last entry, so that entries added
  // ahead of it later are still found.
  if (next == m.end()) return QUV_TKB_NOT_FOUND;
  c->state = quv_tkb_cursor::AT;
  c->it = next;
  hand_back(*next, key, key_len, data, data_len);
  return 0;
}

int32_t t_cursor_seek(quv_tkb_cursor *c, const void *key, int32_t key_len, const void **key_out,
                      int32_t *key_out_len, void **data, int32_t *data_len) {
  if (!live_cursor(c)) return QUV_TKB_BAD_ARGUMENT;
  std::string scratch;
  KeyRef k;
  if (int32_t rc = normalise_key(c->tree, key, key_len, scratch, k)) return rc;
  Map &m = c->tree->map;
  auto it = m.lower_bound(k);
  if (it != m.end() && !m.key_comp()(k, it->first)) {
    c->state = quv_tkb_cursor::AT;
    c->it = it;
    hand_back(*it, key_out, key_out_len, data, data_len);
    return 0;
  }
  if (it == m.end()) {
    c->state = m.empty() ? quv_tkb_cursor::BEFORE_START : quv_tkb_cursor::AT;
    if (!m.empty()) c->it = std::prev(m.end());
  } else {
    c->state = quv_tkb_cursor::BEFORE_IT;
    c->it = it;
  }
  return QUV_TKB_NOT_FOUND;
}

int32_t t_cursor_close(quv_tkb_cursor *c) {
  TkbStore *st = store();
  if (!st || !c || !st->cursors_.erase(c)) return QUV_TKB_BAD_ARGUMENT;
  delete c;
  return 0;
}

}  // namespace

TkbStore::~TkbStore() {
  for (quv_tkb_tree *t : std::set<quv_tkb_tree *>(trees_)) {
    free_all(t);
    delete t;
  }
  for (quv_tkb_cursor *c : cursors_) delete c;
  for (quv_tkb_ext *e : exts_) delete e;
}

void TkbStore::end_step() {
  for (quv_tkb_tree *t : std::set<quv_tkb_tree *>(trees_)) {
    if (!t->step_owned) continue;
    free_all(t);
    for (quv_tkb_cursor *c : cursors_)
      if (c->tree == t) c->tree = nullptr;
    trees_.erase(t);
    delete t;
  }
}

quv_tkbplus_routines *TkbStore::routines() {
  static quv_tkbplus_routines r = [] {
    quv_tkbplus_routines x{};
    x.size = sizeof x;
    x.load = t_load;
    x.unload = t_unload;
    x.create = t_create;
    x.destroy = t_destroy;
    x.insert = t_insert;
    x.replace = t_replace;
    x.find = t_find;
    x.empty = t_empty;
    x.count = t_count;
    x.key_width = t_key_width;
    x.cursor_open = t_cursor_open;
    x.cursor_next = t_cursor_next;
    x.cursor_seek = t_cursor_seek;
    x.cursor_close = t_cursor_close;
    return x;
  }();
  return &r;
}

}  // namespace quvhost
