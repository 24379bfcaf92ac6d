// The diagnostic display and its string form.
#include <string>
#include <vector>

#include "foundation/d_string.h"
#include "foundation/global_options.h"
#include "foundation/hooks.h"
#include "foundation/system.h"
#include "fst/alph_o.h"
#include "fst/fso_display.h"
#include "fst/fso_walk.h"
#include "fst/props.h"

namespace {

const char *layout_name(uint32_t type) {
  switch (type) {
    case FSO_TYPE_AT_L13: return "AT_L13";
    case FSO_TYPE_TR_L143: return "TR_L143";
    case FSO_TYPE_MUL_L4: return "MUL_L4";
    case FSO_TYPE_MUL_HF: return "MUL_HF";
    case FSO_TYPE_AT_DIR_13: return "AT_DIR_13";
    case FSO_TYPE_AT_L44: return "AT_L44";
    default: return nullptr;
  }
}

// The listing of levels 0 and 1, appended to `out`.
class listing {
 public:
  listing(FSOBJECT *fso, bool escape, bool state_texts)
      : fso_(fso), escape_(escape), state_texts_(state_texts) {
    bands_ = fso->spaceDim(fso);
    for (uint32_t b = 0; b < bands_; ++b)
      alphs_.push_back(fso->getAlph != nullptr ? fso->getAlph(fso, b) : nullptr);
    labels_.assign(bands_ == 0 ? 1 : bands_, 0);
    text_ = init_d_string(100);
    escaped_ = init_d_string(100);
  }
  ~listing() {
    free_d_string(text_);
    free_d_string(escaped_);
  }
  listing(const listing &) = delete;
  listing &operator=(const listing &) = delete;

  void write(std::string &out) {
    if (fso_has_extended(fso_)) {
      out += "DYNAMIC OBJECT: The object is created while being displayed.\n";
      fso_cursor cursor(fso_);
      fso_discover_states(fso_, cursor, [&](uint32_t s) {
        state_head(out, s);
        cursor.each(s, [&](void *c) {
          fso_->labelsX(fso_, labels_.data(), c);
          transition(out, fso_->arrStateX(fso_, c));
          return false;
        });
        out += '\n';
      });
    } else if (fso_->firstTrans != nullptr && fso_->nextTrans != nullptr &&
               fso_->labels != nullptr && fso_->arrState != nullptr) {
      escape_ = false;
      for (uint32_t s = 0; s < fso_->nb_states; ++s) {
        state_head(out, s);
        for (uint32_t h = FSO_firstTrans(fso_, s); h != 0; h = FSO_nextTrans(fso_, h)) {
          fso_->labels(fso_, labels_.data(), h);
          transition(out, fso_->arrState(fso_, h));
        }
        out += '\n';
      }
    }
  }

 private:
  void state_head(std::string &out, uint32_t s) {
    out += "[" + std::to_string(s) + "," + std::to_string(fso_->stateType(fso_, s)) + "]";
    if (state_texts_ && fso_->stateLabel != nullptr) {
      clear_d_string(text_);
      fso_->stateLabel(fso_, text_, s);
      out += text_->buffer;
    }
    out += ":";
  }
  void transition(std::string &out, uint32_t to) {
    out += "- ";
    for (uint32_t b = 0; b < bands_; ++b) {
      if (b > 0) out += ",";
      out += label_text(b);
    }
    out += " -> " + std::to_string(to) + ",";
  }
  std::string label_text(uint32_t b) {
    ALPH_O *alph = alphs_[b];
    if (alph == nullptr) return "(" + std::to_string(labels_[b]) + ")";
    clear_d_string(text_);
    alph->getDString(alph, text_, labels_[b]);
    if (!escape_) return text_->buffer;
    add_c_string_escaping(text_->buffer, escaped_);
    return escaped_->buffer;
  }

  FSOBJECT *fso_;
  bool escape_;
  bool state_texts_;
  uint32_t bands_ = 0;
  std::vector<ALPH_O *> alphs_;
  std::vector<uint32_t> labels_;
  d_string *text_;
  d_string *escaped_;
};

std::string counts(const FSOBJECT *fso) {
  return "\nNUMBER OF STATES  : " + std::to_string(static_cast<int32_t>(fso->nb_states)) +
         ".\nNUMBER OF TRANSITIONS : " + std::to_string(static_cast<int32_t>(fso->nb_transitions)) +
         ".\n";
}

}  // namespace

void display_fso(FILE *stream, FSOBJECT *fso, int32_t mode) {
  if (PUP_FAILED(stream != NULL) || PUP_FAILED(fso != NULL)) return;
  bool state_texts = mode > 9;
  int32_t level = state_texts ? mode - 10 : mode;
  if (plog) fprintf(stderr, "display_fso(FILE,FSO,%d)\n", level);
  fprintf(stream, "FSOBJECT of dimension: %d\n", static_cast<int32_t>(fso->spaceDim(fso)));
  if (level == 0 || level == 3) {
    if (const char *name = layout_name(fso->type))
      fprintf(stream, "Underlying object: %s\n", name);
    else
      fprintf(stream, "Unknown underlying object type: %d\n", static_cast<int32_t>(fso->type));
    fputs("--- PROPERTIES-----------.\n", stream);
    display_props(stream, fso->props(fso));
  }
  if (level > 2) return;
  fputs(counts(fso).c_str(), stream);
  if (level == 2) return;
  std::string out;
  listing(fso, true, state_texts).write(out);
  fputs(out.c_str(), stream);
}

void display_fso_std(FSOBJECT *fso) { display_fso(stdout, fso, 1); }

void sprint_fso(d_string *text, FSOBJECT *fso) {
  if (PUP_FAILED(text != NULL) || PUP_FAILED(fso != NULL)) return;
  if (plog) fprintf(stderr, "sprint_fso(FILE,FSO,%d)\n", 1);
  std::string out = "FSOBJECT of dimension: " + std::to_string(fso->spaceDim(fso)) + "\n" +
                    "\nNUMBER OF STATES  : " + std::to_string(fso->nb_states) + ".\n" +
                    "NUMBER OF TRANSITIONS : " + std::to_string(fso->nb_transitions) + ".\n";
  listing(fso, false, false).write(out);
  clear_d_string(text);
  fast_strcat_d_string(text, out.c_str());
}
