#include "kix/kix_services.h"

kix_services *get_kix_services() {
  static kix_services table{};
  return &table;
}
