/*
 * Names the algorithm a certificate was signed with and grades the weak ones. SignatureAlgorithm
 * reads the object of the AlgorithmIdentifier and looks its NID up in kAlgorithms through NameFor.
 * For RSASSA-PSS it first decodes the parameters and accepts only the hash, MGF1, salt and trailer
 * combinations of kPSSHashes. Anything without a name is given as its dotted identifier from
 * Dotted, or "unknown" when that is empty. WeakSignature works on those names, so its table must
 * spell them exactly as kAlgorithms and kPSSHashes do.
 */
#include "tool/certfacts/signature.h"

#include <openssl/objects.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <array>
#include <memory>

#include "tool/certfacts/oid.h"

namespace lv::certfacts {
namespace {

// Two NIDs share "SHA1-RSA", so both forms get the same name and therefore the same weakness grade
// from kWeak.
constexpr std::array kAlgorithms{
    NIDName{NID_md2WithRSAEncryption, "MD2-RSA"},       NIDName{NID_md5WithRSAEncryption, "MD5-RSA"},
    NIDName{NID_sha1WithRSAEncryption, "SHA1-RSA"},     NIDName{NID_sha1WithRSA, "SHA1-RSA"},
    NIDName{NID_sha256WithRSAEncryption, "SHA256-RSA"}, NIDName{NID_sha384WithRSAEncryption, "SHA384-RSA"},
    NIDName{NID_sha512WithRSAEncryption, "SHA512-RSA"}, NIDName{NID_dsaWithSHA1, "DSA-SHA1"},
    NIDName{NID_dsa_with_SHA256, "DSA-SHA256"},         NIDName{NID_ecdsa_with_SHA1, "ECDSA-SHA1"},
    NIDName{NID_ecdsa_with_SHA256, "ECDSA-SHA256"},     NIDName{NID_ecdsa_with_SHA384, "ECDSA-SHA384"},
    NIDName{NID_ecdsa_with_SHA512, "ECDSA-SHA512"},     NIDName{NID_ED25519, "Ed25519"},
};

struct PSSHash {
  int nid;
  long salt_length;
  std::string_view name;
};

// Each required salt length equals the hash's digest size in bytes: 32 for SHA-256, 48 for
// SHA-384, 64 for SHA-512.
constexpr std::array kPSSHashes{
    PSSHash{NID_sha256, 32, "SHA256-RSAPSS"},
    PSSHash{NID_sha384, 48, "SHA384-RSAPSS"},
    PSSHash{NID_sha512, 64, "SHA512-RSAPSS"},
};

struct Weak {
  std::string_view name;
  const status::Status& status;
};

const std::array kWeak{
    Weak{"MD2-RSA", status::kFail},  Weak{"MD5-RSA", status::kFail},    Weak{"SHA1-RSA", status::kWarn},
    Weak{"DSA-SHA1", status::kWarn}, Weak{"ECDSA-SHA1", status::kWarn},
};

using PSSParams = std::unique_ptr<RSA_PSS_PARAMS, decltype(&RSA_PSS_PARAMS_free)>;
using Algor = std::unique_ptr<X509_ALGOR, decltype(&X509_ALGOR_free)>;

// The parameters as a SEQUENCE decoded into T, or null when they are absent or not that.
template <class T, auto Read>
T SequenceParam(const X509_ALGOR& alg, T empty) {
  int type = 0;
  const void* value = nullptr;
  X509_ALGOR_get0(nullptr, &type, &value, &alg);
  // Parameters that are absent, NULL or of another ASN.1 type leave the empty handle, which
  // callers treat as no match.
  if (type != V_ASN1_SEQUENCE || value == nullptr) return empty;
  const auto* seq = static_cast<const ASN1_STRING*>(value);
  const unsigned char* p = ASN1_STRING_get0_data(seq);
  // Read parses DER from the sequence's bytes, and ownership of the result passes to T with the
  // deleter of empty; a failed parse yields a null handle.
  return T(Read(nullptr, &p, ASN1_STRING_length(seq)), empty.get_deleter());
}

bool IntegerIs(const ASN1_INTEGER* v, long want, long absent) {
  // An absent field counts as the default the caller passes: 20 for the salt and 1 for the
  // trailer. So SHA-256 with no salt field reads as 20, not 32, and gets no name.
  return (v == nullptr ? absent : ASN1_INTEGER_get(v)) == want;
}

// The mask generation must be MGF1 over the message hash.
bool Mgf1Over(const X509_ALGOR* mgf, int hash) {
  if (mgf == nullptr || OBJ_obj2nid(mgf->algorithm) != NID_mgf1) return false;
  // The MGF1 parameter is itself an AlgorithmIdentifier naming the hash, so it is decoded the same
  // way.
  Algor inner = SequenceParam<Algor, d2i_X509_ALGOR>(*mgf, Algor(nullptr, X509_ALGOR_free));
  return inner && OBJ_obj2nid(inner->algorithm) == hash;
}

std::optional<std::string_view> PssName(const X509_ALGOR& alg) {
  PSSParams params =
      SequenceParam<PSSParams, d2i_RSA_PSS_PARAMS>(alg, PSSParams(nullptr, RSA_PSS_PARAMS_free));
  // Without a decodable parameter block or an explicit hash, there is no name.
  if (!params || params->hashAlgorithm == nullptr) return std::nullopt;
  int hash = OBJ_obj2nid(params->hashAlgorithm->algorithm);
  for (const auto& h : kPSSHashes) {
    if (h.nid == hash && Mgf1Over(params->maskGenAlgorithm, hash) &&
        IntegerIs(params->saltLength, h.salt_length, 20) && IntegerIs(params->trailerField, 1, 1)) {
      return h.name;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string SignatureAlgorithm(const X509_ALGOR& algorithm) {
  const ASN1_OBJECT* obj = nullptr;
  X509_ALGOR_get0(&obj, nullptr, nullptr, &algorithm);
  int nid = OBJ_obj2nid(obj);
  if (nid == NID_rsassaPss) {
    // A PSS form without a name falls through. NID_rsassaPss is not in kAlgorithms, so it ends up
    // as its dotted identifier.
    if (auto name = PssName(algorithm)) return std::string(*name);
  }
  if (auto name = NameFor(kAlgorithms, nid)) return std::string(*name);
  std::string dotted = Dotted(obj);
  return dotted.empty() ? "unknown" : dotted;
}

std::string SignatureAlgorithm(const X509& cert) {
  const X509_ALGOR* alg = nullptr;
  X509_get0_signature(nullptr, &alg, &cert);
  // A certificate with no readable signature algorithm gets the same "unknown" as an unreadable
  // identifier.
  return alg != nullptr ? SignatureAlgorithm(*alg) : "unknown";
}

std::optional<status::Status> WeakSignature(std::string_view algorithm) {
  for (const auto& w : kWeak) {
    // Names are matched exactly, so any name absent from kWeak, every PSS name included, is not
    // weak.
    if (w.name == algorithm) return w.status;
  }
  return std::nullopt;
}

}  // namespace lv::certfacts
