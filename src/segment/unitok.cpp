#include "segment/unitok.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "segment/thai_vi_support.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_adapter.h"
#include "tokenize/tokenizer_o.h"

namespace {


bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

// Runs of up to 16 bytes, keyed by their bytes in two words, in an
// open-addressed table that doubles when half full up to 65,536 slots, and
// is emptied when full then or when the walk meets another English
// tokenizer.
struct unitok_run_memo {
  static constexpr uint32_t kMaxRun = 16;
  static constexpr uint32_t kFirstSlots = 1024;
  static constexpr uint32_t kMaxSlots = 65536;
  struct piece {
    uint8_t start, end;  // in the run
    int32_t type;
  };
  struct slot {
    uint64_t low, high;
    uint32_t length;  // 0: free
    uint32_t first, count;
  };
  const tokenizer_o *english = nullptr;
  std::vector<slot> slots = std::vector<slot>(kFirstSlots);
  std::vector<piece> pieces;
  uint32_t used = 0;

  static uint32_t hash(uint64_t low, uint64_t high, uint32_t n) {
    uint64_t h = (low * 0x9E3779B97F4A7C15ULL) ^ (high * 0xC2B2AE3D27D4EB4FULL) ^ n;
    return static_cast<uint32_t>(h ^ (h >> 29));
  }
  void clear() {
    slots.assign(kFirstSlots, slot{});
    pieces.clear();
    used = 0;
  }
  // Room for one more run: doubled, or emptied at the largest size.
  void make_room() {
    if (used < slots.size() / 2) return;
    if (slots.size() >= kMaxSlots) return clear();
    std::vector<slot> old(slots.size() * 2);
    old.swap(slots);
    const auto mask = static_cast<uint32_t>(slots.size() - 1);
    for (const slot &s : old) {
      if (s.length == 0) continue;
      uint32_t i = hash(s.low, s.high, s.length) & mask;
      while (slots[i].length != 0) i = (i + 1) & mask;
      slots[i] = s;
    }
  }
};

namespace {

// The run's bytes packed little-end first, the cells past it 0.
void run_key(const unsigned char *run, uint32_t n, uint64_t *low, uint64_t *high) {
  uint64_t words[2] = {0, 0};
  for (uint32_t i = 0; i < n; ++i) words[i >> 3] |= uint64_t{run[i]} << (8 * (i & 7));
  *low = words[0];
  *high = words[1];
}

// The run's tokens from the English tokenizer, as the walk would take them:
// up to the first that is missing or lies outside the run.
void english_pieces(unitok *tk, unitok_data *data, const char *run, uint32_t n,
                    std::vector<unitok_run_memo::piece> *out) {
  if (data->english_token == nullptr) data->english_token = tk->english->getToken(tk->english);
  if (data->english_token == nullptr) return;
  strncpy_d_string(data->run_text, run, n);
  const char *copy = data->run_text->buffer;
  for (token *et = tk->english->first_token(tk->english, data->english_token, copy);
       et != nullptr && et->start >= 0 && et->end >= et->start && static_cast<uint32_t>(et->end) < n;
       et = tk->english->next_token(tk->english, data->english_token, copy))
    out->push_back({static_cast<uint8_t>(et->start), static_cast<uint8_t>(et->end), et->type});
}

// The open run's tokens from the memo (filled on a miss); false when the
// run is too long to be kept.
bool memo_run(unitok *tk, unitok_data *data, const unsigned char *run, uint32_t n) {
  if (n > unitok_run_memo::kMaxRun) return false;
  if (data->memo == nullptr) data->memo = new unitok_run_memo;
  unitok_run_memo &m = *data->memo;
  if (m.english != tk->english) {
    m.clear();
    m.english = tk->english;
  }
  uint64_t low, high;
  run_key(run, n, &low, &high);
  const auto mask = static_cast<uint32_t>(m.slots.size() - 1);
  uint32_t i = unitok_run_memo::hash(low, high, n) & mask;
  for (;; i = (i + 1) & mask) {
    const unitok_run_memo::slot &s = m.slots[i];
    if (s.length == 0) break;
    if (s.length == n && s.low == low && s.high == high) {
      data->memo_next = s.first;
      data->memo_end = s.first + s.count;
      return true;
    }
  }
  if (m.used >= m.slots.size() / 2) {
    m.make_room();
    return memo_run(tk, data, run, n);
  }
  const auto first = static_cast<uint32_t>(m.pieces.size());
  english_pieces(tk, data, reinterpret_cast<const char *>(run), n, &m.pieces);
  m.slots[i] = {low, high, n, first, static_cast<uint32_t>(m.pieces.size()) - first};
  ++m.used;
  data->memo_next = first;
  data->memo_end = static_cast<uint32_t>(m.pieces.size());
  return true;
}

// Gives back the English token and closes the run.
void close_run(unitok_data *data, unitok *tk) {
  if (data->english_token != nullptr) {
    if (tk != nullptr && tk->english != nullptr && tk->english->rmToken != nullptr)
      tk->english->rmToken(tk->english, data->english_token, 0);
    else
      rm_token(data->english_token, 0);
    data->english_token = nullptr;
  }
  data->run_start = data->run_end = data->memo_end = UNITOK_NO_RUN;
}

token *emit(token *t, const char *text, uint32_t start, uint32_t end) {
  t->start = static_cast<int32_t>(start);
  t->end = static_cast<int32_t>(end);
  set_text_token(t, text + start, end - start + 1);
  return t;
}

// One step of the walk at the data's position.
token *step(unitok *tk, token *t, const char *text) {
  auto *data = static_cast<unitok_data *>(t->kind_data);
  const auto *bytes = reinterpret_cast<const unsigned char *>(text);
  if (data->position < data->text_length && bytes[data->position] < 0x80 && tk->english != nullptr) {
    token *et = nullptr;
    if (data->run_start == UNITOK_NO_RUN) {
      uint32_t end = data->position;
      while (end + 1 < data->text_length && bytes[end + 1] < 0x80) ++end;
      data->run_start = data->position;
      data->run_end = end;
      if (!memo_run(tk, data, bytes + data->position, end - data->position + 1)) {
        data->memo_end = UNITOK_NO_RUN;
        strncpy_d_string(data->run_text, text + data->position, end - data->position + 1);
        // One English token serves every run of the walk.
        if (data->english_token == nullptr) data->english_token = tk->english->getToken(tk->english);
        if (data->english_token != nullptr)
          et = tk->english->first_token(tk->english, data->english_token, data->run_text->buffer);
      }
    } else if (data->memo_end == UNITOK_NO_RUN && data->english_token != nullptr) {
      et = tk->english->next_token(tk->english, data->english_token, data->run_text->buffer);
    }
    if (data->memo_end != UNITOK_NO_RUN) {
      if (data->memo_next < data->memo_end) {
        const unitok_run_memo::piece &p = data->memo->pieces[data->memo_next++];
        t->type = p.type;
        return emit(t, text, data->run_start + p.start, data->run_start + p.end);
      }
    } else if (et != nullptr && et->start >= 0 && et->end >= et->start &&
               static_cast<uint32_t>(et->end) <= data->run_end - data->run_start) {
      t->type = et->type;
      return emit(t, text, data->run_start + static_cast<uint32_t>(et->start),
                  data->run_start + static_cast<uint32_t>(et->end));
    }
    // The run is finished; a blank at its end stands for the blanks the
    // English tokenizer passes over, so that words on both sides stay apart.
    const uint32_t run_end = data->run_end;
    const bool blank = bytes[run_end] == ' ';
    data->position = run_end + 1;
    data->run_start = data->run_end = data->memo_end = UNITOK_NO_RUN;
    if (blank) {
      t->type = 5;
      return emit(t, text, run_end, run_end);
    }
  }
  if (data->position >= data->text_length) return nullptr;
  const uint32_t start = data->position;
  const uint32_t n = character_length_unitok(bytes + start, data->text_length - start);
  data->position = start + n;
  t->type = 0;
  return emit(t, text, start, start + n - 1);
}

}  // namespace

uint32_t character_length_unitok(const unsigned char *text, uint32_t left) {
  if (left == 0) return 0;
  const unsigned char lead = text[0];
  uint32_t want;
  if (lead < 0x80 || is_continuation(lead) || lead >= 0xF8)
    want = 1;
  else if (lead < 0xE0)
    want = 2;
  else if (lead < 0xF0)
    want = 3;
  else
    want = 4;
  uint32_t n = 1;
  while (n < want && n < left && is_continuation(text[n])) ++n;
  return n;
}

unitok *init_unitok() { return static_cast<unitok *>(kx_alloc0(sizeof(unitok))); }

void set_english_tkzo_unitok(unitok *tk, tokenizer_o *english) {
  if (tk == nullptr || tk->english == english) return;
  if (tk->english != nullptr) rm_tokenizer_o(tk->english, tk->english->owner);
  tk->english = english;
}

void rm_unitok(unitok *tk, int32_t owner) {
  if (tk == nullptr || owner != tk->owner) return;
  if (tk->ref_count > 1) {
    tk->ref_count--;
    return;
  }
  if (tk->english != nullptr) rm_tokenizer_o(tk->english, owner);
  kx_free(tk);
}

unitok *read_unitok(FILE *stream) {
  if (stream == nullptr) return nullptr;
  const int64_t left = kx_stream_bytes_left(stream);
  if (left >= 0 && left < 16) {
    pup_exeption(KX_LEVEL_ERROR, "Bad unitok in file.");
    return nullptr;
  }
  const auto type = static_cast<uint32_t>(kx_read_int32_t(stream));
  if (type != static_cast<uint32_t>(UNITOK_KIND)) {
    report_number_thai_vi("Incorrect file type (%u)\n", type);
    return nullptr;
  }
  const auto version = static_cast<uint32_t>(kx_read_int32_t(stream));
  if (version != UNITOK_VERSION) {
    report_number_thai_vi("Unknown version (%u)\n", version);
    return nullptr;
  }
  const int32_t setting = kx_read_int32_t(stream);
  tokenizer_o *english = read_tokenizer_o(stream);
  if (english == nullptr) return nullptr;
  unitok *tk = init_unitok();
  if (tk == nullptr) {
    rm_tokenizer_o(english, english->owner);
    return nullptr;
  }
  tk->ref_count = 1;
  tk->setting = setting;
  tk->english = english;
  return tk;
}

void write_unitok(unitok *tk, FILE *stream) {
  kx_write_int32_t(stream, UNITOK_KIND);
  kx_write_int32_t(stream, UNITOK_VERSION);
  kx_write_int32_t(stream, tk->setting);
  write_tokenizer_o(tk->english, stream);
}

unitok_data *init_unitok_data() {
  auto *data = static_cast<unitok_data *>(kx_alloc0(sizeof(unitok_data)));
  if (data == nullptr) return nullptr;
  data->run_text = init_d_string(1024);
  data->run_start = data->run_end = data->memo_end = UNITOK_NO_RUN;
  return data;
}

void clear_unitok_data(unitok_data *data) {
  data->position = 0;
  data->run_start = data->run_end = data->memo_end = UNITOK_NO_RUN;
  clear_d_string(data->run_text);
}

void rm_unitok_data(unitok_data *data, unitok *tk) {
  if (data == nullptr) return;
  close_run(data, tk);
  delete data->memo;
  free_d_string(data->run_text);
  kx_free(data);
}

token *get_token_unitok(unitok *) {
  token *t = init_token();
  if (t == nullptr) return nullptr;
  t->kind_data = init_unitok_data();
  if (t->kind_data == nullptr) {
    rm_token(t, 0);
    return nullptr;
  }
  return t;
}

void rm_token_unitok(unitok *tk, token *t, int32_t owner) {
  if (t == nullptr) return;
  rm_unitok_data(static_cast<unitok_data *>(t->kind_data), tk);
  t->kind_data = nullptr;
  rm_token(t, owner);
}

token *first_token_unitok(unitok *tk, token *t, const char *text) {
  if (tk == nullptr || t == nullptr || t->kind_data == nullptr || text == nullptr || text[0] == 0)
    return nullptr;
  auto *data = static_cast<unitok_data *>(t->kind_data);
  clear_unitok_data(data);
  data->text_length = static_cast<uint32_t>(std::strlen(text));
  return step(tk, t, text);
}

token *next_token_unitok(unitok *tk, token *t, const char *text) {
  if (tk == nullptr || t == nullptr || t->kind_data == nullptr || text == nullptr || text[0] == 0)
    return nullptr;
  auto *data = static_cast<unitok_data *>(t->kind_data);
  if (data->position >= data->text_length) return nullptr;
  return step(tk, t, text);
}

// ---------------------------------------------------------------------------
// The tokenizer_o adapter

namespace {

unitok *impl(tokenizer_o *tk) { return impl_tokenizer_o<unitok>(tk); }

struct unitok_slots {
  static constexpr int32_t kind = UNITOK_KIND;
  static constexpr tkz_walk_fn first_token = first_token_tokenizer_o_unitok;
  static constexpr tkz_walk_fn next_token = next_token_tokenizer_o_unitok;
  static constexpr tkz_write_fn write = universal_write_tokenizer_o_unitok;
  static constexpr tkz_read_fn read = read_tokenizer_o_unitok;
  static constexpr tkz_assert_fn assert_fn = nullptr;
  static constexpr tkz_rm_fn rm = rm_tokenizer_o_unitok;
  static constexpr tkz_get_token_fn getToken = get_token_tokenizer_o_unitok;
  static constexpr tkz_rm_token_fn rmToken = rm_token_tokenizer_o_unitok;
  static constexpr tkz_case_semantic_fn caseSemantic = case_semantic_tokenizer_o_unitok;
  static constexpr tkz_set_case_semantic_fn setCaseSemantic = nullptr;
  static constexpr tkz_casemapping_fn casemapping = nullptr;
  static constexpr tkz_set_case_type_fn set_case_type = nullptr;
  static constexpr tkz_acquire_thread_fn acquireThread = nullptr;
  static constexpr tkz_cp_token_fn cpToken = cp_token_tokenizer_o_unitok;
  static constexpr tkz_mem_fn mem = nullptr;
  static constexpr tkz_serialize_fn serialize = nullptr;
  static constexpr tkz_serialize_to_file_fn serialize_to_file = nullptr;
  static constexpr tkz_rm_client_shmem_fn rm_client_shmem = nullptr;
};

}  // namespace

tokenizer_o *init_tokenizer_o_unitok() {
  tokenizer_o *tk = init_tokenizer_o();
  if (tk != nullptr) fill_slots_tokenizer_o<unitok_slots>(tk);
  return tk;
}

tokenizer_o *unitok_to_tokenizer_o(unitok *rec) {
  tokenizer_o *tk = init_tokenizer_o_unitok();
  if (tk != nullptr) tk->impl = rec;
  return tk;
}

token *first_token_tokenizer_o_unitok(tokenizer_o *tk, token *t, const char *text) {
  return first_token_unitok(impl(tk), t, text);
}

token *next_token_tokenizer_o_unitok(tokenizer_o *tk, token *t, const char *text) {
  return next_token_unitok(impl(tk), t, text);
}

void universal_write_tokenizer_o_unitok(tokenizer_o *tk, FILE *stream) {
  kx_write_int32_t(stream, UNITOK_KIND);
  kx_write_int32_t(stream, tk->kind);
  write_unitok(impl(tk), stream);
}

void write_tokenizer_o_unitok(tokenizer_o *tk, FILE *stream) {
  kx_write_int32_t(stream, UNITOK_KIND);
  write_unitok(impl(tk), stream);
}

void *read_tokenizer_o_unitok(tokenizer_o *tk, FILE *stream) {
  const int64_t left = kx_stream_bytes_left(stream);
  if (left >= 0 && left < 4) {
    pup_exeption(KX_LEVEL_ERROR, "Bad unitok in file.");
    return nullptr;
  }
  tk->kind = kx_read_int32_t(stream);
  unitok *rec = read_unitok(stream);
  tk->impl = rec;
  return rec;
}

void rm_tokenizer_o_unitok(tokenizer_o *tk, int32_t owner) {
  if (tk == nullptr) return;
  if (tk->ref_count <= 1) {
    rm_unitok(impl(tk), owner);
    free_tokenizer_o_record(tk);
    return;
  }
  if (owner == tk->owner) tk->ref_count--;
}

token *get_token_tokenizer_o_unitok(tokenizer_o *tk) { return get_token_unitok(impl(tk)); }

void rm_token_tokenizer_o_unitok(tokenizer_o *tk, token *t, int32_t owner) {
  rm_token_unitok(impl(tk), t, owner);
}

case_semantic *case_semantic_tokenizer_o_unitok(tokenizer_o *) { return nullptr; }

token *cp_token_tokenizer_o_unitok(tokenizer_o *, token *dst, const token *src) {
  return cp_token(dst, src);
}

int set_english_tkzo_tokenizer_o_unitok(tokenizer_o *tk, tokenizer_o *english) {
  set_english_tkzo_unitok(impl(tk), english);
  return 0;
}
