// The speaker of the Win32 binding: a square wave played by the wave output.
// One second of the tone is played in a loop: a whole number of hertz fills
// one second with whole cycles, so the loop has no seam. The wave output is
// opened at ToneOn and closed at ToneOff, so that nothing of the system's
// audio (its threads for the device and the stream) runs between tones.
// Main thread only.
#include <windows.h>
// after windows.h, which it needs
#include <mmsystem.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "console/console.h"
#include "console/win32/win32_internal.h"

namespace spectro {
namespace {

constexpr DWORD kSampleRate = 48000;  // samples a second, mono
constexpr WORD kBitsPerSample = 16;
constexpr std::int16_t kHigh = 32767 / 10;  // about 10 % of full scale
constexpr std::int16_t kLow = -kHigh;
constexpr DWORD kLoopForever = 0xFFFFFFFF;  // WAVEHDR::dwLoops: as often as it goes

HWAVEOUT wave = nullptr;  // open only while a tone sounds
WAVEHDR header{};
std::vector<std::int16_t> samples;  // the one second being played
int playingHertz = 0;

// The wave output, opened silent; false without a device (or none that takes
// the format): the tone stays silent and nothing is reported.
bool OpenWave() {
  if (wave != nullptr) return true;
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = kSampleRate;
  format.wBitsPerSample = kBitsPerSample;
  format.nBlockAlign = static_cast<WORD>(format.nChannels * kBitsPerSample / 8);
  format.nAvgBytesPerSec = kSampleRate * format.nBlockAlign;
  if (waveOutOpen(&wave, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    wave = nullptr;
    return false;
  }
  return true;
}

void StopPlaying() {
  if (wave == nullptr || playingHertz == 0) return;
  waveOutReset(wave);  // returns the buffer at once
  waveOutUnprepareHeader(wave, &header, sizeof header);
  header = {};
  playingHertz = 0;
}

void CloseWave() {
  StopPlaying();
  if (wave != nullptr) waveOutClose(wave);
  wave = nullptr;
}

void FillSecond(int hertz) {
  samples.assign(kSampleRate, 0);
  // Sample i lies at i * hertz / rate cycles; the first half of each cycle is high.
  const auto cycles = static_cast<std::uint64_t>(hertz);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::uint64_t halfCycles = i * cycles * 2 / kSampleRate;
    samples[i] = halfCycles % 2 == 0 ? kHigh : kLow;
  }
}

}  // namespace

void ToneOn(int hertz) {
  hertz = std::clamp(hertz, 0, static_cast<int>(kSampleRate / 2));
  if (hertz == 0) {
    ToneOff();
    return;
  }
  if (hertz == playingHertz) return;
  StopPlaying();  // another pitch: the device stays open
  if (!OpenWave()) return;
  FillSecond(hertz);
  header.lpData = reinterpret_cast<LPSTR>(samples.data());
  header.dwBufferLength = static_cast<DWORD>(samples.size() * sizeof(std::int16_t));
  header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
  header.dwLoops = kLoopForever;
  if (waveOutPrepareHeader(wave, &header, sizeof header) != MMSYSERR_NOERROR) {
    CloseWave();
    return;
  }
  if (waveOutWrite(wave, &header, sizeof header) != MMSYSERR_NOERROR) {
    waveOutUnprepareHeader(wave, &header, sizeof header);
    CloseWave();
    return;
  }
  playingHertz = hertz;
  win32::TraceTone();  // the samples are with the device
}

void ToneOff() { CloseWave(); }

namespace win32 {

void OpenTone() {
  CloseWave();
  // The system's audio layer is loaded and its devices are found here, once,
  // not at the first tone (under Wine that takes some 30 ms); no device is
  // opened.
  waveOutGetNumDevs();
}

void CloseTone() { CloseWave(); }

}  // namespace win32
}  // namespace spectro
