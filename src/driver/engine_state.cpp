// The loaded language's objects, the per-thread scratch and the default
// operations over the engine's objects.
#include "driver/engine_state.h"

#include <cstring>
#include <unistd.h>
#include <mutex>
#include <new>

#include "driver/tag_mapping.h"
#include "driver/unicode_entries.h"
#include "encodings/unicode/case_mapping.h"
#include "foundation/d_string.h"
#include "morphology/compound.h"
#include "morphology/htagger.h"
#include "morphology/hntagger.h"
#include "morphology/hntagger_run.h"
#include "morphology/htagger_run.h"
#include "morphology/mdic.h"
#include "morphology/mrph_engine.h"
#include "tokenize/ltk_engine.h"
#include "tokenize/sentence_tkzo.h"

namespace {

const char *const kNames[KX_OBJ_KINDS] = {
    "case_mapping", "tkeaah",     "htagger", "uhtagger", "sentence_tkzo", "ustkzo", "mdic",
    "engine",       "htagger_result", "uengine", "ltk_engine", "stoken", "ustk", "mrph_engine"};

// ---- The real objects.

void *openReal(int32_t kind, const char *path, void *from) {
  const kxUnicodeEntries *u = kxUnicodeEntriesInUse();
  switch (kind) {
    case KX_OBJ_CASE_MAPPING:
      return path && *path ? load_case_mapping(path) : nullptr;
    case KX_OBJ_ASSOC_ARRAY:
      bldAssocArray(path);
      return const_cast<char *>("tkeaah");
    case KX_OBJ_TAGGER: {
      htagger *h = path && *path ? load_htagger(path) : nullptr;
      if (h) share_hntagger(get_hntagger_htagger(h));
      return h;
    }
    case KX_OBJ_UNICODE_TAGGER:
      return u && u->load && path && *path ? u->load(path) : nullptr;
    case KX_OBJ_SENTENCE_TKZO:
      return path && *path ? load_sentence_tkzo(path) : nullptr;
    case KX_OBJ_USTKZO:
      return u && u->initSentences ? u->initSentences(from) : nullptr;
    case KX_OBJ_DICTIONARY:
      // An absent dictionary is no failure (the German one is not made
      // yet): the loader notes it; a file that is there must load.
      return path && *path && ::access(path, F_OK) == 0 ? load_mdic(path) : nullptr;
    case KX_OBJ_ENGINE:
      return init_htagger_engine();
    case KX_OBJ_RESULT:
      return from ? init_htagger_result(static_cast<htagger *>(from)) : nullptr;
    case KX_OBJ_UENGINE:
      return u && u->initEngine ? u->initEngine() : nullptr;
    case KX_OBJ_LTK_ENGINE:
      return init_ltk_engine();
    case KX_OBJ_STOKEN:
      return from ? get_token_sentence_tkzo(static_cast<sentence_tkzo *>(from)) : nullptr;
    case KX_OBJ_USTK:
      return u && u->initCursor ? u->initCursor(from) : nullptr;
    case KX_OBJ_MRPH_ENGINE:
      return init_mrph_engine();
    default:
      return nullptr;
  }
}

void closeReal(int32_t kind, void *object, void *from) {
  const kxUnicodeEntries *u = kxUnicodeEntriesInUse();
  switch (kind) {
    case KX_OBJ_CASE_MAPPING: {
      auto *m = static_cast<case_mapping *>(object);
      if (m) rm_case_mapping(m, m->owner);
      break;
    }
    case KX_OBJ_ASSOC_ARRAY:
      kxFreeAssocArray();
      break;
    case KX_OBJ_TAGGER: {
      auto *h = static_cast<htagger *>(object);
      if (h) rm_htagger(h, h->owner);
      break;
    }
    case KX_OBJ_UNICODE_TAGGER:
      if (object && u && u->release) u->release(object);
      break;
    case KX_OBJ_SENTENCE_TKZO: {
      auto *s = static_cast<sentence_tkzo *>(object);
      if (s) rm_sentence_tkzo(s, s->owner);
      break;
    }
    case KX_OBJ_USTKZO:
      if (object && u && u->releaseSentences) u->releaseSentences(object);
      break;
    case KX_OBJ_DICTIONARY: {
      auto *m = static_cast<mdic *>(object);
      if (m) rm_mdic(m, m->owner);
      break;
    }
    case KX_OBJ_ENGINE: {
      auto *e = static_cast<htagger_engine *>(object);
      if (e) rm_htagger_engine(e, e->owner);
      break;
    }
    case KX_OBJ_RESULT: {
      auto *r = static_cast<htagger_result *>(object);
      if (r) rm_htagger_result(r, r->owner);
      break;
    }
    case KX_OBJ_UENGINE:
      if (object && u && u->releaseEngine) u->releaseEngine(object);
      break;
    case KX_OBJ_LTK_ENGINE: {
      auto *e = static_cast<ltk_engine *>(object);
      if (e) rm_ltk_engine(e, e->owner);
      break;
    }
    case KX_OBJ_STOKEN: {
      auto *s = static_cast<sentence_token *>(object);
      if (s) rm_token_sentence_tkzo(s, static_cast<sentence_tkzo *>(from), s->owner);
      break;
    }
    case KX_OBJ_USTK:
      if (object && u && u->releaseCursor) u->releaseCursor(object, from);
      break;
    case KX_OBJ_MRPH_ENGINE: {
      auto *e = static_cast<mrph_engine *>(object);
      if (e) rm_mrph_engine(e, e->owner);
      break;
    }
    default:
      break;
  }
}

int32_t addCompoundsReal(void *tagger, const char *path) {
  auto *h = static_cast<htagger *>(tagger);
  const int32_t added = add_compounds_to_htagger(h, path);
  // Adding changed the tagger: ready it for shared reads again.
  share_hntagger(get_hntagger_htagger(h));
  return added;
}

bool sentencesReal(void *tokenizer, void *cursor, void *ltk, const char *text, int32_t,
                   std::vector<kxSentenceSpan> *out) {
  auto *rec = static_cast<sentence_tkzo *>(tokenizer);
  auto *s = static_cast<sentence_token *>(cursor);
  if (!rec || !s) return false;
  auto *pool = static_cast<ltk_engine *>(ltk);
  for (sentence_token *t = first_token_sentence_tkzo(s, text, rec, pool); t;
       t = next_token_sentence_tkzo(s, text, rec, pool)) {
    const char *buffer = get_buff_sentence_token(t);
    out->push_back(kxSentenceSpan{get_start_sentence_token(t), buffer ? buffer : ""});
  }
  return true;
}

// The engine and the result are the thread's.
bool tagReal(void *tagger, void *engine, void *result, void *sentences, void *cursor,
             const char *text, std::vector<kxTaggedWord> *out) {
  auto *h = static_cast<htagger *>(tagger);
  auto *e = static_cast<htagger_engine *>(engine);
  auto *r = static_cast<htagger_result *>(result);
  if (!h || !e || !r) return false;
  if (e->inner)
    set_sentence_cursor_hntagger_engine(e->inner, static_cast<sentence_tkzo *>(sentences),
                                        static_cast<sentence_token *>(cursor));
  d_string *root = init_d_string(100);
  if (!root) return false;
  const uint32_t n = tag_string_htagger(r, text, nullptr, h, e, nullptr,
                                        static_cast<sentence_tkzo *>(sentences));
  out->reserve(out->size() + n);
  for (uint32_t i = 0; i < n; ++i) {
    kxTaggedWord w;
    w.start = get_start_htagger_result(r, i);
    w.end = get_end_htagger_result(r, i);
    const char *word = get_word_htagger_result(r, i);
    const char *tag = get_tagname_htagger_result(r, i);
    w.word = word ? word : "";
    w.tag = tag ? tag : "";
    clear_d_string(root);
    if (get_root_htagger_result(root, r, i) == 1) {
      w.hasRoot = true;
      w.root.assign(root->buffer, static_cast<size_t>(root->length));
    }
    out->push_back(std::move(w));
  }
  free_d_string(root);
  return true;
}

// A word of words_named_htagger into the caller's list.
void plainWord(void *data, int32_t start, int32_t end, const char *word, uint32_t length,
               bool newline) {
  auto *out = static_cast<std::vector<kxTaggedWord> *>(data);
  kxTaggedWord &w = out->emplace_back();
  w.start = start;
  w.end = end;
  w.word.assign(word, length);
  if (newline) w.tag = "newline";
}

bool wordsReal(void *tagger, void *engine, void *result, const char *text,
               std::vector<kxTaggedWord> *out) {
  auto *h = static_cast<htagger *>(tagger);
  auto *e = static_cast<htagger_engine *>(engine);
  if (!h || !e || !result) return false;
  const size_t before = out->size();
  if (words_named_htagger(text, h, e, "newline", plainWord, out) >= 0) return true;
  // The rules may make a word "newline" here: the text is tagged.
  out->resize(before);
  return tagReal(tagger, engine, result, nullptr, nullptr, text, out);
}

// The parts output holds the parts one after another, the analyses one per
// part, each ended by a NUL.
std::vector<std::string> splitAtNuls(const d_string *s, int32_t count) {
  std::vector<std::string> pieces;
  const char *p = s->buffer;
  const char *end = s->buffer + s->length;
  for (int32_t k = 0; k < count && p < end; ++k) {
    const size_t n = ::strnlen(p, static_cast<size_t>(end - p));
    pieces.emplace_back(p, n);
    p += n + 1;
  }
  return pieces;
}

bool compoundReal(void *dictionary, void *morphology, const char *word,
                  std::vector<kxPartAnalysis> *out) {
  auto *md = static_cast<mdic *>(dictionary);
  auto *pool = static_cast<mrph_engine *>(morphology);
  if (!md || !pool) return false;
  d_string *parts = init_d_string(100);
  d_string *analyses = init_d_string(100);
  bool ok = parts && analyses;
  if (ok) {
    const int32_t n = analyze_gcompound_mdic(parts, analyses, word, md, pool, 1);
    std::vector<std::string> texts = splitAtNuls(parts, n);
    std::vector<std::string> analysed = splitAtNuls(analyses, n);
    for (size_t k = 0; k < texts.size(); ++k)
      out->push_back(kxPartAnalysis{texts[k], k < analysed.size() ? analysed[k] : std::string()});
  }
  free_d_string(parts);
  free_d_string(analyses);
  return ok;
}

const kxEngineOps kDefaultOps = {openReal, closeReal,    addCompoundsReal, sentencesReal,
                                 tagReal,  compoundReal, wordsReal};
const kxEngineOps *g_ops = &kDefaultOps;

kxEngineState g_state;

// ---- Per-thread scratch.

std::mutex g_engineLock;  // the scratch registry, and making and releasing scratch
std::vector<kxScratch *> g_scratch;  // every thread's set since the load
uint64_t g_generation = 1;           // bumped when the sets are forgotten

struct ThreadSlot {
  uint64_t generation = 0;
  kxScratch *set = nullptr;
};
thread_local ThreadSlot t_slot;

void **fieldOf(kxScratch *s, int32_t kind) {
  switch (kind) {
    case KX_OBJ_ENGINE: return &s->engine;
    case KX_OBJ_RESULT: return &s->result;
    case KX_OBJ_UENGINE: return &s->uengine;
    case KX_OBJ_LTK_ENGINE: return &s->ltk_engine;
    case KX_OBJ_STOKEN: return &s->stoken;
    case KX_OBJ_USTK: return &s->ustk;
    case KX_OBJ_MRPH_ENGINE: return &s->mrph_engine;
    default: return nullptr;
  }
}

void *fromOf(int32_t kind) {
  if (kind == KX_OBJ_RESULT) return g_state.htagger;
  if (kind == KX_OBJ_STOKEN) return g_state.sentence_tkzo;
  if (kind == KX_OBJ_USTK) return g_state.ustkzo;
  return nullptr;
}

// Makes what the loaded language wants and the set lacks.
bool fill(kxScratch *s) {
  struct Want {
    int32_t kind;
    bool wanted;
  };
  const Want wants[] = {
      {KX_OBJ_ENGINE, g_state.wantsEngine},
      {KX_OBJ_RESULT, g_state.htagger != nullptr},
      {KX_OBJ_UENGINE, g_state.wantsUengine},
      {KX_OBJ_LTK_ENGINE, g_state.wantsSentenceToken},
      // The byte tagger walks its sentences with the thread's cursor too.
      {KX_OBJ_STOKEN, (g_state.wantsSentenceToken || g_state.htagger) && g_state.sentence_tkzo},
      {KX_OBJ_USTK, g_state.wantsUstk && g_state.ustkzo},
      {KX_OBJ_MRPH_ENGINE, g_state.wantsMorphology},
  };
  for (const Want &w : wants) {
    void **field = fieldOf(s, w.kind);
    if (!w.wanted || *field) continue;
    *field = g_ops->open(w.kind, nullptr, fromOf(w.kind));
    if (!*field) return false;
  }
  return true;
}

}  // namespace

const char *kxObjectName(int32_t kind) {
  return kind >= 0 && kind < KX_OBJ_KINDS ? kNames[kind] : "";
}

const kxEngineOps &kxDefaultEngineOps() { return kDefaultOps; }
void kxSetEngineOps(const kxEngineOps *ops) { g_ops = ops ? ops : &kDefaultOps; }
const kxEngineOps &kxEngineOpsInUse() { return *g_ops; }

kxEngineState &kxEngine() { return g_state; }

kxScratch *kxThreadScratch() {
  if (!g_state.loaded) return nullptr;
  std::lock_guard<std::mutex> hold(g_engineLock);
  if (t_slot.generation != g_generation || !t_slot.set) {
    auto *s = new (std::nothrow) kxScratch;
    if (!s) return nullptr;
    try {
      g_scratch.push_back(s);
    } catch (const std::bad_alloc &) {
      delete s;
      return nullptr;
    }
    t_slot.generation = g_generation;
    t_slot.set = s;
  }
  return fill(t_slot.set) ? t_slot.set : nullptr;
}

void kxReleaseScratch(int32_t kind) {
  std::lock_guard<std::mutex> hold(g_engineLock);
  for (kxScratch *s : g_scratch) {
    void **field = fieldOf(s, kind);
    if (!field || !*field) continue;
    g_ops->close(kind, *field, fromOf(kind));
    *field = nullptr;
  }
}

void kxForgetScratch() {
  std::lock_guard<std::mutex> hold(g_engineLock);
  for (kxScratch *s : g_scratch) delete s;
  g_scratch.clear();
  ++g_generation;
}
