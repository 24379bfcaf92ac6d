// The host's file references: short names for paths, kept in
// Session::filerefs (upper-case name -> absolute path).
#pragma once

#include <cstdint>
#include <string>

#include "host/fileref_routines.h"

namespace quvhost {

class Session;

// A valid reference name: a letter or '_', then letters, digits or '_', at
// most 8 characters (case-blind).
bool valid_fileref_name(const std::string &name);

// Assigns name (empty: a fresh temporary name) to path, stored absolute.
// *assigned receives the name used. 0 or a QUV_FR_* code.
int32_t fileref_assign(Session &s, const std::string &name, const std::string &path,
                       std::string *assigned);
// The path of an assigned name, or null.
const std::string *fileref_path(Session &s, const std::string &name);
int32_t fileref_release(Session &s, const std::string &name);

quv_fileref_routines *fileref_routines();

}  // namespace quvhost
