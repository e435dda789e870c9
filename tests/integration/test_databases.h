#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apartado/database.h"

namespace apartado::testing {

// A new SQLite file (another on every call), plus, when APARTADO_TEST_PG names a PostgreSQL server (a libpq URI),
// that server natively and through psqlODBC (OdbcOverPostgres).
std::vector<std::string> TestConnectionStrings();

// The ODBC connection string ("odbc:DRIVER={PostgreSQL Unicode};SERVER=...") of the server a libpq URI
// (postgresql://user[:password]@host[:port]/database) names; empty when the text is no such URI.
std::string OdbcOverPostgres(const std::string& uri);

// Opens the database emptied: SQLite files are deleted first, a PostgreSQL database (native or through ODBC) gets a
// new, empty public schema.
std::unique_ptr<Database> OpenFresh(const std::string& connectionString);

inline bool IsOdbcString(const std::string& connection) { return connection.rfind("odbc:", 0) == 0; }
// A PostgreSQL server, natively or through ODBC (the only ODBC database the tests reach).
inline bool IsPostgresString(const std::string& connection) {
  return connection.rfind("postgres", 0) == 0 || IsOdbcString(connection);
}

// The name of a backend's instance of a parameterised suite.
inline std::string BackendName(const std::string& connection) {
  if (IsOdbcString(connection)) return "PostgreSQLOverODBC";
  return IsPostgresString(connection) ? "PostgreSQL" : "SQLite";
}

// TEST_Ps run on each backend by APARTADO_INSTANTIATE_BACKENDS(Suite), on an emptied database named by GetParam().
class BackendTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { db_ = OpenFresh(GetParam()); }
  Database& Db() { return *db_; }
  bool IsPostgres() const { return IsPostgresString(GetParam()); }
  bool IsOdbc() const { return IsOdbcString(GetParam()); }
  // Every row of a query as one line, its columns as text (dates as
  // YYYY-MM-DD HH:MM:SS, null as NULL) separated by '|'.
  std::string Rows(const std::string& sql, const std::vector<Variant>& params = {}) {
    std::string text;
    const TableRecordset rows = Db().Query(sql, params);
    for (const std::vector<Variant>& row : rows.Rows()) {
      for (std::size_t i = 0; i < row.size(); ++i)
        text += (i ? "|" : "") + (row[i].IsNull() ? "NULL" : row[i].ToText());
      text += "\n";
    }
    return text;
  }
  // The first column of the first row the query answers, as text ("NULL" for a null).
  std::string Value(const std::string& sql) {
    const TableRecordset rows = Db().Query(sql);
    if (rows.Rows().empty()) return "(no row)";
    return rows.Rows()[0][0].IsNull() ? "NULL" : rows.Rows()[0][0].ToText();
  }
  // How many rows `from` (a table, possibly followed by a WHERE clause) holds.
  long long Count(const std::string& from) { return std::stoll(Value("SELECT COUNT(*) FROM " + from)); }

  std::unique_ptr<Database> db_;
};

}  // namespace apartado::testing

#define APARTADO_INSTANTIATE_BACKENDS(Suite)                                                                     \
  INSTANTIATE_TEST_SUITE_P(                                                                                      \
      Backends, Suite, ::testing::ValuesIn(::apartado::testing::TestConnectionStrings()), [](const auto& info) { \
        return ::apartado::testing::BackendName(info.param);                                                     \
      })
