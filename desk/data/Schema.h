#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "data/Database.h"

// The tables of the main and the backup database, declared once: creation,
// upgrade, the datasets and the schema test all read these definitions.
namespace desk::db {

enum class ColumnType {
  Text,      // GBK text of at most `width` characters; a longer value is refused
  Memo,      // text without a width
  SmallInt,  // small integer codes (invoice type, trade type)
  Integer,   // counts and sequence numbers
  AutoId,    // the row's own number, given by the database
  Bool,      // yes/no stored as 0 or 1
  Money,     // yuan with two decimals, stored as whole fen so that sums are exact
  Float,     // quantities, unit prices, layout measures
  Date,      // ISO text "yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss", so that it sorts
};

struct ColumnDef {
  std::string name;
  ColumnType type = ColumnType::Text;
  int width = 0;  // characters, Text only
};

struct IndexDef {
  std::string name;     // as the forms know it ("name", "ID"); the database
                        // index is named after table and index
  std::string columns;  // "A;B;C"
  bool isUnique = false;
};

struct TableDef {
  std::string name;
  std::vector<ColumnDef> columns;
  std::string primaryKey;  // "A;B" or empty
  std::vector<IndexDef> indexes;

  const ColumnDef* Column(std::string_view columnName) const;
};

// Width of a text column the program declares none for.
constexpr int kDefaultTextWidth = 20;

const std::vector<TableDef>& MainTables();
const std::vector<TableDef>& BackupTables();
const TableDef* FindTable(const std::vector<TableDef>& tables, std::string_view name);

// Splits "A;B;C" into its names.
std::vector<std::string> SplitFieldList(std::string_view list);

std::string CreateTableSql(const TableDef& table);

// Creates every table and index that is missing and adds every missing
// column, all in one transaction. kDbOk or the failing status.
int CreateOrUpgrade(Database& db, const std::vector<TableDef>& tables);
// Whether CreateOrUpgrade would change anything, found by reading only:
// 1 when a table, a column or an index is missing, 0 when none is, or the
// failing status.
int NeedsUpgrade(Database& db, const std::vector<TableDef>& tables);

}  // namespace desk::db
