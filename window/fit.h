// How the window shapes the picture: the shape QEL_ASPECT asks for, the window's size at the
// largest whole scale that a desktop area holds, and where the picture goes in a window of any
// size. Plain arithmetic, without SDL, so that the tests check it for any desktop.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdlib>

// The shape every screen is shown in, across to down; 0:0 for square pixels (the screen's own
// shape, as the dumps have it).
struct PcAspect {
  int across = 0, down = 0;
};

struct PcSize {
  int w = 0, h = 0;
};

struct PcRectF {
  double x = 0, y = 0, w = 0, h = 0;
};

// "W:H" of two whole numbers from 1 to 100 (4:3, 16:10, ...); unset or empty is square pixels.
// False (and square pixels) for anything else.
inline bool ParseAspect(const char* text, PcAspect* a) {
  *a = {};
  if (!text || !*text) return true;
  char* end = nullptr;
  const long across = std::strtol(text, &end, 10);
  if (end == text || *end != ':' || across < 1 || across > 100) return false;
  const char* rest = end + 1;
  if (*rest < '0' || *rest > '9') return false;
  const long down = std::strtol(rest, &end, 10);
  if (*end || down < 1 || down > 100) return false;
  *a = {int(across), int(down)};
  return true;
}

// The height that a screen width x height is shown with: its own, or its width in the shape asked for.
inline double ShownHeight(int width, int height, PcAspect a) {
  return a.across > 0 ? double(width) * a.down / a.across : double(height);
}

// The picture scaled into w x h with its shape kept, centred: bars left and right or above and below.
inline PcRectF FitPicture(int width, int height, PcAspect a, int w, int h) {
  const double sw = width, sh = ShownHeight(width, height, a);
  if (sw <= 0 || sh <= 0 || w <= 0 || h <= 0) return {};
  const double f = std::min(w / sw, h / sh);
  const double pw = sw * f, ph = sh * f;
  return {(w - pw) / 2, (h - ph) / 2, pw, ph};
}

// The window for the picture in an area of w x h: the largest whole scale that fits, or, where
// even 1 does not, as large as fits with the shape kept. An area unknown (0) gives a scale of 1.
inline PcSize FitSize(int width, int height, PcAspect a, int w, int h) {
  const double sw = width, sh = ShownHeight(width, height, a);
  if (w <= 0 || h <= 0) return {std::max(1, int(std::lround(sw))), std::max(1, int(std::lround(sh)))};
  const double f = std::min(w / sw, h / sh);
  const double scale = f >= 1 ? std::floor(f) : f;
  return {std::clamp(int(std::lround(sw * scale)), 1, std::max(w, 1)), std::clamp(int(std::lround(sh * scale)), 1, std::max(h, 1))};
}
