#include "categories/tdir/tdir_tree.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "categories/linguistic/lgcat.h"
#include "categories/mcatobj/category_compiler.h"
#include "categories/mcatobj/mcatobj.h"
#include "categories/mcatobj/mcatobj_file.h"
#include "categories/tdir/tdir_text.h"
#include "foundation/d_string.h"
#include "foundation/hash_string.h"
#include "foundation/hooks.h"
#include "foundation/system.h"
#include "foundation/tables.h"

using namespace tdir_text;

bool tdir_text::read_line(FILE *file, std::string *line) {
  line->clear();
  int c;
  bool any = false;
  while ((c = std::getc(file)) != EOF) {
    any = true;
    if (c == '\n') break;
    line->push_back(static_cast<char>(c));
  }
  while (!line->empty() && (line->back() == '\r' || line->back() == '\n')) line->pop_back();
  return any;
}

namespace {

// Names stand between colons in numbered rule lines.
std::string escaped_name(const std::string &name) {
  std::string out;
  for (char c : name) {
    if (c == ':') out += "__KX_COLON__";
    else out += c;
  }
  return out;
}

// A multi-line element being read: its content and how many lines have
// continued it.
struct open_element {
  bool open = false;
  int lines = 0;
  d_string *text = nullptr;
};

// The element's content from `from` on the opening line, up to `close` or
// the line's end (then it goes on over the following lines).
void start_element(open_element *e, d_string *text, std::string_view line, size_t from,
                   std::string_view close) {
  e->text = text;
  e->lines = 0;
  const std::string content = up_to(line, from, close);
  memcat_d_string(text, content.data(), content.size());
  e->open = from >= line.size() || line.find(close, from) == std::string_view::npos;
}

// A following line: appended whole (after "\n" from the second on), or, when
// it holds the closing text, the characters before it after "\n".
void continue_element(open_element *e, std::string_view line, std::string_view close) {
  const size_t at = line.find(close);
  if (at != std::string_view::npos) {
    if (at > 0) {
      d_string_add_char(e->text, '\n');
      memcat_d_string(e->text, line.data(), at);
    }
    e->open = false;
    return;
  }
  if (e->lines++ > 0) d_string_add_char(e->text, '\n');
  memcat_d_string(e->text, line.data(), line.size());
}

void set_text(d_string *s, const std::string &text) { memcpy_d_string(s, text.data(), text.size()); }

void report_unwritable(const std::string &path) {
  PUP_THROW_EXCEPTION(0, init_sprintf_d_string("Unable to open %s for writing.\n", path.c_str()));
}

bool rule_keyword(const std::string &line) {
  for (const char *k : {"Category", "CATEGORY", "category", "Ratio", "RATIO", "ratio", "Endcategory",
                        "ENDCATEGORY", "endcategory"})
    if (begins(line, k)) return true;
  return false;
}

}  // namespace

tdir_cat *init_tdir_cat() {
  auto *t = static_cast<tdir_cat *>(kx_alloc0(sizeof(tdir_cat)));
  if (!t) return nullptr;
  t->ratio = 10;
  t->relevancy_bias = 1.0f;
  t->category_bias = 0.0f;
  t->name = init_d_string(100);
  t->rules_text = init_d_string(100);
  t->thesaurus_text = init_d_string(100);
  t->query_text = init_d_string(100);
  t->list = init_dl_tab(0);
  return t;
}

void rm_tdir_cat(tdir_cat *t) {
  if (!t) return;
  free_d_string(t->name);
  free_d_string(t->rules_text);
  free_d_string(t->thesaurus_text);
  free_d_string(t->query_text);
  free_dl_tab(t->list);
  kx_free(t);
}

tdir_tree *init_tdir_tree() {
  auto *t = static_cast<tdir_tree *>(kx_alloc0(sizeof(tdir_tree)));
  if (!t) return nullptr;
  t->topics = init_dp_tab(1000);
  t->topic_index = init_hash_string(1237, 0);
  t->paragraph_fpat = init_d_string(100);
  t->default_field = init_d_string(100);
  t->concepts_file = init_d_string(100);
  return t;
}

void rm_tdir_tree(tdir_tree *t) {
  if (!t) return;
  for (int32_t i = 0; i < t->topic_count; ++i)
    rm_tdir_cat(static_cast<tdir_cat *>(get_at_dp_tab(t->topics, static_cast<uint32_t>(i))));
  free_dp_tab(t->topics);
  free_hash_string(t->topic_index);
  free_d_string(t->paragraph_fpat);
  free_d_string(t->default_field);
  free_d_string(t->concepts_file);
  kx_free(t);
}

int32_t parse_xml_tdir_tree(tdir_tree *tree, const char *path) {
  FILE *f = std::fopen(path, "rb");
  if (!f) {
    PUP_THROW_EXCEPTION(0, init_sprintf_d_string("%s: cannot open file\n", path));
    return 0;
  }
  bool version2 = false;
  tdir_cat *topic = nullptr;
  open_element rules, thesaurus, query;
  std::string line, value;
  while (read_line(f, &line)) {
    if (line.empty()) continue;
    // Settings of the whole taxonomy.
    if (begins(line, "<VantreloDirectoryStructureV2>")) version2 = true;
    if (element(line, "<ParagraphFPAT>", "</ParagraphFPAT>", &value)) set_text(tree->paragraph_fpat, value);
    if (element(line, "<DefaultField>", "</DefaultField>", &value)) set_text(tree->default_field, value);
    if (element(line, "<DefaultCategoryBias>", "</DefaultCategoryBias>", &value))
      tree->default_category_bias = static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10));
    if (element(line, "<ConceptsFile>", "</ConceptsFile>", &value)) set_text(tree->concepts_file, value);
    if (begins(line, "<CaseSensitiveConcepts/>")) tree->case_sensitive_concepts = 1;
    if (begins(line, "<UseClassifier/>")) tree->use_classifier = 1;
    // Settings of the open topic; the ratio is read at a fixed column, so its
    // element begins the line.
    if (topic) {
      if (holds(line, "<Ratio p=\"") || holds(line, "<ratio p=\""))
        topic->ratio = static_cast<int32_t>(std::strtol(up_to(line, 10, "\"").c_str(), nullptr, 10));
      if (element(line, "<CategoryBias>", "</CategoryBias>", &value))
        topic->category_bias = static_cast<float>(kx_atof(value.c_str()));
      if (element(line, "<RelevancyBias>", "</RelevancyBias>", &value))
        topic->relevancy_bias = static_cast<float>(kx_atof(value.c_str()));
    }
    // Topics: opened by "<Topic", never nested.
    if (!topic) {
      if (!holds(line, "<Topic")) continue;
      topic = init_tdir_cat();
      rules = thesaurus = query = open_element{};
      if (!version2 && quoted_value(line, "r:id=", &value)) set_text(topic->name, escaped_name(value));
      continue;
    }
    if (version2 && element(line, "<StringID>", "</StringID>", &value)) {
      set_text(topic->name, escaped_name(value));
    } else if (holds(line, "</Topic>")) {
      const int32_t index = tree->topic_count++;
      set_at_dp_tab(tree->topics, static_cast<uint32_t>(index), topic);
      if (topic->name->length > 0) add_elt_hash_string(tree->topic_index, topic->name->buffer, static_cast<uint32_t>(index));
      topic = nullptr;
    } else if (holds(line, "<Rules")) {
      // Attributes may stand in the opening tag: the content follows its '>'.
      const size_t gt = line.size() > 6 ? line.find('>', 6) : std::string::npos;
      start_element(&rules, topic->rules_text, line, gt == std::string::npos ? line.size() : gt + 1,
                    "</Rules>");
    } else if (holds(line, "<Thesaurus>")) {
      start_element(&thesaurus, topic->thesaurus_text, line, 11, "</Thesaurus>");
    } else if (holds(line, "<Query>")) {
      start_element(&query, topic->query_text, line, 7, "</Query>");
    } else if (rules.open) {
      continue_element(&rules, line, "</Rules");
    } else if (thesaurus.open) {
      continue_element(&thesaurus, line, "</Thesaurus");
    } else if (query.open) {
      continue_element(&query, line, "</Query");
    }
  }
  rm_tdir_cat(topic);  // a topic never closed is not kept
  std::fclose(f);
  return 1;
}

void write_to_rule_file(const char *output_path, const char *input_path) {
  FILE *in = std::fopen(input_path, "r");
  FILE *out = in ? std::fopen(output_path, "w") : nullptr;
  if (!out) {
    if (in) std::fclose(in);
    return;
  }
  std::string line, name;
  bool open = false;
  int32_t index = 0;
  while (read_line(in, &line)) {
    if (begins(line, "Category:") || begins(line, "CATEGORY:") || begins(line, "category:")) {
      name = line.substr(9);
      open = true;
    } else if (rule_keyword(line)) {
      continue;
    } else if (open) {
      std::fprintf(out, "%d:%s:%s\n", index++, name.c_str(), line.c_str());
      open = false;
    }
  }
  std::fclose(in);
  std::fclose(out);
}

mcatobj *make_mcatobj_from_xml(const char *path, const char *package_path,
                               const char *context_path, const char *thesaurus_path,
                               const char *tokenizer_path, const char *case_semantic_path,
                               const char *case_mapping_path, const char *sentence_tokenizer_path,
                               int32_t, int32_t default_expansion,
                               mcat_concept_info *concept_info, concepts *concepts_obj) {
  tdir_tree *tree = init_tdir_tree();
  const std::string base(path ? path : "");
  const std::string source = base + ".tmpdir1", rules = base + ".tmpdir2", weights = rules + ".wt",
                    thesaurus = base + ".thsrs", query = base + ".query";
  if (!path || !parse_xml_tdir_tree(tree, path)) {
    rm_tdir_tree(tree);
    return nullptr;
  }
  FILE *files[4] = {};
  const std::string *names[4] = {&source, &thesaurus, &query, &weights};
  bool written = true;
  for (int i = 0; i < 4; ++i) {
    files[i] = std::fopen(names[i]->c_str(), "w");
    if (!files[i]) {
      report_unwritable(*names[i]);
      written = false;
    }
  }
  if (written) {
    std::fprintf(files[3], "%d\n", tree->default_category_bias);
    for (int32_t i = 0; i < tree->topic_count; ++i) {
      const auto *t = static_cast<const tdir_cat *>(get_at_dp_tab(tree->topics, static_cast<uint32_t>(i)));
      if (t->rules_text->length > 0) {
        std::fprintf(files[0], "CATEGORY:%s\nRatio:%d\n%s\nENDCATEGORY\n", t->name->buffer, t->ratio,
                     t->rules_text->buffer);
        std::fprintf(files[3], "%s:%f:%f\n", t->name->buffer, t->category_bias, t->relevancy_bias);
      }
      if (t->thesaurus_text->length > 0)
        std::fprintf(files[1], "%s:%s\n", t->name->buffer, t->thesaurus_text->buffer);
      if (t->query_text->length > 0) std::fprintf(files[2], "%s:%s\n", t->name->buffer, t->query_text->buffer);
    }
  }
  for (FILE *f : files)
    if (f) std::fclose(f);
  if (!written) {
    rm_tdir_tree(tree);
    return nullptr;
  }
  if (package_path && context_path && thesaurus_path)
    converts_linguistics_mcat(rules.c_str(), source.c_str(), package_path, context_path, thesaurus_path,
                              default_expansion);
  else
    write_to_rule_file(rules.c_str(), source.c_str());
  auto given = [](const d_string *s) { return s->length > 0 ? std::string(s->buffer) : std::string(); };
  const std::string concepts_file = given(tree->concepts_file), separators = given(tree->paragraph_fpat),
                    fields = given(tree->default_field);
  const int32_t pattern_sets = tree->use_classifier ? 0 : 1, concept_case = tree->case_sensitive_concepts;
  rm_tdir_tree(tree);
  auto or_none = [](const std::string &s) { return s.empty() ? nullptr : s.c_str(); };
  return build_from_config_mcatobj(rules.c_str(), tokenizer_path, sentence_tokenizer_path, case_semantic_path,
                                   or_none(concepts_file), nullptr, or_none(separators), or_none(fields),
                                   nullptr, 0, 2, pattern_sets, nullptr, nullptr, thesaurus.c_str(),
                                   query.c_str(), 1, case_mapping_path, concept_info, concepts_obj, nullptr,
                                   concept_case, nullptr, nullptr, nullptr, 0, nullptr);
}

void make_rule_from_xml(FILE *out, const char *path, const char *package_path,
                        const char *context_path, const char *thesaurus_path,
                        const char *tokenizer_path, const char *case_semantic_path,
                        const char *case_mapping_path, const char *sentence_tokenizer_path,
                        int32_t unused, int32_t default_expansion, mcat_concept_info *concept_info,
                        concepts *concepts_obj) {
  mcatobj *o = make_mcatobj_from_xml(path, package_path, context_path, thesaurus_path, tokenizer_path,
                                     case_semantic_path, case_mapping_path, sentence_tokenizer_path, unused,
                                     default_expansion, concept_info, concepts_obj);
  if (!o) return;
  save_mcatobj(out, o);
  rm_mcatobj(o, 0);
}
