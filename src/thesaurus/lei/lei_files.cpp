// Fact-extraction files: object bodies, object files and partial set files.
#include "thesaurus/lei/lei_files.h"

#include <vector>

#include "concepts/tx/concepts.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alph_o.h"
#include "fst/alph_o_io.h"
#include "fst/alph_set.h"
#include "fst/hash_string_alph_o.h"
#include "fst/alph_kinds.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "morphology/hntagger.h"
#include "morphology/mdic.h"
#include "segment/universal_tokenizer.h"
#include "thesaurus/lei/lei.h"
#include "thesaurus/lei/lei_fst_rules.h"
#include "thesaurus/lei/lei_history.h"
#include "thesaurus/lei/ssem_db.h"
#include "thesaurus/light_concepts/light_concepts.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr int32_t kAbsent = 100000000;
constexpr uint32_t kNone = 100000000;
constexpr uint32_t kEnd = 100000001;
constexpr int32_t kTokenizer = 8872393;
constexpr int32_t kSentenceTokenizer = 9238743;
constexpr int32_t kDictionary = 90532;
constexpr int32_t kTagger = 98237483;
constexpr int32_t kAlphabet = 8533;
constexpr int32_t kConcepts = 3254093;
constexpr int32_t kDatabase = 49382783;
constexpr int32_t kFactRules = 23387;
constexpr int32_t kHistory = 239837;
constexpr int32_t kLightConcepts = 9283749;

void marker(FILE *f, bool present, int32_t value) { kx_write_int32_t(f, present ? value : kAbsent); }

// A marker the stream does not hold marks the body as cut short; any other
// value than the part's own means the part is absent.
bool present(FILE *f, int32_t value, bool *short_read) {
  const int32_t m = kx_read_int32_t(f);
  if (feof(f)) *short_read = true;
  return !*short_read && m == value;
}

template <typename T>
T *held(T *part) {
  if (part != nullptr) part->ref_count = 1;
  return part;
}

lei *refuse(lei *o, const char *message) {
  kx_exception(0, message);
  rm_lei(o, 0);
  return nullptr;
}

// Reads n values when the stream holds them.
bool read_table(FILE *f, uint32_t n, uint32_t **out) {
  *out = static_cast<uint32_t *>(kx_alloc0(sizeof(uint32_t) * (n == 0 ? 1 : n)));
  if (*out == nullptr) return false;
  if (n == 0) return true;
  return kx_read_int32_array(f, reinterpret_cast<int32_t *>(*out), n) == n;
}

bool label_in(uint32_t label, ALPH_O *alph, d_string *scratch) {
  return label == kNone || getDString_alph_o(alph, scratch, label) != kNone;
}

// Every rule's slots inside the tables and closed, every label in the
// alphabet, an automaton of one band whose final values name rules.
bool rules_hold(const lei *o) {
  if (o->rule_alph == nullptr || o->rule_fso == nullptr || spaceDim_fsobject(o->rule_fso) != 1) return false;
  for (uint32_t i = 0; i < o->nb_rules; ++i) {
    const uint64_t last = static_cast<uint64_t>(o->rule_first_slot[i]) + o->rule_nb_elements[i];
    if (last >= o->nb_slots || o->slot_input[last] != kEnd) return false;
  }
  d_string *s = init_d_string(32);
  bool ok = true;
  for (uint32_t k = 0; k < o->nb_slots && ok; ++k) {
    ok = (o->slot_input[k] == kEnd || label_in(o->slot_input[k], o->rule_alph, s)) &&
         (o->slot_input[k] == kEnd || label_in(o->slot_output[k], o->rule_alph, s));
  }
  free_d_string(s);
  for (uint32_t q = 0; q < nbStates_fsobject(o->rule_fso) && ok; ++q) {
    const int32_t v = stateType_fsobject(o->rule_fso, q);
    ok = v >= 0 && static_cast<uint32_t>(v) <= o->nb_rules;
  }
  return ok;
}

bool read_rules(FILE *f, lei *o) {
  const int32_t r = kx_read_int32_t(f);
  if (feof(f) || r < 0) return false;
  if (r == 0) return true;
  const int64_t left = kx_stream_bytes_left(f);
  if (left >= 0 && static_cast<int64_t>(r) * 8 + 4 > left) return false;
  o->nb_rules = static_cast<uint32_t>(r);
  if (!read_table(f, o->nb_rules, &o->rule_first_slot) || !read_table(f, o->nb_rules, &o->rule_nb_elements))
    return false;
  const int32_t s = kx_read_int32_t(f);
  if (feof(f) || s < r) return false;
  const int64_t rest = kx_stream_bytes_left(f);
  if (rest >= 0 && static_cast<int64_t>(s) * 16 > rest) return false;
  o->nb_slots = static_cast<uint32_t>(s);
  if (!read_table(f, o->nb_slots, &o->slot_input) || !read_table(f, o->nb_slots, &o->slot_output) ||
      !read_table(f, o->nb_slots, &o->slot_operator) ||
      !read_table(f, o->nb_slots, reinterpret_cast<uint32_t **>(&o->slot_weight)))
    return false;
  o->rule_fso = read_fsobject(f);
  if (o->rule_fso != nullptr) o->rule_fso->ref_count = 1;
  return rules_hold(o);
}

void write_table(FILE *f, const uint32_t *t, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) kx_write_int32_t(f, static_cast<int32_t>(t[i]));
}

}  // namespace

void write_lei(FILE *f, const lei *o) {
  kx_write_int32_t(f, LEI_FILE_TYPE);
  kx_write_int32_t(f, LEI_FILE_VERSION);
  marker(f, o->tokenizer != nullptr, kTokenizer);
  if (o->tokenizer != nullptr) write_tokenizer_o(o->tokenizer, f);
  marker(f, o->sentence_tokenizer != nullptr, kSentenceTokenizer);
  if (o->sentence_tokenizer != nullptr) write_sentence_tkzo(f, o->sentence_tokenizer);
  marker(f, o->dictionary != nullptr, kDictionary);
  if (o->dictionary != nullptr) write_mdic(f, o->dictionary);
  marker(f, o->np_tagger != nullptr, kTagger);
  if (o->np_tagger != nullptr) write_hntagger(f, o->np_tagger);
  marker(f, o->rule_alph != nullptr, kAlphabet);
  if (o->rule_alph != nullptr) write_alph_o(f, o->rule_alph);
  kx_write_int32_t(f, static_cast<int32_t>(o->nb_rules));
  if (o->nb_rules > 0) {
    write_table(f, o->rule_first_slot, o->nb_rules);
    write_table(f, o->rule_nb_elements, o->nb_rules);
    kx_write_int32_t(f, static_cast<int32_t>(o->nb_slots));
    write_table(f, o->slot_input, o->nb_slots);
    write_table(f, o->slot_output, o->nb_slots);
    write_table(f, o->slot_operator, o->nb_slots);
    write_table(f, reinterpret_cast<const uint32_t *>(o->slot_weight), o->nb_slots);
    write_fsobject(o->rule_fso, f);
  }
  marker(f, o->concept_defs != nullptr, kConcepts);
  if (o->concept_defs != nullptr) write_concepts(f, o->concept_defs);
  marker(f, o->db != nullptr, kDatabase);
  if (o->db != nullptr) write_ssem_db(f, o->db);
  marker(f, o->fst_rules != nullptr, kFactRules);
  if (o->fst_rules != nullptr) write_lei_fst_rules(f, o->fst_rules);
  marker(f, o->history != nullptr, kHistory);
  if (o->history != nullptr) write_lei_history(f, o->history);
  marker(f, o->light != nullptr, kLightConcepts);
  if (o->light != nullptr) write_light_concepts(f, o->light);
}

lei *read_lei(FILE *f) {
  if (kx_read_int32_t(f) != LEI_FILE_TYPE) {
    kx_exception(0, "Incorrect file type");
    return nullptr;
  }
  const int32_t version = kx_read_int32_t(f);
  if (version != 1 && version != 2) {
    kx_exception(0, "Unknown version");
    return nullptr;
  }
  lei *o = init_lei();
  if (o == nullptr) return nullptr;
  const char *damaged = "Damaged fact-extraction object";
  bool cut = false;
  if (present(f, kTokenizer, &cut) && (o->tokenizer = held(universal_read_tokenizer_o(f))) == nullptr) return refuse(o, damaged);
  if (present(f, kSentenceTokenizer, &cut) && (o->sentence_tokenizer = held(read_sentence_tkzo(f))) == nullptr)
    return refuse(o, damaged);
  if (present(f, kDictionary, &cut) && (o->dictionary = read_mdic(f)) == nullptr) return refuse(o, damaged);
  if (present(f, kTagger, &cut) && (o->np_tagger = held(read_hntagger(f))) == nullptr) return refuse(o, damaged);
  if (present(f, kAlphabet, &cut) && (o->rule_alph = held(fsz_read_alph_o(f))) == nullptr) return refuse(o, damaged);
  if (!read_rules(f, o)) return refuse(o, damaged);
  if (present(f, kConcepts, &cut) && (o->concept_defs = held(read_concepts(f))) == nullptr) return refuse(o, damaged);
  if (present(f, kDatabase, &cut) && (o->db = held(read_ssem_db(f))) == nullptr) return refuse(o, damaged);
  if (present(f, kFactRules, &cut) && (o->fst_rules = held(read_lei_fst_rules(f))) == nullptr) return refuse(o, damaged);
  if (present(f, kHistory, &cut) && (o->history = held(read_lei_history(f))) == nullptr) return refuse(o, damaged);
  if (version == 2 && present(f, kLightConcepts, &cut) && (o->light = held(read_light_concepts(f))) == nullptr)
    return refuse(o, damaged);
  if (cut) return refuse(o, damaged);
  return o;
}

void savef_lei(FILE *f, const lei *o) {
  write_file_type(f, 1, LEI_FILE_TYPE);
  write_lei(f, o);
}

int32_t save_lei(const char *path, const lei *o) {
  FILE *f = std::fopen(path, "wb");
  if (f == nullptr) return 0;
  savef_lei(f, o);
  const bool written = std::ferror(f) == 0;
  return p_fclose(f) == 0 && written ? 1 : 0;
}

lei *load_lei(const char *path) {
  FILE *f = std::fopen(path, "rb");
  if (f == nullptr) return nullptr;
  int32_t family = 0;
  lei *o = read_file_type(f, &family) == LEI_FILE_TYPE ? read_lei(f) : nullptr;
  p_fclose(f);
  return o;
}

lei *build_lei_set_from_lei(lei *object) {
  lei *o = init_lei();
  lei_set *set = init_lei_set();
  alph_set *shared = init_alph_set();
  hash_string *h = init_hash_string(1000, 0);
  if (o == nullptr || set == nullptr || shared == nullptr || h == nullptr || object == nullptr) {
    rm_lei(o, 0);
    rm_lei_set(set, 0);
    if (shared != nullptr) rm_alph_set(shared, 0);
    return nullptr;
  }
  object->ref_count = object->ref_count == 0 ? 2 : object->ref_count + 1;
  set_at_dp_tab(set->members, 0, object);
  set->nb_members = 1;
  // A count of 0 is the object's own holding: the set's makes two.
  ALPH_O *primary = get_alph_lei(object);
  if (primary != nullptr && primary->ref_count == 0) primary->ref_count = 1;
  set_primary_alph_alph_set(shared, primary);
  set_id_mapping_hash_string(h);
  add_secondary_alph_alph_set(shared, hash_string_to_alph_o(h));
  set->alph = alph_set_to_alph_o(shared);
  if (set->alph != nullptr) set->alph->ref_count = 1;
  set->ref_count = 1;
  o->set = set;
  return o;
}

int32_t write_partial_lei_set(FILE *f, const lei *o) {
  if (o == nullptr || o->set == nullptr) return 0;
  kx_write_int32_t(f, LEI_SET_FILE_TYPE);
  kx_write_int32_t(f, LEI_SET_FILE_VERSION);
  write_alph_o(f, o->set->alph);
  kx_write_int32_t(f, static_cast<int32_t>(o->set->nb_members));
  for (uint32_t i = 1; i < o->set->nb_members; ++i) write_lei(f, static_cast<const lei *>(get_at_dp_tab(o->set->members, i)));
  return 1;
}

lei *read_partial_lei_set(lei *object, FILE *f) {
  if (kx_read_int32_t(f) != LEI_SET_FILE_TYPE) {
    kx_exception(0, "Incorrect file type");
    return nullptr;
  }
  if (kx_read_int32_t(f) != LEI_SET_FILE_VERSION) {
    kx_exception(0, "Unknown version");
    return nullptr;
  }
  lei_set *set = init_lei_set();
  if (set == nullptr) return nullptr;
  if (object != nullptr) {
    if (object->owner_tag == set->owner_tag) object->ref_count = object->ref_count == 0 ? 2 : object->ref_count + 1;
    set_at_dp_tab(set->members, 0, object);
    set->nb_members = 1;
  }
  const char *damaged = "Damaged fact-extraction set";
  ALPH_O *alph = read_alph_o(f);
  if (alph == nullptr || alph->kind != ALPH_KIND_ALPH_SET || object == nullptr) {
    if (alph != nullptr) rm_alph_o(alph, 0);
    rm_lei_set(set, 0);
    kx_exception(0, damaged);
    return nullptr;
  }
  ALPH_O *primary = get_alph_lei(object);
  if (primary != nullptr && primary->ref_count == 0) primary->ref_count = 1;
  set_primary_alph_alph_set(static_cast<alph_set *>(alph->inner), primary);
  alph->ref_count = 1;
  set->alph = alph;
  const int32_t count = kx_read_int32_t(f);
  const int64_t left = kx_stream_bytes_left(f);
  // Every member after the first has a body of at least 48 bytes.
  if (feof(f) || count < 1 || (left >= 0 && static_cast<int64_t>(count - 1) * 48 > left)) {
    rm_lei_set(set, 0);
    kx_exception(0, damaged);
    return nullptr;
  }
  for (int32_t i = 1; i < count; ++i) {
    lei *m = read_lei(f);
    if (m == nullptr) {
      rm_lei_set(set, 0);
      return nullptr;
    }
    m->ref_count = 1;
    set_at_dp_tab(set->members, set->nb_members++, m);
  }
  lei *o = init_lei();
  set->ref_count = 1;
  o->set = set;
  return o;
}
