// The scripted full game as a program of its own, so that valgrind watches nothing but the table.
#include <cstdio>

#include "tests/support/full_game.h"

int main() {
  const std::string broken = tavorn::play_full_game(TAVORN_SOURCE_DIR "/data");
  if (!broken.empty()) {
    std::fprintf(stderr, "full game: %s\n", broken.c_str());
    return 1;
  }
  std::printf("full game: played to the quit, every keystroke checked\n");
  return 0;
}
