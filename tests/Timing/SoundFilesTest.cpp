/*
 * Reads the wave files of the sounds folder straight from disk and checks them without playing
 * any. Measure loads one file, parses it and works out its length in seconds, and both tests
 * compare that length with a limit. The names come from AudioOut's own table, except the start
 * beep, which is named directly.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "Model/Settings.h"
#include "Platform/SoundDevice.h"
#include "Timing/AudioOut.h"
#include "TimingTestSupport.h"

namespace {

struct Measured
{
    bool playable = false;
    double seconds = 0;
};

// The length is data bytes over bytes per second: 22050 bytes of mono 16-bit sound at 22050 Hz
// give 22050 / (22050 * 1 * 2) = 0.5. A file that fails a check keeps 0 seconds.
Measured Measure(const std::string& name)
{
    std::ifstream in(std::string(ZORVEL_SOUNDS_DIR) + name, std::ios::binary);
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    WaveSound sound;
    Measured measured;
    measured.playable =
        !IsWaveImageCut(image.data(), image.size()) && ParseWaveImage(image.data(), image.size(), sound);
    if (measured.playable)
        measured.seconds = double(sound.size) / (sound.sampleRate * sound.channels * (sound.bitsPerSample / 8));
    return measured;
}

TEST(SoundFiles, TheBuiltFolderHoldsFiftyNinePlayableWaves)
{
    Settings settings;
    RecordingSoundDevice device;
    AudioOut audio(settings, device, ZORVEL_SOUNDS_DIR);
    audio.LoadSounds();
    EXPECT_TRUE(audio.IsLoaded());
    for (int image = 0; image < AudioOut::cNoOfSounds; ++image) {
        Measured measured = Measure(AudioOut::GetFileName(image));
        EXPECT_TRUE(measured.playable) << AudioOut::GetFileName(image);
        EXPECT_GT(measured.seconds, 0.05) << AudioOut::GetFileName(image);
    }
}

TEST(SoundFiles, ACarsStartBeepAndNumberFitTheShortestStaggerGap)
{
    double longest = 0;
    for (int number = 1; number <= 20; ++number)
        longest = std::max(longest, Measure(AudioOut::GetFileName(AudioOut::eNumber1 + number - 1)).seconds);
    const double beep = Measure("BeepCarStart.wav").seconds;
    // Dividing by 1000.0 keeps the fraction of a second that an integer division would drop.
    EXPECT_LE(beep + longest, AudioOut::cMinStaggerGapMs / 1000.0) << beep << " + " << longest;
}

} // namespace
