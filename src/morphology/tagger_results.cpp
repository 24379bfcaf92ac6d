// The three result kinds share their entry part field for field, and the two
// Korean families their noun-phrase part, so one set of templates serves all
// of them; the named functions below only pick the record type.
#include "morphology/tagger_results.h"

#include <cstring>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/tables.h"
#include "foundation/hooks.h"

namespace {

constexpr uint32_t kInitialRoom = 10;

template <class R>
void init_entries(R *r, int32_t kind) {
  r->kind = kind;
  r->source = init_d_string(kInitialRoom);
  r->nb_results = 0;
  r->starts = init_dl_tab(kInitialRoom);
  r->ends = init_dl_tab(kInitialRoom);
  r->tags = init_d_strings(kInitialRoom);
  r->roots = init_d_strings(kInitialRoom);
  r->words = init_d_strings(kInitialRoom);
}

template <class R>
void init_nps(R *r) {
  r->nb_nps = 0;
  r->first_words = init_dl_tab(kInitialRoom);
  r->last_words = init_dl_tab(kInitialRoom);
  r->nps = init_d_strings(kInitialRoom);
  r->np_roots = init_d_strings(kInitialRoom);
}

template <class R>
void clear_entries(R *r) {
  r->nb_results = 0;
  clear_dl_tab(r->starts);
  clear_dl_tab(r->ends);
  clear_d_strings(r->tags);
  clear_d_strings(r->roots);
  clear_d_strings(r->words);
}

template <class R>
void clear_nps(R *r) {
  r->nb_nps = 0;
  clear_dl_tab(r->first_words);
  clear_dl_tab(r->last_words);
  clear_d_strings(r->nps);
  clear_d_strings(r->np_roots);
}

template <class R>
void free_entries(R *r) {
  free_d_string(r->source);
  free_dl_tab(r->starts);
  free_dl_tab(r->ends);
  rm_d_strings(r->tags, 0);
  rm_d_strings(r->roots, 0);
  rm_d_strings(r->words, 0);
}

template <class R>
void free_nps(R *r) {
  free_dl_tab(r->first_words);
  free_dl_tab(r->last_words);
  rm_d_strings(r->nps, 0);
  rm_d_strings(r->np_roots, 0);
}

const char *or_empty(const char *s) { return s != nullptr ? s : ""; }

template <class R>
void add_entry(R *r, int32_t start, int32_t end, const char *tag, const char *root,
               const char *word) {
  const auto i = static_cast<uint32_t>(r->nb_results);
  set_at_dl_tab(r->starts, i, start);
  set_at_dl_tab(r->ends, i, end);
  set_at_d_strings(r->tags, i, or_empty(tag));
  set_at_d_strings(r->roots, i, or_empty(root));
  set_at_d_strings(r->words, i, or_empty(word));
  ++r->nb_results;
}

template <class R>
void add_np(R *r, const char *np, const char *roots, int32_t start, int32_t end, int32_t first,
            int32_t last) {
  const auto i = static_cast<uint32_t>(r->nb_nps);
  set_at_d_strings(r->nps, i, or_empty(np));
  set_at_d_strings(r->np_roots, i, or_empty(roots));
  set_at_dl_tab(r->starts, i, start);
  set_at_dl_tab(r->ends, i, end);
  set_at_dl_tab(r->first_words, i, first);
  set_at_dl_tab(r->last_words, i, last);
  ++r->nb_nps;
}

template <class R>
bool is_entry(const R *r, int32_t i) {
  return r != nullptr && i >= 0 && i < r->nb_results;
}
template <class R>
bool is_np(const R *r, int32_t i) {
  return r != nullptr && i >= 0 && i < r->nb_nps;
}

// Starts and ends are shared by entries and noun phrases.
template <class R>
bool is_position(const R *r, int32_t i) {
  return is_entry(r, i);
}
template <>
bool is_position(const korean_tagger_result *r, int32_t i) {
  return is_entry(r, i) || is_np(r, i);
}
template <>
bool is_position(const kr_tagger_result *r, int32_t i) {
  return is_entry(r, i) || is_np(r, i);
}

template <class R>
int32_t start_of(const R *r, int32_t i) {
  return is_position(r, i) ? get_at_dl_tab(r->starts, static_cast<uint32_t>(i)) : 100000000;
}
template <class R>
int32_t end_of(const R *r, int32_t i) {
  return is_position(r, i) ? get_at_dl_tab(r->ends, static_cast<uint32_t>(i)) : 100000000;
}
const char *string_at(const d_strings *t, int32_t i) {
  return get_at_d_strings(nullptr, t, static_cast<uint32_t>(i));
}

template <class R>
void entry_lines(d_string *out, const R *r) {
  d_string *piece = init_d_string(16);
  const char *text = r->source->buffer;
  const uint64_t length = r->source->length;
  for (int32_t i = 0; i < r->nb_results; ++i) {
    const int32_t s = start_of(r, i), e = end_of(r, i);
    clear_d_string(piece);
    if (s >= 0 && e >= s && static_cast<uint64_t>(e) < length)
      memcpy_d_string(piece, text + s, static_cast<uint64_t>(e - s + 1));
    append_sprintf_d_string(out, "%s [%d-%d]:%s/%s\n", piece->buffer, s, e,
                            string_at(r->roots, i), string_at(r->tags, i));
  }
  free_d_string(piece);
}

template <class R>
void np_or_entry_lines(d_string *out, const R *r) {
  clear_d_string(out);
  if (r->nb_nps <= 0) {
    entry_lines(out, r);
    return;
  }
  for (int32_t i = 0; i < r->nb_nps; ++i)
    append_sprintf_d_string(out, "%d-%d: %s\n", start_of(r, i), end_of(r, i),
                            string_at(r->nps, i));
}

}  // namespace

// ---------------------------------------------------------------------------
// Arabic

arabic_tagger_result *init_arabic_tagger_result() {
  auto *r = static_cast<arabic_tagger_result *>(kx_alloc0(sizeof(arabic_tagger_result)));
  if (r == nullptr) return nullptr;
  init_entries(r, TAGGER_RESULT_ARABIC);
  return r;
}
void clear_arabic_tagger_result(arabic_tagger_result *r) {
  if (r != nullptr) clear_entries(r);
}
void free_arabic_tagger_result(arabic_tagger_result *r) {
  if (r == nullptr) return;
  free_entries(r);
  kx_free(r);
}
void add_arabic_tagger_result(arabic_tagger_result *r, int32_t start, int32_t end,
                              const char *tag, const char *root, const char *word) {
  if (r != nullptr) add_entry(r, start, end, tag, root, word);
}
int32_t get_nb_results_arabic_tagger_result(const arabic_tagger_result *r) {
  return r != nullptr ? r->nb_results : 0;
}
void set_original_string_arabic_tagger_result(arabic_tagger_result *r, const char *text) {
  if (r != nullptr) strcpy_d_string(r->source, or_empty(text));
}
void to_string_arabic_tagger_result(d_string *out, const arabic_tagger_result *r) {
  clear_d_string(out);
  if (r != nullptr) entry_lines(out, r);
}
int32_t get_char_start_pos_arabic_tagger_result(const arabic_tagger_result *r, int32_t i) {
  return start_of(r, i);
}
int32_t get_char_end_pos_arabic_tagger_result(const arabic_tagger_result *r, int32_t i) {
  return end_of(r, i);
}
const char *get_tag_name_arabic_tagger_result(const arabic_tagger_result *r, int32_t i) {
  return is_entry(r, i) ? string_at(r->tags, i) : nullptr;
}
const char *get_root_arabic_tagger_result(const arabic_tagger_result *r, int32_t i) {
  return is_entry(r, i) ? string_at(r->roots, i) : nullptr;
}
const char *get_word_arabic_tagger_result(const arabic_tagger_result *r, int32_t i) {
  return is_entry(r, i) ? string_at(r->words, i) : nullptr;
}

// ---------------------------------------------------------------------------
// Korean

korean_tagger_result *init_korean_tagger_result() {
  auto *r = static_cast<korean_tagger_result *>(kx_alloc0(sizeof(korean_tagger_result)));
  if (r == nullptr) return nullptr;
  init_entries(r, TAGGER_RESULT_KOREAN);
  init_nps(r);
  return r;
}
void clear_korean_tagger_result(korean_tagger_result *r) {
  if (r == nullptr) return;
  clear_d_string(r->source);
  clear_entries(r);
  clear_nps(r);
}
void free_korean_tagger_result(korean_tagger_result *r) {
  if (r == nullptr) return;
  free_entries(r);
  free_nps(r);
  kx_free(r);
}
void add_korean_tagger_result(korean_tagger_result *r, int32_t start, int32_t end,
                              const char *tag, const char *root, const char *word) {
  if (r != nullptr) add_entry(r, start, end, tag, root, word);
}
void add_np_korean_tagger_result(korean_tagger_result *r, const char *np, const char *roots,
                                 int32_t start, int32_t end, int32_t first, int32_t last) {
  if (r != nullptr) add_np(r, np, roots, start, end, first, last);
}
int32_t get_nb_results_korean_tagger_result(const korean_tagger_result *r) {
  return r != nullptr ? r->nb_results : 0;
}
void set_original_string_korean_tagger_result(korean_tagger_result *r, const char *text) {
  if (r != nullptr) strcpy_d_string(r->source, or_empty(text));
}
const char *get_original_string_korean_tagger_result(const korean_tagger_result *r) {
  return r != nullptr ? r->source->buffer : nullptr;
}
d_strings *get_nps_korean_tagger_result(const korean_tagger_result *r) {
  return r != nullptr ? r->nps : nullptr;
}
d_strings *get_np_roots_korean_tagger_result(const korean_tagger_result *r) {
  return r != nullptr ? r->np_roots : nullptr;
}
void to_string_korean_tagger_result(d_string *out, const korean_tagger_result *r) {
  if (r != nullptr) np_or_entry_lines(out, r);
  else clear_d_string(out);
}
int32_t get_char_start_pos_korean_tagger_result(const korean_tagger_result *r, int32_t i) {
  return start_of(r, i);
}
int32_t get_char_end_pos_korean_tagger_result(const korean_tagger_result *r, int32_t i) {
  return end_of(r, i);
}
const char *get_tag_name_korean_tagger_result(const korean_tagger_result *r, int32_t i) {
  return is_entry(r, i) ? string_at(r->tags, i) : nullptr;
}
const char *get_root_korean_tagger_result(const korean_tagger_result *r, int32_t i) {
  return is_entry(r, i) ? string_at(r->roots, i) : nullptr;
}
const char *get_word_korean_tagger_result(const korean_tagger_result *r, int32_t i) {
  return is_entry(r, i) ? string_at(r->words, i) : nullptr;
}
int32_t get_word_pos_start_korean_tagger_result(const korean_tagger_result *r, int32_t i) {
  return is_np(r, i) ? get_at_dl_tab(r->first_words, static_cast<uint32_t>(i)) : 0;
}
int32_t get_word_pos_end_korean_tagger_result(const korean_tagger_result *r, int32_t i) {
  return is_np(r, i) ? get_at_dl_tab(r->last_words, static_cast<uint32_t>(i)) : 0;
}

// ---------------------------------------------------------------------------
// kr

kr_tagger_result *init_kr_tagger_result() {
  auto *r = static_cast<kr_tagger_result *>(kx_alloc0(sizeof(kr_tagger_result)));
  if (r == nullptr) return nullptr;
  init_entries(r, TAGGER_RESULT_KR);
  init_nps(r);
  return r;
}
void clear_kr_tagger_result(kr_tagger_result *r) {
  if (r == nullptr) return;
  clear_d_string(r->source);
  clear_entries(r);
  clear_nps(r);
}
void free_kr_tagger_result(kr_tagger_result *r) {
  if (r == nullptr) return;
  free_entries(r);
  free_nps(r);
  kx_free(r);
}
void add_kr_tagger_result(kr_tagger_result *r, int32_t start, int32_t end, const char *tag,
                          const char *root, const char *word) {
  if (r == nullptr) return;
  // The tag's sub-classes after the first '.' are not part of the result.
  const char *t = or_empty(tag);
  const char *dot = std::strchr(t, '.');
  if (dot == nullptr) {
    add_entry(r, start, end, t, root, word);
    return;
  }
  d_string *cut = init_d_string(static_cast<uint64_t>(dot - t) + 1);
  memcpy_d_string(cut, t, static_cast<uint64_t>(dot - t));
  add_entry(r, start, end, cut->buffer, root, word);
  free_d_string(cut);
}
void add_np_kr_tagger_result(kr_tagger_result *r, const char *np, const char *roots,
                             int32_t start, int32_t end, int32_t first, int32_t last) {
  if (r != nullptr) add_np(r, np, roots, start, end, first, last);
}
int32_t get_nb_results_kr_tagger_result(const kr_tagger_result *r) {
  return r != nullptr ? r->nb_results : 0;
}
void set_original_string_kr_tagger_result(kr_tagger_result *r, const char *text) {
  if (r != nullptr) strcpy_d_string(r->source, or_empty(text));
}
const char *get_original_string_kr_tagger_result(const kr_tagger_result *r) {
  return r != nullptr ? r->source->buffer : nullptr;
}
d_strings *get_nps_kr_tagger_result(const kr_tagger_result *r) {
  return r != nullptr ? r->nps : nullptr;
}
d_strings *get_np_roots_kr_tagger_result(const kr_tagger_result *r) {
  return r != nullptr ? r->np_roots : nullptr;
}
void to_string_kr_tagger_result(d_string *out, const kr_tagger_result *r) {
  if (r != nullptr) np_or_entry_lines(out, r);
  else clear_d_string(out);
}
int32_t get_char_start_pos_kr_tagger_result(const kr_tagger_result *r, int32_t i) {
  return start_of(r, i);
}
int32_t get_char_end_pos_kr_tagger_result(const kr_tagger_result *r, int32_t i) {
  return end_of(r, i);
}
const char *get_tag_name_kr_tagger_result(const kr_tagger_result *r, int32_t i) {
  return is_entry(r, i) ? string_at(r->tags, i) : nullptr;
}
const char *get_root_kr_tagger_result(const kr_tagger_result *r, int32_t i) {
  return is_entry(r, i) ? string_at(r->roots, i) : nullptr;
}
const char *get_word_kr_tagger_result(const kr_tagger_result *r, int32_t i) {
  return is_entry(r, i) ? string_at(r->words, i) : nullptr;
}
int32_t get_word_pos_start_kr_tagger_result(const kr_tagger_result *r, int32_t i) {
  return is_np(r, i) ? get_at_dl_tab(r->first_words, static_cast<uint32_t>(i)) : 0;
}
int32_t get_word_pos_end_kr_tagger_result(const kr_tagger_result *r, int32_t i) {
  return is_np(r, i) ? get_at_dl_tab(r->last_words, static_cast<uint32_t>(i)) : 0;
}
const char *get_np_kr_tagger_result(const kr_tagger_result *r, int32_t i) {
  return is_np(r, i) ? string_at(r->nps, i) : nullptr;
}
const char *get_root_np_kr_tagger_result(const kr_tagger_result *r, int32_t i) {
  return is_np(r, i) ? string_at(r->np_roots, i) : nullptr;
}
const char *get_part_of_speech_kr_tagger_result(const kr_tagger_result *r, int32_t i) {
  return get_tag_name_kr_tagger_result(r, i);
}

// ---------------------------------------------------------------------------
// Dispatch

namespace {
arabic_tagger_result *as_arabic(const tagger_result_o *r) {
  return r != nullptr && r->kind == TAGGER_RESULT_ARABIC
             ? reinterpret_cast<arabic_tagger_result *>(const_cast<tagger_result_o *>(r))
             : nullptr;
}
korean_tagger_result *as_korean(const tagger_result_o *r) {
  return r != nullptr && r->kind == TAGGER_RESULT_KOREAN
             ? reinterpret_cast<korean_tagger_result *>(const_cast<tagger_result_o *>(r))
             : nullptr;
}
kr_tagger_result *as_kr(const tagger_result_o *r) {
  return r != nullptr && r->kind == TAGGER_RESULT_KR
             ? reinterpret_cast<kr_tagger_result *>(const_cast<tagger_result_o *>(r))
             : nullptr;
}

// Calls the member of the result's kind, or answers `none` for another kind.
template <class A, class K, class KR, class T>
T by_kind(const tagger_result_o *r, A arabic, K korean, KR kr, T none) {
  if (auto *a = as_arabic(r)) return arabic(a);
  if (auto *k = as_korean(r)) return korean(k);
  if (auto *x = as_kr(r)) return kr(x);
  return none;
}
}  // namespace

tagger_result_o *init_tagger_result_o(int32_t kind) {
  if (kind == TAGGER_RESULT_ARABIC)
    return reinterpret_cast<tagger_result_o *>(init_arabic_tagger_result());
  if (kind == TAGGER_RESULT_KOREAN)
    return reinterpret_cast<tagger_result_o *>(init_korean_tagger_result());
  if (kind == TAGGER_RESULT_KR)
    return reinterpret_cast<tagger_result_o *>(init_kr_tagger_result());
  return nullptr;
}

void free_tagger_result_o(tagger_result_o *result) {
  if (auto *a = as_arabic(result)) free_arabic_tagger_result(a);
  else if (auto *k = as_korean(result)) free_korean_tagger_result(k);
  else if (auto *x = as_kr(result)) free_kr_tagger_result(x);
}

void clear_tagger_result_o(tagger_result_o *result) {
  if (auto *a = as_arabic(result)) clear_arabic_tagger_result(a);
  else if (auto *k = as_korean(result)) clear_korean_tagger_result(k);
  else if (auto *x = as_kr(result)) clear_kr_tagger_result(x);
}

void to_string_tagger_result_o(d_string *out, const tagger_result_o *result) {
  if (auto *a = as_arabic(result)) to_string_arabic_tagger_result(out, a);
  else if (auto *k = as_korean(result)) to_string_korean_tagger_result(out, k);
  else if (auto *x = as_kr(result)) to_string_kr_tagger_result(out, x);
}

void add_tagger_result_o(tagger_result_o *result, int32_t start, int32_t end, const char *tag,
                         const char *root, const char *word) {
  if (auto *a = as_arabic(result)) add_arabic_tagger_result(a, start, end, tag, root, word);
  else if (auto *k = as_korean(result)) add_korean_tagger_result(k, start, end, tag, root, word);
  else if (auto *x = as_kr(result)) add_kr_tagger_result(x, start, end, tag, root, word);
}

int32_t get_nb_results_tagger_result_o(const tagger_result_o *result) {
  return by_kind(
      result, [](auto *r) { return r->nb_results; }, [](auto *r) { return r->nb_results; },
      [](auto *r) { return r->nb_results; }, int32_t{0});
}

int32_t get_char_start_pos_tagger_result_o(const tagger_result_o *result, int32_t i) {
  return by_kind(
      result, [i](auto *r) { return start_of(r, i); }, [i](auto *r) { return start_of(r, i); },
      [i](auto *r) { return start_of(r, i); }, int32_t{100000000});
}

int32_t get_char_end_pos_tagger_result_o(const tagger_result_o *result, int32_t i) {
  return by_kind(
      result, [i](auto *r) { return end_of(r, i); }, [i](auto *r) { return end_of(r, i); },
      [i](auto *r) { return end_of(r, i); }, int32_t{100000000});
}

namespace {
template <class Pick>
const char *entry_string(const tagger_result_o *result, int32_t i, Pick pick) {
  auto get = [i, pick](auto *r) -> const char * {
    return is_entry(r, i) ? string_at(pick(r), i) : nullptr;
  };
  return by_kind(result, get, get, get, static_cast<const char *>(nullptr));
}
}  // namespace

const char *get_tag_name_tagger_result_o(const tagger_result_o *result, int32_t i) {
  return entry_string(result, i, [](auto *r) { return r->tags; });
}
const char *get_root_tagger_result_o(const tagger_result_o *result, int32_t i) {
  return entry_string(result, i, [](auto *r) { return r->roots; });
}
const char *get_word_tagger_result_o(const tagger_result_o *result, int32_t i) {
  return entry_string(result, i, [](auto *r) { return r->words; });
}

int32_t get_word_pos_start_tagger_result_o(const tagger_result_o *result, int32_t i) {
  if (auto *k = as_korean(result)) return get_word_pos_start_korean_tagger_result(k, i);
  if (auto *x = as_kr(result)) return get_word_pos_start_kr_tagger_result(x, i);
  return 0;
}
int32_t get_word_pos_end_tagger_result_o(const tagger_result_o *result, int32_t i) {
  if (auto *k = as_korean(result)) return get_word_pos_end_korean_tagger_result(k, i);
  if (auto *x = as_kr(result)) return get_word_pos_end_kr_tagger_result(x, i);
  return 0;
}
const char *get_np_tagger_result_o(const tagger_result_o *result, int32_t i) {
  return get_np_kr_tagger_result(as_kr(result), i);
}
const char *get_root_np_tagger_result_o(const tagger_result_o *result, int32_t i) {
  return get_root_np_kr_tagger_result(as_kr(result), i);
}
const char *get_part_of_speech_tagger_result_o(const tagger_result_o *result, int32_t i) {
  return get_part_of_speech_kr_tagger_result(as_kr(result), i);
}

void set_original_string_tagger_result_o(tagger_result_o *result, const char *text) {
  if (auto *a = as_arabic(result)) set_original_string_arabic_tagger_result(a, text);
  else if (auto *k = as_korean(result)) set_original_string_korean_tagger_result(k, text);
  else if (auto *x = as_kr(result)) set_original_string_kr_tagger_result(x, text);
}

void add_np_tagger_result_o(tagger_result_o *result, const char *np, const char *roots,
                            int32_t start, int32_t end, int32_t first, int32_t last) {
  if (auto *k = as_korean(result)) add_np_korean_tagger_result(k, np, roots, start, end, first, last);
  else if (auto *x = as_kr(result)) add_np_kr_tagger_result(x, np, roots, start, end, first, last);
}
