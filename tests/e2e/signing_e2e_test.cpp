// A packed player signed afterwards, as docs/pack.md advises: the signature
// verifies, the tool still finds every record, and the signed player plays
// under Wine with its sounds and leaves nothing behind, from either build.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e/player_files.h"
#include "e2e/wine_session.h"
#include "support/temp_dir.h"

namespace tamrivo::e2e {
namespace {

namespace fs = std::filesystem;

// The window search anchors the title at both ends, so this has to be the whole title and not a
// part of it.
constexpr char playerTitle[] = "Quenlor Animation Player";

// The name goes into the shell line unquoted, so it has to be a plain program name.
bool onPath(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null").c_str()) == 0;
}

// Runs `command` through the shell; its exit status, what it printed in `output`.
int run(const std::string& command, std::string& output) {
  // Error output is folded in, so a failed step's own message reaches the assertion text.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[512];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    // Text is appended, never cleared here: a caller that searches `output` has to empty it first
    // or it may match an earlier command's words.
    output.append(buffer, got);
  }
  // This is the raw wait status: a tool that exits with 1 gives 256 on Linux, so callers compare
  // it with 0 only.
  return pclose(pipe);
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Whether the file holds `text`.
bool fileHas(const fs::path& file, const std::string& text) {
  const Bytes bytes = testing::readAll(file);
  return std::string(bytes.begin(), bytes.end()).find(text) != std::string::npos;
}

using SigningEndToEnd = OnWindows<>;

TEST_P(SigningEndToEnd, APlayerSignedAfterPackingVerifiesKeepsItsRecordsAndPlays) {
  if (const std::string why = whyCannotRun(windows(), windows().player); !why.empty()) {
    GTEST_SKIP() << why;
  }
  // The signing tools are needed by this test alone, so the general check does not ask for them
  // and their absence skips the test.
  if (!onPath("openssl") || !onPath("osslsigncode")) {
    GTEST_SKIP() << "openssl or osslsigncode is missing (scripts/setup.sh installs them)";
  }
  testing::TempDir dir;
  const GifPicture picture{32, 32, {{255, 0, 0}, {0, 0, 255}}, {solidImage(0, 0, 32, 32, 0, 100)}};
  const Bytes gif = encodeGif(picture);
  const fs::path gifFile = dir.write("anim.gif", gif);
  const fs::path waveFile = dir.write("sound.wav", tinyWave());
  const fs::path midiFile = dir.write("tune.mid", tinyMidi());
  const fs::path packed = dir.path() / "player.exe";
  const fs::path signedPlayer = dir.path() / "signed.exe";
  const fs::path key = dir.path() / "key.pem";
  const fs::path certificate = dir.path() / "cert.pem";
  const std::string tool = quoted(TAMRIVO_TOOL);

  std::string output;
  // --keep-gif matters further down, where the extracted animation.gif is compared byte for byte
  // with the input.
  ASSERT_EQ(run(tool + " pack " + quoted(gifFile) + " --wav " + quoted(waveFile) + " --midi " +
                    quoted(midiFile) + " --keep-gif --stub " + quoted(windows().player) + " -o " +
                    quoted(packed),
                output),
            0)
      << output;
  // A self-signed code-signing certificate, its own authority.
  ASSERT_EQ(run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Tamrivo test' "
                "-addext extendedKeyUsage=codeSigning -keyout " +
                    quoted(key) + " -out " + quoted(certificate),
                output),
            0)
      << output;
  // The signed copy is a new file, and everything from here on reads that copy, not the packed
  // one.
  ASSERT_EQ(run("osslsigncode sign -certs " + quoted(certificate) + " -key " + quoted(key) +
                    " -h sha256 -in " + quoted(packed) + " -out " + quoted(signedPlayer),
                output),
            0)
      << output;
  // From here each step starts with empty text, so the searches below see that step's output
  // alone.
  output.clear();
  // The certificate signed itself, so it also serves as the root that the verification needs.
  EXPECT_EQ(
      run("osslsigncode verify -CAfile " + quoted(certificate) + " -in " + quoted(signedPlayer),
          output),
      0)
      << output;

  output.clear();
  EXPECT_EQ(run(tool + " info " + quoted(signedPlayer), output), 0) << output;
  EXPECT_NE(output.find("signature: a certificate table of"), std::string::npos) << output;
  EXPECT_NE(output.find(windows().playerKind), std::string::npos) << output;
  const fs::path back = dir.path() / "back";
  output.clear();
  // A failure ends the test here, since the comparisons below read the files that this step
  // writes.
  ASSERT_EQ(run(tool + " extract " + quoted(signedPlayer) + " " + quoted(back), output), 0)
      << output;
  EXPECT_EQ(testing::readAll(back / "animation.gif"), gif);
  EXPECT_EQ(testing::readAll(back / "sound.wav"), tinyWave());
  EXPECT_EQ(testing::readAll(back / "tune.mid"), tinyMidi());

  // These are the files the player writes for its sounds. The prefix may be shared with other test
  // processes, so leftovers are removed first; otherwise an old file could pass for one this
  // player wrote.
  const fs::path wave = wineTempFolder() / "tamrivo.wav";
  const fs::path midi = wineTempFolder() / "tamrivo.mid";
  fs::remove(wave);
  fs::remove(midi);
  const fs::path trace = dir.path() / "winmm-trace.txt";
  // Passing a trace file makes the session turn on Wine's winmm channel and send the program's
  // error output there.
  PlayerRun player(windows(), {signedPlayer.string()}, trace);
  const std::string window = player.waitForWindow(playerTitle, 60s);
  ASSERT_FALSE(window.empty()) << "no window titled " << playerTitle
                               << "; visible: " << player.visibleWindowNames();
  // The copies have to be read while the player is still up, because they must be gone after it
  // exits.
  EXPECT_EQ(testing::readAll(wave), tinyWave());
  EXPECT_EQ(testing::readAll(midi), tinyMidi());
  // Without a sound device the played WAV shows in Wine's trace only.
  EXPECT_TRUE(waitUntil([&] { return fileHas(trace, "ckid=data"); }, 10s))
      << "PlaySound did not read " << wave;
  // The player is closed by its own keys and awaited before looking for leftovers: a killed
  // process would get no chance to delete its files.
  player.typeKeys(window, "alt+F4");
  EXPECT_EQ(player.waitForExit(30s), 0);
  EXPECT_FALSE(fs::exists(wave)) << wave;
  EXPECT_FALSE(fs::exists(midi)) << midi;
}

INSTANTIATE_TEST_SUITE_P(Windows, SigningEndToEnd, eachWindowsBuild(), RowName());

}  // namespace
}  // namespace tamrivo::e2e
