#pragma once
// Wave sounds played from memory. The program plays through the system's sound output (ALSA);
// tests install a device that records what would be played.
#include <cstddef>
#include <cstdint>

// The PCM samples of a RIFF/WAVE image and their format; samples point into the image.
struct WaveSound
{
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
    const uint8_t* samples = nullptr;
    uint32_t size = 0;
};

// Reads the format and sample data of a RIFF/WAVE image of 8- or 16-bit PCM; false when the header
// is damaged or describes anything else. A data chunk longer than the image is cut to the image.
bool ParseWaveImage(const uint8_t* image, size_t size, WaveSound& sound);
// Whether the image is shorter than its own RIFF header says (a cut file). Images whose length
// field is 0 or 0xFFFFFFFF (written by a stream that could not go back) are taken as whole.
bool IsWaveImageCut(const uint8_t* image, size_t size);

// Threads: Play runs on the audio thread (and the settings screen's test on the GUI thread),
// KeepAlive on the keep-alive thread; an implementation serialises them itself.
class SoundDevice
{
public:
    virtual ~SoundDevice() = default;
    // Plays the sound and returns once it has finished; false when it could not be played.
    // name is the sound's file name, for traces.
    virtual bool Play(const char* name, const WaveSound& sound) = 0;
    // Opens the output that KeepAlive keeps awake; false when there is no device.
    virtual bool OpenKeepAlive() = 0;
    // Plays a moment of silence so that the next sound starts without the device's wake-up delay.
    virtual bool KeepAlive() = 0;
};

// The system's default sound output (ALSA "default"). Without a device (or with one that cannot be
// opened) Play and OpenKeepAlive return false; ALSA's own messages are kept off the terminal.
// Every wait on the device is bounded (the sound's length and 3000 ms), then the device is reset.
SoundDevice& GetSystemSoundDevice();
