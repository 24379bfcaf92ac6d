// Loading a module: find the shared library under <QUVROOT>/lib/quv, call
// its mcn_main with the session's two anchors, and check the records it
// hands back before anything calls into it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "quvhost/session.h"

namespace quvhost {

struct LoadedModule {
  std::string name;          // file name without ".so"
  void *handle = nullptr;    // dlopen handle
  const unsigned char *vi = nullptr;
  const unsigned char *entry_record = nullptr;
  void *entry = nullptr;     // entry function
  uint64_t kind = 0;
};

// Checks an image-information record and its single entry record. Returns
// an empty string when they hold the fixed values, else what is wrong.
std::string check_module_records(const unsigned char *vi, const std::string &module,
                                 uint64_t expected_kind, const unsigned char **entry_record);

class ModuleLoader {
 public:
  explicit ModuleLoader(Session &s) : session_(s) {}
  ~ModuleLoader();
  // The module for a procedure, loaded on first use; null after logging why.
  const LoadedModule *load(const std::string &module, uint64_t expected_kind);
  static std::string module_for_procedure(const std::string &proc);
  // Loads every function module of the module folder not loaded yet and
  // registers the functions each one names (the entry's answers to its two
  // requests). Libraries of another kind are left alone, quietly. Returns
  // how many functions were registered.
  int load_function_modules();
  std::string module_path(const std::string &module) const;

 private:
  Session &session_;
  std::map<std::string, LoadedModule> loaded_;
};

// QUVROOT: the environment variable, else the parent of the directory
// holding the running program.
std::string default_root();

}  // namespace quvhost
