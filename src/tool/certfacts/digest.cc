#include "tool/certfacts/digest.h"

#include <openssl/evp.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace lv::certfacts {
namespace {

struct Digest {
  std::array<unsigned char, EVP_MAX_MD_SIZE> bytes{};
  unsigned int size = 0;
};

Digest DigestOf(DER data, const EVP_MD* md) {
  Digest d;
  // Hashing fixed bytes with a built-in digest fails only when the library itself is broken.
  if (EVP_Digest(data.data(), data.size(), d.bytes.data(), &d.size, md, nullptr) != 1) {
    throw std::runtime_error("certfacts: the crypto library could not compute a digest");
  }
  return d;
}

std::string Hex(const Digest& d) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(d.size * 2);
  for (unsigned int i = 0; i < d.size; ++i) {
    out += kDigits[d.bytes[i] >> 4];
    out += kDigits[d.bytes[i] & 15];
  }
  return out;
}

using Fetched = std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)>;

// The digests, fetched from the library once: fetching them anew for every hash costs more than
// hashing a certificate. Released before the library's own cleanup at exit, which comes later since
// the library starts before they are made.
const EVP_MD* Sha256() {
  static const Fetched kMd(EVP_MD_fetch(nullptr, "SHA256", nullptr), EVP_MD_free);
  return kMd ? kMd.get() : EVP_sha256();
}

const EVP_MD* Sha1() {
  static const Fetched kMd(EVP_MD_fetch(nullptr, "SHA1", nullptr), EVP_MD_free);
  return kMd ? kMd.get() : EVP_sha1();
}

}  // namespace

std::string FingerprintSHA256(DER der) {
  return Hex(DigestOf(der, Sha256()));
}

std::string FingerprintSHA1(DER der) {
  return Hex(DigestOf(der, Sha1()));
}

std::string SPKIPin(DER spki) {
  Digest d = DigestOf(spki, Sha256());
  std::string out(4 * ((d.size + 2) / 3) + 1, '\0');  // the encoder also writes a NUL
  int n =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), d.bytes.data(), static_cast<int>(d.size));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

}  // namespace lv::certfacts
