// The text handed to conditional matching, as plain text or XML, with the
// category-matching objects that read it.
#pragma once

#include <cstdint>

struct d_string;
struct mcatobj_context;
struct mcatobj_engine;
struct mcatobj_input;
struct mcatobj_result;

constexpr int32_t TX_INPUT_TEXT = 0;
constexpr int32_t TX_INPUT_XML = 1;

struct tx_input {
  uint32_t ref_count;
  uint32_t owner;
  int32_t format;  // TX_INPUT_TEXT or TX_INPUT_XML
  int32_t parsed;  // the XML text has been parsed into the category input
  struct d_string *text;
  struct mcatobj_input *mcatobj_input;
  struct mcatobj_context *mcatobj_context;
  struct mcatobj_engine *mcatobj_engine;
  struct mcatobj_result *mcatobj_result;
};

tx_input *init_tx_input();
void rm_tx_input(tx_input *input, uint32_t owner);
// Text format, empty text, the category input's XML document cleared.
void clear_tx_input(tx_input *input);
// Copies the text; the next conditional matching parses it again.
void set_input_tx_input(tx_input *input, const char *text);
// XML for exactly "xml" or "XML", text for any other name.
void set_format_tx_input(tx_input *input, const char *format);
