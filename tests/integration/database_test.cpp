#include "apartado/database.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <thread>

#include "apartado/failure.h"
#include "integration/test_databases.h"

namespace apartado {
namespace {

// Matches a call that throws a Failure with exactly this description.
auto Fails(const std::string& description) { return ::testing::ThrowsMessage<Failure>(description); }

Variant Text(const std::string& text) { return Variant::FromText(text); }

// What the query answers: "a|b|c" for each row, NULL as "-", rows joined by "; ".
std::string Table(Database& db, const std::string& query = "SELECT * FROM Prueba ORDER BY 1") {
  const TableRecordset answer = db.Query(query);
  std::string rows;
  for (const auto& row : answer.Rows())
    for (std::size_t i = 0; i < row.size(); ++i)
      rows += (i > 0 ? "|" : rows.empty() ? "" : "; ") + (row[i].IsNull() ? "-" : row[i].ToText());
  return rows;
}

class DatabaseTest : public testing::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    Db().RunScript("CREATE TABLE Prueba (Pr_Cve_Producto VARCHAR(20) PRIMARY KEY, Pr_Descripcion VARCHAR(60), " +
                   std::string("Pr_Costo DOUBLE PRECISION, Pr_Piezas INTEGER, Pr_Grande BIGINT, Pr_Fecha ") +
                   (IsPostgres() ? "TIMESTAMP)" : "DATETIME)"));
  }
  std::unique_ptr<Recordset> Execute(const std::string& text) { return Db().GetConnection().Execute(text); }
};

TEST_P(DatabaseTest, StatementTextReachesTheDatabaseAsWrittenAndValuesKeepTheirTypes) {
  // Two blanks, accents, a colon, a comment marker and a ';' inside quotes reach the table as written.
  Execute("INSERT INTO Prueba VALUES('A1', 'Almacén:  10:30 -- ñ;', 12.75, 40000, 12345678901, '2026-03-10 15:30:45')");
  EXPECT_EQ(Table(Db()), "A1|Almacén:  10:30 -- ñ;|12.75|40000|12345678901|2026-03-10 15:30:45");
  // SQLite answers aggregates as text, PostgreSQL as numbers: either way they convert.
  EXPECT_EQ(Execute("SELECT SUM(Pr_Costo) AS Total FROM Prueba")->Field("TOTAL").ToDouble(), 12.75);
  EXPECT_TRUE(Execute("SELECT * FROM Prueba WHERE 1 = 0")->Eof());
  if (IsPostgres()) {  // the server sees the very text sent, blanks included
    const std::string text = "SELECT  query   FROM pg_stat_activity WHERE pid = pg_backend_pid()";
    EXPECT_EQ(Execute(text)->Field("query").ToText(), text);
  }
}

TEST_P(DatabaseTest, GetDateGivesTheLocalTimeInWholeSecondsAndWorksInAnUpdate) {
  if (IsPostgres())
    Db().RunScript("CREATE FUNCTION getdate() RETURNS timestamp AS $$ SELECT LOCALTIMESTAMP(0) $$ LANGUAGE sql");
  Execute("INSERT INTO Prueba (Pr_Cve_Producto) VALUES ('A1')");
  Execute("UPDATE Prueba SET Pr_Fecha = GETDATE() WHERE Pr_Cve_Producto = 'A1'");
  const std::time_t now = std::time(nullptr);
  const std::tm t = *std::localtime(&now);
  const Date local = MakeDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  const Date stored = Execute("SELECT Pr_Fecha FROM Prueba")->Field("PR_FECHA").ToDate();
  EXPECT_LT(std::fabs(stored - local) * 86400, 5.0) << FormatDateTime(stored) << " vs " << FormatDateTime(local);
  EXPECT_THAT(Execute("SELECT GETDATE() AS Ahora")->Field("Ahora").ToText(),
              ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"));
}

TEST_P(DatabaseTest, SecondStatementIsRefusedAndNothingRuns) {
  Execute("INSERT INTO Prueba (Pr_Cve_Producto) VALUES ('A1')");
  // PostgreSQL refuses by itself (libpq sends the text through the extended query protocol); elsewhere, ODBC
  // included, the text is read in every dialect first. Nested comments and E'' strings hide nothing from either.
  const std::string refusal = IsPostgres() && !IsOdbc() ? "cannot insert multiple commands into a prepared statement"
                                                        : "Multiple statements are not allowed in one command text";
  for (const char* text : {"INSERT INTO Prueba (Pr_Cve_Producto) VALUES ('B1'); DELETE FROM Prueba",
                           "SELECT * FROM Prueba; DROP TABLE Prueba",
                           "UPDATE Prueba SET Pr_Descripcion = 'x' /* ; */ ; UPDATE Prueba SET Pr_Costo = 1",
                           "UPDATE Prueba SET Pr_Descripcion = '' /* /* */ ' */, Pr_Costo = 1; DELETE FROM Prueba; --'",
                           "UPDATE Prueba SET Pr_Descripcion = '' || E'\\' ', Pr_Costo = 1; DELETE FROM Prueba; --'"}) {
    EXPECT_THAT([&] { Execute(text); }, Fails(refusal)) << text;
    EXPECT_EQ(Table(Db()), "A1|-|-|-|-|-") << text;
  }
  // One statement with a trailing ';', or with ';' inside quotes, runs; a backslash is an ordinary character,
  // even where the server's default would read it as an escape (standard_conforming_strings off).
  std::unique_ptr<Database> other;
  if (IsPostgres()) {
    Db().RunScript("ALTER ROLE CURRENT_USER SET standard_conforming_strings = off");
    other = Database::Open(GetParam());
    Db().RunScript("ALTER ROLE CURRENT_USER RESET standard_conforming_strings");
  }
  Connection& connection = (other ? *other : Db()).GetConnection();
  EXPECT_TRUE(connection.Execute("UPDATE Prueba SET Pr_Descripcion = 'C:\\temp\\;' ;  ")->Eof());
  EXPECT_EQ(connection.Execute("SELECT Pr_Descripcion FROM Prueba;")->Field("Pr_Descripcion").ToText(), "C:\\temp\\;");
}

TEST_P(DatabaseTest, FailuresCarryTheDatabaseMessageAndRollBackTheirTransaction) {
  Execute("INSERT INTO Prueba (Pr_Cve_Producto) VALUES ('A1')");
  const std::string noTable = IsPostgres() ? "relation \"nada\" does not exist" : "no such table: Nada";
  EXPECT_THAT([&] { Execute("SELECT * FROM Nada"); }, Fails(noTable));
  EXPECT_THAT([&] { Execute("INSERT INTO Prueba (Pr_Cve_Producto) VALUES ('A1')"); },
              Fails(IsPostgres() ? "duplicate key value violates unique constraint \"prueba_pkey\""
                                 : "UNIQUE constraint failed: Prueba.Pr_Cve_Producto"));
  EXPECT_THAT([&] { Db().Command("UPDATE Nada SET x = :p1", {Variant::FromLong(1)}); }, Fails(noTable));
  // A transaction left by a failure, here of a script, rolls back; the connection stays usable.
  EXPECT_THAT(
      [&] {
        Transaction t(Db());
        Db().Command("DELETE FROM Prueba WHERE Pr_Cve_Producto = :p1", {Text("A1")});
        EXPECT_EQ(Table(Db()), "");
        Db().RunScript("SELECT 1; INSERT INTO Nada VALUES (1);");
      },
      Fails(noTable));
  EXPECT_EQ(Table(Db()), "A1|-|-|-|-|-");
}

TEST_P(DatabaseTest, BoundParametersRoundTripThroughReusedStatements) {
  const std::string quoted = "O'Brien \"el\" :p2 -- ; Almacén";
  Db().Command("INSERT INTO Prueba VALUES (:p1, :p2, :p3, :p4, :p5, :p6)",
               {Text("A1"), Text(quoted), Variant::FromDouble(0.1), Variant::FromInteger(7), Variant::MakeNull(),
                Variant::FromDate(MakeDate(2026, 3, 10, 15, 30, 45))});
  // Each use of a kept statement takes its own values; Query runs a statement answering no rows too.
  const std::string insert = "INSERT INTO Prueba (Pr_Cve_Producto, Pr_Descripcion, Pr_Piezas) VALUES (:p1, :p2, :p3)";
  EXPECT_EQ(Db().Command(insert, {Text("B2"), Variant(), Variant::FromLong(2)}), 1);
  EXPECT_TRUE(Db().Query(insert, {Text("C3"), Text("c"), Variant::FromBoolean(true)}).Columns().empty());
  EXPECT_EQ(Table(Db()), "A1|" + quoted + "|0.1|7|-|2026-03-10 15:30:45; B2|-|-|2|-|-; C3|c|-|-1|-|-");
  // A parameter used twice and out of order, then NULL in its place, then a number again.
  const std::string either =
      "SELECT COUNT(*) AS N FROM Prueba WHERE Pr_Piezas > :p2 OR Pr_Cve_Producto = :p1 OR Pr_Descripcion = :p2";
  EXPECT_EQ(Db().Query(either, {Text("A1"), Variant::FromLong(2)}).Field("N").ToLong(), 1);
  EXPECT_EQ(Db().Query(either, {Text("B2"), Variant::MakeNull()}).Field("N").ToLong(), 1);
  EXPECT_EQ(Db().Query(either, {Text("B2"), Variant::FromLong(-5)}).Field("N").ToLong(), 3);
  EXPECT_THAT([&] { Db().Query(either, {Text("A1")}); }, Fails("Placeholder :p2 has no parameter: 1 given"));
  EXPECT_EQ(Db().Command("UPDATE Prueba SET Pr_Piezas = :p1", {Variant::FromLong(3)}), 3);  // the rows changed
}

TEST_P(DatabaseTest, ConcurrentReadThenWriteTransactionsLoseNoUpdate) {
  // Connections that each read a counter and write it back plus one: Begin's write lock (SQLite) or the row lock
  // (PostgreSQL) serialises them, and a busy writer is waited for rather than failed.
  Db().RunScript("CREATE TABLE Contador (Id INTEGER PRIMARY KEY, N INTEGER); INSERT INTO Contador VALUES (1, 0);");
  const std::string read = std::string("SELECT N FROM Contador WHERE Id = 1") + (IsPostgres() ? " FOR UPDATE" : "");
  constexpr int kThreads = 4, kRounds = 25;
  const auto addOnes = [&] {
    auto db = Database::Open(GetParam());
    for (int i = 0; i < kRounds; ++i) {
      Transaction tx(*db);
      db->Command("UPDATE Contador SET N = :p1", {Variant::FromLong(db->Query(read).Field("N").ToLong() + 1)});
      tx.Commit();
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back([&] { EXPECT_NO_THROW(addOnes()); });
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(Table(Db(), "SELECT N FROM Contador"), std::to_string(kThreads * kRounds));
}

TEST_P(DatabaseTest, TheDialectIsTheDatabasesWhateverReachesIt) {
  EXPECT_EQ(Db().GetBackend(), IsOdbc() ? Backend::ODBC : IsPostgres() ? Backend::PostgreSQL : Backend::SQLite);
  EXPECT_EQ(Db().GetDialect(), IsPostgres() ? SqlDialect::PostgreSQL : SqlDialect::SQLite);
}

TEST_P(DatabaseTest, NestedTransactionsRollBackAloneAndAFailedStatementSpoilsOnlyWhatItWasIn) {
  const std::string insert = "INSERT INTO Prueba (Pr_Cve_Producto) VALUES (:p1)";
  const std::string keys = "SELECT Pr_Cve_Producto FROM Prueba ORDER BY 1";
  Db().Begin();
  Db().Command(insert, {Text("A")});
  Db().Begin();
  Db().Command(insert, {Text("B")});
  Db().Rollback();
  Db().Begin();
  Db().Command(insert, {Text("C")});
  Db().Commit();
  EXPECT_EQ(Db().TransactionDepth(), 1);
  Db().Commit();
  EXPECT_EQ(Table(Db(), keys), "A; C");

  // A statement that fails inside a nested transaction: PostgreSQL refuses to go on until it is rolled back,
  // then the outer transaction goes on.
  Db().Begin();
  Db().Command(insert, {Text("D")});
  Db().Begin();
  EXPECT_THROW(Db().Command(insert, {Text("A")}), Failure);
  EXPECT_EQ(Db().Health(), IsPostgres() ? TransactionHealth::Failed : TransactionHealth::Sound);
  Db().Rollback();
  EXPECT_EQ(Db().Health(), TransactionHealth::Sound);
  Db().Command(insert, {Text("E")});
  Db().Commit();
  EXPECT_EQ(Table(Db(), keys), "A; C; D; E");

  // In the outermost transaction, PostgreSQL's is lost and is never committed.
  Db().Begin();
  Db().Command(insert, {Text("F")});
  EXPECT_THROW(Db().Command(insert, {Text("A")}), Failure);
  if (IsPostgres()) {
    EXPECT_EQ(Db().Health(), TransactionHealth::Failed);
    EXPECT_THAT([&] { Db().Commit(); }, Fails("The transaction was rolled back: a statement in it failed"));
    EXPECT_EQ(Table(Db(), keys), "A; C; D; E");
  } else {
    Db().Commit();
    EXPECT_EQ(Table(Db(), keys), "A; C; D; E; F");
  }
  EXPECT_EQ(Db().TransactionDepth(), 0);
}

TEST_P(DatabaseTest, DoublesBoundToAnExactDecimalColumnKeepTheirShortestDecimal) {
  if (!IsPostgres()) GTEST_SKIP() << "SQLite has no exact decimal column";
  Db().RunScript("CREATE TABLE Exacto (N NUMERIC)");
  for (const double value : {0.1, 0.1 + 0.2, 2.675, 1e-7})
    Db().Command("INSERT INTO Exacto VALUES (:p1)", {Variant::FromDouble(value)});
  EXPECT_EQ(Table(Db(), "SELECT CAST(N AS VARCHAR) AS N FROM Exacto ORDER BY N"),
            "0.0000001; 0.1; 0.30000000000000004; 2.675");
  // And a value bound compares equal to the decimal stored.
  EXPECT_EQ(Db().Query("SELECT COUNT(*) AS C FROM Exacto WHERE N = :p1", {Variant::FromDouble(0.1)}).Field("C").ToLong(),
            1);
}

TEST_P(DatabaseTest, PostgresCancelsAStatementPastItsTimeoutAndALostConnectionNamesTheDatabase) {
  if (!IsPostgres()) GTEST_SKIP() << "PostgreSQL's statement_timeout and backends";
  OpenOptions options;
  options.statementTimeout = std::chrono::milliseconds(200);
  auto db = Database::Open(GetParam(), options);
  EXPECT_THAT([&] { db->GetConnection().Execute("SELECT pg_sleep(5)"); },
              Fails("canceling statement due to statement timeout"));
  const int pid =
      static_cast<int>(db->GetConnection().Execute("SELECT pg_backend_pid() AS pid")->Field("pid").ToLong());
  Db().Query("SELECT pg_terminate_backend(:p1)", {Variant::FromLong(pid)});
  try {
    db->GetConnection().Execute("SELECT 1");
    ADD_FAILURE() << "a terminated connection answered";
  } catch (const Failure& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Lost the connection to the database " + GetParam() + ": ", 0), 0u)
        << e.what();
  }
}

APARTADO_INSTANTIATE_BACKENDS(DatabaseTest);

// A server that takes connections and never answers: the kernel completes them into the backlog.
class SilentServer {
 public:
  SilentServer() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(::listen(socket_, 8), 0);
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { ::close(socket_); }
  int Port() const { return port_; }

 private:
  int socket_ = -1;
  int port_ = 0;
};

TEST(DatabaseOpen, FailuresNameTheDatabaseWithoutItsPasswordAndCarryTheBackendsMessage) {
  // No data source has that name, so the driver manager answers; nothing listens on port 1.
  EXPECT_THAT([] { Database::Open("odbc:DSN=NoSuchSource;PWD=secret"); },
              Fails("Cannot open the database odbc:DSN=NoSuchSource: [unixODBC][Driver Manager]Data source name not "
                    "found and no default driver specified"));
  EXPECT_THAT([] { Database::Open("/nonexistent-dir/apartado.db"); },
              Fails("Cannot open the database /nonexistent-dir/apartado.db: unable to open database file"));
  EXPECT_THAT(
      [] { Database::Open("postgresql://postgres:secret@127.0.0.1:1/postgres"); },
      Fails("Cannot open the database postgresql://postgres@127.0.0.1:1/postgres: connection to server at "
            "\"127.0.0.1\", port 1 failed: Connection refused\n\tIs the server running on that host and accepting "
            "TCP/IP connections?"));
  // A server that never answers is given up on (here after the URI's 1 second instead of the default 10).
  SilentServer silent;
  const std::string uri = "postgresql://postgres@127.0.0.1:" + std::to_string(silent.Port()) + "/postgres";
  EXPECT_THAT([&] { Database::Open(uri + "?connect_timeout=1"); },
              Fails("Cannot open the database " + uri +
                    "?connect_timeout=1: connection to server at \"127.0.0.1\", "
                    "port " +
                    std::to_string(silent.Port()) + " failed: timeout expired"));
}

TEST(DatabaseOpen, ReadOnlySqliteCreatesNothingAndWritesNothing) {
  const std::string path = testing::TestConnectionStrings().front();
  OpenOptions readOnly;
  readOnly.readOnly = true;
  EXPECT_THAT([&] { Database::Open(path, readOnly); },
              Fails("Cannot open the database " + path + ": unable to open database file"));
  EXPECT_FALSE(std::filesystem::exists(path));
  Database::Open(path)->RunScript("CREATE TABLE Prueba (Pr_Cve_Producto TEXT); INSERT INTO Prueba VALUES ('A1');");
  auto reader = Database::Open(path, readOnly);
  EXPECT_EQ(Table(*reader), "A1");
  EXPECT_THAT([&] { reader->GetConnection().Execute("DELETE FROM Prueba"); },
              Fails("attempt to write a readonly database"));
}

TEST(DatabaseOpen, SqliteFilesUseWalForeignKeysAndABusyTimeout) {
  auto file = testing::OpenFresh("sqlite:" + testing::TestConnectionStrings().front());
  EXPECT_EQ(Table(*file, "SELECT * FROM pragma_journal_mode, pragma_foreign_keys, pragma_busy_timeout"), "wal|1|10000");
}

}  // namespace
}  // namespace apartado
