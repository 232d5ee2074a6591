// The system sound output through ALSA. One PCM handle, opened on first use and kept open, serves
// both the sounds and the keep-alive silence, so an exclusive device is never held against a sound.
#include "Platform/Clock.h"
#include "Platform/PlatformTime.h"
#include "Platform/SoundDevice.h"

#include <alsa/asoundlib.h>

#include <mutex>
#include <vector>

namespace {

// Swallows the messages that the ALSA library would otherwise print to stderr.
void SilentAlsaErrors(const char*, int, const char*, int, const char*, ...)
{
}

// Allowance on top of a sound's own playing time before its drain is given up.
constexpr uint32_t cDrainBoundMs = 3000;
constexpr unsigned cLatencyUs = 100000;

// Play and KeepAlive hold the lock through Configure and Write, so a sound and the silence take
// turns on the one handle and a second caller waits until the first has drained. The private
// methods lock nothing themselves and expect the lock to be held.
class AlsaSoundDevice : public SoundDevice
{
public:
    AlsaSoundDevice() { snd_lib_error_set_handler(SilentAlsaErrors); }
    ~AlsaSoundDevice() override
    {
        if (m_pcm)
            snd_pcm_close(m_pcm);
    }

    bool Play(const char*, const WaveSound& sound) override
    {
        if (!sound.samples || sound.channels == 0 || sound.bitsPerSample == 0)
            return false;
        std::lock_guard<std::mutex> lock(m_lock);
        if (!Configure(sound.channels, sound.sampleRate, sound.bitsPerSample))
            return false;
        // The third argument is the size of one frame: 16-bit stereo gives 2 * (16 / 8) = 4 bytes.
        return Write(sound.samples, sound.size, sound.channels * (sound.bitsPerSample / 8), sound.sampleRate);
    }

    bool OpenKeepAlive() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return Open();
    }

    bool KeepAlive() override
    {
        // 10 ms of 8-bit silence at 8000 samples a second.
        static const std::vector<uint8_t> silence(80, 0x80);
        std::lock_guard<std::mutex> lock(m_lock);
        if (!Configure(1, 8000, 8))
            return false;
        return Write(silence.data(), static_cast<uint32_t>(silence.size()), 1, 8000);
    }

private:
    bool Open()
    {
        if (m_pcm)
            return true;
        if (snd_pcm_open(&m_pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
            // Null again, so the next call retries the open and the destructor has nothing to
            // close.
            m_pcm = nullptr;
            return false;
        }
        // Zeros match no format that gets this far, so the first Configure after an open sets the
        // parameters.
        m_channels = m_rate = m_bits = 0;
        return true;
    }

    bool Configure(unsigned channels, unsigned rate, unsigned bits)
    {
        if (!Open())
            return false;
        // A drained or dropped stream accepts no samples until it is prepared again; setting
        // parameters does that by itself.
        if (channels == m_channels && rate == m_rate && bits == m_bits)
            return snd_pcm_prepare(m_pcm) == 0;
        snd_pcm_format_t format = bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
        if (snd_pcm_set_params(m_pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, channels, rate, 1, cLatencyUs) < 0) {
            // Forgets the former format too, since the handle may no longer be set to it.
            m_channels = m_rate = m_bits = 0;
            return false;
        }
        m_channels = channels;
        m_rate = rate;
        m_bits = bits;
        return true;
    }

    bool Write(const uint8_t* samples, uint32_t size, unsigned frameBytes, unsigned rate)
    {
        snd_pcm_uframes_t frames = size / frameBytes;
        snd_pcm_uframes_t done = 0;
        while (done < frames) {
            snd_pcm_sframes_t written = snd_pcm_writei(m_pcm, samples + done * frameBytes, frames - done);
            // An underrun or a suspend ends up here; after recovery the loop resumes at the first
            // frame not yet written.
            if (written < 0) {
                if (snd_pcm_recover(m_pcm, static_cast<int>(written), 1) < 0) {
                    snd_pcm_drop(m_pcm);
                    return false;
                }
                continue;
            }
            done += static_cast<snd_pcm_uframes_t>(written);
        }
        // Drained without blocking, so a device that stops consuming cannot hold the thread.
        const uint32_t bound = static_cast<uint32_t>(frames * 1000 / rate) + cDrainBoundMs;
        // Real time, because the device plays on whatever an installed clock says. One second of
        // sound gets 1000 + 3000 = 4000 ms.
        const uint32_t start = Clock::System().GetTickMs();
        snd_pcm_nonblock(m_pcm, 1);
        snd_pcm_drain(m_pcm);
        while (snd_pcm_state(m_pcm) == SND_PCM_STATE_DRAINING) {
            // The unsigned difference stays right when the 32-bit tick wraps.
            if (Clock::System().GetTickMs() - start > bound) {
                snd_pcm_drop(m_pcm);
                break;
            }
            PauseMs(5);
        }
        // Blocking again, as the write loop of the next sound relies on waiting for room. A drain
        // cut short still counts as played.
        snd_pcm_nonblock(m_pcm, 0);
        return true;
    }

    std::mutex m_lock;
    snd_pcm_t* m_pcm = nullptr;
    unsigned m_channels = 0;
    unsigned m_rate = 0;
    unsigned m_bits = 0;
};

} // namespace

SoundDevice& GetSystemSoundDevice()
{
    // Never destroyed: the audio threads may still play while the program exits.
    static SoundDevice* const device = new AlsaSoundDevice();
    return *device;
}
