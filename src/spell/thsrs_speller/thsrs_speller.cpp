#include "spell/thsrs_speller/thsrs_speller.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "encodings/unicode/accent_table.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/system.h"
#include "fst/p_engine.h"
#include "thesaurus/thesaurus/thesaurus.h"
#include "tokenize/classifier.h"
#include "tokenize/huf_hash_string.h"
#include "tokenize/sent_info.h"

namespace {

void report(const std::string &text) { pup_exeption(0, text.c_str()); }

bool read_word(FILE *stream, int32_t *value) {
  unsigned char b[4];
  if (fread(b, 1, 4, stream) != 4) return false;
  *value = static_cast<int32_t>(kx_get_le32(b));
  return true;
}

// Words at most this far on either side of the examined word make its
// context.
constexpr uint32_t kWindow = 5;

// The context of word i with `word` in its place: words e .. min(n-1, i+5)
// joined by '/', lower-cased with the Latin-1 table. The first word of the
// context is e = max(0, i - 5).
void build_context(d_string *out, const sent_info *si, uint32_t i, const char *word,
                   std::string *scratch) {
  const uint32_t n = nb_words_sent_info(si);
  const uint32_t e = i > kWindow ? i - kWindow : 0;
  const uint32_t last = i + kWindow < n ? i + kWindow : n - 1;
  scratch->clear();
  for (uint32_t k = e; k <= last; ++k) {
    if (k > e) scratch->push_back('/');
    scratch->append(k == i ? word : si_word(si, k));
  }
  tolower_all_brute_std(out, scratch->c_str());
}

// Multi-word matches of the classifier over the context; their word spans
// into `words` (2m, 2m + 1).
int32_t match_contexts(dl_tab *words, dl_tab *offsets, d_string *context, const classifier *cl) {
  if (cl == nullptr || context->length == 0) return 0;
  return match_pattern_with_string_classifier(words, offsets, nullptr, get_buff_d_string(context),
                                              '/', cl, 0, 0, nullptr);
}

// Bytes of words s..t of the '/'-joined text, '/' given as ' '.
void phrase_of(d_string *out, const d_string *context, int32_t s, int32_t t) {
  const char *text = context->buffer;
  const uint64_t length = context->length;
  uint64_t start = 0;
  int32_t word = 0;
  while (word < s && start < length) {
    if (text[start] == '/') ++word;
    ++start;
  }
  uint64_t end = start;
  while (end < length) {
    if (text[end] == '/' && word == t) break;
    if (text[end] == '/') ++word;
    ++end;
  }
  ncpy_d_string(out, text + start, end - start);
  for (uint64_t k = 0; k < out->length; ++k)
    if (out->buffer[k] == '/') out->buffer[k] = ' ';
}

struct scratch_set {
  p_engine *pool;
  d_string *context;
  d_string *alternatives;
  dl_tab *words;
  dl_tab *offsets;
};

scratch_set borrow(p_engine *pool) {
  scratch_set s{pool, nullptr, nullptr, nullptr, nullptr};
  if (pool != nullptr) {
    s.context = get_ds_p_engine(pool);
    s.alternatives = get_ds_p_engine(pool);
    s.words = get_dl_p_engine(pool);
    s.offsets = get_dl_p_engine(pool);
  } else {
    s.context = init_d_string(256);
    s.alternatives = init_d_string(64);
    s.words = init_dl_tab(16);
    s.offsets = init_dl_tab(16);
  }
  return s;
}

void give_back(scratch_set &s) {
  if (s.pool != nullptr) {
    release_ds_p_engine(s.pool, s.context);
    release_ds_p_engine(s.pool, s.alternatives);
    release_dl_p_engine(s.pool, s.words);
    release_dl_p_engine(s.pool, s.offsets);
  } else {
    free_d_string(s.context);
    free_d_string(s.alternatives);
    free_dl_tab(s.words);
    free_dl_tab(s.offsets);
  }
}

}  // namespace

thsrs_speller *init_thsrs_speller() {
  auto *sp = static_cast<thsrs_speller *>(kx_alloc0(sizeof(thsrs_speller)));
  if (sp != nullptr) sp->ref_count = 1;
  return sp;
}

thsrs_speller *build_thsrs_speller(thesaurus *th, classifier *contexts) {
  thsrs_speller *sp = init_thsrs_speller();
  if (sp == nullptr) return nullptr;
  sp->th = th;
  sp->contexts = contexts;
  if (th != nullptr) ++th->ref_count;
  if (contexts != nullptr) ++contexts->ref_count;
  return sp;
}

void rm_thsrs_speller(thsrs_speller *sp, int32_t owner) {
  if (sp == nullptr) return;
  if (owner != sp->owner_tag && sp->owner_tag != -1) return;
  if (sp->ref_count > 1) {
    --sp->ref_count;
    return;
  }
  if (sp->owner_tag == -1) return;  // the parts lie in the image
  rm_thesaurus(sp->th);
  // Each classifier goes by its own tag: a part built or read for this
  // speller carries 0 whoever owns the speller.
  if (sp->contexts != nullptr) rm_classifier(sp->contexts, sp->contexts->owner_tag);
  if (sp->user_contexts != nullptr) rm_classifier(sp->user_contexts, sp->user_contexts->owner_tag);
  kx_free(sp);
}

int32_t load_config_thsrs_speller() { return 0; }

thsrs_speller *read_thsrs_speller(FILE *stream) {
  int32_t type = 0, version = 0;
  if (!read_word(stream, &type) || type != THSRS_SPELLER_TYPE) {
    report("Incorrect file type.\n");
    return nullptr;
  }
  if (!read_word(stream, &version) || version != THSRS_SPELLER_VERSION) {
    report("Unknown version.\n");
    return nullptr;
  }
  // The thesaurus reader takes its type word on trust: look at it here and
  // step back over it.
  int32_t th_type = 0;
  if (!read_word(stream, &th_type) || th_type != THESAURUS_TYPE ||
      fseek(stream, -4, SEEK_CUR) != 0) {
    report("Bad thesaurus speller in file.\n");
    return nullptr;
  }
  thesaurus *th = read_thesaurus(stream);
  if (th == nullptr) return nullptr;
  classifier *cl = read_classifier(stream);
  if (cl == nullptr) {
    rm_thesaurus(th);
    return nullptr;
  }
  thsrs_speller *sp = init_thsrs_speller();
  if (sp == nullptr) {
    rm_thesaurus(th);
    rm_classifier(cl, cl->owner_tag);
    return nullptr;
  }
  sp->th = th;  // the readers' references become the speller's
  sp->contexts = cl;
  return sp;
}

int32_t write_thsrs_speller(FILE *stream, const thsrs_speller *sp) {
  if (sp == nullptr || sp->th == nullptr || sp->contexts == nullptr) return 0;
  // The thesaurus is written into a buffer first: it refuses a thesaurus
  // without a store, and the speller's block must then not begin.
  char *bytes = nullptr;
  size_t size = 0;
  FILE *mem = open_memstream(&bytes, &size);
  if (mem == nullptr) return 0;
  const int32_t ok = write_thesaurus(mem, sp->th);
  fclose(mem);
  if (!ok) {
    free(bytes);
    return 0;
  }
  kx_write_int32_t(stream, THSRS_SPELLER_TYPE);
  kx_write_int32_t(stream, THSRS_SPELLER_VERSION);
  fwrite(bytes, 1, size, stream);
  free(bytes);
  write_classifier(stream, sp->contexts);
  return 1;
}

int32_t save_thsrs_speller(const char *path, const thsrs_speller *sp) {
  return kx_write_file_with(path, [sp](FILE *out) {
    write_file_type(out, KX_FAMILY_ENGINE, THSRS_SPELLER_TYPE);
    return write_thsrs_speller(out, sp) != 0;
  });
}

thsrs_speller *load_thsrs_speller(const char *path) {
  FILE *in = fopen(path, "rb");
  if (in == nullptr) {
    report(std::string("Unable to open ") + path + ".\n");
    return nullptr;
  }
  int32_t family = 0;
  const int32_t type = read_file_type(in, &family);
  thsrs_speller *sp = nullptr;
  if (type != THSRS_SPELLER_TYPE)
    report(std::string("Incorrect file type in ") + path + ".\n");
  else
    sp = read_thsrs_speller(in);
  fclose(in);
  return sp;
}

int32_t add_user_thsrs_thsrs_speller(thsrs_speller *sp, const char *path) {
  if (sp == nullptr || sp->th == nullptr) return 0;
  FILE *in = fopen(path, "rb");
  if (in == nullptr) {
    report(std::string("Unable to open ") + path + ".\n");
    return 0;
  }
  load_user_file_thesaurus(sp->th, in);
  fclose(in);
  return 1;
}

int32_t add_user_context_thsrs_speller(thsrs_speller *sp, const char *path) {
  if (sp == nullptr) return 0;
  set_trace_build_classifier(0);
  classifier *cl = build_classifier_with_strings(path, 0, ',', 1);
  if (cl == nullptr) return 0;
  if (sp->user_contexts != nullptr) rm_classifier(sp->user_contexts, sp->user_contexts->owner_tag);
  sp->user_contexts = cl;  // the builder's reference becomes the speller's
  return 1;
}

int32_t check_misuse_thsrs_speller(d_string *out, dl_tab *span, sent_info *si,
                                   const thsrs_speller *sp, p_engine *pool) {
  if (sp == nullptr || si == nullptr || sp->th == nullptr || span == nullptr) return 0;
  const uint32_t n = nb_words_sent_info(si);
  if (n == 0) return 0;
  scratch_set s = borrow(pool);
  std::string joined;
  int32_t found = 0;
  for (uint32_t i = 0; i < n && !found; ++i) {
    const char *word = si_word(si, i);
    if (word == nullptr || *word == '\0') continue;
    clear_d_string(s.alternatives);
    if (lookup_word_thesaurus(s.alternatives, word, sp->th) <= 0) continue;
    build_context(s.context, si, i, word, &joined);
    if (match_contexts(s.words, s.offsets, s.context, sp->contexts) > 0 ||
        match_contexts(s.words, s.offsets, s.context, sp->user_contexts) > 0)
      continue;  // the word stands in a known context
    const uint32_t e = i > kWindow ? i - kWindow : 0;
    const std::string list(s.alternatives->buffer, s.alternatives->length);
    size_t from = 0;
    while (from <= list.size() && !found) {
      size_t comma = list.find(',', from);
      if (comma == std::string::npos) comma = list.size();
      const std::string alternative = list.substr(from, comma - from);
      from = comma + 1;
      if (alternative.empty()) continue;
      build_context(s.context, si, i, alternative.c_str(), &joined);
      int32_t m = match_contexts(s.words, s.offsets, s.context, sp->contexts);
      if (m == 0) m = match_contexts(s.words, s.offsets, s.context, sp->user_contexts);
      for (int32_t k = 0; k < m; ++k) {
        const int32_t first = get_at_dl_tab(s.words, 2 * k);
        const int32_t last = get_at_dl_tab(s.words, 2 * k + 1);
        if (first < 0 || last < first) continue;
        if (e + static_cast<uint32_t>(first) > i || e + static_cast<uint32_t>(last) < i) continue;
        set_at_dl_tab(span, 0, static_cast<int32_t>(e) + first);
        set_at_dl_tab(span, 1, static_cast<int32_t>(e) + last);
        if (out != nullptr) phrase_of(out, s.context, first, last);
        found = 1;
        break;
      }
    }
  }
  give_back(s);
  return found;
}

int32_t check_misuse_str_thsrs_speller(d_string *out, dl_tab *offsets, const char *text,
                                       tokenizer_o *tk, const thsrs_speller *sp) {
  if (text == nullptr || tk == nullptr || sp == nullptr || offsets == nullptr) return 0;
  sent_info *si = init_sent_info();
  if (si == nullptr) return 0;
  tokenize_to_sent_info(si, text, tk);
  p_engine *pool = init_p_engine();
  dl_tab *span = init_dl_tab(2);
  const int32_t found = check_misuse_thsrs_speller(out, span, si, sp, pool);
  if (found) {
    set_at_dl_tab(offsets, 0, si_start(si, static_cast<uint32_t>(get_at_dl_tab(span, 0))));
    set_at_dl_tab(offsets, 1, si_end(si, static_cast<uint32_t>(get_at_dl_tab(span, 1))));
  }
  free_dl_tab(span);
  rm_p_engine(pool, 0);
  rm_sent_info(si, tk, 0);
  return found;
}
