#include "foundation/d_ustring.h"

#include <cstring>

#include "foundation/binio.h"
#include "foundation/frozen_io_internal.h"
#include "foundation/hooks.h"

namespace {

// New zero-filled buffer of n units holding the old capacity's units.
bool regrow(d_ustring *u, uint64_t n) {
  if (n > UINT32_MAX) n = UINT32_MAX;
  if (n <= u->capacity) return true;
  auto *units = static_cast<uint16_t *>(kx_alloc0(2 * n));
  if (units == nullptr) return false;
  if (u->units != nullptr) memcpy(units, u->units, 2ull * u->capacity);
  kx_free(u->units);
  u->units = units;
  u->capacity = static_cast<uint32_t>(n);
  return true;
}

uint16_t unit_of(int hi, int lo) { return static_cast<uint16_t>((hi << 8) | lo); }

bool line_end(uint32_t c) { return c == 13 || c == 10; }

}  // namespace

d_ustring *init_d_ustring(uint32_t n) {
  if (n == 0) n = 1;
  auto *u = static_cast<d_ustring *>(kx_alloc(sizeof(d_ustring)));
  if (u == nullptr) return nullptr;
  u->units = static_cast<uint16_t *>(kx_alloc0(2ull * n));
  if (u->units == nullptr) {
    kx_free(u);
    return nullptr;
  }
  u->growable = 1;
  u->length = 0;
  u->capacity = n;
  return u;
}

void free_d_ustring(d_ustring *u) {
  if (u == nullptr) return;
  kx_free(u->units);
  kx_free(u);
}

void clear_d_ustring(d_ustring *u) {
  if (u == nullptr) return;
  u->length = 0;
  if (u->units != nullptr && u->capacity > 0) u->units[0] = 0;
}

uint16_t *get_buff_d_ustring(d_ustring *u) { return u ? u->units : nullptr; }
uint32_t last_c_d_ustring(const d_ustring *u) { return u ? u->length : 0; }
int assert_struct_d_ustring(const d_ustring *) { return 1; }
uint64_t mem_d_ustring(const d_ustring *) { return sizeof(d_ustring); }

uint16_t get_at_d_ustring(const d_ustring *u, uint32_t i) {
  return u != nullptr && i < u->capacity ? u->units[i] : 0;
}

uint16_t *set_at_d_ustring(d_ustring *u, uint32_t i, uint16_t unit) {
  if (u == nullptr || !u->growable) return nullptr;
  if (i >= u->capacity) {
    uint64_t doubled = 2ull * u->capacity;
    uint64_t want = static_cast<uint64_t>(i) + 1;
    if (!regrow(u, doubled > want ? doubled : want)) return nullptr;
  }
  u->units[i] = unit;
  if (i > u->length) u->length = i;
  return u->units + i;
}

int d_ustring_add_char(d_ustring *u, uint16_t unit) {
  if (u == nullptr) return 0;
  if (u->capacity > 0 && u->length >= u->capacity - 1 && !regrow(u, 2ull * u->capacity)) return 0;
  if (u->capacity == 0 && !regrow(u, 2)) return 0;
  if (u->length + 1ull >= u->capacity) return 0;  // a 32-bit capacity that cannot double
  u->units[u->length++] = unit;
  u->units[u->length] = 0;
  return 1;
}

int strcpy_d_ustring(d_ustring *u, const uint16_t *text) {
  if (PUP_FAILED(u != NULL) || PUP_FAILED(text != NULL)) return -1;
  uint32_t n = uni_strlen_loc(text);
  if (u->capacity < n + 1ull && !regrow(u, n + 1ull)) return -1;
  memcpy(u->units, text, 2ull * (n + 1));
  u->length = n;
  return 0;
}

int strcat_d_ustring(d_ustring *u, const uint16_t *text) {
  if (PUP_FAILED(u != NULL) || PUP_FAILED(text != NULL)) return -1;
  uint32_t n = uni_strlen_loc(text);
  uint64_t need = static_cast<uint64_t>(u->length) + n;
  if (u->capacity < need + 2 && !regrow(u, need + 1002)) return -1;
  if (need + 1 > u->capacity) return -1;
  memcpy(u->units + u->length, text, 2ull * n);
  u->units[need] = 0;
  u->length = static_cast<uint32_t>(need);
  return 0;
}

void strcpy_ascii_d_ustring(d_ustring *u, const char *text) {
  if (u == nullptr || text == nullptr || !u->growable) return;
  uint32_t i = 0;
  for (; text[i] != '\0'; ++i)
    if (set_at_d_ustring(u, i, static_cast<unsigned char>(text[i])) == nullptr) return;
  set_at_d_ustring(u, i, 0);
}

int strcat_ascii_d_ustring(d_ustring *u, const char *text) {
  if (PUP_FAILED(u != NULL) || PUP_FAILED(text != NULL)) return -1;
  for (const char *c = text; *c; ++c)
    if (!d_ustring_add_char(u, static_cast<unsigned char>(*c))) return -1;
  return 0;
}

void reverse_d_ustring(d_ustring *u, const uint16_t *text) {
  if (u == nullptr || text == nullptr || !u->growable) return;
  uint32_t n = uni_strlen_loc(text);
  for (uint32_t i = 0; i < n; ++i)
    if (set_at_d_ustring(u, i, text[n - 1 - i]) == nullptr) return;
  set_at_d_ustring(u, n, 0);
}

int d_ustring_adjust_size(d_ustring *u, uint32_t n) {
  if (u == nullptr) return 0;
  return n > u->capacity ? regrow(u, n) : 1;
}

int d_ustring_adapt_size(d_ustring *u, uint32_t n) {
  if (u == nullptr) return 0;
  return n > u->capacity ? regrow(u, n + 1000ull) : 1;
}

int d_ustring_additional_space(d_ustring *u, uint32_t n) {
  if (u == nullptr) return 0;
  uint64_t need = static_cast<uint64_t>(u->length) + n;
  return need > u->capacity ? regrow(u, need + 1000) : 1;
}

int d_ustring_inc_size(d_ustring *u, uint32_t n) {
  if (u == nullptr) return 0;
  if (n == 0) return 1;
  uint64_t want = static_cast<uint64_t>(u->capacity) + n;
  if (want > UINT32_MAX) return 1;  // nothing when the new capacity overflows
  return regrow(u, want);
}

uint32_t uni_strlen_loc(const uint16_t *text) {
  uint32_t n = 0;
  if (text != nullptr)
    while (text[n] != 0) ++n;
  return n;
}

int uni_strcpy_loc(uint16_t *destination, const uint16_t *text) {
  uint32_t n = uni_strlen_loc(text);
  memcpy(destination, text, 2ull * (n + 1));
  return 0;
}

int32_t unicode_atol(const uint16_t *text) {
  if (text == nullptr) return 0;
  uint32_t v = 0;  // wraps like the 32-bit value it stands for
  for (; *text >= '0' && *text <= '9'; ++text) v = v * 10 + (*text - '0');
  return static_cast<int32_t>(v);
}

int write_d_ustring(FILE *stream, const d_ustring *u) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(u != NULL)) return 0;
  kx_write_int32_t(stream, static_cast<int32_t>(u->capacity));
  kx_write_int32_t(stream, static_cast<int32_t>(u->length));
  for (uint32_t i = 0; i < u->capacity; ++i) kx_write_int16_t(stream, u->units[i]);
  return ferror(stream) ? 0 : 1;
}

d_ustring *read_d_ustring(FILE *stream) {
  if (PUP_FAILED(stream != NULL)) return nullptr;
  uint32_t capacity, length;
  char *bytes = nullptr;
  if (!fz_internal::read_u32(stream, &capacity) || !fz_internal::read_u32(stream, &length) ||
      capacity > 0x7FFFFFFFu || length >= (capacity > 0 ? capacity : 1) ||
      !fz_internal::read_bytes(stream, 2 * capacity, &bytes)) {
    kx_exception(KX_LEVEL_ERROR, KX_BAD_D_USTRING);
    return nullptr;
  }
  d_ustring *u = init_d_ustring(capacity);
  if (u != nullptr) {
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    for (uint32_t i = 0; i < capacity; ++i) u->units[i] = unit_of(b[2 * i + 1], b[2 * i]);
    u->length = length;
  }
  kx_free(bytes);
  return u;
}

uint32_t getunic_local(FILE *stream, int32_t *order) {
  for (;;) {
    int first = fgetc(stream);
    if (first == EOF) return KX_UNIC_EOF;
    int second = fgetc(stream);
    if (second == EOF) return KX_UNIC_EOF;
    uint16_t unit = *order ? unit_of(second, first) : unit_of(first, second);
    if (unit == 0xFEFF) continue;  // byte order mark in the order in force
    if (unit == 0xFFFE) {          // a mark read the other way round
      *order = *order ? 0 : 1;
      continue;
    }
    return unit;
  }
}

uint32_t putunic_local(uint32_t unit, FILE *stream, const int32_t *order) {
  int lo = static_cast<int>(unit & 0xFF), hi = static_cast<int>((unit >> 8) & 0xFF);
  int a = *order ? lo : hi, b = *order ? hi : lo;
  if (fputc(a, stream) == EOF || fputc(b, stream) == EOF) return KX_UNIC_EOF;
  return unit;
}

int d_ustring_fputs(const d_ustring *u, FILE *stream, const int32_t *order) {
  if (u == nullptr || stream == nullptr) return 0;
  for (uint32_t i = 0; i < u->length && i < u->capacity && u->units[i] != 0; ++i)
    putunic_local(u->units[i], stream, order);
  return 0;
}

int d_ustring_fgets_strip(d_ustring *u, FILE *stream, int32_t *order, int strip) {
  if (PUP_FAILED(u != NULL) || PUP_FAILED(stream != NULL) || PUP_FAILED(order != NULL)) return 0;
  bool at_end = feof(stream) != 0;
  clear_d_ustring(u);
  uint32_t c = getunic_local(stream, order);
  if (strip) {
    while (line_end(c)) c = getunic_local(stream, order);
  } else if (line_end(c)) {
    d_ustring_add_char(u, static_cast<uint16_t>(c));
    c = KX_UNIC_EOF;
  }
  while (c != KX_UNIC_EOF) {
    d_ustring_add_char(u, static_cast<uint16_t>(c));
    c = getunic_local(stream, order);
    if (line_end(c)) {
      if (!strip) d_ustring_add_char(u, static_cast<uint16_t>(c));
      break;
    }
  }
  // The terminator is appended as a unit, so the length counts it.
  d_ustring_add_char(u, 0);
  return at_end ? 0 : 1;
}

int d_ustring_fgets(d_ustring *u, FILE *stream, int32_t *order) {
  return d_ustring_fgets_strip(u, stream, order, 1);
}
