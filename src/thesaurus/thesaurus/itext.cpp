#include "thesaurus/thesaurus/itext.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/d_string.h"
#include "foundation/file_cookies.h"
#include "foundation/tables.h"
#include "thesaurus/thesaurus/hf_text.h"
#include "thesaurus/thesaurus/index_pf.h"
#include "thesaurus/thesaurus/th_io.h"

itext_o *(*external_read_itext_o)(FILE *stream, int32_t kind) = nullptr;
index_o *(*external_read_index_o)(FILE *stream, int32_t kind) = nullptr;
text_o *(*external_read_text_o)(FILE *stream, int32_t kind) = nullptr;

namespace {

constexpr int32_t kComboVersion = 1;
int32_t onfile = 0;

const char *const kUnknownObject =
    "Unknown object type: the link between read_fsobject andfso->read might be missing. You "
    "should probably update thefunction read_fsobject";

t_i_combo *combo_of(itext_o *object) { return static_cast<t_i_combo *>(object->impl); }

void writeO_combo(itext_o *object, FILE *stream) {
  kx_write_int32_t(stream, ITEXT_KIND_COMBO);
  write_t_i_combo(stream, combo_of(object));
}

int32_t readO_combo(itext_o *object, FILE *stream) {
  t_i_combo *combo = read_t_i_combo(stream);
  if (combo == nullptr) return 0;
  object->impl = combo;  // the reader's reference becomes the object's
  return 1;
}

void rmO_combo(itext_o *object) {
  if (object->ref_count > 1) {
    --object->ref_count;
    return;
  }
  rm_t_i_combo(combo_of(object));
  kx_free(object);
}

int32_t nbPositionsO_combo(itext_o *object, const char *key) {
  index_o *index = combo_of(object)->index;
  return index->nbPositionsO(index, key);
}

int32_t positionsO_combo(itext_o *object, dl_tab *out, const char *key) {
  index_o *index = combo_of(object)->index;
  return index->positionsO(index, out, key);
}

int32_t getDsAtPosO_combo(itext_o *object, d_string *out, uint32_t position, int32_t length) {
  text_o *text = combo_of(object)->text;
  return text->getDsAt(text, out, position, length);
}

int32_t getLineAtPosO_combo(itext_o *object, d_string *out, uint32_t position, int32_t length,
                            int32_t stop) {
  text_o *text = combo_of(object)->text;
  if (text->getLineAt == nullptr) return text->getDsAt(text, out, position, length);
  return text->getLineAt(text, out, position, length, stop);
}

}  // namespace

void set_hf_text_onfile(int32_t on) { onfile = on != 0; }
int32_t hf_text_onfile() { return onfile; }

namespace {
// Records count their holders; a new one has its creator.
template <typename T>
T *new_record() {
  T *r = static_cast<T *>(kx_alloc0(sizeof(T)));
  if (r != nullptr) r->ref_count = 1;
  return r;
}
}  // namespace

text_o *init_text_o() { return new_record<text_o>(); }
index_o *init_index_o() { return new_record<index_o>(); }
itext_o *init_itext_o() { return new_record<itext_o>(); }
t_i_combo *init_t_i_combo() { return new_record<t_i_combo>(); }

itext_o *init_itext_o_t_i_combo() {
  itext_o *o = init_itext_o();
  if (o == nullptr) return nullptr;
  o->kind = ITEXT_KIND_COMBO;
  o->writeO = writeO_combo;
  o->readO = readO_combo;
  o->rmO = rmO_combo;
  o->nbPositionsO = nbPositionsO_combo;
  o->positionsO = positionsO_combo;
  o->getDsAtPosO = getDsAtPosO_combo;
  o->getLineAtPosO = getLineAtPosO_combo;
  return o;
}

namespace {

// The kind word, unless the caller has read it.
bool read_kind(FILE *stream, int32_t *kind, const char *message) {
  if (th_io::read_word(stream, kind)) return true;
  th_io::report(message);
  return false;
}

// An object of the one kind a reader knows, filled by its readO: the hook's
// answer when a hook is set; none after the message for another kind.
template <typename T>
T *read_of_kind(FILE *stream, int32_t kind, T *(*hook)(FILE *, int32_t), int32_t known,
                T *(*make)(), const char *message) {
  if (hook != nullptr) return hook(stream, kind);
  if (kind != known) {
    th_io::report(message);
    return nullptr;
  }
  T *o = make();
  if (o == nullptr) return nullptr;
  if (!o->readO(o, stream)) {
    kx_free(o);
    return nullptr;
  }
  return o;
}

text_o *make_text_object() { return onfile ? init_text_o_hf_text_file() : init_text_o_hf_text(); }

}  // namespace

text_o *read_text_o(FILE *stream) {
  int32_t kind = 0;
  return read_kind(stream, &kind, kUnknownObject) ? read_internal_text_o(stream, kind) : nullptr;
}

text_o *read_internal_text_o(FILE *stream, int32_t kind) {
  return read_of_kind<text_o>(stream, kind, external_read_text_o, TEXT_KIND_HF, make_text_object,
                              kUnknownObject);
}

index_o *read_index_o(FILE *stream) {
  int32_t kind = 0;
  return read_kind(stream, &kind, kUnknownObject) ? read_internal_index_o(stream, kind) : nullptr;
}

index_o *read_internal_index_o(FILE *stream, int32_t kind) {
  return read_of_kind<index_o>(stream, kind, external_read_index_o, INDEX_KIND_PF,
                               init_index_o_index_pf, kUnknownObject);
}

itext_o *read_itext_o(FILE *stream) {
  int32_t kind = 0;
  return read_kind(stream, &kind, "Unknown object type.") ? read_internal_itext_o(stream, kind)
                                                          : nullptr;
}

itext_o *read_internal_itext_o(FILE *stream, int32_t kind) {
  return read_of_kind<itext_o>(stream, kind, external_read_itext_o, ITEXT_KIND_COMBO,
                               init_itext_o_t_i_combo, "Unknown object type.");
}

t_i_combo *read_t_i_combo(FILE *stream) {
  int32_t type = 0, version = 0;
  if (!th_io::read_word(stream, &type) || type != ITEXT_KIND_COMBO) {
    th_io::report("Unknown type.");
    return nullptr;
  }
  if (!th_io::read_word(stream, &version) || version != kComboVersion) {
    th_io::report("Incorrect version.");
    return nullptr;
  }
  text_o *text = read_text_o(stream);
  if (text == nullptr) return nullptr;
  index_o *index = read_index_o(stream);
  if (index == nullptr) {
    text->rmO(text);
    return nullptr;
  }
  t_i_combo *combo = text_o_and_index_o_to_t_i_combo(text, index);
  // The combination holds its own references now.
  text->rmO(text);
  index->rmO(index);
  return combo;
}

void write_t_i_combo(FILE *stream, const t_i_combo *combo) {
  kx_write_int32_t(stream, ITEXT_KIND_COMBO);
  kx_write_int32_t(stream, kComboVersion);
  text_o *text = combo->text;
  if (text->writeO != nullptr) {
    text->writeO(text, stream);
  } else if (text->kind == TEXT_KIND_HF_FILE) {
    kx_write_int32_t(stream, TEXT_KIND_HF);
    write_hf_text_file(stream, static_cast<hf_text_file *>(text->impl));
  }
  combo->index->writeO(combo->index, stream);
}

void rm_t_i_combo(t_i_combo *combo) {
  if (combo == nullptr) return;
  if (combo->ref_count > 1) {
    --combo->ref_count;
    return;
  }
  if (combo->text != nullptr) combo->text->rmO(combo->text);
  if (combo->index != nullptr) combo->index->rmO(combo->index);
  kx_free(combo);
}

t_i_combo *text_o_and_index_o_to_t_i_combo(text_o *text, index_o *index) {
  t_i_combo *combo = init_t_i_combo();
  if (combo == nullptr) return nullptr;
  combo->text = text;
  combo->index = index;
  ++text->ref_count;
  ++index->ref_count;
  return combo;
}

itext_o *t_i_combo_to_itext_o(t_i_combo *combo) {
  itext_o *o = init_itext_o_t_i_combo();
  if (o == nullptr) return nullptr;
  o->impl = combo;
  ++combo->ref_count;
  return o;
}

itext_o *text_o_and_index_o_to_itext_o(text_o *text, index_o *index) {
  t_i_combo *combo = text_o_and_index_o_to_t_i_combo(text, index);
  if (combo == nullptr) return nullptr;
  itext_o *o = t_i_combo_to_itext_o(combo);
  rm_t_i_combo(combo);  // the object holds it now
  return o;
}

int32_t save_index_o(const char *path, index_o *index) {
  FILE *out = fopen(path, "wb");
  if (out == nullptr) {
    th_io::report(std::string("I can't open ") + path + " in write mode.");
    return 0;
  }
  write_file_type(out, KX_FAMILY_ENGINE, INDEX_FILE_TYPE);
  index->writeO(index, out);
  return fclose(out) == 0 ? 1 : 0;
}

int32_t save_text_o(const char *path, text_o *) {
  FILE *out = fopen(path, "wb");
  if (out == nullptr) {
    th_io::report(std::string("I can't open ") + path + " in write mode.");
    return 0;
  }
  fclose(out);
  return 1;
}

index_o *load_index_o(const char *path) {
  FILE *in = fopen(path, "rb");
  if (in == nullptr) {
    th_io::report(std::string("I can't open ") + path + ".");
    return nullptr;
  }
  int32_t family = 0, type = 0;
  index_o *index = nullptr;
  if (!th_io::read_word(in, &family) || !th_io::read_word(in, &type) || type != INDEX_FILE_TYPE)
    th_io::report("Unknown file type.");
  else
    index = read_index_o(in);
  fclose(in);
  return index;
}

void lookup_word_index_o(FILE *out, FILE *in, index_o *index) {
  d_string *line = init_d_string(256);
  dl_tab *positions = init_dl_tab(16);
  while (line != nullptr && positions != nullptr && d_string_fgets(line, in)) {
    if (line->length == 0) continue;
    const int32_t n = index->positionsO(index, positions, line->buffer);
    if (n <= 0) {
      fputs("OUT\n", out);
      continue;
    }
    for (int32_t i = 0; i < n; ++i) fprintf(out, "%d ", get_at_dl_tab(positions, i));
    fputc('\n', out);
  }
  free_dl_tab(positions);
  free_d_string(line);
}

void view_pos_from_file_text_o(FILE *out, FILE *in, int32_t length, text_o *text) {
  d_string *line = init_d_string(256);
  d_string *chars = init_d_string(static_cast<uint64_t>(length > 0 ? length : 0) + 1);
  while (line != nullptr && chars != nullptr && d_string_fgets(line, in)) {
    unsigned position = 0;
    if (sscanf(line->buffer, "%u", &position) != 1) continue;
    text->getDsAt(text, chars, position, length);
    fprintf(out, "%s\n", chars->buffer);
  }
  free_d_string(chars);
  free_d_string(line);
}

uint64_t serialize_to_file_itext_o(FILE *, itext_o *) {
  th_io::report("NOT IMPLEMENTED");
  return 0;
}
