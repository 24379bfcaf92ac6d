// The compound speller: record, file and corrections.
#include "spell/cspeller/cspeller.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/p_engine.h"
#include "fst/stream_words.h"
#include "fst/layouts/at_dir_13.h"
#include "fst/layouts/dir_table.h"

namespace {

constexpr int32_t NONE_TAG = 100000000;
constexpr unsigned char NO_INSERT = '@';
constexpr unsigned char WORD_END = '#';
constexpr uint32_t MIN_PART = 4;  // the shortest half of a split

void report(const char *format, const char *path) {
  std::string text(std::strlen(format) + std::strlen(path) + 1, '\0');
  snprintf(text.data(), text.size(), format, path);
  pup_exeption(KX_LEVEL_ERROR, text.c_str());
}

bool get_i32(FILE *stream, int32_t *value) {
  uint32_t v = 0;
  if (!fst_get_u32(stream, &v)) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

void release_fso(FSOBJECT *fso) {
  if (fso != nullptr && fso->rmO != nullptr) fso->rmO(fso, 0);
}

// A read object arrives with no holding: give it the reader's one.
FSOBJECT *held(FSOBJECT *fso) {
  if (fso != nullptr && fso->ref_count == 0) fso->ref_count = 1;
  return fso;
}

AT_DIR_13 *held(AT_DIR_13 *dir) {
  if (dir != nullptr && dir->ref_count == 0) dir->ref_count = 1;
  return dir;
}

bool holds(const AT_DIR_13 *dir, const char *word) {
  return dir != nullptr && isin_at_dir_13(word, dir) != FSO_ABSENT;
}

// A path's end: a state of type 5; the packed layouts keep only whether a
// state is final (type 1), so there any final state.
bool final_state(FSOBJECT *t, uint32_t state) {
  const int32_t type = t->stateType(t, state);
  if (t->type == FSO_TYPE_TR_LT113 || t->type == FSO_TYPE_TR_LT114) return type != 0;
  return type == 5;
}

// The transducer's output bytes for `input` (one per input byte), from
// state 0 to a final state consuming the whole input; the first such
// path in transition order. The transducer is small and near-deterministic,
// so a depth-first walk with an explicit stack serves.
bool transduce(FSOBJECT *t, const std::string &input, std::string *output) {
  if (t == nullptr || nbStates_fsobject(t) == 0 || t->spaceDim(t) < 2) return false;
  struct frame {
    uint32_t state;
    void *cursor;
    void *at;  // the transition being followed, null before the first
  };
  std::vector<frame> stack;
  auto open = [&](uint32_t state) {
    frame f{state, t->getTransX(t), nullptr};
    stack.push_back(f);
  };
  auto close_all = [&]() {
    for (frame &f : stack)
      if (f.cursor != nullptr) t->freeTransX(t, f.cursor);
    stack.clear();
  };
  output->clear();
  open(0);
  while (!stack.empty()) {
    frame &f = stack.back();
    const size_t depth = stack.size() - 1;
    if (depth == input.size()) {
      if (final_state(t, f.state)) {
        close_all();
        return true;
      }
      t->freeTransX(t, f.cursor);
      stack.pop_back();
      if (!stack.empty()) output->pop_back();
      continue;
    }
    if (f.cursor == nullptr) {
      close_all();
      return false;
    }
    const uint32_t want = static_cast<unsigned char>(input[depth]);
    f.at = f.at == nullptr ? t->firstTransX(t, f.cursor, f.state) : t->nextTransX(t, f.cursor);
    while (f.at != nullptr && t->labelX(t, f.cursor, 0) != want) f.at = t->nextTransX(t, f.cursor);
    if (f.at == nullptr) {
      t->freeTransX(t, f.cursor);
      stack.pop_back();
      if (!stack.empty()) output->pop_back();
      continue;
    }
    output->push_back(static_cast<char>(t->labelX(t, f.cursor, 1)));
    const uint32_t next = t->arrStateX(t, f.cursor);
    open(next);
  }
  return false;
}

// The word with the transducer's insertions, or false when the transducer
// does not accept it.
bool insertions(const cspeller *sp, const std::string &word, std::string *out) {
  std::string produced;
  if (!transduce(sp->transducer, word + static_cast<char>(WORD_END), &produced)) return false;
  out->clear();
  for (size_t i = 0; i < word.size(); ++i) {
    if (static_cast<unsigned char>(produced[i]) != NO_INSERT) out->push_back(produced[i]);
    out->push_back(word[i]);
  }
  if (static_cast<unsigned char>(produced.back()) != NO_INSERT) out->push_back(produced.back());
  return true;
}

bool correction(const cspeller *sp, char *word, std::string *out) {
  const size_t n = std::strlen(word);
  if (n == 0) return false;
  const unsigned char first = static_cast<unsigned char>(word[0]);
  if (std::islower(first)) {
    word[0] = static_cast<char>(std::toupper(first));
    const bool found = holds(sp->dictionary, word);
    if (found) *out = word;
    word[0] = static_cast<char>(first);
    if (found) return true;
  }
  const std::string w(word, n);
  if (insertions(sp, w, out)) return true;
  std::string shorter;
  for (size_t i = 0; i < n; ++i) {
    shorter = w.substr(0, i) + w.substr(i + 1);
    if (!shorter.empty() && holds(sp->dictionary, shorter.c_str())) {
      *out = shorter;
      return true;
    }
  }
  if (sp->split_dictionary != nullptr && sp->dictionary != nullptr) {
    d_string *split = init_d_string(n + 2);
    const bool found = insert_white_space(split, word, static_cast<uint32_t>(n), sp->dictionary) != 0;
    if (found) out->assign(split->buffer, split->length);
    free_d_string(split);
    if (found) return true;
  }
  for (size_t i = 0; i < n; ++i) {
    shorter = w.substr(0, i) + w.substr(i + 1);
    if (!shorter.empty() && insertions(sp, shorter, out)) return true;
  }
  return false;
}

}  // namespace

cspeller *init_cspeller() { return static_cast<cspeller *>(kx_alloc0(sizeof(cspeller))); }

cspeller *build_cspeller(AT_DIR_13 *dictionary, FSOBJECT *transducer, FSOBJECT *extra,
                         AT_DIR_13 *split_dictionary) {
  cspeller *sp = init_cspeller();
  if (sp == nullptr) return nullptr;
  sp->dictionary = dictionary;
  sp->transducer = transducer;
  sp->extra = extra;
  sp->split_dictionary = split_dictionary;
  for (AT_DIR_13 *d : {dictionary, split_dictionary})
    if (d != nullptr && d->owner_tag == 0) ++d->ref_count;
  for (FSOBJECT *f : {transducer, extra})
    if (f != nullptr && f->owner_tag == 0) ++f->ref_count;
  return sp;
}

void rm_cspeller(cspeller *sp, int32_t owner) {
  if (sp == nullptr) return;
  if (sp->ref_count >= 2) {
    if (owner == sp->owner_tag) --sp->ref_count;
    return;
  }
  // A record relocated from an image owns nothing it could free.
  if (sp->owner_tag == -1) return;
  if (sp->dictionary != nullptr) rm_at_dir_13(sp->dictionary, 0);
  if (sp->split_dictionary != nullptr) rm_at_dir_13(sp->split_dictionary, 0);
  release_fso(sp->transducer);
  release_fso(sp->extra);
  kx_free(sp);
}

int32_t write_cspeller(FILE *stream, const cspeller *sp) {
  if (sp == nullptr || sp->dictionary == nullptr || sp->transducer == nullptr) return 0;
  kx_write_int32_t(stream, CSPELLER_TYPE);
  kx_write_int32_t(stream, CSPELLER_VERSION);
  write_at_dir_13(stream, sp->dictionary);
  write_fsobject(sp->transducer, stream);
  if (sp->extra != nullptr) {
    kx_write_int32_t(stream, T_FSOBJECT);
    write_fsobject(sp->extra, stream);
  } else {
    kx_write_int32_t(stream, NONE_TAG);
  }
  if (sp->split_dictionary != nullptr) {
    kx_write_int32_t(stream, static_cast<int32_t>(AT_DIR_13_TYPE));
    write_at_dir_13(stream, sp->split_dictionary);
  } else {
    kx_write_int32_t(stream, NONE_TAG);
  }
  return 1;
}

cspeller *read_cspeller(FILE *stream) {
  int32_t type = 0, version = 0;
  if (!get_i32(stream, &type) || type != CSPELLER_TYPE) return nullptr;
  if (!get_i32(stream, &version) || (version != 1 && version != 2)) return nullptr;
  AT_DIR_13 *dictionary = held(read_at_dir_13(stream));
  if (dictionary == nullptr) return nullptr;
  FSOBJECT *transducer = held(read_fsobject(stream));
  FSOBJECT *extra = nullptr;
  AT_DIR_13 *split = nullptr;
  bool ok = transducer != nullptr && transducer->spaceDim(transducer) >= 2;
  if (ok && version == 2) {
    int32_t tag = 0;
    ok = get_i32(stream, &tag) && (tag == T_FSOBJECT || tag == NONE_TAG);
    if (ok && tag == T_FSOBJECT) ok = (extra = held(read_fsobject(stream))) != nullptr;
    ok = ok && get_i32(stream, &tag) &&
         (tag == static_cast<int32_t>(AT_DIR_13_TYPE) || tag == NONE_TAG);
    if (ok && tag == static_cast<int32_t>(AT_DIR_13_TYPE))
      ok = (split = held(read_at_dir_13(stream))) != nullptr;
  }
  cspeller *sp = ok ? init_cspeller() : nullptr;
  if (sp == nullptr) {
    rm_at_dir_13(dictionary, 0);
    if (split != nullptr) rm_at_dir_13(split, 0);
    release_fso(transducer);
    release_fso(extra);
    return nullptr;
  }
  sp->dictionary = dictionary;
  sp->transducer = transducer;
  sp->extra = extra;
  sp->split_dictionary = split;
  return sp;
}

cspeller *load_cspeller(const char *path) {
  FILE *in = fopen(path, "rb");
  if (in == nullptr) {
    report("Unable to open %s.", path);
    return nullptr;
  }
  int32_t family = 0;
  cspeller *sp = nullptr;
  if (read_file_type(in, &family) != CSPELLER_TYPE)
    report("Incorrect file type in %s.", path);
  else
    sp = read_cspeller(in);
  p_fclose(in);
  return sp;
}

int32_t save_cspeller(const char *path, const cspeller *sp) {
  FILE *out = fopen(path, "wb");
  if (out == nullptr) {
    report("%s: cannot open file for writing", path);
    return 0;
  }
  write_file_type(out, 106, CSPELLER_TYPE);
  const int32_t ok = write_cspeller(out, sp);
  if (p_fclose(out) != 0 || ok == 0) {
    remove(path);
    return 0;
  }
  return 1;
}

int32_t is_word_correct_cspeller(const char *word, const cspeller *sp) {
  return sp != nullptr && holds(sp->dictionary, word) ? 1 : 0;
}

int32_t suggest_correction_cspeller(d_string *out, dl_tab *offsets, int32_t, char *word,
                                    const cspeller *sp, p_engine *) {
  if (sp == nullptr || sp->dictionary == nullptr || word == nullptr) return 0;
  std::string found;
  if (!correction(sp, word, &found)) return 0;
  memcpy_d_string(out, found.data(), found.size());
  set_at_dl_tab(offsets, 0, 0);
  return 1;
}

int32_t insert_white_space(d_string *out, const char *word, uint32_t length,
                           const AT_DIR_13 *dictionary) {
  if (dictionary == nullptr || dictionary->length == 0 || length < 2 * MIN_PART) return 0;
  const auto *bytes = reinterpret_cast<const unsigned char *>(word);
  uint32_t s = 0;
  for (uint32_t walked = 0; walked < length && walked <= length - MIN_PART; ++walked) {
    if (walked >= MIN_PART) {
      const uint32_t type = dir_final_value(dictionary, s);
      if (type != FSO_ABSENT && type != 0) {
        const std::string rest(word + walked, length - walked);
        if (isin_at_dir_13(rest.c_str(), dictionary) != FSO_ABSENT) {
          memcpy_d_string(out, word, walked);
          d_string_add_char(out, ' ');
          strcat_d_string(out, rest.c_str());
          return 1;
        }
      }
    }
    s = dir_step(dictionary, s, bytes[walked]);
    if (s == FSO_ABSENT) return 0;
  }
  return 0;
}

void check_words_file_cspeller(FILE *out, FILE *in, const cspeller *sp) {
  d_string *line = init_d_string(200);
  d_string *fix = init_d_string(200);
  dl_tab *offsets = init_dl_tab(4);
  while (d_string_fgets(line, in)) {
    line->buffer[std::strcspn(line->buffer, "\r\n")] = '\0';
    if (line->buffer[0] == '\0') continue;
    if (is_word_correct_cspeller(line->buffer, sp) != 0) {
      fprintf(out, "IN: %s\n", line->buffer);
      continue;
    }
    fprintf(out, "OUT: %s\n", line->buffer);
    if (suggest_correction_cspeller(fix, offsets, 0, line->buffer, sp, nullptr) != 0)
      fprintf(out, "-> %s,", fix->buffer);
    fputs("\n", out);
  }
  free_dl_tab(offsets);
  free_d_string(fix);
  free_d_string(line);
}
