/*
 * Draws text from a picture of glyphs laid out in a grid. Ranges turn a character into a tile
 * index, the cell table turns the index into a place in the picture, and the picture is cut into
 * textures from which RenderString draws one quad per glyph. Changes only mark cells and textures
 * as stale and tell the registered users; PrepareChars and CheckTexture rebuild them when they are
 * next needed. Textures must be checked before a batch of quads is opened, because they cannot be
 * uploaded inside one.
 */
#include "scene3d/bitmap_font.h"

#include "engine3d/class_registry.h"
#include "engine3d/color.h"
#include "engine3d/gl_context.h"
#include "engine3d/gl_image.h"
#include "engine3d/gl_utils.h"
#include "engine3d/state_cache.h"
#include "platform/rtl/assertions.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/picture.h"
#include "scene3d/base_scene_object.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Cell values are kept in 16 bits: -5 becomes 0 and 70000 becomes 65535 instead of wrapping round.
uint16_t ClampToWord(int64_t value) {
  return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<uint16_t>::max()));
}

// Relies on the order of TGLMinFilter: the two filters without mipmaps come first, as in the table
// below.
bool IsMipmapMinFilter(TGLMinFilter filter) { return filter >= miNearestMipmapNearest; }

GLint MinFilterEnum(TGLMinFilter filter) {
  // Indexed by the enum value, so the entries must stay in the order of TGLMinFilter.
  static constexpr GLenum filters[] = {GL_NEAREST, GL_LINEAR, GL_NEAREST_MIPMAP_NEAREST,
                                       GL_LINEAR_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR};
  return static_cast<GLint>(filters[filter]);
}

// The colour of one pixel of a graphic, drawn alone into a 1 x 1 bitmap.
TColor GraphicPixel(TGraphic& graphic, int x, int y) {
  TBitmap pixel;
  pixel.SetPixelFormat(pf32bit);
  pixel.SetSize(1, 1);
  // The shift by -x, -y brings the wanted pixel to 0, 0, the only one the bitmap holds. This works
  // for any graphic that can draw itself, whatever its pixel format.
  pixel.Canvas()->Draw(-x, -y, graphic);
  return pixel.Canvas()->Pixels(0, 0);
}

}  // namespace

// ---- TBitmapFontRange ----------------------------------------------------------------

TBitmapFontRange::TBitmapFontRange(TCollection* Collection) : TCollectionItem(Collection) {}

const TCollectionItemClass& TBitmapFontRange::StaticClass() {
  static const TCollectionItemClass info("TBitmapFontRange", &TCollectionItem::StaticClass(),
                                         &TCollectionItemClass::Construct<TBitmapFontRange>);
  return info;
}

// Has to follow every change of the three stored values. Start 65, stop 90 and first glyph 10 give
// 26 characters and the last glyph 35.
void TBitmapFontRange::UpdateDerived() {
  FCharCount = static_cast<int32_t>(FStopASCII) - static_cast<int32_t>(FStartASCII) + 1;
  FStopGlyphIdx = FStartGlyphIdx + FCharCount - 1;
}

void TBitmapFontRange::SetStartASCII(const QString& Value) {
  // Only the first UTF-16 unit counts; an empty string leaves the range as it was.
  if (!Value.isEmpty()) SetStartASCII(static_cast<char16_t>(Value.at(0).unicode()));
}

void TBitmapFontRange::SetStopASCII(const QString& Value) {
  if (!Value.isEmpty()) SetStopASCII(static_cast<char16_t>(Value.at(0).unicode()));
}

void TBitmapFontRange::SetStartASCII(char16_t Value) {
  if (Value == FStartASCII) return;
  FStartASCII = Value;
  // The other end is dragged along, so a range holds at least one character: moving the start of
  // 65 .. 90 to 97 gives 97 .. 97. SetStopASCII does the same downwards.
  if (FStartASCII > FStopASCII) FStopASCII = FStartASCII;
  UpdateDerived();
  Changed(false);
}

void TBitmapFontRange::SetStopASCII(char16_t Value) {
  if (Value == FStopASCII) return;
  FStopASCII = Value;
  if (FStopASCII < FStartASCII) FStartASCII = FStopASCII;
  UpdateDerived();
  Changed(false);
}

void TBitmapFontRange::SetStartGlyphIdx(int32_t Value) {
  // Negative indices are kept out because CharacterToTileIndex uses -1 for "not found".
  Value = std::max(Value, 0);
  if (Value == FStartGlyphIdx) return;
  FStartGlyphIdx = Value;
  UpdateDerived();
  Changed(false);
}

QString TBitmapFontRange::DisplayName() const {
  return QString::asprintf("ASCII [#%d, #%d] -> Glyphs [%d, %d]", static_cast<int>(FStartASCII),
                           static_cast<int>(FStopASCII), FStartGlyphIdx, FStopGlyphIdx);
}

void TBitmapFontRange::Assign(TPersistent* Source) {
  auto* range = dynamic_cast<TBitmapFontRange*>(Source);
  if (!range) {
    TCollectionItem::Assign(Source);
    return;
  }
  // The fields are copied directly, not through the setters: the setters would move the opposite
  // end on the way and send a notice for each value.
  FStartASCII = range->FStartASCII;
  FStopASCII = range->FStopASCII;
  FStartGlyphIdx = range->FStartGlyphIdx;
  UpdateDerived();
  Changed(false);
}

// ---- TBitmapFontRanges ---------------------------------------------------------------

TBitmapFontRanges::TBitmapFontRanges(TObject* AOwner) : TOwnedCollection(AOwner, TBitmapFontRange::StaticClass()) {}

const TClassInfo& TBitmapFontRanges::StaticClass() {
  static const TClassInfo info("TBitmapFontRanges", &TOwnedCollection::StaticClass());
  return info;
}

TBitmapFontRange* TBitmapFontRanges::Add() { return static_cast<TBitmapFontRange*>(TCollection::Add()); }

// The stop is set last and therefore wins: a start of 122 with a stop of 97 ends as the single
// character 97.
TBitmapFontRange* TBitmapFontRanges::Add(char16_t StartASCII, char16_t StopASCII) {
  TBitmapFontRange* range = Add();
  range->SetStartASCII(StartASCII);
  range->SetStopASCII(StopASCII);
  return range;
}

TBitmapFontRange* TBitmapFontRanges::Add(char StartASCII, char StopASCII) {
  // The step through unsigned char matters where char is signed: byte 0xE9 would otherwise be
  // extended to 0xFFE9 instead of 0x00E9.
  return Add(static_cast<char16_t>(static_cast<unsigned char>(StartASCII)),
             static_cast<char16_t>(static_cast<unsigned char>(StopASCII)));
}

TBitmapFontRange* TBitmapFontRanges::FindItemID(int ID) const {
  return static_cast<TBitmapFontRange*>(TCollection::FindItemID(ID));
}

// Where ranges overlap, the first one in the list decides. With 65 .. 90 starting at glyph 10,
// character 67 gives 67 - 65 + 10 = 12.
int32_t TBitmapFontRanges::CharacterToTileIndex(char16_t c) const {
  for (int i = 0; i < Count(); ++i) {
    const TBitmapFontRange* range = Items(i);
    if (range->FStartASCII <= c && c <= range->FStopASCII)
      return static_cast<int32_t>(c) - static_cast<int32_t>(range->FStartASCII) + range->FStartGlyphIdx;
  }
  return -1;
}

// The reverse way: glyph 12 of that range gives 67 again. 0 means that no range covers the index.
char16_t TBitmapFontRanges::TileIndexToChar(int32_t i) const {
  for (int k = 0; k < Count(); ++k) {
    const TBitmapFontRange* range = Items(k);
    if (range->FStartGlyphIdx <= i && i <= range->FStopGlyphIdx)
      return static_cast<char16_t>(range->FStartASCII + (i - range->FStartGlyphIdx));
  }
  return 0;
}

void TBitmapFontRanges::Update(TCollectionItem* Item) {
  TOwnedCollection::Update(Item);
  // A range being added announces itself from the collection item's
  // constructor, before its own members exist: only finished ranges count.
  FCharCount = 0;
  for (int i = 0; i < Count(); ++i)
    if (const auto* range = dynamic_cast<const TBitmapFontRange*>(TCollection::Items(i))) FCharCount += range->FCharCount;
  // A scene object that owns the ranges is rebuilt and a font passes the change on; with any other
  // owner only the count is renewed.
  if (auto* sceneObject = dynamic_cast<TGLBaseSceneObject*>(GetOwner()))
    sceneObject->StructureChanged();
  else if (auto* font = dynamic_cast<TGLCustomBitmapFont*>(GetOwner()))
    font->NotifyChange(this);
}

// ---- TGLCustomBitmapFont -----------------------------------------------------------

TGLCustomBitmapFont::TGLCustomBitmapFont(TComponent* AOwner)
    : TGLUpdateAbleComponent(AOwner),
      FRanges(std::make_unique<TBitmapFontRanges>(this)),
      FGlyphs(std::make_unique<TPicture>()) {
  // Every change of the picture arrives here, also one made on the picture itself, so SetGlyphs
  // sends no notice of its own. The callback holds this, and the destructor has to detach it.
  FGlyphs->OnChange = [this](TObject*) { GlyphsPictureChanged(); };
}

TGLCustomBitmapFont::~TGLCustomBitmapFont() {
  FGlyphs->OnChange = nullptr;
  // The notices must reach the users while the font is whole: they unregister
  // on them. Users that did not ask to be told are told all the same.
  Destroying();
  // Each pass shortens the list, so the loop ends: either the user unregisters itself during the
  // notice, or its entry is dropped afterwards. The comparison keeps a different user from being
  // dropped in its place.
  while (!FUsers.empty()) {
    TGLBaseSceneObject* user = FUsers.back();
    user->Notification(this, opRemove);
    if (!FUsers.empty() && FUsers.back() == user) FUsers.pop_back();
  }
  ReleaseGlyphTextures();
}

const TGLBitmapFontClass& TGLCustomBitmapFont::StaticClass() {
  static const TGLBitmapFontClass info("TGLCustomBitmapFont", nullptr, nullptr);
  return info;
}

// A second registration is refused because UnRegisterUser removes one entry only; the other would
// outlive the user as a dangling pointer.
void TGLCustomBitmapFont::RegisterUser(TGLBaseSceneObject* anObject) {
  if (std::find(FUsers.begin(), FUsers.end(), anObject) != FUsers.end())
    RaiseAssertion("Assertion failure", "bitmap_font", __LINE__);
  FUsers.push_back(anObject);
}

void TGLCustomBitmapFont::UnRegisterUser(TGLBaseSceneObject* anObject) {
  auto it = std::find(FUsers.begin(), FUsers.end(), anObject);
  if (it != FUsers.end()) FUsers.erase(it);
}

// The marks are set before anyone is told, so a user that measures text in its NotifyChange
// already gets new cells.
void TGLCustomBitmapFont::NotifyFontUsers() {
  FCharsLoaded = false;
  FTextureModified = true;
  // A user may unregister while it is told.
  for (size_t i = FUsers.size(); i-- > 0;) {
    // Several users may have left during one call, which can put the index beyond the end of the
    // list.
    if (i >= FUsers.size()) continue;
    FUsers[i]->NotifyChange(this);
  }
}

// ---- Property setters ----

void TGLCustomBitmapFont::SetRanges(TBitmapFontRanges* Value) {
  FRanges->Assign(Value);
  NotifyFontUsers();
}

void TGLCustomBitmapFont::SetGlyphs(TPicture* Value) {
  // The notice to the users comes from the picture's OnChange.
  if (Value) FGlyphs->Assign(*Value);
  else FGlyphs->SetGraphic(nullptr);
}

void TGLCustomBitmapFont::SetCharWidth(int32_t Value) {
  if (Value == FCharWidth) return;
  // A width of at least 1, together with intervals that are never negative, keeps the divisor in
  // GlyphsPerRow above zero.
  FCharWidth = Value < 2 ? 1 : Value;
  NotifyFontUsers();
}

void TGLCustomBitmapFont::SetCharHeight(int32_t Value) {
  if (Value == FCharHeight) return;
  FCharHeight = Value < 2 ? 1 : Value;
  NotifyFontUsers();
}

void TGLCustomBitmapFont::SetGlyphsIntervalX(int32_t Value) {
  FGlyphsIntervalX = std::max(Value, 0);
  NotifyFontUsers();
}

void TGLCustomBitmapFont::SetGlyphsIntervalY(int32_t Value) {
  FGlyphsIntervalY = std::max(Value, 0);
  NotifyFontUsers();
}

void TGLCustomBitmapFont::SetHSpace(int32_t Value) {
  if (Value == FHSpace) return;
  // Not clamped: a negative value moves the characters closer together.
  FHSpace = Value;
  NotifyFontUsers();
}

void TGLCustomBitmapFont::SetVSpace(int32_t Value) {
  if (Value == FVSpace) return;
  FVSpace = Value;
  NotifyFontUsers();
}

void TGLCustomBitmapFont::SetMagFilter(TGLMagFilter Value) {
  if (Value == FMagFilter) return;
  FMagFilter = Value;
  FTextureModified = true;
  NotifyFontUsers();
}

void TGLCustomBitmapFont::SetMinFilter(TGLMinFilter Value) {
  if (Value == FMinFilter) return;
  FMinFilter = Value;
  FTextureModified = true;
  NotifyFontUsers();
}

void TGLCustomBitmapFont::SetGlyphsAlpha(TGLTextureImageAlpha Value) {
  if (Value == FGlyphsAlpha) return;
  FGlyphsAlpha = Value;
  NotifyFontUsers();
}

void TGLCustomBitmapFont::GlyphsPictureChanged() {
  NotifyFontUsers();
  if (FGlyphs->Graphic() && !FGlyphs->Graphic()->Empty()) {
    // Only a size that is still 0 is derived, so one chosen earlier stays when the picture is
    // replaced. A picture 200 wide gives a texture width of 256; a picture larger than the kept
    // size is spread over several textures.
    if (FTextureWidth == 0) FTextureWidth = static_cast<int32_t>(NextPowerOfTwo(FGlyphs->Width()));
    if (FTextureHeight == 0) FTextureHeight = static_cast<int32_t>(NextPowerOfTwo(FGlyphs->Height()));
  }
}

// ---- Measures and cells ----

int32_t TGLCustomBitmapFont::GlyphsPerRow() const {
  if (!FGlyphs->Graphic() || FGlyphs->Graphic()->Empty()) return 0;
  // The last column needs no interval after it, so one is added to the width first. A picture 70
  // wide with cells of 16 and an interval of 2 holds (70 + 2) / 18 = 4 columns; without the
  // addition it would count 3.
  return (FGlyphs->Width() + FGlyphsIntervalX) / (FGlyphsIntervalX + FCharWidth);
}

void TGLCustomBitmapFont::ResetCharCells() {
  FChars.assign(static_cast<size_t>(std::max(CharacterCount(), 0)), TCharInfo{});
  // Widths are set even without a picture, so text can be measured before the glyphs are there.
  // Positions need the row length and are marked by FCellsPlaced.
  for (TCharInfo& info : FChars) info.w = ClampToWord(FCharWidth);
  const int32_t perRow = GlyphsPerRow();
  FCellsPlaced = perRow > 0;
  if (FCellsPlaced) {
    // Cells run row by row from the top left. With 4 per row and a step of 18 in both directions,
    // index 6 lies in column 2 of row 1, at left 36 and top 18.
    for (size_t i = 0; i < FChars.size(); ++i) {
      const auto index = static_cast<int64_t>(i);
      FChars[i].l = ClampToWord(int64_t{FCharWidth + FGlyphsIntervalX} * (index % perRow));
      FChars[i].t = ClampToWord(int64_t{FCharHeight + FGlyphsIntervalY} * (index / perRow));
    }
  }
  FCharsLoaded = true;
}

void TGLCustomBitmapFont::PrepareChars() {
  // The size is compared as well, so a changed character count leads to a new table even when
  // nothing has marked the old one as stale.
  if (!FCharsLoaded || FChars.size() != static_cast<size_t>(std::max(CharacterCount(), 0))) ResetCharCells();
}

// 0 stands for a character outside all ranges or beyond the cell table; RenderString skips such a
// character.
int32_t TGLCustomBitmapFont::GetCharWidth(char16_t c) {
  const int32_t index = CharacterToTileIndex(c);
  if (index < 0) return 0;
  PrepareChars();
  if (static_cast<size_t>(index) >= FChars.size()) return 0;
  return FChars[static_cast<size_t>(index)].w;
}

// Gives the cell in picture pixels. On false the three outputs are left untouched.
bool TGLCustomBitmapFont::GlyphCell(int32_t index, int32_t& left, int32_t& top, int32_t& width) {
  PrepareChars();
  if (index < 0 || static_cast<size_t>(index) >= FChars.size() || !FCellsPlaced) return false;
  const TCharInfo& info = FChars[static_cast<size_t>(index)];
  left = info.l;
  top = info.t;
  width = info.w;
  return true;
}

int32_t TGLCustomBitmapFont::CalcStringWidth(const QString& aText) {
  if (aText.isEmpty()) return 0;
  const int64_t n = aText.size();
  // Spacing lies between characters, so one FHSpace is taken off again, while FHSpaceFix counts
  // for each character. Three glyphs of 16 with a space of 1 and a fix of 0 measure 48 + 3 - 1 =
  // 50. The sum is kept in 64 bits and clamped only at the end.
  int64_t width = n * (int64_t{FHSpace} + FHSpaceFix) - FHSpace;
  for (QChar c : aText) width += GetCharWidth(static_cast<char16_t>(c.unicode()));
  return static_cast<int32_t>(
      std::clamp<int64_t>(width, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t TGLCustomBitmapFont::AlignmentOffset(const QString& text, int from, TAlignment alignment) {
  if (alignment == taLeftJustify) return 0;
  int end = text.indexOf(QChar(13), from);
  if (end < 0) end = static_cast<int>(text.size());
  const int32_t width = CalcStringWidth(text.mid(from, end - from));
  if (alignment == taRightJustify) return -width;
  return static_cast<int32_t>(std::nearbyint(-static_cast<double>(width) * 0.5));
}

int32_t TGLCustomBitmapFont::LayoutOffset(const QString& text, TGLTextLayout layout) const {
  if (layout == tlTop) return 0;
  const int64_t lines = 1 + text.count(QChar(13));
  // The last line has no gap below it: three lines of height 16 with a space of 1 take 3 * 17 - 1
  // = 50. The first line is then raised by 50 for tlBottom and by 25 for a centred layout.
  const int64_t total = lines * (int64_t{FCharHeight} + FVSpace) - FVSpace;
  if (layout == tlBottom) return static_cast<int32_t>(total);
  return static_cast<int32_t>(std::nearbyint(static_cast<double>(total) * 0.5));
}

// ---- Textures ----

void TGLCustomBitmapFont::ReleaseGlyphTextures() {
  FTextures.clear();
  // Points into FTextures without owning anything, so it must be cleared together with the list.
  FLastTexture = nullptr;
  FTextureModified = true;
}

void TGLCustomBitmapFont::CheckTexture(TRenderContextInfo& rci) {
  bool rebuild = FTextureModified;
  // One texture whose data has to be renewed is enough to rebuild them all, because the list is
  // always filled as a whole.
  for (size_t i = 0; !rebuild && i < FTextures.size(); ++i) rebuild = FTextures[i]->IsDataNeedUpdate();
  if (!rebuild) return;
  ReleaseGlyphTextures();
  BuildGlyphTextures(rci);
  FTextureModified = false;
}

void TGLCustomBitmapFont::ApplyGlyphTextureParameters() {
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  TGLStateCache& states = RequireCurrentContext()->GLStates();
  states.SetUnpackAlignment(4);
  states.SetUnpackRowLength(0);
  states.SetUnpackSkipRows(0);
  states.SetUnpackSkipPixels(0);
  gl.Hint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  // Wrapping and filters are stored in the texture object that is bound, so this has to be
  // repeated for each tile while that tile is bound.
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, MinFilterEnum(FMinFilter));
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, FMagFilter == maNearest ? GL_NEAREST : GL_LINEAR);
}

// Cuts the picture into tiles of texture size and uploads each as its own texture. They are
// appended row by row, and CharTexCoords finds a tile again as column + row * FTextCols, so the
// two must agree on that order.
void TGLCustomBitmapFont::BuildGlyphTextures(TRenderContextInfo& rci) {
  TGLStateCache& states = rci.GLStates ? *rci.GLStates : RequireCurrentContext()->GLStates();
  // Used only for a size that neither a setting nor the picture has fixed; it lies between 64 and
  // 512.
  const auto chosenSize = static_cast<int32_t>(std::clamp<uint32_t>(states.MaxTextureSize(), 64, 512));
  if (FTextureWidth == 0) FTextureWidth = chosenSize;
  if (FTextureHeight == 0) FTextureHeight = chosenSize;
  const int32_t tw = FTextureWidth, th = FTextureHeight;
  const int32_t width = FGlyphs->Width(), height = FGlyphs->Height();
  // Division rounded up: a picture 300 high with tiles of 256 gives 299 / 256 + 1 = 2 rows.
  FTextRows = (height - 1) / th + 1;
  FTextCols = (width - 1) / tw + 1;
  TGraphic* graphic = FGlyphs->Graphic();
  if (!graphic || graphic->Empty()) return;

  // The colour keys are the picture's own corner pixels, whichever tile holds them.
  TColor transparent = 0;
  if (FGlyphsAlpha == tiaDefault || FGlyphsAlpha == tiaTopLeftPointColorTransparent)
    transparent = GraphicPixel(*graphic, 0, 0);
  else if (FGlyphsAlpha == tiaBottomRightPointColorTransparent)
    transparent = GraphicPixel(*graphic, width - 1, height - 1);

  // One bitmap serves all tiles in turn.
  TBitmap tile;
  tile.SetPixelFormat(pf32bit);
  tile.SetSize(static_cast<int>(NextPowerOfTwo(tw)), static_cast<int>(NextPowerOfTwo(th)));
  const TRect whole{0, 0, tile.Width(), tile.Height()};
  const uint8_t* sqrtTable = GetSqrtByteTable();
  for (int32_t y = 0; y < height; y += th) {
    for (int32_t x = 0; x < width; x += tw) {
      auto handle = std::make_unique<TGLTextureHandle>();
      handle->AllocateHandle();
      handle->SetTarget(ttTexture2D);
      // The upload goes to the bound texture, so the new handle is bound first.
      states.SetTextureBinding(states.ActiveTexture(), ttTexture2D, handle->Handle());

      TCanvas& canvas = *tile.Canvas();
      // Clearing wipes what the previous tile left and gives the part beyond the picture's edge a
      // defined colour.
      canvas.Brush()->SetStyle(bsSolid);
      canvas.Brush()->SetColor(clBlack);
      canvas.FillRect(whole);
      // The negative offset brings the tile's corner of the picture to 0, 0; the bitmap's bounds
      // cut off the rest.
      canvas.Draw(-x, -y, *graphic);

      TGLImage image;
      image.Assign(static_cast<TGraphic*>(&tile));
      image.Narrow();
      switch (FGlyphsAlpha) {
        // Brightness becomes opacity, which suits light glyphs on a dark ground; the inverse modes
        // suit dark glyphs on a light one.
        case tiaAlphaFromIntensity:
        case tiaLuminance:
          image.SetAlphaFromIntensity();
          break;
        case tiaSuperBlackTransparent:
          image.SetAlphaTransparentForColor(clBlack);
          break;
        case tiaLuminanceSqrt:
          // The square root raises middle values, so half-bright edge pixels come out more opaque
          // than with plain intensity.
          image.SetAlphaFromIntensity();
          image.SqrtAlpha();
          break;
        case tiaOpaque:
          image.SetAlphaToValue(255);
          break;
        case tiaDefault:
        case tiaTopLeftPointColorTransparent:
        case tiaBottomRightPointColorTransparent:
          image.SetAlphaTransparentForColor(transparent);
          break;
        case tiaInverseLuminance:
          image.SetAlphaFromIntensity();
          image.InvertAlpha();
          break;
        case tiaInverseLuminanceSqrt: {
          image.SetAlphaFromIntensity();
          image.InvertAlpha();
          // The square root of the inverted alpha, 0 .. 255 again.
          uint8_t* p = image.Data();
          // The loop below steps four bytes per pixel with alpha in the last, which holds for
          // GL_RGBA data only.
          const int64_t pixels = int64_t{image.Width()} * image.Height();
          if (p && image.ColorFormat() == GL_RGBA)
            for (int64_t i = 0; i < pixels; ++i, p += 4) p[3] = sqrtTable[p[3]];
          break;
        }
      }
      int32_t texWidth = 0, texHeight = 0, texDepth = 0;
      // A filter that reads mipmaps needs them in the texture; without them OpenGL treats the
      // texture as incomplete.
      image.RegisterAsOpenGLTexture(handle.get(), IsMipmapMinFilter(FMinFilter), GlyphTextureFormat(), texWidth,
                                    texHeight, texDepth);
      ApplyGlyphTextureParameters();
      // Comes after the upload, so that CheckTexture does not find the texture outdated at the
      // next text.
      handle->NotifyDataUpdated();
      FTextures.push_back(std::move(handle));
    }
  }
}

// Called between Begin and End. Besides the coordinates it makes sure that the glyph's texture is
// bound, which may close the running batch and open another. On false nothing has been switched
// and the caller draws no quad.
bool TGLCustomBitmapFont::CharTexCoords(int32_t index, float& s0, float& t0, float& s1, float& t1) {
  PrepareChars();
  s0 = t0 = s1 = t1 = 0;
  if (index < 0 || static_cast<size_t>(index) >= FChars.size()) return false;
  const int32_t tw = FTextureWidth, th = FTextureHeight;
  if (!FCellsPlaced || tw <= 0 || th <= 0) return false;
  const TCharInfo& info = FChars[static_cast<size_t>(index)];
  // With tiles of 256 in 2 columns, a cell at left 300 and top 20 lies in tile 1 + 0 * 2 = 1, and
  // there at left 44.
  const int64_t tile = int64_t{info.l / tw} + int64_t{info.t / th} * FTextCols;
  // A cell outside the picture has no texture to be drawn from.
  if (tile < 0 || static_cast<uint64_t>(tile) >= FTextures.size()) return false;
  const float l = static_cast<float>(info.l % tw), t = static_cast<float>(info.t % th);
  // The picture's top edge is at t = 1, hence the subtraction for t. In a 256 x 256 tile, a cell
  // of 16 x 16 at left 36 and top 18 spans s from 36/256 to 52/256 and t from 238/256 down to
  // 222/256.
  s0 = l / static_cast<float>(tw);
  t0 = 1.0f - t / static_cast<float>(th);
  s1 = (l + static_cast<float>(info.w)) / static_cast<float>(tw);
  t1 = 1.0f - (t + static_cast<float>(FCharHeight)) / static_cast<float>(th);

  TGLTextureHandle* texture = FTextures[static_cast<size_t>(tile)].get();
  if (texture != FLastTexture) {
    TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
    // A texture cannot be bound between Begin and End, so the batch is closed first. Neighbouring
    // glyphs from the same tile stay in one batch.
    gl.End();
    RequireCurrentContext()->GLStates().SetTextureBinding(0, ttTexture2D, texture->Handle());
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    gl.Begin(GL_QUADS);
    FLastTexture = texture;
  }
  return true;
}

// Places the first line by layout and alignment, then walks the text once, moving x on by each
// glyph. Needs a current context. Texturing on unit 0 is switched off again at the end, while
// lighting stays off and blending on.
void TGLCustomBitmapFont::RenderString(TRenderContextInfo& rci, const QString& aText, bool aReverseY,
                                       const TVector4f* aPosition, const TVector4f& aColor, TGLTextLayout aLayout,
                                       TAlignment aAlignment) {
  if (aText.isEmpty()) return;
  // Must come before Begin, since it may create and upload textures.
  CheckTexture(rci);
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  TGLStateCache& states = rci.GLStates ? *rci.GLStates : RequireCurrentContext()->GLStates();

  const float originX = aPosition ? aPosition->X : 0.0f;
  float x = static_cast<float>(AlignmentOffset(aText, 0, aAlignment)) + originX;
  float top = static_cast<float>(LayoutOffset(aText, aLayout)) + (aPosition ? aPosition->Y : 0.0f);
  // The line step is downwards whether or not y is reversed.
  const auto deltaV = static_cast<float>(-(int64_t{FCharHeight} + FVSpace));
  // The edge opposite the top: with a top of 100 and a height of 16 it is 84, or 116 when y grows
  // downwards.
  auto bottomOf = [&](float lineTop) {
    return aReverseY ? lineTop + static_cast<float>(FCharHeight) : lineTop - static_cast<float>(FCharHeight);
  };
  float bottom = bottomOf(top);
  // A space gets no quad, only this advance, so it needs no visible glyph; its width still comes
  // from the ranges.
  const auto spaceAdvance = static_cast<float>(int64_t{GetCharWidth(u' ')} + FHSpaceFix + FHSpace);

  states.SetActiveTexture(0);
  states.SetActiveTextureEnabled(ttTexture2D, true);
  states.Disable(stLighting);
  states.Enable(stBlend);
  states.SetBlendFunc(bfSrcAlpha, bfOneMinusSrcAlpha);
  // Makes the first glyph bind its texture, whatever was bound since the last text.
  FLastTexture = nullptr;
  TVector4f colour = aColor;
  gl.Color4fv(colour.V);
  gl.Begin(GL_QUADS);
  for (int i = 0; i < aText.size(); ++i) {
    const auto c = static_cast<char16_t>(aText.at(i).unicode());
    // Control characters take no room. Since 10 is among them, a pair of 13 and 10 counts as one
    // line break.
    if (c <= 12 || (c >= 14 && c <= 31)) continue;
    if (c == 13) {
      // Each line is aligned by its own width, measured from the character after the break.
      x = static_cast<float>(AlignmentOffset(aText, i + 1, aAlignment)) + originX;
      top += deltaV;
      bottom = bottomOf(top);
      continue;
    }
    if (c == u' ') {
      x += spaceAdvance;
      continue;
    }
    const int32_t index = CharacterToTileIndex(c);
    if (index < 0) continue;
    const int32_t w = GetCharWidth(c);
    if (w == 0) continue;
    float s0, t0, s1, t1;
    // A glyph without a texture is left out and does not move x on.
    if (!CharTexCoords(index, s0, t0, s1, t1)) continue;
    const float right = x + static_cast<float>(w);
    // Corners run top left, bottom left, bottom right, top right, which is counter-clockwise while
    // y grows upwards.
    gl.TexCoord2f(s0, t0);
    gl.Vertex2f(x, top);
    gl.TexCoord2f(s0, t1);
    gl.Vertex2f(x, bottom);
    gl.TexCoord2f(s1, t1);
    gl.Vertex2f(right, bottom);
    gl.TexCoord2f(s1, t0);
    gl.Vertex2f(right, top);
    x = right + static_cast<float>(FHSpace);
  }
  // Closes whichever batch is open: the one begun above or the last one begun in CharTexCoords.
  gl.End();
  states.SetTextureBinding(0, ttTexture2D, 0);
  states.SetActiveTextureEnabled(ttTexture2D, false);
}

void TGLCustomBitmapFont::TextOut(TRenderContextInfo& rci, float X, float Y, const QString& Text,
                                  const TVector4f& Color) {
  // X, Y is the top left corner of the text, with y growing downwards as in window pixels.
  const TVector4f position{{{X, Y, 0, 1}}};
  RenderString(rci, Text, true, &position, Color, tlTop, taLeftJustify);
}

void TGLCustomBitmapFont::TextOut(TRenderContextInfo& rci, float X, float Y, const QString& Text, TColor Color) {
  TextOut(rci, X, Y, Text, WinColorToColorVector(Color, 1.0f));
}

// ---- TGLBitmapFont ----------------------------------------------------------------

const TGLBitmapFontClass& TGLBitmapFont::StaticClass() {
  // Unlike its parent's, this class info has a constructor function, so fonts can be created from
  // it.
  static const TGLBitmapFontClass info("TGLBitmapFont", &TGLCustomBitmapFont::StaticClass(),
                                       &TGLBitmapFontClass::Construct<TGLBitmapFont>);
  return info;
}

// Names only what differs from the defaults. The numbers compared here must match the members'
// initial values, or a changed setting could be left out and come back as the default.
QStringList TGLBitmapFont::StoredProperties() const {
  QStringList stored;
  if (FGlyphs->Graphic()) stored << QStringLiteral("Glyphs");
  if (FGlyphsIntervalX != 0) stored << QStringLiteral("GlyphsIntervalX");
  if (FGlyphsIntervalY != 0) stored << QStringLiteral("GlyphsIntervalY");
  if (FRanges->Count() > 0) stored << QStringLiteral("Ranges");
  if (FCharWidth != 16) stored << QStringLiteral("CharWidth");
  if (FCharHeight != 16) stored << QStringLiteral("CharHeight");
  if (FHSpace != 1) stored << QStringLiteral("HSpace");
  if (FVSpace != 1) stored << QStringLiteral("VSpace");
  if (FMagFilter != maLinear) stored << QStringLiteral("MagFilter");
  if (FMinFilter != miLinear) stored << QStringLiteral("MinFilter");
  if (FGlyphsAlpha != tiaDefault) stored << QStringLiteral("GlyphsAlpha");
  return stored;
}
