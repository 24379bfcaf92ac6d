// Concept extraction over a concepts file.
#include "driver/concept_extraction.h"

#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "categories/mcatrules/mcat_engine.h"
#include "concepts/tx/concepts.h"
#include "driver/node_list.h"
#include "driver/oxle_groups.h"
#include "driver/thread_scratch.h"
#include "foundation/d_string.h"

namespace {

constexpr size_t kTermLimit = 256;

struct conceptScratch {
  concepts_context *context = nullptr;
  concepts_engine *engine = nullptr;
  concepts_result *result = nullptr;
  d_string *text = nullptr;  // the type names and strings read back
};

struct conceptState {
  concepts *definitions = nullptr;
  bool categoryUse = false;  // the concepts' use of category matching
  threadScratch<conceptScratch> sets;
};

conceptState &state() {
  static conceptState s;
  return s;
}

bool g_loaderUse = false;  // KXload's use of category matching

void releaseSet(conceptScratch *s) {
  if (s->result) rm_concepts_result(s->result, s->result->owner);
  if (s->engine) rm_concepts_engine(s->engine, s->engine->owner);
  if (s->context) rm_concepts_context(s->context, s->context->owner);
  free_d_string(s->text);
  delete s;
}

conceptScratch *threadSet() {
  conceptState &g = state();
  if (!g.definitions) return nullptr;
  return g.sets.get([&g]() -> conceptScratch * {
    auto *s = new (std::nothrow) conceptScratch;
    if (!s) return nullptr;
    s->context = init_concepts_context();
    s->engine = init_concepts_engine();
    s->result = init_concepts_result(g.definitions);
    s->text = init_d_string(100);
    if (!s->context || !s->engine || !s->result || !s->text) {
      releaseSet(s);
      return nullptr;
    }
    set_match_type_concepts_context(s->context, 0);
    set_sort_by_relevancy_concepts_context(s->context, 1);
    set_format_concepts_context(s->context, "xml");
    return s;
  });
}

void releaseAll() { state().sets.releaseAll(releaseSet); }

// The extraction slot's form of KXconcepts.
termNode *conceptsSlot(const char *text, int32_t length, const char *, const char *, uint32_t) {
  return KXconcepts(text, length);
}

}  // namespace

void kxTakeCategoryMatching() {
  if (g_loaderUse) return;
  init_mcat();
  g_loaderUse = true;
}

void kxGiveBackCategoryMatching() {
  if (!g_loaderUse) return;
  free_mcat();
  g_loaderUse = false;
}

int32_t KXloadConcepts(engineProvider *provider) {
  if (!provider) return 0;
  provider->extract = conceptsSlot;
  provider->loadExtraction = KXloadConcepts;
  provider->freeExtraction = KXfreeConcepts;
  conceptState &g = state();
  if (!g.categoryUse) {
    init_mcat();
    g.categoryUse = true;
  }
  releaseAll();
  if (g.definitions) rm_concepts(g.definitions, g.definitions->owner);
  g.definitions = provider->conceptsPath && *provider->conceptsPath
                      ? load_concepts(provider->conceptsPath)
                      : nullptr;
  return 0;
}

termNode *KXconcepts(const char *text, int32_t length) {
  if (!text || length <= 0) return nullptr;
  conceptScratch *s = threadSet();
  if (!s) return nullptr;
  try {
    const std::string copy(text, static_cast<size_t>(length));
    conceptState &g = state();
    const uint32_t n = extract_concepts(s->result, copy.c_str(), g.definitions, s->context,
                                        s->engine);
    kxNodeList list;
    for (uint32_t i = 0; i < n; ++i) {
      int32_t start = 0, end = 0;
      // The positions are bytes of the text; a match the text cannot hold
      // is no match of it.
      if (!get_pos_concepts_result(&start, &end, i, s->result) || start < 0 || end < start ||
          end >= length)
        continue;
      std::string matched;
      if (get_string_concepts_result(s->text, i, s->result))
        matched.assign(s->text->buffer, s->text->length);
      else
        matched = copy.substr(static_cast<size_t>(start), static_cast<size_t>(end - start + 1));
      get_type_concepts_result(s->text, i, g.definitions, s->result);
      const std::string type(s->text->buffer, s->text->length);
      termNode *node = list.make();
      // Out of memory the whole list goes: a part would pass for the whole.
      if (!node || !list.set(&node->tag, &node->tagLength, type) ||
          !list.set(&node->term, &node->termLength,
                    std::string_view(matched).substr(
                        0, kxUtf8Cut(matched.data(), matched.size(), kTermLimit))))
        return nullptr;
      node->offset = start;
      node->attribute = KX_ATTR_ENTITY;
      list.append(node);
    }
    return list.take();
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

int32_t KXfreeConcepts(engineProvider *provider) {
  conceptState &g = state();
  releaseAll();
  if (g.definitions) rm_concepts(g.definitions, g.definitions->owner);
  g.definitions = nullptr;
  if (g.categoryUse) {
    free_mcat();
    g.categoryUse = false;
  }
  if (provider) {
    if (provider->extract == conceptsSlot) provider->extract = nullptr;
    provider->loadExtraction = nullptr;
    provider->freeExtraction = nullptr;
  }
  return 0;
}
