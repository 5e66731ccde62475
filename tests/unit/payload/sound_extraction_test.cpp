/*
 * Checks that the sounds inside a player file end up as temporary files, and that a sound which is
 * missing, broken or cannot be stored leaves neither a path nor a file. Tests build a player from
 * records, run the MIDI and then the WAV extraction on it through one shared Locator, and compare
 * the path in SoundTempPaths and the file on disk with what they expect. The fixture redirects
 * TEMP and the Windows directory, which belong to the whole process, and resets the knobs for
 * failing allocations and limited disk space. Cleaning up goes through removeTempFiles, which
 * works from the recorded paths.
 */
#include "payload/sound_extraction.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "knobs/failure_knobs.h"
#include "platform/files.h"
#include "support/player_file.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"

namespace tamrivo {
namespace {

using testing::Bytes;
using testing::patternBytes;
using testing::operator+;
using testing::payloadRecord;

// A picture record for the sound lookups to pass over; its data need not be a real GIF.
const Bytes gifRecord = payloadRecord("GIF_BEGINS_HERE", testing::bytesOf("GIF89a..."));

// The separator is added even if the directory already ends in one, just as the extraction is
// expected to do.
std::string joined(const std::string& directory, const char* fileName) {
  return directory + platform::pathSeparator + fileName;
}

// Each test gets its own TEMP and Windows directory; both are put back afterwards.
class SoundExtraction : public ::testing::Test {
 protected:
  void SetUp() override {
    // An unset TEMP leaves savedTemp without a value, which differs from a TEMP that was set but
    // empty; TearDown needs the difference to choose between setting and unsetting.
    if (const char* temp = std::getenv("TEMP")) savedTemp = temp;
    savedWindowsDirectory = platform::testing::windowsDirectoryValue();
    setTemp(tempDir.path().string());
    platform::testing::setWindowsDirectory(windowsDir.path().c_str());
  }
  void TearDown() override {
    if (savedTemp) {
      setTemp(*savedTemp);
    } else {
      unsetenv("TEMP");
    }
    platform::testing::setWindowsDirectory(savedWindowsDirectory.c_str());
    // The two knobs outlive a test, so they are lifted here for whichever test runs next; -1 means
    // no limit.
    platform::testing::failAllocationsAfter(-1);
    platform::testing::limitDiskSpace(-1);
    // This has to happen while the temporary directories still exist; they are members and go only
    // when the fixture is destroyed, after TearDown.
    removeTempFiles(paths);
  }
  static void setTemp(const std::string& value) { setenv("TEMP", value.c_str(), 1); }

  // As a new player: this one's files removed, its paths empty.
  void startAgain() {
    // The files go first, because their names are known only from `paths`, which the next line
    // empties.
    removeTempFiles(paths);
    paths = SoundTempPaths{};
  }

  // Start-up's order: the MIDI extraction, then the WAV extraction.
  void extractBoth(const Bytes& player) {
    const std::string path = playerDir.write("player.exe", player);
    // Both extractions share one locator, so the first must have closed the player before the
    // second opens it. A lookup by itself leaves the file open, so closing is the extraction's
    // duty on success and on failure alike, and these checks run for every player that passes
    // through here.
    extractMidiPayload(locator, paths, path.c_str(), midiMarker);
    EXPECT_EQ(locator.sourceFile, platform::noFile) << "after the MIDI extraction";
    extractWavePayload(locator, paths, path.c_str(), waveMarker);
    EXPECT_EQ(locator.sourceFile, platform::noFile) << "after the WAV extraction";
  }

  // The path is the directory and the name, and that file holds exactly `payload`.
  static void expectTempFile(const char* pathBuffer, const std::string& expectedPath,
                             const Bytes& payload) {
    EXPECT_EQ(std::string(pathBuffer), expectedPath);
    // A failed ASSERT leaves only this helper, so a missing file is not read, while the calling
    // test goes on with its other checks.
    ASSERT_TRUE(std::filesystem::exists(expectedPath)) << expectedPath;
    EXPECT_EQ(testing::readAll(expectedPath), payload);
  }
  // Both halves matter: an empty path with a half-written file left behind would be litter that
  // nobody deletes any more. Only the usual name in TEMP is looked for.
  void expectNoSound(const char* pathBuffer, const char* fileName) const {
    EXPECT_STREQ(pathBuffer, "");
    EXPECT_FALSE(std::filesystem::exists(tempDir.path() / fileName));
  }

  testing::TempDir playerDir;
  testing::TempDir tempDir;
  testing::TempDir windowsDir;
  Locator locator;
  SoundTempPaths paths;

 private:
  std::optional<std::string> savedTemp;
  std::string savedWindowsDirectory;
};

struct PlayerCase {
  const char* name;
  std::vector<Bytes> records;
  std::optional<Bytes> midi;  // the MIDI file's expected contents; none: no file
  std::optional<Bytes> wave;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PlayerCase; without it a failure would print the raw bytes of the whole case.
void PrintTo(const PlayerCase& c, std::ostream* out) { *out << c.name; }

// SoundExtraction is already a Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class Players : public SoundExtraction, public ::testing::WithParamInterface<PlayerCase> {};

TEST_P(Players, EachSoundPresentGetsItsFileAndNoOtherFileAppears) {
  const PlayerCase& c = GetParam();
  extractBoth(testing::playerFile(c.records));
  const std::string temp = tempDir.path().string();
  if (c.midi) {
    expectTempFile(paths.midiTempPath, joined(temp, "tamrivo.mid"), *c.midi);
  } else {
    expectNoSound(paths.midiTempPath, "tamrivo.mid");
  }
  if (c.wave) {
    expectTempFile(paths.waveTempPath, joined(temp, "tamrivo.wav"), *c.wave);
  } else {
    expectNoSound(paths.waveTempPath, "tamrivo.wav");
  }
}

const Bytes midiData = testing::midiTune(patternBytes(300, 0x4D));
// With 5000 bytes of samples the WAV is longer than one 4096-byte read.
const Bytes waveData = testing::pcmWave(patternBytes(5000, 0x57));
// Lengths that Windows' sound code would trust, claiming more than is there.
const Bytes brokenMidi =
    testing::midiHeader(1) + testing::bytesOf("MTrk") + testing::be32(0x7FFFFFFF);
// All 16 format bytes are zero, so there are no channels and the block align is zero, while the
// chunk lengths agree with what is there. The empty data chunk is not what makes it unplayable: a
// WAV without samples is extracted in a later test.
const Bytes brokenWave =
    testing::riffWave(testing::riffChunk("fmt ", Bytes(16, 0)) + testing::riffChunk("data", {}));

// In AllThree the WAV record lies before the MIDI record, in SoundsWithoutGif behind it, so
// neither extraction may depend on where the other one stopped. The two broken cases show that
// refusing one sound does not cost the player the other. OneByteEachIsNoSound has records that are
// found and complete but hold no sound headers, and the last case claims 100 bytes where the
// record holds 10.
INSTANTIATE_TEST_SUITE_P(
    Records, Players,
    ::testing::Values(PlayerCase{"GifOnly", {gifRecord}, std::nullopt, std::nullopt},
                      PlayerCase{"GifAndWave",
                                 {gifRecord, payloadRecord("WAVE_BEGINS_HERE", waveData)},
                                 std::nullopt,
                                 waveData},
                      PlayerCase{"AllThree",
                                 {gifRecord, payloadRecord("WAVE_BEGINS_HERE", waveData),
                                  payloadRecord("MIDI_BEGINS_HERE", midiData)},
                                 midiData,
                                 waveData},
                      PlayerCase{"SoundsWithoutGif",
                                 {payloadRecord("MIDI_BEGINS_HERE", midiData),
                                  payloadRecord("WAVE_BEGINS_HERE", waveData)},
                                 midiData,
                                 waveData},
                      PlayerCase{"OneByteEachIsNoSound",
                                 {payloadRecord("MIDI_BEGINS_HERE", Bytes{0x00}),
                                  payloadRecord("WAVE_BEGINS_HERE", Bytes{0xFF})},
                                 std::nullopt,
                                 std::nullopt},
                      PlayerCase{"BrokenWaveLeavesTheMidi",
                                 {gifRecord, payloadRecord("WAVE_BEGINS_HERE", brokenWave),
                                  payloadRecord("MIDI_BEGINS_HERE", midiData)},
                                 midiData,
                                 std::nullopt},
                      PlayerCase{"BrokenMidiLeavesTheWave",
                                 {gifRecord, payloadRecord("WAVE_BEGINS_HERE", waveData),
                                  payloadRecord("MIDI_BEGINS_HERE", brokenMidi)},
                                 std::nullopt,
                                 waveData},
                      PlayerCase{"LengthZeroIsNoSound",
                                 {payloadRecord("MIDI_BEGINS_HERE", Bytes{}), gifRecord},
                                 std::nullopt,
                                 std::nullopt},
                      PlayerCase{"LengthBeyondTheFileIsNoSound",
                                 {payloadRecord("MIDI_BEGINS_HERE", midiData),
                                  payloadRecord("WAVE_BEGINS_HERE", 100, patternBytes(10, 1))},
                                 midiData,
                                 std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(SoundExtraction, FileHoldsThePayloadExactlyForEveryLength) {
  // The lengths count samples, so each file is longer by its headers; 0 gives a WAV of headers
  // alone, which still counts as a sound. The second argument of patternBytes is the length cut to
  // eight bits, 1 for 4097, so that the contents differ too. The GIF record placed behind the WAV
  // would show up in the file if too much were copied.
  for (std::size_t length : {0u, 1u, 2u, 13u, 4095u, 4096u, 4097u, 70000u}) {
    const Bytes wave = testing::pcmWave(patternBytes(length, static_cast<unsigned char>(length)));
    // Each round starts with no file and empty paths, so the usual name is expected every time.
    startAgain();
    extractBoth(testing::playerFile({payloadRecord("WAVE_BEGINS_HERE", wave), gifRecord}));
    expectTempFile(paths.waveTempPath, joined(tempDir.path().string(), "tamrivo.wav"), wave);
  }
}

TEST_F(SoundExtraction, LeftoverFileOfTheSameNameIsReplaced) {
  // The leftover is much longer than the new WAV, so a file that was overwritten but not cut to
  // its new length would still end in x's.
  tempDir.write("tamrivo.wav", Bytes(9000, 'x'));
  const Bytes wave = testing::pcmWave({1, 2, 3});
  extractBoth(testing::playerFile({payloadRecord("WAVE_BEGINS_HERE", wave)}));
  expectTempFile(paths.waveTempPath, joined(tempDir.path().string(), "tamrivo.wav"), wave);
}

// Players running at once with the same TEMP: each writes and deletes only
// its own file, the usual name first, then tamriv1.wav to tamriv9.wav.
TEST_F(SoundExtraction, PlayersAtOnceEachGetAFileOfTheirOwn) {
  const std::string temp = tempDir.path().string();
  // There are eleven players for ten names; the empty last entry stands for the player that finds
  // them all taken and plays without sound.
  const std::vector<std::string> names = {"tamrivo.wav",
                                          "tamriv1.wav",
                                          "tamriv2.wav",
                                          "tamriv3.wav",
                                          "tamriv4.wav",
                                          "tamriv5.wav",
                                          "tamriv6.wav",
                                          "tamriv7.wav",
                                          "tamriv8.wav",
                                          "tamriv9.wav",
                                          ""};
  std::vector<Bytes> waves;
  // One locator serves all the players in turn, since it holds no file after an extraction, but
  // each needs its own paths, which decide what it deletes later.
  std::vector<SoundTempPaths> players(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Length and pattern both depend on i, so a player that wrote into another one's file would be
    // noticed.
    waves.push_back(testing::pcmWave(patternBytes(50 + i, static_cast<unsigned char>(i))));
    const std::string player =
        playerDir.write("player" + std::to_string(i) + ".exe",
                        testing::playerFile({payloadRecord("WAVE_BEGINS_HERE", waves[i])}));
    extractWavePayload(locator, players[i], player.c_str(), waveMarker);
    if (names[i].empty()) {
      EXPECT_STREQ(players[i].waveTempPath, "") << "every name is in use";
    } else {
      expectTempFile(players[i].waveTempPath, joined(temp, names[i].c_str()), waves[i]);
    }
  }
  // They end in another order than they started; each takes only its own file.
  std::vector<bool> ended(names.size(), false);
  // Every index appears once. Player 10 has no file and ends third, while eight of the others are
  // still running, so removing an empty path must leave their files alone.
  for (const std::size_t ending : {3u, 0u, 10u, 9u, 1u, 2u, 4u, 5u, 6u, 7u, 8u}) {
    removeTempFiles(players[ending]);
    ended[ending] = true;
    // The last name is left out, because joining an empty name to the directory gives the
    // directory itself, which always exists here.
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
      const auto file = tempDir.path() / names[i];
      if (ended[i]) {
        EXPECT_FALSE(std::filesystem::exists(file)) << names[i];
      } else {
        EXPECT_EQ(testing::readAll(file), waves[i]) << names[i] << " after " << ending << " ended";
      }
    }
  }
}

TEST_F(SoundExtraction, NoBlockForThePayloadMeansNoSound) {
  // With 0 the very first block is refused. The locator must still be closed, which extractBoth
  // checks.
  platform::testing::failAllocationsAfter(0);
  extractBoth(testing::playerFile(
      {payloadRecord("MIDI_BEGINS_HERE", midiData), payloadRecord("WAVE_BEGINS_HERE", waveData)}));
  expectNoSound(paths.midiTempPath, "tamrivo.mid");
  expectNoSound(paths.waveTempPath, "tamrivo.wav");
}

TEST_F(SoundExtraction, RecordsClaimingMoreThanTheFileGetNoBlock) {
  const std::uint32_t twoGiBLess1 = 0x7FFFFFFF;
  const Bytes player =
      testing::playerFile({payloadRecord("MIDI_BEGINS_HERE", twoGiBLess1, midiData),
                           payloadRecord("WAVE_BEGINS_HERE", twoGiBLess1, waveData)});
  // The count starts only now, so that it covers the extractions alone. Having no sound at the end
  // is not enough here: a request for 2 GiB that happened to fail would look the same, so the
  // largest request is checked too. It must stay below the size of the player, which allows
  // smaller blocks for other uses.
  platform::testing::forgetAllocationRequests();
  extractBoth(player);
  EXPECT_LT(platform::testing::largestAllocationRequest(), player.size());
  expectNoSound(paths.midiTempPath, "tamrivo.mid");
  expectNoSound(paths.waveTempPath, "tamrivo.wav");
}

// The space is a budget that both sounds draw on, MIDI first. In the second case the MIDI file
// uses its own size and leaves 100 bytes, so the WAV of more than 5000 bytes stops part way; in
// the third only its last byte is missing. Whatever was written of it must be gone again.
TEST_F(SoundExtraction, SoundThatDoesNotFitOnTheDiskLeavesNoFileAndNoPath) {
  const struct {
    const char* what;
    long long diskSpace;
    bool midiKept;
  } cases[] = {
      {"the disk is full", 0, false},
      {"the disk fills up during the WAV", static_cast<long long>(midiData.size()) + 100, true},
      {"the WAV misses its last byte",
       static_cast<long long>(midiData.size() + waveData.size()) - 1, true},
  };
  const Bytes player = testing::playerFile(
      {payloadRecord("MIDI_BEGINS_HERE", midiData), payloadRecord("WAVE_BEGINS_HERE", waveData)});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    startAgain();
    // The limit is set anew for each case, since the extractions of the case before have used it
    // up.
    platform::testing::limitDiskSpace(c.diskSpace);
    extractBoth(player);
    if (c.midiKept) {
      expectTempFile(paths.midiTempPath, joined(tempDir.path().string(), "tamrivo.mid"), midiData);
    } else {
      expectNoSound(paths.midiTempPath, "tamrivo.mid");
    }
    expectNoSound(paths.waveTempPath, "tamrivo.wav");
  }
}

TEST_F(SoundExtraction, PlayerThatCannotBeOpenedMeansNoSound) {
  const std::string missing = (playerDir.path() / "gone.exe").string();
  extractMidiPayload(locator, paths, missing.c_str(), midiMarker);
  EXPECT_EQ(locator.sourceFile, platform::noFile);
  expectNoSound(paths.midiTempPath, "tamrivo.mid");
}

// Where the MIDI file goes. `arrange` sets TEMP and the Windows directory and
// returns the path expected in midiTempPath ("" for none).
struct DirectoryCase {
  const char* name;
  // A plain function pointer, so the lambdas below cannot capture anything and get both
  // directories as arguments. It runs after SetUp has set TEMP, so a case that changes nothing
  // tests the ordinary setting.
  std::string (*arrange)(const std::string& temp, const std::string& windows);
  bool fileCreated;
};
void PrintTo(const DirectoryCase& c, std::ostream* out) { *out << c.name; }

// A directory inside `parent` whose full name has exactly `length` characters.
std::string directoryOfLength(const std::string& parent, std::size_t length) {
  // `parent` must be shorter than length - 1, or the unsigned subtraction wraps. A parent of 20
  // characters and a length of 243 give 222 d's: 20 + 1 + 222 = 243.
  const std::string directory = parent + "/" + std::string(length - parent.size() - 1, 'd');
  std::filesystem::create_directory(directory);
  return directory;
}

class Directories : public SoundExtraction, public ::testing::WithParamInterface<DirectoryCase> {};

TEST_P(Directories, MidiFileGoesWhereTempSays) {
  const DirectoryCase& c = GetParam();
  // The environment must be ready before the extraction, which decides then where the file goes.
  const std::string expected = c.arrange(tempDir.path().string(), windowsDir.path().string());
  extractBoth(testing::playerFile({payloadRecord("MIDI_BEGINS_HERE", midiData)}));
  if (c.fileCreated) {
    expectTempFile(paths.midiTempPath, expected, midiData);
  } else {
    EXPECT_EQ(std::string(paths.midiTempPath), expected);
    if (!expected.empty()) {
      EXPECT_FALSE(std::filesystem::exists(expected));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Temp, Directories,
    ::testing::Values(DirectoryCase{"TempSet",
                                    [](const std::string& temp, const std::string&) {
                                      return joined(temp, "tamrivo.mid");
                                    },
                                    true},
                      DirectoryCase{"TempEndingInTheSeparatorGetsASecondOne",
                                    [](const std::string& temp, const std::string&) {
                                      // The doubled separator is kept in the path as it is, not
                                      // tidied away.
                                      setenv("TEMP", (temp + platform::pathSeparator).c_str(), 1);
                                      return joined(temp + platform::pathSeparator, "tamrivo.mid");
                                    },
                                    true},
                      DirectoryCase{"TempUnsetMeansWindowsDirectory",
                                    [](const std::string&, const std::string& windows) {
                                      unsetenv("TEMP");
                                      return joined(windows, "tamrivo.mid");
                                    },
                                    true},
                      DirectoryCase{"TempEmptyMeansWindowsDirectory",
                                    [](const std::string&, const std::string& windows) {
                                      setenv("TEMP", "", 1);
                                      return joined(windows, "tamrivo.mid");
                                    },
                                    true},
                      DirectoryCase{"TempOf243CharactersFillsTheBuffer",
                                    [](const std::string& temp, const std::string&) {
                                      // 243 characters, the separator and the 11 of "tamrivo.mid"
                                      // make 255, or 256 bytes with the terminating zero, the
                                      // longest path that fits.
                                      const std::string directory = directoryOfLength(temp, 243);
                                      setenv("TEMP", directory.c_str(), 1);
                                      return joined(directory, "tamrivo.mid");
                                    },
                                    true},
                      DirectoryCase{"TempOf244CharactersLeavesNoPath",
                                    [](const std::string& temp, const std::string&) {
                                      // One character more needs 257 bytes. The directory does
                                      // exist, so only the length of the path can be the reason
                                      // for the missing file.
                                      setenv("TEMP", directoryOfLength(temp, 244).c_str(), 1);
                                      return std::string();
                                    },
                                    false},
                      DirectoryCase{"TempLongerThanTheBufferLeavesNoPath",
                                    [](const std::string& temp, const std::string&) {
                                      // This directory is never created; its length alone must
                                      // rule it out. A TEMP that is too long is not treated like
                                      // an unset one, so the Windows directory does not step in.
                                      setenv("TEMP", (temp + "/" + std::string(400, 'd')).c_str(),
                                             1);
                                      return std::string();
                                    },
                                    false},
                      DirectoryCase{"WindowsDirectoryOf244CharactersLeavesNoPath",
                                    [](const std::string&, const std::string& windows) {
                                      // The fallback directory is held to the same limit as TEMP.
                                      unsetenv("TEMP");
                                      platform::testing::setWindowsDirectory(
                                          directoryOfLength(windows, 244).c_str());
                                      return std::string();
                                    },
                                    false},
                      DirectoryCase{"FileThatCannotBeCreatedLeavesNoPath",
                                    [](const std::string& temp, const std::string&) {
                                      // The path would fit, but its directory does not exist. The
                                      // path built for the attempt must be emptied again, and the
                                      // Windows directory is not tried instead.
                                      setenv("TEMP", (temp + "/missing").c_str(), 1);
                                      return std::string();
                                    },
                                    false}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tamrivo
