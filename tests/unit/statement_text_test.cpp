#include "data/statement_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apartado/failure.h"
#include "data/connection_string.h"

namespace apartado {
namespace {

using ::testing::ThrowsMessage;

TEST(StatementText, SecondStatementIsFoundOutsideQuotesAndComments) {
  for (const char* one : {"SELECT 1 ;  \r\n\t", "SELECT 1; -- c", "SELECT 1; /* c */ ;", "SELECT \"odd;name\" FROM t",
                          "UPDATE t SET a = 'x'';DELETE FROM t'", "SELECT 1 -- ;DELETE\n", "SELECT 1 /* ;DELETE */",
                          "SELECT $$a;b$$", "SELECT $tag$ ; $$ ; $tag$", "SELECT 'unclosed; DELETE FROM t"})
    EXPECT_FALSE(HasSecondStatement(one)) << one;  // the unclosed quote is for the database to refuse
  for (const char* two : {"SELECT 1;SELECT 2;", "SELECT 1; 'x'", "SELECT 1; -- c\nDELETE", "SELECT 1; /* c */ DELETE"})
    EXPECT_TRUE(HasSecondStatement(two)) << two;
}

TEST(StatementText, StatementsAnsweringRowsAreToldByTheirFirstWord) {
  for (const char* rows : {" select 1", "\n(SELECT 1) UNION (SELECT 2)", "WITH a AS (SELECT 1) SELECT * FROM a",
                           "-- c\nSELECT 1", "/* c */ VALUES (1)", "PRAGMA foreign_keys", "EXPLAIN SELECT 1"})
    EXPECT_TRUE(AnswersRows(rows)) << rows;
  for (const char* command : {"INSERT INTO t SELECT 1", "SELECTED", "", "-- SELECT\nDELETE FROM t", "BEGIN"})
    EXPECT_FALSE(AnswersRows(command)) << command;
}

TEST(StatementText, ScriptsSplitOnSeparatorsOutsideQuotesAndComments) {
  EXPECT_THAT(SplitScript("CREATE TABLE a (x INT);\nINSERT INTO a VALUES ('1;2'); -- done;\n ; SELECT $b$ ; $b$;"),
              ::testing::ElementsAre("CREATE TABLE a (x INT)", "\nINSERT INTO a VALUES ('1;2')", " SELECT $b$ ; $b$"));
}

TEST(StatementText, PlaceholdersAreRenumberedPerOccurrence) {
  const NumberedPlaceholders n =
      NumberPlaceholders("SELECT * FROM t WHERE a = :p2 AND b = :p1 OR c = :P2 AND d = ':p1' AND e::text = :p10", 10);
  EXPECT_EQ(n.Sql, "SELECT * FROM t WHERE a = :b1 AND b = :b2 OR c = :b3 AND d = ':p1' AND e::text = :b4");
  EXPECT_EQ(n.Params, (std::vector<std::size_t>{1, 0, 1, 9}));
  // Words that only start like a placeholder are left alone.
  EXPECT_EQ(NumberPlaceholders("SELECT :p1x, :param, :p", 1).Sql, "SELECT :p1x, :param, :p");
}

// Which triggers a write fires, and whether a statement may run a function
// that writes: what kept answers on a server rely on.
TEST(StatementText, WritesTellTheTriggerEventsTheyFireAndUnknownFunctionsAreFound) {
  const std::pair<const char*, char> events[] = {
      {"INSERT INTO t VALUES ('ON CONFLICT')", kOnInsert},
      {"insert into t values (1) on conflict (k) do update set v = 2", kOnInsert | kOnUpdate},
      {"INSERT OR REPLACE INTO t VALUES (1)", kOnAnyWrite},
      {"REPLACE INTO t VALUES (1)", kOnAnyWrite},
      {"UPDATE t SET v = 1", kOnUpdate},
      {"DELETE FROM t", kOnDelete},
      {"MERGE INTO t USING s ON true WHEN MATCHED THEN DELETE", kOnAnyWrite}};
  for (const auto& [text, fired] : events) EXPECT_EQ(static_cast<int>(WriteEventsOf(text)), fired) << text;
  for (const char* known :
       {"SELECT COUNT(*) FROM t WHERE k IN (SELECT k FROM u) AND COALESCE(e, '') <> 'f(x)'",
        "INSERT INTO t (a, b) VALUES (1, GETDATE())", "SELECT CAST(a AS numeric(20,6)), b::numeric(20,6) FROM t",
        "UPDATE t SET v = lower(v) WHERE EXISTS (SELECT 1)", "SELECT a FROM t -- writer(1)\n"})
    EXPECT_FALSE(CallsUnknownFunction(known)) << known;
  for (const char* unknown : {"SELECT writer(1)", "SELECT a FROM t WHERE nextval ('s') > 0",
                              "UPDATE t SET v = public.lower(v)", "INSERT INTO t VALUES (writer())"})
    EXPECT_TRUE(CallsUnknownFunction(unknown)) << unknown;
}

TEST(ConnectionString, NamesTheBackendsConnectStringOrWhyItIsRefused) {
  for (const char* path : {"/var/lib/my data/a.db", "C:\\datos\\a.db", ":memory:"})
    EXPECT_EQ(ParseConnectionString(path).SociConnect, path);
  EXPECT_EQ(ParseConnectionString("sqlite:/tmp/a=b.db").SociConnect, "db=\"/tmp/a=b.db\"");
  EXPECT_EQ(ParseConnectionString("odbc:DSN=Suite;UID=sa").SociConnect, "DSN=Suite;UID=sa");
  EXPECT_EQ(ParseConnectionString("postgres://u:p%27w@db.example/suite?sslmode=disable").SociConnect,
            "user='u' password='p\\'w' dbname='suite' host='db.example' sslmode='disable'");
  for (const auto& [given, message] : std::initializer_list<std::pair<const char*, const char*>>{
           {"", "The database connection string is empty"},
           {"sqlite:", "The SQLite connection string names no database file"},
           {"odbc:", "The ODBC connection string is empty"},
           {"mysql://host/db",
            "Unknown database kind \"mysql:\" in the connection string: use a file path, "
            "sqlite:PATH, postgresql://... or odbc:..."},
           {"postgresql://host/db?application_name=a%20b",
            "The PostgreSQL connection value of application_name holds a blank, which cannot be passed on"},
           {"postgresql://host/db?nosuch=1",
            "Invalid PostgreSQL connection string: invalid URI query parameter: \"nosuch\""}})
    EXPECT_THAT([&] { ParseConnectionString(given); }, ThrowsMessage<Failure>(message)) << given;
}

}  // namespace
}  // namespace apartado
