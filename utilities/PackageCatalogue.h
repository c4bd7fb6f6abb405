// Predicates and lists over the product's numeric package identifiers, and
// lists formatted for SQL IN clauses.
#pragma once

#include <string>
#include <vector>

#include "platform/sys/OxExport.h"

// One row of the database package table.
struct DbPackageInfo {
  int packageId;
  bool flag;         // true in every row
  bool nonServerDb;  // a database package that does not belong to the management server
  DbPackageInfo(int id, bool f, bool nonServer) : packageId(id), flag(f), nonServerDb(nonServer) {}
};

extern "C" {
OX_API bool IsBasePackage(const unsigned long& packageId);
OX_API bool IsMediaAgentPackage(const unsigned long& packageId);
OX_API bool IsFSPackage(const unsigned long& packageId);
OX_API bool IsSRMAgentPackage(const unsigned long& packageId);
OX_API bool isThirdPartyPackage(int packageId);
OX_API bool IsDBPackage(const unsigned long& packageId);
// False for an identifier that is not in the database package table.
OX_API bool IsNonVL_DBPackage(const unsigned long& packageId);

// Each clears ids and appends the identifiers in their fixed order.
OX_API void GetAllMediaAgentPackages(std::vector<int>& ids);
OX_API void GetAllBasePackages(std::vector<int>& ids);
OX_API void GetAllVLPackages(std::vector<int>& ids);
OX_API void GetAllDBPackages(std::vector<int>& ids);

OX_API bool IsPembroVersionSupported(int& release);
}

// "( 1, 2)" for {1, 2}; false with out = "(" for an empty list.
OX_API bool GetCommaSeperatedList(const std::vector<int>& ids, std::string& out);
// "('a','b''c')" for {a, b'c} (single quotes doubled); false with out = "(" when empty.
OX_API bool GetCommaSeperatedList(const std::vector<std::string>& items, std::string& out);
