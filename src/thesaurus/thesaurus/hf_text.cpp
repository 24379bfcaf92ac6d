#include "thesaurus/thesaurus/hf_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "fst/layouts/codes/bit_vector.h"
#include "fst/layouts/codes/hf_ascii.h"
#include "thesaurus/thesaurus/itext.h"
#include "thesaurus/thesaurus/th_io.h"

namespace {

constexpr int32_t kVersion = 1;

// Type word and version of a body; false after the report.
bool read_head(FILE *stream) {
  int32_t type = 0, version = 0;
  if (!th_io::read_word(stream, &type) || type != TEXT_KIND_HF) {
    th_io::report("Incorrect file type.");
    return false;
  }
  if (!th_io::read_word(stream, &version) || version != kVersion) {
    th_io::report("Unknown version.");
    return false;
  }
  return true;
}

// A second opening of the file behind the stream, with a file position of
// its own, so that the record neither moves the caller's position nor needs
// the caller's stream to stay open.
FILE *own_stream(FILE *stream) {
  const int fd = fileno(stream);
  if (fd < 0) return nullptr;
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  int copy = open(proc.c_str(), O_RDONLY | O_CLOEXEC);
  if (copy < 0) return nullptr;
  FILE *own = fdopen(copy, "rb");
  if (own == nullptr) close(copy);
  return own;
}

void make_decoder(hf_text_decoder *d, const hf_ascii *code) {
  std::vector<uint16_t> table;
  d->bits = prefix_table_hf_ascii(code, &table);
  d->entries = static_cast<uint16_t *>(kx_alloc(table.size() * sizeof(uint16_t)));
  if (d->entries != nullptr) std::copy(table.begin(), table.end(), d->entries);
}

// Appends to out at most n characters from bit p of bv while the position
// stays below limit (in bits), and after a character equal to stop (0 to
// 255) no more; the bits read into *used. The string grows as characters
// come, so a long window costs only the characters decoded.
int32_t decode(const hf_ascii *code, const hf_text_decoder &d, const bit_vector *bv, uint64_t p,
               uint64_t limit, int32_t n, d_string *out, int32_t stop, uint64_t *used,
               bool *stopped) {
  int32_t count = 0;
  const uint64_t from = p;
  *stopped = false;
  // Characters come from a 64-bit word loaded once for several of them
  // (at least 57 bits lie ahead after a load); a word longer than the
  // table, or the last bytes of the storage, take the code's own walk.
  constexpr uint64_t kRun = 64;
  while (count < n && p < limit && !*stopped) {
    if (out->length + kRun + 2 > out->capacity &&
        !d_string_adjust_size(out, std::max<uint64_t>(2 * out->capacity, out->length + kRun + 2)))
      break;
    char *at_out = out->buffer + out->length;
    int32_t got = 0;
    const uint64_t at = p >> 3;
    if (d.entries != nullptr && at + 8 <= bv->byte_size) {
      uint64_t w = load_word_bv(bv->bytes + at) << (p & 7);
      uint32_t ahead = 64 - static_cast<uint32_t>(p & 7);
      while (ahead >= d.bits && count + got < n && p < limit) {
        const uint16_t entry = d.entries[w >> (64 - d.bits)];
        if (entry < 256) break;
        const uint32_t length = entry >> 8;
        const int32_t c = entry & 0xFF;
        at_out[got++] = static_cast<char>(c);
        w <<= length;
        ahead -= length;
        p += length;
        if (c == stop) {
          *stopped = true;
          break;
        }
      }
    }
    if (got == 0) {
      int32_t length = 0;
      const int32_t c = decode_bv_hf_ascii(code, bv, static_cast<uint32_t>(p), &length);
      if (length <= 0) break;
      at_out[got++] = static_cast<char>(c);
      p += static_cast<uint64_t>(length);
      *stopped = c == stop;
    }
    out->length += static_cast<uint64_t>(got);
    count += got;
  }
  out->buffer[out->length] = 0;
  *used = p - from;
  return count;
}

// Characters loaded from the file a chunk at a time: each load holds what
// the chunk's characters need at the code's longest length, so a request
// gets its n characters whatever they cost, and a long request never loads
// more than a chunk's bytes at once.
constexpr int32_t kChunk = 512;

int32_t decode_file(hf_text_file *text, d_string *out, uint64_t position, int32_t n,
                    int32_t stop) {
  bit_vector *bv = nullptr;
  int32_t count = 0;
  uint64_t p = position;
  while (count < n) {
    const uint64_t first = p / 8;
    if (first >= text->bits->byte_count) break;
    const int32_t chunk = std::min(n - count, kChunk);
    const uint64_t need = (p % 8 + static_cast<uint64_t>(chunk) * text->code->L + 7) / 8 + 1;
    const auto size = static_cast<uint32_t>(std::min<uint64_t>(need, text->bits->byte_count - first));
    if (bv == nullptr && (bv = init_bit_vector(size * 8 + 1)) == nullptr) break;
    clear_bit_vector(bv);
    uint32_t loaded = 0;
    load_bv_from_bvf_buff(bv, text->bits, static_cast<uint32_t>(first), size, &loaded);
    if (loaded == 0) break;
    uint64_t used = 0;
    bool stopped = false;
    const int32_t got = decode(text->code, text->decoder, bv, p % 8, 8ull * loaded, chunk, out,
                               stop, &used, &stopped);
    count += got;
    p += used;
    if (stopped || got < chunk) break;
  }
  if (bv != nullptr) free_bit_vector(bv);
  return count;
}

// An emptied out string with room for a first run of characters (it grows
// as they come); false when n is negative or no room can be had.
bool room(d_string *out, int32_t n) {
  if (out == nullptr || n < 0) return false;
  const uint64_t first = std::min<uint64_t>(static_cast<uint64_t>(n), 256) + 1;
  if (out->capacity < first && !d_string_adjust_size(out, first)) return false;
  out->length = 0;
  out->buffer[0] = 0;
  return true;
}

}  // namespace

// Records count their holders; a new one has its creator.
hf_text *init_hf_text() {
  auto *t = static_cast<hf_text *>(kx_alloc0(sizeof(hf_text)));
  if (t != nullptr) t->ref_count = 1;
  return t;
}
hf_text_file *init_hf_text_file() {
  auto *t = static_cast<hf_text_file *>(kx_alloc0(sizeof(hf_text_file)));
  if (t != nullptr) t->ref_count = 1;
  return t;
}

hf_text *build_hf_text(const unsigned char *bytes, uint64_t count, const uint64_t *offsets,
                       uint32_t nb_offsets, uint32_t *positions) {
  std::vector<int32_t> freq(256, 0);
  for (uint64_t i = 0; i < count; ++i)
    if (freq[bytes[i]] < INT32_MAX) ++freq[bytes[i]];
  // A code needs two symbols: a text of one repeated byte (or none) gets a
  // second, unused one.
  int32_t used = 0;
  for (int32_t f : freq) used += f > 0;
  for (int32_t b = 0; used < 2 && b < 256; ++b)
    if (freq[b] == 0) {
      freq[b] = 1;
      ++used;
    }
  hf_ascii *code = make_hf_code_hf_ascii(freq.data());
  if (code == nullptr) return nullptr;
  uint64_t bits = 0;
  for (uint64_t i = 0; i < count; ++i) bits += encode_length_hf_ascii(bytes[i], code);
  if (bits >= UINT32_MAX) {
    free_hf_ascii(code);
    th_io::report("The text is too long for 32-bit bit positions.");
    return nullptr;
  }
  bit_vector *bv = init_bit_vector(static_cast<uint32_t>(bits));
  hf_text *text = init_hf_text();
  if (bv == nullptr || text == nullptr) {
    free_hf_ascii(code);
    if (bv != nullptr) free_bit_vector(bv);
    kx_free(text);
    return nullptr;
  }
  uint64_t p = 0;
  uint32_t next = 0;
  for (uint64_t i = 0; i < count; ++i) {
    while (next < nb_offsets && offsets[next] <= i) positions[next++] = static_cast<uint32_t>(p);
    p += static_cast<uint64_t>(encode_bv_hf_ascii(bv, static_cast<uint32_t>(p), bytes[i], code));
  }
  while (next < nb_offsets) positions[next++] = static_cast<uint32_t>(p);
  bv->nb_bits = static_cast<uint32_t>(p);
  text->code = code;
  text->bits = bv;
  make_decoder(&text->decoder, code);
  return text;
}

void write_hf_text(FILE *stream, const hf_text *text) {
  kx_write_int32_t(stream, TEXT_KIND_HF);
  kx_write_int32_t(stream, kVersion);
  write_for_decode_hf_ascii(stream, text->code);
  write_bit_vector(stream, text->bits);
}

hf_text *read_hf_text(FILE *stream) {
  if (!read_head(stream)) return nullptr;
  hf_ascii *code = read_hf_ascii(stream);
  if (code == nullptr) return nullptr;
  bit_vector *bits = read_bit_vector(stream);
  hf_text *text = bits != nullptr ? init_hf_text() : nullptr;
  if (text == nullptr) {
    free_hf_ascii(code);
    if (bits != nullptr) free_bit_vector(bits);
    return nullptr;
  }
  text->code = code;
  text->bits = bits;
  make_decoder(&text->decoder, code);
  return text;
}

hf_text_file *read_hf_text_file_from_hf_text(FILE *stream) {
  if (!read_head(stream)) return nullptr;
  hf_ascii *code = read_hf_ascii(stream);
  if (code == nullptr) return nullptr;
  bit_vector_file *bits = read_bit_vector_file(stream);
  hf_text_file *text = bits != nullptr ? init_hf_text_file() : nullptr;
  if (text == nullptr) {
    free_hf_ascii(code);
    if (bits != nullptr) rm_bit_vector_file(bits);
    return nullptr;
  }
  text->code = code;
  text->bits = bits;
  make_decoder(&text->decoder, code);
  return text;
}

void write_hf_text_file(FILE *stream, const hf_text_file *text) {
  kx_write_int32_t(stream, TEXT_KIND_HF);
  kx_write_int32_t(stream, kVersion);
  write_for_decode_hf_ascii(stream, text->code);
  uint32_t loaded = 0;
  bit_vector *bv = load_bv_from_bvf(text->bits, 0, text->bits->byte_count, &loaded);
  kx_write_int32_t(stream, text->bits->first_word);
  kx_write_int32_t(stream, static_cast<int32_t>(text->bits->byte_count));
  if (bv != nullptr) {
    fwrite(bv->bytes, 1, loaded, stream);
    free_bit_vector(bv);
  }
  for (uint32_t i = loaded; i < text->bits->byte_count; ++i) fputc(0, stream);
}

int32_t get_line_hf_text(hf_text *text, d_string *out, uint32_t position, int32_t n,
                         int32_t stop) {
  if (!room(out, n)) return 0;
  const uint64_t limit = 8ull * text->bits->byte_size;
  uint64_t used = 0;
  bool stopped = false;
  return decode(text->code, text->decoder, text->bits, position, limit, n, out, stop, &used,
                &stopped);
}

int32_t get_d_string_hf_text(hf_text *text, d_string *out, uint32_t position, int32_t n) {
  return get_line_hf_text(text, out, position, n, -1);
}

int32_t get_line_hf_text_file(hf_text_file *text, d_string *out, uint32_t position, int32_t n,
                              int32_t stop) {
  if (!room(out, n)) return 0;
  return decode_file(text, out, position, n, stop);
}

int32_t get_d_string_hf_text_file(hf_text_file *text, d_string *out, uint32_t position,
                                  int32_t n) {
  return get_line_hf_text_file(text, out, position, n, -1);
}

void rm_hf_text(hf_text *text) {
  if (text == nullptr) return;
  if (text->ref_count > 1) {
    --text->ref_count;
    return;
  }
  if (text->code != nullptr) free_hf_ascii(text->code);
  if (text->bits != nullptr) free_bit_vector(text->bits);
  kx_free(text->decoder.entries);
  kx_free(text);
}

void rm_hf_text_file(hf_text_file *text) {
  if (text == nullptr) return;
  if (text->ref_count > 1) {
    --text->ref_count;
    return;
  }
  if (text->code != nullptr) free_hf_ascii(text->code);
  if (text->bits != nullptr) rm_bit_vector_file(text->bits);
  kx_free(text->decoder.entries);
  kx_free(text);
}

bit_vector_file *read_bit_vector_file(FILE *stream) {
  int32_t bit_count = 0, byte_count = 0;
  if (!th_io::read_word(stream, &bit_count) || !th_io::read_word(stream, &byte_count) ||
      byte_count < 0 || static_cast<uint64_t>(static_cast<uint32_t>(bit_count)) >
                            8ull * static_cast<uint64_t>(byte_count) ||
      !th_io::count_fits(stream, byte_count, 1)) {
    th_io::report("Bad bit_vector in file.");
    return nullptr;
  }
  const long here = ftell(stream);
  FILE *own = here >= 0 ? own_stream(stream) : nullptr;
  if (own == nullptr) {
    th_io::report("The on-file Huffman text needs a seekable file.");
    return nullptr;
  }
  if (fseek(stream, byte_count, SEEK_CUR) != 0) {
    fclose(own);
    th_io::report("Bad bit_vector in file.");
    return nullptr;
  }
  auto *file = static_cast<bit_vector_file *>(kx_alloc0(sizeof(bit_vector_file)));
  if (file == nullptr) {
    fclose(own);
    return nullptr;
  }
  file->first_word = bit_count;
  file->stream = own;
  file->data_position = here;
  file->end_position = here + byte_count;
  file->byte_count = static_cast<uint32_t>(byte_count);
  return file;
}

bit_vector *load_bv_from_bvf(bit_vector_file *file, uint32_t offset, uint32_t size,
                             uint32_t *loaded) {
  bit_vector *bv = init_bit_vector(size * 8 + 1);
  if (bv == nullptr) {
    *loaded = 0;
    return nullptr;
  }
  load_bv_from_bvf_buff(bv, file, offset, size, loaded);
  return bv;
}

void load_bv_from_bvf_buff(bit_vector *bv, bit_vector_file *file, uint32_t offset, uint32_t size,
                           uint32_t *loaded) {
  *loaded = 0;
  if (bv->byte_size < size) adjust_size_bv(bv, size);
  if (offset >= file->byte_count || bv->byte_size < size) return;
  const uint32_t n = std::min(size, file->byte_count - offset);
  if (fseek(file->stream, static_cast<long>(file->data_position + offset), SEEK_SET) != 0) return;
  *loaded = static_cast<uint32_t>(fread(bv->bytes, 1, n, file->stream));
  bv->nb_bits = *loaded * 8;
}

void rm_bit_vector_file(bit_vector_file *file) {
  if (file == nullptr) return;
  if (file->stream != nullptr) fclose(file->stream);
  kx_free(file);
}

// ---------------------------------------------------------------------------
// Text-object adapters

namespace {
text_o *text_object(int32_t kind) {
  text_o *t = init_text_o();
  if (t == nullptr) return nullptr;
  t->kind = kind;
  if (kind == TEXT_KIND_HF) {
    t->getLineAt = getLineAt_hf_text;
    t->getDsAt = getDsAt_hf_text;
    t->writeO = writeO_hf_text;
    t->readO = readO_hf_text;
    t->rmO = rmO_hf_text;
  } else {
    t->getLineAt = getLineAt_hf_text_file;
    t->getDsAt = getDsAt_hf_text_file;
    t->readO = readO_hf_text_file;
    t->rmO = rmO_hf_text_file;
  }
  return t;
}

// The shared release rule of the object records.
bool last_reference(text_o *object) {
  if (object->ref_count > 1) {
    --object->ref_count;
    return false;
  }
  return true;
}
}  // namespace

text_o *init_text_o_hf_text() { return text_object(TEXT_KIND_HF); }
text_o *init_text_o_hf_text_file() { return text_object(TEXT_KIND_HF_FILE); }

text_o *hf_text_to_text_o(hf_text *text) {
  text_o *t = text_object(TEXT_KIND_HF);
  if (t == nullptr) return nullptr;
  t->impl = text;
  ++text->ref_count;
  return t;
}

text_o *hf_text_file_to_text_o(hf_text_file *text) {
  text_o *t = text_object(TEXT_KIND_HF_FILE);
  if (t == nullptr) return nullptr;
  t->impl = text;
  ++text->ref_count;
  return t;
}

int32_t getDsAt_hf_text(text_o *object, d_string *out, uint32_t position, int32_t length) {
  return get_d_string_hf_text(static_cast<hf_text *>(object->impl), out, position, length);
}

int32_t getLineAt_hf_text(text_o *object, d_string *out, uint32_t position, int32_t length,
                          int32_t stop) {
  return get_line_hf_text(static_cast<hf_text *>(object->impl), out, position, length, stop);
}

void writeO_hf_text(text_o *object, FILE *stream) {
  kx_write_int32_t(stream, TEXT_KIND_HF);
  write_hf_text(stream, static_cast<hf_text *>(object->impl));
}

int32_t readO_hf_text(text_o *object, FILE *stream) {
  hf_text *text = read_hf_text(stream);
  if (text == nullptr) return 0;
  object->impl = text;  // the reader's reference becomes the object's
  return 1;
}

void rmO_hf_text(text_o *object) {
  if (!last_reference(object)) return;
  rm_hf_text(static_cast<hf_text *>(object->impl));
  kx_free(object);
}

int32_t getDsAt_hf_text_file(text_o *object, d_string *out, uint32_t position, int32_t length) {
  return get_d_string_hf_text_file(static_cast<hf_text_file *>(object->impl), out, position,
                                   length);
}

int32_t getLineAt_hf_text_file(text_o *object, d_string *out, uint32_t position, int32_t length,
                               int32_t stop) {
  return get_line_hf_text_file(static_cast<hf_text_file *>(object->impl), out, position, length,
                               stop);
}

int32_t readO_hf_text_file(text_o *object, FILE *stream) {
  hf_text_file *text = read_hf_text_file_from_hf_text(stream);
  if (text == nullptr) return 0;
  object->impl = text;
  return 1;
}

void rmO_hf_text_file(text_o *object) {
  if (!last_reference(object)) return;
  rm_hf_text_file(static_cast<hf_text_file *>(object->impl));
  kx_free(object);
}
