// Reading the usage text that --help prints.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace tavorn {

// The lines of a usage text that name the places the texts are looked for, in order; none when
// the usage names no places.
inline std::vector<std::string> places_in_usage(const std::string& usage) {
  std::vector<std::string> places;
  const std::size_t start = usage.find("in these places, in order:\n");
  if (start == std::string::npos) return places;
  std::istringstream in(usage.substr(start));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line) && !line.empty()) places.push_back(line);
  return places;
}

}  // namespace tavorn
