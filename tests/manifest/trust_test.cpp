#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "fakes/fake_platform.h"
#include "signing.h"
#include "manifest_maker.h"
#include "startup/endpoints.h"
#include "startup/manifest_fetch.h"
#include "startup/manifest_serial.h"
#include "startup/manifest_signature.h"
#include "state/app_state.h"
#include "text/byte_encodings.h"
#include "ui/window.h"

namespace startup {
namespace {

const std::string kPrimary = "10.1.1.1:8888/dlq/UpdateInfo_test.xml";
const std::string kSecondary = "10.2.2.2:8282/buding/dlq/UpdateInfo_test.xml";
const std::string kSerialPath = "C:\\Game\\ManifestSerial.txt";

std::string manifest(const std::string& serial, const std::string& line = "one") {
  std::string root = serial.empty() ? "<UpdateInfo>" : "<UpdateInfo serial=\"" + serial + "\">";
  return "<?xml version=\"1.0\"?>\r\n" + root + "<ServerList><S name=\"" + line +
         "\"/></ServerList><PatchList/></UpdateInfo>\r\n";
}

maker::SigningKey newKey() {
  maker::SigningKey key;
  std::string error;
  EXPECT_TRUE(maker::SigningKey::generate(key, error)) << error;
  return key;
}

std::string signedWith(const maker::SigningKey& key, std::string text) {
  std::string error;
  EXPECT_TRUE(maker::appendSignature(text, key, error)) << error;
  return text;
}

class Trust : public ::testing::Test {
 protected:
  Trust() {
    app.endpoints.manifestPrimary = "10.1.1.1";
    app.endpoints.manifestSecondary = "10.2.2.2";
    app.clientFolder = "C:\\Game\\";
    app.endpoints.trustKeys[0] = key.publicKey();
  }
  std::string firstLine() { return manifestAttribute(app.manifestDocument, "UpdateInfo/ServerList/@1", "name"); }

  maker::SigningKey key = newKey();
  maker::SigningKey stranger = newKey();
  fakes::FakePlatform fake;
  ui::Window window{text::DisplayCode::SC};
  state::AppState app{fake.bundle, window, text::DisplayCode::SC};
};

TEST_F(Trust, ASignedManifestIsAcceptedAndItsSerialKept) {
  fake.http.bodies[kPrimary] = signedWith(key, manifest("1700000000"));
  EXPECT_EQ(fetchCheckedManifest(app), ManifestOutcome::kUsable);
  EXPECT_EQ(firstLine(), "one");
  EXPECT_EQ(fake.files.files[kSerialPath], "1700000000\r\n");
  EXPECT_EQ(fake.http.requests.size(), 1u);
}

TEST_F(Trust, EachRefusedPrimaryFallsBackToASignedSecondary) {
  std::string good = signedWith(key, manifest("5"));
  std::string flipped = good;
  flipped[good.find("one")] = 'O';
  std::string wrongSignature = good;
  size_t value = good.find(" value=") + 8;
  wrongSignature[value] = wrongSignature[value] == 'A' ? 'B' : 'A';
  const std::pair<std::string, std::string> cases[] = {
      {"one byte changed in the signed part", flipped},
      {"signature removed", manifest("5")},
      {"signed by a key nobody configured", signedWith(stranger, manifest("5"))},
      {"signature digits changed", wrongSignature},
      {"key id not hex", std::string(good).replace(good.find("key=") + 4, 1, "g")},
      {"signature cut short", std::string(good).erase(good.find(" -->") - 4, 4)},
      {"text after the signature", good + "<x/>"},
      {"signed manifest without a serial", signedWith(key, manifest(""))},
      {"signed manifest with a serial that is not a number", signedWith(key, manifest("12a"))},
  };
  for (const auto& [what, body] : cases) {
    fakes::FakePlatform local;
    state::AppState state(local.bundle, window, text::DisplayCode::SC);
    state.endpoints = app.endpoints;
    state.clientFolder = app.clientFolder;
    local.http.bodies[kPrimary] = body;
    local.http.bodies[kSecondary] = signedWith(key, manifest("5", "second"));
    EXPECT_EQ(fetchCheckedManifest(state), ManifestOutcome::kUsable) << what;
    EXPECT_EQ(local.http.requests.size(), 2u) << what;
    EXPECT_EQ(manifestAttribute(state.manifestDocument, "UpdateInfo/ServerList/@1", "name"), "second") << what;
  }
}

TEST_F(Trust, BothRefusedSaysUnverifiedAndKeepsNothing) {
  fake.files.files[kSerialPath] = "9\r\n";
  fake.http.bodies[kPrimary] = manifest("10");                                // unsigned
  fake.http.bodies[kSecondary] = signedWith(stranger, manifest("10"));        // unknown key
  EXPECT_EQ(fetchCheckedManifest(app), ManifestOutcome::kUnverified);
  EXPECT_EQ(manifestCount(app.manifestDocument, "UpdateInfo"), 0);
  EXPECT_EQ(fake.files.files[kSerialPath], "9\r\n");
  EXPECT_FALSE(fetchManifest(app));
}

TEST_F(Trust, ServersThatGiveNoManifestStillSayUnusable) {
  fake.http.bodies[kPrimary] = "";
  fake.http.bodies[kSecondary] = "<html>502 Bad Gateway</html>";
  EXPECT_EQ(fetchCheckedManifest(app), ManifestOutcome::kUnusable);
  // One unusable, one refused: the player hears of the refusal.
  fake.http.bodies[kSecondary] = signedWith(stranger, manifest("1"));
  EXPECT_EQ(fetchCheckedManifest(app), ManifestOutcome::kUnverified);
}

TEST_F(Trust, AnOlderSerialIsRefusedAnEqualOneAcceptedAsItStands) {
  fake.files.files[kSerialPath] = "100\r\n";
  fake.http.bodies[kPrimary] = signedWith(key, manifest("99"));
  fake.http.bodies[kSecondary] = signedWith(key, manifest("99"));
  EXPECT_EQ(fetchCheckedManifest(app), ManifestOutcome::kUnverified);
  EXPECT_EQ(fake.files.files[kSerialPath], "100\r\n");

  fake.http.bodies[kPrimary] = signedWith(key, manifest("100"));
  EXPECT_EQ(fetchCheckedManifest(app), ManifestOutcome::kUsable);
  EXPECT_EQ(fake.files.files[kSerialPath], "100\r\n");

  fake.http.bodies[kPrimary] = signedWith(key, manifest("00101"));
  EXPECT_EQ(fetchCheckedManifest(app), ManifestOutcome::kUsable);
  EXPECT_EQ(fake.files.files[kSerialPath], "101\r\n");
}

TEST_F(Trust, NoSerialBelowTheLaunchersOwnFloorEvenInAFreshFolder) {
  app.endpoints.minimumSerial = 1000;
  for (const char* stored : {"", "5\r\n"}) {
    fake.files.files[kSerialPath] = stored;
    fake.http.bodies[kPrimary] = signedWith(key, manifest("999"));
    fake.http.bodies[kSecondary] = signedWith(key, manifest("1000", "second"));
    EXPECT_EQ(fetchCheckedManifest(app), ManifestOutcome::kUsable) << stored;
    EXPECT_EQ(firstLine(), "second") << stored;
    EXPECT_EQ(fake.files.files[kSerialPath], "1000\r\n") << stored;
  }
}

TEST_F(Trust, AManifestPastItsSignedExpiryIsRefusedLikeAForgery) {
  fake.system.utc = 1700000000;
  auto expiring = [&](const std::string& expires, const std::string& serial) {
    std::string text = manifest(serial);
    return signedWith(key, text.replace(text.find("\">"), 2, "\" expires=\"" + expires + "\">"));
  };
  fake.http.bodies[kPrimary] = expiring("1700000000", "10");
  EXPECT_EQ(fetchCheckedManifest(app), ManifestOutcome::kUsable);
  for (const char* expires : {"1699999999", "soon", ""}) {
    fake.http.bodies[kPrimary] = expiring(expires, "20");
    fake.http.bodies[kSecondary] = expiring(expires, "20");
    EXPECT_EQ(fetchCheckedManifest(app), *expires ? ManifestOutcome::kUnverified : ManifestOutcome::kUsable) << expires;
  }
  // The expired one's serial was not kept, so the next good manifest need not be newer.
  fake.http.bodies[kPrimary] = expiring("1699999999", "30");
  fake.http.bodies[kSecondary] = signedWith(key, manifest("20", "second"));
  EXPECT_EQ(fetchCheckedManifest(app), ManifestOutcome::kUsable);
  EXPECT_EQ(firstLine(), "second");
  EXPECT_EQ(fake.files.files[kSerialPath], "20\r\n");
  // A launcher without keys reads no date.
  app.endpoints.trustKeys = {};
  fake.http.bodies[kPrimary] = expiring("1", "40");
  EXPECT_EQ(fetchCheckedManifest(app), ManifestOutcome::kUsable);
}

TEST_F(Trust, AnUnreadableSerialFileAcceptsAnySerialAndIsRewritten) {
  for (const char* stored : {"", "garbage", "-5", "1234567890123456789"}) {
    fake.files.files[kSerialPath] = stored;
    fake.http.bodies[kPrimary] = signedWith(key, manifest("7"));
    EXPECT_EQ(fetchCheckedManifest(app), ManifestOutcome::kUsable) << stored;
    EXPECT_EQ(fake.files.files[kSerialPath], "7\r\n") << stored;
  }
}

TEST_F(Trust, AFolderThatCannotKeepTheSerialStillGetsItsManifest) {
  fake.files.readOnly.insert(kSerialPath);
  fake.http.bodies[kPrimary] = signedWith(key, manifest("7"));
  EXPECT_EQ(fetchCheckedManifest(app), ManifestOutcome::kUsable);
}

TEST_F(Trust, TheSecondKeyServesARotation) {
  maker::SigningKey next = newKey();
  app.endpoints.trustKeys[1] = next.publicKey();
  fake.http.bodies[kPrimary] = signedWith(next, manifest("3"));
  EXPECT_EQ(fetchCheckedManifest(app), ManifestOutcome::kUsable);
  app.endpoints.trustKeys[0].reset();
  fake.http.bodies[kPrimary] = signedWith(key, manifest("3"));
  fake.http.bodies[kSecondary] = signedWith(key, manifest("3"));
  EXPECT_EQ(fetchCheckedManifest(app), ManifestOutcome::kUnverified);
}

TEST_F(Trust, NotRequiredAcceptsUnsignedButNeverABadSignature) {
  app.endpoints.signaturesRequiredSetting = false;
  fake.http.bodies[kPrimary] = manifest("");
  EXPECT_EQ(fetchCheckedManifest(app), ManifestOutcome::kUsable);
  EXPECT_FALSE(fake.files.exists(kSerialPath));
  fake.http.bodies[kPrimary] = signedWith(stranger, manifest("4"));
  fake.http.bodies[kSecondary] = "";
  EXPECT_EQ(fetchCheckedManifest(app), ManifestOutcome::kUnverified);
}

TEST_F(Trust, OnlyTheSignedBytesAreRead) {
  // The signature comment is the last thing in the body; the document is parsed from what it
  // covers, which the signature guarantees.
  std::string body = signedWith(key, manifest("8"));
  std::string_view covered;
  ASSERT_EQ(checkSignature(body, {key.publicKey()}, covered), SignatureCheck::kValid);
  EXPECT_EQ(covered, manifest("8"));
  EXPECT_EQ(checkSignature(body + " \r\n\t", {key.publicKey()}, covered), SignatureCheck::kValid);
  EXPECT_EQ(checkSignature(body, {}, covered), SignatureCheck::kUnknownKey);
  EXPECT_EQ(checkSignature(manifest("8") + "<!-- a comment -->", {key.publicKey()}, covered),
            SignatureCheck::kMissing);
}

TEST_F(Trust, WithoutKeysASignedManifestReadsAsAnyOther) {
  app.endpoints.trustKeys = {};
  fake.http.bodies[kPrimary] = signedWith(stranger, manifest("1"));
  EXPECT_EQ(fetchCheckedManifest(app), ManifestOutcome::kUsable);
  EXPECT_EQ(firstLine(), "one");
  EXPECT_FALSE(fake.files.exists(kSerialPath));
}

TEST(TrustConfiguration, KeysInBase64OrHexAndTheRequiredSwitch) {
  maker::SigningKey key = newKey();
  platform::P256PublicKey pub = key.publicKey();
  std::string b64 = maker::publicKeyText(pub);
  std::string hex = text::lowerHex({reinterpret_cast<const char*>(pub.data()), pub.size()});
  Endpoints e;
  e.trustKeys = {};
  e.signaturesRequiredSetting.reset();
  std::string error;
  ASSERT_TRUE(applyEndpointsText("[trust]\nkey2 = " + b64 + "\n", e, error)) << error;
  EXPECT_FALSE(e.trustKeys[0].has_value());
  EXPECT_EQ(e.trustKeys[1], pub);
  EXPECT_TRUE(e.signaturesRequired());
  ASSERT_TRUE(applyEndpointsText("[trust]\nkey1=" + hex + "\nkey2 =\nrequired = no\n", e, error)) << error;
  EXPECT_EQ(e.trustedKeys().size(), 1u);
  EXPECT_EQ(e.trustKeys[0], pub);
  EXPECT_FALSE(e.signaturesRequired());

  ASSERT_TRUE(applyEndpointsText("[trust]\nmin_serial = 1700000000\n", e, error)) << error;
  EXPECT_EQ(e.minimumSerial, 1700000000u);
  ASSERT_TRUE(applyEndpointsText("[trust]\nmin_serial =\n", e, error)) << error;
  EXPECT_EQ(e.minimumSerial, 0u);

  Endpoints before = e;
  for (std::string bad : {std::string("[trust]\nmin_serial = -1\n"), std::string("[trust]\nmin_serial = 12345678901234567890\n"),
                          "[trust]\nkey1 = " + b64.substr(1) + "\n", "[trust]\nkey1 = " + hex.substr(2) + "00\n",
                          "[trust]\nkey1 = 02" + hex.substr(2) + "\n", std::string("[trust]\nrequired = maybe\n"),
                          "[trust]\nkey3 = " + b64 + "\n", std::string("[trust]\nkey1 =\nrequired = yes\n")}) {
    EXPECT_FALSE(applyEndpointsText(bad, e, error)) << bad;
    EXPECT_EQ(e.trustKeys, before.trustKeys) << bad;
  }
  EXPECT_NE(error.find("no key"), std::string::npos) << error;
}

TEST(TrustConfiguration, SerialsAreOneToEighteenDigits) {
  EXPECT_EQ(parseSerial("0"), 0u);
  EXPECT_EQ(parseSerial("999999999999999999"), 999999999999999999u);
  for (const char* bad : {"", "1234567890123456789", "+1", " 1", "1e3", "0x10"}) EXPECT_FALSE(parseSerial(bad)) << bad;
}

}  // namespace
}  // namespace startup

namespace maker {
namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string hexDigest(const std::string& bytes) {
  auto d = platform::sha256Of(bytes);
  return text::lowerHex({reinterpret_cast<const char*>(d->data()), d->size()});
}

TEST(ManifestMakerSigning, StampsSerialDigestsAndASignatureTheLauncherAccepts) {
  fs::path dir = fs::temp_directory_path() / ("maker_sign_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  writeFile(dir / "release/a.pak", "first file");
  writeFile(dir / "release/data/b.bin", std::string(70000, 'b'));
  const std::string newLauncher("MZ new launcher LAUNCHER VER:0.0.2\0", 36);
  writeFile(dir / "DLQ.exe", newLauncher);
  writeFile(dir / "old.xml",
            "<UpdateInfo><ServerList><S name=\"one\"/></ServerList>"
            "<Launcher name=\"DLQ\" sha256=\"old\" url=\"http://h/DLQ.exe\" ver=\"0.0.2\"/></UpdateInfo>");
  SigningKey key;
  std::string error;
  ASSERT_TRUE(SigningKey::generate(key, error));
  writeFile(dir / "key.pem", key.privatePem());

  MakerOptions o;
  o.releaseDir = (dir / "release").string();
  o.baseUrl = "http://files";
  o.existingManifest = (dir / "old.xml").string();
  o.signKeyFile = (dir / "key.pem").string();
  o.launcherFile = (dir / "DLQ.exe").string();
  o.serial = 42;
  o.expiresDays = 30;
  o.chunks = true;
  o.chunksMin = 65536;
  auto now = [] {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  };
  uint64_t before = static_cast<uint64_t>(now());
  std::string text;
  std::vector<std::string> warnings;
  ASSERT_TRUE(makeManifest(o, text, error, warnings)) << error;

  std::string_view covered;
  ASSERT_EQ(startup::checkSignature(text, {key.publicKey()}, covered), startup::SignatureCheck::kValid);
  startup::ManifestDocument doc;
  ASSERT_TRUE(startup::parseManifest(doc, covered));
  EXPECT_EQ(startup::manifestAttribute(doc, "UpdateInfo", "serial"), "42");
  auto expires = startup::parseSerial(startup::manifestAttribute(doc, "UpdateInfo", "expires"));
  ASSERT_TRUE(expires);
  EXPECT_GE(*expires, before + 30 * 86400);
  EXPECT_LE(*expires, static_cast<uint64_t>(now()) + 30 * 86400);
  EXPECT_EQ(startup::manifestAttribute(doc, "UpdateInfo/Launcher", "sha256"), hexDigest(newLauncher));
  EXPECT_EQ(startup::manifestAttribute(doc, "UpdateInfo/Launcher", "ver"), "0.0.2");
  EXPECT_EQ(startup::manifestAttribute(doc, "UpdateInfo/PatchList/@1", "sha256"), hexDigest("first file"));
  EXPECT_EQ(startup::manifestAttribute(doc, "UpdateInfo/PatchList/@2", "sha256"), hexDigest(std::string(70000, 'b')));
  // The chunk index is covered by the signature through its digest.
  std::ifstream index(dir / "release/data/b.bin.chunks", std::ios::binary);
  std::string indexBytes((std::istreambuf_iterator<char>(index)), {});
  EXPECT_EQ(startup::manifestAttribute(doc, "UpdateInfo/PatchList/@2", "chunks_sha256"), hexDigest(indexBytes));
  EXPECT_EQ(startup::manifestAttribute(doc, "UpdateInfo/PatchList/@1", "chunks_sha256"), "");

  // A key that is not the maker's: no manifest, and the reason.
  writeFile(dir / "bad.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
  o.signKeyFile = (dir / "bad.pem").string();
  EXPECT_FALSE(makeManifest(o, text, error, warnings));
  EXPECT_NE(error.find("bad.pem"), std::string::npos) << error;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace maker
