// Reads a table kept by an older tavorn, in schema version 1 or 2 (version 2 added the bet actions
// kept for taking back), so that it can be converted into the table this program keeps. The file
// is never written, nor anything made beside it: it is read from a private copy of it and its log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/kept_parts.h"
#include "table/facts.h"
#include "table/random_source.h"

namespace tavorn {

// What an older tavorn kept: the table, as it was checked then, and its history as far as this
// program's history can hold it.
struct OldTable {
  int version = 0;
  bool has_table = false;  // false: the file holds a history, or nothing, but no table
  Facts facts;
  RandomState random;
  std::int64_t table_no = 0;
  struct Session {
    std::int64_t id = 0;
    std::int64_t table_no = 0;
    std::string started;
  };
  std::vector<Session> sessions;
  struct Turn {
    std::int64_t id = 0;
    std::int64_t session = 0;
    std::int64_t table_no = 0;
    TurnRecord turn;
  };
  std::vector<Turn> turns;  // in the order they were dealt
};

// The schema version of an older tavorn's table at `path` (1 or 2), told by its header; 0 when
// it is none, or cannot be read.
int old_schema_version(const std::string& path);

// Reads the table kept at `path` in schema `version` (1 or 2). ok with `table` filled; unusable,
// with `why`, when it fails the checks the older tavorn made when it resumed it (or its history
// holds what no tavorn wrote); failed when it cannot be read here.
Opened read_old_table(const std::string& path, int version, OldTable& table, std::string& why);

// The older history kept no turn's place in its deal: it is told from the turns themselves. The
// turns of the deal in play are the last `in_deal` of the kept table's; before them, and in the
// other tables, each deal is made as long as it can be, back from its last turn: at most 25 turns,
// and no rank dealt more than four times.
void number_old_turns(std::vector<OldTable::Turn>& turns, std::int64_t kept_table,
                      std::size_t in_deal);

// Keeps the older tavorn's file at `path` (and its log, when there is one) under a name beside it
// that no file set aside before has, "table.v1.db", then "table.v1-2.db" and so on, with the file
// left where it is. Gives the name, or "" with `why`.
std::string keep_old_aside(const std::string& path, int version, std::string& why);

}  // namespace tavorn
