#include "sound/tone_device.h"

#include "sound/tone_event_queue.h"
#include "sound/tone_scheduler.h"

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace {

constexpr int SampleRate = 48000;
constexpr auto RetryInterval = std::chrono::seconds(1);
constexpr auto WatchInterval = std::chrono::milliseconds(250);

std::int64_t steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

struct TToneDevice::Impl {
    explicit Impl(const Options &o)
        : options(o)
    {
        worker = std::thread([this] { run(); });
    }

    ~Impl()
    {
        {
            std::lock_guard lock(mutex);
            quit = true;
        }
        wake.notify_all();
        worker.join();
    }

    void post(std::uint16_t hz)
    {
        queue.push({steadyNs(), hz});
        if (!open.load(std::memory_order_acquire)) {
            {
                std::lock_guard lock(mutex);
                wanted = true;
            }
            wake.notify_all();
        }
    }

    static void callback(void *user, Uint8 *stream, int len)
    {
        auto *self = static_cast<Impl *>(user);
        self->scheduler->render(reinterpret_cast<float *>(stream),
                                static_cast<std::size_t>(len) / sizeof(float), steadyNs());
    }

    // Device thread only. Never holds `mutex` across SDL calls, so the UI
    // thread waits for nothing but a flag.
    bool openDevice(std::string &error)
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SDL_GetError();
            return false;
        }
        SDL_AudioSpec want{};
        want.freq = SampleRate;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = static_cast<Uint16>(options.bufferFrames);
        want.callback = &Impl::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
        if (device == 0) {
            error = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        obtainedFrames.store(have.samples);
        // One buffer covers the spacing of on-time callbacks; the rest is
        // room for a callback that comes late.
        const int delay = options.delayFrames >= 0 ? options.delayFrames
                                                   : have.samples + have.freq * 3 / 1000;
        delayFrames.store(delay);
        scheduler.emplace(queue, have.freq, delay, options.scheduled);
        SDL_PauseAudioDevice(device, 0);
        return true;
    }

    void closeDevice()
    {
        open.store(false, std::memory_order_release);
        if (device != 0)
            SDL_CloseAudioDevice(device);  // joins SDL's audio thread
        device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        obtainedFrames.store(0);
    }

    void run()
    {
        // Qt owns the process's signals; SDL is here only for sound.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Cantorel");
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Tones");

        bool first = true;
        bool reported = false;
        auto lastAttempt = std::chrono::steady_clock::now();
        std::unique_lock lock(mutex);
        while (!quit) {
            if (device == 0) {
                const auto now = std::chrono::steady_clock::now();
                if (first || (wanted && now - lastAttempt >= RetryInterval)) {
                    wanted = false;
                    lock.unlock();
                    std::string error;
                    const bool ok = openDevice(error);
                    lastAttempt = std::chrono::steady_clock::now();
                    if (ok) {
                        reported = false;
                    } else {
                        // No stream consumes the queue now: what was asked
                        // meanwhile is past.
                        queue.clear();
                        if (!reported)
                            std::fprintf(stderr, "Cantorel: no sound (%s); the game plays on in silence.\n",
                                         error.c_str());
                        reported = true;
                    }
                    lock.lock();
                    if (ok) {
                        wanted = false;
                        open.store(true, std::memory_order_release);
                        opened.notify_all();
                    }
                    first = false;
                    continue;
                }
                if (wanted)
                    wake.wait_until(lock, lastAttempt + RetryInterval);
                else
                    wake.wait(lock);
            } else {
                wake.wait_for(lock, WatchInterval);
                if (quit)
                    break;
                lock.unlock();
                if (SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED) {
                    closeDevice();
                    queue.clear();
                    std::fprintf(stderr, "Cantorel: the sound device went away; the game plays on in silence.\n");
                    reported = true;
                    lastAttempt = std::chrono::steady_clock::now();
                }
                lock.lock();
            }
        }
        lock.unlock();
        if (device != 0)
            closeDevice();
    }

    const Options options;
    TToneEventQueue queue;
    std::optional<TToneScheduler> scheduler;  // set before the stream runs
    SDL_AudioDeviceID device = 0;             // device thread only
    std::atomic<bool> open{false};
    std::atomic<int> obtainedFrames{0};
    std::atomic<int> delayFrames{0};

    mutable std::mutex mutex;
    std::condition_variable wake;
    mutable std::condition_variable opened;
    bool quit = false;
    bool wanted = false;
    std::thread worker;
};

TToneDevice::TToneDevice()
    : TToneDevice(Options{})
{
}

TToneDevice::TToneDevice(const Options &options)
    : d(std::make_unique<Impl>(options))
{
}

TToneDevice::~TToneDevice() = default;

void TToneDevice::startTone(std::uint16_t hz)
{
    if (hz != 0)
        d->post(hz);
}

void TToneDevice::stopTone()
{
    d->post(0);
}

bool TToneDevice::isOpen() const
{
    return d->open.load(std::memory_order_acquire);
}

bool TToneDevice::waitUntilOpen(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(d->mutex);
    return d->opened.wait_for(lock, timeout, [this] { return d->open.load(); });
}

int TToneDevice::bufferFrames() const
{
    return d->obtainedFrames.load();
}

int TToneDevice::delayFrames() const
{
    return d->delayFrames.load();
}
