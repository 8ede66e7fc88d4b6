// The speaker of the SDL binding: a square wave from the audio device.
// The main thread sets the frequency; SDL's audio thread makes the samples.
// SDL's audio (and with it the device, its thread, and whatever its driver
// keeps running, such as ALSA's watch for sound cards) is taken up at ToneOn
// and given back at ToneOff: between tones nothing of it runs.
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

void StopAudio() {
  if (device != 0) SDL_CloseAudioDevice(device);
  device = 0;
  if (audioStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioStarted = false;
}

// SDL's audio and the device, playing; without a device the tone stays silent
// and nothing is reported.
void StartAudio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  audioStarted = true;
  SDL_AudioSpec wanted{};
  wanted.freq = kSampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kSamplesPerBuffer;
  wanted.callback = FillBuffer;
  phase = 0;  // no audio thread runs yet: the tone starts at the beginning of a cycle
  SDL_AudioSpec obtained{};
  device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device == 0) {
    StopAudio();
    return;
  }
  deviceRate.store(obtained.freq, std::memory_order_relaxed);
  SDL_PauseAudioDevice(device, 0);  // it opens paused
}

}  // namespace

void ToneOn(int hertz) {
  if (hertz <= 0) {
    ToneOff();
    return;
  }
  toneStarted.store(false);
  toneHertz.store(hertz, std::memory_order_relaxed);
  if (device == 0) StartAudio();
}

void ToneOff() {
  toneHertz.store(0, std::memory_order_relaxed);
  StopAudio();
}

namespace sdl {

void OpenTone() {
  toneHertz.store(0, std::memory_order_relaxed);
  SilenceAlsa();
}

void CloseTone() {
  ToneOff();
  RestoreAlsa();
}

}  // namespace sdl
}  // namespace spectro
