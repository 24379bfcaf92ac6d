#include "thesaurus/tlp/tlp_services.h"

#include "categories/language_services.h"
#include "thesaurus/tlp/language_pkg.h"
#include "thesaurus/tlp/language_pkg_context.h"

void install_language_pkg_services() {
  mcat_language_services *s = get_mcat_language_services();
  s->load_language_pkg = load_language_pkg;
  s->init_language_pkg_mem_engine = init_language_pkg_mem_engine;
  s->rm_language_pkg_mem_engine = rm_language_pkg_mem_engine;
  s->load_txt_language_pkg_context = load_txt_language_pkg_context;
  s->rm_language_pkg = rm_language_pkg;
  s->rm_language_pkg_context = rm_language_pkg_context;
  s->set_pos_restriction_language_pkg_context = set_pos_restriction_language_pkg_context;
  s->generate_morpho_equivalent_language_pkg = generate_morpho_equivalent_language_pkg;
}
