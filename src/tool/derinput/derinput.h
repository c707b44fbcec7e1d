// Recognising a certificate or a request given as PEM, base64, quoted text or bare DER, with the
// notes and refusals that tell what was skipped and why.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "tool/toolkit/outcome.h"

namespace lv::derinput {

struct Block {
  std::string type;  // the label after BEGIN
  std::string bytes;
};

// What a kind keeps of one PEM block.
struct Taken {
  bool took = false;
  std::string der;
  std::string note;  // empty for none
};

struct Skipped {
  int block = 0;  // 1-based
  std::string type;
};

struct Input {
  std::string form;                  // "pem", "base64", "der" (or a kind's own form)
  std::vector<std::string> objects;  // the DER byte strings taken, in input order
  std::vector<derinput::Skipped> skipped;
  std::vector<std::string> notes;
};

struct Kind {
  std::string thing;   // "certificate"
  std::string header;  // "-----BEGIN CERTIFICATE-----"
  std::function<Taken(int number, const Block& block)> reads;
  // Given the trimmed input when it holds no PEM header; nullopt when it leaves the input alone.
  std::function<std::optional<Result<Input>>(std::string_view trimmed)> bare;

  // The objects of raw, or a refusal.
  Result<Input> Read(std::string_view raw) const;
};

// text without one pair of surrounding double quotes.
std::string_view Unquote(std::string_view text);
// Base64 in any of the four usual forms, white space ignored: standard or URL-safe, padded or not,
// stray bits refused.
std::optional<std::string> DecodeBase64(std::string_view text);
// The words notes use for a PEM type: "a certificate", "a private key", ...
std::string BlockWords(std::string_view type);
// The tool that reads a PEM type ("cert", "csr"); nullopt when no tool does.
std::optional<std::string_view> ReadBy(std::string_view type);
// A "private_key" warning when private keys were skipped.
std::optional<toolkit::Check> PrivateKeyCheck(const std::vector<Skipped>& skipped);

}  // namespace lv::derinput
