// Matching one text with the concept pattern engine: the text becomes words
// (a lattice of their labels when the pattern data has level automata), the
// classifiers, pattern sets, regular-expression sets and levels add
// candidate records, conditional items are gated by the categories the
// pattern data's category object finds in the input, and selection keeps
// the best matches in the result.
#pragma once

#include <cstdint>

struct d_string;
struct dl_tab;
struct hash_string;
struct htagger;
struct chmap;
struct tokenizer_o;
struct u_tokenizer_o;
struct tx_context;
struct tx_data;
struct tx_engine;
struct tx_input;
struct tx_result;

// The message raised (level 0) when the pattern data's tagger works in
// another encoding than the context's and no character map converts
// between them; such a text then gets no matches, since its spans would be
// read over bytes of the wrong encoding.
constexpr const char *TX_CHMAP_MESSAGE =
    "Internal encoding (%s) not same as encoding set (%s). Include chmap.bin while building "
    "concepts.\n";

// Clears the result and fills it with the selected matches of the text;
// the number of matches. With an input and pattern data holding a category
// object, conditional items follow the categories found in the input (an
// XML input is parsed once and kept as a document while its text stays).
// An absent text gives 0 and an empty result.
uint32_t match_analyze_tx_with_conditional(tx_result *result, const char *text, tx_input *input,
                                           tx_data *data, const tx_context *context,
                                           tx_engine *engine);
// The same without input (no category found).
uint32_t match_analyze_tx(tx_result *result, const char *text, tx_data *data,
                          const tx_context *context, tx_engine *engine);
uint32_t match_analyze_tx_new(tx_result *result, const char *text, tx_data *data,
                              const tx_context *context, tx_engine *engine);

// The string the words are taken from: the text itself, `out` holding its
// Unicode tokenizer's tokens each followed by a blank, or `out` holding it
// converted to the tagger's internal encoding (position_map then gives,
// per byte, the text's byte it comes from). The internal encoding, 0 when
// the pattern data's tagger has none, goes to internal_encoding. Null
// after the message when a conversion is needed and no character map is
// there.
const char *get_input_str_with_encoding(d_string *out, dl_tab *position_map,
                                        int32_t *internal_encoding, const tx_data *data,
                                        const tx_context *context, tx_engine *engine,
                                        const char *text);

// The words of the text joined by "/" (a "/" inside a word as " s"), with
// whichever maps are given: byte of the text to word (bytes between words
// and after the last belong to the word before, -1 before the first), byte
// of the flat string to word (a separator belongs to the word before; the
// cell at the flat string's end to the last word), and each word's first
// and last byte. The number of words.
uint32_t tokenize_to_flat_string_maps(d_string *flat, dl_tab *raw_map, dl_tab *flat_map,
                                      dl_tab *spans, const char *text, tokenizer_o *tokenizer);

// Stores in the result the tokenizer the pattern data's words come from;
// the result is left as it was when the data has none.
void set_tx_result_tkzo(tx_result *result, const tx_data *data);

// The categories the pattern data's category object finds in the input:
// each one's external string id with its rank. The table is cleared first.
void get_mcat_match_hash_string(hash_string *table, const tx_data *data, tx_input *input);

// Every pattern's short name with its number.
void tx_patterns_to_hash_string(hash_string *table, const tx_data *data);

// The tokens of the text (of the given encoding, through the character map
// to UCS-2 and back) each followed by one blank. With a position map, each
// byte written gets the byte of the text it stands for (a blank the last
// byte of its token), so that spans over the segmented string can be read
// over the text. 1, or 0 with the output empty when the text cannot be
// converted.
int32_t segment_utf8_string(d_string *out, const char *text, int32_t encoding,
                            u_tokenizer_o *utf8_tokenizer, const chmap *character_map);
int32_t segment_utf8_string_map(d_string *out, dl_tab *position_map, const char *text,
                                int32_t encoding, u_tokenizer_o *utf8_tokenizer,
                                const chmap *character_map);
