/*
 * Describes a public key in words and grades RSA keys by size. Key dispatches on the base id:
 * ECDSA keys get bits and a curve from CurveName, RSA and RSA-PSS get bits, and any other key gets
 * a name from OtherName, which tries kOtherKeys, then the library's short name for the id, then
 * its type name. IsRsa counts RSA-PSS as RSA for both Checkable and RSAKeyStatus.
 */
#include "tool/certfacts/key.h"

#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

#include <array>
#include <string_view>

#include <fmt/format.h>

#include "tool/certfacts/oid.h"

namespace lv::certfacts {
namespace {

// Names for keys that are neither RSA nor ECDSA, spelled the way people write them.
constexpr std::array kOtherKeys{
    NIDName{EVP_PKEY_ED25519, "Ed25519"}, NIDName{EVP_PKEY_ED448, "Ed448"},
    NIDName{EVP_PKEY_X25519, "X25519"},   NIDName{EVP_PKEY_X448, "X448"},
    NIDName{EVP_PKEY_DSA, "DSA"},         NIDName{EVP_PKEY_DH, "DH"},
    NIDName{EVP_PKEY_DHX, "DH"},          NIDName{EVP_PKEY_SM2, "SM2"},
};

bool IsRsa(const EVP_PKEY* key) {
  int id = EVP_PKEY_get_base_id(key);
  return id == EVP_PKEY_RSA || id == EVP_PKEY_RSA_PSS;
}

// The NIST name where the curve has one ("P-256"), else the library's short name.
std::optional<std::string> CurveName(const EVP_PKEY* key) {
  // A group name that does not fit these 80 characters makes the call fail, and the curve is then
  // reported as having no name.
  std::array<char, 80> group{};
  std::size_t len = 0;
  if (EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group.data(), group.size(), &len) !=
      1) {
    ERR_clear_error();  // a curve given by its parameters has no name
    return std::nullopt;
  }
  // The group name goes through its NID to the NIST name, so "prime256v1" becomes "P-256"; a curve
  // with no NIST name keeps the group name.
  const char* nist = EC_curve_nid2nist(OBJ_sn2nid(group.data()));
  return std::string(nist != nullptr ? nist : group.data());
}

std::string OtherName(const EVP_PKEY* key) {
  int id = EVP_PKEY_get_base_id(key);
  if (auto name = NameFor(kOtherKeys, id)) return std::string(*name);
  // NID_undef has no short name to look up, so the type name is tried instead.
  const char* sn = id != NID_undef ? OBJ_nid2sn(id) : nullptr;
  if (sn != nullptr) return sn;
  const char* type = EVP_PKEY_get0_type_name(key);
  return type != nullptr ? type : "unknown";
}

}  // namespace

std::string PublicKey::Words() const {
  // A curve wins over bits, so an ECDSA key reads "ECDSA, P-384" and never shows its bit count.
  if (curve) return fmt::format("{}, {}", algorithm, *curve);
  if (bits) return fmt::format("{}, {} bits", algorithm, *bits);
  return algorithm;
}

bool Checkable(const EVP_PKEY* key) {
  // Null counts as checkable here; IssuedBy and SelfIssuance test for null before they call this.
  return key == nullptr || !IsRsa(key) || EVP_PKEY_get_bits(key) <= kMaxCheckableRSABits;
}

PublicKey Key(const EVP_PKEY* key) {
  if (key == nullptr) return {.algorithm = "unknown"};
  switch (EVP_PKEY_get_base_id(key)) {
    case EVP_PKEY_EC:
      return {.algorithm = "ECDSA", .bits = EVP_PKEY_get_bits(key), .curve = CurveName(key)};
    case EVP_PKEY_RSA:
      return {.algorithm = "RSA", .bits = EVP_PKEY_get_bits(key)};
    case EVP_PKEY_RSA_PSS:
      return {.algorithm = "RSA-PSS", .bits = EVP_PKEY_get_bits(key)};
    default:
      return {.algorithm = OtherName(key)};
  }
}

RSAKeyGrade RSAKeyStatus(const EVP_PKEY* key) {
  if (key == nullptr || !IsRsa(key)) return {status::kPass, 0};
  int bits = EVP_PKEY_get_bits(key);
  // 1023 bits gives kFail, 1024 and 2047 give kWarn, 2048 gives kPass.
  if (bits < 1024) return {status::kFail, bits};
  if (bits < 2048) return {status::kWarn, bits};
  return {status::kPass, bits};
}

}  // namespace lv::certfacts
