#include "screen/plot.h"

#include <algorithm>

#include "console/console.h"
#include "screen/layout.h"
#include "state/acquisition_state.h"
#include "state/text_format.h"

namespace spectro {
namespace {

constexpr Colour kPlotBackground = BLUE;
constexpr Colour kBarColour = YELLOW;
constexpr Colour kMarker1Colour = LIGHT_MAGENTA;
constexpr Colour kMarker2Colour = LIGHT_GREEN;
constexpr int kFirstBarChannel = 2;

std::size_t Index(int channel) { return static_cast<std::size_t>(channel); }

void DrawMarkerLine(int channel, Colour colour) {
  const int x = ChannelColumn(channel);
  DrawLine(x, PLOT_BASELINE, x, PLOT_TOP_ROW, colour);
}

// Erases a whole column and puts back the bar of its channel.
void RestoreColumn(int channel) {
  const int x = ChannelColumn(channel);
  DrawLine(x, PLOT_BASELINE, x, PLOT_TOP_ROW, kPlotBackground);
  DrawLine(x, PLOT_BASELINE, x, PLOT_BASELINE - barHeight[Index(channel)], kBarColour);
}

bool MarkerNeedsDrawing(std::int16_t marker, std::int16_t drawn) {
  return marker != drawn || barHeight[Index(marker)] != drawnHeight[Index(marker)];
}

}  // namespace

void RedrawSpectrum() {
  const auto divisor = static_cast<unsigned>(zoom);
  for (int c = kFirstBarChannel; c <= LAST_CHANNEL; ++c) {
    const unsigned height = spectrum[Index(c)].load() / divisor;
    barHeight[Index(c)] = static_cast<std::uint16_t>(std::min(height, unsigned{MAX_BAR_HEIGHT}));
  }
  for (int c = kFirstBarChannel; c <= LAST_CHANNEL; ++c) {
    const std::uint16_t height = barHeight[Index(c)];
    const std::uint16_t drawn = drawnHeight[Index(c)];
    if (height == drawn) continue;
    // A marker line covers its column: the bar there is drawn when the line leaves.
    if (c != marker1 && c != marker2) {
      const int x = ChannelColumn(c);
      DrawLine(x, PLOT_BASELINE, x, PLOT_BASELINE - drawn, kPlotBackground);
      DrawLine(x, PLOT_BASELINE, x, PLOT_BASELINE - height, kBarColour);
    }
    drawnHeight[Index(c)] = height;
  }
  DrawMarkers();
}

void DrawMarkers() {
  const bool marker2Due = MarkerNeedsDrawing(marker2, marker2Drawn);
  if (MarkerNeedsDrawing(marker1, marker1Drawn)) {
    RestoreColumn(marker1Drawn);
    DrawMarkerLine(marker1, kMarker1Colour);
    // Erasing the old column took marker 2's line with it if it stood there too;
    // put it back at once unless marker 2 is about to be drawn anyway.
    if (!marker2Due && marker1Drawn == marker2Drawn && marker1Drawn != marker1) {
      DrawMarkerLine(marker2Drawn, kMarker2Colour);
    }
    marker1Drawn = marker1;
  }
  if (marker2Due) {
    RestoreColumn(marker2Drawn);
    DrawMarkerLine(marker2, kMarker2Colour);
    if (marker2Drawn == marker1Drawn && marker2Drawn != marker2) {
      DrawMarkerLine(marker1Drawn, kMarker1Colour);
    }
    marker2Drawn = marker2;
  }
  ShowReadouts();
}

void ShowReadouts() {
  std::uint32_t sum = 0;
  for (int c = marker1; c <= marker2; ++c)
    sum += spectrum[Index(c)].load();
  ShowText(LabelledNumber("Zoom=", zoom, 4), zoomField);
  ShowText(LabelledNumber("Mark1=", marker1, 5), mark1Field);
  ShowText(LabelledNumber("Mark2=", marker2, 5), mark2Field);
  ShowText(LabelledNumber("Count1=", spectrum[Index(marker1)].load(), 5), count1Field);
  ShowText(LabelledNumber("Count2=", spectrum[Index(marker2)].load(), 5), count2Field);
  ShowText(LabelledNumber("Sum=", sum, 8), sumField);
  ShowText(LabelledNumber("Expos=", spectrum[EXPOSURE_WORD].load(), 6), exposField);
}

}  // namespace spectro
