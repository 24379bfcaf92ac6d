#include "kix/kix_args.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/at_val.h"
#include "foundation/d_string.h"
#include "kix/flatsite.h"
#include "kix/ig_doc.h"
#include "kix/kix_services.h"

namespace {

enum arg_form : uint8_t {
  FLAG,          // stored as "-"
  ONE,           // the next argument, whatever it is
  TWO,           // " a b": a blank before each of the two values
  UNION_EXPO,    // two values under -expo1 and -expo2, the option as a flag
  MULTI_PREFIX,  // count N, then N values
  VSVR,          // count N, then 2N values
  EXT,           // every following argument up to one that begins with '-'
  PLUGIN,        // extensions ... ";" command line, a numbered group
  RECOGNIZER,    // language and file, a numbered group
  SEPARATOR,     // process setting: first byte of the value
  PRESERVE,      // process setting: decimal value
  INEXACT,       // process setting, no value
};

struct arg_option {
  const char *name;
  arg_form form;
};

constexpr arg_option kOptions[] = {
    {"-prefix", ONE},
    {"-skt_queue_size", ONE},
    {"-callback_coll", FLAG},
    {"-builder_prefix", ONE},
    {"-builder", ONE},
    {"-main_aux_prefix", TWO},
    {"-main_builder_prefix", TWO},
    {"-log_prefix", ONE},
    {"-log_file", ONE},
    {"-speller_config", ONE},
    {"-flatsite", ONE},
    {"-doc_start", ONE},
    {"-x_coord_field", ONE},
    {"-y_coord_field", ONE},
    {"-z_coord_field", ONE},
    {"-concept_types", ONE},
    {"-doc_end", ONE},
    {"-url_start", ONE},
    {"-url_end", ONE},
    {"-type_start", ONE},
    {"-type_end", ONE},
    {"-default_type", ONE},
    {"-preserve_flatsite_tags", PRESERVE},
    {"-date_field", ONE},
    {"-to_date_field", ONE},
    {"-query_mapping", ONE},
    {"-max_wildcard_expansions", ONE},
    {"-multi_prefix", MULTI_PREFIX},
    {"-vsvr", VSVR},
    {"-prefix2", ONE},
    {"-new_prefix", ONE},
    {"-bool", ONE},
    {"-list", ONE},
    {"-max_vdocs_in_builder", ONE},
    {"-mmap", ONE},
    {"-mmap2", ONE},
    {"-log_level", ONE},
    {"-max_info", ONE},
    {"-chunk_size", ONE},
    {"-max_qa_answer", ONE},
    {"-port", ONE},
    {"-tbs_port", ONE},
    {"-connect_timeout", ONE},
    {"-reconnect_timeout", ONE},
    {"-thread", ONE},
    {"-close_socket", ONE},
    {"-timeout", ONE},
    {"-ctx", ONE},
    {"-ccd", ONE},
    {"-load_ccd", ONE},
    {"-use_ccd", ONE},
    {"-tkzo", ONE},
    {"-alph", ONE},
    {"-salph", ONE},
    {"-salph2", ONE},
    {"-sent_tkzo", ONE},
    {"-fields", ONE},
    {"-protocol", ONE},
    {"-router", ONE},
    {"-tis_router", ONE},
    {"-tis_allow_inexact_matches", INEXACT},
    {"-tqd", ONE},
    {"-ext", EXT},
    {"-preprocessor_plugin", PLUGIN},
    {"-check", FLAG},
    {"-debug", FLAG},
    {"-save_nb_doc_terms", FLAG},
    {"-int_sorter", ONE},
    {"-check_sorted", FLAG},
    {"-check_inclusive", FLAG},
    {"-create_router", FLAG},
    {"-create_mmap", FLAG},
    {"-create_alph_mmap", FLAG},
    {"-list_urls", FLAG},
    {"-build", FLAG},
    {"-list_words_in_alph", FLAG},
    {"-builder_server", FLAG},
    {"-build_concept_types", ONE},
    {"-alph_merge", FLAG},
    {"-append_alph", FLAG},
    {"-sort", FLAG},
    {"-h", FLAG},
    {"-create_parse_repository", FLAG},
    {"-query", FLAG},
    {"-tqx", FLAG},
    {"-chunk_only", FLAG},
    {"-xu", FLAG},
    {"-build_patch", FLAG},
    {"-apply_patch", FLAG},
    {"-global_update", FLAG},
    {"-union", FLAG},
    {"-delete_doc", FLAG},
    {"-update_bool", FLAG},
    {"-admin-port", ONE},
    {"-build_wildcard_expander", FLAG},
    {"-in", ONE},
    {"-out", ONE},
    // A run-mode flag: the option check refuses a value after it.
    {"-match_wildcard_expander", FLAG},
    {"-union_wildcard_expander", UNION_EXPO},
    {"-phrase_recognizer", RECOGNIZER},
    {"-boolean_term_separator", SEPARATOR},
    {"-character_normalizer", ONE},
    {"-vsvr_conf", ONE},
    {"-parse_repository", ONE},
    {"-cleanup_index_dirs", FLAG},
    {"-unindex", FLAG},
};

const arg_option *find_option(const char *arg) {
  for (const arg_option &o : kOptions)
    if (strcmp(o.name, arg) == 0) return &o;
  return nullptr;
}

// The decimal value at the start of a text (blanks, a sign, digits), held
// within +-2^61 so that twice it (a count of pairs) and sums with argument
// indexes cannot overflow.
int64_t leading_decimal(const char *text) {
  const char *p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  constexpr int64_t kCap = int64_t{1} << 61;
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p)
    value = value >= kCap / 10 ? kCap : std::min(kCap, value * 10 + (*p - '0'));
  return negative ? -value : value;
}

int64_t counter_of(const at_val *options, const char *name, d_string *scratch) {
  if (get_info_at_val(scratch, name, options) == 0) return 0;
  return leading_decimal(get_buff_d_string(scratch));
}

void store(at_val *options, const std::string &name, const std::string &value) {
  set_info_at_val(options, name.c_str(), value.c_str());
}

}  // namespace

int32_t parse_kix_args(at_val *options, int32_t argc, char **argv) {
  if (argc < 2) return 1;
  if (options == nullptr || argv == nullptr) return 0;
  d_string *scratch = init_d_string(32);
  if (scratch == nullptr) return 0;
  const int64_t n_args = argc;
  int64_t i = 1;
  int32_t ok = 1;
  std::string work;
  while (ok != 0 && i < n_args) {
    const char *arg = argv[i];
    const arg_option *o = arg != nullptr ? find_option(arg) : nullptr;
    if (o == nullptr) {
      ++i;
      continue;
    }
    switch (o->form) {
      case FLAG:
        set_info_at_val(options, o->name, "-");
        i += 1;
        break;
      case ONE:
        if (i + 1 >= n_args) {
          ok = 0;
          break;
        }
        set_info_at_val(options, o->name, argv[i + 1]);
        i += 2;
        break;
      case TWO:
        if (i + 2 >= n_args) {
          ok = 0;
          break;
        }
        work.assign(" ").append(argv[i + 1]).append(" ").append(argv[i + 2]);
        store(options, o->name, work);
        i += 3;
        break;
      case UNION_EXPO:
        if (i + 2 >= n_args) {
          ok = 0;
          break;
        }
        set_info_at_val(options, "-expo1", argv[i + 1]);
        set_info_at_val(options, "-expo2", argv[i + 2]);
        set_info_at_val(options, o->name, "-");
        i += 3;
        break;
      case MULTI_PREFIX:
      case VSVR: {
        if (i + 1 >= n_args) {
          ok = 0;
          break;
        }
        const int64_t count = leading_decimal(argv[i + 1]);
        if (count < 0) {
          ok = 0;
          break;
        }
        const int64_t values = o->form == VSVR ? 2 * count : count;
        // i + 1 + values < n_args, written so that a huge count cannot wrap.
        if (values >= n_args - i - 1) {
          ok = 0;
          break;
        }
        work.assign(argv[i + 1]);
        for (int64_t k = 0; k < values; ++k) work.append(" ").append(argv[i + 2 + k]);
        store(options, o->name, work);
        i += 2 + values;
        break;
      }
      case EXT: {
        if (i + 1 >= n_args) {
          ok = 0;
          break;
        }
        work.clear();
        int64_t j = i + 1;
        for (; j < n_args && argv[j] != nullptr && argv[j][0] != '-'; ++j)
          work.append(argv[j]).append(" ");
        store(options, o->name, work);
        i = j;
        break;
      }
      case PLUGIN: {
        if (i + 1 >= n_args) {
          ok = 0;
          break;
        }
        const int64_t n = counter_of(options, "number_of_preprocessor_plugins", scratch);
        const std::string group = "preprocessor_plugin_" + std::to_string(n);
        int64_t j = i + 1;
        int64_t k = 0;
        for (; j < n_args && argv[j] != nullptr && strcmp(argv[j], ";") != 0; ++j, ++k)
          store(options, group + "_ext_" + std::to_string(k), argv[j]);
        store(options, group + "_number_of_exts", std::to_string(k));
        // j is at the ";" (or the end); the command line follows it.
        if (j + 1 >= n_args || argv[j + 1] == nullptr) {
          ok = 0;
          break;
        }
        store(options, group + "_command_line", argv[j + 1]);
        store(options, "number_of_preprocessor_plugins", std::to_string(n + 1));
        i = j + 2;
        break;
      }
      case RECOGNIZER: {
        if (i + 2 >= n_args) {
          ok = 0;
          break;
        }
        const uint64_t n =
            static_cast<uint64_t>(counter_of(options, "number_of_phrase_recognizers", scratch));
        store(options, "phrase_recognizer_language_" + std::to_string(n), argv[i + 1]);
        store(options, "phrase_recognizer_filename_" + std::to_string(n), argv[i + 2]);
        store(options, "number_of_phrase_recognizers", std::to_string(n + 1));
        i += 3;
        break;
      }
      case SEPARATOR:
        if (i + 1 >= n_args) {
          ok = 0;
          break;
        }
        set_boolean_term_separator_ig_doc(argv[i + 1] != nullptr ? argv[i + 1][0] : '\0');
        i += 2;
        break;
      case PRESERVE:
        if (i + 1 >= n_args) {
          ok = 0;
          break;
        }
        {
          int64_t v = argv[i + 1] != nullptr ? leading_decimal(argv[i + 1]) : 0;
          if (v > INT32_MAX) v = INT32_MAX;
          if (v < INT32_MIN) v = INT32_MIN;
          set_preserve_flatsite_tags(static_cast<int32_t>(v));
        }
        i += 2;
        break;
      case INEXACT: {
        kix_services *services = get_kix_services();
        if (services->set_allow_inexact_matches_tis_router != nullptr)
          services->set_allow_inexact_matches_tis_router(1);
        i += 1;
        break;
      }
    }
  }
  free_d_string(scratch);
  return ok;
}
