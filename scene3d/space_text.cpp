/*
 * Draws lines of text with glyph display lists obtained from the font manager. Changes to the
 * font, adjustment, extrusion, deviation or character range set FFontChanged and ask for a
 * rebuild; the other setters only ask for the rebuild. At the next draw DoRender lets
 * PrepareFontEntry fetch a font entry where needed, and then BuildList places each line and calls
 * its glyph lists. The measuring methods read the same entry's metrics, so they give zeros until a
 * draw has fetched one.
 */
#include "scene3d/space_text.h"

#include "engine3d/class_registry.h"
#include "engine3d/gl_context.h"
#include "engine3d/state_cache.h"
#include "platform/rtl/ansi.h"
#include "platform/rtl/assertions.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace space_text_detail {

const char* const kUnit = "space_text";

}  // namespace space_text_detail

// First and last code are both inclusive: stcrNumbers covers 48 to 57, ten glyphs. The same pair
// selects the glyphs to fetch, filters the codes in LineCodes and sets the list base in BuildList,
// so all three must keep using these functions.
int32_t SpaceTextFirstChar(TSpaceTextCharRange range) {
  switch (range) {
    case stcrAlphaNum:
      return 32;
    case stcrNumbers:
      return 48;
    case stcrDefault:
    case stcrWide:
      break;
  }
  return 0;
}

// Ranges other than stcrWide must end at 255 or below, because BuildList sends their codes as
// bytes.
int32_t SpaceTextLastChar(TSpaceTextCharRange range) {
  switch (range) {
    case stcrAlphaNum:
      return 127;
    case stcrNumbers:
      return 57;
    case stcrWide:
      return 1919;
    case stcrDefault:
      break;
  }
  return 255;
}

// ---- TGLTextAdjust ---------------------------------------------------------------

const TClassInfo& TGLTextAdjust::StaticClass() {
  static const TClassInfo info("TGLTextAdjust", &TPersistent::StaticClass());
  return info;
}

// Copies the fields directly instead of through the setters, so OnChange fires once for both, and
// also when the values were already equal.
void TGLTextAdjust::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TGLTextAdjust*>(Source)) {
    FHorz = source->FHorz;
    FVert = source->FVert;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

void TGLTextAdjust::SetHorz(TGLTextHorzAdjust Value) {
  if (Value == FHorz) return;
  FHorz = Value;
  Changed();
}

void TGLTextAdjust::SetVert(TGLTextVertAdjust Value) {
  if (Value == FVert) return;
  FVert = Value;
  Changed();
}

void TGLTextAdjust::Changed() {
  if (OnChange) OnChange(this);
}

// ---- TGLSpaceText ----------------------------------------------------------------

TGLSpaceText::TGLSpaceText(TComponent* AOwner)
    : TGLStageObject(AOwner), FFont(std::make_unique<TFont>()), FAdjust(std::make_unique<TGLTextAdjust>()) {
  // Named before the handler is attached, so the default font does not trigger a change notice on
  // an object still under construction.
  FFont->SetName(QStringLiteral("Arial"));
  FFont->OnChange = [this](TObject*) { FontOrAdjustChanged(); };
  FAdjust->OnChange = [this](TObject*) { FontOrAdjustChanged(); };
}

TGLSpaceText::~TGLSpaceText() {
  // Both handlers capture this object, so they are detached before anything is torn down.
  FFont->OnChange = nullptr;
  FAdjust->OnChange = nullptr;
  if (FTextFontEntry) FontManager()->Release(FTextFontEntry, this);
  FTextFontEntry = nullptr;
}

const TGLSceneObjectClass& TGLSpaceText::StaticClass() {
  static const TGLSceneObjectClass info("TGLSpaceText", &TGLStageObject::StaticClass(),
                                        &TGLSceneObjectClass::Construct<TGLSpaceText>);
  return info;
}

// An adjustment alone also marks the font as changed, so the next draw releases the entry and
// fetches it again.
void TGLSpaceText::FontOrAdjustChanged() {
  FFontChanged = true;
  StructureChanged();
}

void TGLSpaceText::Assign(TObject* Source) {
  TGLStageObject::Assign(Source);
  // The font and adjustment are copied by value into this object's own instances; assigning an
  // object to itself skips the copying.
  if (auto* source = dynamic_cast<TGLSpaceText*>(Source); source && source != this) {
    FAdjust->Assign(source->FAdjust.get());
    FFont->Assign(*source->FFont);
    SetAllowedDeviation(source->FAllowedDeviation);
    SetAspectRatio(source->FAspectRatio);
    SetCharacterRange(source->FCharacterRange);
    SetExtrusion(source->FExtrusion);
    SetOblique(source->FOblique);
    SetLines(source->FLines);
    SetTextHeight(source->FTextHeight);
  }
  StructureChanged();
}

void TGLSpaceText::NotifyChange(TObject* Sender) {
  // A notice from the font manager stops here: it invalidates the entry and is not passed to the
  // base class.
  if (Sender && dynamic_cast<TFontManager*>(Sender)) {
    NotifyFontChanged();
    return;
  }
  TGLStageObject::NotifyChange(Sender);
}

void TGLSpaceText::NotifyFontChanged() {
  // The pointer is only forgotten, not released. Until the next draw fetches a new entry, all
  // measurements are zero.
  FTextFontEntry = nullptr;
  FFontChanged = true;
}

void TGLSpaceText::DestroyHandle() {
  FFontChanged = true;
  TGLStageObject::DestroyHandle();
}

void TGLSpaceText::LinesChanged() { StructureChanged(); }

// ---- Properties ----

void TGLSpaceText::SetExtrusion(float AValue) {
  // Extrusion goes into the glyphs themselves through GetFontBase, so a change needs a new entry
  // and not just new matrices.
  if (AValue < 0) RaiseAssertion("Extrusion must be >=0", space_text_detail::kUnit, 1040);
  if (AValue == FExtrusion) return;
  FExtrusion = AValue;
  FontOrAdjustChanged();
}

void TGLSpaceText::SetFont(TFont* AFont) {
  if (AFont) FFont->Assign(*AFont);
}

QString TGLSpaceText::Text() const {
  // A single line comes back without a break, but two lines "a" and "b" give "a", CR LF, "b", CR
  // LF: the last one is terminated too.
  if (FLines.size() == 1) return FLines.front();
  QString text;
  for (const QString& line : FLines) text += line + QStringLiteral("\r\n");
  return text;
}

void TGLSpaceText::SetText(const QString& AText) {
  if (AText == Text()) return;
  // Line breaks are CR LF, CR or LF; a break at the end opens no new line.
  QStringList lines;
  QString line;
  for (qsizetype i = 0; i < AText.size(); ++i) {
    const QChar c = AText.at(i);
    if (c == u'\r' || c == u'\n') {
      lines.push_back(line);
      line.clear();
      // CR LF counts as one break, so the LF is skipped. Two LFs in a row still give an empty line
      // between them.
      if (c == u'\r' && i + 1 < AText.size() && AText.at(i + 1) == u'\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.isEmpty()) lines.push_back(line);
  SetLines(lines);
}

void TGLSpaceText::SetLines(const QStringList& ALines) {
  if (ALines == FLines) return;
  FLines = ALines;
  LinesChanged();
}

void TGLSpaceText::SetAllowedDeviation(float AValue) {
  const float value = AValue < 0 ? 0.0f : AValue;
  if (value == FAllowedDeviation) return;
  FAllowedDeviation = value;
  FontOrAdjustChanged();
}

void TGLSpaceText::SetCharacterRange(TSpaceTextCharRange AValue) {
  if (AValue == FCharacterRange) return;
  FCharacterRange = AValue;
  FontOrAdjustChanged();
}

// Aspect ratio, text height and oblique angle are applied as matrices in BuildList, so the font
// entry stays valid and only the object's list is recorded again.
void TGLSpaceText::SetAspectRatio(float AValue) {
  if (AValue == FAspectRatio) return;
  FAspectRatio = AValue;
  StructureChanged();
}

void TGLSpaceText::SetTextHeight(float AValue) {
  if (AValue == FTextHeight) return;
  FTextHeight = AValue;
  StructureChanged();
}

void TGLSpaceText::SetOblique(float AValue) {
  if (AValue == FOblique) return;
  FOblique = AValue;
  StructureChanged();
}

// Copies the values and keeps FAdjust itself, with its handler; null changes nothing.
void TGLSpaceText::SetAdjust(TGLTextAdjust* AValue) {
  if (AValue) FAdjust->Assign(AValue);
}

// ---- Measuring ----

std::vector<int32_t> TGLSpaceText::LineCodes(const QString& line) const {
  std::vector<int32_t> codes;
  if (FCharacterRange == stcrWide) {
    codes.reserve(static_cast<size_t>(line.size()));
    for (const QChar c : line) codes.push_back(c.unicode());
  } else {
    const QByteArray bytes = StringToAnsi(line);
    codes.reserve(static_cast<size_t>(bytes.size()));
    // Through uint8_t, since a signed char would turn bytes from 128 up into negative codes, which
    // the filter below would drop.
    for (const char c : bytes) codes.push_back(static_cast<uint8_t>(c));
  }
  const int32_t first = SpaceTextFirstChar(FCharacterRange), last = SpaceTextLastChar(FCharacterRange);
  // Dropped codes are neither measured nor drawn: with stcrNumbers, "A7" leaves only 55.
  std::erase_if(codes, [first, last](int32_t code) { return code < first || code > last; });
  return codes;
}

void TGLSpaceText::TextMetrics(const QString& str, float& width, float& maxUnder, float& maxHeight) const {
  width = 0;
  maxUnder = 0;
  maxHeight = 0;
  if (!FTextFontEntry) return;
  const std::vector<TGlyphMetricsFloat>& metrics = FTextFontEntry->glyphMetrics;
  // An empty str stands for the whole text.
  for (const int32_t code : LineCodes(str.isEmpty() ? Text() : str)) {
    const int64_t index = static_cast<int64_t>(code) - FTextFontEntry->firstChar;
    // After a change of range the old entry stays until the next draw, so a code may lie outside
    // its metrics; such codes add nothing.
    if (index < 0 || index >= static_cast<int64_t>(metrics.size())) continue;
    const TGlyphMetricsFloat& m = metrics[static_cast<size_t>(index)];
    width += m.gmfCellIncX;
    maxHeight = std::max(maxHeight, m.gmfptGlyphOriginY);
    // Height above the baseline stays at or above 0 and depth below it at or below 0. A glyph with
    // its top at 0.7 and a box 0.9 high reaches down to -0.2.
    maxUnder = std::min(maxUnder, m.gmfptGlyphOriginY - m.gmfBlackBoxY);
  }
}

float TGLSpaceText::TextWidth(const QString& str) const {
  float width, maxUnder, maxHeight;
  TextMetrics(str, width, maxUnder, maxHeight);
  return width;
}

float TGLSpaceText::TextMaxHeight(const QString& str) const {
  float width, maxUnder, maxHeight;
  TextMetrics(str, width, maxUnder, maxHeight);
  return maxHeight;
}

float TGLSpaceText::TextMaxUnder(const QString& str) const {
  float width, maxUnder, maxHeight;
  TextMetrics(str, width, maxUnder, maxHeight);
  return maxUnder;
}

TVector4f TGLSpaceText::BarycenterAbsolutePosition() {
  float width, maxUnder, maxHeight;
  TextMetrics(QString(), width, maxUnder, maxHeight);
  const float under = std::fabs(maxUnder);
  float x = 0, y = 0;
  switch (FAdjust->Horz()) {
    case haLeft:
      x = width / 2;
      break;
    case haCenter:
      x = 0;
      break;
    case haRight:
      x = -width / 2;
      break;
    default:
      RaiseAssertion("Error: Unknown type!", space_text_detail::kUnit, 1143);
  }
  // Mirrors the vertical shifts in BuildList. With under 0.2 and maxHeight 0.8 the middle is at
  // -0.5 for vaTop, 0.5 for vaBottom and 0.3 for vaBaseLine.
  switch (FAdjust->Vert()) {
    case vaTop:
      y = -(under / 2 + maxHeight / 2);
      break;
    case vaCenter:
      y = 0;
      break;
    case vaBottom:
      y = under / 2 + maxHeight / 2;
      break;
    case vaBaseLine:
      y = -(under / 2 - maxHeight / 2);
      break;
  }
  const TVector3f local{{{x, y, -FExtrusion / 2}}};
  const TVector3f absolute = LocalToAbsolute(local);
  return TVector4f{{{absolute.X, absolute.Y, absolute.Z, 1}}};
}

TVector4f TGLSpaceText::AxisAlignedDimensionsUnscaled() {
  float width, maxUnder, maxHeight;
  TextMetrics(QString(), width, maxUnder, maxHeight);
  // Half sizes, with the text height scaling x and y but not the depth. Height 2 over maxHeight
  // 0.8 gives k = 2.5, so a width of 4 becomes 5. Without metrics k is 1 and only the depth is
  // left.
  const float k = FTextHeight != 0 && maxHeight != 0 ? FTextHeight / maxHeight : 1.0f;
  return TVector4f{{{width / 2 * k, k * (std::fabs(maxUnder) + maxHeight) / 2, FExtrusion / 2, 0}}};
}

// ---- Drawing ----

void TGLSpaceText::PrepareFontEntry() {
  if (FLines.isEmpty()) return;
  // An entry whose lists were built in another context has none here: it is
  // fetched again, which builds them in this one.
  const bool missingHere = FTextFontEntry && !FTextFontEntry->FVirtualHandle->IsAllocatedForContext();
  // The entry is kept only if nothing changed, its lists exist in this context and their data is
  // current.
  if (!FFontChanged && FTextFontEntry && !missingHere && !FTextFontEntry->FVirtualHandle->IsDataNeedUpdate()) return;
  TFontManager* manager = FontManager();
  manager->Release(FTextFontEntry, this);
  FTextFontEntry = nullptr;
  FFontChanged = true;
  FTextFontEntry =
      manager->GetFontBase(FFont->Name(), FFont->Style(), this, SpaceTextLastChar(FCharacterRange),
                           SpaceTextFirstChar(FCharacterRange), FAllowedDeviation, FExtrusion);
  // Cleared only once the new entry is in hand, so a fetch that throws is tried again at the next
  // draw.
  FFontChanged = false;
  FTextFontEntry->FVirtualHandle->NotifyDataUpdated();
  // The object's own list names the entry's first list: recorded again.
  FChanges.Include(ocStructure);
}

void TGLSpaceText::DoRender(TRenderContextInfo& ARci, bool ARenderSelf, bool ARenderChildren) {
  // Must come before the base class draws: BuildList records nothing without an entry, and the
  // structure flag set here has to be seen in the same draw.
  PrepareFontEntry();
  TGLStageObject::DoRender(ARci, ARenderSelf, ARenderChildren);
}

void TGLSpaceText::BuildList(TRenderContextInfo& rci) {
  if (FLines.isEmpty() || !FTextFontEntry) return;
  // Glyph lists are numbered consecutively from firstList. With firstList 100 and stcrNumbers the
  // base is 52, so the digit 7, code 55, calls list 107.
  const GLuint firstList = FTextFontEntry->FVirtualHandle->Handle();
  if (firstList == 0) return;
  TGLExtensionsAndEntryPoints& gl = ThreadGLFunctions();
  gl.PushMatrix();
  if (FAspectRatio != 0) gl.Scalef(FAspectRatio, 1, 1);
  if (FOblique != 0) gl.Rotatef(FOblique, 0, 0, 1);
  // Unsigned arithmetic: GL adds the base to each code modulo 2^32 as well.
  gl.ListBase(firstList - static_cast<GLuint>(SpaceTextFirstChar(FCharacterRange)));
  TGLStateTypes polygon;
  polygon.Include(sttPolygon);
  // Saves the polygon state around the glyph lists; the PopAttrib after the loop restores it, so
  // the two must stay paired.
  rci.GLStates->PushAttrib(polygon);
  for (qsizetype i = 0; i < FLines.size(); ++i) {
    const QString& line = FLines.at(i);
    // Each line starts from the same matrix, so neither its scale nor its shifts carry over to the
    // next line.
    gl.PushMatrix();
    float width, maxUnder, maxHeight;
    TextMetrics(line, width, maxUnder, maxHeight);
    const TGLTextHorzAdjust horz = FAdjust->Horz();
    const TGLTextVertAdjust vert = FAdjust->Vert();
    if (horz != haLeft || vert != vaBaseLine || FTextHeight != 0) {
      // A line that measures nothing draws nothing: no scale by 1 / 0.
      if (FTextHeight != 0 && maxHeight != 0) gl.Scalef(FTextHeight / maxHeight, FTextHeight / maxHeight, 1);
      // These shifts follow the scale, so they are in unscaled glyph units: at a scale of 2.5, a
      // shift of -1 moves the text by -2.5.
      if (horz == haCenter) gl.Translatef(-width / 2, 0, 0);
      if (horz == haRight) gl.Translatef(-width, 0, 0);
      if (vert == vaTop) gl.Translatef(0, -maxHeight, 0);
      if (vert == vaCenter) gl.Translatef(0, std::fabs(maxUnder) / 2 - maxHeight / 2, 0);
      if (vert == vaBottom) gl.Translatef(0, std::fabs(maxUnder), 0);
    }
    gl.Translatef(0, static_cast<float>(-i) * (maxHeight + FAspectRatio), 0);
    const std::vector<int32_t> codes = LineCodes(line);
    if (!codes.empty()) {
      // Wide codes reach 1919 and need 16 bits each; the codes of the other ranges fit in a byte.
      // The GL type must match the vector's element type.
      if (FCharacterRange == stcrWide) {
        std::vector<GLushort> indices(codes.begin(), codes.end());
        gl.CallLists(static_cast<GLsizei>(indices.size()), GL_UNSIGNED_SHORT, indices.data());
      } else {
        std::vector<GLubyte> indices(codes.begin(), codes.end());
        gl.CallLists(static_cast<GLsizei>(indices.size()), GL_UNSIGNED_BYTE, indices.data());
      }
    }
    gl.PopMatrix();
  }
  rci.GLStates->PopAttrib();
  gl.PopMatrix();
}

// The flag lasts for the whole process, so later calls return without registering again.
void SpaceTextUnitStartup() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterClass(TGLSpaceText::StaticClass());
    FontManagerMessage();
  });
}
