#include "morphtool_build.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "foundation/at_val.h"
#include "foundation/hooks.h"
#include "morphology/hntagger.h"
#include "morphology/hntagger_build.h"
#include "morphology/hntagger_dic.h"
#include "morphology/hntagger_lexical.h"
#include "morphology/morph_io.h"
#include "tokenize/aut_tokenizer.h"
#include "tokenize/sentence_tkzo.h"
#include "tokenize/tokenizer_o.h"

namespace {

const std::set<std::string> kKeys = {"tokenizer_rules", "tokenizer", "dic", "suffix_dic",
                                     "tag_mapping", "english_names", "lexical", "concepts",
                                     "rules", "syntax", "encoding", "sentences",
                                     "contractions", "case_semantic", "case_chmap"};

std::string resolve(const std::string &folder, const std::string &path) {
  if (path.empty() || path[0] == '/' || folder.empty()) return path;
  return folder + "/" + path;
}

hntagger *parts(hntagger *t, std::map<std::string, std::string> &recipe) {
  if (recipe.count("tokenizer_rules")) {
    t->tokenizer = aut_tokenizer_to_tokenizer_o(build_aut_tokenizer(nullptr, recipe["tokenizer_rules"].c_str()));
  } else if (recipe.count("tokenizer")) {
    t->tokenizer = load_tokenizer_o(recipe["tokenizer"].c_str());
  } else {
    pup_exeption(KX_LEVEL_ERROR, "The recipe names no tokenizer (tokenizer_rules= or tokenizer=).");
    return nullptr;
  }
  if (t->tokenizer == nullptr) return nullptr;
  add_count_tokenizer_o(t->tokenizer);
  if (recipe.count("contractions")) {
    if (t->tokenizer->kind != 23987483 ||
        add_contractions_aut_tokenizer(static_cast<aut_tokenizer *>(t->tokenizer->impl),
                                       recipe["contractions"].c_str()) == 0) {
      morph_report(KX_LEVEL_ERROR, "Unable to add the contractions of %s.", recipe["contractions"].c_str());
      return nullptr;
    }
  }
  if (!recipe.count("dic")) {
    pup_exeption(KX_LEVEL_ERROR, "The recipe names no dictionary (dic=).");
    return nullptr;
  }
  at_val *keys = init_at_val();
  set_info_at_val(keys, "dic", recipe["dic"].c_str());
  if (recipe.count("suffix_dic") && recipe["suffix_dic"] != "0") set_info_at_val(keys, "suffix_dic", "1");
  for (const char *key : {"tag_mapping", "case_semantic", "case_chmap", "encoding"})
    if (recipe.count(key)) set_info_at_val(keys, key, recipe[key].c_str());
  hntagger_dic_build_settings settings{keys, recipe.count("english_names") && recipe["english_names"] != "0"};
  t->dic = build_hntagger_dic(&settings);
  rm_at_val(keys, 0);
  if (t->dic == nullptr) return nullptr;
  ++t->dic->ref_count;
  if (recipe.count("lexical")) {
    t->lexical = build_hntagger_lexical(recipe["lexical"].c_str(), t);
    if (t->lexical == nullptr) return nullptr;
    ++t->lexical->ref_count;
  }
  if (recipe.count("rules") && set_rules_hntagger(t, recipe["rules"].c_str()) == 0) return nullptr;
  if (recipe.count("concepts")) {
    t->concepts = build_hntagger_concept(recipe["concepts"].c_str(), t);
    if (t->concepts == nullptr) return nullptr;
    ++t->concepts->ref_count;
  }
  if (recipe.count("syntax") && set_syntax_hntagger(t, recipe["syntax"].c_str()) == 0) return nullptr;
  if (recipe.count("sentences") && recipe["sentences"] != "0") {
    t->stkzo = build_sentence_tkzo(t->tokenizer);
    if (t->stkzo == nullptr) return nullptr;
    ++t->stkzo->ref_count;
  }
  if (recipe.count("encoding")) t->internal_encoding = atoi(recipe["encoding"].c_str());
  return t;
}

}  // namespace

hntagger *build_from_recipe_morphtool(const std::string &recipe_path) {
  std::ifstream in(recipe_path);
  if (!in) {
    morph_report(KX_LEVEL_ERROR, "Unable to open %s.", recipe_path.c_str());
    return nullptr;
  }
  const size_t slash = recipe_path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : recipe_path.substr(0, slash);
  std::map<std::string, std::string> recipe;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t eq = line.find('=');
    const std::string key = line.substr(0, eq);
    if (eq == std::string::npos || !kKeys.count(key)) {
      morph_report(KX_LEVEL_ERROR, "%s:%d: unknown recipe line: %s", recipe_path.c_str(), number,
                   line.c_str());
      return nullptr;
    }
    std::string value = line.substr(eq + 1);
    const bool is_path = key != "suffix_dic" && key != "english_names" && key != "encoding" &&
                         key != "sentences";
    recipe[key] = is_path ? resolve(folder, value) : value;
  }
  hntagger *t = init_hntagger();
  if (parts(t, recipe) == nullptr) {
    rm_hntagger(t, 0);
    return nullptr;
  }
  return t;
}
