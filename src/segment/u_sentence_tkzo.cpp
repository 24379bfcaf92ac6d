#include "segment/u_sentence_tkzo.h"

#include "foundation/binio.h"
#include "foundation/d_ustring.h"
#include "foundation/file_cookies.h"
#include "foundation/hooks.h"
#include "foundation/utoken.h"
#include "segment/c_mdic.h"
#include "segment/j_mdic.h"
#include "segment/jp_sp_tokenizer.h"
#include "segment/segment_common.h"
#include "segment/spcmdic_tokenizer.h"

u_sentence_token *init_u_sentence_token() {
  auto *s = static_cast<u_sentence_token *>(kx_alloc0(sizeof(u_sentence_token)));
  if (s != nullptr) s->text = init_d_ustring(1000);
  return s;
}

u_sentence_token *get_token_u_sentence_tkzo(u_sentence_tkzo *) { return init_u_sentence_token(); }

void rm_u_sentence_token(void *, u_sentence_token *s, int32_t owner) {
  if (s == nullptr || owner != s->owner) return;
  if (s->refcount > 1) {
    s->refcount--;
    return;
  }
  free_d_ustring(s->text);
  kx_free(s);
}

void free_tkz_u_sentence_token(void *unused, u_sentence_token *s, int32_t owner) { rm_u_sentence_token(unused, s, owner); }

void rm_token_u_sentence_tkzo(u_sentence_token *s, u_sentence_tkzo *, int32_t owner) {
  rm_u_sentence_token(nullptr, s, owner);
}

uint32_t get_start_u_sentence_token(const u_sentence_token *s) { return s->start; }
int32_t get_end_u_sentence_token(const u_sentence_token *s) { return s->end; }
uint16_t *get_buff_u_sentence_token(const u_sentence_token *s) { return s->text->units; }

bool is_hard_terminator_u_sentence(uint16_t u) {
  switch (u) {
    case 0x21: case 0x3F: case 0x3002: case 0xFE52: case 0xFE56: case 0xFE57: case 0xFF01: case 0xFF1F:
      return true;
    default:
      return false;
  }
}

bool is_soft_terminator_u_sentence(uint16_t u) { return u == 0x2E || u == 0xFF0E; }

bool is_space_u_sentence(uint16_t u) {
  return u == 0x0A || u == 0x0D || u == 0x20 || u == 0xA0 || (u >= 0x2000 && u <= 0x200B) || u == 0x2028 ||
         u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000;
}

namespace {

// False for every unit that is neither a hard nor a soft terminator; most
// units of a text are rejected here without the full tests.
inline bool may_end(uint16_t u) {
  constexpr uint64_t kAscii = (1ull << 0x21) | (1ull << 0x2E) | (1ull << 0x3F);
  return u < 0x40 ? ((kAscii >> u) & 1) != 0 : u == 0x3002 || u >= 0xFE52;
}

// One sentence of the text from `from`; positions relative to it. The
// sentence is a prefix of the text (its terminator kept or not), so it is
// found first and copied whole.

void split_one(u_sentence_token *s, const uint16_t *from, int32_t keep) {
  uint32_t i = 0;  // units covered
  uint32_t length = 0;
  for (;;) {
    const uint16_t unit = from[i];
    if (!may_end(unit)) {
    } else if (is_hard_terminator_u_sentence(unit)) {
      length = keep ? i + 1 : i;
      s->consumed = i + 1;
      break;
    } else if (is_soft_terminator_u_sentence(unit) && is_space_u_sentence(from[i + 1])) {
      length = keep ? i + 2 : i;
      s->consumed = i + 2;
      break;
    }
    ++i;
    if (from[i] == 0 || i >= U_SENTENCE_MAX_UNITS) {
      if (from[i] != 0 && inside_pair(from, i - 1)) ++i;  // the character stays whole
      length = i;
      s->consumed = i;
      break;
    }
  }
  assign_units(s->text, from, length);
  s->start = 0;
  s->end = static_cast<int32_t>(s->text->length) - 1;
}

}  // namespace

u_sentence_token *first_u_sentence_token_1(u_sentence_token *s, const uint16_t *text, u_tokenizer_o *,
                                           int32_t keep) {
  if (s == nullptr || text == nullptr || text[0] == 0) return nullptr;
  split_one(s, text, keep);
  return s;
}

u_sentence_token *next_u_sentence_token_1(u_sentence_token *s, const uint16_t *text, u_tokenizer_o *, int32_t keep) {
  if (s == nullptr || text == nullptr) return nullptr;
  // The text is the one the first call saw (the walk's position is kept in
  // the record): looking back over it would make a walk quadratic.
  const uint32_t position = s->start + s->consumed;
  if (text[position] == 0) return nullptr;
  split_one(s, text + position, keep);
  s->start = position;
  s->end += static_cast<int32_t>(position);
  return s;
}

u_sentence_token *first_u_sentence_token(u_sentence_token *s, const uint16_t *text, u_tokenizer_o *tk) {
  return first_u_sentence_token_1(s, text, tk, 0);
}
u_sentence_token *first_u_sentence_token_with_separator(u_sentence_token *s, const uint16_t *text,
                                                        u_tokenizer_o *tk) {
  return first_u_sentence_token_1(s, text, tk, 1);
}
u_sentence_token *next_u_sentence_token(u_sentence_token *s, const uint16_t *text, u_tokenizer_o *tk) {
  return next_u_sentence_token_1(s, text, tk, 0);
}
u_sentence_token *next_u_sentence_token_with_separator(u_sentence_token *s, const uint16_t *text,
                                                       u_tokenizer_o *tk) {
  return next_u_sentence_token_1(s, text, tk, 1);
}

namespace {
u_tokenizer_o *held(u_sentence_tkzo *t) { return t != nullptr ? t->tokenizer : nullptr; }
}  // namespace

u_sentence_token *first_token_u_sentence_tkzo(u_sentence_token *s, const uint16_t *text, u_sentence_tkzo *t) {
  return first_u_sentence_token_1(s, text, held(t), 0);
}
u_sentence_token *first_token_u_sentence_tkzo_with_separator(u_sentence_token *s, const uint16_t *text,
                                                             u_sentence_tkzo *t) {
  return first_u_sentence_token_1(s, text, held(t), 1);
}
u_sentence_token *next_token_u_sentence_tkzo(u_sentence_token *s, const uint16_t *text, u_sentence_tkzo *t) {
  return next_u_sentence_token_1(s, text, held(t), 0);
}
u_sentence_token *next_token_u_sentence_tkzo_with_separator(u_sentence_token *s, const uint16_t *text,
                                                            u_sentence_tkzo *t) {
  return next_u_sentence_token_1(s, text, held(t), 1);
}

u_sentence_tkzo *init_u_sentence_tkzo() {
  return static_cast<u_sentence_tkzo *>(kx_alloc0(sizeof(u_sentence_tkzo)));
}

u_sentence_tkzo *build_u_sentence_tkzo(u_tokenizer_o *tokenizer) {
  u_sentence_tkzo *t = init_u_sentence_tkzo();
  if (t == nullptr) return nullptr;
  t->tokenizer = tokenizer;
  if (tokenizer != nullptr) tokenizer->ref_count++;
  return t;
}

void rm_u_sentence_tkzo(u_sentence_tkzo *t, int32_t owner) {
  if (t == nullptr || owner != t->owner) return;
  if (t->refcount > 1) {
    t->refcount--;
    return;
  }
  if (t->tokenizer != nullptr) t->tokenizer->release(t->tokenizer, owner);
  kx_free(t);
}

void write_u_sentence_tkzo(FILE *stream, const u_sentence_tkzo *t) {
  kx_write_int32_t(stream, U_SENTENCE_TKZO_TYPE);
  kx_write_int32_t(stream, U_SENTENCE_TKZO_VERSION);
  u_tokenizer_o *tk = t->tokenizer;
  kx_write_int32_t(stream, tk != nullptr ? static_cast<int32_t>(tk->kind) : 0);
  if (tk != nullptr) tk->write(tk, stream);
}

namespace {

void report(const char *text) { pup_exeption(KX_LEVEL_ERROR, text); }

}  // namespace

u_sentence_tkzo *read_u_sentence_tkzo(FILE *stream) {
  if (stream == nullptr || kx_stream_bytes_left(stream) < 4 || kx_read_int32_t(stream) != U_SENTENCE_TKZO_TYPE) {
    report("Incorrect file type\n");
    return nullptr;
  }
  if (kx_stream_bytes_left(stream) < 4) {
    report("Unknown version\n");
    return nullptr;
  }
  const int32_t version = kx_read_int32_t(stream);
  if (version != 1 && version != 2) {
    report("Unknown version\n");
    return nullptr;
  }
  u_tokenizer_o *tk = nullptr;
  if (version == 1) {
    tk = init_u_tokenizer_o_spjmdic_tokenizer();
  } else {
    int32_t kind = kx_stream_bytes_left(stream) >= 4 ? kx_read_int32_t(stream) : 0;
    if (kind == JMDIC_FILE_TYPE) {
      tk = init_u_tokenizer_o_spjmdic_tokenizer();
    } else if (kind == CMDIC_FILE_TYPE) {
      tk = init_u_tokenizer_o_spcmdic_tokenizer();
    } else {
      report("utkzo type not supported.\n");
      return nullptr;
    }
  }
  if (tk == nullptr) return nullptr;
  if (!tk->read(tk, stream)) {
    // The body's reader has said what was wrong with it.
    tk->release(tk, tk->owner);
    return nullptr;
  }
  u_sentence_tkzo *t = build_u_sentence_tkzo(tk);
  if (t == nullptr) tk->release(tk, tk->owner);
  return t;
}

u_sentence_tkzo *load_u_sentence_tkzo(const char *path) {
  FILE *stream = path != nullptr ? fopen(path, "rb") : nullptr;
  if (stream == nullptr) {
    report_path("Unable to open %s.\n", path);
    return nullptr;
  }
  u_sentence_tkzo *t = nullptr;
  int32_t family = 0;
  if (kx_stream_bytes_left(stream) < 8 || read_file_type(stream, &family) != U_SENTENCE_TKZO_TYPE)
    report_path("Incorrect file type in %s.\n", path);
  else
    t = read_u_sentence_tkzo(stream);
  p_fclose(stream);
  return t;
}
