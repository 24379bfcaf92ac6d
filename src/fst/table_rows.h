// Lookup in a compiled-in table of rows completed by rows that tests add at
// run time (looked at first). Shared by the table of layouts and the table
// of alphabet kinds.
#pragma once

#include <cstddef>
#include <vector>

template <class Row, class Key, Key Row::*Field>
class table_rows {
 public:
  // The first row whose field matches, among the added rows then the table.
  template <class Match>
  static const Row *find_if(const Row *table, size_t size, Match match) {
    for (const Row *row : added())
      if (match(*row)) return row;
    for (size_t i = 0; i < size; ++i)
      if (match(table[i])) return &table[i];
    return nullptr;
  }
  static const Row *find(const Row *table, size_t size, Key key) {
    return find_if(table, size, [key](const Row &row) { return row.*Field == key; });
  }
  // Adds a row, replacing an added row with the same key; 0 for null.
  static int add(const Row *row) {
    if (row == nullptr) return 0;
    remove(row->*Field);
    added().push_back(row);
    return 1;
  }
  static void remove(Key key) {
    auto &rows = added();
    for (auto it = rows.begin(); it != rows.end(); ++it)
      if ((*it)->*Field == key) {
        rows.erase(it);
        return;
      }
  }

 private:
  static std::vector<const Row *> &added() {
    static std::vector<const Row *> rows;
    return rows;
  }
};
