// The pre-tokenised document and its document view.
#include "kix/tqx_doc.h"

#include <cctype>
#include <cstring>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "kix/doc_o.h"
#include "kix/ig_doc.h"
#include "kix/kix_alph.h"
#include "kix/kix_context.h"
#include "kix/kix_engine.h"

namespace {

tqx_doc *doc_of(doc_o *view) { return view != nullptr ? static_cast<tqx_doc *>(view->object) : nullptr; }

// The span of "SKIP" and one or more digits (held within INT32_MAX), or -1.
int32_t skip_span(const char *item, size_t n) {
  if (n < 5 || std::strncmp(item, "SKIP", 4) != 0) return -1;
  int64_t span = 0;
  for (size_t i = 4; i < n; ++i) {
    if (item[i] < '0' || item[i] > '9') return -1;
    span = span * 10 + (item[i] - '0');
    if (span > INT32_MAX) span = INT32_MAX;
  }
  return static_cast<int32_t>(span);
}

bool is_type_word(const char *item, size_t n, d_string *scratch) {
  if (n == 0) return false;
  memcpy_d_string(scratch, item, n);
  return get_word_type_kix_alph(scratch->buffer) != 0;
}

const char *text_of(const tqx_doc *doc) {
  return doc->doc != nullptr && doc->doc->text != nullptr ? doc->doc->text->buffer : "";
}
uint64_t text_length(const tqx_doc *doc) {
  return doc->doc != nullptr && doc->doc->text != nullptr ? doc->doc->text->length : 0;
}

// The line starting at line_offset into `line`; line_offset moves past it
// and its LF.
void take_line(tqx_doc *doc) {
  const char *text = text_of(doc);
  const uint64_t length = text_length(doc);
  const uint64_t from = doc->line_offset < length ? doc->line_offset : length;
  const char *lf = static_cast<const char *>(std::memchr(text + from, '\n', length - from));
  const uint64_t end = lf != nullptr ? static_cast<uint64_t>(lf - text) : length;
  memcpy_d_string(doc->line, text + from, end - from);
  const uint64_t next = lf != nullptr ? end + 1 : end;
  doc->line_offset = next > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(next);
}

kix_context *line_context(tqx_doc *doc, kix_context *context, kix_engine *engine) {
  parse_line_tqx_doc(doc);
  kix_alph *alph = doc->doc != nullptr ? doc->doc->alph : nullptr;
  if (alph == nullptr) return context;
  d_string *copy = get_ds_kix_engine(engine);
  d_string *term = get_ds_kix_engine(engine);
  if (copy == nullptr || term == nullptr) {
    release_ds_kix_engine(engine, copy);
    release_ds_kix_engine(engine, term);
    return context;
  }
  for (uint32_t j = 0; j < doc->nb_tokens; ++j) {
    const char *text = get_at_d_strings(nullptr, doc->tokens, j);
    strcpy_d_string(copy, text);
    strcpy_d_string(term, text);
    const uint32_t id = get_id_kix_alph(alph, term->buffer, 1, 1, 1, engine);
    int32_t code = 0;
    if (context->level >= 4) {
      const char *looked = term->buffer;
      if (std::strcmp(looked, copy->buffer) == 0) {
        code = 0;
      } else if (copy->length == term->length && copy->length > 0 &&
                 copy->buffer[0] == static_cast<char>(std::toupper(static_cast<unsigned char>(looked[0]))) &&
                 std::strcmp(looked + 1, copy->buffer + 1) == 0) {
        code = 1;
      } else {
        code = 2;
        add_surface_kix_context(context, copy->buffer);
      }
    }
    add_token_kix_context(context, static_cast<int32_t>(id), static_cast<int32_t>(j), 0, code);
  }
  for (uint32_t k = 0; k < doc->nb_skips; ++k) {
    strcpy_d_string(term, get_at_d_strings(nullptr, doc->skip_names, k));
    const uint32_t symbol = get_id_kix_alph(alph, term->buffer, 1, 0, 1, engine);
    add_skip_kix_context(context, get_at_dl_tab(doc->skip_pos, k), get_at_dl_tab(doc->skip_len, k),
                         static_cast<int32_t>(symbol));
  }
  release_ds_kix_engine(engine, copy);
  release_ds_kix_engine(engine, term);
  return context;
}

void rmO_tqx_doc(doc_o *view) {
  if (view == nullptr) return;
  rm_tqx_doc(doc_of(view), 0);
  kx_free(view);
}
ig_doc *inner(doc_o *view) {
  tqx_doc *d = doc_of(view);
  return d != nullptr ? d->doc : nullptr;
}
const char *getUrl_tqx_doc(doc_o *view) {
  ig_doc *d = inner(view);
  return d != nullptr && d->url != nullptr ? d->url->buffer : nullptr;
}
const char *getInfo_tqx_doc(doc_o *view) {
  ig_doc *d = inner(view);
  return d != nullptr && d->info != nullptr ? d->info->buffer : nullptr;
}
uint32_t getType_tqx_doc(doc_o *view) {
  ig_doc *d = inner(view);
  return d != nullptr ? d->type : 0;
}
uint32_t getDate_tqx_doc(doc_o *view) {
  ig_doc *d = inner(view);
  return d != nullptr ? d->date : 0;
}
uint32_t getToDate_tqx_doc(doc_o *view) {
  ig_doc *d = inner(view);
  return d != nullptr ? d->to_date : 0;
}
const char *getConcordance_tqx_doc(doc_o *view) {
  ig_doc *d = inner(view);
  return d != nullptr && d->concordance != nullptr ? d->concordance->buffer : nullptr;
}

}  // namespace

tqx_doc *init_tqx_doc(tokenizer_o *tokenizer) {
  auto *doc = static_cast<tqx_doc *>(kx_alloc0(sizeof(tqx_doc)));
  if (doc == nullptr) return nullptr;
  doc->doc = init_ig_doc(tokenizer);
  doc->line = init_d_string(256);
  doc->tokens = init_d_strings(64);
  doc->skip_pos = init_dl_tab(16);
  doc->skip_len = init_dl_tab(16);
  doc->skip_names = init_d_strings(16);
  if (!doc->doc || !doc->line || !doc->tokens || !doc->skip_pos || !doc->skip_len || !doc->skip_names) {
    rm_tqx_doc(doc, 0);
    return nullptr;
  }
  return doc;
}

void rm_tqx_doc(tqx_doc *doc, int32_t owner) {
  if (doc == nullptr) return;
  rm_ig_doc(doc->doc, owner);
  free_d_string(doc->line);
  rm_d_strings(doc->tokens, 0);
  if (doc->skip_pos != nullptr) free_dl_tab(doc->skip_pos);
  if (doc->skip_len != nullptr) free_dl_tab(doc->skip_len);
  rm_d_strings(doc->skip_names, 0);
  kx_free(doc);
}

void clear_content_tqx_doc(tqx_doc *doc) {
  if (doc == nullptr) return;
  initialize_content_ig_doc(doc->doc);
  clear_d_string(doc->line);
  clear_d_strings(doc->tokens);
  clear_d_strings(doc->skip_names);
  doc->nb_tokens = 0;
  doc->nb_skips = 0;
  doc->line_offset = 0;
}

int32_t parse_line_tqx_doc(tqx_doc *doc) {
  if (doc == nullptr) return 1;
  clear_d_strings(doc->tokens);
  clear_d_strings(doc->skip_names);
  doc->nb_tokens = 0;
  doc->nb_skips = 0;
  const char *line = doc->line->buffer;
  const size_t length = doc->line->length;
  d_string *scratch = init_d_string(64);
  if (scratch == nullptr) return 1;
  uint32_t since_skip = 0;  // tokens since the previous skip was opened
  size_t pos = 0;
  // An item in hand, waiting to see whether it opens a skip.
  bool pending = false;
  size_t pending_at = 0, pending_len = 0;
  int32_t pending_span = -1;
  auto add_token = [&](size_t at, size_t n) {
    memcpy_d_string(scratch, line + at, n);
    if (set_at_d_strings(doc->tokens, doc->nb_tokens, scratch->buffer)) {
      ++doc->nb_tokens;
      ++since_skip;
    }
  };
  while (pos < length) {
    if (line[pos] == '/') ++pos;
    if (pos >= length) break;
    const size_t at = pos;
    const char *slash = static_cast<const char *>(std::memchr(line + pos, '/', length - pos));
    const size_t end = slash != nullptr ? static_cast<size_t>(slash - line) : length;
    const size_t n = end - at;
    pos = end < length ? end + 1 : end;
    if (pending) {
      pending = false;
      if (is_type_word(line + at, n, scratch)) {
        memcpy_d_string(scratch, line + at, n);
        set_at_d_strings(doc->skip_names, doc->nb_skips, scratch->buffer);
        set_at_dl_tab(doc->skip_pos, doc->nb_skips, static_cast<int32_t>(since_skip));
        set_at_dl_tab(doc->skip_len, doc->nb_skips, pending_span);
        ++doc->nb_skips;
        since_skip = 0;
        continue;
      }
      add_token(pending_at, pending_len);
    }
    const int32_t span = skip_span(line + at, n);
    if (span >= 0) {
      pending = true;
      pending_at = at;
      pending_len = n;
      pending_span = span;
      continue;
    }
    add_token(at, n);
  }
  if (pending) add_token(pending_at, pending_len);
  free_d_string(scratch);
  return 1;
}

kix_context *getFirstContext_tqx_doc(doc_o *view, kix_context *context, kix_engine *engine) {
  tqx_doc *doc = doc_of(view);
  if (doc == nullptr || context == nullptr) return nullptr;
  if (doc->tqx_mode == 0) return first_context_of_ig_doc(doc->doc, context, engine, 1);
  clear_kix_context(context);
  doc->line_offset = 0;
  take_line(doc);
  return line_context(doc, context, engine);
}

kix_context *getNextContext_tqx_doc(doc_o *view, kix_context *context, kix_engine *engine) {
  tqx_doc *doc = doc_of(view);
  if (doc == nullptr || context == nullptr) return nullptr;
  if (doc->tqx_mode == 0) return next_context_of_ig_doc(doc->doc, context, engine);
  clear_kix_context(context);
  if (doc->line_offset >= text_length(doc)) return nullptr;
  take_line(doc);
  return line_context(doc, context, engine);
}

doc_o *init_doc_o_tqx_doc() {
  doc_o *view = init_doc_o();
  if (view == nullptr) return nullptr;
  view->rmO = rmO_tqx_doc;
  view->getFirstContext = getFirstContext_tqx_doc;
  view->getNextContext = getNextContext_tqx_doc;
  view->getUrl = getUrl_tqx_doc;
  view->getInfo = getInfo_tqx_doc;
  view->getType = getType_tqx_doc;
  view->getDate = getDate_tqx_doc;
  view->getToDate = getToDate_tqx_doc;
  view->getConcordance = getConcordance_tqx_doc;
  return view;
}

doc_o *tqx_doc_to_doc_o(tqx_doc *doc) {
  doc_o *view = init_doc_o_tqx_doc();
  if (view == nullptr) return nullptr;
  view->type = TQX_DOC_O_TYPE;
  view->object = doc;
  return view;
}
