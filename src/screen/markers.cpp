#include "screen/markers.h"

#include "screen/layout.h"
#include "screen/plot.h"
#include "state/acquisition_state.h"

namespace spectro {
namespace {

void Toggle(bool& active, Panel& button) {
  if (active) {
    ReleasePanel(button);
  } else {
    PressPanel(button);
  }
  active = !active;
}

}  // namespace

void ToggleMarker1() { Toggle(marker1Active, mark1Button); }
void ToggleMarker2() { Toggle(marker2Active, mark2Button); }

void MoveMarkers(std::int16_t delta) {
  int first = marker1;
  int second = marker2;
  if (marker1Active) first += delta;
  if (marker2Active) second += delta;
  if (first < FIRST_CHANNEL) first = FIRST_CHANNEL;
  if (first > LAST_CHANNEL) first = LAST_CHANNEL;
  if (second > LAST_CHANNEL) second = LAST_CHANNEL;
  if (second < FIRST_CHANNEL) second = FIRST_CHANNEL;
  // A marker moving alone stops on the other's channel.
  if (first > second) {
    if (marker1Active) first = second;
    if (marker2Active) second = first;
  }
  marker1 = static_cast<std::int16_t>(first);
  marker2 = static_cast<std::int16_t>(second);
  DrawMarkers();
}

void ZoomIn() {
  if (zoom > MIN_ZOOM) zoom = static_cast<std::int16_t>(zoom / 2);
  RedrawSpectrum();
}

void ZoomOut() {
  if (zoom <= MAX_ZOOM / 2) zoom = static_cast<std::int16_t>(zoom * 2);
  RedrawSpectrum();
}

}  // namespace spectro
