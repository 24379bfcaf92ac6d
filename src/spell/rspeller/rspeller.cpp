#include "spell/rspeller/rspeller.h"

#include <cstring>
#include <string>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/dt_engine.h"
#include "foundation/global_options.h"
#include "foundation/hash_string.h"
#include "foundation/heaps_keyed.h"
#include "foundation/hooks.h"
#include "foundation/tables.h"
#include "foundation/two_dim_tables.h"
#include "fst/fsobject.h"
#include "grammar/fso_set/string_fso.h"
#include "spell/query_speller/query_speller_image.h"
#include "spell/speller/speller.h"
#include "spell/speller/speller_report.h"
#include "spell/speller/speller_user.h"
#include "spell/speller/thread_speller.h"
#include "spell/speller_tokenizer/speller_tokenizer.h"
#include "tokenize/classifier.h"
#include "tokenize/huf_hash_string.h"
#include "tokenize/ltk_engine.h"

namespace {

constexpr int32_t ABSENT = 100000000;

rspeller_image_hook g_image_hook = get_mmap_rspeller;

void release_classifier(classifier *&cl) {
  if (cl != nullptr) rm_classifier(cl, cl->owner_tag);
  cl = nullptr;
}

}  // namespace

rspeller_image_hook set_rspeller_image_hook(rspeller_image_hook hook) {
  rspeller_image_hook previous = g_image_hook;
  g_image_hook = hook;
  return previous;
}

rspeller *init_rspeller() {
  auto *rs = static_cast<rspeller *>(kx_alloc0(sizeof(rspeller)));
  rs->encoding = 3;
  return rs;
}

void rm_rspeller(rspeller *rs, int32_t owner) {
  if (rs == nullptr) return;
  if (rs->owner_tag != owner && rs->owner_tag != -1) return;
  if (rs->ref_count > 1) {
    rs->ref_count--;
    return;
  }
  // An image's speller and its parts belong to the image; one mapped from
  // its own file (its loader set the mapping words) is given back with
  // what its line added to it.
  if (rs->owner_tag == -1) {
    if (rs->image_address != 0) free_mmap_rspeller(rs);
    return;
  }
  if (rs->speller) rm_thread_speller(rs->speller, rs->speller->owner_tag);
  for (classifier **cl : {&rs->variations, &rs->reserved1, &rs->simple_freq, &rs->user_simple_freq,
                          &rs->compound_freq, &rs->user_compound_freq, &rs->reserved2,
                          &rs->comp_predefined, &rs->blacklisted_sugg})
    release_classifier(*cl);
  kx_free(rs);
}

rspeller_context *init_rspeller_context() {
  return static_cast<rspeller_context *>(kx_alloc0(sizeof(rspeller_context)));
}

void rm_rspeller_context(rspeller_context *c, int32_t owner) {
  if (c == nullptr || c->owner_tag != owner) return;
  if (c->ref_count > 1) {
    c->ref_count--;
    return;
  }
  kx_free(c);
}

void clear_rspeller_context(rspeller_context *c) {
  c->simple_spelling = 0;
  c->enable_merges = 0;
  c->correct_to_phrase = 0;
}

rspeller_engine *init_rspeller_engine() {
  auto *e = static_cast<rspeller_engine *>(kx_alloc0(sizeof(rspeller_engine)));
  e->heap = init_max_long_info_heap(100);
  e->scratch = init_dt_engine();
  e->sentences = init_sent_info_engine();
  e->ts_engine = init_thread_speller_engine();
  e->costs = init_df_tab(100);
  e->context_words = init_d2_strings(100);
  e->cl_engine = init_classifier_engine();
  e->string_automaton = string_fso_to_fsobject(init_string_fso());
  return e;
}

void rm_rspeller_engine(rspeller_engine *e, int32_t owner) {
  if (e == nullptr || e->owner_tag != owner) return;
  if (e->ref_count > 1) {
    e->ref_count--;
    return;
  }
  rm_long_info_heap(e->heap, e->heap ? e->heap->owner : 0);
  rm_dt_engine(e->scratch, 0);
  rm_sent_info_engine(e->sentences, 0);
  if (e->ts_engine) rm_thread_speller_engine(e->ts_engine, e->ts_engine->owner_tag);
  free_df_tab(e->costs);
  free_d2_strings(e->context_words);
  rm_classifier_engine(e->cl_engine, e->cl_engine ? e->cl_engine->owner_tag : 0);
  if (e->string_automaton) rm_fsobject(e->string_automaton);
  kx_free(e);
}

tokenizer_o *get_tkzo_rspeller(const rspeller *rs) {
  if (rs == nullptr || rs->speller == nullptr || rs->speller->speller == nullptr) return nullptr;
  return rs->speller->speller->tokenizer;
}

// ---------------------------------------------------------------------------
// Block

namespace {

// Missing classifiers are written empty so that the block keeps its shape.
void write_classifier_or_empty(FILE *stream, const classifier *cl) {
  if (cl != nullptr) {
    write_classifier(stream, cl);
    return;
  }
  classifier *empty = init_classifier();
  write_classifier(stream, empty);
  rm_classifier(empty, empty->owner_tag);
}

}  // namespace

int32_t write_rspeller(FILE *stream, const rspeller *rs) {
  const speller *sp = rs->speller ? rs->speller->speller : nullptr;
  if (sp == nullptr) {
    speller_report("A ranked speller without speller cannot be written.");
    return 0;
  }
  const bool old = kx_write_older_than(RSPELLER_ENCODING_DATE);
  const bool blacklist = rs->has_blacklist && rs->blacklisted_sugg != nullptr;
  kx_write_int32_t(stream, RSPELLER_TYPE);
  kx_write_int32_t(stream, old ? (blacklist ? 2 : 1) : 3);
  if (!old) kx_write_int32_t(stream, rs->encoding);
  if (!write_speller(stream, sp)) return 0;
  write_classifier_or_empty(stream, rs->variations);
  write_classifier_or_empty(stream, rs->simple_freq);
  write_classifier_or_empty(stream, rs->compound_freq);
  kx_write_int32_t(stream, rs->restrict_whitespace);
  if (old) {
    if (blacklist) write_classifier(stream, rs->blacklisted_sugg);
  } else if (blacklist) {
    kx_write_int32_t(stream, 1);
    write_classifier(stream, rs->blacklisted_sugg);
  } else {
    kx_write_int32_t(stream, ABSENT);
  }
  return std::ferror(stream) ? 0 : 1;
}

rspeller *read_rspeller(FILE *stream) {
  int32_t type = 0, version = 0;
  if (!speller_get_i32(stream, &type) || type != RSPELLER_TYPE) {
    speller_report("Incorrect file type (%u)\n", static_cast<uint32_t>(type));
    return nullptr;
  }
  if (!speller_get_i32(stream, &version) || version < 1 || version > 3) {
    speller_report("Unknown format version (%u)\n", static_cast<uint32_t>(version));
    return nullptr;
  }
  rspeller *rs = init_rspeller();
  auto fail = [&](bool report) -> rspeller * {
    if (report) speller_report("Bad ranked speller in file.");
    rm_rspeller(rs, rs->owner_tag);
    return nullptr;
  };
  if (version == 3 && !speller_get_i32(stream, &rs->encoding)) return fail(true);
  speller *sp = read_speller(stream);
  if (sp == nullptr) return fail(false);
  rs->speller = init_thread_speller(sp, nullptr);
  if (rs->speller == nullptr) {
    rm_speller(sp, sp->owner_tag);
    return fail(true);
  }
  for (classifier **cl : {&rs->variations, &rs->simple_freq, &rs->compound_freq}) {
    *cl = read_classifier(stream);
    if (*cl == nullptr) return fail(false);
  }
  if (!speller_get_i32(stream, &rs->restrict_whitespace)) return fail(true);
  bool blacklist = version == 2;
  if (version == 3) {
    int32_t marker = 0;
    if (!speller_get_i32(stream, &marker) || (marker != 1 && marker != ABSENT)) return fail(true);
    blacklist = marker == 1;
  }
  if (blacklist) {
    rs->blacklisted_sugg = read_classifier(stream);
    if (rs->blacklisted_sugg == nullptr) return fail(false);
    rs->has_blacklist = 1;
  }
  return rs;
}

int32_t save_rspeller(const char *path, const rspeller *rs) {
  FILE *stream = path ? std::fopen(path, "wb") : nullptr;
  if (stream == nullptr) {
    speller_report("%s: cannot open file\n", path ? path : "");
    return 0;
  }
  write_file_type(stream, RSPELLER_FAMILY, RSPELLER_TYPE);
  const int32_t ok = write_rspeller(stream, rs);
  return std::fclose(stream) == 0 ? ok : 0;
}

rspeller *load_rspeller(const char *path) {
  FILE *stream = path ? std::fopen(path, "rb") : nullptr;
  if (stream == nullptr) {
    speller_report("%s: cannot open file\n", path ? path : "");
    return nullptr;
  }
  int32_t family = 0;
  const int32_t type = read_file_type(stream, &family);
  rspeller *rs = nullptr;
  if (type != RSPELLER_TYPE) {
    speller_report("%s: unknown file type (%u)\n", path, static_cast<uint32_t>(type));
  } else {
    rs = read_rspeller(stream);
  }
  std::fclose(stream);
  return rs;
}

// ---------------------------------------------------------------------------
// Configuration line

namespace {

struct line_items {
  std::string main, excluded, blacklist, user_dic, simple_freq, compound_freq, predefined,
      variations, comp_predefined, user_simple_freq, user_compound_freq;
  int32_t restrict_whitespace = 0;
};

bool starts(const char *text, const char *prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

std::string local_path(const std::string &value, const char *directory) {
  if (directory == nullptr || *directory == 0) return value;
  d_string *path = strdup_d_string(value.c_str());
  std::string dir(directory);
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  adjust_path_local(path, dir.c_str());
  std::string out(get_buff_d_string(path));
  free_d_string(path);
  return out;
}

// A ".cl" name is a built classifier; any other file is a text of
// "pattern,information" lines built here.
classifier *classifier_from(const std::string &path, int32_t multi_words) {
  if (name_ends_with(path.c_str(), ".cl")) return load_classifier(path.c_str());
  set_trace_build_classifier(0);
  return build_classifier_with_strings(path.c_str(), '/', ',', multi_words);
}

rspeller *main_dictionary(const std::string &path) {
  if (name_ends_with(path.c_str(), ".srs")) {
    if (g_image_hook != nullptr) {
      rspeller *rs = g_image_hook(path.c_str());
      // The count stored in the image is the writer's: a fresh mapping has
      // no holder yet.
      if (rs != nullptr && rs->owner_tag == -1) rs->ref_count = 0;
      return rs;
    }
    speller_report("%s: cannot open file\n", path.c_str());
    return nullptr;
  }
  if (name_ends_with(path.c_str(), ".rs")) return load_rspeller(path.c_str());
  thread_speller *ts = load_thread_speller(path.c_str(), 0);
  if (ts == nullptr) return nullptr;
  rspeller *rs = init_rspeller();
  rs->speller = ts;
  return rs;
}

void install(classifier *&slot, classifier *cl) {
  if (cl == nullptr) return;
  release_classifier(slot);
  slot = cl;
}

}  // namespace

rspeller *load_from_line_rspeller(const char *line, const char *directory) {
  if (line == nullptr) return nullptr;
  const char *p = line;
  while (*p == ' ' || *p == '\t') p++;
  while (*p && *p != '\t' && *p != ' ' && *p != ':') p++;
  while (*p == ' ' || *p == '\t') p++;
  if (*p != ':') {
    d_string *text = init_sprintf_d_string("Ignoring invalid line in config file. %s", line);
    pup_exeption(KX_LEVEL_WARNING, get_buff_d_string(text));
    free_d_string(text);
    return nullptr;
  }
  p++;
  line_items items;
  bool hyphens = false;
  while (*p) {
    while (*p == ' ' || *p == '\t') p++;
    if (starts(p, "RESTRICT_WHITESPACE_TO_COMPOUND=")) {
      // One character is the value; what follows it starts the next item.
      const char *digit = p + std::strlen("RESTRICT_WHITESPACE_TO_COMPOUND=");
      items.restrict_whitespace = *digit == '1' ? 1 : 0;
      p = *digit ? digit + 1 : digit;
      if (*p == ',') p++;
      continue;
    }
    const char *end = std::strchr(p, ',');
    if (end == nullptr) end = p + std::strlen(p);
    const std::string item(p, end);
    p = *end ? end + 1 : end;
    auto value = [&](const char *prefix) {
      return local_path(item.substr(std::strlen(prefix)), directory);
    };
    if (starts(item.c_str(), "EXCLUDED_WORDS=")) items.excluded = value("EXCLUDED_WORDS=");
    else if (starts(item.c_str(), "BLACKLISTED_SUGG=")) items.blacklist = value("BLACKLISTED_SUGG=");
    else if (starts(item.c_str(), "USER_DIC=")) items.user_dic = value("USER_DIC=");
    else if (starts(item.c_str(), "SIMPLE_FREQ=")) items.simple_freq = value("SIMPLE_FREQ=");
    else if (starts(item.c_str(), "COMPOUND_FREQ=")) items.compound_freq = value("COMPOUND_FREQ=");
    else if (starts(item.c_str(), "PREDEFINED=")) items.predefined = value("PREDEFINED=");
    else if (starts(item.c_str(), "VARIATIONS=")) items.variations = value("VARIATIONS=");
    else if (starts(item.c_str(), "USER_VARIATIONS=") || starts(item.c_str(), "USER_PHRASES=")) {
      // Accepted for the thread speller lines' sake; nothing to do here.
    } else if (starts(item.c_str(), "COMP_PREDEFINED=")) {
      items.comp_predefined = value("COMP_PREDEFINED=");
    } else if (starts(item.c_str(), "USER_SIMPLE_FREQ=")) {
      items.user_simple_freq = value("USER_SIMPLE_FREQ=");
    } else if (starts(item.c_str(), "USER_COMPOUND_FREQ=")) {
      items.user_compound_freq = value("USER_COMPOUND_FREQ=");
    } else if (starts(item.c_str(), "HYPHENATED_WORDS")) {
      hyphens = true;
    } else if (!item.empty()) {
      items.main = local_path(item, directory);
    }
  }
  if (hyphens) set_keep_hyphens();
  if (items.main.empty()) return nullptr;
  rspeller *rs = main_dictionary(items.main);
  if (rs == nullptr) return nullptr;
  thread_speller *ts = rs->speller;
  if (!items.excluded.empty() && ts != nullptr) {
    hash_string *words = build_membership_from_file_hash_string(items.excluded.c_str());
    if (words != nullptr) {
      if (ts->accepted_words) free_hash_string(ts->accepted_words);
      ts->accepted_words = words;
    }
  }
  if (!items.blacklist.empty()) {
    classifier *cl = load_classifier(items.blacklist.c_str());
    if (cl != nullptr) {
      install(rs->blacklisted_sugg, cl);
      rs->has_blacklist = 1;
    }
  }
  if (!items.simple_freq.empty()) install(rs->simple_freq, load_classifier(items.simple_freq.c_str()));
  if (!items.user_simple_freq.empty())
    install(rs->user_simple_freq, classifier_from(items.user_simple_freq, 0));
  if (!items.compound_freq.empty())
    install(rs->compound_freq, load_classifier(items.compound_freq.c_str()));
  if (!items.user_compound_freq.empty())
    install(rs->user_compound_freq, classifier_from(items.user_compound_freq, 0));
  rs->restrict_whitespace = items.restrict_whitespace;
  if (!items.user_dic.empty() && ts != nullptr && ts->speller != nullptr) {
    FILE *stream = std::fopen(items.user_dic.c_str(), "r");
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
  auto fail = [&]() -> rspeller * {
    rm_rspeller(rs, rs->owner_tag);
    return nullptr;
  };
  if (!items.variations.empty()) {
    classifier *cl = load_classifier(items.variations.c_str());
    if (cl == nullptr) return fail();
    install(rs->variations, cl);
  }
  if (!items.predefined.empty() && ts != nullptr) {
    classifier *cl = classifier_from(items.predefined, 0);
    if (cl == nullptr) return fail();
    if (ts->predefined) rm_classifier(ts->predefined, ts->predefined->owner_tag);
    ts->predefined = cl;
  }
  if (!items.comp_predefined.empty()) {
    classifier *cl = classifier_from(items.comp_predefined, 1);
    if (cl == nullptr) return fail();
    install(rs->comp_predefined, cl);
  }
  return rs;
}

rspeller *load_config_rspeller(const char *path) {
  FILE *stream = path ? std::fopen(path, "r") : nullptr;
  if (stream == nullptr) {
    speller_report("%s: cannot open file\n", path ? path : "");
    return nullptr;
  }
  d_string *line = init_d_string(256);
  const int got = d_string_fgets(line, stream);
  std::fclose(stream);
  rspeller *rs = nullptr;
  if (got) {
    d_string *directory = init_d_string(64);
    if (std::strchr(path, '/') || std::strchr(path, '\\')) get_path_from_file(directory, path);
    rs = load_from_line_rspeller(get_buff_d_string(line),
                                 last_c_d_string(directory) ? get_buff_d_string(directory) : nullptr);
    free_d_string(directory);
  }
  free_d_string(line);
  return rs;
}
