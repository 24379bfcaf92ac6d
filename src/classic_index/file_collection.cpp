#include "classic_index/file_collection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "classic_index/documents.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

namespace {

file_collection *new_collection(tokenizer_o *tokenizer) {
  file_collection *c = static_cast<file_collection *>(kx_alloc0(sizeof(file_collection)));
  if (c == nullptr) return nullptr;
  c->offsets = init_dl_tab(100);
  c->paths = init_d_string(1000);
  c->spare = init_d_string(100000);
  if (c->offsets == nullptr || c->paths == nullptr || c->spare == nullptr) {
    free_dl_tab(c->offsets);
    free_d_string(c->paths);
    free_d_string(c->spare);
    kx_free(c);
    return nullptr;
  }
  if (tokenizer != nullptr && tokenizer->owner == c->owner_tag) {
    c->tokenizer = tokenizer;
    add_count_tokenizer_o(tokenizer);
  }
  return c;
}

void add_path(file_collection *c, const char *path) {
  const uint64_t at = c->paths->length;
  set_at_dl_tab(c->offsets, static_cast<uint32_t>(c->nb_files), static_cast<int32_t>(at));
  memcat_d_string(c->paths, path, std::strlen(path) + 1);
  c->nb_files++;
}

const char *path_at(const file_collection *c, int32_t i) {
  return c->paths->buffer + get_at_dl_tab(c->offsets, static_cast<uint32_t>(i));
}

file_document *doc_of(document_o *r) { return static_cast<file_document *>(r->object); }

// The whole file into the text, a NUL after it; false when it cannot be read.
// One open, the size from the open file, reads into the text directly.
bool read_whole(const char *path, d_string *text) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  clear_d_string(text);
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  uint64_t used = 0;
  uint64_t room = ok && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) + 1 : 65536;
  while (ok) {
    if (!d_string_adjust_size(text, used + room + 1)) {
      ok = false;
      break;
    }
    const ssize_t n = read(fd, text->buffer + used, room);
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    used += static_cast<uint64_t>(n);
    if (static_cast<uint64_t>(n) == room) room = room < 65536 ? 65536 : room;
  }
  close(fd);
  if (!ok) return false;
  text->buffer[used] = 0;
  text->length = used;
  return true;
}

// Positions the document on file i or the first readable one after it.
document_o *position(file_collection *c, document_o *r, int32_t i) {
  file_document *d = doc_of(r);
  for (; i < c->nb_files; ++i) {
    const char *path = path_at(c, i);
    if (!read_whole(path, d->text)) {
      PUP_THROW_EXCEPTION(KX_LEVEL_WARNING, init_sprintf_d_string("can't open %s", path));
      c->nb_unreadable++;
      continue;
    }
    d->doc_index = i;
    d->path_offset = get_at_dl_tab(c->offsets, static_cast<uint32_t>(i));
    strcpy_d_string(d->path, path);
    strcpy_d_string(d->title, path);
    return r;
  }
  d->doc_index = c->nb_files;
  return nullptr;
}

index_token *hand_out(file_document *d, index_token *out) {
  cp_token_to_index_token(out, d->tok);
  out->doc_number = d->doc_index;
  return out;
}

}  // namespace

file_collection *build_file_collection_from_paths(const char *const *paths, tokenizer_o *tokenizer) {
  file_collection *c = new_collection(tokenizer);
  if (c == nullptr) return nullptr;
  for (; paths != nullptr && *paths != nullptr; ++paths) {
    const char *path = *paths;
    if (std::strchr(path, '*') != nullptr) continue;
    // One open tells both: a folder opens read-only too, and says so.
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    const bool folder = fd >= 0 ? fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)
                                : stat(path, &st) == 0 && S_ISDIR(st.st_mode);
    if (fd >= 0) close(fd);
    if (folder) {
      std::printf("%s: is a directory\n", path);
      continue;
    }
    if (fd < 0) {
      std::printf("%s: cannot open file\n", path);
      continue;
    }
    add_path(c, path);
  }
  std::fflush(stdout);
  return c;
}

collection_o *local_files_to_collection_o(const char *const *paths, tokenizer_o *tokenizer) {
  file_collection *c = build_file_collection_from_paths(paths, tokenizer);
  if (c == nullptr) return nullptr;
  // The wrapper takes over the maker's holding.
  collection_o *o = file_collection_to_collection_o(c);
  if (o == nullptr) rm_file_collection(c, 0);
  return o;
}

file_collection *build_file_collection_from_filespec(FILE *stream, tokenizer_o *tokenizer) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  file_collection *c = new_collection(tokenizer);
  if (c == nullptr) return nullptr;
  d_string *line = init_d_string(200);
  while (d_string_fgets(line, stream))
    if (line->length > 0) add_path(c, line->buffer);
  free_d_string(line);
  return c;
}

collection_o *filespec_to_collection_o(FILE *stream, tokenizer_o *tokenizer) {
  file_collection *c = build_file_collection_from_filespec(stream, tokenizer);
  if (c == nullptr) return nullptr;
  collection_o *o = file_collection_to_collection_o(c);
  if (o == nullptr) rm_file_collection(c, 0);
  return o;
}

collection_o *file_collection_to_collection_o(file_collection *c) {
  if (PUP_FAILED(c != NULL)) return nullptr;
  collection_o *o = init_collection_o();
  if (o == nullptr) return nullptr;
  o->type_id = FILE_COLLECTION_TYPE;
  o->object = c;
  if (c->owner_tag == 0) c->ref_count++;
  o->rmO = rmO_file_collection;
  o->initDocument_o = initDocument_o_file_collection;
  o->rmDocO = rmDocO_file_collection;
  o->firstDoc = firstDoc_file_collection;
  o->nextDoc = nextDoc_file_collection;
  o->getTokenizer = getTokenizer_file_collection;
  return o;
}

void rm_file_collection(file_collection *c, int32_t tag) {
  if (c == nullptr || tag != c->owner_tag) return;
  if (c->ref_count > 1) {
    c->ref_count--;
    return;
  }
  free_dl_tab(c->offsets);
  free_d_string(c->paths);
  free_d_string(c->spare);
  if (c->tokenizer != nullptr) rm_tokenizer_o(c->tokenizer, tag);
  kx_free(c);
}

void rmO_file_collection(collection_o *o, int32_t tag) {
  if (o == nullptr) return;
  rm_file_collection(static_cast<file_collection *>(o->object), tag);
  kx_free(o);
}

document_o *first_doc_file_collection(file_collection *c, document_o *doc) {
  if (c == nullptr || doc == nullptr || c->nb_files == 0) return nullptr;
  return position(c, doc, 0);
}

document_o *next_doc_file_collection(file_collection *c, document_o *doc) {
  if (c == nullptr || doc == nullptr) return nullptr;
  const int32_t i = doc_of(doc)->doc_index + 1;
  if (i >= c->nb_files) return nullptr;
  return position(c, doc, i);
}

document_o *firstDoc_file_collection(collection_o *o, document_o *doc) {
  return first_doc_file_collection(static_cast<file_collection *>(o->object), doc);
}
document_o *nextDoc_file_collection(collection_o *o, document_o *doc) {
  return next_doc_file_collection(static_cast<file_collection *>(o->object), doc);
}

document_o *init_document_o_file_collection(file_collection *c) {
  if (PUP_FAILED(c != NULL) || PUP_FAILED(c->tokenizer != NULL)) return nullptr;
  file_document *d = init_file_document(c->tokenizer);
  if (d == nullptr) return nullptr;
  // The record takes over the maker's holding.
  document_o *r = file_document_to_document_o(d);
  if (r == nullptr) rm_file_document(d, 0);
  return r;
}

document_o *initDocument_o_file_collection(collection_o *o) {
  return init_document_o_file_collection(static_cast<file_collection *>(o->object));
}

void rmDocO_file_collection(collection_o *, document_o *doc) {
  if (doc != nullptr && doc->rmO != nullptr) doc->rmO(doc);
}

tokenizer_o *getTokenizer_file_collection(collection_o *o) {
  return static_cast<file_collection *>(o->object)->tokenizer;
}

file_document *init_file_document(tokenizer_o *tokenizer) {
  if (PUP_FAILED(tokenizer != NULL)) return nullptr;
  file_document *d = static_cast<file_document *>(kx_alloc0(sizeof(file_document)));
  if (d == nullptr) return nullptr;
  d->path = init_d_string(100);
  d->title = init_d_string(100);
  d->text = init_d_string(100000);
  d->tokenizer = tokenizer;
  if (tokenizer->owner == d->owner_tag) add_count_tokenizer_o(tokenizer);
  d->tok = getToken_tokenizer_o(tokenizer);
  if (d->path == nullptr || d->title == nullptr || d->text == nullptr || d->tok == nullptr) {
    rm_file_document(d, 0);
    return nullptr;
  }
  return d;
}

void rm_file_document(file_document *d, int32_t tag) {
  if (d == nullptr || tag != d->owner_tag) return;
  if (d->ref_count > 1) {
    d->ref_count--;
    return;
  }
  if (d->tok != nullptr) rmToken_tokenizer_o(d->tokenizer, d->tok, tag);
  if (d->tokenizer->owner == d->owner_tag) rm_tokenizer_o(d->tokenizer, tag);
  free_d_string(d->path);
  free_d_string(d->title);
  free_d_string(d->text);
  kx_free(d);
}

document_o *init_document_o_file_document() {
  document_o *r = init_document_o();
  if (r == nullptr) return nullptr;
  r->rmO = rmO_file_document;
  r->getText = getText_file_document;
  r->getTitle = getTitle_file_document;
  r->first_token = first_token_file_document;
  r->next_token = next_token_file_document;
  return r;
}

document_o *file_document_to_document_o(file_document *d) {
  if (PUP_FAILED(d != NULL)) return nullptr;
  document_o *r = init_document_o_file_document();
  if (r == nullptr) return nullptr;
  r->type_id = FILE_DOCUMENT_TYPE;
  r->object = d;
  if (d->owner_tag == 0) d->ref_count++;
  return r;
}

void rmO_file_document(document_o *r) {
  if (r == nullptr) return;
  if (r->ref_count <= 1) {
    rm_file_document(doc_of(r), 0);
    kx_free(r);
    return;
  }
  r->ref_count--;
}

const char *getText_file_document(document_o *r) { return doc_of(r)->text->buffer; }
const char *getTitle_file_document(document_o *r) { return doc_of(r)->title->buffer; }

index_token *first_token_file_document(document_o *r, index_token *out) {
  file_document *d = doc_of(r);
  if (first_token_tokenizer_o(d->tokenizer, d->tok, d->text->buffer) == nullptr) return nullptr;
  return hand_out(d, out);
}

index_token *next_token_file_document(document_o *r, index_token *out) {
  file_document *d = doc_of(r);
  if (next_token_tokenizer_o(d->tokenizer, d->tok, d->text->buffer) == nullptr) return nullptr;
  return hand_out(d, out);
}

file_document *first_file_document() {
  return static_cast<file_document *>(kx_alloc0(sizeof(file_document)));
}
file_document *next_file_document() {
  return static_cast<file_document *>(kx_alloc0(sizeof(file_document)));
}
