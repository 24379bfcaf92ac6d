#include "driver/uhtagger_entries.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "encodings/chmap_conv.h"
#include "foundation/d_string.h"
#include "foundation/d_ustring.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "morphology/u_htagger.h"
#include "segment/u_sentence_tkzo.h"

namespace {

constexpr int32_t kUtf8 = 85;

// A thread's engine with the result it reuses for its tagger's sentences.
struct uhtagger_scratch {
  u_htagger_engine *engine;
  u_htagger *tagger;  // the tagger the result was made for
  u_htagger_result *result;
  d_string *scratch;
};

void *load(const char *path) { return load_u_htagger(path); }

void release(void *tagger) {
  auto *t = static_cast<u_htagger *>(tagger);
  if (t != nullptr) rm_u_htagger(t, t->owner);
}

void *initEngine() {
  auto *s = static_cast<uhtagger_scratch *>(kx_alloc0(sizeof(uhtagger_scratch)));
  if (s == nullptr) return nullptr;
  s->engine = init_u_htagger_engine();
  s->scratch = init_d_string(64);
  if (s->engine == nullptr || s->scratch == nullptr) {
    rm_u_htagger_engine(s->engine, 0);
    free_d_string(s->scratch);
    kx_free(s);
    return nullptr;
  }
  return s;
}

void releaseEngine(void *engine) {
  auto *s = static_cast<uhtagger_scratch *>(engine);
  if (s == nullptr) return;
  rm_u_htagger_result(s->result, 0);
  rm_u_htagger_engine(s->engine, 0);
  free_d_string(s->scratch);
  kx_free(s);
}

// Only a tagger with a Unicode tokenizer (mode 0) cuts sentences itself.
void *initSentences(void *tagger) {
  u_tokenizer_o *tk = get_utkzo_u_htagger(static_cast<u_htagger *>(tagger));
  return tk != nullptr ? build_u_sentence_tkzo(tk) : nullptr;
}

void releaseSentences(void *sentences) {
  auto *s = static_cast<u_sentence_tkzo *>(sentences);
  if (s != nullptr) rm_u_sentence_tkzo(s, s->owner);
}

void *initCursor(void *sentences) {
  return sentences != nullptr ? get_token_u_sentence_tkzo(static_cast<u_sentence_tkzo *>(sentences))
                              : nullptr;
}

void releaseCursor(void *cursor, void *sentences) {
  auto *c = static_cast<u_sentence_token *>(cursor);
  if (c != nullptr) rm_token_u_sentence_tkzo(c, static_cast<u_sentence_tkzo *>(sentences), c->owner);
}

// The text's sentences as byte slices that follow one another: each runs
// from the end of the one before to the byte after its last unit, so that
// what the tokenizer drops between sentences stays with the earlier one's
// successor and no byte is lost.
bool sentences(void *tagger, void *sentences, void *cursor, const char *text, int32_t length,
               std::vector<std::string> *out) {
  auto *t = static_cast<u_htagger *>(tagger);
  auto *stk = static_cast<u_sentence_tkzo *>(sentences);
  auto *c = static_cast<u_sentence_token *>(cursor);
  if (t == nullptr || stk == nullptr || c == nullptr || out == nullptr || text == nullptr || length < 0)
    return false;
  out->clear();
  if (length == 0) return true;
  d_ustring *units = init_d_ustring(static_cast<uint32_t>(length) + 1);
  dl_tab *bytes = init_dl_tab(static_cast<uint32_t>(length) + 1);
  bool ok = units != nullptr && bytes != nullptr &&
            touni_map_chmap(units, bytes, text, static_cast<uint64_t>(length), kUtf8,
                            get_chmap_u_htagger(t)) == 1;
  if (ok) {
    const uint32_t n = units->length;
    auto byte_of = [&](uint32_t unit) {
      return unit >= n ? length : get_at_dl_tab(bytes, unit);
    };
    int32_t from = 0;
    for (u_sentence_token *s = first_token_u_sentence_tkzo_with_separator(c, units->units, stk); s != nullptr;
         s = next_token_u_sentence_tkzo_with_separator(c, units->units, stk)) {
      const int32_t to = byte_of(s->start + s->consumed);
      if (to <= from) {
        if (s->consumed == 0) break;  // no progress: the rest goes below
        continue;
      }
      out->emplace_back(text + from, static_cast<size_t>(to - from));
      from = to;
    }
    if (from < length) out->emplace_back(text + from, static_cast<size_t>(length - from));
  }
  free_d_ustring(units);
  free_dl_tab(bytes);
  return ok;
}

// The thread's result, made again when the tagger changed; false out of
// memory.
bool resultFor(uhtagger_scratch *s, u_htagger *t) {
  if (s->tagger == t) return true;
  rm_u_htagger_result(s->result, 0);
  s->result = init_u_htagger_result(t);
  s->tagger = s->result != nullptr ? t : nullptr;
  return s->result != nullptr;
}

bool tag(void *tagger, void *engine, const char *text, int32_t length,
         std::vector<kxUnicodeTagged> *out) {
  auto *t = static_cast<u_htagger *>(tagger);
  auto *s = static_cast<uhtagger_scratch *>(engine);
  if (t == nullptr || s == nullptr || out == nullptr || text == nullptr || length < 0) return false;
  out->clear();
  if (!resultFor(s, t)) return false;
  const std::string copy(text, static_cast<size_t>(length));
  u_htagger_result *r = s->result;
  const int32_t n = tag_string_u_htagger(r, copy.c_str(), kUtf8, t, s->engine, nullptr);
  out->reserve(static_cast<size_t>(n > 0 ? n : 0));
  for (int32_t i = 0; i < n; ++i) {
    kxUnicodeTagged w;
    w.start = get_start_u_htagger_result(r, i);
    w.end = get_end_u_htagger_result(r, i);
    const char *word = get_word_u_htagger_result(r, i);
    w.word = word != nullptr ? word : "";
    get_root_u_htagger_result(s->scratch, r, i);
    w.root.assign(s->scratch->buffer, s->scratch->length);
    if (ambiguous_u_htagger_result(r, i)) {
      get_ambiguous_u_htagger_result(s->scratch, r, i, '\t');
      std::string all(s->scratch->buffer, s->scratch->length);
      for (size_t at = 0;;) {
        const size_t tab = all.find('\t', at);
        w.candidates.push_back(all.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) break;
        at = tab + 1;
      }
    } else {
      const char *tagname = get_tagname_u_htagger_result(r, i);
      w.candidates.emplace_back(tagname != nullptr ? tagname : "");
    }
    out->push_back(std::move(w));
  }
  return true;
}

// The tagger's noun phrases of a sentence, tagged into the thread's result.
bool nounPhrases(void *tagger, void *engine, const char *text, int32_t length,
                 std::vector<kxUnicodePhrase> *out) {
  auto *t = static_cast<u_htagger *>(tagger);
  auto *s = static_cast<uhtagger_scratch *>(engine);
  if (t == nullptr || s == nullptr || out == nullptr || text == nullptr || length < 0) return false;
  out->clear();
  if (length == 0) return true;
  if (!resultFor(s, t)) return false;
  const std::string copy(text, static_cast<size_t>(length));
  u_htagger_result *r = s->result;
  const int32_t n = extract_np_string_u_htagger(r, copy.c_str(), kUtf8, t, s->engine, nullptr);
  for (int32_t i = 0; i < n; ++i) {
    kxUnicodePhrase p;
    p.start = get_start_u_htagger_result(r, i);  // the phrase's byte start
    const char *np = get_np_u_htagger_result(r, i);
    const char *root = get_root_np_u_htagger_result(r, i);
    p.text = np != nullptr ? np : "";
    p.root = root != nullptr ? root : "";
    out->push_back(std::move(p));
  }
  return true;
}

const kxUnicodeEntries kEntries = {load,          release,    initEngine, releaseEngine,
                                   initSentences, releaseSentences, initCursor, releaseCursor,
                                   sentences,     tag,        nounPhrases};

}  // namespace

const kxUnicodeEntries *kxUhtaggerEntries() { return &kEntries; }
