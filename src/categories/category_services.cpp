#include "categories/category_services.h"

mcat_services *get_mcat_services() {
  static mcat_services table{};
  return &table;
}
