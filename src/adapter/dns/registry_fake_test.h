// A registry in memory: keys by path, each with its values and sub-keys, and a listing that can be
// made to fail at an index.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adapter/dns/registry.h"

namespace lv::dns {

struct FakeKey {
  std::map<std::string, Result<RegistryValue>> values;
  std::vector<std::string> sub_keys;
  std::optional<std::uint32_t> listing_fails_at;
};

inline Result<RegistryValue> Sz(std::string text) {
  return RegistryValue{kRegSz, std::move(text)};
}

// Opens the keys of keys; counts every open, so a test can see what the walk looked at.
inline OpenKey FakeRegistry(std::map<std::string, FakeKey> keys, std::vector<std::string>* opened = nullptr) {
  class Key : public RegistryKey {
   public:
    explicit Key(FakeKey k) : k_(std::move(k)) {}
    Result<RegistryValue> Value(const std::string& name) override {
      auto it = k_.values.find(name);
      if (it == k_.values.end()) return Fail("the value is not there");
      return it->second;
    }
    Result<std::optional<std::string>> SubKey(std::uint32_t index) override {
      if (k_.listing_fails_at && index >= *k_.listing_fails_at) return Fail("access is denied");
      if (index >= k_.sub_keys.size()) return std::nullopt;
      return k_.sub_keys[index];
    }

   private:
    FakeKey k_;
  };
  return [keys = std::move(keys), opened](const std::string& path) -> std::unique_ptr<RegistryKey> {
    if (opened) opened->push_back(path);
    auto it = keys.find(path);
    if (it == keys.end()) return nullptr;
    return std::make_unique<Key>(it->second);
  };
}

}  // namespace lv::dns
