#include "manifest_maker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "chunk_files.h"
#include "delta/chunk_index.h"
#include "patching/check_code.h"
#include "patching/md5.h"
#include "signing.h"
#include "platform/crypto.h"
#include "text/byte_encodings.h"
#include "startup/manifest_document.h"
#include "startup/manifest_mirrors.h"

namespace maker {
namespace {

namespace fs = std::filesystem;

using patching::headerCheckCode;

std::string hexOf(patching::Md5& m) {
  auto digest = m.finish();
  return patching::upperHex(digest.data(), digest.size());
}

std::string md5Of(const std::string& bytes) {
  patching::Md5 m;
  m.update(bytes.data(), bytes.size());
  return hexOf(m);
}

TEST(ManifestMakerCodes, Md5MatchesTheReferenceVectors) {
  EXPECT_EQ(md5Of(""), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(md5Of("abc"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(md5Of("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
            "57EDF4A22BE3C955AC49DA2E2107B67A");
  patching::Md5 pieces;  // fed across block boundaries
  std::string text(1000, 'q');
  for (size_t i = 0; i < text.size(); i += 7) pieces.update(text.data() + i, std::min<size_t>(7, text.size() - i));
  EXPECT_EQ(hexOf(pieces), md5Of(text));
}

TEST(ManifestMakerCodes, HeaderCodeIsEightBytesFromTheLastSixteenOfTheFirstThirtyTwo) {
  std::string bytes;
  for (int i = 0; i < 40; ++i) bytes += static_cast<char>(i * 7);
  EXPECT_EQ(headerCheckCode(bytes), "70777E858C939AA1");  // offsets 16..23
  EXPECT_EQ(headerCheckCode(bytes.substr(0, 20)), "1C232A31383F464D");  // offsets 4..11
  EXPECT_EQ(headerCheckCode(bytes.substr(0, 5)), "00070E151C");
  EXPECT_EQ(headerCheckCode(""), "");
}

TEST(ManifestMakerCodes, PatternsMatchPathsOrNames) {
  EXPECT_TRUE(matches("*.pak", "data/a.pak"));
  EXPECT_TRUE(matches("data/*", "data/a.pak"));
  EXPECT_TRUE(matches("a.p?k", "x/a.pak"));
  EXPECT_FALSE(matches("*.pak", "a.pak.bak"));
  EXPECT_FALSE(matches("data/*.pak", "other/a.pak"));
}

class ManifestMaker : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("maker_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                       "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "release" / "data" / "sub");
  }
  void TearDown() override { fs::remove_all(dir); }
  void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

  fs::path dir;
};

TEST_F(ManifestMaker, WritesPatchesThatOurReaderReadsBackAndKeepsTheOldSections) {
  std::string header(40, '\0');
  for (int i = 0; i < 40; ++i) header[i] = static_cast<char>(0xA0 + i);
  write(dir / "release" / "Game.exe", "abc");
  write(dir / "release" / "data" / "map.pak", header);
  write(dir / "release" / "data" / "sub" / "\xE4\xB8\xAD \xE6\x96\x87&.txt", "");  // 中 文&.txt in UTF-8
  write(dir / "release" / "data" / "big.dat", std::string(100000, 'z'));
  std::string serverList =
      "<ServerList>\r\n    <Server name=\"\xB5\xE7\xD0\xC5 &amp; 1\" Lip=\"10.0.0.1\" Lport=\"7000\"/>\r\n"
      "    <!-- kept as it is -->\r\n  </ServerList>";
  std::string launcher = "<Launcher name=\"dlq\" url=\"http://h/DLQ.exe\" ver=\"0.0.2\"/>";
  write(dir / "old.xml", "<?xml version=\"1.0\"?>\n<UpdateInfo>\n  " + serverList + "\n  " + launcher +
                             "\n  <PatchList><Patch name=\"gone.pak\"/></PatchList>\n</UpdateInfo>\n");

  MakerOptions o;
  o.releaseDir = (dir / "release").string();
  o.baseUrl = "http://127.0.0.1:8080/patch/";
  o.existingManifest = (dir / "old.xml").string();
  o.headerCode = {"*.pak"};
  o.manual = {"big.dat"};
  std::string text, error;
  std::vector<std::string> warnings;
  ASSERT_TRUE(makeManifest(o, text, error, warnings)) << error;
  EXPECT_TRUE(warnings.empty());
  EXPECT_NE(text.find(serverList), std::string::npos);
  EXPECT_NE(text.find(launcher), std::string::npos);

  startup::ManifestDocument doc;
  ASSERT_TRUE(startup::parseManifest(doc, text)) << text;
  EXPECT_EQ(startup::manifestAttribute(doc, "UpdateInfo/ServerList/@1", "name"), "\xB5\xE7\xD0\xC5 & 1");
  EXPECT_EQ(startup::manifestAttribute(doc, "UpdateInfo/Launcher", "ver"), "0.0.2");
  ASSERT_EQ(startup::manifestCount(doc, "UpdateInfo/PatchList"), 4);
  auto at = [&](int i, const char* attribute) {
    return startup::manifestAttribute(doc, "UpdateInfo/PatchList/@" + std::to_string(i), attribute);
  };
  // Sorted by path: Game.exe, data/big.dat, data/map.pak, data/sub/中 文&.txt
  EXPECT_EQ(at(1, "name"), "Game.exe");
  EXPECT_EQ(at(1, "path"), "");
  EXPECT_EQ(at(1, "size"), "3");
  EXPECT_EQ(at(1, "CheckCode"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(at(1, "url"), "http://127.0.0.1:8080/patch/Game.exe");
  EXPECT_EQ(at(1, "isupdate"), "true");
  EXPECT_EQ(at(2, "isupdate"), "false");
  EXPECT_EQ(at(2, "size"), "100000");
  EXPECT_EQ(at(3, "CheckCode"), "B0B1B2B3B4B5B6B7");
  EXPECT_EQ(at(3, "path"), "data");
  EXPECT_EQ(at(4, "name"), "\xD6\xD0 \xCE\xC4&.txt");
  EXPECT_EQ(at(4, "path"), "data\\sub");
  EXPECT_EQ(at(4, "CheckCode"), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(at(4, "url"), "http://127.0.0.1:8080/patch/data/sub/%D6%D0%20%CE%C4%26.txt");
}

TEST_F(ManifestMaker, MirrorBasesAreWrittenOnceAndLaunchersFindEveryFileUnderThem) {
  write(dir / "release" / "data" / "a.pak", "abc");
  write(dir / "old.xml", "<UpdateInfo><ServerList><S name=\"x\"/></ServerList>"
                         "<Launcher url=\"http://files/patch/DLQ.exe\" ver=\"2\"/></UpdateInfo>");
  MakerOptions o;
  o.releaseDir = (dir / "release").string();
  o.baseUrl = "http://files/patch/";
  o.existingManifest = (dir / "old.xml").string();
  o.mirrors = {"http://m1:8080/p/", "https://m2/patch"};
  std::string text, error;
  std::vector<std::string> warnings;
  ASSERT_TRUE(makeManifest(o, text, error, warnings)) << error;
  startup::ManifestDocument doc;
  ASSERT_TRUE(startup::parseManifest(doc, text)) << text;
  EXPECT_EQ(startup::manifestAttribute(doc, "UpdateInfo/MirrorList", "base"), "http://files/patch");
  EXPECT_EQ(startup::manifestMirrors(doc, "UpdateInfo/PatchList/@1", "http://files/patch/data/a.pak"),
            (std::vector<std::string>{"http://m1:8080/p/data/a.pak", "https://m2/patch/data/a.pak"}));
  EXPECT_EQ(startup::manifestMirrors(doc, "UpdateInfo/Launcher", "http://files/patch/DLQ.exe"),
            (std::vector<std::string>{"http://m1:8080/p/DLQ.exe", "https://m2/patch/DLQ.exe"}));
  EXPECT_EQ(startup::manifestCount(doc, "UpdateInfo/PatchList"), 1);
  // Without mirrors nothing of the kind is written.
  o.mirrors.clear();
  ASSERT_TRUE(makeManifest(o, text, error, warnings)) << error;
  EXPECT_EQ(text.find("MirrorList"), std::string::npos);
  for (const char* bad : {"ftp://m/p", "m1/p", "http://m/a b", "http://m/a|http://n/b"}) {
    o.mirrors = {bad};
    EXPECT_FALSE(makeManifest(o, text, error, warnings)) << bad;
    EXPECT_NE(error.find("--mirror"), std::string::npos) << bad;
  }
}

TEST_F(ManifestMaker, WarnsWithoutServerListAndRefusesBadInput) {
  write(dir / "release" / "a.bin", "x");
  MakerOptions o;
  o.releaseDir = (dir / "release").string();
  o.baseUrl = "http://h";
  std::string text, error;
  std::vector<std::string> warnings;
  ASSERT_TRUE(makeManifest(o, text, error, warnings));
  ASSERT_EQ(warnings.size(), 1u);
  startup::ManifestDocument doc;
  ASSERT_TRUE(startup::parseManifest(doc, text));
  EXPECT_EQ(startup::manifestCount(doc, "UpdateInfo/PatchList"), 1);

  write(dir / "bad.xml", "<UpdateInfo><ServerList></UpdateInfo>");
  o.existingManifest = (dir / "bad.xml").string();
  EXPECT_FALSE(makeManifest(o, text, error, warnings));
  EXPECT_NE(error.find("bad.xml"), std::string::npos);
  o.existingManifest.clear();
  o.releaseDir = (dir / "missing").string();
  EXPECT_FALSE(makeManifest(o, text, error, warnings));
}

// What is published: hidden files and folders, excluded files and files holding a private key
// never are; the key given to --sign inside the folder makes the maker refuse.
TEST_F(ManifestMaker, LeavesOutHiddenAndExcludedFilesAndRefusesPrivateKeys) {
  SigningKey key;
  std::string error;
  ASSERT_TRUE(SigningKey::generate(key, error)) << error;
  fs::create_directories(dir / "release" / ".git");
  write(dir / "release" / "a.bin", "x");
  write(dir / "release" / ".git" / "config", "x");
  write(dir / "release" / "data" / ".notes", "x");
  write(dir / "release" / "data" / "build.log", "x");
  // A marker split across the maker's reading blocks is found too.
  std::string pem = key.privatePem();
  std::string padded = std::string((1 << 16) - 20, 'p') + pem;
  struct Case {
    std::string file, bytes;
    std::vector<std::string> exclude;
    bool sign;
    std::string expected;  // the error, or empty: the names written
  } cases[] = {
      {"", "", {"*.log"}, false, ""},
      {"key.pem", pem, {"*.log"}, true, "key.pem holds a private key"},
      {"data/sub/old.key", padded, {"*.log"}, false, "data/sub/old.key holds a private key"},
      {"ec.pem", "-----BEGIN EC PRIVATE KEY-----\nMHcC\n-----END EC PRIVATE KEY-----\n", {"*.log"}, false,
       "ec.pem holds a private key"},
      {"key.pem", pem, {"*.log", "key.pem"}, false, ""},
      {"public.pem", "-----BEGIN PUBLIC KEY-----\nMFkw\n-----END PUBLIC KEY-----\n", {"*.log", "public.pem"}, false, ""},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir / "release" / "data" / "sub");
    for (const char* f : {"key.pem", "ec.pem", "public.pem"}) fs::remove(dir / "release" / f);
    if (!c.file.empty()) {
      fs::create_directories((dir / "release" / c.file).parent_path());
      write(dir / "release" / c.file, c.bytes);
    }
    MakerOptions o;
    o.releaseDir = (dir / "release").string();
    o.baseUrl = "http://h";
    o.exclude = c.exclude;
    if (c.sign) o.signKeyFile = (dir / "release" / c.file).string();
    std::string text;
    std::vector<std::string> warnings;
    bool made = makeManifest(o, text, error, warnings);
    ASSERT_EQ(made, c.expected.empty()) << c.file << ": " << error;
    if (!made) {
      EXPECT_NE(error.find(c.expected), std::string::npos) << error;
      continue;
    }
    startup::ManifestDocument doc;
    ASSERT_TRUE(startup::parseManifest(doc, text)) << text;
    ASSERT_EQ(startup::manifestCount(doc, "UpdateInfo/PatchList"), 1) << text;
    EXPECT_EQ(startup::manifestAttribute(doc, "UpdateInfo/PatchList/@1", "name"), "a.bin");
  }
  MakerOptions o;
  o.releaseDir = (dir / "release").string();
  for (const char* base : {"h/patch", "ftp://h/patch", "//h/patch"}) {
    o.baseUrl = base;
    std::string text;
    std::vector<std::string> warnings;
    EXPECT_FALSE(makeManifest(o, text, error, warnings)) << base;
    EXPECT_NE(error.find("--base-url"), std::string::npos) << error;
  }
}

// The Launcher's `ver` is the one the file was built with: a launcher offered under another
// version takes the offer again at every start.
TEST_F(ManifestMaker, TheLauncherIsOfferedUnderItsOwnVersionAndEveryDisagreementIsRefused) {
  write(dir / "release" / "a.bin", "x");
  // Beside the build's own caption, the window design's, and one that is not a caption.
  const std::string built("MZ\0LAUNCHER VER:1.0.0\0LAUNCHER VER:0.0.3\0LAUNCHER VER:9 text", 60);
  auto d = platform::sha256Of(built);
  const std::string sha = text::lowerHex({reinterpret_cast<const char*>(d->data()), d->size()});
  struct Case {
    std::string file, launcher, statedVersion;
    std::string expected;  // the written ver, or a part of the error
    bool ok;
  } cases[] = {
      {built, "<Launcher url=\"http://h/DLQ.exe\" ver=\"0.0.2\"/>", "", "0.0.3", true},
      {built, "<Launcher url=\"http://h/DLQ.exe\"/>", "0.0.3", "0.0.3", true},
      {built, "<Launcher url=\"http://h/DLQ.exe\" ver=\"0.0.3\"/>", "0.0.2",
       "--launcher-ver 0.0.2 disagrees with " + (dir / "DLQ.exe").string() + ", which was built as version 0.0.3",
       false},
      {built, "<Launcher sha256=\"" + sha + "\" url=\"http://h/DLQ.exe\" ver=\"0.0.2\"/>", "",
       "offers " + (dir / "DLQ.exe").string() + " as version 0.0.2, but it was built as version 0.0.3", false},
      {"MZ no caption", "<Launcher url=\"http://h/DLQ.exe\" ver=\"0.0.2\"/>", "", "no version caption", false},
      {built + std::string("LAUNCHER VER:0.0.4\0", 19), "<Launcher ver=\"0.0.3\"/>", "",
       "two version captions, 0.0.3 and 0.0.4", false},
      {built, "", "", "the manifest has no Launcher element", false},
  };
  for (const Case& c : cases) {
    write(dir / "DLQ.exe", c.file);
    write(dir / "old.xml", "<UpdateInfo><ServerList><S/></ServerList>" + c.launcher + "</UpdateInfo>");
    MakerOptions o;
    o.releaseDir = (dir / "release").string();
    o.baseUrl = "http://h";
    o.existingManifest = (dir / "old.xml").string();
    o.launcherFile = (dir / "DLQ.exe").string();
    o.launcherVersion = c.statedVersion;
    std::string text, error;
    std::vector<std::string> warnings;
    ASSERT_EQ(makeManifest(o, text, error, warnings), c.ok) << c.expected << ": " << error;
    if (!c.ok) {
      EXPECT_NE(error.find(c.expected), std::string::npos) << error;
      continue;
    }
    startup::ManifestDocument doc;
    ASSERT_TRUE(startup::parseManifest(doc, text)) << text;
    EXPECT_EQ(startup::manifestAttribute(doc, "UpdateInfo/Launcher", "ver"), c.expected) << text;
    EXPECT_EQ(startup::manifestAttribute(doc, "UpdateInfo/Launcher", "sha256"), sha) << text;
    EXPECT_EQ(startup::manifestAttribute(doc, "UpdateInfo/Launcher", "url"), "http://h/DLQ.exe") << text;
  }
}

}  // namespace
}  // namespace maker

namespace maker {
namespace {

std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(ManifestMaker, LargeFilesGetAChunkIndexBesideThemThatIsNeverAPatchOfItsOwn) {
  std::string large(9 << 20, '\0');
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 2654435761u) >> 13);
  write(dir / "release" / "data" / "big.pak", large);
  write(dir / "release" / "small.txt", "small");
  MakerOptions o;
  o.releaseDir = (dir / "release").string();
  o.baseUrl = "http://127.0.0.1:8080/r1";
  o.chunks = true;
  for (int run = 1; run <= 2; ++run) {  // a second run over the same folder, indexes and all
    std::string text, error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(makeManifest(o, text, error, warnings)) << error;
    startup::ManifestDocument doc;
    ASSERT_TRUE(startup::parseManifest(doc, text));
    ASSERT_EQ(startup::manifestCount(doc, "UpdateInfo/PatchList"), 2) << text;
    EXPECT_EQ(startup::manifestAttribute(doc, "UpdateInfo/PatchList/@1", "chunks"), "http://127.0.0.1:8080/r1/data/big.pak.chunks");
    EXPECT_EQ(startup::manifestAttribute(doc, "UpdateInfo/PatchList/@2", "chunks"), "");
  }
  delta::ChunkIndex index;
  std::string problem;
  ASSERT_TRUE(delta::decodeChunkIndex(readAll(dir / "release" / "data" / "big.pak.chunks"), index, problem)) << problem;
  EXPECT_EQ(index.fileSize, large.size());
  EXPECT_EQ(index.fileSha256, platform::sha256Of(large).value());
  EXPECT_FALSE(fs::exists(dir / "release" / "small.txt.chunks"));

  // A lower threshold reaches the small file; a file merely named .chunks stays a patch.
  write(dir / "release" / "notes.chunks", "a game's own file");
  o.chunksMin = 1;
  std::string text, error;
  std::vector<std::string> warnings;
  ASSERT_TRUE(makeManifest(o, text, error, warnings)) << error;
  EXPECT_TRUE(fs::exists(dir / "release" / "small.txt.chunks"));
  EXPECT_NE(text.find("name=\"notes.chunks\""), std::string::npos);
  EXPECT_EQ(text.find("name=\"small.txt.chunks\""), std::string::npos);

  uint64_t bytes = 0;
  EXPECT_TRUE(parseByteSize("8M", bytes) && bytes == 8u << 20);
  EXPECT_TRUE(parseByteSize("4096", bytes) && bytes == 4096);
  for (const char* bad : {"", "M", "8 M", "8T", "-1", "1234567890123", "999999999999G"}) EXPECT_FALSE(parseByteSize(bad, bytes)) << bad;
}

}  // namespace
}  // namespace maker
