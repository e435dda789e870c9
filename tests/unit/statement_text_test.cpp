#include "data/statement_text.h"

#include <gtest/gtest.h>

#include "apartado/failure.h"
#include "data/connection_string.h"

namespace apartado {
namespace {

TEST(StatementText, SecondStatementIsFoundOutsideQuotesAndComments) {
  struct Case {
    const char* text;
    bool second;
  } cases[] = {
      {"SELECT 1", false},
      {"SELECT 1;", false},
      {"SELECT 1 ;  \r\n\t", false},
      {"SELECT 1; -- trailing comment", false},
      {"SELECT 1; /* trailing */ ;", false},
      {"UPDATE t SET a = 'x;y' WHERE b = 'it''s; fine'", false},
      {"UPDATE t SET a = 'x'';DELETE FROM t'", false},
      {"SELECT \"odd;name\" FROM t", false},
      {"SELECT 1 -- ; DELETE FROM t\n", false},
      {"SELECT 1 /* ; DELETE FROM t */", false},
      {"SELECT $$a;b$$", false},
      {"SELECT $tag$ ; $$ ; $tag$ FROM t", false},
      {"SELECT 1; SELECT 2", true},
      {"SELECT 1;SELECT 2;", true},
      {"UPDATE t SET a = 'x'; DELETE FROM t", true},
      {"SELECT 1; 'text'", true},
      {"SELECT 1; -- c\nDELETE FROM t", true},
      {"SELECT 1; /* c */ DELETE FROM t", true},
      {"SELECT 'unclosed; DELETE FROM t", false},  // all one (bad) statement for the database to refuse
  };
  for (const Case& c : cases) EXPECT_EQ(HasSecondStatement(c.text), c.second) << c.text;
}

TEST(StatementText, StatementsAnsweringRowsAreToldByTheirFirstWord) {
  for (const char* text :
       {"SELECT 1", "  select 1", "\n(SELECT 1) UNION (SELECT 2)", "WITH a AS (SELECT 1) SELECT * FROM a",
        "-- note\nSELECT 1", "/* note */ Select 1", "VALUES (1)", "PRAGMA journal_mode", "EXPLAIN SELECT 1"})
    EXPECT_TRUE(AnswersRows(text)) << text;
  for (const char* text : {"INSERT INTO t SELECT 1", "UPDATE t SET a = 1", "DELETE FROM t", "CREATE TABLE t (a INT)",
                           "SELECTED", "", "   ", "-- SELECT\nDELETE FROM t", "BEGIN"})
    EXPECT_FALSE(AnswersRows(text)) << text;
}

TEST(StatementText, ScriptsSplitOnSeparatorsOutsideQuotes) {
  EXPECT_EQ(SplitScript("CREATE TABLE a (x INT);\nINSERT INTO a VALUES ('1;2'); -- done;\n\n"),
            (std::vector<std::string>{"CREATE TABLE a (x INT)", "\nINSERT INTO a VALUES ('1;2')"}));
  EXPECT_EQ(
      SplitScript("CREATE FUNCTION f() RETURNS int AS $body$ BEGIN RETURN 1; END; $body$ LANGUAGE plpgsql;"
                  "SELECT f()"),
      (std::vector<std::string>{
          "CREATE FUNCTION f() RETURNS int AS $body$ BEGIN RETURN 1; END; $body$ LANGUAGE plpgsql", "SELECT f()"}));
  EXPECT_TRUE(SplitScript(" ; -- nothing\n ;").empty());
}

TEST(StatementText, PlaceholdersAreRenumberedPerOccurrence) {
  const NumberedPlaceholders n =
      NumberPlaceholders("SELECT * FROM t WHERE a = :p2 AND b = :p1 OR c = :P2 AND d = ':p1' AND e::text = :p10", 10);
  EXPECT_EQ(n.Sql, "SELECT * FROM t WHERE a = :b1 AND b = :b2 OR c = :b3 AND d = ':p1' AND e::text = :b4");
  EXPECT_EQ(n.Params, (std::vector<std::size_t>{1, 0, 1, 9}));
  // Words that only start like a placeholder are left alone.
  const NumberedPlaceholders words = NumberPlaceholders("SELECT :p1x, :param, :p", 1);
  EXPECT_EQ(words.Sql, "SELECT :p1x, :param, :p");
  EXPECT_TRUE(words.Params.empty());
}

TEST(StatementText, PlaceholderBeyondTheParametersIsRefused) {
  for (const char* sql : {"SELECT :p3", "SELECT :p0"}) {
    try {
      NumberPlaceholders(sql, 2);
      ADD_FAILURE() << sql;
    } catch (const Failure& f) {
      EXPECT_EQ(std::string(f.what()), std::string("Placeholder ") + (sql + 7) + " has no parameter: 2 given");
    }
  }
}

TEST(ConnectionString, NamesTheBackendAndItsConnectString) {
  struct Case {
    const char* given;
    Backend backend;
    const char* soci;
  } cases[] = {
      {"apartado.db", Backend::SQLite, "apartado.db"},
      {"/var/lib/my data/apartado.db", Backend::SQLite, "/var/lib/my data/apartado.db"},
      {"sqlite:/tmp/a.db", Backend::SQLite, "/tmp/a.db"},
      {"sqlite::memory:", Backend::SQLite, ":memory:"},
      {":memory:", Backend::SQLite, ":memory:"},
      {"C:\\datos\\apartado.db", Backend::SQLite, "C:\\datos\\apartado.db"},
      {"/tmp/a=b.db", Backend::SQLite, "db=\"/tmp/a=b.db\""},
      {"postgresql://postgres@127.0.0.1:54331/postgres", Backend::PostgreSQL,
       "user='postgres' dbname='postgres' host='127.0.0.1' port='54331'"},
      {"postgres://u:p%27w@db.example/suite?sslmode=disable", Backend::PostgreSQL,
       "user='u' password='p\\'w' dbname='suite' host='db.example' sslmode='disable'"},
      {"odbc:DSN=Suite;UID=sa", Backend::ODBC, "DSN=Suite;UID=sa"},
  };
  for (const Case& c : cases) {
    const BackendTarget t = ParseConnectionString(c.given);
    EXPECT_EQ(t.Kind, c.backend) << c.given;
    EXPECT_EQ(t.SociConnect, c.soci) << c.given;
  }
}

TEST(ConnectionString, BadStringsAreRefusedWithAReason) {
  struct Case {
    const char* given;
    const char* message;
  } cases[] = {
      {"", "The database connection string is empty"},
      {"sqlite:", "The SQLite connection string names no database file"},
      {"odbc:", "The ODBC connection string is empty"},
      {"mysql://host/db",
       "Unknown database kind \"mysql:\" in the connection string: use a file path, sqlite:PATH, postgresql://... "
       "or odbc:..."},
      {"postgresql://host/db?application_name=a%20b",
       "The PostgreSQL connection value of application_name holds a blank, which cannot be passed on"},
      {"postgresql://host/db?nosuch=1",
       "Invalid PostgreSQL connection string: invalid URI query parameter: \"nosuch\""},
  };
  for (const Case& c : cases) {
    try {
      ParseConnectionString(c.given);
      ADD_FAILURE() << c.given;
    } catch (const Failure& f) {
      EXPECT_EQ(std::string(f.what()), c.message) << c.given;
    }
  }
}

}  // namespace
}  // namespace apartado
