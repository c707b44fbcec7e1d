/*
 * Lists the four offline tools with their inputs and looks tools and inputs up. The list lives in
 * a static local vector created on the first call to Tools(), so every pointer and span handed out
 * points into storage that lasts until the program ends; Categories likewise returns a span over a
 * constexpr array.
 */
#include "tool/toolkit/registry.h"

#include <array>

namespace lv::toolkit {
namespace {

constexpr std::int64_t kKiB = 1024;

// clang-format off
const std::vector<Tool>& Tools() {
  // Each input reads as name, shape, limit in bytes, example file name, may-be-empty, visible; 256
  // * kKiB is 262144 bytes and 64 * kKiB is 65536.
  static const std::vector<Tool> kAll{
      {"cert", "certificates", "Certificate decoder",
       "Shows what a certificate or a chain says - names, dates, key, fingerprints - and whether the chain is complete and in order, without connecting anywhere.",
       {"x509", "pem", "chain", "fingerprint", "expiry"},
       {{"certificates", Shape::kBytes, 256 * kKiB, "chain.pem", false, false}}},
      {"csr", "certificates", "CSR decoder",
       "Shows what a certificate signing request asks for - names, key, extensions - and what in it a public certificate authority refuses, without connecting anywhere.",
       {"pkcs10", "request", "san"},
       {{"csr", Shape::kBytes, 64 * kKiB, "request.csr", false, false}}},
      {"noproxy", "proxy", "NO_PROXY tester",
       "Shows which programs send an address through the proxy and which go to it directly under a NO_PROXY list - curl, .NET, Go, Python, requests and pip, Node.js - since each reads the list its own way.",
       {"no_proxy", "bypass", "proxy"},
       {{"list", Shape::kLine, 64 * kKiB, "no_proxy.txt", true, true},
        {"address", Shape::kLine, 64 * kKiB, "address.txt", false, true}}},
      {"jwt", "tokens", "JWT decoder",
       "Shows what a JSON Web Token says - its header, its claims and its times - without checking its signature.",
       {"jws", "jwe", "bearer", "claims"},
       {{"token", Shape::kLine, 256 * kKiB, "token.txt", false, false}}},
  };
  return kAll;
}
// clang-format on

constexpr std::array<std::string_view, 3> kCategories{"certificates", "proxy", "tokens"};

}  // namespace

std::string_view ShapeWord(Shape s) {
  // Any value other than kBytes reads as "line".
  return s == Shape::kBytes ? "bytes" : "line";
}

std::string Tool::FileSwitch(std::size_t i) const {
  // Only an index above 0 is bounds-checked, by at(), which throws std::out_of_range when it is
  // past the last input.
  return i == 0 ? "file" : inputs.at(i).name + "-file";
}

const toolkit::Input* Tool::InputNamed(std::string_view name) const {
  for (const auto& in : inputs) {
    if (in.name == name) return &in;
  }
  return nullptr;
}

std::span<const std::string_view> Categories() {
  return kCategories;
}

std::span<const Tool> All() {
  return Tools();
}

const Tool* Find(std::string_view id) {
  for (const auto& t : Tools()) {
    // Exact, case-sensitive match: "Cert" finds nothing.
    if (t.id == id) return &t;
  }
  return nullptr;
}

}  // namespace lv::toolkit
