// Which stub a player is made of, read from its PE headers, when the player
// was signed after packing too.
#include "tools/player_file/stub_image.h"

#include <gtest/gtest.h>

#include <vector>

#include "tools/foundation/byte_order.h"
#include "tools/player_file/built_in_stub.h"

namespace tamrivo::tool {
namespace {

using Image = std::vector<std::uint8_t>;

// What the built-in stub's headers say of it.
StubImage builtInImage() {
  const Outcome<StubImage> stub = readStubImage(builtInStub());
  EXPECT_TRUE(stub) << stub.problem().text;
  return *stub;
}

// Stores the value lowest byte first, the order PE headers use, so 0x1A28 becomes 28 1A 00 00.
// Nothing is appended: all four bytes from `at` must already lie inside the image.
void putWord(Image& image, std::uint64_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) image[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

struct IdentityCase {
  const char* name;
  // Edits the image in place, finding fields by the offsets read from the unchanged stub. A plain
  // function pointer, so the lambdas in the table can't capture anything.
  void (*change)(Image& image, const StubImage& stub);
  const char* identity;
};

const IdentityCase identityCases[] = {
    {"AsBuilt", [](Image&, const StubImage&) {}, "the built-in 32-bit player"},
    // What a signing tool writes: the checksum and where the certificates lie.
    {"SignedAfterPacking",
     [](Image& image, const StubImage& stub) {
       putWord(image, stub.checksumAt, 0x1234ABCD);
       // The entry is two words: the certificates' offset, then their size four bytes on.
       putWord(image, stub.securityEntryAt, 0x00200000);
       putWord(image, stub.securityEntryAt + 4, 0x1A28);
     },
     "the built-in 32-bit player"},
    {"AByteOfItsCodeChanged",
     [](Image& image, const StubImage& stub) { image[stub.imageBytes - 100] ^= 0xFF; },
     "another stub"},
    {"AHeaderFieldBesideTheChecksumChanged",
     [](Image& image, const StubImage& stub) { image[stub.checksumAt + 4] ^= 0x01; },
     "another stub"},
};

class StubIdentity : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(StubIdentity, NamesTheStubWhateverSigningWroteIntoItsHeaders) {
  const StubImage built = builtInImage();
  // A copy for each case, so that one case's change can't reach the next.
  Image image(builtInStub().begin(), builtInStub().end());
  GetParam().change(image, built);
  // Read again after the change, so that the identity is judged with what the changed headers say,
  // not with `built`.
  const Outcome<StubImage> stub = readStubImage(image);
  ASSERT_TRUE(stub) << stub.problem().text;
  EXPECT_EQ(stubIdentity(image, *stub), GetParam().identity);
}

// The names become part of the test names, so each must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Stubs, StubIdentity, ::testing::ValuesIn(identityCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(StubImage, ASignedStubShowsWhereItsCertificatesLie) {
  Image image(builtInStub().begin(), builtInStub().end());
  const StubImage built = builtInImage();
  // Without certificates to begin with, what is read below can only come from the two words
  // written here.
  EXPECT_FALSE(built.certificates.present());
  putWord(image, built.securityEntryAt, 0x00200000);
  putWord(image, built.securityEntryAt + 4, 0x1A28);
  const Outcome<StubImage> stub = readStubImage(image);
  ASSERT_TRUE(stub);
  EXPECT_EQ(stub->certificates.offset, 0x00200000u);
  EXPECT_EQ(stub->certificates.size, 0x1A28u);
}

}  // namespace
}  // namespace tamrivo::tool
