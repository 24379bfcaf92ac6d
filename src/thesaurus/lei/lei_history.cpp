// The history configuration's records.
#include "thesaurus/lei/lei_history.h"

#include <cstring>
#include <initializer_list>

#include "foundation/binio.h"
#include "foundation/hooks.h"
#include "thesaurus/lei/lei_fst_rules.h"
#include "tokenize/classifier.h"

lei_history *init_lei_history() { return static_cast<lei_history *>(kx_alloc0(sizeof(lei_history))); }
lei_nh_history *init_lei_nh_history() {
  return static_cast<lei_nh_history *>(kx_alloc0(sizeof(lei_nh_history)));
}
lei_gen_history *init_lei_gen_history() {
  return static_cast<lei_gen_history *>(kx_alloc0(sizeof(lei_gen_history)));
}

namespace {
// The owner's release: false while other references remain.
template <typename T> bool last_reference(T *r, int32_t owner) {
  if (r == nullptr || r->owner_tag != static_cast<uint32_t>(owner)) return false;
  if (r->ref_count > 1) {
    --r->ref_count;
    return false;
  }
  return true;
}
}  // namespace

void rm_lei_history(lei_history *h, int32_t owner) {
  if (!last_reference(h, owner)) return;
  rm_lei_nh_history(h->person, 0);
  rm_lei_gen_history(h->generic, 0);
  kx_free(h);
}

void rm_lei_nh_history(lei_nh_history *nh, int32_t owner) {
  if (!last_reference(nh, owner)) return;
  rm_classifier(nh->first_names, 0);
  rm_lei_fst_rules(nh->rules, 0);
  kx_free(nh);
}

void rm_lei_gen_history(lei_gen_history *g, int32_t owner) {
  if (!last_reference(g, owner)) return;
  kx_free(g);
}

namespace {

// Type and version, or the readers' message and false.
bool header(FILE *f, int32_t type) {
  if (kx_stream_bytes_left(f) < 8 || kx_read_int32_t(f) != type) {
    kx_exception(0, "Incorrect file type");
    return false;
  }
  if (kx_read_int32_t(f) != 1) {
    kx_exception(0, "Unknown version");
    return false;
  }
  return true;
}

// The next marker, or 0 when the stream holds none.
int32_t marker(FILE *f) { return kx_stream_bytes_left(f) < 4 ? 0 : kx_read_int32_t(f); }

constexpr int32_t NONE = 100000000;

}  // namespace

int32_t write_lei_history(FILE *f, const lei_history *h) {
  kx_write_int32_t(f, LEI_HISTORY_TYPE);
  kx_write_int32_t(f, 1);
  if (h != nullptr && h->person != nullptr) {
    kx_write_int32_t(f, LEI_NH_HISTORY_TYPE);
    write_lei_nh_history(f, h->person);
  } else {
    kx_write_int32_t(f, NONE);
  }
  return ferror(f) == 0 ? 1 : 0;
}

int32_t write_lei_nh_history(FILE *f, const lei_nh_history *nh) {
  kx_write_int32_t(f, LEI_NH_HISTORY_TYPE);
  kx_write_int32_t(f, 1);
  if (nh->first_names != nullptr) {
    kx_write_int32_t(f, LEI_CLASSIFIER_MARKER);
    write_classifier(f, nh->first_names);
  } else {
    kx_write_int32_t(f, NONE);
  }
  if (nh->rules != nullptr) {
    kx_write_int32_t(f, LEI_FST_RULES_TYPE);
    write_lei_fst_rules(f, nh->rules);
  } else {
    kx_write_int32_t(f, NONE);
  }
  return ferror(f) == 0 ? 1 : 0;
}

int32_t write_lei_gen_history(FILE *f) {
  kx_write_int32_t(f, LEI_GEN_HISTORY_TYPE);
  kx_write_int32_t(f, 1);
  return ferror(f) == 0 ? 1 : 0;
}

lei_history *read_lei_history(FILE *f) {
  if (!header(f, LEI_HISTORY_TYPE)) return nullptr;
  lei_history *h = init_lei_history();
  if (h == nullptr) return nullptr;
  const int32_t m = marker(f);
  if (m == 0) {
    rm_lei_history(h, 0);
    return nullptr;
  }
  if (m == LEI_NH_HISTORY_TYPE) {
    h->person = read_lei_nh_history(f);
    if (h->person == nullptr) {
      rm_lei_history(h, 0);
      return nullptr;
    }
    h->person->ref_count = 1;
  }
  return h;
}

lei_nh_history *read_lei_nh_history(FILE *f) {
  if (!header(f, LEI_NH_HISTORY_TYPE)) return nullptr;
  lei_nh_history *nh = init_lei_nh_history();
  if (nh == nullptr) return nullptr;
  bool ok = true;
  int32_t m = marker(f);
  if (m == 0) ok = false;
  if (ok && m == LEI_CLASSIFIER_MARKER) {
    nh->first_names = read_classifier(f);
    ok = nh->first_names != nullptr;
  }
  if (ok) {
    m = marker(f);
    if (m == 0) ok = false;
  }
  if (ok && m == LEI_FST_RULES_TYPE) {
    nh->rules = read_lei_fst_rules(f);
    ok = nh->rules != nullptr;
    if (ok) nh->rules->ref_count = 1;
  }
  if (!ok) {
    rm_lei_nh_history(nh, 0);
    return nullptr;
  }
  return nh;
}

lei_gen_history *read_lei_gen_history(FILE *f) {
  if (!header(f, LEI_GEN_HISTORY_TYPE)) return nullptr;
  return init_lei_gen_history();
}

int32_t is_input_concept_lei_nh_history(const char *name) {
  if (name == nullptr) return 0;
  for (const char *c : {"NHUM_PRO", "NHUM", "PERSON", "MYNHUM"})
    if (std::strcmp(name, c) == 0) return 1;
  return 0;
}

int32_t is_input_concept_lei_gen_history(const char *name) {
  return name != nullptr && std::strcmp(name, "COMP") == 0 ? 1 : 0;
}
