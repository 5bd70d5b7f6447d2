// The baseline of the start-up benchmark: a bare program that opens (and
// creates) the desktop's two SQLite files in WAL mode, then exits.

#include <sqlite3.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string folder = argv[1];
  for (const char* name : {"/app-state.sqlite", "/symphony.sqlite"}) {
    sqlite3* db = nullptr;
    const std::string path = folder + name;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;", nullptr, nullptr,
                     nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "cannot open %s\n", path.c_str());
      return 1;
    }
    sqlite3_close(db);
  }
  std::puts("opened");
  return 0;
}
