// Answers exception-list questions for the differential tests: each input line is
// "<rule> <list> <scheme> <host> <port>", every field but the rule written as "x" followed by the
// hex of its bytes; each output line is "direct", "proxy" or "declined <reason>".
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/proxy/decide.h"

namespace {

std::string Unhex(std::string_view field) {
  std::string out;
  for (std::size_t i = 1; i + 1 < field.size(); i += 2) {
    out += static_cast<char>(std::stoi(std::string(field.substr(i, 2)), nullptr, 16));
  }
  return out;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= line.size()) {
    auto space = line.find(' ', start);
    if (space == std::string::npos) space = line.size();
    out.push_back(line.substr(start, space - start));
    start = space + 1;
  }
  return out;
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    auto f = Fields(line);
    if (f.size() != 5) {
      std::cout << "declined malformed question\n";
      continue;
    }
    lv::proxy::Target target{Unhex(f[2]), Unhex(f[3]), Unhex(f[4])};
    auto d = lv::proxy::Decide(lv::proxy::Rule(f[0]), Unhex(f[1]), target);
    if (!d) {
      std::cout << "declined " << d.error().Text() << "\n";
    } else {
      std::cout << (d->direct ? "direct" : "proxy") << "\n";
    }
  }
  return 0;
}
