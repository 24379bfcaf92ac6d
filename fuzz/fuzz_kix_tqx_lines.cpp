// Outside bytes as the text of a tqx type: every line splits into tokens
// and skips whose positions stay within the tokens read, the contexts walk
// to the end (one per line) at every level, and the same bytes fed to a
// document being indexed, token by token, read back as contexts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/tables.h"
#include "kix/coll_context.h"
#include "kix/doc_o.h"
#include "kix/ig_doc.h"
#include "kix/kix_alph.h"
#include "kix/kix_context.h"
#include "kix/kix_doc.h"
#include "kix/kix_engine.h"
#include "kix/tqx_doc.h"

namespace {

void tqx_text(const std::string &text, kix_alph *alph, kix_engine *engine, kix_context *context) {
  tqx_doc *doc = init_tqx_doc(nullptr);
  if (doc == nullptr) return;
  doc->doc->alph = alph;
  doc->tqx_mode = 1;
  memcpy_d_string(doc->doc->text, text.data(), text.size());
  doc_o *view = tqx_doc_to_doc_o(doc);
  size_t lines = 1;
  for (char c : text)
    if (c == '\n') ++lines;
  for (int32_t level : {0, 4}) {
    context->level = level;
    size_t seen = 0;
    for (kix_context *c = view->getFirstContext(view, context, engine); c != nullptr;
         c = view->getNextContext(view, context, engine)) {
      if (++seen > lines) std::abort();
      uint64_t start = 0;
      for (uint32_t k = 0; k < doc->nb_skips; ++k) {
        start += static_cast<uint32_t>(get_at_dl_tab(doc->skip_pos, k));
        if (start > doc->nb_tokens) std::abort();
      }
      if (c->nb_tokens != doc->nb_tokens || c->nb_skips != doc->nb_skips) std::abort();
    }
    if (seen == 0) std::abort();
  }
  view->rmO(view);
}

void kix_doc_tokens(const std::string &text, kix_alph *alph, kix_engine *engine, kix_context *context) {
  coll_context *cc = init_coll_context();
  set_at_d_strings(cc->std_types, 0, "body");
  cc->nb_std_types = 1;
  kix_doc *doc = init_kix_doc(cc);
  if (doc == nullptr) {
    rm_coll_context(cc, 0);
    return;
  }
  size_t from = 0;
  uint32_t n = 0;
  while (from <= text.size()) {
    size_t to = text.find(' ', from);
    if (to == std::string::npos) to = text.size();
    const std::string word = text.substr(from, to - from);
    switch (n++ % 4) {
      case 0: append_regular_token_kix_doc(doc, "body", word.c_str()); break;
      case 1: append_alternate_token_kix_doc(doc, "body", word.c_str()); break;
      case 2: append_regular_token_to_new_context_kix_doc(doc, "body", word.c_str()); break;
      default: append_boolean_token_kix_doc(doc, word.c_str(), word.c_str()); break;
    }
    from = to + 1;
  }
  doc->alph = alph;
  add_boolean_terms_to_info_field_kix_doc(doc);
  sort_tokens_kix_field(doc->fields[0]);
  doc_o *view = to_doc_o_kix_doc(doc);
  view->getConcordance(view);
  for (int32_t level : {0, 2}) {
    context->level = level;
    uint32_t tokens = 0;
    for (kix_context *c = view->getFirstContext(view, context, engine); c != nullptr;
         c = view->getNextContext(view, context, engine))
      tokens += c->nb_tokens;
    if (tokens != static_cast<uint32_t>(doc->fields[0]->nb_tokens)) std::abort();
  }
  view->rmO(view);
  rm_coll_context(cc, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  kix_alph *alph = init_kix_alph();
  kix_engine *engine = init_kix_engine();
  kix_context *context = init_kix_context();
  tqx_text(text, alph, engine, context);
  kix_doc_tokens(text, alph, engine, context);
  rm_kix_context(context, 0);
  rm_kix_engine(engine, nullptr, 0);
  rm_kix_alph(alph, 0);
  return 0;
}
