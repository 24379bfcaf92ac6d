#include "categories/language_services.h"

#include <string>

#include "foundation/hooks.h"

mcat_language_services *get_mcat_language_services() {
  static mcat_language_services table{};
  return &table;
}

mcat_language_set load_mcat_language_set(const char *package_path, const char *context_path) {
  mcat_language_set set{};
  const mcat_language_services *s = get_mcat_language_services();
  if (!s->load_language_pkg || !s->init_language_pkg_mem_engine || !s->load_txt_language_pkg_context ||
      !s->generate_morpho_equivalent_language_pkg) {
    pup_exeption(0, (std::string(package_path ? package_path : "") + ": cannot open file\n").c_str());
    return set;
  }
  set.package = s->load_language_pkg(package_path);
  if (!set.package) return set;
  set.memory = s->init_language_pkg_mem_engine(set.package);
  set.context = s->load_txt_language_pkg_context(context_path);
  if (!set.memory || !set.context) release_mcat_language_set(&set);
  return set;
}

void release_mcat_language_set(mcat_language_set *set) {
  const mcat_language_services *s = get_mcat_language_services();
  if (set->memory && s->rm_language_pkg_mem_engine) s->rm_language_pkg_mem_engine(set->memory, set->package);
  if (set->context && s->rm_language_pkg_context) s->rm_language_pkg_context(set->context, 0);
  if (set->package && s->rm_language_pkg) s->rm_language_pkg(set->package, 0);
  *set = {};
}
