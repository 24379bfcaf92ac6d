// Pattern data built from a configuration text matches as its sources say:
// the combined classifiers' and expressions' items name the patterns that
// the matcher reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "concepts/tx/tx.h"
#include "concepts/tx/tx_build.h"
#include "concepts/tx/tx_context.h"
#include "concepts/tx/tx_data.h"
#include "concepts/tx/tx_engine.h"
#include "concepts/tx/tx_result.h"
#include "tokenize/charset_tkize.h"
#include "tokenize/tokenizer_o.h"
#include "tx_working_dirs.h"

namespace {

class BuiltData : public tx_test::WorkingDirs {
 protected:
  std::string printed(tx_data *d, const char *text, int32_t longest) {
    tx_context *ctx = init_tx_context();
    set_longest_match_tx_context(ctx, longest);
    tx_engine *engine = init_tx_engine();
    tx_result *result = init_tx_result();
    match_analyze_tx(result, text, d, ctx, engine);
    const std::string path = (dir / "out.txt").string();
    FILE *f = std::fopen(path.c_str(), "w");
    display_tx_result(f, result, ctx, d);
    std::fclose(f);
    rm_tx_result(result, 0);
    rm_tx_engine(engine, 0);
    rm_tx_context(ctx, 0);
    return tx_test::read_all(path);
  }
};

TEST_F(BuiltData, ClassifierAndExpressionPatternsMatch) {
  const std::string people = write("people.txt", "John,a person\nnew/york,a city\n");
  const std::string places = write("places.txt", "new/york,the city\n");
  const std::string years = write("years.txt", "__REGEX__\n(19|20)[0-9][0-9],year\n");
  const std::string config =
      write("c.txt", "NBP=3\nP_0=CL\nNAME=people/PERSON\nTT=" + people + "\nP_1=CL\nNAME=PLACE\nTT=" +
                         places + "\nP_2=REG\nNAME=dates/YEAR\nTT=" + years + "\n");
  testing::internal::CaptureStderr();
  tx_data *d = build_txdata(config.c_str());
  testing::internal::GetCapturedStderr();
  ASSERT_NE(d, nullptr);
  d->tokenizer = charset_tkize_to_tokenizer_o(init_from_regset_charset_tkize("[A-Za-z0-9]"));
  // Both items of the grouped "new/york" line are candidates; the longest
  // selection keeps the first of two equal spans.
  EXPECT_EQ(printed(d, "John came to new york in 1999", 0),
            "John came to new york in 1999\nRESULT: 4 matches.\n"
            "<PERSON>[0(0)-0(3)] /John/ ANALYSIS={} INFO={a person}\n"
            "<PERSON>[3(13)-4(20)] /new york/ ANALYSIS={} INFO={a city}\n"
            "<PLACE>[3(13)-4(20)] /new york/ ANALYSIS={} INFO={the city}\n"
            "<YEAR>[6(25)-6(28)] /1999/ ANALYSIS={} INFO={year}\n");
  EXPECT_EQ(printed(d, "John came to new york in 1999", 1),
            "John came to new york in 1999\nRESULT: 3 matches.\n"
            "<PERSON>[0(0)-0(3)] /John/ ANALYSIS={} INFO={a person}\n"
            "<PERSON>[3(13)-4(20)] /new york/ ANALYSIS={} INFO={a city}\n"
            "<YEAR>[6(25)-6(28)] /1999/ ANALYSIS={} INFO={year}\n");
  rm_tx_data(d, 0);
}

}  // namespace
