// The multi-language speller's text configuration: a language identifier,
// a tokenizer and one thread speller per language line, with its options.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "encodings/lingp_language.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "morphology/lid.h"
#include "spell/speller/multi_speller.h"
#include "spell/speller/speller.h"
#include "spell/speller/speller_user.h"
#include "spell/speller/thread_speller.h"
#include "tokenize/tokenizer_o.h"

namespace {

void report(const std::string &text) { pup_exeption(0, text.c_str()); }

// A name without '/' or '\\' lies in the configuration's folder, joined
// with the configuration's own separator.
std::string resolve(const std::string &name, const std::string &config) {
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return name;
  const size_t at = config.find_last_of("/\\");
  if (at == std::string::npos) return name;
  return config.substr(0, at + 1) + name;
}

bool read_line(FILE *in, std::string *line) {
  line->clear();
  int c = 0;
  bool any = false;
  while ((c = fgetc(in)) != EOF) {
    any = true;
    if (c == '\n') break;
    line->push_back(static_cast<char>(c));
  }
  while (!line->empty() && (line->back() == '\r' || line->back() == '\n')) line->pop_back();
  return any;
}

bool starts_with(const std::string &text, const char *prefix) {
  return text.compare(0, strlen(prefix), prefix) == 0;
}

struct language_line {
  std::string speller;
  std::string excluded;    // "EXCLUDED_WORDS="
  std::string user;        // "USER_DICTIONARY="
  std::string second;      // "DATA2="
};

// The value: the speller file, then options each after a ','. An option
// that is none of the three is skipped.
language_line parse_value(const std::string &value, const std::string &config) {
  language_line l;
  size_t from = 0;
  bool first = true;
  while (from <= value.size()) {
    size_t comma = value.find(',', from);
    if (comma == std::string::npos) comma = value.size();
    const std::string item = value.substr(from, comma - from);
    from = comma + 1;
    if (first) {
      l.speller = resolve(item, config);
      first = false;
    } else if (starts_with(item, "EXCLUDED_WORDS=")) {
      l.excluded = resolve(item.substr(15), config);
    } else if (starts_with(item, "USER_DICTIONARY=")) {
      l.user = resolve(item.substr(16), config);
    } else if (starts_with(item, "DATA2=")) {
      l.second = resolve(item.substr(6), config);
    }
  }
  return l;
}

// The second file completes the first: a speller takes the other's
// compound speller, or a compound speller the other's speller.
// A second file mapped as an image has given a part that lies in its
// mapping: it stays mapped until the process ends, as the part's holder
// may.
void complete_with(thread_speller *first, thread_speller *second) {
  bool moved = false;
  if (first->speller != nullptr && second->cspeller != nullptr) {
    std::swap(first->cspeller, second->cspeller);
    moved = true;
  } else if (first->cspeller != nullptr && second->speller != nullptr) {
    std::swap(first->speller, second->speller);
    moved = true;
  }
  if (moved && second->owner_tag == 0xFFFFFFFFu) return;
  rm_thread_speller(second, second->owner_tag);
}

bool add_accepted(thread_speller *ts, const std::string &path) {
  if (ts->accepted_words == nullptr) {
    ts->accepted_words = build_membership_from_file_hash_string(path.c_str());
    return ts->accepted_words != nullptr;
  }
  FILE *probe = fopen(path.c_str(), "rb");
  if (probe == nullptr) return false;
  fclose(probe);
  add_from_file_hash_string(ts->accepted_words, path.c_str());
  return true;
}

// The thread speller of one language line; null (reported) when a file
// fails.
thread_speller *load_language(const language_line &l) {
  thread_speller *ts = load_thread_speller(l.speller.c_str(), 0);
  if (ts == nullptr) return nullptr;
  if (!l.second.empty()) {
    thread_speller *second = load_thread_speller(l.second.c_str(), 0);
    if (second == nullptr) {
      rm_thread_speller(ts, ts->owner_tag);
      return nullptr;
    }
    complete_with(ts, second);
  }
  if (!l.excluded.empty() && !add_accepted(ts, l.excluded)) {
    report("Unable to open " + l.excluded + ".");
    rm_thread_speller(ts, ts->owner_tag);
    return nullptr;
  }
  if (!l.user.empty() && ts->speller != nullptr) {
    FILE *in = fopen(l.user.c_str(), "rb");
    if (in == nullptr) {
      report("Unable to open " + l.user + ".");
      rm_thread_speller(ts, ts->owner_tag);
      return nullptr;
    }
    const uint32_t index = load_user_dic_speller(ts->speller, in);
    fclose(in);
    hardwire_activate_user_dic_speller(ts->speller, index);
    // The dictionary's words are correct whatever the speller says.
    add_accepted(ts, l.user);
  }
  return ts;
}

}  // namespace

multi_speller *load_config_file_multi_speller(const char *path) {
  FILE *in = fopen(path, "rb");
  if (in == nullptr) {
    report(std::string("Cannot open ") + path + ".");
    return nullptr;
  }
  const std::string config = path;
  language_id *lid = nullptr;
  tokenizer_o *tk = nullptr;
  // As many language lines as the file holds.
  std::vector<thread_speller *> spellers;
  std::vector<int32_t> ids;
  bool failed = false;
  std::string line;
  uint32_t number = 0;
  while (read_line(in, &line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    const std::string value = line.substr(colon + 1);
    if (key == "LANGUAGEID") {
      language_id *loaded = load_language_id(resolve(value, config).c_str());
      if (loaded == nullptr) {
        failed = true;
        continue;
      }
      rm_language_id(lid, 0);
      lid = loaded;
    } else if (key == "TOKENIZER") {
      tokenizer_o *loaded = load_tokenizer_o(resolve(value, config).c_str());
      if (loaded == nullptr) {
        failed = true;
        continue;
      }
      if (tk != nullptr) rm_tokenizer_o(tk, tk->owner);
      tk = loaded;
    } else {
      const int32_t id = language_str_to_id(key.c_str());
      if (id <= 0 || id >= LANGUAGE_ID_LIMIT) {
        report("Unknown language " + key + " in line " + std::to_string(number) + " of " +
               config + ".");
        failed = true;
        continue;
      }
      thread_speller *ts = load_language(parse_value(value, config));
      if (ts == nullptr) {
        failed = true;
        continue;
      }
      spellers.push_back(ts);
      ids.push_back(id);
    }
  }
  fclose(in);
  multi_speller *ms = nullptr;
  if (!failed) {
    const std::vector<thread_speller *> none(spellers.size(), nullptr);
    ms = build_multi_speller(static_cast<uint32_t>(spellers.size()), lid, spellers.data(),
                             none.data(), ids.data(), tk);
  }
  // The record took its own references; the loaders' go now.
  for (thread_speller *ts : spellers) rm_thread_speller(ts, ts->owner_tag);
  rm_language_id(lid, 0);
  if (tk != nullptr) rm_tokenizer_o(tk, tk->owner);
  if (ms != nullptr) acquire_thread_multi_speller(ms, 1, 1);
  return ms;
}
