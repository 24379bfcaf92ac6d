#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/system.h"
#include "thesaurus/thesaurus/hf_text.h"
#include "thesaurus/thesaurus/index_pf.h"
#include "thesaurus/thesaurus/itext.h"
#include "thesaurus/thesaurus/th_io.h"
#include "thesaurus/thesaurus/thesaurus.h"
#include "tokenize/classifier.h"

namespace {

struct entry_line {
  std::string key, alternatives;
};

// The list's lines; false after the report.
bool read_list(const char *path, std::vector<entry_line> *lines) {
  FILE *in = fopen(path, "rb");
  if (in == nullptr) {
    th_io::report(std::string("I can't open ") + path + ".");
    return false;
  }
  d_string *line = init_d_string(256);
  uint32_t number = 0;
  bool ok = line != nullptr;
  while (ok && d_string_fgets(line, in)) {
    ++number;
    if (line->length == 0) continue;
    const std::string text(line->buffer, line->length);
    const size_t tab = text.find('\t');
    if (tab == std::string::npos || tab == 0) {
      th_io::report("Line " + std::to_string(number) + " of " + path + " has no tab.");
      ok = false;
      break;
    }
    lines->push_back({text.substr(0, tab), text.substr(tab + 1)});
  }
  free_d_string(line);
  fclose(in);
  return ok;
}

// A temporary file holding the text, removed with the record.
struct temp_text {
  d_string *path = init_d_string(64);
  bool write(const std::string &text) {
    FILE *out = nullptr;
    if (path == nullptr || kx_tempfile(path, &out, nullptr) != 0) return false;
    const bool ok = fwrite(text.data(), 1, text.size(), out) == text.size();
    return fclose(out) == 0 && ok;
  }
  ~temp_text() {
    if (path != nullptr && path->length > 0) unlink(path->buffer);
    free_d_string(path);
  }
};

}  // namespace

thesaurus *thesaurus_from_list(const char *path) {
  std::vector<entry_line> lines;
  if (!read_list(path, &lines)) return nullptr;
  std::string text;
  std::vector<uint64_t> offsets;
  size_t longest = 0;
  for (const entry_line &l : lines) {
    offsets.push_back(text.size());
    const std::string line = l.key + "\t" + l.alternatives + "\n";
    longest = std::max(longest, line.size());
    text += line;
  }
  if (longest >= INT32_MAX) return nullptr;
  std::vector<uint32_t> positions(offsets.size());
  hf_text *coded = build_hf_text(reinterpret_cast<const unsigned char *>(text.data()),
                                 text.size(), offsets.data(),
                                 static_cast<uint32_t>(offsets.size()), positions.data());
  if (coded == nullptr) return nullptr;
  std::string word_list;
  for (size_t i = 0; i < lines.size(); ++i)
    word_list += lines[i].key + "\t" + std::to_string(positions[i]) + "\n";
  temp_text keys;
  index_pf *index = nullptr;
  if (keys.write(word_list)) {
    index = file_multiple_to_index_pf(keys.path->buffer, '\t');
  } else {
    th_io::report(std::string("I can't open the working file ") +
                  (keys.path != nullptr && keys.path->length > 0 ? keys.path->buffer
                                                                  : "tmp.index_pf") +
                  ".");
  }
  if (index == nullptr) {
    rm_hf_text(coded);
    return nullptr;
  }
  // Keys are looked up in the direct-access form of their automaton.
  direct_fso_in_index_pf(index);
  text_o *text_object = hf_text_to_text_o(coded);
  index_o *index_object = index_pf_to_index_o(index);
  itext_o *store = text_object != nullptr && index_object != nullptr
                       ? text_o_and_index_o_to_itext_o(text_object, index_object)
                       : nullptr;
  // The store holds what it needs; our own references go.
  if (text_object != nullptr) text_object->rmO(text_object);
  if (index_object != nullptr) index_object->rmO(index_object);
  rm_hf_text(coded);
  rm_index_pf(index);
  if (store == nullptr) return nullptr;
  thesaurus *t = build_thesaurus(store, 0, '\t', 0, '\n', static_cast<int32_t>(longest + 1),
                                 nullptr);
  store->rmO(store);
  return t;
}

thesaurus *classifier_thesaurus_from_list(const char *path) {
  std::vector<entry_line> lines;
  if (!read_list(path, &lines)) return nullptr;
  // A key given twice answers from its first line, as the store does.
  std::string entries;
  std::set<std::string> keys;
  for (const entry_line &l : lines)
    if (keys.insert(l.key).second) entries += l.key + "," + l.alternatives + "\n";
  temp_text source;
  if (!source.write(entries)) {
    th_io::report(std::string("I can't open the working file ") +
                  (source.path != nullptr && source.path->length > 0 ? source.path->buffer
                                                                      : "tmp.thesaurus") +
                  ".");
    return nullptr;
  }
  classifier *cl = build_classifier_with_strings(source.path->buffer, 0, ',', 0);
  if (cl == nullptr) return nullptr;
  thesaurus *t = init_thesaurus();
  if (t == nullptr) {
    rm_classifier(cl, 0);
    return nullptr;
  }
  t->cl = cl;
  return t;
}
