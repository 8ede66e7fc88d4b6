// The speaker of the SDL binding: a square wave from the audio device.
// The main thread sets the frequency; SDL's audio thread makes the samples.
#include <SDL.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "console/console.h"
#include "console/sdl/sdl_internal.h"

namespace spectro {
namespace {

constexpr int kSampleRate = 48000;          // asked for; the device may give another
constexpr Uint16 kSamplesPerBuffer = 512;   // about 11 ms, so a tone starts and stops promptly
constexpr std::int16_t kHigh = 32767 / 10;  // about 10 % of full scale
constexpr std::int16_t kLow = -kHigh;
constexpr std::uint32_t kHalfCycle = std::uint32_t{1} << 31;  // of the 32-bit phase
constexpr int kPhaseBits = 32;

std::atomic<int> toneHertz{0};  // written by the main thread; 0 is silence
std::atomic<int> deviceRate{kSampleRate};
std::atomic<bool> toneStarted{false};  // its first samples are made; for the trace
std::uint32_t phase = 0;               // the audio thread's alone
SDL_AudioDeviceID device = 0;
bool audioStarted = false;

// ALSA reports a missing sound card on stderr by itself. Without a device the
// speaker is to stay silent in every way, so ALSA's reports are off while the
// binding has audio open; ALSA is reached through its C entry point by name,
// as SDL reaches it, so nothing links it.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler handler);
void* alsa = nullptr;
SetAlsaErrorHandler setAlsaErrorHandler = nullptr;

void IgnoreAlsaError(const char* /*file*/, int /*line*/, const char* /*function*/, int /*error*/,
                     const char* /*format*/, ...) {}

void SilenceAlsa() {
  alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (alsa == nullptr) return;
  void* entry = dlsym(alsa, "snd_lib_error_set_handler");
  if (entry == nullptr) return;
  static_assert(sizeof setAlsaErrorHandler == sizeof entry);
  std::memcpy(&setAlsaErrorHandler, &entry, sizeof entry);
  setAlsaErrorHandler(IgnoreAlsaError);
}

void RestoreAlsa() {
  if (setAlsaErrorHandler != nullptr) setAlsaErrorHandler(nullptr);  // ALSA's own again
  setAlsaErrorHandler = nullptr;
  if (alsa != nullptr) dlclose(alsa);
  alsa = nullptr;
}

// SDL's audio thread: one buffer of mono 16-bit samples.
void FillBuffer(void* /*userdata*/, Uint8* stream, int bytes) {
  auto* samples = static_cast<std::int16_t*>(static_cast<void*>(stream));
  const std::size_t count = static_cast<std::size_t>(bytes) / sizeof(std::int16_t);
  const int rate = deviceRate.load(std::memory_order_relaxed);
  const int hertz = std::min(toneHertz.load(std::memory_order_relaxed), rate / 2);
  if (hertz <= 0) {
    std::fill_n(samples, count, std::int16_t{0});
    phase = 0;  // the next tone starts at the beginning of a cycle
    return;
  }
  if (!toneStarted.exchange(true)) sdl::TraceTone();
  const auto step =
      static_cast<std::uint32_t>((std::uint64_t{static_cast<std::uint32_t>(hertz)} << kPhaseBits) /
                                 static_cast<std::uint32_t>(rate));
  for (std::size_t i = 0; i < count; ++i) {
    samples[i] = phase < kHalfCycle ? kHigh : kLow;
    phase += step;
  }
}

}  // namespace

// The device plays only while a tone sounds: a silent device would keep SDL's
// audio thread making buffers of silence the whole time.
void ToneOn(int hertz) {
  toneStarted.store(false);
  toneHertz.store(std::max(hertz, 0), std::memory_order_relaxed);
  if (device != 0) SDL_PauseAudioDevice(device, 0);
}

void ToneOff() {
  toneHertz.store(0, std::memory_order_relaxed);
  if (device != 0) SDL_PauseAudioDevice(device, 1);
}

namespace sdl {

void OpenTone() {
  toneHertz.store(0, std::memory_order_relaxed);
  SilenceAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  audioStarted = true;
  SDL_AudioSpec wanted{};
  wanted.freq = kSampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kSamplesPerBuffer;
  wanted.callback = FillBuffer;
  SDL_AudioSpec obtained{};
  device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device == 0) {
    // No device: give the audio layer up, with whatever it keeps running (a
    // thread that watches for sound cards being plugged in).
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioStarted = false;
    return;
  }
  deviceRate.store(obtained.freq, std::memory_order_relaxed);  // opened paused: silent
}

void CloseTone() {
  toneHertz.store(0, std::memory_order_relaxed);
  if (device != 0) SDL_CloseAudioDevice(device);
  device = 0;
  if (audioStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioStarted = false;
  RestoreAlsa();
}

}  // namespace sdl
}  // namespace spectro
