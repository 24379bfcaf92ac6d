// The fact-extraction object: building from configuration keys, resource
// lookups and the graph's alphabet.
#include <cstring>
#include <string>

#include "concepts/tx/concepts.h"
#include "concepts/tx/tx_data.h"
#include "foundation/at_val.h"
#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/alp_int.h"
#include "fst/alph_o.h"
#include "fst/alph_set.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/hash_string_alph_o.h"
#include "morphology/hntagger.h"
#include "morphology/htagger.h"
#include "morphology/mdic.h"
#include "morphology/u_htagger.h"
#include "segment/universal_tokenizer.h"
#include "thesaurus/lei/lei.h"
#include "thesaurus/lei/lei_engine.h"
#include "thesaurus/lei/lei_fst_rules.h"
#include "thesaurus/lei/lei_history.h"
#include "thesaurus/lei/lei_hooks.h"
#include "thesaurus/lei/ssem_db.h"
#include "thesaurus/lei/tei.h"
#include "thesaurus/lei/tei_fso.h"
#include "thesaurus/light_concepts/light_concepts.h"
#include "thesaurus/light_concepts/light_concepts_builder.h"
#include "tokenize/classifier.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/tokenizer_o.h"

int32_t set_tkzo_lei(lei *o, tokenizer_o *tk) {
  if (o->tokenizer != tk) {
    rm_tokenizer_o(o->tokenizer, 0);
    o->tokenizer = tk;
    // A count of 0 is its maker's one holding: the object's makes two.
    if (tk != nullptr && tk->owner == o->owner_tag) tk->ref_count = tk->ref_count == 0 ? 2 : tk->ref_count + 1;
  }
  return o->concept_defs == nullptr ? 0 : set_tkzo_concepts(o->concept_defs, tk);
}

namespace {

const char *key(const lei_config *c, const char *name) {
  return c == nullptr || c->keys == nullptr ? nullptr : get_info_value_at_val(name, c->keys);
}

// A rule automaton of the four-band shape, or none (a file of another shape
// counts as one that does not load).
FSOBJECT *load_rule_fso(const char *path) {
  FSOBJECT *fso = load_fsobject(path);
  if (fso != nullptr && !is_rule_shape_lei_fst_rules(fso)) {
    rm_fsobject(fso);
    return nullptr;
  }
  return fso;
}

lei *from_gram(const char *path) {
  if (path == nullptr) return init_lei();
  FILE *f = fopen(path, "rb");
  if (f == nullptr) {
    kx_exception(0, (std::string("Unable to open ") + path + ".").c_str());
    return init_lei();
  }
  lei *o = lei_hook_table.build_from_gram == nullptr ? nullptr : lei_hook_table.build_from_gram(f);
  fclose(f);
  return o == nullptr ? init_lei() : o;
}

void attach_histories(lei *o) {
  if (o->history == nullptr) o->history = init_lei_history();
  if (o->history->person == nullptr) o->history->person = init_lei_nh_history();
}

}  // namespace

lei *build_lei(const lei_config *c) {
  lei *o = from_gram(key(c, "GRAM"));
  tokenizer_o *charset_tokenizer = nullptr;
  if (const char *p = key(c, "TOKENIZER")) {
    if (std::strncmp(p, "charset:", 8) == 0) {
      charset_tokenizer = charset_tokenizer_of_set(p + 8);
    } else if (tokenizer_o *tk = universal_load_tokenizer_o(p)) {
      rm_tokenizer_o(o->tokenizer, 0);
      o->tokenizer = tk;
    }
  }
  if (const char *p = key(c, "SENTENCE_TOKENIZER")) {
    if (sentence_tkzo *s = load_sentence_tkzo(p)) {
      rm_sentence_tkzo(o->sentence_tokenizer, 0);
      o->sentence_tokenizer = s;
    }
  }
  if (const char *p = key(c, "MDIC")) {
    if (mdic *m = load_mdic(p)) {
      rm_mdic(o->dictionary, 0);
      o->dictionary = m;
    }
  }
  if (const char *p = key(c, "CONCEPTS")) {
    if (concepts *cs = load_concepts(p)) {
      rm_concepts(o->concept_defs, 0);
      o->concept_defs = cs;
    }
  }
  if (const char *p = key(c, "HNTAGGER")) {
    if (hntagger *h = load_hntagger(p)) {
      rm_hntagger(o->np_tagger, 0);
      o->np_tagger = h;
    }
  }
  ssem_db *db = nullptr;
  if (const char *p = key(c, "SSEMDB")) db = load_ssem_db(p);
  if (db != nullptr) {
    rm_ssem_db(o->db, 0);
    o->db = db;
  }
  if (const char *p = key(c, "FSRULES")) {
    if (db == nullptr) kx_exception(0, "A semantic SSEM_DB needs to be specified when FSRULES is used");
    if (FSOBJECT *fso = load_rule_fso(p)) {
      // On the object's alphabet when it has one (that of its tagging
      // rules), which labels the graph's items: rules on an alphabet of
      // their own would name other numbers and match nothing.
      lei_fst_rules *r = fso_to_lei_fst_rules(fso, db, get_alph_lei(o));
      if (r == nullptr) {
        rm_fsobject(fso);
      } else {
        rm_lei_fst_rules(o->fst_rules, 0);
        o->fst_rules = r;
      }
    }
  }
  if (const char *p = key(c, "DERIVED_FIRSTNAMES")) {
    if (classifier *cl = load_classifier(p)) {
      attach_histories(o);
      rm_classifier(o->history->person->first_names, 0);
      o->history->person->first_names = cl;
    }
  }
  if (const char *p = key(c, "NH_HISTORY_RULES")) {
    if (FSOBJECT *fso = load_rule_fso(p)) {
      attach_histories(o);
      lei_fst_rules *r = nullptr;
      if (db != nullptr) {
        r = fso_to_lei_fst_rules(fso, db, get_alph_lei(o));
      } else {
        kx_exception(0, "Unable to build NH_HISTORY_RULES before SSEM_DB is loaded");
      }
      if (r == nullptr) {
        rm_fsobject(fso);
      } else {
        rm_lei_fst_rules(o->history->person->rules, 0);
        o->history->person->rules = r;
      }
    }
  }
  // Set last, so that the concepts loaded above cut their texts with it
  // too.
  if (charset_tokenizer != nullptr) {
    rm_tokenizer_o(o->tokenizer, 0);
    charset_tokenizer->ref_count = 1;
    o->tokenizer = charset_tokenizer;
    set_tkzo_lei(o, charset_tokenizer);
  }
  // No key fills the light concepts but this one; they are kept with the
  // object's file.
  if (const char *p = key(c, "LIGHT_CONCEPTS")) {
    if (light_concepts *lc = load_light_concepts(p)) {
      rm_light_concepts(o->light, 0);
      lc->ref_count = 1;
      o->light = lc;
    }
  }
  return o;
}

// ---------------------------------------------------------------- lookups

namespace {
const tx_data *text_data(const lei *o) {
  return o == nullptr || o->concept_defs == nullptr ? nullptr : o->concept_defs->data;
}
hntagger *htagger_np(const htagger *h) { return h == nullptr ? nullptr : h->hntagger; }
const lei *first_member(const lei *o) {
  if (o == nullptr || o->set == nullptr || o->set->nb_members == 0) return nullptr;
  return static_cast<const lei *>(get_at_dp_tab(o->set->members, 0));
}
}  // namespace

// The concepts record carries no noun-phrase tagger of its own: the taggers
// a lookup may find in the concepts are those of their text data.
tokenizer_o *get_tkzo_lei(const lei *o) {
  if (o == nullptr) return nullptr;
  if (o->tokenizer != nullptr) return o->tokenizer;
  if (o->set != nullptr) return get_tkzo_lei(first_member(o));
  if (o->concept_defs == nullptr) return nullptr;
  const tx_data *d = text_data(o);
  if (d == nullptr) return nullptr;
  if (d->tokenizer != nullptr) return d->tokenizer;
  if (d->hntagger != nullptr) return d->hntagger->tokenizer;
  if (hntagger *h = htagger_np(d->htagger)) return h->tokenizer;
  return nullptr;
}

sentence_tkzo *get_sentence_tokenizer_lei(const lei *o) { return o == nullptr ? nullptr : o->sentence_tokenizer; }

int32_t has_taggger_lei(const lei *o) {
  if (o == nullptr) return 0;
  if (o->np_tagger != nullptr) return 1;
  const tx_data *d = text_data(o);
  if (d == nullptr) return 0;
  return htagger_np(d->htagger) != nullptr || d->hntagger != nullptr || d->u_htagger != nullptr ? 1 : 0;
}

hntagger *get_hntagger_lei(const lei *o) {
  if (o == nullptr) return nullptr;
  if (o->np_tagger != nullptr) return o->np_tagger;
  const tx_data *d = text_data(o);
  if (d == nullptr) return nullptr;
  if (d->hntagger != nullptr) return d->hntagger;
  return htagger_np(d->htagger);
}

u_htagger *get_uhtagger_lei(const lei *o) {
  const tx_data *d = text_data(o);
  return d == nullptr ? nullptr : d->u_htagger;
}

u_tokenizer_o *get_utkzo_lei(const lei *o) {
  u_htagger *u = get_uhtagger_lei(o);
  return u == nullptr ? nullptr : get_utkzo_u_htagger(u);
}

ALPH_O *get_alph_lei(const lei *o) {
  if (o == nullptr) return nullptr;
  if (o->rule_alph != nullptr) return o->rule_alph;
  if (o->set != nullptr && o->set->alph != nullptr) return o->set->alph;
  if (o->fst_rules != nullptr && o->fst_rules->fso != nullptr) return o->fst_rules->fso->getAlph(o->fst_rules->fso, 0);
  return nullptr;
}

int32_t get_alphs_lei(ALPH_O **out, const lei *o) {
  for (int b = 0; b < 4; ++b) out[b] = nullptr;
  const lei *rules_of = o == nullptr ? nullptr : (o->set != nullptr ? first_member(o) : o);
  FSOBJECT *fso = rules_of == nullptr || rules_of->fst_rules == nullptr ? nullptr : rules_of->fst_rules->fso;
  for (uint32_t b = 0; b < 4 && fso != nullptr; ++b)
    if (b < fso->spaceDim(fso)) out[b] = fso->getAlph(fso, b);
  if (o != nullptr && o->set != nullptr) out[0] = out[1] = o->set->alph;
  return 1;
}

ssem_db *get_ssemdb_lei(const lei *o, uint32_t i) {
  if (o == nullptr) return nullptr;
  if (o->set == nullptr) return o->db;
  if (i >= o->set->nb_members) return nullptr;
  const lei *m = static_cast<const lei *>(get_at_dp_tab(o->set->members, i));
  return m == nullptr ? nullptr : m->db;
}

// ---------------------------------------------------------------- graph alphabet

void sync_tei_lei(tei *g, lei *o, lei_engine *e) {
  ALPH_O *A = get_alph_lei(o);
  const uint64_t serial = o != nullptr ? o->serial : 0;
  if (e != nullptr && g == e->graph && e->kept_alph != nullptr) {
    // The copy kept from the last text serves the same object again, empty
    // of that text's additions as the pool hands a copy out; another object
    // gets its own.
    const bool same = g->alph == e->kept_alph && e->text_alph == e->kept_alph && e->text_alph_serial == serial &&
                      e->text_alph_source == A && (A == nullptr || A->kind != LEI_ALPH_SET_KIND);
    e->kept_alph = nullptr;
    if (!same) {
      e->text_alph = nullptr;
      release_tei(g, e);
    }
  }
  if (A == nullptr || A->kind != LEI_ALPH_SET_KIND) {
    const bool taking = g->alph == nullptr;
    // A graph that holds its alphabet and its second one already (every
    // sentence after a text's first) has nothing to set.
    if (const tei_fso *s = g->store; !taking && (s == nullptr || s->alph == nullptr || s->alph[1] != nullptr)) return;
    set_object_alph_tei(g, A, serial, e);
    if (taking && e != nullptr && g == e->graph && g->alph != nullptr) {
      e->text_alph = g->alph;
      e->text_alph_serial = serial;
      e->text_alph_source = A;
    }
    return;
  }
  // A count of 0 is the object's own holding: the graph's set adds one, and
  // drops it again when it takes another object's alphabet.
  if (A->ref_count == 0) A->ref_count = 1;
  if (g->alph == nullptr) {
    alph_set *set = init_alph_set();
    if (set == nullptr) return;
    set_threadid_alph_set(set, g->owner_tag);
    set_primary_alph_alph_set(set, A);
    hash_string *h = init_hash_string(1000, 0);
    if (h != nullptr) h->owner_tag = g->owner_tag;
    ALPH_O *secondary = hash_string_to_alph_o(h);
    if (secondary != nullptr) {
      secondary->owner_tag = g->owner_tag;
      add_secondary_alph_alph_set(set, secondary);
    }
    ALPH_O *a = alph_set_to_alph_o(set);
    if (a == nullptr) {
      rm_alph_set(set, set->owner_tag);
      return;
    }
    a->owner_tag = g->owner_tag;
    // The graph's one reference.
    if (a->ref_count == 0) a->ref_count = 1;
    g->alph = a;
    if (g->store != nullptr && g->store->alph != nullptr) g->store->alph[0] = a;
  } else if (g->alph->kind != LEI_ALPH_SET_KIND) {
    kx_exception(0, "Incorrect Mixture of alphabets");
    return;
  } else {
    auto *set = static_cast<alph_set *>(g->alph->inner);
    if (set->count == 0 || get_at_dp_tab(set->alphs, 0) != A) {
      set_primary_alph_alph_set(set, A);
      reset_last_alph_alph_set(set);
    }
  }
  tei_fso *s = g->store;
  if (s != nullptr && s->alph != nullptr && s->alph[1] == nullptr) s->alph[1] = alp_int_to_alph_o(init_alp_int(0));
}
