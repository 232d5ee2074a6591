/*
 * Finds the PCM samples inside a WAVE image in memory and tells whether such an image was cut
 * short. The parser walks the chunks that follow the RIFF header until it meets the sample data,
 * and copies no samples, so the image must outlive the result. The cut test looks at the header
 * alone and does not depend on the parser.
 */
#include "Platform/SoundDevice.h"

#include <cstring>

namespace {
uint32_t ReadU32(const uint8_t* p)
{
    // Built byte by byte as little-endian, so neither the alignment of p nor the machine's byte
    // order matters.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint16_t ReadU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
constexpr size_t cRiffHeaderSize = 12;
constexpr uint16_t cFormatPcm = 1;
constexpr uint16_t cFormatExtensible = 0xFFFE;
} // namespace

bool IsWaveImageCut(const uint8_t* image, size_t size)
{
    if (size < cRiffHeaderSize)
        return true;
    if (std::memcmp(image, "RIFF", 4) != 0)
        return false;
    uint32_t riffLength = ReadU32(image + 4);
    if (riffLength == 0 || riffLength == 0xFFFFFFFFu)
        return false;
    // The length field leaves out its own 4 bytes and the tag's 4: a value of 36 needs 44 bytes.
    // The 64-bit sum cannot wrap.
    return static_cast<uint64_t>(riffLength) + 8 > size;
}

bool ParseWaveImage(const uint8_t* image, size_t size, WaveSound& sound)
{
    // On a false return the format fields may already be filled, so use the result only after
    // true.
    sound = WaveSound{};
    if (!image || size < cRiffHeaderSize || std::memcmp(image, "RIFF", 4) != 0 ||
        std::memcmp(image + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    size_t at = cRiffHeaderSize;
    while (at + 8 <= size) {
        const uint8_t* chunk = image + at;
        uint32_t length = ReadU32(chunk + 4);
        size_t body = at + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16 || body + 16 > size)
                return false;
            uint16_t format = ReadU16(image + body);
            sound.channels = ReadU16(image + body + 2);
            sound.sampleRate = ReadU32(image + body + 4);
            sound.bitsPerSample = ReadU16(image + body + 14);
            if (format != cFormatPcm && format != cFormatExtensible)
                return false;
            if (sound.channels < 1 || sound.channels > 2 || sound.sampleRate < 1000 || sound.sampleRate > 192000 ||
                (sound.bitsPerSample != 8 && sound.bitsPerSample != 16))
                return false;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return false;
            size_t available = size - body;
            sound.samples = image + body;
            sound.size = static_cast<uint32_t>(length < available ? length : available);
            uint32_t frameBytes = static_cast<uint32_t>(sound.channels) * (sound.bitsPerSample / 8);
            // Drops a partial last frame: 16-bit stereo has 4-byte frames, so 1003 bytes become
            // 1000.
            sound.size -= sound.size % frameBytes;
            return true;
        }
        // Chunks are padded to an even length.
        uint64_t next = static_cast<uint64_t>(body) + length + (length & 1);
        if (next > size)
            return false;
        at = static_cast<size_t>(next);
    }
    return false;
}
