#include "database/statement_analysis.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "apartado/failure.h"
#include "database/connection_string.h"
#include "database/odbc_direct.h"

namespace apartado {
namespace {

using ::testing::ThrowsMessage;

TEST(StatementText, SecondStatementIsFoundOutsideEachDialectsQuotesAndComments) {
  // A second statement when read as SQLite, PostgreSQL and SQL Server read it.
  for (const auto& [text, sqlite, postgres, sqlServer] :
       std::initializer_list<std::tuple<const char*, bool, bool, bool>>{
           {"SELECT 1 ;  \r\n\t", false, false, false},
           {"SELECT 1; -- c", false, false, false},
           {"SELECT 1; /* c */ ;", false, false, false},
           {"SELECT \"odd;name\" FROM t", false, false, false},
           {"UPDATE t SET a = 'x'';DELETE FROM t'", false, false, false},
           {"SELECT 1 /* ;DELETE */", false, false, false},
           {"SELECT 'unclosed; DELETE FROM t", false, false, false},  // for the database to refuse
           {"SELECT 1;SELECT 2;", true, true, true},
           {"SELECT 1; 'x'", true, true, true},
           {"SELECT 1; -- c\nDELETE", true, true, true},
           {"SELECT 1; /* c */ DELETE", true, true, true},
           // Comments nest on PostgreSQL and SQL Server, not on SQLite.
           {"SELECT '' /* /* */ ' */, 1; DROP TABLE c; --'", false, true, true},
           // E'...' takes backslash escapes on PostgreSQL only.
           {"SELECT '' || E'\\' ', 1; DELETE FROM t; --'", false, true, false},
           {"SELECT 1 AS e'x'; DELETE FROM t; --'", true, true, true},
           // Names in brackets (SQLite, SQL Server, which doubles ]) and backticks (SQLite).
           {"SELECT [x'] ; DROP TABLE t --'", true, false, true},
           {"SELECT [a]]'] ; DROP TABLE t --'", false, false, true},
           {"SELECT `a'` ; DROP TABLE t --'", true, false, false},
           // Dollar quotes are PostgreSQL's; in a name, '$' is part of it.
           {"SELECT $$a;b$$", true, false, true},
           {"SELECT $tag$ ; $$ ; $tag$", true, false, true},
           {"SELECT a$b$ ; DROP TABLE t; $b$", true, true, true},
           // A lone CR ends a line comment on PostgreSQL.
           {"SELECT 1 -- ;x\r; DROP TABLE t", false, true, false},
       }) {
    EXPECT_EQ(HasSecondStatement(text, SqlDialect::SQLite), sqlite) << text;
    EXPECT_EQ(HasSecondStatement(text, SqlDialect::PostgreSQL), postgres) << text;
    EXPECT_EQ(HasSecondStatement(text, SqlDialect::SqlServer), sqlServer) << text;
    EXPECT_EQ(HasSecondStatement(text), sqlite || postgres || sqlServer) << text;
  }
}

TEST(StatementText, StatementsAnsweringRowsAreToldByTheirFirstWord) {
  for (const char* rows : {" select 1", "\n(SELECT 1) UNION (SELECT 2)", "WITH a AS (SELECT 1) SELECT * FROM a",
                           "-- c\nSELECT 1", "/* c */ VALUES (1)", "PRAGMA foreign_keys", "EXPLAIN SELECT 1"})
    EXPECT_TRUE(AnswersRows(rows)) << rows;
  for (const char* command : {"INSERT INTO t SELECT 1", "SELECTED", "", "-- SELECT\nDELETE FROM t", "BEGIN"})
    EXPECT_FALSE(AnswersRows(command)) << command;
}

TEST(StatementText, ScriptsSplitOnSeparatorsOutsideQuotesAndComments) {
  EXPECT_THAT(SplitScript("CREATE TABLE a (x INT);\nINSERT INTO a VALUES ('1;2'); -- done;\n ; SELECT $b$ ; $b$;",
                          SqlDialect::PostgreSQL),
              ::testing::ElementsAre("CREATE TABLE a (x INT)", "\nINSERT INTO a VALUES ('1;2')", " SELECT $b$ ; $b$"));
}

TEST(StatementText, PlaceholdersAreRenumberedPerOccurrence) {
  const NumberedPlaceholders n =
      NumberPlaceholders("SELECT * FROM t WHERE a = :p2 AND b = :p1 OR c = :P2 AND d = ':p1' AND e::text = :p10", 10);
  EXPECT_EQ(n.sql, "SELECT * FROM t WHERE a = :b1 AND b = :b2 OR c = :b3 AND d = ':p1' AND e::text = :b4");
  EXPECT_EQ(n.params, (std::vector<std::size_t>{1, 0, 1, 9}));
  // Words that only start like a placeholder are left alone.
  EXPECT_EQ(NumberPlaceholders("SELECT :p1x, :param, :p", 1).sql, "SELECT :p1x, :param, :p");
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

using Written = std::optional<std::vector<std::string>>;

TEST(StatementText, PlpgsqlBodiesTellTheTablesTheyWrite) {
  const std::pair<const char*, Written> told[] = {
      // Nothing written: settings, locks, conditions, a refusal.
      {"\nBEGIN\n  IF NULLIF(current_setting('apartado.x', true), '') IS NOT NULL THEN\n"
       "    PERFORM set_config('apartado.y', NEW.a, true);\n  END IF;\n  RETURN NULL;\nEND\n",
       std::vector<std::string>{}},
      {"BEGIN RAISE EXCEPTION 'INSERT INTO t is refused; EXECUTE nothing'; END", std::vector<std::string>{}},
      {"BEGIN PERFORM 1 FROM t WHERE k = NEW.k FOR UPDATE; PERFORM 1 FROM u FOR NO KEY UPDATE; RETURN NEW; END",
       std::vector<std::string>{}},
      // Quotes, comments and dollar quotes hide what they hold.
      {"BEGIN -- DELETE FROM a\n /* UPDATE b /* nested */ EXECUTE x */ INSERT INTO \"c\" IS NOT; END", std::nullopt},
      {"BEGIN -- DELETE FROM a\n /* UPDATE b /* nested */ EXECUTE x */ INSERT INTO c VALUES ($q$DELETE$q$, "
       "E'\\' EXECUTE'); END",
       std::vector<std::string>{"c"}},
      // Each kind of write, an upsert's own UPDATE not counted, names folded.
      {"BEGIN INSERT INTO Log (a, b) VALUES (LOCALTIMESTAMP(0), COALESCE(NEW.a, 0) - ROUND(OLD.a, 2)); "
       "UPDATE ONLY Stock SET q = q + 1 WHERE k = NEW.k; DELETE FROM ONLY Old_Rows WHERE k = OLD.k; "
       "INSERT INTO Version (t, v) VALUES (TG_TABLE_NAME, 1) ON CONFLICT (t) DO UPDATE SET v = Version.v + 1; "
       "RETURN NULL; END",
       std::vector<std::string>{"log", "stock", "old_rows", "version"}},
      // A data-modifying WITH.
      {"BEGIN WITH d AS (UPDATE a SET s = 'x' RETURNING k, q) UPDATE b SET q = b.q + d.q FROM (SELECT k, "
       "SUM(COALESCE(q, 0)) AS q FROM d GROUP BY k) d WHERE b.k = d.k; RETURN NULL; END",
       std::vector<std::string>{"a", "b"}},
      {"BEGIN WITH gone AS (DELETE FROM a RETURNING *) INSERT INTO b SELECT * FROM gone; RETURN NULL; END",
       std::vector<std::string>{"a", "b"}},
      // Whatever is not told from the text: anything.
      {"BEGIN EXECUTE 'DELETE FROM ' || TG_ARGV[0]; RETURN NULL; END", std::nullopt},
      {"BEGIN CALL refresh_totals(); END", std::nullopt},
      {"BEGIN COPY a FROM '/tmp/a.csv'; END", std::nullopt},
      {"BEGIN TRUNCATE other_table; RETURN NULL; END", std::nullopt},
      {"BEGIN MERGE INTO a USING b ON a.k = b.k WHEN MATCHED THEN DELETE; END", std::nullopt},
      {"BEGIN PERFORM writer(NEW.k); RETURN NULL; END", std::nullopt},
      {"BEGIN INSERT INTO a VALUES (nextval('s')); END", std::nullopt},
      {"BEGIN INSERT INTO a VALUES (pg_catalog.coalesce(1, 2)); END", std::nullopt},
      {"BEGIN SELECT lo_import('/tmp/x') INTO v; END", std::nullopt},
      {"BEGIN INSERT INTO other_schema.a VALUES (1); END", std::nullopt},
      {"BEGIN UPDATE \"Mixed\" SET a = 1; END", std::nullopt},
      {"BEGIN INSERT INTO a$b VALUES (1); END", std::nullopt},
      {"BEGIN INSERT a VALUES (1); END", std::nullopt},
      {"BEGIN DELETE a; END", std::nullopt},
      {"BEGIN SET LOCAL role = 'x'; INSERT INTO a VALUES (1); END", std::nullopt},
      {"BEGIN PERFORM set_config('search_path', 'other', true); INSERT INTO a VALUES (1); END", std::nullopt},
      {"BEGIN DO $d$ BEGIN DELETE FROM a; END $d$; END", std::nullopt},
      {"BEGIN CREATE TEMP TABLE t (a int); END", std::nullopt},
      {"BEGIN FOR r IN EXECUTE 'SELECT 1' LOOP END LOOP; END", std::nullopt}};
  for (const auto& [body, expected] : told) EXPECT_EQ(TablesPlpgsqlWrites(body), expected) << body;
}

TEST(StatementText, LockingReadsAreTold) {
  for (const char* locks : {"SELECT * FROM t WHERE k = :p1 FOR UPDATE", "select a from t for no key update nowait",
                            "SELECT a FROM t WHERE k = 1 FOR SHARE"})
    EXPECT_TRUE(LocksRowsRead(locks)) << locks;
  for (const char* reads : {"SELECT * FROM t WHERE k = :p1", "SELECT a FROM t FOR KEY SHARE",
                            "SELECT 'FOR UPDATE' FROM t", "SELECT a FROM t -- FOR UPDATE\n", "SELECT for_update FROM t"})
    EXPECT_FALSE(LocksRowsRead(reads)) << reads;
}

TEST(ConnectionString, NamesTheBackendsConnectStringOrWhyItIsRefused) {
  for (const char* path : {"/var/lib/my data/a.db", "C:\\datos\\a.db", ":memory:"})
    EXPECT_EQ(ParseConnectionString(path).sociConnect, path);
  EXPECT_EQ(ParseConnectionString("sqlite:/tmp/a=b.db").sociConnect, "db=\"/tmp/a=b.db\"");
  EXPECT_EQ(ParseConnectionString("odbc:DSN=Suite;UID=sa").sociConnect, "DSN=Suite;UID=sa");
  // A connection gives up after 10 seconds unless the URI or PGCONNECT_TIMEOUT says otherwise.
  ::unsetenv("PGCONNECT_TIMEOUT");
  EXPECT_EQ(ParseConnectionString("postgres://u:p%27w@db.example/suite?sslmode=disable").sociConnect,
            "user='u' password='p\\'w' dbname='suite' host='db.example' sslmode='disable' connect_timeout='10'");
  EXPECT_EQ(ParseConnectionString("postgresql://db.example/suite?connect_timeout=3").sociConnect,
            "connect_timeout='3' dbname='suite' host='db.example'");
  ::setenv("PGCONNECT_TIMEOUT", "4", 1);
  EXPECT_EQ(ParseConnectionString("postgresql:///suite").sociConnect, "dbname='suite'");
  ::unsetenv("PGCONNECT_TIMEOUT");
  // Read-only SQLite: an SQLite URI that creates nothing; immutable where no writer can be.
  EXPECT_EQ(ParseConnectionString("/tmp/my data/a%b.db", true).sociConnect,
            "db=\"file:/tmp/my%20data/a%25b.db?mode=ro&immutable=1\"");  // no such folder to write in
  EXPECT_EQ(ParseConnectionString("sqlite:/tmp/a.db", true).sociConnect, "db=\"file:/tmp/a.db?mode=ro\"");
  EXPECT_EQ(ParseConnectionString(":memory:", true).sociConnect, ":memory:");
  // Messages name a database without its password.
  for (const auto& [given, shown] : std::initializer_list<std::pair<const char*, const char*>>{
           {"postgresql://u:s3cr%40t@db:5432/suite?password=x&sslmode=require&password=y",
            "postgresql://u@db:5432/suite?sslmode=require"},
           {"postgres://db/suite?password=x", "postgres://db/suite"},
           {"odbc:DSN=Suite;UID=sa;PWD={a;b}}c};Password=x;APP=y", "odbc:DSN=Suite;UID=sa;APP=y"},
           {"/var/lib/a.db", "/var/lib/a.db"}})
    EXPECT_EQ(DisplayedConnection(given), shown) << given;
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
    EXPECT_THAT([text = given] { ParseConnectionString(text); }, ThrowsMessage<Failure>(message)) << given;
}

TEST(OdbcConnection, DialectComesFromTheDbmsNameTheDriverGives) {
  for (const auto& [dbms, dialect] :
       {std::pair{"PostgreSQL", SqlDialect::PostgreSQL}, {"SQLite", SqlDialect::SQLite},
        {"SQLite3", SqlDialect::SQLite}, {"Microsoft SQL Server", SqlDialect::SqlServer}, {"", SqlDialect::SqlServer}})
    EXPECT_EQ(DialectOfDbms(dbms), dialect) << dbms;
}

TEST(OdbcConnection, PsqlOdbcLeavesAFailedTransactionAsTheServerDoesUnlessTheStringSaysOtherwise) {
  const std::string all = "Protocol=7.4-0;MaxVarcharSize=65535;UseServerSidePrepare=0";
  EXPECT_EQ(WithPsqlOdbcDefaults("DRIVER={PostgreSQL Unicode};SERVER=h"), "DRIVER={PostgreSQL Unicode};SERVER=h;" + all);
  EXPECT_EQ(WithPsqlOdbcDefaults("DSN=Suite;"), "DSN=Suite;" + all);
  EXPECT_EQ(WithPsqlOdbcDefaults("DSN=Suite; protocol=7.4-2;UseServerSidePrepare=1"),
            "DSN=Suite; protocol=7.4-2;UseServerSidePrepare=1;MaxVarcharSize=65535");
  EXPECT_EQ(WithPsqlOdbcDefaults("DSN=Suite;MAXVARCHARSIZE=100"),
            "DSN=Suite;MAXVARCHARSIZE=100;Protocol=7.4-0;UseServerSidePrepare=0");
  // A keyword inside a braced value is no keyword.
  EXPECT_EQ(WithPsqlOdbcDefaults("DSN=Suite;PWD={a;Protocol=1}"), "DSN=Suite;PWD={a;Protocol=1};" + all);
  EXPECT_TRUE(OdbcSetsKeyword("DSN=x;UID=sa", "uid"));
  EXPECT_FALSE(OdbcSetsKeyword("DSN=x;UIDX=sa", "uid"));
}

TEST(OdbcConnection, PsqlOdbcDiagnosticsKeepTheServersPrimaryMessage) {
  EXPECT_EQ(OdbcMessage("ERROR: relation \"nada\" does not exist;\nError while preparing parameters"),
            "relation \"nada\" does not exist");
  EXPECT_EQ(OdbcMessage("ERROR: duplicate key value violates unique constraint \"u_pkey\"\nDETAIL: Key (i)=(1) "
                        "already exists.;\nError while executing the query"),
            "duplicate key value violates unique constraint \"u_pkey\"");
  EXPECT_EQ(OdbcMessage("FATAL:  terminating connection due to administrator command\nserver closed the connection"),
            "terminating connection due to administrator command");
  EXPECT_EQ(OdbcMessage("[unixODBC][Driver Manager]Data source name not found"),
            "[unixODBC][Driver Manager]Data source name not found");
  for (const char* conflict : {"40001", "40P01", "55P03"}) EXPECT_TRUE(IsOdbcConflict(conflict)) << conflict;
  EXPECT_FALSE(IsOdbcConflict("23505"));
}

}  // namespace
}  // namespace apartado
