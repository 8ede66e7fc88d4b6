#include "screen/panel.h"
#include "state/instrumentation.h"

#include <gtest/gtest.h>

#include "console/framebuffer.h"
#include "support/program_harness.h"
#include "support/state_fixture.h"

namespace spectro::test {
namespace {

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadProgram();
    solidPattern = SOLID_FILL;
    CreatePanel(100, 100, 32, 5, RED, LIGHT_GREY, YELLOW, "F1 MARK1", panel);
  }
  // Inner box corner and frame corner.
  std::uint8_t BoxPixel() const { return PixelAt(100 - 32, 100 - 5); }
  std::uint8_t FramePixel() const { return PixelAt(100 - 32 - 4, 100 - 5 - 2); }
  bool TextDrawnIn(Colour colour) const {
    for (int y = 96; y <= 104; ++y) {
      for (int x = 68; x <= 132; ++x) {
        if (PixelAt(x, y) == colour) return true;
      }
    }
    return false;
  }

  Panel panel;
};

TEST_F(PanelTest, CreateDrawsFrameBoxAndCaption) {
  EXPECT_EQ(FramePixel(), BROWN);
  EXPECT_EQ(PixelAt(100 + 32 + 4, 100 + 5 + 2), BROWN);
  EXPECT_EQ(PixelAt(100 + 32 + 5, 100), BLACK) << "frame stops 4 pixels right of the box";
  EXPECT_EQ(BoxPixel(), LIGHT_GREY);
  EXPECT_EQ(PixelAt(132, 105), LIGHT_GREY);
  EXPECT_TRUE(TextDrawnIn(RED));
  EXPECT_EQ(panel.caption, ShortString("F1 MARK1"));
  EXPECT_FALSE(panel.pressed);
}

TEST_F(PanelTest, EmptyCaptionShowsOnlyTheFrame) {
  Panel empty;
  CreatePanel(300, 100, 20, 5, WHITE, DARK_GREY, YELLOW, "", empty);
  EXPECT_EQ(PixelAt(300, 100), BROWN);
  EXPECT_EQ(PixelAt(280, 95), BROWN);
}

struct ShowTextCase {
  const char* name;
  const char* text;
  bool draws;
};

class ShowTextTest : public PanelTest, public ::testing::WithParamInterface<ShowTextCase> {};

TEST_P(ShowTextTest, DrawsOnlyWhenTheTextDiffersExactly) {
  const auto before = drawCounts.Total();
  ShowText(GetParam().text, panel);
  EXPECT_EQ(drawCounts.Total() > before, GetParam().draws);
  EXPECT_EQ(panel.caption, ShortString(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Captions, ShowTextTest,
                         ::testing::Values(ShowTextCase{"Same", "F1 MARK1", false},
                                           ShowTextCase{"OtherCase", "F1 Mark1", true},
                                           ShowTextCase{"TrailingSpace", "F1 MARK1 ", true},
                                           ShowTextCase{"Other", "Zoom=   1", true}),
                         CaseName());

TEST_F(PanelTest, ShowErrorAlwaysDrawsAndBeepsAndKeepsTheFillColour) {
  ShowError("Data overflow", panel);
  EXPECT_EQ(BoxPixel(), RED);
  EXPECT_TRUE(TextDrawnIn(WHITE));
  const auto afterFirst = drawCounts.Total();
  ShowError("Data overflow", panel);
  EXPECT_GT(drawCounts.Total(), afterFirst);
  EXPECT_EQ(CountBeeps(), 2);
  EXPECT_EQ(panel.caption, ShortString("  "));
  EXPECT_EQ(panel.fillColor, LIGHT_GREY);

  const auto afterErrors = drawCounts.Total();
  ShowText("  ", panel);
  EXPECT_EQ(drawCounts.Total(), afterErrors) << "two spaces equal the stored caption";
  ShowText("Measurement terminated", panel);
  EXPECT_EQ(BoxPixel(), LIGHT_GREY) << "the panel's own colour again";
}

TEST_F(PanelTest, PressAndReleaseDrawOnlyOnAChange) {
  PressPanel(panel);
  EXPECT_TRUE(panel.pressed);
  EXPECT_EQ(BoxPixel(), YELLOW);
  EXPECT_TRUE(TextDrawnIn(RED)) << "the caption is drawn again";
  auto drawn = drawCounts.Total();
  PressPanel(panel);
  EXPECT_EQ(drawCounts.Total(), drawn);

  ReleasePanel(panel);
  EXPECT_FALSE(panel.pressed);
  EXPECT_EQ(BoxPixel(), LIGHT_GREY);
  drawn = drawCounts.Total();
  ReleasePanel(panel);
  EXPECT_EQ(drawCounts.Total(), drawn);
  EXPECT_EQ(panel.caption, ShortString("F1 MARK1")) << "neither touches the caption";
}

TEST_F(PanelTest, ReleaseAlwaysLeavesLightGrey) {
  Panel field;
  CreatePanel(300, 200, 50, 5, WHITE, DARK_GREY, YELLOW, " ", field);
  EXPECT_EQ(PixelAt(300, 200), DARK_GREY);
  PressPanel(field);
  ReleasePanel(field);
  EXPECT_EQ(PixelAt(300, 200), LIGHT_GREY);
  EXPECT_EQ(field.fillColor, LIGHT_GREY);
}

}  // namespace
}  // namespace spectro::test
