// Starting the preprocessor plug-ins of a configuration. Kept apart from the
// record so that only a program that declares plug-ins links the plug-in
// code.
#include <string>

#include "foundation/d_string.h"
#include "foundation/d_strings.h"
#include "foundation/tables.h"
#include "kix/coll_context.h"
#include "kix/doc_plugin.h"
#include "kix/kix_error_log.h"

void add_preprocessor_plugin_coll_context(coll_context *cc, const d_strings *exts,
                                          const char *command) {
  if (cc == nullptr) return;
  kix_doc_preprocessor_plugin *plugin = open_kix_doc_preprocessor_plugin(command);
  if (plugin == nullptr) {
    const std::string message = std::string("Cannot launch document preprocessor plugin \"") +
                                (command == nullptr ? "" : command) + "\".\n";
    end_process_kix(message.c_str());
    return;
  }
  cc->close_plugin = close_kix_doc_preprocessor_plugin;
  const uint32_t n = exts == nullptr ? 0 : get_nb_strings_d_strings(exts);
  for (uint32_t k = 0; k < n; ++k) {
    const std::string ext = get_at_d_strings(nullptr, exts, k);
    int32_t at = -1;
    for (int32_t i = 0; i < cc->nb_exts && at < 0; ++i)
      if (ext == get_at_d_strings(nullptr, cc->exts, static_cast<uint32_t>(i))) at = i;
    if (at < 0) {
      at = cc->nb_exts;
      set_at_d_strings(cc->exts, static_cast<uint32_t>(at), ext.c_str());
      // No kind: the builder's "-ext" pairs say how the answers are parsed.
      set_at_d_strings(cc->ext_types, static_cast<uint32_t>(at), "");
      ++cc->nb_exts;
      ++cc->nb_ext_plugins;
    }
    set_at_dp_tab(cc->ext_plugins, static_cast<uint32_t>(at), plugin);
  }
  set_at_dp_tab(cc->plugins, static_cast<uint32_t>(cc->nb_plugins), plugin);
  ++cc->nb_plugins;
}
