// The certificate decoder's working records. Internal to the package.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/status/status.h"
#include "tool/cert/facts.h"
#include "tool/certfacts/handle.h"
#include "tool/derinput/derinput.h"
#include "tool/toolkit/outcome.h"

namespace lv::cert {

struct Entry {
  int number = 0;
  std::string der;
  // The parsed certificate and its key, kept until the chain is built; null when unreadable.
  certfacts::X509Ptr cert;
  certfacts::KeyPtr key;
  std::string err;             // why it could not be read
  std::optional<Facts> facts;  // what it says; none when unreadable
};

struct Input {
  std::string form;
  std::vector<Entry> entries;
  std::vector<derinput::Skipped> skipped;
  std::vector<std::string> notes;
};

struct Chain {
  std::vector<int> path;  // certificate numbers from the first towards the root
  bool in_order = false;
  bool self_signed = false;  // the path ends in a certificate that issued itself
  std::vector<int> outside;
  std::vector<std::vector<int>> duplicates;
  bool bundle = false;
  int leaf_later = 0;
};

struct Judged {
  const Input* in = nullptr;
  std::vector<const Entry*> read;  // the readable entries, in input order
  prose::Time now{};
  Chain chain;
  const Entry& ByNumber(int n) const;
};

// The parser's words, at most 160 characters.
std::string LibraryWords(std::string_view reason);
Result<Input> ReadInput(std::string_view raw);
Chain ChainOf(const std::vector<const Entry*>& read);
std::string Label(const Entry& e);
// "1, 3 and 2"
std::string Numbers(const std::vector<int>& numbers);

struct Verdicts {
  status::Status validity, signature, key_size, san;  // san empty when the rule does not apply
  bool not_yet_valid = false;
};
Verdicts VerdictsOf(const Judged& j, const Entry& e);
std::vector<toolkit::Check> Checks(const Judged& j);
std::vector<toolkit::Block> View(const Judged& j, const std::vector<toolkit::Check>& checks);

}  // namespace lv::cert
