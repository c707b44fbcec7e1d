// The declared switches of a diagnosis command line and the groups the help prints them under.
// The parser binds from this table and the help prints from it, so the two never disagree.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lv::switches {

struct Switch {
  std::string name;                  // written after "--"
  std::vector<std::string> aliases;  // each written after "-"
  std::string arg;                   // placeholder of its value in the help; empty for a bool switch
  bool numeric = false;              // its value is a number of seconds
  std::string group;                 // Name of its group
  std::string summary;               // its help line
};

struct Group {
  std::string name, title, note;
};

// "terminal", "json", "md", "html", in that order.
std::span<const std::string> Formats();
std::span<const Group> Groups();
// The switch table, in binding and help order.
std::span<const Switch> All();
const Switch* Find(std::string_view name);

// The shortest limit a budget switch accepts, and the longest (a day).
inline constexpr double kMinSeconds = 0.001;
inline constexpr int kMaxSeconds = 86400;
inline constexpr int kDefaultTimeout = 60;
inline constexpr int kDefaultProbeTimeout = 10;

}  // namespace lv::switches
