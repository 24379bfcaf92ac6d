// The same documents give the same terms in every session encoding: a
// session in a code page or a double-byte encoding finds the words of a
// UTF-8 session, written in its own encoding, and KEY and OUT agree on them.
#include <iconv.h>

#include <map>
#include <string>

#include "documents_fixture.h"

namespace {

// Converts between UTF-8 and an encoding by its iconv name; every test
// text is representable in the encodings it is run in.
std::string convert(const std::string &text, const char *from, const char *to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return "<no converter>";
  std::string in = text, out(text.size() * 4 + 16, '\0');
  char *ip = in.data(), *op = out.data();
  size_t il = in.size(), ol = out.size();
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return "<not convertible>";
  out.resize(out.size() - ol);
  return out;
}

struct EncodingCase {
  const char *name;
  const char *session;  // as --encoding takes it
  const char *iconv;    // the same encoding for the test's own conversions
  const char *text;     // UTF-8
};

void PrintTo(const EncodingCase &c, std::ostream *os) { *os << c.name; }

class SessionEncodings : public Documents, public ::testing::WithParamInterface<EncodingCase> {
 protected:
  // Term -> "Freq/numdocs" of a KEY data set, the terms converted to UTF-8,
  // after checking that every OUT row's term is its KEY row's term.
  std::map<std::string, std::string> terms(const std::string &key, const std::string &out,
                                           const char *iconvName) {
    std::map<std::string, std::string> byNumber, result;
    for (Row &r : rows(key)) {
      if (r["_ispar"] == "+") continue;
      byNumber[r["Key"]] = r["Term"];
      std::string term = iconvName ? convert(r["Term"], iconvName, "UTF-8") : r["Term"];
      result[term] = r["Freq"] + "/" + r["numdocs"];
    }
    for (Row &r : rows(out))
      EXPECT_EQ(r["_TERM_"], byNumber[r["_TERMNUM_"]]) << "OUT and KEY disagree on term "
                                                       << r["_TERMNUM_"];
    return result;
  }
};

TEST_P(SessionEncodings, FindTheTermsOfAUtf8Session) {
  const EncodingCase &c = GetParam();
  auto step = [&](const std::string &s) {
    return run("proc lexorine data=d" + s + " out=o" + s + " key=k" + s + " addterm; var text; run;");
  };
  table("work.du", "text char(200), id num", {{c.text, "1"}, {c.text, "2"}});
  ASSERT_EQ(step("u"), 0);
  auto expected = terms("work.ku", "work.ou", nullptr);
  ASSERT_FALSE(expected.empty());

  session_->set_encoding(c.session);
  std::string local = convert(c.text, "UTF-8", c.iconv);
  table("work.ds", "text char(200), id num", {{local, "1"}, {local, "2"}});
  ASSERT_EQ(step("s"), 0);
  EXPECT_EQ(terms("work.ks", "work.os", c.iconv), expected);
  EXPECT_EQ(count(710, 953), 0) << "every character converts";
}

// Accented words in the Western code pages.
const char kWestern[] = "Caf\xC3\xA9 na\xC3\xAFve \xC3\xA9t\xC3\xA9 \xC3\xBC" "ber Stra\xC3\x9F" "e, "
                        "D\xC3\xA9j\xC3\xA0 \xC3\x89T\xC3\x89 \xC2\xAB" "cr\xC3\xA8me\xC2\xBB caf\xC3\xA9.";
const char kEuro[] = "Preis 5\xE2\x82\xAC \xC5\x92uvre \xC5\x93uvre";

INSTANTIATE_TEST_SUITE_P(
    Lexorine, SessionEncodings,
    ::testing::Values(EncodingCase{"latin1", "latin1", "ISO-8859-1", kWestern},
                      EncodingCase{"wlatin1", "wlatin1", "CP1252", kWestern},
                      EncodingCase{"cp_1252", "cp_1252", "CP1252", kWestern},
                      EncodingCase{"cp_1252_euro", "cp_1252", "CP1252", kEuro},
                      EncodingCase{"latin9", "latin9", "ISO-8859-15", kWestern},
                      EncodingCase{"latin9_euro", "latin9", "ISO-8859-15", kEuro}),
    [](const ::testing::TestParamInfo<EncodingCase> &i) { return std::string(i.param.name); });

}  // namespace
