// The places a run may contact, each with the reason it was admitted. The set only grows; a frozen
// copy answers the same way for as long as it lives, whatever the live set admits later.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "core/vocab/word.h"

namespace lv::allowed {

extern const std::array<vocab::WordEntry, 5> kReasons;
// Why a place was admitted.
using Reason = vocab::Word<kReasons>;

inline const Reason kTarget{"target"};
inline const Reason kResolvedAddress{"resolved_address"};
inline const Reason kResolver{"resolver"};
inline const Reason kProxy{"proxy"};
inline const Reason kPacFile{"pac_file"};

std::span<const Reason> AllReasons();

class Targets {
 public:
  // Adds target under reason unless it is there already (the first reason stays).
  Result<void> Allow(std::string_view target, const Reason& reason);
  // The reason target was admitted under, or nothing when it was not.
  std::optional<Reason> Permits(std::string_view target) const;
  Targets Frozen() const;
  bool IsFrozen() const { return frozen_; }
  std::size_t Size() const { return entries_.size(); }

 private:
  std::map<std::string, Reason, std::less<>> entries_;
  bool frozen_ = false;
};

// Trimmed of surrounding white space and lower-cased.
std::string Normalise(std::string_view target);

}  // namespace lv::allowed
