/*
 * Holds the fixed table of offline tools and answers lookups over it. The table is a
 * function-local static vector, built on the first call to tools() and kept for the life of the
 * program, so the pointers from Find and InputNamed and the spans from All and Categories stay
 * valid. Every lookup is a linear scan with an exact, case-sensitive comparison.
 */
#include "tool/spec/registry.h"

#include <array>

namespace lv::spec {
namespace {

constexpr std::int64_t KiB = 1024;

// clang-format off
const std::vector<Tool>& tools() {
  // Each input reads as name, shape, byte limit, example file, may-be-empty, visible. noproxy is
  // the only tool here with two inputs, so its address input is the only one that gets a
  // "<name>-file" switch.
  static const std::vector<Tool> all{
      {"cert", "certificates", "Certificate decoder",
       "Shows what a certificate or a chain says - names, dates, key, fingerprints - and whether the chain is complete and in order, without connecting anywhere.",
       {"x509", "pem", "chain", "fingerprint", "expiry"},
       {{"certificates", Shape::kBytes, 256 * KiB, "chain.pem", false, false}}},
      {"csr", "certificates", "CSR decoder",
       "Shows what a certificate signing request asks for - names, key, extensions - and what in it a public certificate authority refuses, without connecting anywhere.",
       {"pkcs10", "request", "san"},
       {{"csr", Shape::kBytes, 64 * KiB, "request.csr", false, false}}},
      {"noproxy", "proxy", "NO_PROXY tester",
       "Shows which programs send an address through the proxy and which go to it directly under a NO_PROXY list - curl, .NET, Go, Python, requests and pip, Node.js - since each reads the list its own way.",
       {"no_proxy", "bypass", "proxy"},
       {{"list", Shape::kLine, 64 * KiB, "no_proxy.txt", true, true},
        {"address", Shape::kLine, 64 * KiB, "address.txt", false, true}}},
      {"jwt", "tokens", "JWT decoder",
       "Shows what a JSON Web Token says - its header, its claims and its times - without checking its signature.",
       {"jws", "jwe", "bearer", "claims"},
       {{"token", Shape::kLine, 256 * KiB, "token.txt", false, false}}},
  };
  return all;
}
// clang-format on

constexpr std::array<std::string_view, 3> kCategories{"certificates", "proxy", "tokens"};

}  // namespace

std::string_view ShapeWord(Shape s) { return s == Shape::kBytes ? "bytes" : "line"; }

// Index 0 answers "file" without touching Inputs; any other index goes through at(), which throws
// std::out_of_range past the end.
std::string Tool::FileSwitch(std::size_t i) const { return i == 0 ? "file" : Inputs.at(i).Name + "-file"; }

const spec::Input* Tool::InputNamed(std::string_view name) const {
  for (const auto& in : Inputs) {
    if (in.Name == name) return &in;
  }
  return nullptr;
}

std::span<const std::string_view> Categories() { return kCategories; }

std::span<const Tool> All() { return tools(); }

const Tool* Find(std::string_view id) {
  for (const auto& t : tools()) {
    if (t.ID == id) return &t;
  }
  return nullptr;
}

}  // namespace lv::spec
