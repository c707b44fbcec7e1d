#include "tool/certfacts/keyed.h"

#include <openssl/decoder.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace lv::certfacts {
namespace {

// A library context with no algorithms at all: the parser's own attempt at the key gives up there at
// once, and leaves the certificate without a key. Null when it cannot be made.
OSSL_LIB_CTX* Keyless() {
  static OSSL_LIB_CTX* const kCtx = [] {
    OSSL_LIB_CTX* c = OSSL_LIB_CTX_new();
    // Without a provider of its own, a context would load the default one when first asked.
    if (c != nullptr && OSSL_PROVIDER_load(c, "null") == nullptr) {
      OSSL_LIB_CTX_free(c);
      c = nullptr;
    }
    ERR_clear_error();
    return c;
  }();
  return kCtx;
}

// One key decoder, set up as the parser sets up its own for a key type, and used again and again.
class Decoder {
 public:
  explicit Decoder(const std::string& type)
      : ctx_(OSSL_DECODER_CTX_new_for_pkey(&out_, "DER", "SubjectPublicKeyInfo", type.c_str(),
                                           EVP_PKEY_PUBLIC_KEY, nullptr, nullptr)) {}
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  ~Decoder() { OSSL_DECODER_CTX_free(ctx_); }

  KeyPtr Read(const Bytes& spki) {
    if (ctx_ == nullptr || spki.empty()) return nullptr;
    out_ = nullptr;
    const unsigned char* p = spki.data();
    std::size_t left = spki.size();
    const bool read = OSSL_DECODER_from_data(ctx_, &p, &left) == 1;
    KeyPtr key(out_);
    out_ = nullptr;
    return read && left == 0 ? std::move(key) : nullptr;
  }

 private:
  EVP_PKEY* out_ = nullptr;  // where the decoder puts each key it reads
  OSSL_DECODER_CTX* ctx_;
};

// The key type as the parser names it to its decoder: the algorithm's name, cut as the parser cuts it.
std::string TypeOf(const X509& cert) {
  ASN1_OBJECT* alg = nullptr;  // declared without const, and only read
  X509_PUBKEY_get0_param(&alg, nullptr, nullptr, nullptr, X509_get_X509_PUBKEY(&cert));
  std::array<char, 50> name{};
  if (alg == nullptr || OBJ_obj2txt(name.data(), static_cast<int>(name.size()), alg, 0) <= 0) return {};
  return name.data();
}

// Decoders kept for the whole process and lent to one thread at a time. Freeing a thread's own decoders
// as the thread ended raced with the crypto library's per-thread clean-up on Windows; these are never freed,
// and there are at most as many of a type as threads ever read that type at once.
class DecoderPool {
 public:
  static DecoderPool& Instance() {
    static DecoderPool* const kPool = new DecoderPool;
    return *kPool;
  }

  KeyPtr Read(const std::string& type, const Bytes& spki) {
    std::unique_ptr<Decoder> decoder = Borrow(type);
    KeyPtr key = decoder->Read(spki);
    std::lock_guard lock(mu_);
    idle_.emplace(type, std::move(decoder));
    return key;
  }

 private:
  std::unique_ptr<Decoder> Borrow(const std::string& type) {
    {
      std::lock_guard lock(mu_);
      if (auto it = idle_.find(type); it != idle_.end()) {
        auto decoder = std::move(it->second);
        idle_.erase(it);
        return decoder;
      }
    }
    return std::make_unique<Decoder>(type);
  }

  std::mutex mu_;
  std::multimap<std::string, std::unique_ptr<Decoder>> idle_;
};

KeyPtr KeyOf(const X509& cert, const Bytes& spki) {
  std::string type = TypeOf(cert);
  if (type.empty()) return nullptr;
  ERR_set_mark();
  KeyPtr key = DecoderPool::Instance().Read(type, spki);
  ERR_pop_to_mark();  // a key that cannot be read is no error of the parse
  return key;
}

}  // namespace

Result<Keyed> ParseKeyed(DER der) {
  OSSL_LIB_CTX* ctx = Keyless();
  if (ctx == nullptr) {
    auto cert = ParseCertificate(der);
    if (!cert) return Fail(cert.error());
    EVP_PKEY* key = KeyOf(**cert);
    if (key != nullptr) EVP_PKEY_up_ref(key);
    Bytes spki = SPKIOf(**cert);
    return Keyed{std::move(*cert), KeyPtr(key), std::move(spki)};
  }
  auto cert = ParseCertificateIn(der, ctx);
  if (!cert) return Fail(cert.error());
  Bytes spki = SPKIOf(**cert);
  KeyPtr key = KeyOf(**cert, spki);
  return Keyed{std::move(*cert), std::move(key), std::move(spki)};
}

}  // namespace lv::certfacts
