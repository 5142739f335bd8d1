// What the table's SQLite leaves out. The table keeps ordinary tables; SQLite's library also
// starts full-text search (FTS3 and FTS5), R-trees, the dbstat and sqlite_stmt tables on every
// connection, which brings a third of SQLite's code into memory for nothing. Where SQLite is
// linked in, the link sends those starts here (--wrap), so they register nothing and the linker
// leaves their code out. A database naming one of them then reads as "no such module", as it
// does where SQLite was built without them.
//
// Extensions are never loaded either: a request for one fails here, before any code is read (in
// a static program the C library's loader would also work only beside the very C library it was
// linked against).

struct sqlite3;

extern "C" {

int __wrap_sqlite3Fts3Init(sqlite3*) {
  return 0;
}
int __wrap_sqlite3Fts5Init(sqlite3*) {
  return 0;
}
int __wrap_sqlite3RtreeInit(sqlite3*) {
  return 0;
}
int __wrap_sqlite3DbstatRegister(sqlite3*) {
  return 0;
}
int __wrap_sqlite3StmtVtabInit(sqlite3*) {
  return 0;
}

void* __wrap_dlopen(const char*, int) {
  return nullptr;
}

}  // extern "C"
