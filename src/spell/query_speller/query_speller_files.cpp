// The query speller's block and file, its text configuration and its
// special-speller configuration.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "encodings/chmap.h"
#include "encodings/unicode/case_mapping.h"
#include "encodings/unicode/case_semantic.h"
#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/global_options.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/system.h"
#include "fst/fso_io.h"
#include "fst/fsobject.h"
#include "morphology/lid.h"
#include "spell/query_speller/query_speller.h"
#include "spell/query_speller/query_speller_image.h"
#include "spell/query_speller/query_speller_context.h"
#include "spell/rspeller/rspeller.h"
#include "spell/speller/multi_speller.h"
#include "spell/speller/speller.h"
#include "spell/speller/speller_report.h"
#include "spell/speller/speller_user.h"
#include "spell/speller/thread_speller.h"
#include "spell/thsrs_speller/thsrs_speller.h"
#include "tokenize/classifier.h"
#include "tokenize/huf_hash_string.h"
#include "tokenize/tokenizer_o.h"

namespace {

constexpr int32_t ABSENT = 100000000;
constexpr const char *kBadBlock = "Bad query speller in file.\n";

query_speller_image_hook g_image_hook = get_mmap_query_speller;

bool starts(const char *text, const char *prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

void warn(const std::string &text) { pup_exeption(KX_LEVEL_WARNING, text.c_str()); }

// A bare name is taken in the configuration's folder.
std::string local_path(const std::string &value, const std::string &directory) {
  if (directory.empty()) return value;
  d_string *path = strdup_d_string(value.c_str());
  adjust_path_local(path, directory.c_str());
  std::string out(get_buff_d_string(path));
  free_d_string(path);
  return out;
}

// The configuration's folder without its last separator, or "" when the
// path has no folder part.
std::string folder_of(const char *path) {
  if (std::strchr(path, '/') == nullptr && std::strchr(path, '\\') == nullptr) return "";
  d_string *directory = init_d_string(64);
  get_path_from_file(directory, path);
  std::string dir(get_buff_d_string(directory));
  free_d_string(directory);
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  return dir;
}

// Claims the parts that threads share for the owner, then the record.
void claim(query_speller *qs, int32_t owner) {
  acquire_thread_multi_speller(qs->multi, owner, 1);
  for (uint32_t i = 0; i < qs->nb_special_spellers; i++)
    acquire_thread_thread_speller(qs->special_spellers[i], static_cast<uint32_t>(owner), 1);
  qs->owner_tag = owner;
}

// Header and block of a query speller file; the reports of load_query_speller.
query_speller *read_file(const char *path, int32_t owner) {
  FILE *stream = path ? std::fopen(path, "rb") : nullptr;
  if (stream == nullptr) {
    speller_report("%s: cannot open file\n", path ? path : "");
    return nullptr;
  }
  int32_t family = 0;
  query_speller *qs = nullptr;
  if (read_file_type(stream, &family) != QUERY_SPELLER_TYPE)
    speller_report("%s: unknown file type\n", path);
  else
    qs = read_query_speller(stream);
  std::fclose(stream);
  if (qs != nullptr) claim(qs, owner);
  return qs;
}

bool get_i32(FILE *stream, int32_t *value) { return speller_get_i32(stream, value); }

}  // namespace

extern "C" void kxspell_dll_entry() {}

query_speller_image_hook set_query_speller_image_hook(query_speller_image_hook hook) {
  query_speller_image_hook previous = g_image_hook;
  g_image_hook = hook != nullptr ? hook : get_mmap_query_speller;
  return previous == get_mmap_query_speller ? nullptr : previous;
}

// ---------------------------------------------------------------------------
// Block and file

int32_t write_query_speller(FILE *stream, const query_speller *qs) {
  if (stream == nullptr || qs == nullptr || qs->multi == nullptr || qs->tokenizer == nullptr ||
      qs->case_sem == nullptr)
    return 0;
  // The block holds both automata of every special speller: one without
  // either could not be read back.
  for (uint32_t i = 0; i < qs->nb_special_spellers; i++)
    if (qs->special_spellers[i] == nullptr || qs->first_words_trigger[i] == nullptr ||
        qs->next_words_trigger[i] == nullptr)
      return 0;
  // Slots added by key are not part of the multi-language speller's block.
  for (uint32_t k = 0; k < qs->multi->nb_languages; k++)
    if (qs->multi->primary_spellers[k] == nullptr) return 0;
  kx_write_int32_t(stream, QUERY_SPELLER_TYPE);
  kx_write_int32_t(stream, QUERY_SPELLER_VERSION);
  kx_write_int32_t(stream, static_cast<int32_t>(qs->nb_special_spellers));
  for (uint32_t i = 0; i < qs->nb_special_spellers; i++) {
    if (!write_thread_speller(stream, qs->special_spellers[i])) return 0;
    kx_write_int32_t(stream, static_cast<int32_t>(qs->max_query_words[i]));
    if (!write_fsobject(qs->first_words_trigger[i], stream)) return 0;
    if (!write_fsobject(qs->next_words_trigger[i], stream)) return 0;
  }
  kx_write_int32_t(stream, static_cast<int32_t>(qs->max_words_trigger));
  if (!write_multi_speller(stream, qs->multi)) return 0;
  write_tokenizer_o(qs->tokenizer, stream);
  write_case_semantic(stream, qs->case_sem);
  if (qs->default_context != nullptr) {
    kx_write_int32_t(stream, QUERY_SPELLER_CONTEXT_TYPE);
    if (!write_query_speller_context(stream, qs->default_context)) return 0;
  } else {
    kx_write_int32_t(stream, ABSENT);
  }
  return std::ferror(stream) ? 0 : 1;
}

query_speller *read_query_speller(FILE *stream) {
  int32_t type = 0, version = 0, n = 0;
  if (stream == nullptr || !get_i32(stream, &type) || type != QUERY_SPELLER_TYPE) {
    speller_report("Unknown object type\n");
    return nullptr;
  }
  if (!get_i32(stream, &version) || version != QUERY_SPELLER_VERSION) {
    speller_report("Unknown version (%d)\n", version);
    return nullptr;
  }
  // Every special speller takes at least its thread speller's two words,
  // its limit and two automata's codes.
  const int64_t left = kx_stream_bytes_left(stream);
  if (!get_i32(stream, &n) || n < 0 || (left >= 0 && static_cast<int64_t>(n) * 20 > left)) {
    speller_report(kBadBlock);
    return nullptr;
  }
  query_speller *qs = init_query_speller();
  auto fail = [&]() -> query_speller * {
    rm_query_speller(qs, qs->owner_tag);
    speller_report(kBadBlock);
    return nullptr;
  };
  const uint32_t count = static_cast<uint32_t>(n);
  if (count > 0) {
    qs->special_spellers = static_cast<thread_speller **>(kx_alloc0(sizeof(thread_speller *) * count));
    qs->max_query_words = static_cast<uint32_t *>(kx_alloc0(sizeof(uint32_t) * count));
    qs->first_words_trigger = static_cast<FSOBJECT **>(kx_alloc0(sizeof(FSOBJECT *) * count));
    qs->next_words_trigger = static_cast<FSOBJECT **>(kx_alloc0(sizeof(FSOBJECT *) * count));
  }
  for (uint32_t i = 0; i < count; i++) {
    thread_speller *ts = read_thread_speller(stream);
    if (ts == nullptr) return fail();
    qs->special_spellers[i] = ts;
    qs->nb_special_spellers = i + 1;
    int32_t words = 0;
    if (!get_i32(stream, &words) || words < 0) return fail();
    qs->max_query_words[i] = static_cast<uint32_t>(words);
    if ((qs->first_words_trigger[i] = read_fsobject(stream)) == nullptr) return fail();
    if ((qs->next_words_trigger[i] = read_fsobject(stream)) == nullptr) return fail();
  }
  int32_t trigger = 0;
  if (!get_i32(stream, &trigger) || trigger < 0) return fail();
  qs->max_words_trigger = static_cast<uint32_t>(trigger);
  if ((qs->multi = read_multi_speller(stream)) == nullptr) return fail();
  if ((qs->tokenizer = read_tokenizer_o(stream)) == nullptr) return fail();
  if ((qs->case_sem = read_case_semantic(stream)) == nullptr) return fail();
  int32_t marker = 0;
  if (!get_i32(stream, &marker)) return fail();
  if (marker == QUERY_SPELLER_CONTEXT_TYPE) {
    if ((qs->default_context = read_query_speller_context(stream)) == nullptr) return fail();
  } else if (marker != ABSENT) {
    return fail();
  }
  // The language identifier counts a query's words with the query's own
  // tokenizer when it has none.
  if (qs->multi->lid != nullptr && qs->multi->lid->tkzo == nullptr) {
    // A lone holder counts 0 or 1: a second one makes the count 2.
    qs->tokenizer->ref_count = qs->tokenizer->ref_count < 1 ? 2 : qs->tokenizer->ref_count + 1;
    qs->multi->lid->tkzo = qs->tokenizer;
  }
  return qs;
}

int32_t save_query_speller(const char *path, const query_speller *qs) {
  if (path == nullptr) return 0;
  return kx_write_file_with(path, [qs](FILE *out) {
    write_file_type(out, QUERY_SPELLER_FAMILY, QUERY_SPELLER_TYPE);
    return write_query_speller(out, qs) != 0;
  });
}

query_speller *load_query_speller(const char *path, int32_t owner) { return read_file(path, owner); }

// ---------------------------------------------------------------------------
// Text configuration

namespace {

// The key of a key line: from its first non-blank byte up to the colon
// (blanks before the colon kept); false without a colon.
bool key_of(const char *line, std::string *key, const char **after) {
  const char *p = line;
  skip_spaces(&p);
  const char *colon = std::strchr(p, ':');
  if (colon == nullptr) return false;
  key->assign(p, colon);
  *after = colon + 1;
  return true;
}

struct speller_items {
  std::string main, excluded, user_dic, predefined, variations, user_variations, user_phrases;
};

speller_items items_of(const char *p, const std::string &directory) {
  speller_items items;
  while (*p) {
    skip_spaces(&p);
    const char *end = std::strchr(p, ',');
    if (end == nullptr) end = p + std::strlen(p);
    const std::string item(p, end);
    p = *end ? end + 1 : end;
    auto value = [&](const char *prefix) {
      return local_path(item.substr(std::strlen(prefix)), directory);
    };
    if (starts(item.c_str(), "EXCLUDED_WORDS=")) items.excluded = value("EXCLUDED_WORDS=");
    else if (starts(item.c_str(), "USER_DIC=")) items.user_dic = value("USER_DIC=");
    else if (starts(item.c_str(), "PREDEFINED=")) items.predefined = value("PREDEFINED=");
    else if (starts(item.c_str(), "VARIATIONS=")) items.variations = value("VARIATIONS=");
    else if (starts(item.c_str(), "USER_VARIATIONS=")) items.user_variations = value("USER_VARIATIONS=");
    else if (starts(item.c_str(), "USER_PHRASES=")) items.user_phrases = value("USER_PHRASES=");
    else if (!item.empty()) items.main = local_path(item, directory);
  }
  return items;
}

// A predefined-corrections file: built when it is a ".cl" classifier,
// else a text of "word/alternative,..." lines built here.
classifier *predefined_from(const std::string &path) {
  if (path.find(".cl") != std::string::npos) return load_classifier(path.c_str());
  set_trace_build_classifier(0);
  return build_classifier_with_strings(path.c_str(), '/', ',', 0);
}

void hold_classifier(classifier *cl) {
  if (cl->ref_count < 1) cl->ref_count = 1;
  cl->ref_count++;
}

enum class line_outcome { added, skipped, fatal, end };

// The thread speller of one key line, with its excluded words, user
// dictionary, thesaurus speller and predefined corrections.
line_outcome thread_speller_line(query_speller *qs, const std::string &key,
                                 const speller_items &items) {
  thread_speller *ts = load_thread_speller(items.main.c_str(), 0);
  if (ts == nullptr) return line_outcome::fatal;
  auto drop = [&]() { rm_thread_speller(ts, ts->owner_tag); };
  if (!items.excluded.empty()) {
    hash_string *words = build_membership_from_file_hash_string(items.excluded.c_str());
    if (words != nullptr) {
      if (ts->accepted_words) rm_hash_string(ts->accepted_words, 0);
      ts->accepted_words = words;
    }
  }
  if (!items.user_dic.empty() && ts->speller != nullptr) {
    FILE *stream = std::fopen(items.user_dic.c_str(), "rb");
    if (stream == nullptr) {
      speller_report("%s: cannot open file\n", items.user_dic.c_str());
    } else {
      load_user_dic_speller(ts->speller, stream);
      std::fclose(stream);
      hardwire_activate_user_dic_speller(ts->speller, nb_user_dic_speller(ts->speller) - 1);
      if (ts->accepted_words == nullptr)
        ts->accepted_words = build_membership_from_file_hash_string(items.user_dic.c_str());
      else
        add_from_file_hash_string(ts->accepted_words, items.user_dic.c_str());
    }
  }
  if (!items.variations.empty()) {
    thsrs_speller *th = load_thsrs_speller(items.variations.c_str());
    if (th == nullptr) {
      drop();
      return line_outcome::fatal;
    }
    if ((!items.user_variations.empty() &&
         !add_user_thsrs_thsrs_speller(th, items.user_variations.c_str())) ||
        (!items.user_phrases.empty() &&
         !add_user_context_thsrs_speller(th, items.user_phrases.c_str()))) {
      rm_thsrs_speller(th, th->owner_tag);
      drop();
      return line_outcome::end;
    }
    ts->thesaurus = th;
    if (th->user_contexts != nullptr && ts->speller != nullptr) {
      if (ts->speller->context_classifier)
        rm_classifier(ts->speller->context_classifier, ts->speller->context_classifier->owner_tag);
      hold_classifier(th->user_contexts);
      ts->speller->context_classifier = th->user_contexts;
    }
  }
  if (!items.predefined.empty()) {
    classifier *cl = predefined_from(items.predefined);
    if (cl == nullptr) {
      drop();
      return line_outcome::fatal;
    }
    if (ts->predefined) rm_classifier(ts->predefined, ts->predefined->owner_tag);
    ts->predefined = cl;
  }
  // The multi-language speller takes its own reference; this one goes.
  const int32_t added = add_key_speller_query_speller(qs, key.c_str(), ts);
  drop();
  return added ? line_outcome::added : line_outcome::fatal;
}

}  // namespace

query_speller *load_txt_query_speller(const char *path) {
  FILE *stream = path ? std::fopen(path, "r") : nullptr;
  if (stream == nullptr) {
    speller_report("%s: cannot open file\n", path ? path : "");
    return nullptr;
  }
  const std::string directory = folder_of(path);
  query_speller *qs = nullptr;
  bool any_key_line = false, last_without_main = false;
  d_string *buffer = init_d_string(256);
  while (d_string_fgets(buffer, stream)) {
    const std::string line(get_buff_d_string(buffer));
    if (line.empty() || line[0] == '#') continue;
    const char *text = line.c_str();
    if (starts(text, "BINDATA=")) {
      const char *p = text + std::strlen("BINDATA=");
      skip_spaces(&p);
      const std::string file = local_path(p, directory);
      if (qs != nullptr) rm_query_speller(qs, qs->owner_tag);
      // Only the name's ending marks an image: ".sqs" inside a folder's
      // name is a plain file.
      qs = name_ends_with(file.c_str(), ".sqs") ? g_image_hook(file.c_str()) : read_file(file.c_str(), 0);
      // The count stored in an image is the writer's: the configuration is
      // the mapping's one holder, and its release gives the mapping back.
      if (qs != nullptr && qs->owner_tag == -1) qs->ref_count = 0;
      continue;
    }
    const bool is_chmap = starts(text, "CHMAP=");
    if (is_chmap || starts(text, "CASE_MAPPING=")) {
      if (qs == nullptr) break;
      const char *p = text + std::strlen(is_chmap ? "CHMAP=" : "CASE_MAPPING=");
      skip_spaces(&p);
      const std::string file = local_path(p, directory);
      if (is_chmap) {
        chmap *map = load_chmap(file.c_str());
        if (map != nullptr) {
          if (qs->map) rm_chmap(qs->map, qs->map->owner);
          qs->map = map;
        }
      } else {
        case_mapping *mapping = load_case_mapping(file.c_str());
        if (mapping != nullptr) {
          if (qs->cmapping) rm_case_mapping(qs->cmapping, qs->cmapping->owner);
          qs->cmapping = mapping;
        }
      }
      continue;
    }
    std::string key;
    const char *after = nullptr;
    const bool has_key = key_of(text, &key, &after);
    if (line.find(".rs") != std::string::npos || line.find(".srs") != std::string::npos) {
      any_key_line = true;
      last_without_main = false;
      if (qs == nullptr) {
        speller_report("Missing BINDATA\n");
        break;
      }
      rspeller *rs = load_from_line_rspeller(text, directory.empty() ? nullptr : directory.c_str());
      if (rs == nullptr || !has_key) {
        if (rs != nullptr) rm_rspeller(rs, rs->owner_tag);
        break;
      }
      add_key_rspeller_query_speller(qs, key.c_str(), rs);
      continue;
    }
    if (!has_key) {
      warn("Ignoring invalid line in config file: " + line);
      continue;
    }
    any_key_line = true;
    const speller_items items = items_of(after, directory);
    if (items.main.empty()) {
      last_without_main = true;
      continue;
    }
    last_without_main = false;
    if (qs == nullptr) {
      speller_report("Missing BINDATA\n");
      break;
    }
    const line_outcome outcome = thread_speller_line(qs, key, items);
    if (outcome == line_outcome::fatal) {
      rm_query_speller(qs, qs->owner_tag);
      qs = nullptr;
      break;
    }
    if (outcome == line_outcome::end) break;
  }
  free_d_string(buffer);
  std::fclose(stream);
  if (last_without_main || !any_key_line) warn("No main dictionary loaded");
  return qs;
}

// ---------------------------------------------------------------------------
// Special-speller configuration

namespace {

struct special_entry {
  uint32_t max_query_words = 5;
  std::string speller, first, next;
  bool has_speller = false, has_first = false, has_next = false;
};

struct special_config {
  int64_t n = 0;
  std::map<int64_t, special_entry> specials;
  int64_t current = -1;
  uint32_t max_words_trigger = 3;
  std::string multi, tokenizer, case_semantic;
  bool has_multi = false, has_tokenizer = false, has_case = false;
  query_speller_context *context = nullptr;
  bool context_failed = false;
};

// A number of the configuration; out-of-range values become -1.
int64_t number_of(const char *text) {
  char *end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (end == text || v < 0 || v > 0x7fffffff) return -1;
  return v;
}

void read_special_line(special_config &c, const char *line) {
  special_entry *entry = c.current >= 0 ? &c.specials[c.current] : nullptr;
  auto value = [&](const char *prefix) { return std::string(line + std::strlen(prefix)); };
  if (starts(line, "NB_SPECIAL_SPELLERS:")) {
    c.n = number_of(line + std::strlen("NB_SPECIAL_SPELLERS:"));
  } else if (starts(line, "SPECIAL_SPELLER_")) {
    c.current = number_of(line + std::strlen("SPECIAL_SPELLER_"));
    c.specials[c.current] = special_entry();
  } else if (starts(line, "MAX_QUERY_WORDS:")) {
    if (entry) entry->max_query_words = static_cast<uint32_t>(std::atoi(line + 16));
  } else if (starts(line, "SPELLER:")) {
    if (entry) entry->speller = value("SPELLER:"), entry->has_speller = true;
  } else if (starts(line, "FIRST_WORDS_TRIGGER:")) {
    if (entry) entry->first = value("FIRST_WORDS_TRIGGER:"), entry->has_first = true;
  } else if (starts(line, "NEXT_WORDS_TRIGGER:")) {
    if (entry) entry->next = value("NEXT_WORDS_TRIGGER:"), entry->has_next = true;
  } else if (starts(line, "MAX_WORDS_TRIGGER:")) {
    c.max_words_trigger = static_cast<uint32_t>(std::atoi(line + 18));
  } else if (starts(line, "MULTI_SPELLER:")) {
    c.multi = value("MULTI_SPELLER:"), c.has_multi = true;
  } else if (starts(line, "TOKENIZER:")) {
    c.tokenizer = value("TOKENIZER:"), c.has_tokenizer = true;
  } else if (starts(line, "CASE_SEMANTIC:")) {
    c.case_semantic = value("CASE_SEMANTIC:"), c.has_case = true;
  } else if (starts(line, "DEFAULT_CONTEXT:")) {
    if (c.context) rm_query_speller_context(c.context, c.context->owner_tag);
    c.context = load_from_config_file_query_speller_context(line + std::strlen("DEFAULT_CONTEXT:"));
    c.context_failed = c.context == nullptr;
  } else if (*line >= 'A' && *line <= 'Z') {
    d_string *text = init_sprintf_d_string("Unknown command \"%s\"\n", line);
    pup_exeption(KX_LEVEL_WARNING, get_buff_d_string(text));
    free_d_string(text);
  }
}

// Every report of a configuration that cannot make a query speller; true
// when it can.
bool complete(const special_config &c) {
  bool ok = true;
  if (c.n < 0) {
    speller_report("Invalid special speller %d\n", -1);
    return false;
  }
  for (const auto &[index, entry] : c.specials)
    if (index < 0 || index >= c.n) {
      speller_report("Invalid special speller %d\n", static_cast<int32_t>(index));
      ok = false;
    }
  if (!c.has_multi) speller_report("No MULTI_SPELLER was specified\n"), ok = false;
  if (!c.has_tokenizer) speller_report("No TOKENIZER was specified\n"), ok = false;
  if (!c.has_case) speller_report("No CASE_SEMANTIC was specified\n"), ok = false;
  for (int64_t i = 0; i < c.n && ok; i++) {
    const auto found = c.specials.find(i);
    const int32_t index = static_cast<int32_t>(i);
    if (found == c.specials.end() || !found->second.has_speller) {
      speller_report("No speller was specified for SPECIAL_SPELLER_%d\n", index);
      ok = false;
    } else if (!found->second.has_first && !found->second.has_next) {
      speller_report("No FIRST and NEXT_WORDS_TRIGGER were specified for SPECIAL_SPELLER_%d\n",
                     index);
      ok = false;
    }
  }
  return ok && !c.context_failed;
}

}  // namespace

query_speller *load_from_config_file_query_speller(const char *path) {
  FILE *stream = path ? std::fopen(path, "r") : nullptr;
  if (stream == nullptr) {
    speller_report("%s: cannot open file\n", path ? path : "");
    return nullptr;
  }
  special_config c;
  d_string *buffer = init_d_string(256);
  while (d_string_fgets(buffer, stream)) read_special_line(c, get_buff_d_string(buffer));
  free_d_string(buffer);
  std::fclose(stream);
  if (!complete(c)) {
    if (c.context) rm_query_speller_context(c.context, c.context->owner_tag);
    return nullptr;
  }
  query_speller *qs = init_query_speller();
  qs->default_context = c.context;
  qs->max_words_trigger = c.max_words_trigger;
  const uint32_t n = static_cast<uint32_t>(c.n);
  if (n > 0) {
    qs->special_spellers = static_cast<thread_speller **>(kx_alloc0(sizeof(thread_speller *) * n));
    qs->max_query_words = static_cast<uint32_t *>(kx_alloc0(sizeof(uint32_t) * n));
    qs->first_words_trigger = static_cast<FSOBJECT **>(kx_alloc0(sizeof(FSOBJECT *) * n));
    qs->next_words_trigger = static_cast<FSOBJECT **>(kx_alloc0(sizeof(FSOBJECT *) * n));
  }
  // One part that cannot be loaded fails the whole configuration: a query
  // speller missing a special speller or its triggers would spell
  // otherwise than configured.
  bool ok = true;
  for (uint32_t i = 0; i < n && ok; i++) {
    const special_entry &e = c.specials[i];
    qs->nb_special_spellers = i + 1;
    qs->max_query_words[i] = e.max_query_words;
    thread_speller *ts = load_thread_speller(e.speller.c_str(), 0);
    qs->special_spellers[i] = ts;
    if (e.has_first) qs->first_words_trigger[i] = load_fsobject(e.first.c_str());
    if (e.has_next) qs->next_words_trigger[i] = load_fsobject(e.next.c_str());
    ok = ts != nullptr && (!e.has_first || qs->first_words_trigger[i] != nullptr) &&
         (!e.has_next || qs->next_words_trigger[i] != nullptr);
  }
  if (ok) ok = (qs->multi = load_multi_speller(c.multi.c_str(), 0)) != nullptr;
  if (ok) ok = (qs->tokenizer = load_tokenizer_o(c.tokenizer.c_str())) != nullptr;
  if (ok) ok = (qs->case_sem = load_from_txt_file_case_semantic(c.case_semantic.c_str())) != nullptr;
  if (!ok) {
    rm_query_speller(qs, qs->owner_tag);
    return nullptr;
  }
  return qs;
}
