// Global command-line options of the engine's drivers and the shared path
// and file-name routines.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/binio.h"
#include "foundation/d_string.h"
#include "foundation/global_options.h"
#include "foundation/hooks.h"
#include "support/recording_hook.h"

namespace {

// An argument vector whose strings outlive the parse.
struct Args {
  explicit Args(std::vector<std::string> words) : words_(std::move(words)) {
    for (auto &w : words_) ptrs_.push_back(w.data());
    ptrs_.push_back(nullptr);
    argc = static_cast<int>(words_.size());
    argv = ptrs_.data();
  }
  std::vector<std::string> remaining() const {
    std::vector<std::string> out;
    for (int i = 0; i < argc; ++i) out.push_back(argv[i]);
    return out;
  }
  std::vector<std::string> words_;
  std::vector<char *> ptrs_;
  int argc;
  char **argv;
};

class GlobalOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_date_ = get_kx_write_time_stamp();
    saved_plog_ = plog;
  }
  void TearDown() override {
    set_kx_write_time_stamp(saved_date_);
    plog = saved_plog_;
  }
  int32_t saved_date_ = 0;
  int32_t saved_plog_ = 0;
};

TEST_F(GlobalOptions, PrargRemovesRecognisedOptions) {
  Args a({"prog", "-log", "in.txt", "-compatibility_date", "20081001", "out.txt"});
  prarg(&a.argc, &a.argv);
  EXPECT_EQ(a.argc, 3);
  EXPECT_EQ(a.remaining(), (std::vector<std::string>{"prog", "in.txt", "out.txt"}));
  EXPECT_EQ(get_kx_write_time_stamp(), 20081001);
  EXPECT_EQ(plog, 1);
}

TEST_F(GlobalOptions, PpargLeavesTheVector) {
  Args a({"prog", "-log", "in.txt", "-compatibility_date", "20081001", "out.txt"});
  pparg(a.argc, a.argv);
  EXPECT_EQ(a.argc, 6);
  EXPECT_EQ(a.remaining()[1], "-log");
  EXPECT_EQ(get_kx_write_time_stamp(), 20081001);
  EXPECT_EQ(plog, 1);
}

TEST_F(GlobalOptions, IgnoredAndDeprecatedOptions) {
  RecordingHooks hooks;
  Args a({"prog", "-op", "x", "-fd2", "-tracefunc", "f", "-traceop_list", "-no_valgrind", "y"});
  prarg(&a.argc, &a.argv);
  EXPECT_EQ(a.remaining(), (std::vector<std::string>{"prog", "x", "y"}));
  EXPECT_TRUE(hooks.saw("-tracefunc is deprecated"));
  EXPECT_TRUE(hooks.saw("-traceop_list is deprecated"));
  for (const auto &r : hooks.reports()) EXPECT_EQ(r.level, KX_LEVEL_WARNING);
}

TEST_F(GlobalOptions, MissingValues) {
  struct Case {
    const char *option;
    const char *message;
  };
  const Case cases[] = {
      {"-compatibility_date", "Missing argument after the option -compatibility_date"},
      {"-tracefunc", "The option -tracefunc should be followed by a function name"},
      {"-traceop", "The option -traceop should be followed by an operation name"},
  };
  for (const Case &c : cases) {
    RecordingHooks hooks;
    Args a({"prog", "file", c.option});
    prarg(&a.argc, &a.argv);
    ASSERT_EQ(hooks.count(), 1u) << c.option;
    EXPECT_EQ(hooks.reports()[0].level, KX_LEVEL_ERROR);
    EXPECT_EQ(hooks.reports()[0].text, c.message);
    EXPECT_EQ(a.remaining(), (std::vector<std::string>{"prog", "file"}));
  }
}

TEST_F(GlobalOptions, VersionDoesNotEndTheProcess) {
  Args a({"prog", "-version", "x"});
  testing::internal::CaptureStdout();
  prarg(&a.argc, &a.argv);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "pp version: v2.06\nPPVERSION ID: 106\nKXLib version: 2010.04.08-2045\n");
  EXPECT_EQ(a.argc, 2);
  EXPECT_STREQ(get_kxlib_version_string(), "2010.04.08-2045");
}

TEST_F(GlobalOptions, CommandLineEcho) {
  Args a({"prog", "-log", "-CL", "in"});
  testing::internal::CaptureStdout();
  prarg(&a.argc, &a.argv);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "prog -CL in \n");
}

TEST_F(GlobalOptions, FewArgumentsDoNothing) {
  Args a({"prog"});
  prarg(&a.argc, &a.argv);
  EXPECT_EQ(a.argc, 1);
  pparg(0, nullptr);
}

TEST(GlobalOptionsDeathTest, HelpEndsWithStatusZero) {
  Args a({"prog", "-pph"});
  EXPECT_EXIT(pparg(a.argc, a.argv), ::testing::ExitedWithCode(0), "");
}

TEST(GlobalOptionsHelp, FirstAndLastLines) {
  FILE *f = tmpfile();
  globoptionhelp(f);
  rewind(f);
  std::string text(4096, '\0');
  text.resize(fread(text.data(), 1, text.size(), f));
  fclose(f);
  EXPECT_EQ(text.rfind("-pph:\n Prints the list of available global options\n", 0), 0u);
  EXPECT_NE(text.find("  SUPP_EPSI\n"), std::string::npos);
  const std::string last = "-tracefunc_list: displays the list of traceable functions.\n";
  ASSERT_GE(text.size(), last.size());
  EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

TEST(FilenameFormat, ByExtension) {
  struct Case {
    const char *name;
    const char *format;
  };
  const Case cases[] = {
      {"page.HTML", "html"}, {"page.htm", "html"},   {"notes.sgml", "txt"},
      {"dir/", "html"},      {"", "txt"},            {"a.XmL", "xml"},
      {"r.pdf", "pdf"},      {"x.rtf", "rtf"},       {"w.docx", "doc"},
      {"plain", "txt"},      {"odd.h", "txt"},       {"a.b.pdf", "pdf"},
  };
  for (const Case &c : cases) EXPECT_STREQ(detect_filename_format(c.name), c.format) << c.name;
  EXPECT_STREQ(detect_filename_format(nullptr), "txt");
}

TEST(PathRoutines, DirectoryOfAPath) {
  struct Case {
    const char *path;
    const char *dir;
  };
  const Case cases[] = {
      {"a/b/c.txt", "a/b/"}, {"c:\\x\\y.txt", "c:\\x"}, {"name", ""}, {"/root.txt", "/"}};
  d_string *dir = init_d_string(10);
  for (const Case &c : cases) {
    get_path_from_file(dir, c.path);
    EXPECT_STREQ(dir->buffer, c.dir) << c.path;
  }
  free_d_string(dir);
}

TEST(PathRoutines, SamePathAndLocalAdjust) {
  d_string *r = init_d_string(10);
  EXPECT_EQ(build_file_with_same_path(r, "conf/main.cfg", "dict.bin"), 1);
  EXPECT_STREQ(r->buffer, "conf/dict.bin");
  build_file_with_same_path(r, "main.cfg", "dict.bin");
  EXPECT_STREQ(r->buffer, "dict.bin");
  build_file_with_same_path(r, "c:\\conf\\main.cfg", "dict.bin");
  EXPECT_STREQ(r->buffer, "c:\\conf\\dict.bin");
  strcpy_d_string(r, "file.txt");
  adjust_path_local(r, "/data");
  EXPECT_STREQ(r->buffer, "/data/file.txt");
  adjust_path_local(r, "/other");
  EXPECT_STREQ(r->buffer, "/data/file.txt");
  free_d_string(r);
}

TEST(PathRoutines, MultiLanguageSpecification) {
  d_string *lang = init_d_string(10);
  d_string *file = init_d_string(10);
  EXPECT_EQ(get_language_and_file_multi_ling(lang, file, "en:dict.bin", "conf/multi.cfg"), 1);
  EXPECT_STREQ(lang->buffer, "en");
  EXPECT_STREQ(file->buffer, "conf/dict.bin");
  EXPECT_EQ(get_language_and_file_multi_ling(lang, file, ":/abs/d.bin", "conf/multi.cfg"), 1);
  EXPECT_STREQ(lang->buffer, "");
  EXPECT_STREQ(file->buffer, "/abs/d.bin");
  EXPECT_EQ(get_language_and_file_multi_ling(lang, file, "fr:d.bin", "multi.cfg"), 1);
  EXPECT_STREQ(file->buffer, "d.bin");
  strcpy_d_string(file, "untouched");
  EXPECT_EQ(get_language_and_file_multi_ling(lang, file, "dict.bin", "conf/multi.cfg"), 0);
  EXPECT_STREQ(lang->buffer, "dict.bin");
  EXPECT_STREQ(file->buffer, "untouched");
  EXPECT_EQ(get_language_and_file_multi_ling(lang, file, "", "conf/multi.cfg"), 0);
  EXPECT_STREQ(lang->buffer, "");
  free_d_string(lang);
  free_d_string(file);
}

TEST(FileRoutines, MoveKeepsSourceWhenCopyFails) {
  char name[] = "/tmp/quv_move_XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "abc", 3), 3);
  close(fd);
  std::string dest = std::string(name) + ".moved";
  EXPECT_EQ(file_exists_gene(name), 1);
  {
    RecordingHooks hooks;
    EXPECT_EQ(move_file_gene(name, "/nonexistent/dir/x"), -1);
  }
  EXPECT_EQ(file_exists_gene(name), 1);
  EXPECT_EQ(move_file_gene(name, dest.c_str()), 0);
  EXPECT_EQ(file_exists_gene(name), 0);
  EXPECT_EQ(file_exists_gene(dest.c_str()), 1);
  EXPECT_EQ(remove_file_gene(dest.c_str()), 0);
}

TEST(TextRoutines, LowerUnlessAccentedCapital) {
  unsigned char *table = create_upper_accentuated_table();
  int marked = 0;
  for (int i = 0; i < 256; ++i) marked += table[i];
  EXPECT_EQ(marked, 23);
  char out[32];
  struct Case {
    const char *in;
    const char *out;
  };
  const Case cases[] = {{"HeLLo", "hello"}, {"\xC9T\xC9", "\xC9T\xC9"}, {"abc", "abc"},
                        {"\xE9T\xE9", "\xE9t\xE9"}};
  for (const Case &c : cases) EXPECT_STREQ(tolower_or_strcpy(out, c.in, table), c.out) << c.in;
  kx_free(table);
}

TEST(TextRoutines, TimeStampFormat) {
  FILE *f = tmpfile();
  time_stamp_gene(f);
  rewind(f);
  int mo, d, y, h, mi, s;
  ASSERT_EQ(fscanf(f, "%d/%d/%d %d:%d:%d", &mo, &d, &y, &h, &mi, &s), 6);
  EXPECT_GE(y, 2000);
  EXPECT_GE(mo, 1);
  EXPECT_LE(mo, 12);
  fclose(f);
}

}  // namespace
