#include "quvhost/session.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/time.h>

#include "quvhost/datasets.h"
#include "quvhost/destinations.h"
#include "quvhost/extfiles.h"
#include "quvhost/filerefs.h"
#include "quvhost/formats.h"
#include "quvhost/national.h"
#include "quvhost/tkbplus.h"
#include "quvhost/tkeaa.h"
#include "quvhost/step_inputs.h"
#include "quvhost/stmt_parser.h"

namespace quvhost {

namespace {
Session *g_current = nullptr;

std::string upper(std::string s) {
  for (auto &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string name_of(const char *name, int32_t len) {
  if (!name) return {};
  if (len < 0) len = static_cast<int32_t>(std::strlen(name));
  std::string s(name, static_cast<size_t>(len));
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return upper(s);
}

int32_t copy_out(const std::string &v, char *buf, int32_t size) {
  if (buf && size > 0) {
    size_t n = std::min<size_t>(v.size(), static_cast<size_t>(size - 1));
    std::memcpy(buf, v.data(), n);
    buf[n] = 0;
  }
  return static_cast<int32_t>(v.size());
}

// Macro variable names follow the variable naming rule (32 characters).
bool valid_macro_name(const std::string &n) { return valid_name(n); }

// ---- Host routines -------------------------------------------------------

int32_t h_vpmlog(int32_t set, int32_t number, va_list args) {
  current_session().log.message(set, number, args);
  return 0;
}

int32_t h_vpslog(const char *format, va_list args) {
  char buf[4096];
  va_list copy;
  va_copy(copy, args);
  std::vsnprintf(buf, sizeof buf, format ? format : "", copy);
  va_end(copy);
  current_session().log.line(buf);
  return 0;
}

int32_t h_vpmstr(char *buf, int32_t set, int32_t number, va_list args) {
  std::string s = current_session().log.format(set, number, args);
  copy_out(s, buf, 1024);
  return static_cast<int32_t>(std::min<size_t>(s.size(), 1023));
}

// The catalogue text with each printf conversion shown as "*".
int32_t h_msgtext(char *buf, int32_t set, int32_t number) {
  const CatalogueEntry *e = find_message(set, number);
  std::string out;
  if (!e) {
    out = "Message " + std::to_string(number) + " of set " + std::to_string(set) +
          " has no text in this host.";
  } else {
    for (const char *p = e->text; *p; ++p) {
      if (*p != '%') {
        out += *p;
        continue;
      }
      if (p[1] == '%') {
        out += '%';
        ++p;
        continue;
      }
      while (p[1] && !std::strchr("diouxXeEfFgGaAcsp", p[1])) ++p;
      if (p[1]) ++p;
      out += '*';
    }
  }
  copy_out(out, buf, 1024);
  return static_cast<int32_t>(std::min<size_t>(out.size(), 1023));
}

int32_t h_rcstr(char *buf, int32_t code) {
  std::string s = step_code_text(current_session().step, code);
  copy_out(s, buf, 1024);
  return static_cast<int32_t>(std::min<size_t>(s.size(), 1023));
}

void h_rclog(int32_t code) {
  if (code == 0) return;
  Session &s = current_session();
  // The data-set layer has said which data set is missing, in these words.
  if (code == QUV_DS_NOT_FOUND && s.step && !s.step->missing_dataset.empty()) return;
  s.log.line(step_code_text(s.step, code), MsgClass::Error);
}

int32_t h_frame_open() {
  Session &s = current_session();
  if (!s.step) return QUV_RC_FAILURE;
  s.step->frame_open = true;
  return 0;
}

int32_t h_stmt_parse(const void *grammar, int32_t /*flags*/) {
  Session &s = current_session();
  if (!s.step) return QUV_RC_FAILURE;
  if (parse_statements(s, *s.step, grammar) != 0) return 1;
  // The statements name the step's inputs: one that an earlier step failed
  // to write ends this one before it starts.
  end_step_if_input_missing(s, *s.step);
  return 0;
}

quv_stmt *h_stmt_first() {
  Session &s = current_session();
  return s.step ? s.step->first_stmt : nullptr;
}

int32_t h_list_count(const quv_stmt *stmt, int32_t slot) {
  const quv_stmt_slot *s = quv_stmt_get_slot(stmt, slot);
  if (!s || !s->given || !s->items) return 0;
  return static_cast<int32_t>(s->value.count);
}

int32_t h_list_item(const quv_stmt *stmt, int32_t slot, int32_t index, const char **text,
                    int32_t *length) {
  const quv_stmt_slot *s = quv_stmt_get_slot(stmt, slot);
  if (!s || !s->items || index < 0 || index >= s->value.count) return QUV_RC_FAILURE;
  if (text) *text = s->items[index].text;
  if (length) *length = s->items[index].length;
  return 0;
}

[[noreturn]] void h_step_exit(int32_t code, int32_t /*flags*/) { throw StepExit{code, {}}; }
[[noreturn]] void h_step_exit_text(int32_t code, const char *text, int32_t len) {
  throw StepExit{code, text && len > 0 ? std::string(text, static_cast<size_t>(len)) : std::string()};
}

int32_t h_stmt_screen(quv_screen_hook hook) {
  Session &s = current_session();
  if (!s.step) return QUV_RC_FAILURE;
  s.step->screen = hook;
  return 0;
}

quv_pool *step_pool(Session &s) {
  if (s.step) {
    if (!s.step->pool) s.step->pool = s.pools.create("", false);
    return s.step->pool;
  }
  return s.pools.long_lived();
}

void *h_step_alloc(size_t size, int32_t flags) {
  Session &s = current_session();
  return s.pools.alloc(step_pool(s), size, flags & QUV_ALLOC_ZERO);
}

void h_step_free(void *p, size_t) {
  Session &s = current_session();
  s.pools.free(step_pool(s), p);
}

quv_pool *h_pool_create(const char *name, size_t, int32_t, int32_t flags) {
  Session &s = current_session();
  std::string n = name ? name : "";
  if (!n.empty() && s.pools.find(n)) return nullptr;  // names are unique
  return s.pools.create(n, flags & QUV_POOL_LONG_LIVED);
}

quv_pool *h_pool_find(const char *name) { return current_session().pools.find(name ? name : ""); }

void *h_pool_alloc(quv_pool *pool, size_t size, int32_t flags) {
  Session &s = current_session();
  return s.pools.alloc(pool ? pool : step_pool(s), size, flags & QUV_ALLOC_ZERO);
}

void h_pool_free(quv_pool *pool, void *p) {
  Session &s = current_session();
  s.pools.free(pool ? pool : step_pool(s), p);
}

void h_pool_delete(quv_pool *pool) { current_session().pools.destroy(pool); }
quv_pool *h_pool_long_lived() { return current_session().pools.long_lived(); }
size_t h_memory_left() { return current_session().pools.limit; }

quv_symtab *h_symtab() { return reinterpret_cast<quv_symtab *>(&current_session()); }

int32_t h_sym_put(quv_symtab *, const char *name, int32_t name_len, const char *value,
                  int32_t value_len, int32_t, int32_t) {
  if (!value || value_len < 0) return 0;
  return current_session().set_macro(name_of(name, name_len),
                                     std::string(value, static_cast<size_t>(value_len)))
             ? 1
             : 0;
}

int32_t h_sym_get(quv_symtab *, const char *name, int32_t name_len, char *buf, int32_t size) {
  const std::string *v = current_session().get_macro(name_of(name, name_len));
  if (!v) return -1;
  return copy_out(*v, buf, size);
}

int32_t h_sym_delete(quv_symtab *, const char *name, int32_t name_len) {
  return current_session().delete_macro(name_of(name, name_len)) ? 0 : QUV_RC_FAILURE;
}

int32_t h_env_get(const char *name, char *buf, int32_t size) {
  if (!name) return -1;
  std::string n = name;
  while (!n.empty() && n.back() == ' ') n.pop_back();
  if (upper(n) == "QUVROOT") {
    const std::string &root = current_session().root;
    if (!root.empty()) return copy_out(root, buf, size);
  }
  const char *v = std::getenv(n.c_str());
  if (!v) return -1;
  return copy_out(v, buf, size);
}

int32_t h_encoding_name(char *buf, int32_t size) {
  return copy_out(current_session().encoding, buf, size);
}

int32_t h_locale_code(char *buf, int32_t size) {
  return copy_out(locale_prefix(current_session().encoding), buf, size);
}

const uint8_t *h_char_classes() { return current_session().char_class; }
const uint8_t *h_lower_map() { return current_session().lower; }

double h_clock_seconds() {
  // Seconds since 1 January 1960, the host's date-time origin.
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6 + 315619200.0;
}

int32_t h_option_get(const char *name, char *buf, int32_t size) {
  Session &s = current_session();
  const std::string n = name_of(name, -1);
  auto it = s.options.find(n);
  if (it != s.options.end()) return copy_out(it->second, buf, size);
  // WORK names the folder of the WORK library (where the engine driver
  // puts a text index by default); none without a work folder.
  if (n == "WORK" && !s.work_dir.empty()) return copy_out(s.work_dir, buf, size);
  return -1;
}

// The longest name VALIDVARNAME allows (8 when its second character is
// '6', else 32), capped at `most` when that is positive.
size_t name_cap(int32_t most) {
  auto &o = current_session().options;
  auto it = o.find("VALIDVARNAME");
  const bool v6 = it != o.end() && it->second.size() >= 2 && it->second[1] == '6';
  size_t cap = v6 ? 8 : static_cast<size_t>(QUV_MAX_NAME_LENGTH);
  if (most > 0) cap = std::min(cap, static_cast<size_t>(most));
  return cap;
}

// A name as a module hands it: trailing blanks are padding.
std::string padded_name(const char *name, int32_t len) {
  if (!name) return {};
  std::string s(name, len < 0 ? std::strlen(name) : static_cast<size_t>(len));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

int32_t h_name_valid(const char *name, int32_t len, int32_t most) {
  return valid_name(padded_name(name, len), name_cap(most)) ? 1 : 0;
}

int32_t h_name_correct(const char *name, int32_t len, int32_t most, char *buf, int32_t size) {
  return copy_out(correct_name(padded_name(name, len), name_cap(most)), buf, size);
}

void **h_anchor_find(const char *name, int32_t len) {
  auto &a = current_session().anchors;
  auto it = a.find(name_of(name, len));
  return it == a.end() ? nullptr : it->second.get();
}

void **h_anchor_create(const char *name, int32_t len) {
  auto &a = current_session().anchors;
  std::string n = name_of(name, len);
  if (n.empty()) return nullptr;
  auto &slot = a[n];
  if (!slot) slot = std::make_unique<void *>(nullptr);
  return slot.get();
}

int32_t h_function_register(const char *name, quv_function_impl impl) {
  std::string n = name_of(name, -1);
  if (n.empty() || !impl) return QUV_RC_FAILURE;
  current_session().functions[n] = impl;
  return 0;
}

int32_t h_exit_register(quv_exit_routine routine) {
  Session &s = current_session();
  if (!s.step || !routine) return QUV_RC_FAILURE;
  s.step->exit_routines.push_back(routine);
  return 0;
}

// ---- String helpers ------------------------------------------------------

int32_t h_str_len(const char *s) { return s ? static_cast<int32_t>(std::strlen(s)) : 0; }

int32_t h_str_casecmp(const char *a, const char *b, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    int x = std::tolower(static_cast<unsigned char>(a[i]));
    int y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

int32_t h_str_unpadded(const char *s, int32_t n) {
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return n;
}

// ASCII letters only, whatever the locale (the C locale's mapping, without
// a library call per byte: the scoring functions lower every term).
void h_str_lower(char *s, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (s[i] >= 'A' && s[i] <= 'Z') s[i] = static_cast<char>(s[i] + ('a' - 'A'));
}

void h_str_upper(char *s, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (s[i] >= 'a' && s[i] <= 'z') s[i] = static_cast<char>(s[i] - ('a' - 'A'));
}

int32_t h_str_delete(char *s, int32_t n, char c) {
  int32_t w = 0;
  for (int32_t r = 0; r < n; ++r)
    if (s[r] != c) s[w++] = s[r];
  return w;
}

int32_t h_str_index(const char *s, int32_t n, const char *t, int32_t m) {
  if (m <= 0) return 0;
  for (int32_t i = 0; i + m <= n; ++i)
    if (std::memcmp(s + i, t, static_cast<size_t>(m)) == 0) return i;
  return -1;
}

void h_str_move(char *dst, int32_t dst_len, const char *src, int32_t src_len) {
  int32_t n = std::min(dst_len, std::max(src_len, 0));
  if (n > 0) std::memmove(dst, src, static_cast<size_t>(n));
  if (dst_len > n) std::memset(dst + n, ' ', static_cast<size_t>(dst_len - n));
}

void h_str_blank(char *dst, int32_t n) {
  if (n > 0) std::memset(dst, ' ', static_cast<size_t>(n));
}

int32_t h_str_from_int(int64_t value, char *buf, int32_t size) {
  char tmp[32];
  int n = std::snprintf(tmp, sizeof tmp, "%lld", static_cast<long long>(value));
  copy_out(std::string(tmp, static_cast<size_t>(n)), buf, size);
  return n;
}

int32_t h_str_strip(const char *s, int32_t n) {
  while (n > 0 && s[n - 1] == ' ') --n;
  return n;
}

int32_t h_str_compare(const char *a, int32_t alen, const char *b, int32_t blen) {
  if (alen != blen) return alen < blen ? -1 : 1;
  int c = std::memcmp(a, b, static_cast<size_t>(alen));
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Index keys: the double's bits turned so that unsigned byte order (most
// significant byte first) follows numeric order.
int32_t h_key_from_double(double value, char *key8) {
  uint64_t u;
  std::memcpy(&u, &value, 8);
  u = (u >> 63) ? ~u : (u | (uint64_t(1) << 63));
  for (int i = 0; i < 8; ++i) key8[i] = static_cast<char>(u >> (56 - 8 * i));
  return 0;
}

int32_t h_key_from_double_trunc(double value, char *key8) {
  double t = value < 0 ? -static_cast<double>(static_cast<long long>(-value))
                       : static_cast<double>(static_cast<long long>(value));
  return h_key_from_double(value != value ? value : t, key8);
}

}  // namespace

char *StepContext::keep(const std::string &s) {
  auto block = std::make_unique<char[]>(s.size() + 1);
  std::memcpy(block.get(), s.data(), s.size());
  block[s.size()] = 0;
  char *p = block.get();
  arena.push_back(std::move(block));
  return p;
}

void *StepContext::keep_zeroed(size_t n) {
  auto block = std::make_unique<char[]>(n ? n : 1);
  std::memset(block.get(), 0, n ? n : 1);
  void *p = block.get();
  arena.push_back(std::move(block));
  return p;
}

void fill_host_table(quv_host_table &t) {
  t = quv_host_table{};
  t.size = sizeof(quv_host_table);
  t.version = QUV_HOST_TABLE_VERSION;
  t.vpmlog = h_vpmlog;
  t.vpslog = h_vpslog;
  t.vpmstr = h_vpmstr;
  t.rcstr = h_rcstr;
  t.rclog = h_rclog;
  t.msgtext = h_msgtext;
  t.frame_open = h_frame_open;
  t.stmt_parse = h_stmt_parse;
  t.stmt_first = h_stmt_first;
  t.list_count = h_list_count;
  t.list_item = h_list_item;
  t.step_exit = h_step_exit;
  t.stmt_screen = h_stmt_screen;
  t.step_alloc = h_step_alloc;
  t.step_free = h_step_free;
  t.pool_create = h_pool_create;
  t.pool_find = h_pool_find;
  t.pool_alloc = h_pool_alloc;
  t.pool_free = h_pool_free;
  t.pool_delete = h_pool_delete;
  t.pool_long_lived = h_pool_long_lived;
  t.memory_left = h_memory_left;
  t.symtab = h_symtab;
  t.sym_put = h_sym_put;
  t.sym_get = h_sym_get;
  t.sym_delete = h_sym_delete;
  t.env_get = h_env_get;
  t.encoding_name = h_encoding_name;
  t.locale_code = h_locale_code;
  t.char_classes = h_char_classes;
  t.lower_map = h_lower_map;
  t.clock_seconds = h_clock_seconds;
  t.option_get = h_option_get;
  t.anchor_find = h_anchor_find;
  t.anchor_create = h_anchor_create;
  t.function_register = h_function_register;
  t.exit_register = h_exit_register;
  t.str_len = h_str_len;
  t.str_casecmp = h_str_casecmp;
  t.str_unpadded = h_str_unpadded;
  t.str_lower = h_str_lower;
  t.str_upper = h_str_upper;
  t.str_delete = h_str_delete;
  t.str_index = h_str_index;
  t.str_move = h_str_move;
  t.str_blank = h_str_blank;
  t.str_from_int = h_str_from_int;
  t.str_strip = h_str_strip;
  t.str_compare = h_str_compare;
  t.key_from_double = h_key_from_double;
  t.key_from_double_trunc = h_key_from_double_trunc;
  t.name_valid = h_name_valid;
  t.name_correct = h_name_correct;
  t.step_exit_text = h_step_exit_text;
  // Data sets, file references, external files, tkbplus, national-language
  // services and destinations are filled in by the layers that serve them.
}

void Session::set_encoding(const std::string &name) {
  encoding = name;
  const int32_t number = encoding_number(name);
  // In the Western single-byte code pages the upper half holds accented
  // letters: capitals at C0-DE and small letters at DF-FF, less the two
  // arithmetic signs. In UTF-8 and the double-byte encodings every byte of
  // a multi-byte character counts as a letter, so that words written in
  // other scripts stay whole; their case is left alone.
  const bool western = number == QUV_ENC_LATIN1 || number == QUV_ENC_CP1252 ||
                       number == QUV_ENC_LATIN9;
  const bool multibyte = !western && number != QUV_ENC_ASCII;
  for (int c = 0; c < 256; ++c) {
    uint8_t k = 0;
    uint8_t low = static_cast<uint8_t>(c);
    if (c >= 'A' && c <= 'Z') k = QUV_CC_UPPER, low = static_cast<uint8_t>(c + 32);
    else if (c >= 'a' && c <= 'z') k = QUV_CC_LOWER;
    else if (c >= '0' && c <= '9') k = QUV_CC_DIGIT;
    else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') k = QUV_CC_BLANK;
    else if (c > 32 && c < 127) k = QUV_CC_PUNCT;
    else if (western && c >= 0xC0 && c <= 0xDE && c != 0xD7) k = QUV_CC_UPPER, low = static_cast<uint8_t>(c + 32);
    else if (western && c >= 0xDF && c != 0xF7) k = QUV_CC_LOWER;
    else if (multibyte && c >= 0x80) k = QUV_CC_LOWER;
    char_class[c] = k;
    lower[c] = low;
  }
}

Session::Session() {
  log.set_line_label([this](int line) { return sources.label(line); });
  fill_host_table(table);
  anchor1 = quv_anchor{QUV_ANCHOR_MAGIC, 1, &table, nullptr, this};
  anchor2 = quv_anchor{QUV_ANCHOR_MAGIC, 1, &table, nullptr, this};
  set_encoding(encoding);
  options.emplace("VALIDVARNAME", "V7");
  options.emplace("MISSING", ".");
  progress = std::make_unique<StepProgress>(log);
  datasets = std::make_unique<DatasetStore>(*this);
  count_dataset_routines(*DatasetStore::routines());
  table.datasets = DatasetStore::routines();
  national = std::make_unique<NationalStore>(*this);
  tkbplus = std::make_unique<TkbStore>(*this);
  tkeaa = std::make_unique<TkeaaStore>(*this);
  extfiles = std::make_unique<ExtFileStore>(*this);
  table.filerefs = fileref_routines();
  routing = std::make_unique<OutputRouting>();
  table.destinations = destination_routines();
  table.extfiles = ExtFileStore::routines();
  table.tkbplus = TkbStore::routines();
  table.tkeaa = TkeaaStore::routines();
  table.national = NationalStore::routines();
  table.formats = format_routines();
  register_host_procedures(*this);
  if (!g_current) g_current = this;
}

Session::~Session() {
  progress.reset();
  close_routing(*this);
  datasets.reset();
  extfiles.reset();
  tkeaa.reset();
  tkbplus.reset();
  national.reset();
  if (g_current == this) g_current = nullptr;
}

void Session::make_current() { g_current = this; }

std::string step_code_text(const StepContext *step, int32_t code) {
  if (code == QUV_DS_NOT_FOUND && step && !step->missing_dataset.empty())
    return "The data set " + step->missing_dataset + " does not exist.";
  return return_code_text(code);
}

void end_step_host_services(Session &s) {
  if (s.extfiles) s.extfiles->end_step();
  if (s.tkeaa) s.tkeaa->end_step();
  if (s.tkbplus) s.tkbplus->end_step();
  // A routing the step left open is ended; the anchors of its functions go
  // with it, so that the next step starts afresh.
  close_routing(s);
  s.anchors.clear();
}

bool Session::set_macro(const std::string &name, const std::string &value) {
  std::string n = upper(name);
  if (!valid_macro_name(n)) return false;
  macros[n] = value;
  return true;
}

const std::string *Session::get_macro(const std::string &name) const {
  auto it = macros.find(upper(name));
  return it == macros.end() ? nullptr : &it->second;
}

bool Session::delete_macro(const std::string &name) { return macros.erase(upper(name)) > 0; }

Session &current_session() {
  if (!g_current) std::abort();  // a host routine called with no session: a host bug
  return *g_current;
}

Session *current_session_or_null() { return g_current; }

}  // namespace quvhost
