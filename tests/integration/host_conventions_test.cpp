// The command-line host's conventions, through the built program: --version,
// help, unknown commands, bad usage, the databases a command may create and
// how a database is named in errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "apartado/database.h"
#include "apartado/version.h"
#include "integration/host_program.h"

namespace apartado::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const char* const kCommands =
    "the commands are: help, demo, init, schema, load, capture, reserve, release, release-product, cancel, "
    "finalize, receivable, show, stock, list, ledger, check, report\n";

class HostConventions : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = NewDirectory("conventions"); }
  void TearDown() override { fs::remove_all(dir_); }
  ProgramRun Run(const std::vector<std::string>& args, const std::string& input = "") {
    return RunHostProgram(args, dir_, input);
  }
  std::string dir_;
};

TEST_F(HostConventions, VersionHelpAndBadUsageAnswerAsGitAndPsqlDo) {
  // The arguments, the exit status, text stdout holds and text stderr starts with.
  const std::vector<std::tuple<std::vector<std::string>, int, std::string, std::string>> cases = {
      {{"--version"}, 0, std::string("apartado ") + APARTADO_VERSION + "\n", ""},
      {{"help"}, 0, "Start here:\n  help", ""},
      {{"help", "show"}, 0, "--full", ""},
      {{"--db", "x.db", "help", "load"}, 0, "--replace", ""},
      {{"help", "shwo"}, 2, "", std::string("apartado: unknown command \"shwo\"; ") + kCommands},
      {{"frobnicate", "1"}, 2, "", std::string("apartado: unknown command \"frobnicate\"; ") + kCommands},
      {{"--db", "x.db", "--json"}, 2, "", std::string("apartado: no command given; ") + kCommands},
      {{"show"}, 2, "", "apartado: FOLIO is required (see `apartado help show`)"},
      {{"show", "--wide", "1"}, 2, "", "apartado: The following argument was not expected: --wide"},
      {{"release-product", "01", "01", "P1", "00", "00", "x", "1"},
       2,
       "",
       "apartado: CANTIDAD1: must be a decimal number from 0 to 1000000000 in plain notation, such as 2 or 0.5, not x"},
      {{"--db", "mysql://u@h/db", "stock"}, 2, "", "apartado: unknown kind of database \"mysql:\" in --db mysql"},
      {{"--json", "--db", "mysql://u@h/db", "init"}, 2, "{\"ok\":false,\"error\":\"unknown kind", "apartado: "},
  };
  for (const auto& [args, status, out, err] : cases) {
    const ProgramRun run = Run(args);
    const std::string what = ::testing::PrintToString(args);
    EXPECT_EQ(run.status, status) << what << run.err;
    EXPECT_THAT(run.out, HasSubstr(out)) << what;
    EXPECT_THAT(run.err, StartsWith(err)) << what;
    if (status == 0) {
      EXPECT_EQ(run.err, "") << what;
    }
  }
  EXPECT_FALSE(fs::exists(fs::path(dir_) / "x.db"));
}

// Only init, load and demo create a database; every other command on a
// missing file says so, and on a database without the schema says to run init.
TEST_F(HostConventions, OnlyInitLoadAndDemoCreateADatabase) {
  const std::string missing = (fs::path(dir_) / "missing.db").string();
  const std::string empty = WriteFile(dir_, "empty.db", "");  // an empty file is an empty SQLite database
  const std::string layaway = WriteFile(dir_, "layaway.json", R"({"Encabezado": {}, "Detalles": []})");
  std::vector<std::vector<std::string>> commands = {{"stock"}, {"list"}, {"ledger"}, {"check"}, {"capture", layaway}};
  commands.push_back({"release-product", "01", "01", "P1", "00", "00", "1", "1"});
  for (const char* command : {"show", "reserve", "release", "cancel", "finalize", "receivable"})
    commands.push_back({command, "1"});
  for (const std::vector<std::string>& command : commands) {
    std::vector<std::string> args = {"--db", missing};
    args.insert(args.end(), command.begin(), command.end());
    ProgramRun run = Run(args);
    EXPECT_EQ(run.status, 2) << command[0];
    EXPECT_EQ(run.err, "apartado: no such database: " + missing + " (create it with `apartado init`)\n");
    EXPECT_FALSE(fs::exists(missing)) << command[0];

    args[1] = "sqlite:" + empty;
    run = Run(args);
    EXPECT_EQ(run.status, 2) << command[0];
    EXPECT_EQ(run.err, "apartado: sqlite:" + empty +
                           " has no suite schema: create it with `apartado --db sqlite:" + empty + " init`\n");
  }
  EXPECT_EQ(Run({"--db", missing, "init"}).status, 0);
  EXPECT_EQ(Run({"--db", missing, "stock"}).status, 0);
  const std::string loaded = (fs::path(dir_) / "loaded.db").string();
  const ProgramRun load = Run({"--db", loaded, "load", "-"}, R"({"Moneda": [{"Mn_Cve_Moneda": "MXN"}]})");
  EXPECT_EQ(load.status, 0) << load.err;
  EXPECT_EQ(Run({"--db", loaded, "show", "1"}).status, 0);
}

// A database error names the database, its password removed.
TEST_F(HostConventions, DatabaseErrorsNameTheDatabaseWithoutItsPassword) {
  const std::vector<std::tuple<std::string, std::string>> cases = {
      {"postgresql://clerk:s3cret@127.0.0.1:1/shop?password=s3cret&sslmode=disable",
       "postgresql://clerk@127.0.0.1:1/shop?sslmode=disable: "},
      {"odbc:DSN=apartado-nowhere;UID=clerk;PWD={s3cret;x}", "odbc:DSN=apartado-nowhere;UID=clerk: "},
      {dir_, dir_ + ": "},  // a directory: SQLite cannot open it
  };
  for (const auto& [connection, named] : cases) {
    const ProgramRun run = Run({"--db", connection, "stock"});
    EXPECT_EQ(run.status, 1) << connection;
    EXPECT_THAT(run.err, StartsWith("apartado: Cannot open the database " + named));
    EXPECT_EQ(run.err.find("s3cret"), std::string::npos) << run.err;
  }
  // The forms a password takes.
  for (const auto& [given, shown] : std::vector<std::pair<std::string, std::string>>{
           {"postgres://:pw@db.example/shop", "postgres://@db.example/shop"},
           {"postgresql://clerk@db/shop?Password=pw", "postgresql://clerk@db/shop"},
           {"postgresql://db/shop?a=1&password=pw&b=2", "postgresql://db/shop?a=1&b=2"},
           {"postgresql://clerk@db:5432/shop", "postgresql://clerk@db:5432/shop"},
           {"odbc:Driver={SQL Server};Server=s;Password=pw;Database=d", "odbc:Driver={SQL Server};Server=s;Database=d"},
           {"sqlite:/data/pw:1.db", "sqlite:/data/pw:1.db"}}) {
    EXPECT_EQ(Database::DisplayName(given), shown);
  }
}

}  // namespace
}  // namespace apartado::testing
