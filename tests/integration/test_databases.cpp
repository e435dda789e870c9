#include "integration/test_databases.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

namespace apartado::testing {
namespace fs = std::filesystem;

std::string OdbcOverPostgres(const std::string& uri) {
  // postgresql://user[:password]@host[:port]/database[?...]
  const std::size_t scheme = uri.find("://");
  if (scheme == std::string::npos) return "";
  std::string rest = uri.substr(scheme + 3);
  rest = rest.substr(0, rest.find('?'));
  std::string user, password;
  if (const std::size_t at = rest.rfind('@'); at != std::string::npos) {
    user = rest.substr(0, at);
    rest.erase(0, at + 1);
    if (const std::size_t colon = user.find(':'); colon != std::string::npos) {
      password = user.substr(colon + 1);
      user.erase(colon);
    }
  }
  std::string database = "postgres";
  if (const std::size_t slash = rest.find('/'); slash != std::string::npos) {
    if (slash + 1 < rest.size()) database = rest.substr(slash + 1);
    rest.erase(slash);
  }
  std::string host = rest.empty() ? "localhost" : rest, port = "5432";
  if (const std::size_t colon = host.rfind(':'); colon != std::string::npos) {
    port = host.substr(colon + 1);
    host.erase(colon);
  }
  std::string odbc = "odbc:DRIVER={PostgreSQL Unicode};SERVER=" + host + ";PORT=" + port + ";DATABASE=" + database;
  if (!user.empty()) odbc += ";UID=" + user;
  if (!password.empty()) {
    std::string braced;  // '}' inside braces is written twice
    for (const char c : password) braced += c == '}' ? "}}" : std::string(1, c);
    odbc += ";PWD={" + braced + "}";
  }
  return odbc;
}

std::vector<std::string> TestConnectionStrings() {
  // The SQLite files of this test program, in one directory removed when the program ends.
  static struct Directory {
    fs::path path = fs::temp_directory_path() / ("apartado-test-" + std::to_string(::getpid()));
    std::error_code ignored;
    std::atomic<int> files{0};
    Directory() { fs::create_directories(path); }
    ~Directory() { fs::remove_all(path, ignored); }
  } directory;
  std::vector<std::string> strings{(directory.path / (std::to_string(++directory.files) + ".db")).string()};
  if (const char* pg = std::getenv("APARTADO_TEST_PG"); pg != nullptr && *pg != '\0') {
    strings.emplace_back(pg);
    if (std::string odbc = OdbcOverPostgres(pg); !odbc.empty()) strings.push_back(std::move(odbc));
  }
  return strings;
}

std::unique_ptr<Database> OpenFresh(const std::string& connectionString) {
  if (IsPostgresString(connectionString)) {
    auto db = Database::Open(connectionString);
    db->RunScript("DROP SCHEMA public CASCADE; CREATE SCHEMA public;");
    return db;
  }
  const std::string path = connectionString.rfind("sqlite:", 0) == 0 ? connectionString.substr(7) : connectionString;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(path + suffix);
  return Database::Open(connectionString);
}

}  // namespace apartado::testing
