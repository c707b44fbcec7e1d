#include <windows.h>

#include <memory>

#include <fmt/format.h>

#include "adapter/dns/registry.h"
#include "adapter/file/wide.h"

namespace lv::dns {
namespace {

// Read access to a key: KEY_READ.
constexpr REGSAM kKeyRead = 0x20019;
// Sub-key names are at most 255 units and their NUL.
constexpr DWORD kSubKeyUnits = 256;

class LiveKey : public RegistryKey {
 public:
  explicit LiveKey(HKEY key) : key_(key) {}
  ~LiveKey() override { ::RegCloseKey(key_); }

  // The type and size first; a string's units then, with room for a NUL the registry may not hold.
  Result<RegistryValue> Value(const std::string& name) override {
    const std::wstring wide = file::Wide(name);
    DWORD type = 0;
    DWORD size = 0;
    LSTATUS code = ::RegQueryValueExW(key_, wide.c_str(), nullptr, &type, nullptr, &size);
    if (code != ERROR_SUCCESS) return Fail(file::WinError("reading", name, static_cast<std::uint32_t>(code)));
    if (type != REG_SZ && type != REG_EXPAND_SZ) return RegistryValue{.type = type};
    std::wstring units(size / 2 + 1, L'\0');
    DWORD bytes = static_cast<DWORD>(units.size() * sizeof(wchar_t));
    code =
        ::RegQueryValueExW(key_, wide.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(units.data()), &bytes);
    if (code != ERROR_SUCCESS) return Fail(file::WinError("reading", name, static_cast<std::uint32_t>(code)));
    // Rewritten between the two reads as something else: its bytes are no text.
    if (type != REG_SZ && type != REG_EXPAND_SZ) return RegistryValue{.type = type};
    return RegistryValue{.type = type, .text = file::Narrow(units.c_str())};
  }

  Result<std::optional<std::string>> SubKey(std::uint32_t index) override {
    wchar_t name[kSubKeyUnits];
    DWORD units = kSubKeyUnits;
    const LSTATUS code = ::RegEnumKeyExW(key_, index, name, &units, nullptr, nullptr, nullptr, nullptr);
    if (code == ERROR_NO_MORE_ITEMS) return std::nullopt;
    if (code != ERROR_SUCCESS)
      return Fail(file::WinError(fmt::format("sub-key {}", index), "", static_cast<std::uint32_t>(code)));
    return file::Narrow(std::wstring_view(name, units));
  }

 private:
  HKEY key_;
};

}  // namespace

OpenKey LiveRegistry() {
  return [](const std::string& path) -> std::unique_ptr<RegistryKey> {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, file::Wide(path).c_str(), 0, kKeyRead, &key) != ERROR_SUCCESS)
      return nullptr;
    return std::make_unique<LiveKey>(key);
  };
}

}  // namespace lv::dns
