#include "core/sha256.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "core/error.hpp"

namespace core {

namespace {

struct MethodFree {
    void operator()(EVP_MD* method) const { EVP_MD_free(method); }
};

// The algorithm, looked up once per process.
const EVP_MD* method() {
    static const std::unique_ptr<EVP_MD, MethodFree> sha256 = [] {
        // A digest needs nothing of the system's OpenSSL configuration nor
        // of the legacy tables of every cipher and digest by name, whose
        // set-up was a good part of the program's start.
        const std::uint64_t options =
            OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ADD_ALL_CIPHERS | OPENSSL_INIT_NO_ADD_ALL_DIGESTS;
        if (OPENSSL_init_crypto(options, nullptr) != 1) throw Error("SHA-256 initialisation failed");
        std::unique_ptr<EVP_MD, MethodFree> fetched(EVP_MD_fetch(nullptr, "SHA256", nullptr));
        if (!fetched) throw Error("SHA-256 initialisation failed");
        return fetched;
    }();
    return sha256.get();
}

}  // namespace

struct Sha256::Context {
    EVP_MD_CTX* ctx = nullptr;
    // Set up for a digest only when bytes or finish() arrive: a hasher is
    // often made for one digest.
    bool started = false;
    ~Context() { EVP_MD_CTX_free(ctx); }

    void start() {
        if (started) return;
        if (EVP_DigestInit_ex(ctx, method(), nullptr) != 1) throw Error("SHA-256 initialisation failed");
        started = true;
    }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
    (void)method();  // fails here rather than at the first bytes
    context_->ctx = EVP_MD_CTX_new();
    if (context_->ctx == nullptr) throw Error("SHA-256 initialisation failed");
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

Sha256& Sha256::update(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return *this;
    context_->start();
    if (EVP_DigestUpdate(context_->ctx, bytes.data(), bytes.size()) != 1) throw Error("SHA-256 update failed");
    return *this;
}

Sha256& Sha256::update(std::string_view bytes) {
    return update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Sha256Digest Sha256::finish() {
    Sha256Digest digest{};
    unsigned length = 0;
    context_->start();
    context_->started = false;
    if (EVP_DigestFinal_ex(context_->ctx, digest.data(), &length) != 1 || length != digest.size()) {
        throw Error("SHA-256 finalisation failed");
    }
    return digest;
}

Sha256Digest sha256(std::span<const std::uint8_t> bytes) { return Sha256().update(bytes).finish(); }

Sha256Digest sha256(std::string_view bytes) { return Sha256().update(bytes).finish(); }

std::string to_hex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out;
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) { return to_hex(sha256(bytes)); }

std::string sha256_hex(std::string_view bytes) { return to_hex(sha256(bytes)); }

}  // namespace core
