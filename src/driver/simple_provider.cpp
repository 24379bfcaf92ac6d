// The simple parser behind the provider's sentence callbacks.
#include "driver/simple_provider.h"

#include "driver/engine_load.h"
#include "driver/term_arena.h"

#include <cstring>

#include "host/host.h"
#include "lexorine/parse_options.h"
#include "lexorine/simple_parser.h"

termNode *KXsimpleSentence(const char *text, int32_t length, const char *, const char *,
                           uint32_t) {
  if (!text || length <= 0) return nullptr;
  if (kxWorkerContext *w = kxWorker()) {
    // On a worker thread: the words and the lowered copy of the text they
    // point into come from the document's arena, by the tables the step
    // took from the session.
    auto *copy = static_cast<char *>(w->arena->alloc(static_cast<size_t>(length) + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text, static_cast<size_t>(length));
    int32_t table[SB_TABLE_CELLS];
    table[0] = -1;
    return zxparssbIn(sbCharset{w->classes, w->lower, QUV_ENC_UTF8}, copy, length, 1, 0, table,
                      w->arena);
  }
  // The loop hands every provider UTF-8, whatever the session's encoding:
  // the words are found by UTF-8's classes, not by the session's.
  sbUtf8Tables utf8;
  fillUtf8Tables(&utf8);
  int32_t table[SB_TABLE_CELLS];
  table[0] = -1;
  if (kxArena *lent = kxNodeArena()) {
    // The step's thread lent an arena: the words point into a copy in it.
    auto *copy = static_cast<char *>(lent->alloc(static_cast<size_t>(length) + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text, static_cast<size_t>(length));
    return zxparssbIn(utf8.charset(), copy, length, 1, 0, table, lent);
  }
  auto *copy = static_cast<char *>(xmalloc(static_cast<size_t>(length) + 1, 0));
  if (!copy) return nullptr;
  std::memcpy(copy, text, static_cast<size_t>(length));
  copy[length] = 0;
  termNode *first = zxparssbIn(utf8.charset(), copy, length, 1, 0, table);
  xmfree(copy, static_cast<size_t>(length) + 1);
  return first;
}

void kxFillSimpleSlots(engineProvider *provider) {
  provider->stemTagSentence = KXsimpleSentence;
  provider->stemSentence = KXsimpleSentence;
  provider->tagSentence = KXsimpleSentence;
  provider->plainSentence = KXsimpleSentence;
  provider->freeList = KXfreeList;
  provider->release = KXrelease;
  provider->concurrent = 1;
}

int32_t KXload(engineProvider *provider) {
  if (!provider) return QUV_RC_FAILURE;
  kxFillSimpleSlots(provider);
  const parseOptions *o = provider->options;
  constexpr uint32_t kEngineOnly =
      PO_TAGGING | PO_STEMMING | PO_NOUN_GROUPS | PO_ENTITIES | PO_BUILD_INDEX;
  if (o && (o->flags & kEngineOnly))
    xpslog("NOTE: Tagging, stemming, noun groups, entities and the text index need the "
           "linguistic engine, which is not available yet; the documents are parsed into "
           "plain words.");
  return 0;
}

int32_t KXdocInsert(const char *, int32_t, int64_t) { return 0; }
