/*
 * Turns a certificate's key usage and extended key usage extensions into names. KeyUsageOf copies
 * bits 0 to 8 of the key usage BIT STRING into a mask whose bit i stands for kKeyUsageNames[i].
 * KeyUsageNames maps the mask back through the same table. ExtKeyUsageOIDs lists the extended
 * usage identifiers as dotted text, and ExtKeyUsagesOf sorts them into known enum values and
 * unknown strings. ExtendedKeyUsages turns both back into names, known ones first.
 */
#include "tool/certfacts/usage.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <array>
#include <memory>

#include "tool/certfacts/oid.h"

namespace lv::certfacts {
namespace {

// The index is the bit number, so the order must follow the extension's bit numbering: keyCertSign
// at index 5 is mask value 32.
constexpr std::array<std::string_view, 9> kKeyUsageNames{
    "digitalSignature", "contentCommitment", "keyEncipherment", "dataEncipherment", "keyAgreement",
    "keyCertSign",      "cRLSign",           "encipherOnly",    "decipherOnly",
};

struct KnownUsage {
  ExtKeyUsage usage;
  std::string_view oid;
  std::string_view name;
};

// The last four entries have no short name, so each one's name is its own identifier.
constexpr std::array kExtKeyUsages{
    KnownUsage{ExtKeyUsage::kAny, "2.5.29.37.0", "anyExtendedKeyUsage"},
    KnownUsage{ExtKeyUsage::kServerAuth, "1.3.6.1.5.5.7.3.1", "serverAuth"},
    KnownUsage{ExtKeyUsage::kClientAuth, "1.3.6.1.5.5.7.3.2", "clientAuth"},
    KnownUsage{ExtKeyUsage::kCodeSigning, "1.3.6.1.5.5.7.3.3", "codeSigning"},
    KnownUsage{ExtKeyUsage::kEmailProtection, "1.3.6.1.5.5.7.3.4", "emailProtection"},
    KnownUsage{ExtKeyUsage::kIpsecEndSystem, "1.3.6.1.5.5.7.3.5", "ipsecEndSystem"},
    KnownUsage{ExtKeyUsage::kIpsecTunnel, "1.3.6.1.5.5.7.3.6", "ipsecTunnel"},
    KnownUsage{ExtKeyUsage::kIpsecUser, "1.3.6.1.5.5.7.3.7", "ipsecUser"},
    KnownUsage{ExtKeyUsage::kTimeStamping, "1.3.6.1.5.5.7.3.8", "timeStamping"},
    KnownUsage{ExtKeyUsage::kOcspSigning, "1.3.6.1.5.5.7.3.9", "OCSPSigning"},
    KnownUsage{ExtKeyUsage::kMicrosoftServerGatedCrypto, "1.3.6.1.4.1.311.10.3.3", "1.3.6.1.4.1.311.10.3.3"},
    KnownUsage{ExtKeyUsage::kNetscapeServerGatedCrypto, "2.16.840.1.113730.4.1", "2.16.840.1.113730.4.1"},
    KnownUsage{ExtKeyUsage::kMicrosoftCommercialCodeSigning, "1.3.6.1.4.1.311.2.1.22",
               "1.3.6.1.4.1.311.2.1.22"},
    KnownUsage{ExtKeyUsage::kMicrosoftKernelCodeSigning, "1.3.6.1.4.1.311.61.1.1", "1.3.6.1.4.1.311.61.1.1"},
};

// Reads one extension into its OpenSSL form, leaving no error behind when it is absent or broken.
template <class T>
std::unique_ptr<T, void (*)(T*)> Extension(const X509& cert, int nid, void (*free)(T*)) {
  auto* ext = static_cast<T*>(X509_get_ext_d2i(&cert, nid, nullptr, nullptr));
  // An absent extension and an undecodable one both come back null, and both are treated as no
  // extension.
  if (ext == nullptr) ERR_clear_error();
  return {ext, free};
}

void FreeUsages(EXTENDED_KEY_USAGE* e) {
  sk_ASN1_OBJECT_pop_free(e, ASN1_OBJECT_free);
}

}  // namespace

std::vector<std::string> KeyUsageNames(KeyUsage bits) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < kKeyUsageNames.size(); ++i) {
    // For example, bits 33 sets values 1 and 32, giving digitalSignature and then keyCertSign.
    if (bits & (KeyUsage{1} << i)) names.emplace_back(kKeyUsageNames[i]);
  }
  return names;
}

KeyUsage KeyUsageOf(const X509& cert) {
  auto bits = Extension<ASN1_BIT_STRING>(cert, NID_key_usage, ASN1_BIT_STRING_free);
  KeyUsage out = 0;
  // A missing extension skips the loop and gives 0. ASN1_BIT_STRING_get_bit reads bits past the
  // string's end as 0, so a one-byte string never sets decipherOnly.
  for (std::size_t i = 0; bits && i < kKeyUsageNames.size(); ++i) {
    if (ASN1_BIT_STRING_get_bit(bits.get(), static_cast<int>(i))) out |= KeyUsage{1} << i;
  }
  return out;
}

std::string_view NameOf(ExtKeyUsage usage) {
  for (const auto& k : kExtKeyUsages) {
    if (k.usage == usage) return k.name;
  }
  // Every ExtKeyUsage enumerator has an entry, so only a value cast from outside the enum gets the
  // empty name.
  return {};
}

ExtKeyUsages ExtKeyUsagesOf(std::span<const std::string> oids) {
  ExtKeyUsages out;
  for (const auto& oid : oids) {
    const KnownUsage* found = nullptr;
    for (const auto& k : kExtKeyUsages) {
      // Identifiers in kExtKeyUsages are distinct, so at most one entry matches even though the
      // loop does not stop early.
      if (k.oid == oid) found = &k;
    }
    if (found != nullptr) {
      // Duplicates in the input are kept, each in its own place.
      out.known.push_back(found->usage);
    } else {
      out.unknown.push_back(oid);
    }
  }
  return out;
}

std::vector<std::string> ExtendedKeyUsages(std::span<const ExtKeyUsage> known,
                                           std::span<const std::string> unknown) {
  std::vector<std::string> names;
  names.reserve(known.size() + unknown.size());
  for (auto k : known) names.emplace_back(NameOf(k));
  names.insert(names.end(), unknown.begin(), unknown.end());
  return names;
}

std::vector<std::string> ExtKeyUsageOIDs(const X509& cert) {
  auto usages = Extension<EXTENDED_KEY_USAGE>(cert, NID_ext_key_usage, FreeUsages);
  std::vector<std::string> oids;
  for (int i = 0; usages && i < sk_ASN1_OBJECT_num(usages.get()); ++i) {
    // Dotted text is the form ExtKeyUsagesOf compares against the oid column of kExtKeyUsages.
    oids.push_back(Dotted(sk_ASN1_OBJECT_value(usages.get(), i)));
  }
  return oids;
}

}  // namespace lv::certfacts
