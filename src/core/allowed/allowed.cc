/*
 * Keeps the set of targets allowed to be reached, each under one of five reasons, keyed by the
 * target trimmed of spaces and lowercased in ASCII. Allow adds an entry, Permits looks one up
 * through the same normalising, and Frozen makes a copy that refuses further additions while the
 * original stays writable.
 */
#include "core/allowed/allowed.h"

#include <array>

#include <fmt/format.h>

#include "base/text.h"

namespace lv::allowed {
// Pairs each reason's word with the description of what it covers.
const std::array<vocab::WordEntry, 5> kReasons{{
    {"target", "the URL the user asked about"},
    {"resolved_address", "an address the target host resolved to"},
    {"resolver", "a DNS resolver configured on this machine"},
    {"proxy", "a proxy named by the environment, system settings or PAC"},
    {"pac_file", "the address the PAC file is fetched from"},
}};

std::span<const Reason> AllReasons() {
  static const std::array<Reason, 5> kAll{kTarget, kResolvedAddress, kResolver, kProxy, kPacFile};
  return kAll;
}

std::string Normalise(std::string_view target) {
  return text::ToLowerASCII(text::TrimSpace(target));
}

// The frozen check comes first, so even an empty target gets the frozen message. For example, "
// Example.ORG " is stored as example.org. A target already present keeps its first reason, because
// try_emplace does not overwrite.
Result<void> Targets::Allow(std::string_view target, const Reason& reason) {
  std::string key = Normalise(target);
  if (frozen_) {
    return Fail(fmt::format(
        "this is a frozen copy of the allowed set, so {} may not be added to it - the copy exists so that a reader running on another thread gets an answer that cannot change under it",
        text::Quote(key)));
  }
  if (key.empty()) {
    return Fail(
        fmt::format("an empty target cannot be allowed, and {} is not a reason to try", reason.String()));
  }
  if (!reason.Valid()) {
    return Fail(fmt::format("{} is not one of the five derivations rule 16 permits, so {} may not be allowed",
                            text::Quote(reason.String()), key));
  }
  entries_.try_emplace(std::move(key), reason);
  return {};
}

// Normalises the same way Allow does, so EXAMPLE.org finds example.org; a target never allowed
// gives nullopt.
std::optional<Reason> Targets::Permits(std::string_view target) const {
  auto it = entries_.find(Normalise(target));
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

// Only the copy is frozen; the original still accepts Allow.
Targets Targets::Frozen() const {
  Targets copy = *this;
  copy.frozen_ = true;
  return copy;
}

}  // namespace lv::allowed
