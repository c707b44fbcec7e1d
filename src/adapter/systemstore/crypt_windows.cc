// The platform's certificate stores and chain engines through crypt32.
#include <windows.h>

#include <wincrypt.h>

#include <memory>

#include <fmt/format.h>

#include "adapter/file/wide.h"
#include "adapter/systemstore/windows.h"

namespace lv::systemstore {
namespace {

// No authority-information-access retrieval, no automatic root update, cache-only URL retrieval.
constexpr DWORD kChainFlags = 8452;
// Ties the literal to the three named flags, so a mismatch fails to compile.
static_assert(kChainFlags == (CERT_CHAIN_DISABLE_AIA | CERT_CHAIN_DISABLE_AUTH_ROOT_AUTO_UPDATE |
                              CERT_CHAIN_CACHE_ONLY_URL_RETRIEVAL));
constexpr DWORD kEncodings = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

Error LastError(const char* call) {
  // GetLastError is read right away, before another call can overwrite it.
  return file::WinError(call, "", ::GetLastError());
}

struct StoreCloser {
  // Flag 0 closes the store without forcing contexts still held from it to be freed.
  void operator()(void* store) const { ::CertCloseStore(store, 0); }
};
using Store = std::unique_ptr<void, StoreCloser>;

struct ContextFreer {
  void operator()(const CERT_CONTEXT* c) const { ::CertFreeCertificateContext(c); }
};
using Certificate = std::unique_ptr<const CERT_CONTEXT, ContextFreer>;

struct ChainFreer {
  void operator()(const CERT_CHAIN_CONTEXT* c) const { ::CertFreeCertificateChain(c); }
};
using Chain = std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFreer>;

FILETIME FileTime(report::Instant at) {
  // 100-nanosecond intervals since 1601-01-01, which is 11644473600 seconds before 1970.
  auto since1970 = std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(
      at.time_since_epoch());
  // The Unix epoch itself becomes 116444736000000000 ticks.
  auto ticks = static_cast<std::uint64_t>(since1970.count() + 116444736000000000LL);
  // Low 32 bits first, then high, the order FILETIME declares its fields in.
  return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

Bytes Encoding(const CERT_CONTEXT* c) {
  // Copies the certificate's encoded bytes out of the context.
  return Bytes(c->pbCertEncoded, c->pbCertEncoded + c->cbCertEncoded);
}

// Every presented certificate in a fresh in-memory store; the leaf's own context in that store.
Result<std::pair<Store, Certificate>> HoldPresented(const std::vector<Bytes>& chain) {
  // Without a readable leaf there is nothing to build from, so this is refused before any store is
  // opened.
  if (chain.empty() || chain.front().empty()) return Fail("no leaf was presented");
  // The memory store is the extra store the chain engine searches for intermediates.
  Store store(::CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr));
  if (!store) return Fail(LastError("CertOpenStore"));
  Certificate leaf;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    // Empty entries past the leaf are skipped.
    if (chain[i].empty()) continue;
    Certificate read(
        ::CertCreateCertificateContext(kEncodings, chain[i].data(), static_cast<DWORD>(chain[i].size())));
    if (!read) {
      // Only the leaf's failure is fatal; an unreadable intermediate is dropped and the chain is
      // built from the rest.
      if (i == 0)
        return Fail(Wrapf("the presented leaf could not be read by Windows",
                          LastError("CertCreateCertificateContext")));
      continue;
    }
    PCCERT_CONTEXT added = nullptr;
    // ADD_ALWAYS keeps duplicates; only for the leaf is the store's own copy asked for, since the
    // chain starts from that context.
    if (!::CertAddCertificateContextToStore(store.get(), read.get(), CERT_STORE_ADD_ALWAYS,
                                            i == 0 ? &added : nullptr)) {
      if (i == 0)
        return Fail(Wrapf("the presented leaf could not be held by Windows",
                          LastError("CertAddCertificateContextToStore")));
      continue;
    }
    if (i == 0) leaf.reset(added);
  }
  // A pair destroys its second member first, so the leaf's context is freed before the store is
  // closed.
  return std::pair{std::move(store), std::move(leaf)};
}

}  // namespace

Result<std::vector<Bytes>> RootCertificates(std::uint32_t location) {
  // Read-only and open-existing mean a missing Root store gives an error instead of being created.
  Store store(::CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                              location | CERT_STORE_READONLY_FLAG | CERT_STORE_OPEN_EXISTING_FLAG, L"Root"));
  if (!store) return Fail(LastError("CertOpenStore"));
  std::vector<Bytes> found;
  const CERT_CONTEXT* c = nullptr;
  while ((c = ::CertEnumCertificatesInStore(store.get(), c)) != nullptr) found.push_back(Encoding(c));
  DWORD end = ::GetLastError();
  // The two codes that mark the normal end are not errors; any other one is.
  if (end != static_cast<DWORD>(CRYPT_E_NOT_FOUND) && end != ERROR_NO_MORE_FILES) {
    return Fail(file::WinError("CertEnumCertificatesInStore", "", end));
  }
  return found;
}

Result<Built> BuildChain(std::uintptr_t engine, const std::vector<Bytes>& chain, report::Instant at) {
  auto held = HoldPresented(chain);
  if (!held) return Fail(held.error());
  // const_cast is needed because the usage field takes non-const strings.
  LPSTR usage[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof(para);
  para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  // AND with a single identifier: the chain must allow server authentication.
  para.RequestedUsage.Usage.cUsageIdentifier = 1;
  para.RequestedUsage.Usage.rgpszUsageIdentifier = usage;
  FILETIME when = FileTime(at);
  PCCERT_CHAIN_CONTEXT context = nullptr;
  // The chain is judged at the caller's time and may draw intermediates from the presented store.
  if (!::CertGetCertificateChain(reinterpret_cast<HCERTCHAINENGINE>(engine), held->second.get(), &when,
                                 held->first.get(), &para, kChainFlags, nullptr, &context)) {
    return Fail(LastError("CertGetCertificateChain"));
  }
  Chain built(context);
  Built out{built->TrustStatus.dwErrorStatus, {}};
  // Elements come from the first simple chain only, leaf first, each with its own error status.
  if (built->cChain > 0 && built->rgpChain[0] != nullptr) {
    const CERT_SIMPLE_CHAIN* simple = built->rgpChain[0];
    for (DWORD i = 0; i < simple->cElement; ++i) {
      const CERT_CHAIN_ELEMENT* e = simple->rgpElement[i];
      out.elements.push_back({Encoding(e->pCertContext), e->TrustStatus.dwErrorStatus});
    }
  }
  return out;
}

}  // namespace lv::systemstore
