// The credential hashing against published vectors: the server's and the
// native game's (OpenSSL) and the browser build's (nettle) must agree, or a
// store file's credentials would not read the same in both.
#include "secret_hashing.h"

#include <gtest/gtest.h>

namespace {

TEST(secret_hashing, MatchesPublishedVectors) {
    // SHA-256 of "" and "abc" (FIPS 180-2).
    EXPECT_EQ(store::sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(store::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // PBKDF2-HMAC-SHA256 (RFC 7914, section 11), the first 32 bytes.
    EXPECT_EQ(store::pbkdf2_sha256_hex("passwd", "salt", 1),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
    EXPECT_EQ(store::pbkdf2_sha256_hex("Password", "NaCl", 80000),
              "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56");
}

TEST(secret_hashing, ComparesAndDrawsSalts) {
    EXPECT_TRUE(store::same_secret_text("abc", "abc"));
    EXPECT_FALSE(store::same_secret_text("abc", "abd"));
    EXPECT_FALSE(store::same_secret_text("abc", "abcd"));
    const std::string a = store::random_hex(300), b = store::random_hex(300);
    EXPECT_EQ(a.size(), 600u);
    EXPECT_NE(a, b);
}

}  // namespace
