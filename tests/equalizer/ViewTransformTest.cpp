// The image view's transform: fit, 1:1, zoom about a point, pan, and the rules that keep the
// picture in the view.
#include <gtest/gtest.h>

#include "ViewTransform.h"

namespace {

ViewTransform Make(int pw, int ph, int vw, int vh) {
  ViewTransform t;
  t.SetView(vw, vh);
  t.SetPicture(pw, ph);
  return t;
}

struct FitCase {
  int pw, ph, vw, vh;
  double scale, ox, oy;  // expected
};

TEST(ViewTransform, FitShowsTheWholePictureCentred) {
  const FitCase cases[] = {
      // 12 MP into 1600 x 1000: height decides, centred across.
      {4000, 3000, 1600, 1000, 1.0 / 3.0, (4000 - 4800) / 2.0, 0.0},
      // Wider than tall: width decides.
      {6000, 2000, 1600, 1000, 1600.0 / 6000.0, 0.0, (2000 - 1000 / (1600.0 / 6000.0)) / 2.0},
      // Smaller than the view: enlarged to fit.
      {400, 200, 1600, 1000, 4.0, 0.0, (200 - 250) / 2.0},
      // Tiny: enlarged no further than kMaxScale, centred both ways.
      {4, 5, 640, 480, ViewTransform::kMaxScale, (4 - 20) / 2.0, (5 - 15) / 2.0},
  };
  for (const FitCase& c : cases) {
    const ViewTransform t = Make(c.pw, c.ph, c.vw, c.vh);
    EXPECT_TRUE(t.Fitted());
    EXPECT_DOUBLE_EQ(t.Scale(), c.scale) << c.pw << " x " << c.ph;
    EXPECT_NEAR(t.OriginX(), c.ox, 1e-9) << c.pw << " x " << c.ph;
    EXPECT_NEAR(t.OriginY(), c.oy, 1e-9) << c.pw << " x " << c.ph;
    // Both picture corners inside the view.
    EXPECT_GE(t.ToViewX(0), -1e-9);
    EXPECT_LE(t.ToViewX(c.pw), c.vw + 1e-9);
    EXPECT_GE(t.ToViewY(0), -1e-9);
    EXPECT_LE(t.ToViewY(c.ph), c.vh + 1e-9);
  }
}

TEST(ViewTransform, ZoomKeepsThePointUnderThePointer) {
  ViewTransform t = Make(4000, 3000, 1600, 1000);
  const double vx = 1200.5, vy = 300.5;
  const double px = t.ToPictureX(vx), py = t.ToPictureY(vy);
  t.ZoomAbout(vx, vy, 2.0);
  EXPECT_FALSE(t.Fitted());
  EXPECT_DOUBLE_EQ(t.Scale(), 2.0 / 3.0);
  EXPECT_NEAR(t.ToPictureX(vx), px, 1e-9);
  EXPECT_NEAR(t.ToPictureY(vy), py, 1e-9);
  t.ZoomAbout(vx, vy, 3.0);  // to 2:1
  EXPECT_DOUBLE_EQ(t.Scale(), 2.0);
  EXPECT_NEAR(t.ToPictureX(vx), px, 1e-9);
  EXPECT_NEAR(t.ToPictureY(vy), py, 1e-9);
}

TEST(ViewTransform, ZoomStaysBetweenTheFitAndTheLargestScale) {
  ViewTransform t = Make(4000, 3000, 1600, 1000);
  t.ZoomAbout(800, 500, 0.01);
  EXPECT_DOUBLE_EQ(t.Scale(), 1.0 / 3.0);
  t.ZoomAbout(800, 500, 1e6);
  EXPECT_DOUBLE_EQ(t.Scale(), ViewTransform::kMaxScale);
  // A picture smaller than the view can be shown at 1:1 but no smaller.
  ViewTransform s = Make(400, 200, 1600, 1000);
  s.ZoomAbout(800, 500, 0.01);
  EXPECT_DOUBLE_EQ(s.Scale(), 1.0);
}

TEST(ViewTransform, OneToOneKeepsTheCentreOnWholePixels) {
  ViewTransform t = Make(4000, 3000, 1600, 1000);
  t.ZoomAbout(100, 100, 1.7);
  const double cx = t.ToPictureX(800), cy = t.ToPictureY(500);
  t.OneToOne();
  EXPECT_DOUBLE_EQ(t.Scale(), 1.0);
  EXPECT_NEAR(t.ToPictureX(800), cx, 0.5);
  EXPECT_NEAR(t.ToPictureY(500), cy, 0.5);
  EXPECT_EQ(t.OriginX(), static_cast<int>(t.OriginX()));
  EXPECT_EQ(t.OriginY(), static_cast<int>(t.OriginY()));
}

TEST(ViewTransform, PanMovesThePictureAndStopsAtItsEdges) {
  ViewTransform t = Make(4000, 3000, 1600, 1000);
  t.OneToOne();
  const double ox = t.OriginX(), oy = t.OriginY();
  t.PanBy(100, -40);  // picture moves right and down: the view shows what lies left and above
  EXPECT_DOUBLE_EQ(t.OriginX(), ox - 100);
  EXPECT_DOUBLE_EQ(t.OriginY(), oy + 40);
  t.PanBy(1e6, 1e6);  // as far as the lower-left corner
  EXPECT_DOUBLE_EQ(t.OriginX(), 0.0);
  EXPECT_DOUBLE_EQ(t.OriginY(), 0.0);
  t.PanBy(-1e6, -1e6);  // as far as the upper-right corner
  EXPECT_DOUBLE_EQ(t.OriginX(), 4000 - 1600);
  EXPECT_DOUBLE_EQ(t.OriginY(), 3000 - 1000);
  // Fitted, the picture cannot be moved out of its centred place.
  ViewTransform f = Make(4000, 3000, 1600, 1000);
  const double fx = f.OriginX();
  f.PanBy(300, 0);
  EXPECT_DOUBLE_EQ(f.OriginX(), fx);
}

TEST(ViewTransform, TakingOverTheViewOfAReducedCopyShowsTheSameRegion) {
  // The preview of a 1500 x 1000 photo is its copy at 1200 x 800.
  struct Case {
    double zoom, dx, dy;  // on the copy's view, about its centre
  };
  const Case cases[] = {{3.0, 40, -25}, {6.0, -5000, 5000}, {1.0 / 0.9, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << ", pan " << c.dx << ", " << c.dy);
    ViewTransform copy = Make(1200, 800, 700, 500);
    copy.ZoomAbout(350, 250, c.zoom);
    copy.PanBy(c.dx, c.dy);
    ViewTransform photo = Make(1500, 1000, 10, 10);
    photo.TakeOver(copy);
    EXPECT_FALSE(photo.Fitted());
    EXPECT_EQ(photo.ViewWidth(), 700);
    EXPECT_EQ(photo.ViewHeight(), 500);
    // One copy pixel is 1.25 photo pixels: the same point under every view pixel.
    EXPECT_DOUBLE_EQ(photo.Scale(), copy.Scale() / 1.25);
    for (const double v : {0.0, 350.0, 500.0}) {
      EXPECT_NEAR(photo.ToPictureX(v), copy.ToPictureX(v) * 1.25, 1e-9);
      EXPECT_NEAR(photo.ToPictureY(v), copy.ToPictureY(v) * 1.25, 1e-9);
    }
  }
  // A fitted view stays fitted, on the photo.
  ViewTransform photo = Make(1500, 1000, 10, 10);
  photo.TakeOver(Make(1200, 800, 700, 500));
  EXPECT_TRUE(photo.Fitted());
  EXPECT_DOUBLE_EQ(photo.Scale(), 700.0 / 1500);
}

TEST(ViewTransform, AResizeRefitsUntilTheUserZooms) {
  ViewTransform t = Make(4000, 3000, 1600, 1000);
  t.SetView(800, 600);
  EXPECT_TRUE(t.Fitted());
  EXPECT_DOUBLE_EQ(t.Scale(), 0.2);
  t.OneToOne();
  const double cx = t.ToPictureX(400), cy = t.ToPictureY(300);
  t.SetView(1000, 700);
  EXPECT_DOUBLE_EQ(t.Scale(), 1.0);
  EXPECT_NEAR(t.ToPictureX(500), cx, 1.0);
  EXPECT_NEAR(t.ToPictureY(350), cy, 1.0);
}

}  // namespace
