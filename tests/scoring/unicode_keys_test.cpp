// The scoring functions look terms up in KEY folded as LEXORINE folded
// them: a word in capitals of a UTF-8 text finds the term LEXORINE keyed
// in small letters.
#include <map>

#include "scoring_host.h"

namespace {

using UnicodeKeys = ScoringHost;

TEST_F(UnicodeKeys, QdscoreFindsTheTermsInAnyCase) {
  ASSERT_EQ(quvhost::make_dataset(*session_, "work.docs", "text char(60), id num",
                                  {{"\xC3\xA4nderung \xC3\xA9" "crire", "1"}}),
            0);
  ASSERT_EQ(run("proc lexorine data=work.docs out=work.out key=work.key config=work.cfg "
                "language=french; var text id; run;"),
            0);
  const std::vector<double> keys = numbers("work.key", "Key");
  ASSERT_EQ(keys.size(), 2u);
  ASSERT_EQ(quvhost::make_dataset(*session_, "work.new", "text char(60)",
                                  {{"\xC3\x84NDERUNG \xC3\x84nderung \xC3\x89" "CRIRE"}}),
            0);
  ASSERT_EQ(run("data _null_; set work.new; rc = qdscore(text, \"work.cfg\", \"work.key\", "
                "\"work.qout\"); run;"),
            0);
  std::map<double, double> counts;
  const auto terms = numbers("work.qout", "_TERMNUM_"), found = numbers("work.qout", "_COUNT_");
  for (size_t i = 0; i < terms.size() && i < found.size(); ++i) counts[terms[i]] = found[i];
  // änderung twice (ÄNDERUNG, Änderung), écrire once (ÉCRIRE).
  EXPECT_EQ(counts, (std::map<double, double>{{keys[0], 2.0}, {keys[1], 1.0}}));
}

}  // namespace
