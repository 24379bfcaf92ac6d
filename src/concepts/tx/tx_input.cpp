// The input of conditional matching.
#include "concepts/tx/tx_input.h"

#include <cstring>

#include "categories/mcatobj/mcatobj_match.h"
#include "categories/mcatrules/mcat_engine.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "readers/nxml.h"

tx_input *init_tx_input() {
  auto *input = static_cast<tx_input *>(kx_alloc0(sizeof(tx_input)));
  if (input == nullptr) return nullptr;
  // The category engine needs the process-wide repositories: the input
  // holds one use of them for its life.
  init_mcat();
  input->text = init_d_string(1000);
  input->mcatobj_input = init_mcatobj_input();
  input->mcatobj_context = init_mcatobj_context();
  input->mcatobj_engine = init_mcatobj_engine();
  input->mcatobj_result = init_mcatobj_result();
  return input;
}

void rm_tx_input(tx_input *input, uint32_t owner) {
  if (input == nullptr || input->owner != owner) return;
  if (input->ref_count > 1) {
    --input->ref_count;
    return;
  }
  // Members were made with owner tag 0 and are released with it, whoever
  // owns the record.
  const int32_t tag = 0;
  free_d_string(input->text);
  if (input->mcatobj_input) rm_mcatobj_input(input->mcatobj_input, tag);
  if (input->mcatobj_context) rm_mcatobj_context(input->mcatobj_context, tag);
  if (input->mcatobj_engine) rm_mcatobj_engine(input->mcatobj_engine, tag);
  if (input->mcatobj_result) rm_mcatobj_result(input->mcatobj_result, tag);
  kx_free(input);
  free_mcat();
}

void clear_tx_input(tx_input *input) {
  input->format = TX_INPUT_TEXT;
  input->parsed = 0;
  clear_d_string(input->text);
  if (input->mcatobj_input) {
    nxml_doc *doc = get_nxml_data_mcatobj_input(input->mcatobj_input);
    if (doc) clear_nxml_doc(doc);
  }
}

void set_input_tx_input(tx_input *input, const char *text) {
  strcpy_d_string(input->text, text ? text : "");
  input->parsed = 0;
}

void set_format_tx_input(tx_input *input, const char *format) {
  const bool xml = format && (std::strcmp(format, "xml") == 0 || std::strcmp(format, "XML") == 0);
  input->format = xml ? TX_INPUT_XML : TX_INPUT_TEXT;
}
