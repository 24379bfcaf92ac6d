#include "thesaurus/thesaurus/thesaurus.h"

#include <cstring>
#include <string>
#include <vector>

#include "categories/language_services.h"
#include "encodings/unicode/accent_table.h"
#include "encodings/unicode/case_semantic.h"
#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "foundation/tables.h"
#include "foundation/system.h"
#include "thesaurus/thesaurus/itext.h"
#include "thesaurus/thesaurus/th_io.h"
#include "tokenize/classifier.h"

namespace {

constexpr int32_t kVersion = 2;
constexpr uint32_t kUserBuckets = 6247;
constexpr uint32_t kRemoveBuckets = 1237;
constexpr uint32_t kRestrictBuckets = 14057;

// The word as lookups see it: each byte through the case semantic's
// lower-case strings (their first byte), bytes without one kept.
std::string fold(const char *word, const case_semantic *cs) {
  std::string w = word != nullptr ? word : "";
  if (cs == nullptr || cs->accents == nullptr || cs->accents->lower_strings == nullptr) return w;
  for (char &c : w) {
    const char *lower = cs->accents->lower_strings[static_cast<unsigned char>(c)];
    if (lower != nullptr && *lower != 0) c = *lower;
  }
  return w;
}

std::vector<std::string> split(const std::string &list, char separator) {
  std::vector<std::string> items;
  size_t from = 0;
  for (;;) {
    const size_t at = list.find(separator, from);
    items.push_back(list.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return items;
    from = at + 1;
  }
}

int32_t commas_plus_one(const std::string &list) {
  if (list.empty()) return 0;
  int32_t n = 1;
  for (char c : list) n += c == ',';
  return n;
}

bool present(const hash_string *set, const std::string &word) {
  return get_info_hash_string(word.c_str(), set) != static_cast<uint32_t>(KX_ABSENT);
}

// The entry's list from the store: the characters after the first key
// separator up to the end character, all within the window.
// Scratch of the store's look-ups, one set per thread: lookups only read
// the thesaurus and may run side by side.
struct store_scratch {
  dl_tab *positions = init_dl_tab(4);
  d_string *chars = init_d_string(256);  // grows with the longest entry read
  ~store_scratch() {
    if (positions != nullptr) free_dl_tab(positions);
    free_d_string(chars);
  }
};

bool from_store(std::string *list, int32_t *count, const std::string &word, const thesaurus *t) {
  itext_o *store = t->store;
  if (t->window_length <= 0) return false;
  thread_local store_scratch scratch;
  dl_tab *positions = scratch.positions;
  d_string *chars = scratch.chars;
  if (positions == nullptr || chars == nullptr ||
      store->positionsO(store, positions, word.c_str()) < 1)
    return false;
  // The entry's line alone: the decoding stops at its end character.
  const auto at = static_cast<uint32_t>(get_at_dl_tab(positions, 0));
  const int32_t n = store->getLineAtPosO != nullptr
                        ? store->getLineAtPosO(store, chars, at, t->window_length, t->end_char & 255)
                        : store->getDsAtPosO(store, chars, at, t->window_length);
  const char *text = chars->buffer;
  const auto *sep = static_cast<const char *>(memchr(text, t->key_separator, n > 0 ? n : 0));
  if (sep == nullptr) return false;
  *count = 1;
  // An entry is one line: the list stops at the end character and at a
  // line end, whichever comes first, and never leaves the window.
  const char *from = sep + 1, *to = from;
  const char end = static_cast<char>(t->end_char & 255);
  while (to < text + n && *to != end && *to != '\n') *count += *to++ == ',';
  list->assign(from, to);
  return true;
}

hash_string *set_of(hash_string **slot, uint32_t buckets, int32_t with_strings) {
  if (*slot == nullptr) *slot = init_hash_string(buckets, with_strings);
  return *slot;
}

void add_user_items(thesaurus *t, const std::string &key, const std::string &items) {
  hash_string *user = set_of(&t->user, kUserBuckets, 1);
  if (user == nullptr) return;
  d_string *stored = init_d_string(64);
  if (stored == nullptr) return;
  if (get_string_hash_string(stored, key.c_str(), user) == static_cast<uint32_t>(KX_ABSENT)) {
    add_string_elt_hash_string(user, key.c_str(), items.c_str());
    free_d_string(stored);
    return;
  }
  std::string list(stored->buffer, stored->length);
  free_d_string(stored);
  std::vector<std::string> have = split(list, ',');
  bool changed = false;
  for (const std::string &item : split(items, ',')) {
    bool known = false;
    for (const std::string &h : have) known = known || h == item;
    if (known) continue;
    list += "," + item;
    have.push_back(item);
    changed = true;
  }
  if (changed) add_string_elt_hash_string(user, key.c_str(), list.c_str());
}

// One "key,items" text: the key folded as lookups fold words.
void add_comma_line(thesaurus *t, const std::string &text) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return;
  add_user_items(t, fold(text.substr(0, comma).c_str(), t->cs), text.substr(comma + 1));
}

void each_line(FILE *stream, void (*fn)(thesaurus *, const char *), thesaurus *t) {
  d_string *line = init_d_string(256);
  while (line != nullptr && d_string_fgets(line, stream)) fn(t, line->buffer);
  free_d_string(line);
}

bool read_body(FILE *stream, thesaurus *t, int32_t version) {
  int32_t f1 = 0, sep = 0, f3 = 0, end = 0, window = 0;
  if (!th_io::read_word(stream, &f1) || !th_io::read_word(stream, &sep) ||
      !th_io::read_word(stream, &f3) || !th_io::read_word(stream, &end) ||
      !th_io::read_word(stream, &window))
    return false;
  // A window longer than the stored text could hold characters would only
  // make every lookup ask for room it cannot use.
  const long read_so_far = ftell(stream);
  if (window < 0 || (read_so_far >= 0 && window > 8ll * read_so_far + 8)) return false;
  t->format1 = static_cast<uint8_t>(f1);
  t->key_separator = static_cast<uint8_t>(sep);
  t->format3 = f3 & 255;
  t->end_char = end & 255;
  t->window_length = window;
  if (version < 2) return true;
  int32_t mark = 0;
  if (!th_io::read_word(stream, &mark)) return false;
  if (mark == KX_ABSENT) return true;
  if (mark != THESAURUS_CASE_MARK) return false;
  t->cs = read_case_semantic(stream);
  if (t->cs == nullptr) return false;
  t->cs->ref_count = 1;  // the thesaurus is its only holder
  return true;
}

}  // namespace

thesaurus *init_thesaurus() {
  auto *t = static_cast<thesaurus *>(kx_alloc0(sizeof(thesaurus)));
  if (t != nullptr) t->ref_count = 1;  // its creator's
  return t;
}

thesaurus *build_thesaurus(itext_o *store, int32_t format1, int32_t key_separator,
                           int32_t format3, int32_t end_char, int32_t window_length,
                           case_semantic *cs) {
  thesaurus *t = init_thesaurus();
  if (t == nullptr) return nullptr;
  t->store = store;
  if (store != nullptr) ++store->ref_count;
  t->format1 = static_cast<uint8_t>(format1);
  t->key_separator = static_cast<uint8_t>(key_separator);
  t->format3 = format3 & 255;
  t->end_char = end_char & 255;
  t->window_length = window_length;
  t->cs = cs;
  // A case semantic counts its holders from 1; a fresh one (0) already has
  // its creator.
  if (cs != nullptr) cs->ref_count = cs->ref_count < 1 ? 2 : cs->ref_count + 1;
  return t;
}

thesaurus *read_thesaurus(FILE *stream) {
  int32_t type = 0, version = 0;
  if (!th_io::read_word(stream, &type) || !th_io::read_word(stream, &version) ||
      (version != 1 && version != 2)) {
    th_io::report("Unknown version.");
    return nullptr;
  }
  itext_o *store = read_itext_o(stream);
  if (store == nullptr) return nullptr;
  thesaurus *t = init_thesaurus();
  if (t == nullptr) {
    store->rmO(store);
    return nullptr;
  }
  t->store = store;  // the reader's reference becomes the thesaurus's
  if (!read_body(stream, t, version)) {
    rm_thesaurus(t);
    th_io::report("Bad thesaurus in file.");
    return nullptr;
  }
  return t;
}

int32_t write_thesaurus(FILE *stream, const thesaurus *t) {
  if (t->store == nullptr) {
    th_io::report("A thesaurus without a store cannot be written.");
    return 0;
  }
  kx_write_int32_t(stream, THESAURUS_TYPE);
  kx_write_int32_t(stream, kVersion);
  t->store->writeO(t->store, stream);
  kx_write_int32_t(stream, t->format1);
  kx_write_int32_t(stream, t->key_separator);
  kx_write_int32_t(stream, t->format3 & 255);
  kx_write_int32_t(stream, t->end_char & 255);
  kx_write_int32_t(stream, t->window_length);
  if (t->cs != nullptr) {
    kx_write_int32_t(stream, THESAURUS_CASE_MARK);
    write_case_semantic(stream, t->cs);
  } else {
    kx_write_int32_t(stream, KX_ABSENT);
  }
  return 1;
}

int32_t save_thesaurus(const char *path, const thesaurus *t) {
  return kx_write_file_with(path, [t](FILE *out) {
    if (t->store == nullptr && t->cl != nullptr) {
      // A classifier thesaurus is stored as its classifier.
      write_file_type(out, KX_FAMILY_ONE, THESAURUS_CLASSIFIER_TYPE);
      write_classifier(out, t->cl);
      return true;
    }
    write_file_type(out, KX_FAMILY_ONE, THESAURUS_TYPE);
    return write_thesaurus(out, t) != 0;
  });
}

thesaurus *load_thesaurus(const char *path) {
  FILE *in = fopen(path, "rb");
  if (in == nullptr) {
    th_io::report(std::string("I can't open ") + path + ".");
    return nullptr;
  }
  int32_t family = 0, type = 0;
  thesaurus *t = nullptr;
  if (!th_io::read_word(in, &family) || !th_io::read_word(in, &type)) type = 0;
  if (type == THESAURUS_TYPE) {
    t = read_thesaurus(in);
  } else if (type == THESAURUS_CLASSIFIER_TYPE) {
    classifier *cl = read_classifier(in);
    if (cl != nullptr && (t = init_thesaurus()) != nullptr) {
      t->cl = cl;  // the reader's reference becomes the thesaurus's
    } else if (cl != nullptr) {
      rm_classifier(cl, 0);
    }
  } else {
    th_io::report("Unknown file type.");
  }
  fclose(in);
  return t;
}

thesaurus *load_extended_thesaurus(const char *path, const char *extended_path) {
  FILE *extended = nullptr;
  if (extended_path != nullptr) {
    extended = fopen(extended_path, "r");
    if (extended == nullptr) {
      th_io::report(std::string("Unable to open ") + extended_path + ".");
      return nullptr;
    }
  } else if (path == nullptr) {
    return nullptr;
  }
  thesaurus *t = path != nullptr ? load_thesaurus(path) : init_thesaurus();
  if (t != nullptr && extended != nullptr) load_user_file_thesaurus(t, extended);
  if (extended != nullptr) fclose(extended);
  return t;
}

int32_t lookup_word_thesaurus(d_string *out, const char *word, const thesaurus *t) {
  if (t == nullptr || word == nullptr || out == nullptr) return 0;
  const std::string key = fold(word, t->cs);
  std::string list;
  int32_t count = 0;
  d_string *found = init_d_string(64);
  if (found == nullptr) return 0;
  bool answered = false;
  if (t->user != nullptr &&
      get_string_hash_string(found, key.c_str(), t->user) != static_cast<uint32_t>(KX_ABSENT)) {
    list.assign(found->buffer, found->length);
    count = commas_plus_one(list);
    answered = true;
  } else if (t->cl != nullptr) {
    if (lookup_string_entry_classifier(found, key.c_str(), ',', t->cl, nullptr) == 1) {
      list.assign(found->buffer, found->length);
      count = commas_plus_one(list);
      answered = true;
    }
  } else if (t->store != nullptr) {
    answered = from_store(&list, &count, key, t);
  }
  free_d_string(found);
  if (!answered) return 0;
  if (count != 0 && (t->remove != nullptr || t->restrict_output != nullptr)) {
    std::vector<std::string> items = split(list, ',');
    if (!items.empty() && items.back().empty()) items.pop_back();
    std::string kept;
    count = 0;
    for (const std::string &item : items) {
      if (t->remove != nullptr && present(t->remove, item)) continue;
      if (t->restrict_output != nullptr && !present(t->restrict_output, item)) continue;
      if (count++ > 0) kept += ',';
      kept += item;
    }
    list = kept;
  }
  memcpy_d_string(out, list.data(), list.size());
  return count;
}

void lookup_file_thesaurus(FILE *out, FILE *in, const thesaurus *t) {
  d_string *line = init_d_string(256);
  d_string *list = init_d_string(256);
  while (line != nullptr && list != nullptr && d_string_fgets(line, in)) {
    clear_d_string(list);
    if (lookup_word_thesaurus(list, line->buffer, t) == 0)
      fputs("OUT\n", out);
    else
      fprintf(out, "-> %s\n", list->buffer);
  }
  free_d_string(list);
  free_d_string(line);
}

void add_word_user_thesaurus(thesaurus *t, const char *line) {
  if (t == nullptr || line == nullptr) return;
  const std::string text = line;
  const size_t comma = text.find(','), colon = text.find(':');
  if (comma == std::string::npos && colon == std::string::npos) return;
  if (comma != std::string::npos && (colon == std::string::npos || comma < colon)) {
    add_comma_line(t, text);
    return;
  }
  // Mutual alternatives: each group answers the others.
  const std::vector<std::string> groups = split(text, ':');
  for (size_t g = 0; g < groups.size(); ++g) {
    std::string entry = groups[g];
    for (size_t o = 0; o < groups.size(); ++o)
      if (o != g) entry += "," + groups[o];
    const size_t cut = entry.find_first_of(",:");
    if (cut == std::string::npos) continue;
    add_user_items(t, fold(entry.substr(0, cut).c_str(), t->cs), entry.substr(cut + 1));
  }
}

void load_user_file_thesaurus(thesaurus *t, FILE *stream) {
  each_line(stream, add_word_user_thesaurus, t);
}

void add_word_remove_list_thesaurus(thesaurus *t, const char *word) {
  if (t == nullptr || word == nullptr || *word == 0) return;
  if (hash_string *set = set_of(&t->remove, kRemoveBuckets, 0)) add_elt_hash_string(set, word, 1);
}

void load_remove_list_thesaurus(thesaurus *t, FILE *stream) {
  each_line(stream, add_word_remove_list_thesaurus, t);
}

void add_word_restrict_output_list_thesaurus(thesaurus *t, const char *word) {
  if (t == nullptr || word == nullptr || *word == 0) return;
  if (hash_string *set = set_of(&t->restrict_output, kRestrictBuckets, 0))
    add_elt_hash_string(set, word, 1);
}

void load_restrict_output_list_thesaurus(thesaurus *t, FILE *stream) {
  each_line(stream, add_word_restrict_output_list_thesaurus, t);
}

void rm_thesaurus(thesaurus *t) {
  if (t == nullptr) return;
  if (t->ref_count > 1) {
    --t->ref_count;
    return;
  }
  if (t->owner == -1) return;
  if (t->store != nullptr) t->store->rmO(t->store);
  if (t->user != nullptr) free_hash_string(t->user);
  if (t->remove != nullptr) free_hash_string(t->remove);
  if (t->restrict_output != nullptr) free_hash_string(t->restrict_output);
  if (t->cs != nullptr) rm_case_semantic(t->cs, 0);
  if (t->cl != nullptr) rm_classifier(t->cl, 0);
  kx_free(t);
}

void register_thesaurus_language_services() {
  mcat_language_services *s = get_mcat_language_services();
  s->load_extended_thesaurus = [](const char *path, void *) {
    return load_extended_thesaurus(path, nullptr);
  };
  s->lookup_word_thesaurus = [](d_string *out, const char *word, thesaurus *t) {
    return lookup_word_thesaurus(out, word, t);
  };
  s->rm_thesaurus = rm_thesaurus;
}
