// How a call stub finds its routine: a slot is usable only when the table
// the host handed over is large enough to hold it and the slot is set, so a
// smaller or older host, or a family it does not serve, answers "not served"
// instead of jumping through garbage.
#pragma once

#include <cstddef>

#include "host/host_table.h"

quv_host_table *quv_host_routines();

// Bytes from the start of a record to the end of one of its fields.
template <class Record, class Field>
size_t quv_field_end(Field Record::*member) {
  static const Record probe{};
  return static_cast<size_t>(reinterpret_cast<const char *>(&(probe.*member)) -
                             reinterpret_cast<const char *>(&probe)) +
         sizeof(Field);
}

// A routine of the table itself.
template <class F>
F quv_table_slot(F quv_host_table::*member) {
  quv_host_table *t = quv_host_routines();
  if (!t || t->size < quv_field_end(member)) return nullptr;
  return t->*member;
}

// A routine of a family sub-table (data sets, file references, ...); each
// sub-table starts with its own size.
template <class Family, class F>
F quv_family_slot(Family *quv_host_table::*family, F Family::*member) {
  quv_host_table *t = quv_host_routines();
  if (!t || t->size < quv_field_end(family) || !(t->*family)) return nullptr;
  Family *d = t->*family;
  if (d->size < quv_field_end(member)) return nullptr;
  return d->*member;
}
