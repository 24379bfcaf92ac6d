// The element names that mark paragraphs, taken from the rule set's
// paragraph pattern set and ignored while XML fields are gathered.
#include <string>

#include "categories/mcatrules/mcat_context.h"
#include "categories/mcatrules/mcatrules.h"
#include "foundation/hooks.h"
#include "fst/fsobject.h"
#include "fst/labels.h"
#include "fst/layouts/at_l13.h"
#include "fst/layouts/at_l13_path.h"
#include "tokenize/fpat.h"
#include "tokenize/sentence_tkzo.h"

void add_paragraph_markers_to_ignore_tag_mcatrules_context(mcatrules_context *context,
                                                           const mcatrules *rules) {
  context->paragraph_markers_added = 1;
  const sentence_tkzo *paragraphs = rules ? rules->paragraph_tokenizer : nullptr;
  if (!paragraphs || !paragraphs->patterns || !paragraphs->patterns->forward_fso) return;
  const FSOBJECT *fso = paragraphs->patterns->forward_fso;
  if (fso->type != FSO_TYPE_AT_L13 || !fso->fso_object) {
    // Another layout cannot be walked as this one: nothing is added.
    kx_exception(KX_LEVEL_ERROR, "FSO in paragraph FPAT must be of type AT_L13\n");
    return;
  }
  const auto *aut = static_cast<const AT_L13 *>(fso->fso_object);
  if (aut->nb_states == 0) return;
  path_at_l13 *path = init_path_at_l13(1000);
  if (!path) return;
  uint32_t paths = 0;
  std::string name;
  uint32_t t = first_path_at_l13(path, aut, 0);
  if (t != FSO_ABSENT || path->length != 0) {
    for (; t != FSO_ABSENT || path->length != 0; t = next_path_at_l13(path, aut)) {
      if (t == FSO_ABSENT) continue;  // a descent cut at the walker's length
      ++paths;
      // The patterns are stored from their end: the name is read backwards,
      // without the tag's brackets and slash, from after its last blank.
      name.clear();
      for (uint32_t k = path->length; k-- > 0;) {
        const char c = path->word[k];
        if (c == '<' || c == '>' || c == '/') continue;
        if (c == ' ') {
          name.clear();
          continue;
        }
        name.push_back(c);
      }
      add_ignore_tag_mcatrules_context(context, name.c_str());
    }
  }
  free_path_at_l13(path);
  if (paths > 0) context->ignore_tags = 1;
}
