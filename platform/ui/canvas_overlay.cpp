#include "platform/ui/canvas_overlay.h"

#include "platform/ui/canvas.h"
#include "platform/ui/graphics.h"

#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// A kept pixel: 0 nothing; alpha 255 a figure's colour; else a text colour in
// the low 24 bits (not premultiplied) and its glyph coverage in the alpha byte.
constexpr uint32_t kOpaque = 0xFF000000u;

constexpr uint32_t Coverage(uint32_t pixel) { return pixel >> 24; }

// x / 255 rounded, for x up to 255 * 255, on the four bytes at once: the raster
// engine's arithmetic.
inline uint32_t ByteMul(uint32_t x, uint32_t a) {
  uint64_t t = ((uint64_t{x} | (uint64_t{x} << 24)) & 0x00FF00FF00FF00FFull) * a;
  t = (t + ((t >> 8) & 0x00FF00FF00FF00FFull) + 0x0080008000800080ull) >> 8;
  t &= 0x00FF00FF00FF00FFull;
  return static_cast<uint32_t>(t) | static_cast<uint32_t>(t >> 24);
}

// Text onto a 32-bit pixel d (ARGB): s = colour x coverage, d' = s + d x (255 - coverage).
inline uint32_t Blend32(uint32_t d, uint32_t text) {
  const uint32_t a = Coverage(text);
  if (a == 255) return text;
  return ByteMul(text | kOpaque, a) + ByteMul(d, 255 - a);
}

// Onto 24-bit pictures the engine blends at 16 bits a channel (v * 257) and
// rounds back to 8.
inline uint32_t Div65535(uint64_t x) { return static_cast<uint32_t>((x + (x >> 16) + 0x8000u) >> 16); }
inline uint32_t To8Bits(uint32_t x) {
  x += 0x80u;
  return (x - (x >> 8)) >> 8;
}

// Text onto a 24-bit pixel d (0xRRGGBB).
inline uint32_t Blend24(uint32_t d, uint32_t text) {
  const uint32_t a = Coverage(text);
  if (a == 255) return text & 0xFFFFFFu;
  const uint32_t a16 = a * 257;
  const uint32_t keep = 65535 - Div65535(uint64_t{65535} * a16);
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t s = Div65535(uint64_t{((text >> shift) & 0xFFu) * 257} * a16);
    const uint32_t under = ((d >> shift) & 0xFFu) * 257;
    out |= To8Bits(s + Div65535(uint64_t{under} * keep)) << shift;
  }
  return out;
}

enum TPictureKind : uint8_t { pkNone, pk32, pkBGR24, pkRGB24 };

TPictureKind KindOf(QImage::Format format) {
  switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied: return pk32;
    case QImage::Format_BGR888: return pkBGR24;
    case QImage::Format_RGB888: return pkRGB24;
    default: return pkNone;
  }
}

}  // namespace

class TCanvasOverlay::TLayer final : public TCanvasSurface {
public:
  // One glyph's coverage. Text drawing blends glyph after glyph, and
  // neighbours may share an edge pixel: each is kept apart.
  struct TGlyphMask {
    QRect box;
    std::vector<uint8_t> coverage;
  };
  // A text's glyphs, in drawing order, about the text's origin: rendered once.
  struct TTextMask {
    std::vector<TGlyphMask> glyphs;
  };

  QImage picture;
  // Pixels whose text fell on something kept before: every step in order,
  // the first perhaps a figure's colour. chained marks them.
  std::vector<uint8_t> chained;
  std::unordered_map<int, std::vector<uint32_t>> chains;
  // Made from the above once the drawing is done: per row, the first and one
  // past the last pixel kept; the chains still in force, by pixel.
  struct TChainAt {
    int index;
    uint32_t first, count;
  };
  std::vector<std::pair<int, int>> extents;
  std::vector<TChainAt> chainOrder;
  std::vector<uint32_t> chainSteps;
  bool prepared = false;

  QImage* BeginPaint() override { return picture.isNull() ? nullptr : &picture; }
  void EndPaint() override {}
  const QImage* PixelImage() override { return &picture; }
  void Changed() override { prepared = false; }
  bool DrawText(TCanvas& canvas, int x, int y, const QString& text) override;

  void Clear(int width, int height) {
    if (picture.width() != width || picture.height() != height)
      picture = width > 0 && height > 0 ? QImage(width, height, QImage::Format_ARGB32_Premultiplied) : QImage();
    if (!picture.isNull()) picture.fill(0);
    chained.assign(static_cast<size_t>(std::max(0, width)) * static_cast<size_t>(std::max(0, height)), 0);
    chains.clear();
    prepared = false;
  }

  void Prepare() {
    if (prepared) return;
    extents.assign(static_cast<size_t>(picture.height()), {0, 0});
    for (int y = 0; y < picture.height(); ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(picture.constScanLine(y));
      int first = 0, end = picture.width();
      while (first < end && row[first] == 0) ++first;
      while (end > first && row[end - 1] == 0) --end;
      extents[static_cast<size_t>(y)] = {first, end};
    }
    // A chain whose pixel a figure covered since is over.
    const auto* pixels = reinterpret_cast<const uint32_t*>(picture.constBits());
    chainOrder.clear();
    chainSteps.clear();
    for (const auto& [index, steps] : chains) {
      if (Coverage(pixels[index]) == 255) continue;
      chainOrder.push_back({index, static_cast<uint32_t>(chainSteps.size()), static_cast<uint32_t>(steps.size())});
      chainSteps.insert(chainSteps.end(), steps.begin(), steps.end());
    }
    std::sort(chainOrder.begin(), chainOrder.end(),
              [](const TChainAt& a, const TChainAt& b) { return a.index < b.index; });
    prepared = true;
  }

private:
  const TTextMask& Mask(TCanvas& canvas, const QString& text);
  // The glyph rendered white over nothing in area of glyphs, which is left
  // empty; its box is where it lies in glyphs.
  static TGlyphMask CutGlyph(QImage& glyphs, const QRect& area);
  void Put(int index, uint32_t text);

  // The masks of the font they were rendered with.
  TFont maskFont_;
  // Where turned and stretched text is rendered; empty between two texts.
  QImage glyphs_;
  QHash<QString, TTextMask> masks_;
};

TCanvasOverlay::TLayer::TGlyphMask TCanvasOverlay::TLayer::CutGlyph(QImage& glyphs, const QRect& area) {
  // White over nothing leaves the coverage in every byte.
  TGlyphMask mask;
  int left = area.right() + 1, right = area.left() - 1, top = area.bottom() + 1, bottom = area.top() - 1;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(glyphs.constScanLine(y));
    for (int x = area.left(); x <= area.right(); ++x) {
      if (row[x] == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (left > right) return mask;
  mask.box = QRect(QPoint(left, top), QPoint(right, bottom));
  mask.coverage.reserve(static_cast<size_t>(mask.box.width()) * static_cast<size_t>(mask.box.height()));
  for (int y = top; y <= bottom; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(glyphs.scanLine(y));
    for (int x = left; x <= right; ++x) {
      mask.coverage.push_back(static_cast<uint8_t>(Coverage(row[x])));
      row[x] = 0;
    }
  }
  return mask;
}

const TCanvasOverlay::TLayer::TTextMask& TCanvasOverlay::TLayer::Mask(TCanvas& canvas, const QString& text) {
  if (!canvas.Font()->DrawsLike(maskFont_)) {
    masks_.clear();
    maskFont_.Assign(*canvas.Font());
  }
  const auto known = masks_.constFind(text);
  if (known != masks_.cend()) return *known;
  if (masks_.size() >= 4096) masks_.clear();

  const QRect box = canvas.TextBounds(text);
  QImage glyphs(box.size(), QImage::Format_ARGB32_Premultiplied);
  glyphs.fill(0);
  TTextMask mask;
  for (const QGlyphRun& glyph : canvas.TextGlyphs(text)) {
    {
      QPainter painter(&glyphs);
      canvas.PaintGlyph(painter, -box.left(), -box.top(), glyph, QColor(255, 255, 255));
    }
    TGlyphMask cut = CutGlyph(glyphs, glyphs.rect());
    if (cut.coverage.empty()) continue;
    cut.box.translate(box.topLeft());
    mask.glyphs.push_back(std::move(cut));
  }
  return *masks_.insert(text, std::move(mask));
}

void TCanvasOverlay::TLayer::Put(int index, uint32_t text) {
  auto* pixels = reinterpret_cast<uint32_t*>(picture.bits());
  uint32_t& kept = pixels[index];
  uint8_t& isChained = chained[static_cast<size_t>(index)];
  if (Coverage(text) == 255) {
    kept = text;
    isChained = 0;
    return;
  }
  if (kept != 0) {
    // A figure drawn over a chain leaves it opaque: the chain starts again.
    if (isChained && Coverage(kept) != 255)
      chains[index].push_back(text);
    else
      chains[index] = {kept, text};
    isChained = 1;
  }
  kept = text;
}

bool TCanvasOverlay::TLayer::DrawText(TCanvas& canvas, int x, int y, const QString& text) {
  const QColor color = ColorToQColor(canvas.Font()->Color());
  if (color.alpha() != 255 || picture.isNull()) return false;
  if (canvas.Brush()->Style() == bsSolid) {
    // The brush's box is a figure; the glyphs go over it.
    if (QPainter* painter = canvas.Painter()) canvas.PaintText(*painter, x, y, text, true, QColor(Qt::transparent));
  }
  const uint32_t rgb = color.rgb() & 0xFFFFFFu;
  const auto put = [&](const TGlyphMask& glyph, const QRect& box) {
    const QRect inside = box & picture.rect();
    const int width = picture.width();
    for (int py = inside.top(); py <= inside.bottom(); ++py) {
      const uint8_t* row = glyph.coverage.data() + (py - box.top()) * box.width() - box.left();
      for (int px = inside.left(); px <= inside.right(); ++px)
        if (const uint32_t a = row[px]) Put(py * width + px, (a << 24) | rgb);
    }
  };
  if (!canvas.TextTransformed()) {
    for (const TGlyphMask& glyph : Mask(canvas, text).glyphs) put(glyph, glyph.box.translated(x, y));
    return true;
  }
  // Turned or stretched glyphs may come out a little different elsewhere:
  // they are rendered where they go, in a picture as large as the overlay
  // that is left empty again.
  const QRect area = canvas.TextBounds(text).translated(x, y) & picture.rect();
  if (area.isEmpty()) return true;
  if (glyphs_.size() != picture.size()) {
    glyphs_ = QImage(picture.size(), QImage::Format_ARGB32_Premultiplied);
    glyphs_.fill(0);
  }
  for (const QGlyphRun& glyph : canvas.TextGlyphs(text)) {
    {
      QPainter painter(&glyphs_);
      painter.setClipRect(area);
      canvas.PaintGlyph(painter, x, y, glyph, QColor(255, 255, 255));
    }
    const TGlyphMask cut = CutGlyph(glyphs_, area);
    if (!cut.coverage.empty()) put(cut, cut.box);
  }
  return true;
}

TCanvasOverlay::TCanvasOverlay() : layer_(std::make_unique<TLayer>()), canvas_(std::make_unique<TCanvas>(*layer_)) {}

TCanvasOverlay::~TCanvasOverlay() { canvas_->Flush(); }

bool TCanvasOverlay::PictureSize(TCanvas& canvas, int& width, int& height) {
  if (canvas.surface_.DevicePainter()) return false;
  canvas.Flush();
  const QImage* picture = canvas.surface_.PixelImage();
  if (!picture || picture->isNull()) return false;
  width = picture->width();
  height = picture->height();
  return true;
}

void TCanvasOverlay::Clear(int width, int height) {
  canvas_->Flush();
  layer_->Clear(width, height);
}

int TCanvasOverlay::Width() const { return layer_->picture.width(); }
int TCanvasOverlay::Height() const { return layer_->picture.height(); }

TCanvas* TCanvasOverlay::Canvas() { return canvas_.get(); }

bool TCanvasOverlay::LayOn(TCanvas& canvas) {
  TCanvasSurface& surface = canvas.surface_;
  if (surface.DevicePainter()) return false;
  canvas_->Flush();
  canvas.Flush();
  QImage* picture = surface.BeginPaint();
  if (!picture) return false;
  const TPictureKind kind = KindOf(picture->format());
  if (picture->isNull() || kind == pkNone) {
    surface.EndPaint();
    return false;
  }
  TLayer& layer = *layer_;
  layer.Prepare();
  const int width = layer.picture.width();
  const int rows = std::min(layer.picture.height(), picture->height());
  // Pixels are visited in order, and so are the chains.
  auto chain = layer.chainOrder.cbegin();
  const auto chains = layer.chainOrder.cend();
  const auto blend = [&](uint32_t under, int index, uint32_t kept, auto&& step) {
    if (Coverage(kept) == 255) return kept;
    if (!layer.chained[static_cast<size_t>(index)]) return step(under, kept);
    while (chain != chains && chain->index < index) ++chain;
    if (chain == chains || chain->index != index) return step(under, kept);
    const uint32_t* steps = layer.chainSteps.data() + chain->first;
    for (uint32_t i = 0; i < chain->count; ++i) under = Coverage(steps[i]) == 255 ? steps[i] : step(under, steps[i]);
    return under;
  };
  for (int y = 0; y < rows; ++y) {
    const auto [first, end0] = layer.extents[static_cast<size_t>(y)];
    const int end = std::min(end0, picture->width());
    if (first >= end) continue;
    const auto* kept = reinterpret_cast<const uint32_t*>(layer.picture.constScanLine(y));
    uchar* line = picture->scanLine(y);
    if (kind == pk32) {
      auto* under = reinterpret_cast<uint32_t*>(line);
      for (int x = first; x < end; ++x)
        if (kept[x] != 0) under[x] = blend(under[x], y * width + x, kept[x], Blend32);
    } else {
      // Byte order in memory: B, G, R for BGR888, R, G, B for RGB888.
      const int r = kind == pkBGR24 ? 2 : 0, b = 2 - r;
      for (int x = first; x < end; ++x) {
        if (kept[x] == 0) continue;
        uchar* p = line + 3 * x;
        const uint32_t under = (uint32_t{p[r]} << 16) | (uint32_t{p[1]} << 8) | p[b];
        const uint32_t out = blend(under, y * width + x, kept[x], Blend24);
        p[r] = static_cast<uchar>(out >> 16);
        p[1] = static_cast<uchar>(out >> 8);
        p[b] = static_cast<uchar>(out);
      }
    }
  }
  surface.EndPaint();
  canvas.Changed();
  return true;
}
