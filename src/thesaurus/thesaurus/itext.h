// The three small object interfaces of an indexed text store: the text
// (`text_o`: n characters from a bit position), the index (`index_o`: the
// positions of a key) and the two together (`itext_o`, whose one kind is the
// combination `t_i_combo`). Each is a record with a kind code, its
// implementation and a table of operations filled by an adapter per kind.
//
// Every rmO decrements while the count is above 1 and releases the
// implementation at the last reference. Readers check kind and type words
// and answer none after a level-0 report.
#pragma once

#include <cstdint>
#include <cstdio>

struct d_string;
struct dl_tab;

constexpr int32_t ITEXT_KIND_COMBO = 88347428;
constexpr int32_t INDEX_KIND_PF = 4393425;
constexpr int32_t TEXT_KIND_HF = 30293;
constexpr int32_t TEXT_KIND_HF_FILE = 302913;
constexpr int32_t INDEX_FILE_TYPE = 234837;

struct text_o {
  uint32_t ref_count;
  int32_t kind;
  void *impl;
  // (text, out, bit position, length) -> characters decoded, at most length.
  int32_t (*getDsAt)(text_o *text, d_string *out, uint32_t position, int32_t length);
  // Kind code, then the body; null for the on-file kind.
  void (*writeO)(text_o *text, FILE *stream);
  // Reads the body into the record, taking a reference; 1, or 0 after a report.
  int32_t (*readO)(text_o *text, FILE *stream);
  void (*rmO)(text_o *text);
  // getDsAt ending after the first character equal to stop (optional; the
  // Huffman kinds fill it): an entry line is read without what follows it.
  int32_t (*getLineAt)(text_o *text, d_string *out, uint32_t position, int32_t length,
                       int32_t stop);
};

struct index_o {
  uint32_t ref_count;
  int32_t kind;
  void *impl;
  int32_t (*hasPositionO)(index_o *index, const char *key);
  int32_t (*nbPositionsO)(index_o *index, const char *key);
  // Positions from entry 0; their number (0: key absent).
  int32_t (*positionsO)(index_o *index, dl_tab *out, const char *key);
  void (*writeO)(index_o *index, FILE *stream);
  int32_t (*readO)(index_o *index, FILE *stream);
  void (*rmO)(index_o *index);
};

struct itext_o;
using itext_mem_fn = uint64_t (*)(const itext_o *object);
using itext_offset_fn = itext_o *(*)(const void *image, uint64_t delta, int sign);
using itext_serialize_fn = uint64_t (*)(void *buffer, const itext_o *object);

struct itext_o {
  uint32_t ref_count;
  int32_t kind;
  void *impl;
  void (*writeO)(itext_o *object, FILE *stream);
  int32_t (*readO)(itext_o *object, FILE *stream);
  void (*rmO)(itext_o *object);
  void (*unused)(itext_o *object);
  int32_t (*nbPositionsO)(itext_o *object, const char *key);
  int32_t (*positionsO)(itext_o *object, dl_tab *out, const char *key);
  int32_t (*getDsAtPosO)(itext_o *object, d_string *out, uint32_t position, int32_t length);
  // No kind fills these: an indexed text has no memory image.
  itext_mem_fn memO;
  itext_offset_fn offsetO;
  itext_serialize_fn serializeO;
  // getDsAtPosO ending after the first character equal to stop; the
  // combination forwards it to its text (or to getDsAt when the text has
  // no line slot).
  int32_t (*getLineAtPosO)(itext_o *object, d_string *out, uint32_t position, int32_t length,
                           int32_t stop);
};

struct t_i_combo {
  uint32_t ref_count;
  text_o *text;
  index_o *index;
};

// Reader hooks: null unless a program sets them; when set, the matching
// reader hands each object to the hook (stream, kind code) -> object.
extern itext_o *(*external_read_itext_o)(FILE *stream, int32_t kind);
extern index_o *(*external_read_index_o)(FILE *stream, int32_t kind);
extern text_o *(*external_read_text_o)(FILE *stream, int32_t kind);

// The process-wide on-file switch of the Huffman text (initially off): when
// set, a text object read from a file keeps its bits in the file.
void set_hf_text_onfile(int32_t on);
int32_t hf_text_onfile();

text_o *init_text_o();
index_o *init_index_o();
itext_o *init_itext_o();
t_i_combo *init_t_i_combo();
itext_o *init_itext_o_t_i_combo();

// Kind word, then the object of that kind; none after "Unknown object type:
// the link between read_fsobject andfso->read might be missing. You should
// probably update thefunction read_fsobject" for another kind.
text_o *read_text_o(FILE *stream);
text_o *read_internal_text_o(FILE *stream, int32_t kind);
index_o *read_index_o(FILE *stream);
index_o *read_internal_index_o(FILE *stream, int32_t kind);
// None after "Unknown object type." for a kind other than the combination.
itext_o *read_itext_o(FILE *stream);
itext_o *read_internal_itext_o(FILE *stream, int32_t kind);
// Type word and version ("Unknown type.", "Incorrect version."), then the
// text and index objects.
t_i_combo *read_t_i_combo(FILE *stream);
// 88347428, 1, the text's and the index's writeO. A text kept on file is
// written from the bits in its file, as the in-memory text would be.
void write_t_i_combo(FILE *stream, const t_i_combo *combo);
void rm_t_i_combo(t_i_combo *combo);

t_i_combo *text_o_and_index_o_to_t_i_combo(text_o *text, index_o *index);
itext_o *t_i_combo_to_itext_o(t_i_combo *combo);
itext_o *text_o_and_index_o_to_itext_o(text_o *text, index_o *index);

// Header (106, 234837) and the index object; "I can't open %s in write
// mode." when the path cannot be opened. 1 when written.
int32_t save_index_o(const char *path, index_o *index);
// Opens the path "wb" and writes nothing (what a saved text holds is not
// settled); the same message when it cannot be opened.
int32_t save_text_o(const char *path, text_o *text);
// The header (any family) and an index object; none after "I can't open
// %s.", "Unknown file type." or the reader's report.
index_o *load_index_o(const char *path);

// For each non-empty input line: its positions with "%d " then "\n", or
// "OUT\n".
void lookup_word_index_o(FILE *out, FILE *in, index_o *index);
// For each line that reads as an unsigned number: length characters from
// that position with "%s\n".
void view_pos_from_file_text_o(FILE *out, FILE *in, int32_t length, text_o *text);
// An indexed text has no memory image: "NOT IMPLEMENTED" (level 0), 0.
uint64_t serialize_to_file_itext_o(FILE *stream, itext_o *object);
