// The entry points around the matching operation: its two names give one
// result, and the line matcher prints one result a line and nothing for
// an empty input, whether it reads a stream or the standard input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "concepts/tx/tx.h"
#include "concepts/tx/tx_context.h"
#include "concepts/tx/tx_data.h"
#include "concepts/tx/tx_earlier.h"
#include "concepts/tx/tx_engine.h"
#include "concepts/tx/tx_result.h"
#include "support/scratch_dir.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/classifier.h"
#include "tokenize/tokenizer_o.h"
#include "tx_fixture.h"

namespace {

namespace fs = std::filesystem;

struct Entry {
  fs::path dir = quv_test::scratch_dir("quv_txentry_");
  tx_data *data = tx_test::make_data({{"PERSON", 3}, {"YEAR", 5}});
  tx_context *ctx = init_tx_context();
  tx_engine *engine = init_tx_engine();
  tx_result *result = init_tx_result();
  Entry() {
    data->tokenizer = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
    const std::string path = (dir / "cl.txt").string();
    std::ofstream(path) << "John,0:a\nJohn/Smith,0:b\n";
    data->classifier = build_classifier_with_strings(path.c_str(), '/', ',', 1);
    data->regex_fpat = tx_test::regex_set("19[0-9][0-9]", "1:y");
  }
  ~Entry() {
    rm_tx_result(result, 0);
    rm_tx_engine(engine, 0);
    rm_tx_context(ctx, 0);
    rm_tx_data(data, 0);
    fs::remove_all(dir);
  }
  std::string shown() {
    const std::string path = (dir / "shown.txt").string();
    FILE *f = std::fopen(path.c_str(), "w");
    display_tx_result(f, result, ctx, data);
    std::fclose(f);
    return read(path);
  }
  static std::string read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The lines matched from a file as the standard input (or as a stream),
  // and what was printed.
  std::string lines(const std::string &input, bool from_stdin, uint32_t *count) {
    const std::string in_path = (dir / "in.txt").string(), out_path = (dir / "out.txt").string();
    std::ofstream(in_path, std::ios::binary) << input;
    FILE *in = std::fopen(in_path.c_str(), "r");
    FILE *out = std::fopen(out_path.c_str(), "w");
    if (from_stdin) {
      const int saved = dup(0);
      dup2(fileno(in), 0);
      clearerr(stdin);
      *count = match_file_tx(out, nullptr, result, data, ctx, engine);
      dup2(saved, 0);
      close(saved);
      clearerr(stdin);
    } else {
      *count = match_lines_tx(out, in, result, data, ctx, engine);
    }
    std::fclose(in);
    std::fclose(out);
    return read(out_path);
  }
};

TEST(TxEntryPoints, BothNamesGiveOneResult) {
  Entry e;
  for (const char *text : {"John Smith came in 1999", "nobody", ""}) {
    const uint32_t n = match_analyze_tx(e.result, text, e.data, e.ctx, e.engine);
    const std::string first = e.shown();
    EXPECT_EQ(match_analyze_tx_new(e.result, text, e.data, e.ctx, e.engine), n) << text;
    EXPECT_EQ(e.shown(), first) << text;
  }
}

TEST(TxEntryPoints, LinesPrintOneResultEachAndNothingWhenEmpty) {
  for (bool from_stdin : {false, true}) {
    Entry e;
    uint32_t count = 99;
    EXPECT_EQ(e.lines("", from_stdin, &count), "") << from_stdin;
    EXPECT_EQ(count, 0u);
    const std::string printed = e.lines("John went\nin 1999\n", from_stdin, &count);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(printed,
              "John went\nRESULT: 1 matches.\n<PERSON>[0(0)-0(3)] /John/ ANALYSIS={} INFO={a}\n"
              "in 1999\nRESULT: 1 matches.\n<YEAR>[1(3)-1(6)] /1999/ ANALYSIS={} INFO={y}\n")
        << from_stdin;
  }
}

}  // namespace
