// What the index upkeep needs of a collection context: the number of index
// fields F (the units each input document is indexed as), the number of a
// named index field, whether a document file's extension is known, and the
// input-document id of a document file read through the parser the context
// assigns to its extension. The collection context (collection_context.h)
// fills the table; while a slot is empty the upkeep treats every input
// document as one unit, finds no field and knows no extension.
#pragma once

#include <cstdint>

struct collection_context;
struct tokenizer_o;

struct kx_upkeep_context_services {
  int32_t (*index_field_count)(const collection_context *context);
  // The field's position among the index fields, or -1.
  int32_t (*index_field_number)(const collection_context *context, const char *name);
  // 1 when the path's extension is one of the context's, its entry in *entry.
  int32_t (*check_file_type)(int32_t *entry, const char *path, const collection_context *context);
  // The input-document id of the file, parsed with the entry's parser on
  // the tokenizer; -1 when the file does not read.
  int64_t (*document_id_of_file)(const collection_context *context, tokenizer_o *tokenizer, const char *path,
                                 int32_t entry);
};

kx_upkeep_context_services &kx_upkeep_context_service_table();
// The collection context's slots; the document id comes from a general
// document (general_document.h) read by the extension's parser.
kx_upkeep_context_services collection_context_upkeep_services();

// F: the context's index-field count, 1 without a context or a count.
uint32_t index_field_count_kx_upkeep(const collection_context *context);
