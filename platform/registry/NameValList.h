// A list of name/value pairs handed out by the product's databases.
//
// The list holds pointers; whoever made the list deletes every entry and then
// the list (the list's destructor leaves the entries alone).
#pragma once

#include <list>
#include <string>

struct NameVal {
  std::string name;
  std::string value;
  ~NameVal() {}
};

struct NameValList {
  NameValList() : reserved(0) {}
  ~NameValList() {}

  // Kept for the layout the product's callers know; not used.
  unsigned long reserved;
  std::list<NameVal*> nvList;
};
