// The global helper functions PAC scripts call, as plain functions. Whatever needs the outside world
// (name resolution, the local address, the clock) comes through Ports, so the sandbox can bound,
// record and pin those answers.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace lv::pac {

// A moment as the time helpers read it: the time in UTC, and how far the evaluating process's own
// time zone stands from UTC at that moment (the sandbox reads the zone; nothing here does).
struct Moment {
  std::chrono::sys_seconds utc;
  std::chrono::seconds local_offset{0};
};

struct Ports {
  std::function<lv::Result<std::vector<std::string>>(std::string_view host)> resolve;  // may be absent
  std::function<lv::Result<std::string>()> local_address;                              // may be absent
  std::function<Moment()> now;                                                         // may be absent
};

// One argument of a time helper, as the sandbox converts it.
struct Argument {
  std::string text;
  std::int64_t number = 0;
  bool is_text = false;
};
inline Argument Text(std::string t) {
  return Argument{std::move(t), 0, true};
}
inline Argument Number(std::int64_t n) {
  return Argument{"", n, false};
}

bool IsPlainHostName(std::string_view host);
bool DNSDomainIs(std::string_view host, std::string_view domain);
bool LocalHostOrDomainIs(std::string_view host, std::string_view hostdom);
int DNSDomainLevels(std::string_view host);

// Whole-text shell pattern match ("*", "?", "[...]"); nullopt when stop said to stop (asked every
// 1024 steps), which the sandbox turns into the time-limit outcome.
std::optional<bool> ShExpMatchUntil(std::string_view text, std::string_view pattern,
                                    const std::function<bool()>& stop = nullptr);

std::optional<std::string> DNSResolve(const Ports& p, std::string_view host);
bool IsResolvable(const Ports& p, std::string_view host);
bool IsInNet(const Ports& p, std::string_view host, std::string_view pattern, std::string_view mask);
// The local address and whether the port answered; "127.0.0.1" when it did not.
std::pair<std::string, bool> MyIPAddress(const Ports& p);

// nullopt: this form of the call is not understood, and no answer is guessed.
std::optional<bool> WeekdayRange(const Ports& p, std::vector<Argument> args);
std::optional<bool> DateRange(const Ports& p, std::vector<Argument> args);
std::optional<bool> TimeRange(const Ports& p, std::vector<Argument> args);

}  // namespace lv::pac
