/*
 * Makes and checks Ed25519 signatures through OpenSSL, with keys as PEM or base64 text.
 * GenerateSigningKeyPair makes the pair, Sign uses its private PEM, and PublicKey::Parse turns
 * either public form into a key for Verify. Inside the functions OpenSSL objects are held by
 * unique_ptr, so an early return frees them; PublicKey keeps a bare pointer that it frees itself.
 * Failures that carry a reason go through Refuse, which also empties OpenSSL's error queue.
 */
#include "engine/crypto/signature.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <utility>

namespace engine {
namespace {

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

constexpr std::size_t kRawKeySize = 32;
constexpr std::size_t kSignatureSize = 64;

bool Refuse(std::string* why, const std::string& text) {
    // OpenSSL keeps a queue of reasons per thread; it must not leak into a later call.
    ERR_clear_error();
    if (why) *why = text;
    return false;
}

// Copies the text out, because the memory belongs to the BIO and goes with it.
std::string BioText(BIO* bio) {
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return length > 0 ? std::string(data, static_cast<std::size_t>(length)) : std::string();
}

std::string_view Trim(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

// Takes the key over, so a refused one is freed here. A null key passes through without a reason;
// the callers test the result.
Key Ed25519Only(Key key, std::string* why) {
    if (key && EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
        Refuse(why, "the key is not an Ed25519 key");
        return nullptr;
    }
    return key;
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
    // Four characters per started group of three bytes: a raw 32-byte key gives 4 * 11 = 44.
    // EVP_EncodeBlock also writes a NUL, which lands on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

// An empty text decodes to no bytes and succeeds; after a failure `bytes` is empty.
bool Base64Decode(std::string_view text, std::string& bytes) {
    text = Trim(text);
    bytes.clear();
    if (text.size() % 4 != 0) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // "ab==" and "abc=" pass; "ab=c" does not, because something other than '=' follows the
        // '='.
        const bool digit =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        // '=' only as the padding at the very end.
        if (!digit && !(c == '=' && i + 2 >= text.size() && (i + 1 == text.size() || text[i + 1] == '='))) return false;
    }
    if (text.empty()) return true;
    std::string out(3 * text.size() / 4, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return false;
    // EVP_DecodeBlock counts the padding as zero bytes: "TQ==" returns 3, and taking off 2 leaves
    // the one byte 'M'.
    std::size_t padding = 0;
    if (text.back() == '=') ++padding;
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
    out.resize(static_cast<std::size_t>(n) - padding);
    bytes = std::move(out);
    return true;
}

bool GenerateSigningKeyPair(SigningKeyPair& pair, std::string* why) {
    std::unique_ptr<EVP_PKEY_CTX, CtxFree> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    EVP_PKEY* raw = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1)
        return Refuse(why, "Ed25519 key generation failed");
    // Owned from here on, so the returns below free it.
    Key key(raw);
    Bio priv(BIO_new(BIO_s_mem())), pub(BIO_new(BIO_s_mem()));
    // Written with no cipher and no passphrase, so Sign can read the text back without asking for
    // one.
    if (!priv || !pub || PEM_write_bio_PrivateKey(priv.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        PEM_write_bio_PUBKEY(pub.get(), key.get()) != 1)
        return Refuse(why, "cannot write the key pair as PEM");
    unsigned char rawPublic[kRawKeySize];
    std::size_t rawLength = sizeof rawPublic;
    if (EVP_PKEY_get_raw_public_key(key.get(), rawPublic, &rawLength) != 1 || rawLength != kRawKeySize)
        return Refuse(why, "cannot read the public key");
    // `pair` is filled only after the last check, so a refusal leaves it as it was.
    pair.privatePem = BioText(priv.get());
    pair.publicPem = BioText(pub.get());
    pair.publicBase64 = Base64Encode({reinterpret_cast<const char*>(rawPublic), rawLength});
    return true;
}

bool Sign(const std::string& privatePem, std::string_view data, std::string& signature, std::string* why) {
    signature.clear();
    Bio bio(BIO_new_mem_buf(privatePem.data(), static_cast<int>(privatePem.size())));
    Key key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key) return Refuse(why, "not a private key in PEM");
    key = Ed25519Only(std::move(key), why);
    if (!key) return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    std::string out(kSignatureSize, '\0');
    std::size_t length = out.size();
    // The digest argument is null because Ed25519 hashes the message itself, and the whole message
    // goes in with one call. `length` goes in as the room available and comes out as the bytes
    // written.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &length,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
        return Refuse(why, "signing failed");
    out.resize(length);
    signature = std::move(out);
    return true;
}

PublicKey::~PublicKey() { EVP_PKEY_free(static_cast<EVP_PKEY*>(key_)); }

// The source is left with null, so the key is freed once.
PublicKey::PublicKey(PublicKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}

PublicKey& PublicKey::operator=(PublicKey&& other) noexcept {
    // Without this check a self-move would free the key and then keep the dangling pointer.
    if (this != &other) {
        EVP_PKEY_free(static_cast<EVP_PKEY*>(key_));
        key_ = std::exchange(other.key_, nullptr);
    }
    return *this;
}

bool PublicKey::Parse(std::string_view text, PublicKey& out, std::string* why) {
    text = Trim(text);
    Key key;
    if (text.substr(0, 5) == "-----") {
        Bio bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
        key.reset(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
        if (!key) return Refuse(why, "the PEM text is not a public key");
    } else {
        std::string bytes;
        if (!Base64Decode(text, bytes)) return Refuse(why, "neither PEM nor base64");
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        // Exactly 32 bytes are taken as the raw key, the form publicBase64 has; another length is
        // read as a DER public key.
        if (bytes.size() == kRawKeySize) {
            key.reset(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, p, bytes.size()));
        } else {
            key.reset(d2i_PUBKEY(nullptr, &p, static_cast<long>(bytes.size())));
        }
        if (!key) return Refuse(why, "the base64 text is not a public key");
    }
    key = Ed25519Only(std::move(key), why);
    if (!key) return false;
    // `out` changes only once the new key has passed, so a failed Parse leaves the old key usable.
    EVP_PKEY_free(static_cast<EVP_PKEY*>(out.key_));
    out.key_ = key.release();
    return true;
}

bool PublicKey::Verify(std::string_view data, std::string_view signature) const {
    // Without a key, as after being moved from, nothing verifies.
    if (!key_ || signature.size() != kSignatureSize) return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // Compared with 1 because EVP_DigestVerify returns 0 for a mismatch and may return a negative
    // value for an error, which would otherwise count as true.
    const bool ok =
        ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(key_)) == 1 &&
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                         reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
    // A failed check can leave entries in the thread's error queue, where a later OpenSSL call
    // would find them.
    ERR_clear_error();
    return ok;
}

}  // namespace engine
