#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "base/text.h"
#include "tool/cert/internal.h"
#include "tool/certfacts/issued.h"
#include "tool/prose/prose.h"

namespace lv::cert {

const Entry& Judged::ByNumber(int n) const {
  for (const Entry* e : read) {
    if (e->number == n) return *e;
  }
  return *read.front();
}

Chain ChainOf(const std::vector<const Entry*>& read) {
  Chain c;
  std::vector<const Entry*> distinct;
  std::vector<std::pair<std::string, std::vector<int>>> seen;
  for (const Entry* e : read) {
    auto it =
        std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == e->facts->sha256; });
    if (it == seen.end()) {
      seen.push_back({e->facts->sha256, {e->number}});
      distinct.push_back(e);
    } else {
      it->second.push_back(e->number);
    }
  }
  for (const auto& [fp, numbers] : seen) {
    if (numbers.size() > 1) c.duplicates.push_back(numbers);
  }
  std::vector<const Entry*> path{distinct.front()};
  for (;;) {
    const Entry* current = path.back();
    if (current->facts->self_signed) {
      c.self_signed = true;
      break;
    }
    const Entry* next = nullptr;
    for (const Entry* cand : distinct) {
      if (std::find(path.begin(), path.end(), cand) != path.end()) continue;
      if (certfacts::IssuedBy(*current->cert, cand->key.get(),
                              cand->facts->subject == current->facts->issuer)) {
        next = cand;
        break;
      }
    }
    if (next == nullptr) break;
    path.push_back(next);
  }
  c.in_order = std::equal(path.begin(), path.end(), distinct.begin());
  for (const Entry* e : path) c.path.push_back(e->number);
  for (const Entry* e : distinct) {
    if (std::find(path.begin(), path.end(), e) == path.end()) c.outside.push_back(e->number);
  }
  c.bundle = distinct.front()->facts->is_ca;
  if (c.bundle) {
    for (const Entry* e : distinct) {
      if (!e->facts->is_ca) {
        c.leaf_later = e->number;
        break;
      }
    }
  }
  return c;
}

std::string Label(const Entry& e) {
  const Facts& f = *e.facts;
  std::string name = !f.common_name.empty() ? f.common_name
                     : !f.san.dns.empty()   ? f.san.dns.front()
                                            : f.subject;
  if (text::CodePoints(name) > 60) {
    std::size_t at = 0;
    for (int i = 0; i < 59; ++i) at += text::DecodeRune(name, at).width;
    name = name.substr(0, at) + "...";
  }
  return name.empty() ? fmt::format("certificate {}", e.number)
                      : fmt::format("certificate {} ({})", e.number, name);
}

std::string Numbers(const std::vector<int>& numbers) {
  std::vector<std::string> words;
  for (int n : numbers) words.push_back(std::to_string(n));
  return prose::Joined(words);
}

}  // namespace lv::cert
