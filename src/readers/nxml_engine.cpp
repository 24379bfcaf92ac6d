// The parse engine of a thread, the process-wide repository of the XML
// lexer and grammar, and the two parse entry points of nxml_doc.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "grammar/tlex/tlex.h"
#include "grammar/ty/ty.h"
#include "grammar/ty/ty_engine.h"
#include "readers/nxml_internal.h"
#include "readers/read_bytes.h"

namespace {

// The current repository and its use count. Uses are taken and given back
// on any thread (each concept engine holds one for its life), so the count
// and the repository change under a lock; between a use's taking and its
// giving back the repository stays as it is, and parsers read it freely.
nxml_repository *g_current = nullptr;
int32_t g_uses = 0;
std::mutex g_lock;


}  // namespace

int32_t create_nxml_repository() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_uses == 0) {
    ty *grammar = process_grammar_nxml();
    if (grammar == nullptr || grammar->tables == nullptr) return 0;
    auto *r = static_cast<nxml_repository *>(kx_alloc0(sizeof(nxml_repository)));
    if (r == nullptr) return 0;
    r->ref_count = 1;
    r->grammar = grammar;
    r->lexer = grammar->tables->lexer;
    g_current = r;
  }
  ++g_uses;
  return 1;
}

int32_t delete_nxml_repository() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_uses == 0) return 0;
  if (--g_uses == 0) {
    kx_free(g_current);
    g_current = nullptr;
  }
  return 1;
}

nxml_repository *get_nxml_repository() { return g_current; }

nxml_engine *init_nxml_engine() {
  auto *e = static_cast<nxml_engine *>(kx_alloc0(sizeof(nxml_engine)));
  if (e == nullptr) return nullptr;
  e->ref_count = 1;
  e->parser = init_ty_engine();
  e->builder = init_nxml_builder();
  if (e->parser == nullptr || e->builder == nullptr) {
    rm_nxml_engine(e, 0);
    return nullptr;
  }
  return e;
}

void rm_nxml_engine(nxml_engine *engine, int32_t owner) {
  if (engine == nullptr || engine->owner_tag != owner) return;
  if (engine->ref_count > 1) {
    --engine->ref_count;
    return;
  }
  if (engine->parser != nullptr) rm_ty_engine(engine->parser, engine->parser->owner_tag);
  rm_nxml_builder(engine->builder);
  kx_free(engine);
}

int32_t parse_doc_nxml(nxml_doc *doc, const char *text, nxml_engine *engine) {
  return run_parse_nxml(doc, text, text != nullptr ? strlen(text) : 0, engine, nullptr);
}

int32_t parse_doc_from_file_nxml(nxml_doc *doc, const char *path, nxml_engine *engine) {
  if (doc != nullptr) clear_nxml_doc(doc);
  d_string *text = init_d_string(4096);
  if (text == nullptr) return 0;
  const bool read = path != nullptr && read_file_bytes(text, path);
  int32_t ok = 0;
  if (!read)
    pup_exeption(KX_LEVEL_WARNING,
                 ("Unable to read " + std::string(path != nullptr ? path : "(null)") + ".\n").c_str());
  else
    ok = run_parse_nxml(doc, text->buffer, strlen(text->buffer), engine, nullptr);
  free_d_string(text);
  return ok;
}
