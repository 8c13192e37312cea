// How each engine type lives in a MariaDB column (engine/server/DESIGN.md,
// "What the server holds"): the column's type, and a value bound to a
// statement or read from a result, exactly.
#pragma once

#include <string>

#include "server/hall_store.h"
#include "server/mariadb/statement.h"
#include "table/DunorCursor.h"

namespace dunor::mariadb {

// The column definition after the name, e.g. "DATE NULL".
std::string ColumnType(const TDunorField& field);
// False, with what cannot be held (for the message), for a value the column
// cannot take exactly: a double that is not finite, a date outside
// 0001..9999, a DateTime that is not a whole millisecond in that range.
bool Storable(uint8_t type, const StoredValue& value, std::string& why);
// The value as the next parameter; Storable first.
void BindValue(Statement& s, uint8_t type, const StoredValue& value);
// The next result column for a field of `type`, and its value after Fetch.
void BindResult(Statement& s, uint8_t type);
void ReadValue(const Statement& s, size_t column, uint8_t type, StoredValue& value);
// A name quoted for SQL: `name`, a backtick doubled.
std::string Quoted(std::string_view name);

}  // namespace dunor::mariadb
