#include "foundation/global_options.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/hooks.h"
#include "foundation/system.h"

int32_t plog = 0;

namespace {

const char *const kHelp[] = {
    "-pph:",
    " Prints the list of available global options",
    "-version:",
    "  Prints the version of the current system on stdout",
    "-CL:",
    "  Prints the command line that launched the command",
    "-op:",
    "  the function don't check whether the function arguments are correct",
    "-secure_level N",
    "  N=0 : no argument checking",
    "  N=1 : simple argument checking",
    "  N=2 : more complexe argument checking",
    "  N=3 ...",
    "-secure_internal N",
    "-fd (full debug: secure_level=2 and secure_internal=2).",
    "-fd2 (full debug2: secure_level=10 and secure_internal=10).",
    "-log:",
    "  Prints a log of the function called",
    "-traceop OPERATION",
    "  traces operations in which operations can be one of",
    "   INTER",
    "   DET",
    "  SUPP_EPSI",
    "   MIN",
    "   PRUNE",
    "traceop_list : displays the list of traceable operations.",
    "-tracefunc functionname",
    "  traces within a function (if possible) in which functionname is the",
    "  name of a function.",
    "-tracefunc_list: displays the list of traceable functions.",
};

bool is(const char *arg, const char *option) { return arg != nullptr && strcmp(arg, option) == 0; }

// The scan shared by pparg and prarg. With `remove`, handled options and
// their values become null slots, closed up at the end.
void scan(int argc, char **argv, bool remove, int *removed) {
  *removed = 0;
  auto drop = [&](int i) {
    if (remove && argv[i] != nullptr) {
      argv[i] = nullptr;
      ++*removed;
    }
  };
  for (int i = 1; i < argc; ++i) {
    const char *a = argv[i];
    if (a == nullptr) continue;
    if (is(a, "-pph") || is(a, "-hpup") || is(a, "-puph")) {
      globoptionhelp(stdout);
      fflush(stdout);
      exit(0);
    } else if (is(a, "-version")) {
      printf("pp version: %s\n", PP_VERSION);
      printf("PPVERSION ID: %d\n", PP_VERSION_ID);
      printf("KXLib version: %s\n", get_kxlib_version_string());
      drop(i);
    } else if (is(a, "-CL")) {
      for (int k = 0; k < argc; ++k)
        if (argv[k] != nullptr) printf("%s ", argv[k]);
      printf("\n");
      drop(i);
    } else if (is(a, "-op") || is(a, "-insecure") || is(a, "-fd") || is(a, "-fd2") ||
               is(a, "-no_valgrind")) {
      drop(i);
    } else if (is(a, "-log")) {
      plog = 1;
      drop(i);
    } else if (is(a, "-compatibility_date")) {
      drop(i);
      if (i + 1 < argc && argv[i + 1] != nullptr) {
        // strtol in base 10 reads digits the same way in every locale.
        set_kx_write_time_stamp(static_cast<int32_t>(strtol(argv[i + 1], nullptr, 10)));
        drop(++i);
      } else {
        pup_exeption(KX_LEVEL_ERROR, "Missing argument after the option -compatibility_date");
      }
    } else if (is(a, "-tracefunc") || is(a, "-traceop")) {
      bool func = is(a, "-tracefunc");
      drop(i);
      if (i + 1 < argc && argv[i + 1] != nullptr) {
        drop(++i);
        pup_exeption(KX_LEVEL_WARNING,
                     func ? "-tracefunc is deprecated" : "-traceop is deprecated");
      } else {
        pup_exeption(KX_LEVEL_ERROR,
                     func ? "The option -tracefunc should be followed by a function name"
                          : "The option -traceop should be followed by an operation name");
      }
    } else if (is(a, "-tracefunc_list")) {
      drop(i);
      pup_exeption(KX_LEVEL_WARNING, "-tracefunc_list is deprecated");
    } else if (is(a, "-traceop_list")) {
      drop(i);
      pup_exeption(KX_LEVEL_WARNING, "-traceop_list is deprecated");
    }
  }
}

void cut_at(d_string *out, const char *text, size_t n) {
  clear_d_string(out);
  if (n > 0) memcat_d_string(out, text, n);
}

}  // namespace

void pparg(int argc, char **argv) {
  if (argc < 2 || argv == nullptr) return;
  int removed;
  scan(argc, argv, false, &removed);
}

void prarg(int *argc, char ***argv) {
  if (argc == nullptr || argv == nullptr || *argv == nullptr || *argc < 2) return;
  char **v = *argv;
  int n = *argc;
  int removed = 0;
  // A caller's hook may leave the scan by an exception: the vector is then
  // closed up all the same before it goes on.
  struct Compact {
    char **v;
    int n;
    int *count;
    int *removed;
    ~Compact() {
      int w = 1;
      for (int r = 1; r < n; ++r)
        if (v[r] != nullptr) v[w++] = v[r];
      for (int r = w; r < n; ++r) v[r] = nullptr;
      *count = w;
    }
  } compact{v, n, argc, &removed};
  scan(n, v, true, &removed);
}

void globoptionhelp(FILE *stream) {
  if (stream == nullptr) return;
  for (const char *line : kHelp) fprintf(stream, "%s\n", line);
}

const char *get_kxlib_version_string() { return KXLIB_VERSION; }

void get_path_from_file(d_string *directory, const char *path) {
  if (directory == nullptr) return;
  clear_d_string(directory);
  if (path == nullptr) return;
  if (const char *slash = strrchr(path, '/')) {
    cut_at(directory, path, static_cast<size_t>(slash - path) + 1);
  } else if (const char *back = strrchr(path, '\\')) {
    cut_at(directory, path, static_cast<size_t>(back - path));
  }
}

int build_file_with_same_path(d_string *result, const char *reference, const char *name) {
  if (result == nullptr) return 1;
  d_string *dir = init_d_string(100);
  if (dir == nullptr) return 1;
  get_path_from_file(dir, reference);
  clear_d_string(result);
  if (dir->length > 0) {
    fast_strcat_d_string(result, dir->buffer);
    char sep = strchr(dir->buffer, '\\') ? '\\' : '/';
    if (dir->buffer[dir->length - 1] != sep) d_string_add_char(result, sep);
  }
  if (name != nullptr) fast_strcat_d_string(result, name);
  free_d_string(dir);
  return 1;
}

void adjust_path_local(d_string *path, const char *directory) {
  if (path == nullptr || path->buffer == nullptr) return;
  if (strchr(path->buffer, '/') || strchr(path->buffer, '\\')) return;
  d_string *joined = init_d_string(path->length + 100);
  if (joined == nullptr) return;
  if (directory != nullptr) fast_strcat_d_string(joined, directory);
  fast_strcat_d_string(joined, "/");
  fast_strcat_d_string(joined, path->buffer);
  strcpy_d_string(path, joined->buffer);
  free_d_string(joined);
}

int get_language_and_file_multi_ling(d_string *language, d_string *file,
                                     const char *language_file, const char *reference) {
  if (language == nullptr) return 0;
  std::string_view dir;
  char sep = 0;
  if (reference != nullptr) {
    std::string_view ref(reference);
    if (size_t at = ref.rfind('/'); at != std::string_view::npos) {
      dir = ref.substr(0, at);
      sep = '/';
    } else if (size_t back = ref.rfind('\\');
               back != std::string_view::npos &&
               ((ref.size() > 1 && ref[1] == ':') || (ref.size() > 2 && ref[2] == '\\'))) {
      dir = ref.substr(0, back);
      sep = '\\';
    }
  }
  clear_d_string(language);
  if (language_file == nullptr) return 0;
  const char *colon = strchr(language_file, ':');
  if (colon == nullptr) {
    strcpy_d_string(language, language_file);
    return 0;
  }
  cut_at(language, language_file, static_cast<size_t>(colon - language_file));
  if (file == nullptr) return 1;
  const char *rest = colon + 1;
  clear_d_string(file);
  if (sep != 0 && !strchr(rest, '/') && !strchr(rest, '\\')) {
    if (!dir.empty()) memcat_d_string(file, dir.data(), dir.size());
    d_string_add_char(file, sep);
  }
  fast_strcat_d_string(file, rest);
  return 1;
}

const char *detect_filename_format(const char *name) {
  if (name == nullptr || name[0] == 0) return "txt";
  size_t n = strlen(name);
  if (name[n - 1] == '/') return "html";
  const char *dot = strrchr(name, '.');
  if (dot == nullptr) return "txt";
  struct Format {
    const char *extension;
    const char *format;
  };
  static const Format kFormats[] = {{".htm", "html"}, {".xml", "xml"}, {".sgm", "txt"},
                                    {".pdf", "pdf"},  {".rtf", "rtf"}, {".doc", "doc"}};
  for (const Format &f : kFormats)
    if (kx_strncasecmp(dot, f.extension, 4) == 0) return f.format;
  return "txt";
}

int file_exists_gene(const char *path) {
  if (path == nullptr) return 0;
  FILE *f = fopen(path, "r");
  if (f == nullptr) return 0;
  fclose(f);
  return 1;
}

int remove_file_gene(const char *path) { return path ? remove(path) : -1; }

int copy_file_gene(const char *source, const char *destination) {
  return f_copy(source, destination);
}

int move_file_gene(const char *source, const char *destination) {
  if (f_copy(source, destination) == 0) return -1;
  return remove(source) == 0 ? 0 : -1;
}

void time_stamp_gene(FILE *stream) {
  if (stream == nullptr) return;
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  fprintf(stream, "%d/%d/%d %d:%2.2d:%2.2d\n", local.tm_mon + 1, local.tm_mday,
          local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
}

unsigned char *create_upper_accentuated_table() {
  static const unsigned char kMarked[] = {209, 193, 192, 194, 196, 201, 200, 202,
                                          203, 205, 204, 206, 207, 238, 211, 210,
                                          212, 214, 218, 217, 219, 220, 216};
  unsigned char *table = static_cast<unsigned char *>(kx_alloc0(256));
  if (table == nullptr) return nullptr;
  for (unsigned char b : kMarked) table[b] = 1;
  return table;
}

char *tolower_or_strcpy(char *destination, const char *source, const unsigned char *table) {
  if (destination == nullptr || source == nullptr) return destination;
  bool capital = false;
  bool marked = false;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(source); *p; ++p) {
    if (*p >= 'A' && *p <= 'Z')
      capital = true;
    else if (table != nullptr && table[*p])
      marked = true;
  }
  if (capital && !marked) {
    size_t i = 0;
    for (; source[i]; ++i) {
      unsigned char c = static_cast<unsigned char>(source[i]);
      destination[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    destination[i] = 0;
  } else {
    memmove(destination, source, strlen(source) + 1);
  }
  return destination;
}
