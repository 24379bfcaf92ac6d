// The host's national-language extension: encoding numbers by name,
// transcoders over iconv, and the session encoding with its locale
// (host/national_routines.h gives the contract).
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "host/national_routines.h"

namespace quvhost {

class Session;

// The number of an encoding name (case-blind; '_' counts as '-'; trailing
// blanks do not count), 0 when unknown.
int32_t encoding_number(const std::string &name);
// The canonical name of a number, empty when unknown.
std::string encoding_canonical_name(int32_t number);
// The locale code of an encoding number (QUV_LOCALE_*), 0 when unknown.
int32_t encoding_locale(int32_t number);
// The first four characters of the name, lower case, without '-' and '_'
// ("utf8" for "UTF-8", "cp12" for "cp_1252").
std::string locale_prefix(const std::string &name);

class NationalStore {
 public:
  explicit NationalStore(Session &s) : session_(s) {}
  ~NationalStore();
  NationalStore(const NationalStore &) = delete;
  NationalStore &operator=(const NationalStore &) = delete;

  static quv_national_routines *routines();

  Session &session() { return session_; }
  std::set<quv_nls *> exts_;
  std::set<quv_transcoder *> transcoders_;

 private:
  Session &session_;
};

}  // namespace quvhost
