// User dictionaries, ignore list and localisation of a speller.
#include "spell/speller/speller_user.h"

#include "encodings/entity_tables.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "fst/fsobject.h"
#include "fst/props.h"
#include "fst/lazy/dyn_union.h"
#include "fst/union_fso.h"
#include "fst/layouts/at_l13.h"
#include "spell/speller/speller.h"
#include "spell/speller/speller_context.h"
#include "spell/speller/speller_core.h"
#include "spell/speller/speller_engine.h"
#include "spell/speller/speller_word_state.h"
#include "spell/speller/user_dic.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr uint32_t NONE = 100000000;

// A speller relocated from an image keeps the image's set as it lies: its
// slots are sized to the image and its flags lie in the mapping, which is
// read-only and shared. Before its first change the speller takes a set of
// its own listing the same dictionaries; the image's stays untouched, and
// the image's release gives the own set back. False when memory ran out.
bool own_set(speller *sp) {
  user_dic_set *set = sp->user_dics;
  if (set != nullptr && set->owner_tag != -1) return true;
  user_dic_set *own = own_copy_user_dic_set(set);
  if (own == nullptr) return false;
  ++own->ref_count;
  sp->user_dics = own;
  return true;
}

// What adding words works in: the speller's own word engine (none while it
// is busy, and then nothing is added) and engine; for a speller that has no
// scratch of its own (relocated from an image, or read for threads, whose
// checks go through a thread speller engine) ones made for the call.
class word_scratch {
 public:
  explicit word_scratch(speller *sp) : sp_(sp) {
    if (sp->word_engine != nullptr) {
      we_ = get_speller_word_engine(sp);
      taken_ = we_ != nullptr;
    } else {
      we_ = made_we_ = new_speller_word_engine();
    }
    engine_ = sp->engine;
    if (engine_ == nullptr) engine_ = made_engine_ = new_speller_engine();
  }
  ~word_scratch() {
    if (taken_) release_speller_word_engine(sp_);
    if (made_we_ != nullptr) rm_speller_word_engine(made_we_, 0);
    if (made_engine_ != nullptr) rm_speller_engine(made_engine_, 0);
  }
  word_scratch(const word_scratch &) = delete;
  word_scratch &operator=(const word_scratch &) = delete;
  // Null when there is nothing to work in.
  speller_word_engine *word_engine() const { return engine_ != nullptr ? we_ : nullptr; }
  speller_engine *engine() const { return engine_; }

 private:
  speller *sp_;
  bool taken_ = false;  // the speller's own word engine, given back at the end
  speller_word_engine *we_ = nullptr, *made_we_ = nullptr;
  speller_engine *engine_ = nullptr, *made_engine_ = nullptr;
};

bool bad_index(const speller *sp, uint32_t index) {
  const user_dic_set *set = sp->user_dics;
  return index >= set->nb_dics || set->dics[index] == nullptr;
}

// The searched automaton: the core's alone, or its union with the set's
// active dictionaries (lazy, or the set's materialised union).
void rebuild_active(speller *sp, bool lazy) {
  if (sp->core == nullptr) return;
  FSOBJECT *main = sp->core->main_fso;
  FSOBJECT *uni = sp->user_dics->active_union;
  FSOBJECT *next = main;
  if (uni != nullptr) {
    FSOBJECT *made = lazy ? dyn_union_fso(main, uni, 0) : union_fso(main, uni);
    if (made != nullptr) {
      props *from = main->props(main);
      props *to = made->props(made);
      if (from != nullptr && to != nullptr && from->dim > 1 && to->dim > 1)
        to->epsilon[1] = from->epsilon[1];
      next = made;
    }
  }
  if (next == sp->active_fso) return;
  // Take the new holding before the old one goes: a lazy union holds the
  // automaton it may replace.
  ++next->ref_count;
  if (sp->active_fso != nullptr) sp->active_fso->rmO(sp->active_fso, 0);
  sp->active_fso = next;
}

uint32_t activate(speller *sp, uint32_t index, bool lazy) {
  if (!own_set(sp) || bad_index(sp, index)) return 0;
  if (sp->user_dics->dics[index]->active != 0) return 1;
  activate_udic_user_dic_set(sp->user_dics, index);
  rebuild_active(sp, lazy);
  sp->context->uses_user_dic = 1;
  return 1;
}

int32_t reset_active(speller *sp, int32_t fallback) {
  if (sp->active_fso != nullptr && sp->active_fso->resetXFSO != nullptr)
    return sp->active_fso->resetXFSO(sp->active_fso);
  return fallback;
}

template <class Add>
void words_of_file(speller *sp, FILE *stream, Add add) {
  d_string *line = init_d_string(200);
  if (line == nullptr) return;
  tokenizer_o *tk = sp->tokenizer;
  token *t = getToken_tokenizer_o(tk);
  while (d_string_fgets(line, stream)) {
    const char *text = get_buff_d_string(line);
    if (text[0] == 0) continue;
    for (token *k = first_token_tokenizer_o(tk, t, text); k != nullptr;
         k = next_token_tokenizer_o(tk, t, text))
      add(get_buff_d_string(k->word));
  }
  rmToken_tokenizer_o(tk, t, 0);
  free_d_string(line);
}

user_dic_speller_parts parts_of(speller *sp, const word_scratch &scratch) {
  user_dic_speller_parts parts{};
  parts.word_engine = scratch.word_engine();
  parts.map = sp->core != nullptr ? sp->core->map : nullptr;
  parts.engine = scratch.engine();
  parts.set = sp->user_dics;
  parts.to_local = sp->to_local;
  parts.from_local = sp->from_local;
  return parts;
}

}  // namespace

uint32_t add_word_user_dic(user_dic *dic, char *word, speller *sp) {
  // An active dictionary's word also goes into the set's union.
  if (!own_set(sp)) return dic->nb_words;
  const word_scratch scratch(sp);
  if (scratch.word_engine() == nullptr) return dic->nb_words;
  const user_dic_speller_parts parts = parts_of(sp, scratch);
  return add_word_parts_user_dic(dic, word, &parts);
}

user_dic *load_user_dic(FILE *stream, speller *sp) {
  const word_scratch scratch(sp);
  if (scratch.word_engine() == nullptr) return nullptr;
  const user_dic_speller_parts parts = parts_of(sp, scratch);
  return load_parts_user_dic(stream, &parts);
}

uint32_t add_user_dic_speller(speller *sp, user_dic *dic) {
  if (!own_set(sp)) return NONE;
  return add_dic_user_dic_set(sp->user_dics, dic);
}

uint32_t load_user_dic_speller(speller *sp, FILE *stream) {
  return add_user_dic_speller(sp, load_user_dic(stream, sp));
}

uint32_t new_user_dic_speller(speller *sp) {
  return add_user_dic_speller(sp, create_empty_user_dic());
}

uint32_t activate_user_dic_speller(speller *sp, uint32_t index) { return activate(sp, index, true); }

uint32_t hardwire_activate_user_dic_speller(speller *sp, uint32_t index) {
  return activate(sp, index, false);
}

void activate_current_user_dic_speller(speller *sp) {
  if (!own_set(sp)) return;
  const uint32_t k = sp->user_dics->current;
  if (k != NONE && !bad_index(sp, k) && sp->user_dics->dics[k]->active == 0)
    activate_udic_user_dic_set(sp->user_dics, k);
}

uint32_t deactivate_user_dic_speller(speller *sp, uint32_t index, int32_t owner) {
  if (!own_set(sp) || bad_index(sp, index)) return 0;
  if (sp->user_dics->dics[index]->active == 0) return 1;
  deactivate_user_dic_user_dic_set(sp->user_dics, index, owner);
  if (sp->active_fso != nullptr) rebuild_active(sp, true);
  return 1;
}

uint32_t rm_user_dic_speller(speller *sp, uint32_t index, int32_t owner) {
  if (!own_set(sp) || bad_index(sp, index)) return 0;
  if (sp->user_dics->dics[index]->active != 0) deactivate_user_dic_speller(sp, index, owner);
  rm_user_dic_user_dic_set(sp->user_dics, index, owner);
  return 1;
}

uint32_t set_current_user_dic_speller(speller *sp, uint32_t index) {
  if (!own_set(sp) || bad_index(sp, index)) return 0;
  if (sp->user_dics->dics[index]->active == 0) activate_user_dic_speller(sp, index);
  sp->user_dics->current = index;
  return 1;
}

uint32_t current_user_dic_speller(const speller *sp) { return sp->user_dics->current; }

uint32_t nb_user_dic_speller(const speller *sp) { return sp->user_dics->nb_dics; }

int32_t is_user_dic_active_speller(uint32_t index, const speller *sp) {
  if (bad_index(sp, index)) return -1;
  return sp->user_dics->dics[index]->active != 0 ? 1 : 0;
}

int32_t add_word_current_user_dic_speller(speller *sp, char *word) {
  if (!own_set(sp)) return 0;
  user_dic_set *set = sp->user_dics;
  uint32_t k = set->current;
  if (set->nb_dics == 0) {
    k = new_user_dic_speller(sp);
    activate_user_dic_speller(sp, k);
    set->current = k;
  } else if (k == NONE || bad_index(sp, k)) {
    k = 0;
    if (!bad_index(sp, 0) && set->dics[0]->active == 0) activate_user_dic_speller(sp, 0);
  }
  if (bad_index(sp, k)) return 0;
  const int32_t added = static_cast<int32_t>(add_word_user_dic(set->dics[k], word, sp));
  return reset_active(sp, added);
}

uint32_t add_word_user_dic_speller(uint32_t index, speller *sp, char *word) {
  if (bad_index(sp, index)) return 0;
  add_word_user_dic(sp->user_dics->dics[index], word, sp);
  return 1;
}

int32_t add_words_in_file_to_current_user_dic(speller *sp, FILE *stream) {
  words_of_file(sp, stream, [sp](char *w) { add_word_current_user_dic_speller(sp, w); });
  return 0;
}

int32_t add_words_in_file_to_user_dic(uint32_t index, speller *sp, FILE *stream) {
  if (bad_index(sp, index)) return 0;
  words_of_file(sp, stream, [sp, index](char *w) { add_word_user_dic_speller(index, sp, w); });
  return 0;
}

void save_user_dic_words_in_file(FILE *stream, speller *sp) {
  const uint32_t k = sp->user_dics->current;
  if (k != NONE && !bad_index(sp, k)) save_word_list_user_dic(stream, sp->user_dics->dics[k]);
}

uint32_t save_user_dic_in_file(FILE *stream, uint32_t index, speller *sp) {
  if (bad_index(sp, index)) return 0;
  save_word_list_user_dic(stream, sp->user_dics->dics[index]);
  return 1;
}

void ignore_word_speller(speller *sp, char *word) {
  if (sp->to_local != nullptr) apply_tr_ascii(word, sp->to_local);
  if (sp->ignore_list == nullptr) {
    sp->ignore_list = init_at_l13(100);
    if (sp->ignore_list != nullptr) add_state_atl13(sp->ignore_list);
  }
  if (sp->ignore_list != nullptr) add_path_tree_atl13(sp->ignore_list, 0, word, 5);
  sp->context->uses_ignore = 1;
  if (sp->from_local != nullptr) apply_tr_ascii(word, sp->from_local);
}

void localize_speller(speller *sp, const ascii_dec *speller_chars, const ascii_dec *caller_chars) {
  if (sp->to_local == nullptr) sp->to_local = static_cast<unsigned char *>(kx_alloc0(256));
  if (sp->from_local == nullptr) sp->from_local = static_cast<unsigned char *>(kx_alloc0(256));
  if (sp->to_local == nullptr || sp->from_local == nullptr) return;
  build_tr_from_absolute_ascii(sp->to_local, caller_chars, speller_chars);
  build_tr_from_absolute_ascii(sp->from_local, speller_chars, caller_chars);
}
