#include "sound/piano_loader.h"

#include "client/fluidsynth_library.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The load under way on this thread: FluidSynth's file callbacks read the
// file we opened and checked, whatever name they are given, and its log
// lines become the reason of a failure instead of going to stderr.
struct TLoading {
    int Fd = -1;
    std::int64_t Size = 0;
    TLoadProgress *Progress = nullptr;
    char FirstError[256] = {};
};
thread_local TLoading *Loading = nullptr;

// A name FluidSynth passes to its loaders: ours reads the open file, and
// its own loader, which it asks when ours fails, finds nothing there
// rather than reading the file a second time.
constexpr const char *LoadName = "\x01"
                                 "cantorel-soundfont";

struct THandle {
    int Fd;
    std::int64_t Pos = 0;
};

void Log(int level, const char *message, void *)
{
    // Anything said elsewhere (the audio side) is dropped, unread.
    if (Loading && level <= FLUID_ERR && !Loading->FirstError[0] && message)
        std::snprintf(Loading->FirstError, sizeof Loading->FirstError, "%s", message);
}

void *Open(const char *)
{
    if (!Loading)
        return nullptr;
    const int fd = dup(Loading->Fd);
    return fd < 0 ? nullptr : new THandle{fd};
}

int Read(void *buffer, fluid_long_long_t count, void *handle)
{
    auto *h = static_cast<THandle *>(handle);
    char *to = static_cast<char *>(buffer);
    // In pieces, so that progress shows and a cancel is heard.
    constexpr fluid_long_long_t Piece = 1 << 20;
    while (count > 0) {
        if (Loading->Progress->Cancel.load(std::memory_order_relaxed))
            return FLUID_FAILED;
        const ssize_t n = pread(h->Fd, to, static_cast<std::size_t>(std::min(count, Piece)), h->Pos);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return FLUID_FAILED;
        to += n;
        count -= n;
        h->Pos += n;
        Loading->Progress->Read.fetch_add(n, std::memory_order_relaxed);
    }
    return FLUID_OK;
}

int Seek(void *handle, fluid_long_long_t offset, int origin)
{
    auto *h = static_cast<THandle *>(handle);
    const std::int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? h->Pos
                                                                          : Loading->Size;
    if (base + offset < 0)
        return FLUID_FAILED;
    h->Pos = base + offset;
    return FLUID_OK;
}

fluid_long_long_t Tell(void *handle)
{
    return static_cast<THandle *>(handle)->Pos;
}

int Close(void *handle)
{
    auto *h = static_cast<THandle *>(handle);
    close(h->Fd);
    delete h;
    return FLUID_OK;
}

// Opens `path` for reading without waiting for a writer (a FIFO) or a
// device; -1 with the reason when it is no SoundFont file to read.
int OpenSoundFont(const std::string &path, std::int64_t &size, std::string &reason)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        reason = std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0)
        reason = std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        reason = "a directory, not a file";
    else if (!S_ISREG(st.st_mode))
        reason = S_ISFIFO(st.st_mode) ? "a FIFO, not a file" : "not a regular file";
    else if (st.st_size == 0)
        reason = "an empty file";
    if (!reason.empty()) {
        close(fd);
        return -1;
    }
    char head[12];
    const ssize_t n = pread(fd, head, sizeof head, 0);
    if (n < 0)
        reason = std::strerror(errno);
    else if (n < 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "sfbk", 4) != 0)
        reason = "not a SoundFont file";
    if (!reason.empty()) {
        close(fd);
        return -1;
    }
    size = st.st_size;
    return fd;
}

void Quiet(const TFluidSynthLibrary &fs)
{
    static const bool once = [&fs] {
        for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
            fs.set_log_function(level, Log, nullptr);
        return true;
    }();
    (void)once;
}

} // namespace

class TPianoMaker {
public:
    static std::unique_ptr<TPianoVoice> Make(fluid_settings_t *settings, fluid_synth_t *synth, int rate)
    {
        return std::unique_ptr<TPianoVoice>(new TPianoVoice(settings, synth, rate));
    }
};

TPianoLoad LoadPiano(const std::string &path, int sampleRate, TLoadProgress &progress)
{
    TPianoLoad result;
    const std::string file = SoundFontPath(path);
    if (const std::string &why = OpenFluidSynthLibrary(); !why.empty()) {
        result.Reason = why;
        return result;
    }
    const TFluidSynthLibrary &fs = Fs();
    Quiet(fs);

    TLoading loading;
    loading.Progress = &progress;
    loading.Fd = OpenSoundFont(file, loading.Size, result.Reason);
    if (loading.Fd < 0)
        return result;
    progress.Size.store(loading.Size, std::memory_order_relaxed);

    fluid_settings_t *settings = fs.new_fluid_settings();
    // Driven from the audio side alone: no locks. One core, no reverb or
    // chorus: its time per cycle stays small and even.
    fs.settings_setint(settings, "synth.threadsafe-api", 0);
    fs.settings_setint(settings, "synth.cpu-cores", 1);
    fs.settings_setint(settings, "synth.reverb.active", 0);
    fs.settings_setint(settings, "synth.chorus.active", 0);
    fs.settings_setint(settings, "synth.polyphony", 32);
    fs.settings_setint(settings, "synth.lock-memory", 0);
    fs.settings_setnum(settings, "synth.sample-rate", sampleRate);
    fs.settings_setnum(settings, "synth.gain", 1.8);
    fluid_synth_t *synth = settings ? fs.new_fluid_synth(settings) : nullptr;
    if (!synth) {
        result.Reason = "the synthesizer could not be made";
        close(loading.Fd);
        if (settings)
            fs.delete_fluid_settings(settings);
        return result;
    }
    // Added last, asked first.
    fluid_sfloader_t *loader = fs.new_fluid_defsfloader(settings);
    fs.sfloader_set_callbacks(loader, Open, Read, Seek, Tell, Close);
    fs.synth_add_sfloader(synth, loader);

    Loading = &loading;
    const int id = fs.synth_sfload(synth, LoadName, 1);
    Loading = nullptr;
    close(loading.Fd);
    if (id == FLUID_FAILED) {
        if (progress.Cancel.load())
            result.Reason = "cancelled";
        else
            result.Reason = std::string("a damaged SoundFont") + (loading.FirstError[0] ? std::string(" (") + loading.FirstError + ")" : "");
        fs.delete_fluid_synth(synth);
        fs.delete_fluid_settings(settings);
        return result;
    }
    progress.Read.store(loading.Size, std::memory_order_relaxed);
    result.Piano = TPianoMaker::Make(settings, synth, sampleRate);
    return result;
}
