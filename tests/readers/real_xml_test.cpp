// The XML reader on the XML files Debian ships (xkb-data's keyboard rules,
// iso-codes' code lists) and on a catalogue of our own whose internal subset
// declares entities, against libxml2's xmllint (which files parse) and
// Python's pyexpat (the text of every element), on both parse routes, with
// half-length copies that must fail everywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "foundation/tables.h"
#include "readers_support.h"
#include "support/recording_hook.h"
#include "support/scratch_dir.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/token.h"
#include "tokenize/tokenizer_o.h"

using readers_test::output_of;
using readers_test::read_file;
using readers_test::suite_engine;
using readers_test::text_of;

namespace {

namespace fs = std::filesystem;

struct corpus_dir {
  const char *dir;
  const char *package;
};

const corpus_dir kCorpora[] = {{"/usr/share/X11/xkb/rules", "xkb-data"},
                               {"/usr/share/xml/iso-codes", "iso-codes"}};

// The corpus files, or a reason to skip.
std::vector<std::string> corpus(std::string *missing) {
  std::vector<std::string> files;
  for (const corpus_dir &c : kCorpora) {
    if (!fs::is_directory(c.dir)) {
      *missing += std::string(" ") + c.package;
      continue;
    }
    for (const auto &e : fs::directory_iterator(c.dir))
      if (e.path().extension() == ".xml") files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  files.push_back(READERS_TEST_DIR "/internal_subset.xml");
  if (access("/usr/bin/xmllint", X_OK) != 0) *missing += " libxml2-utils";
  if (access("/usr/bin/python3", X_OK) != 0) *missing += " python3";
  return files;
}

#define SKIP_WITHOUT_CORPUS(files)                                                      \
  std::string missing;                                                                  \
  const std::vector<std::string> files = corpus(&missing);                              \
  if (!missing.empty()) GTEST_SKIP() << "needs the Debian packages:" << missing;        \
  ASSERT_FALSE(files.empty())

bool xmllint_accepts(const std::string &path) {
  int status = -1;
  output_of("/usr/bin/xmllint --noout --nonet '" + path + "' 2>/dev/null", &status);
  return status == 0;
}

// pyexpat's element text: name -> text; false when pyexpat refuses the file.
bool expat_texts(const std::string &path, std::map<std::string, std::string> *texts) {
  const std::string out = output_of("/usr/bin/python3 '" READERS_TEST_DIR
                                    "/expat_element_text.py' '" + path + "'");
  if (out.rfind("ok\n", 0) != 0) return false;
  size_t at = 3;
  while (at < out.size()) {
    const size_t line = out.find('\n', at);
    if (line == std::string::npos) return false;
    size_t name_length = 0, text_length = 0;
    if (sscanf(out.c_str() + at, "%zu %zu", &name_length, &text_length) != 2) return false;
    at = line + 1;
    (*texts)[out.substr(at, name_length)] = out.substr(at + name_length, text_length);
    at += name_length + text_length;
  }
  return true;
}

// The file cut to half its length, in the scratch folder.
std::string half_copy(const fs::path &dir, const std::string &path) {
  const std::string text = read_file(path);
  const std::string copy = (dir / ("half_" + fs::path(path).filename().string())).string();
  FILE *f = fopen(copy.c_str(), "wb");
  fwrite(text.data(), 1, text.size() / 2, f);
  fclose(f);
  return copy;
}

using parse_route = int32_t (*)(doc_xml *, const char *, const options_xml *);
const parse_route kRoutes[] = {parse_with_options_xml, parse_with_options_xml_libxml};

TEST(RealXml, ParsesExactlyWhereXmllintDoes) {
  SKIP_WITHOUT_CORPUS(files);
  RecordingHooks hooks;  // the refusals' warnings
  const fs::path dir = quv_test::scratch_dir("readers_real_");
  nxml_doc *doc = init_nxml_doc();
  doc_xml *tree = init_doc_xml();
  options_xml *o = init_options_xml();
  set_require_header_options_xml(o, 0);
  int accepted = 0;
  for (const std::string &file : files) {
    for (const std::string &path : {file, half_copy(dir, file)}) {
      const bool expected = xmllint_accepts(path);
      accepted += expected ? 1 : 0;
      const std::string text = read_file(path);
      EXPECT_EQ(parse_doc_nxml(doc, text.c_str(), suite_engine()) != 0, expected) << path;
      for (parse_route parse : kRoutes)
        EXPECT_EQ(parse(tree, text.c_str(), o) != 0, expected) << path;
      std::map<std::string, std::string> unused;
      EXPECT_EQ(expat_texts(path, &unused), expected) << path;
    }
  }
  EXPECT_GT(accepted, 0);
  free_options_xml(o);
  free_doc_xml(tree);
  rm_nxml_doc(doc, 0);
  fs::remove_all(dir);
}

TEST(RealXml, ElementTextEqualsPyexpatOnBothRoutes) {
  SKIP_WITHOUT_CORPUS(files);
  RecordingHooks hooks;
  doc_xml *tree = init_doc_xml();
  d_string *out = init_d_string(1024);
  int compared = 0;
  for (const std::string &path : files) {
    std::map<std::string, std::string> expected;
    if (!expat_texts(path, &expected)) continue;
    const std::string text = read_file(path);
    for (parse_route parse : kRoutes) {
      ASSERT_EQ(parse(tree, text.c_str(), nullptr), 1) << path;
      for (const auto &[name, data] : expected) {
        get_element_data_doc_xml(out, tree, name.c_str());
        EXPECT_TRUE(text_of(out) == data) << path << " element " << name;
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 0);
  free_d_string(out);
  free_doc_xml(tree);
}

TEST(RealXml, WordSpansLieInsideTheSourceAndCoverTheirWords) {
  SKIP_WITHOUT_CORPUS(files);
  RecordingHooks hooks;
  nxml_doc *doc = init_nxml_doc();
  d_string *out = init_d_string(1024);
  dl_tab *spans = init_dl_tab(1024);
  dl_tab *map = init_dl_tab(1024);
  tokenizer_o *tk = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
  token *t = getToken_tokenizer_o(tk);
  int64_t checked = 0;
  for (const std::string &path : files) {
    const std::string text = read_file(path);
    if (parse_doc_nxml(doc, text.c_str(), suite_engine()) == 0) continue;
    std::vector<std::string> names;
    for (int32_t i = 0; i < doc->nb_nodes; ++i)
      if (doc->nodes[i].kind == NXML_ELEMENT) names.emplace_back(name_nxml_node(doc, i));
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (const std::string &name : names) {
      int32_t words = 0, bytes = 0;
      if (get_field_data_with_char_pos_and_separator_nxml(out, doc, name.c_str(), nullptr, nullptr,
                                                          &words, spans, &bytes, map, tk, nullptr,
                                                          0, "|") == 0)
        continue;
      ASSERT_EQ(bytes, static_cast<int32_t>(out->length));
      int32_t w = 0;
      for (token *k = first_token_tokenizer_o(tk, t, out->buffer); k != nullptr;
           k = next_token_tokenizer_o(tk, t, out->buffer), ++w) {
        ASSERT_LT(w, words);
        const int32_t first = spans->cells[2 * w], last = spans->cells[2 * w + 1];
        ASSERT_TRUE(0 <= first && first <= last && last < static_cast<int32_t>(text.size()))
            << path << " " << name << " word " << w;
        const std::string source = text.substr(static_cast<size_t>(first),
                                               static_cast<size_t>(last - first + 1));
        if (source.find('&') == std::string::npos) {
          EXPECT_EQ(source, std::string(out->buffer + k->start,
                                        static_cast<size_t>(k->end - k->start + 1)))
              << path << " " << name;
        }
        ++checked;
      }
      EXPECT_EQ(w, words);
    }
  }
  EXPECT_GT(checked, 0);
  rmToken_tokenizer_o(tk, t, t->owner);
  rm_tokenizer_o(tk, tk->owner);
  free_dl_tab(map);
  free_dl_tab(spans);
  free_d_string(out);
  rm_nxml_doc(doc, 0);
}

}  // namespace
