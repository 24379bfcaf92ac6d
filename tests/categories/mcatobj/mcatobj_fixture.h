// Category objects for the suites: made by hand around a rule set built
// from rule lines (one category per rule), with a matching context, engine,
// input and result; a word tokenizer and a case semantic file beside.
#pragma once

#include <string>
#include <vector>

#include "categories/mcatobj/mcatobj.h"
#include "categories/mcatobj/mcatobj_match.h"
#include "categories/mcatrules/mcat_context.h"
#include "categories/mcatrules/mcat_engine.h"
#include "categories/mcatrules/mcatrules.h"
#include "categories/mcatrules/mcatrules_build.h"
#include "categories/wcat/wcat_fixture.h"
#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/hash_string.h"
#include "foundation/static_hash.h"
#include "foundation/tables.h"

struct Category {
  std::string name;
  int32_t id;
  std::string rule;  // the rule body, "(OR,\"x\")"
};

// What a match reports, rank by rank.
struct Found {
  int32_t id;
  std::string name;
  float weight;
  int32_t above;
  bool operator==(const Found &o) const {
    return id == o.id && name == o.name && weight == o.weight && above == o.above;
  }
};

inline std::ostream &operator<<(std::ostream &os, const Found &f) {
  return os << "{" << f.id << ", " << f.name << ", " << f.weight << ", " << f.above << "}";
}

class ObjectTest : public WcatTest {
 protected:
  void SetUp() override {
    WcatTest::SetUp();
    context = init_mcatobj_context();
    engine = init_mcatobj_engine();
    input = init_mcatobj_input();
    result = init_mcatobj_result();
  }
  void TearDown() override {
    rm_mcatobj_result(result, 0);
    rm_mcatobj_input(input, 0);
    rm_mcatobj_engine(engine, 0);
    rm_mcatobj_context(context, 0);
    for (mcatobj *o : objects) rm_mcatobj(o, 0);
    WcatTest::TearDown();
  }
  // An object of the categories, rule c for category c.
  mcatobj *object(const std::vector<Category> &cats, int32_t weight_mode = 0) {
    std::string rules;
    for (size_t c = 0; c < cats.size(); ++c) rules += std::to_string(c) + ":" + cats[c].rule + "\n";
    testing::internal::CaptureStderr();
    mcatrules *set = build_from_config_mcatrules(
        file("rules" + std::to_string(objects.size()), rules).c_str(), tokenizer.c_str(), nullptr,
        0, nullptr, nullptr, 0, weight_mode, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_NE(set, nullptr);
    mcatobj *o = init_mcatobj();
    o->rule_set = set;
    if (set) ++set->ref_count;
    const auto n = static_cast<uint32_t>(cats.size());
    o->nb_cats = o->nb_rules = n;
    o->external_catids = static_cast<int32_t *>(kx_alloc0(4 * (n + 1)));
    o->name_offsets = static_cast<uint32_t *>(kx_alloc0(4 * (n + 1)));
    o->rule_categories = static_cast<uint32_t *>(kx_alloc0(4 * (n + 1)));
    std::string names;
    hash_string *index = init_hash_string(100, 0);
    for (uint32_t c = 0; c < n; ++c) {
      o->external_catids[c] = cats[c].id;
      o->name_offsets[c] = static_cast<uint32_t>(names.size());
      names += cats[c].name;
      names += '\0';
      o->rule_categories[c] = c;
      add_elt_hash_string(index, cats[c].name.c_str(), c);
    }
    o->names_len = static_cast<uint32_t>(names.size());
    o->name_buffer = static_cast<char *>(kx_alloc0(names.size() + 1));
    std::memcpy(o->name_buffer, names.data(), names.size());
    o->name_index = hash_string_to_static_hash_string(index);
    ++o->name_index->ref_count;
    free_hash_string(index);
    objects.push_back(o);
    return o;
  }
  // Ranked categories of a plain text.
  std::vector<Found> found(const mcatobj *o, const std::string &text) {
    set_type_mcatobj_input(input, "txt");
    set_string_mcatobj_input(input, text.c_str());
    const uint32_t n = match_mcatobj(result, input, o, context, engine);
    return ranked(n);
  }
  std::vector<Found> ranked(uint32_t n) const {
    std::vector<Found> out;
    for (uint32_t k = 0; k < n; ++k) {
      const char *name = get_external_stringid_mcatobj_result(k, result);
      out.push_back({get_external_catid_mcatobj_result(k, result), name ? name : "(none)",
                     get_external_relevancy_mcatobj_result(k, result),
                     get_is_above_relevancy_cutoff_mcatobj_result(k, result)});
    }
    return out;
  }
  static df_tab *floats(std::vector<float> values) {
    df_tab *t = init_df_tab(static_cast<uint32_t>(values.size() + 10));
    for (size_t i = 0; i < values.size(); ++i) set_at_df_tab(t, static_cast<uint32_t>(i), values[i]);
    return t;
  }
  static d_strings *strings(std::vector<std::string> values) {
    d_strings *t = init_d_strings(10);
    for (size_t i = 0; i < values.size(); ++i) set_at_d_strings(t, static_cast<uint32_t>(i), values[i].c_str());
    return t;
  }
  std::vector<mcatobj *> objects;
  mcatobj_context *context = nullptr;
  mcatobj_engine *engine = nullptr;
  mcatobj_input *input = nullptr;
  mcatobj_result *result = nullptr;
};
