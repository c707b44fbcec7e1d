#include "adapter/dns/netparams.h"

#include <gtest/gtest.h>

#include <cstring>

namespace lv::dns {
namespace {

using L = std::vector<std::string>;

// A report laid out as GetNetworkParams lays it out: FIXED_INFO, then the further records of its DNS
// list, each Next pointing at the record after it.
class FakeReport {
 public:
  // addresses[0] sits in FIXED_INFO, the others after it. bytes: the report's size.
  FakeReport(L addresses, std::size_t bytes = 0)
      : addresses_(std::move(addresses)),
        size_(bytes ? bytes : kFixedInfoSize + (addresses_.size() - 1) * kAddrStringSize) {}

  std::size_t Size() const { return size_; }

  // Writes the report into buffer, which must hold Size() bytes.
  void WriteInto(std::byte* buffer) const {
    std::memset(buffer, 0, size_);
    for (std::size_t i = 0; i < addresses_.size(); ++i) {
      std::byte* record = buffer + RecordAt(i);
      const std::string& a = addresses_[i];
      std::memcpy(record + kAddrStringAddressAt, a.data(), std::min(a.size(), kAddrStringAddressSize));
      const std::uint64_t next =
          i + 1 < addresses_.size() ? reinterpret_cast<std::uintptr_t>(buffer + RecordAt(i + 1)) : 0;
      SetNext(buffer, i, next);
    }
  }

  static std::size_t RecordAt(std::size_t i) {
    return i == 0 ? kDnsServerListAt : kFixedInfoSize + (i - 1) * kAddrStringSize;
  }
  static void SetNext(std::byte* buffer, std::size_t i, std::uint64_t next) {
    std::memcpy(buffer + RecordAt(i), &next, sizeof next);
  }

 private:
  L addresses_;
  std::size_t size_;
};

std::vector<std::string> Walk(const FakeReport& r, void (*tamper)(std::byte*) = nullptr) {
  std::vector<std::uint64_t> buffer((r.Size() + 7) / 8);
  auto* bytes = reinterpret_cast<std::byte*>(buffer.data());
  r.WriteInto(bytes);
  if (tamper) tamper(bytes);
  return ServerList(std::span<const std::byte>(bytes, r.Size()));
}

TEST(ServerList, FollowsTheChainKeepingRepeats) {
  // Sixteen characters fill Address with no NUL: all of them are the address.
  FakeReport r({"192.0.2.1", "192.0.2.1", "", "2001:db8:1:2::53", "10.0.0.1"});
  EXPECT_EQ(Walk(r), (L{"192.0.2.1", "192.0.2.1", "2001:db8:1:2::53", "10.0.0.1"}));
  EXPECT_EQ(Walk(FakeReport({""})), L{});
  EXPECT_EQ(Walk(FakeReport({"192.0.2.1"}, kFixedInfoSize - 1)), L{});  // too short to be FIXED_INFO
}

TEST(ServerList, NeverLeavesTheReport) {
  FakeReport r({"192.0.2.1", "192.0.2.2", "192.0.2.3"});
  const std::vector<std::pair<std::string, void (*)(std::byte*)>> cases{
      {"next before the report",
       [](std::byte* b) { FakeReport::SetNext(b, 1, reinterpret_cast<std::uintptr_t>(b) - 8); }},
      {"next past the report",
       [](std::byte* b) {
         FakeReport::SetNext(b, 1,
                             reinterpret_cast<std::uintptr_t>(b) + FakeReport::RecordAt(2) + kAddrStringSize);
       }},
      {"a record cut off by the end",
       [](std::byte* b) {
         FakeReport::SetNext(b, 1, reinterpret_cast<std::uintptr_t>(b) + FakeReport::RecordAt(2) + 1);
       }},
  };
  for (const auto& [name, tamper] : cases) EXPECT_EQ(Walk(r, tamper), (L{"192.0.2.1", "192.0.2.2"})) << name;

  // A chain that loops ends once it has visited as many records as the report could hold.
  auto looped = Walk(r, [](std::byte* b) {
    FakeReport::SetNext(b, 2, reinterpret_cast<std::uintptr_t>(b + FakeReport::RecordAt(1)));
  });
  EXPECT_EQ(looped.size(), (r.Size() / kAddrStringSize) + 1);
}

// GetNetworkParams as a fake: the size it asks for, the report it writes, the code it returns.
GetNetworkParamsCall FakeCall(std::uint32_t asks, const FakeReport* report, std::uint32_t code = 0,
                              int* calls = nullptr) {
  return [=](void* buffer, std::uint32_t* size) -> std::uint32_t {
    if (calls) ++*calls;
    if (buffer == nullptr || *size < asks) {
      *size = asks;
      return 111;  // ERROR_BUFFER_OVERFLOW
    }
    if (code != 0) return code;
    report->WriteInto(static_cast<std::byte*>(buffer));
    return 0;
  };
}

TEST(ReportedServers, AsksTheSizeThenReads) {
  FakeReport r({"192.0.2.1", "2001:db8::53"});
  int calls = 0;
  auto got = ReportedServers(FakeCall(static_cast<std::uint32_t>(r.Size()), &r, 0, &calls));
  ASSERT_TRUE(got) << got.error().Text();
  EXPECT_EQ(*got, (L{"192.0.2.1", "2001:db8::53"}));
  EXPECT_EQ(calls, 2);

  const std::vector<std::pair<GetNetworkParamsCall, std::string>> failures{
      {FakeCall(0, &r), "GetNetworkParams did not report a buffer size"},
      // clang-format off
      {FakeCall(599, &r), "GetNetworkParams asked for 599 bytes and FIXED_INFO is 600, so the answer was refused rather than read past its end"},
      // clang-format on
      {FakeCall(600, &r, 87), "GetNetworkParams returned 87"},
  };
  for (const auto& [call, want] : failures) {
    auto failed = ReportedServers(call);
    ASSERT_FALSE(failed) << want;
    EXPECT_EQ(failed.error().Text(), want);
  }
}

}  // namespace
}  // namespace lv::dns
