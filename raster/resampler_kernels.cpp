// The resampling loops are written for the vectoriser (plain loops over the
// bytes of a row); the build compiles this file at full optimisation.

#include "raster/resampler_kernels.h"

#include "raster/resampler_kernel_rows.h"

#include "platform/rtl/worker_count.h"
#include "raster/bitmap32.h"
#include "raster/blend.h"
#include "raster/perf_timer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>

namespace {

// Turns a filter function into integer weights and applies them to 32-bit pixels, over a whole
// rectangle or at one fractional point. For rectangles, KernelResample cuts the clip, has
// MakeTapTable build one cluster of source positions and weights per destination column and row,
// and hands both tables to ResampleRows, which sums horizontally, then vertically, and combines
// the result into the destination. For points, PrepareSampling may tabulate weights first, and
// GetSampleFloat then asks Weights for a horizontal and a vertical set. In both paths 256 stands
// for one whole pixel per axis, so a two-axis sum carries a factor of 65536 that a shift by 16
// removes.
constexpr double kPi = 3.14159265358979323846;

// Nearest integer, ties to the even neighbour (the default rounding mode).
int32_t RoundEven(double v) {
  // The clamp runs in double, which holds both int32_t limits exactly, so the cast stays defined
  // for huge values.
  return static_cast<int32_t>(std::clamp<double>(std::nearbyint(v), INT32_MIN, INT32_MAX));
}

int32_t FloorInt(float v) { return static_cast<int32_t>(std::clamp<double>(std::floor(v), INT32_MIN, INT32_MAX)); }
int32_t CeilInt(float v) { return static_cast<int32_t>(std::clamp<double>(std::ceil(v), INT32_MIN, INT32_MAX)); }

// Albrecht window coefficients, row = number of terms (2..11).
constexpr double kAlbrecht[10][11] = {
    {0.5383553946707251, 0.4616446053292749},
    {0.346100822018625, 0.497340635096738, 0.156558542884637},
    {0.226982412792069, 0.457254070828427, 0.273199027957384, 0.0425644884221201},
    {0.14894260601583, 0.386001173639176, 0.340977403214053, 0.1139879604246, 0.0100908567063414},
    {0.0971676200107429, 0.308845222524055, 0.362623371437917, 0.188953325525116, 0.0402095714148751,
     0.0022008890872942},
    {0.0639644241143904, 0.239938645993528, 0.350159563238205, 0.247741118970808, 0.085438256055858,
     0.0123202033692932, 0.000437788257917735},
    {0.0421072107042137, 0.182076226633776, 0.317713781059942, 0.284438001373442, 0.136762237777383,
     0.0334038053504025, 0.00341677216705768, 8.19649337831348e-05},
    {0.0276143731612611, 0.135382228758844, 0.275287234472237, 0.298843335317801, 0.185319330279284,
     0.0648884482549063, 0.0117641910285655, 0.000885987580106899, 1.48711469943406e-05},
    {0.0179908225352538, 0.098795958606521, 0.229883817001211, 0.294113019095183, 0.224338977814325,
     0.103248806248099, 0.0275674109448523, 0.00383958622947123, 0.000218971708430106, 2.62981665347889e-06},
    {0.0118717127796602, 0.0719533651951142, 0.187887160922585, 0.275808174097291, 0.248904243244464,
     0.141729867200712, 0.0502002976228256, 0.0104589649084984, 0.0011361511274166, 4.96285981703436e-05,
     4.3430326268572e-07},
};

}  // namespace

float SinC(float Value) {
  // The quotient would be 0 / 0 here; 1 is its limit.
  if (Value == 0) return 1;
  const float px = static_cast<float>(kPi * Value);
  return static_cast<float>(std::sin(static_cast<double>(px)) / px);
}

// ---- Kernels ------------------------------------------------------------------------

float TBoxKernel::Filter(float Value) { return (Value >= -0.5f && Value <= 0.5f) ? 1.0f : 0.0f; }

// A triangle: the two neighbours at distances x and 1 - x get weights that add up to 1, for
// example 0.75 and 0.25.
float TLinearKernel::Filter(float Value) {
  const float a = std::fabs(Value);
  return a < 1 ? 1 - a : 0;
}

// Half a cosine wave moved into 0..1. The values at x and 1 - x add up to 1 as with the triangle,
// but the curve is flat at 0 and at 1.
float TCosineKernel::Filter(float Value) {
  const double a = std::fabs(Value);
  return a < 1 ? static_cast<float>((std::cos(kPi * Value) + 1) / 2) : 0;
}

// The cubic B-spline. It gives 2/3 at 0 and 1/6 at distance 1, where both pieces meet, so even a
// pixel sampled exactly at its centre is mixed with its neighbours.
float TSplineKernel::Filter(float Value) {
  const double a = std::fabs(Value);
  if (a < 1) return static_cast<float>(a * a * a / 2 - a * a + 2.0 / 3);
  if (a < 2) return static_cast<float>((2 - a) * (2 - a) * (2 - a) / 6);
  return 0;
}

// The Mitchell-Netravali cubic with B = C = 1/3. It gives 16/18 at 0 and 1/18 at distance 1, where
// the pieces join, and dips below zero between 1 and 2.
float TMitchellKernel::Filter(float Value) {
  const double a = std::fabs(Value);
  if (a < 1) return static_cast<float>((21 * a * a * a - 36 * a * a + 16) / 18);
  if (a < 2) return static_cast<float>((-7 * a * a * a + 36 * a * a - 60 * a + 32) / 18);
  return 0;
}

// For every coefficient the value is 1 at 0 and 0 at distances 1 and 2, so an unscaled copy keeps
// its pixels. With the default -0.5 the value at 1.5 is -0.0625, a weight of -16.
float TCubicKernel::Filter(float Value) {
  const double a = std::fabs(Value);
  const double c = FCoeff;
  if (a < 1) return static_cast<float>((c + 2) * a * a * a - (c + 3) * a * a + 1);
  if (a < 2) return static_cast<float>(c * (a * a * a - 5 * a * a + 8 * a - 4));
  return 0;
}

// Picks one of four unit segments by the floor of Value and evaluates a cubic in the distance t
// from its left end. Unlike the other kernels it works on the signed Value, because a nonzero bias
// makes the curve asymmetric. With bias and tension both 0 it equals the cubic kernel at
// coefficient -0.5: either gives 0.5625 at 0.5.
float THermiteKernel::Filter(float Value) {
  const double n = std::floor(static_cast<double>(Value));
  const double t = std::fabs(n - Value);
  const double t2 = t * t;
  const double t3 = t2 * t;
  const double h = -2 * t3 + 3 * t2;
  const double f = (1 - static_cast<double>(FTension)) / 2;
  const double g = f * (1 - static_cast<double>(FBias));
  const double fb = f * (1 + static_cast<double>(FBias));
  const double b = t + t3 - 2 * t2;
  const double d = t3 - t2;
  if (n == 0) return static_cast<float>(b * (fb - g) + (1 - h) - d * fb);
  if (n == 1) return static_cast<float>(-b * fb);
  if (n == -2) return static_cast<float>(g * d);
  if (n == -1) return static_cast<float>(h + g * b + d * (fb - g));
  return 0;
}

// Sine and sinh are both odd, so the quotient is the same for Value and -Value. The test for 0
// replaces 0 / 0 by the limit.
float TSinshKernel::Filter(float Value) {
  if (Value == 0) return 1;
  return static_cast<float>(std::sin(kPi * Value) * FCoeff / std::sinh(kPi * FCoeff * Value));
}

void TSinshKernel::SetCoeff(float Value) {
  if (FCoeff == 0 || Value == 0) return;
  FCoeff = Value;
}

// Window gets the absolute distance, below FWidth, so the derived windows need no sign or range
// test of their own.
float TWindowedSincKernel::Filter(float Value) {
  const float a = std::fabs(Value);
  if (a >= FWidth) return 0;
  return SinC(a) * Window(a);
}

// Sets the width and its reciprocal together; the cosine and Lanczos windows read only the
// reciprocal, so changing FWidth alone would leave them shaped for the old width.
void TWindowedSincKernel::SetWidth(float Value) {
  Value = std::min(Value, 16.0f);
  FWidth = Value;
  FWidthReciprocal = 1.0f / Value;
}

// The middle lobe of the same sinc, stretched so that it reaches zero at the width. At half the
// width it is SinC(0.5), about 0.64.
float TLanczosKernel::Window(float Value) { return SinC(Value * FWidthReciprocal); }

// Falls from 1 at the centre to 0 at the width, so the cut in Filter makes no step.
float THannKernel::Window(float Value) {
  return static_cast<float>(0.5 + 0.5 * std::cos(kPi * Value * FWidthReciprocal));
}

// Ends at 0.54 - 0.46 = 0.08 instead of 0.
float THammingKernel::Window(float Value) {
  return static_cast<float>(0.54 + 0.46 * std::cos(kPi * Value * FWidthReciprocal));
}

// The usual 0.42 + 0.5 cos t + 0.08 cos 2t, rewritten with cos 2t = 2c^2 - 1 so that one cosine is
// enough: 0.42 - 0.08 gives the 0.34.
float TBlackmanKernel::Window(float Value) {
  const double c = std::cos(kPi * Value * FWidthReciprocal);
  return static_cast<float>(0.34 + 0.5 * c + 0.16 * c * c);
}

// FSigmaReciprocalLn2 is negative for a positive sigma, which makes this decay. The width plays no
// part in the shape, only in where Filter cuts it.
float TGaussianKernel::Window(float Value) {
  return static_cast<float>(std::exp(static_cast<double>(Value) * Value * FSigmaReciprocalLn2));
}

// Window reads only the derived factor, so it has to be recomputed whenever FSigma changes.
void TGaussianKernel::SetSigma(float Value) {
  if (FSigma == 0 || Value == 0 || Value == FSigma) return;
  FSigma = Value;
  FSigmaReciprocalLn2 = static_cast<float>(-std::log(2.0) / Value);
}

// Starts from the highest power and works down. At the centre c is 1, so the result is the plain
// sum of the coefficients, which is about 1.
float TAlbrechtKernel::Window(float Value) {
  const float c = static_cast<float>(std::cos(kPi * Value * FWidthReciprocal));
  float result = static_cast<float>(FCoefPointer[static_cast<size_t>(FTerms - 1)]);
  for (int i = FTerms - 2; i >= 0; --i) result = result * c + static_cast<float>(FCoefPointer[static_cast<size_t>(i)]);
  return result;
}

// The clamp keeps the row index FTerms - 2 within the ten rows. Clearing first removes the higher
// coefficients of a longer earlier choice.
void TAlbrechtKernel::SetTerms(int Value) {
  FTerms = std::clamp(Value, 2, 11);
  FCoefPointer.fill(0);
  for (int i = 0; i < FTerms; ++i) FCoefPointer[static_cast<size_t>(i)] = kAlbrecht[FTerms - 2][i];
}

template <class K>
std::unique_ptr<TCustomKernel> CreateKernel() {
  return std::make_unique<K>();
}

// Built on first use and kept until the program ends, so pointers returned by FindKernelClass stay
// valid.
const std::vector<TKernelClass>& KernelClasses() {
  static const std::vector<TKernelClass> list = {
      {QStringLiteral("TBoxKernel"), &CreateKernel<TBoxKernel>},
      {QStringLiteral("TLinearKernel"), &CreateKernel<TLinearKernel>},
      {QStringLiteral("TCosineKernel"), &CreateKernel<TCosineKernel>},
      {QStringLiteral("TSplineKernel"), &CreateKernel<TSplineKernel>},
      {QStringLiteral("TCubicKernel"), &CreateKernel<TCubicKernel>},
      {QStringLiteral("TMitchellKernel"), &CreateKernel<TMitchellKernel>},
      {QStringLiteral("TAlbrechtKernel"), &CreateKernel<TAlbrechtKernel>},
      {QStringLiteral("TLanczosKernel"), &CreateKernel<TLanczosKernel>},
      {QStringLiteral("TGaussianKernel"), &CreateKernel<TGaussianKernel>},
      {QStringLiteral("TBlackmanKernel"), &CreateKernel<TBlackmanKernel>},
      {QStringLiteral("THannKernel"), &CreateKernel<THannKernel>},
      {QStringLiteral("THammingKernel"), &CreateKernel<THammingKernel>},
      {QStringLiteral("TSinshKernel"), &CreateKernel<TSinshKernel>},
      {QStringLiteral("THermiteKernel"), &CreateKernel<THermiteKernel>},
  };
  return list;
}

// Exact, case-sensitive match; an unknown name gives nullptr.
const TKernelClass* FindKernelClass(const QString& ClassName) {
  for (const TKernelClass& c : KernelClasses())
    if (c.ClassName == ClassName) return &c;
  return nullptr;
}

// ---- Tap tables ---------------------------------------------------------------------

TMappingTable MakeTapTable(int DstLo, int DstHi, int ClipLo, int ClipHi, int SrcLo, int SrcHi, TCustomKernel& Kernel) {
  // The spans are taken in 64 bits because the difference of two int coordinates can exceed 32
  // bits.
  const int64_t srcW = int64_t{SrcHi} - SrcLo;
  const int64_t dstW = int64_t{DstHi} - DstLo;
  const int64_t clipW = std::max<int64_t>(0, int64_t{ClipHi} - ClipLo);
  // An empty source gives an empty table, which KernelResample takes as nothing to draw.
  if (srcW <= 0) return {};
  TMappingTable result(static_cast<size_t>(clipW));
  // With a single source position there is nothing to filter, so each destination position takes
  // it at full weight.
  if (srcW == 1) {
    for (TCluster& c : result) c = {{SrcLo, 256}};
    return result;
  }
  if (clipW == 0) return result;
  const float scale = static_cast<float>(dstW) / static_cast<float>(srcW);
  // Happens when the destination span is empty. It has to be caught before the division below; one
  // clip position is accepted and gets the middle of the source.
  if (scale == 0) {
    if (result.size() != 1) throw EAssertionFailed("Assertion failure (raster/resampler_kernels.cpp)");
    result[0] = {{static_cast<int32_t>((int64_t{SrcLo} + SrcHi) / 2), 256}};
    return result;
  }
  const float s = 1.0f / scale;
  const bool reducing = scale < 1;
  // A reduction stretches the kernel over 1/scale source pixels and lowers its height.
  const float fw = reducing ? Kernel.GetWidth() * s : Kernel.GetWidth();
  for (int64_t i = 0; i < clipW; ++i) {
    // Pixel centres lie half a pixel inside their cells, hence the two halves. Enlarging 4 pixels
    // to 8 gives s = 0.5, so destination 3 has its centre at -0.5 + 3.5 x 0.5 = 1.25. The index is
    // counted from DstLo, not from the clip, so a partly clipped drawing gets the same weights as
    // a full one.
    const float center =
        static_cast<float>(SrcLo) - 0.5f + (static_cast<float>(ClipLo + i - DstLo) + 0.5f) * s;
    TCluster& cluster = result[static_cast<size_t>(i)];
    // Starting at -256 makes the final value the excess over a whole pixel.
    int32_t sum = -256;
    const int32_t lo = FloorInt(center - fw);
    const int32_t hi = CeilInt(center + fw);
    // A 64-bit counter, so the loop still ends when hi is INT32_MAX.
    for (int64_t j = lo; j <= hi; ++j) {
      const float x = center - static_cast<float>(j);
      // In a reduction the argument shrinks by scale to widen the kernel, and the result is
      // multiplied by scale because about 1/scale times as many taps contribute.
      const int32_t weight = reducing ? RoundEven(static_cast<float>(Kernel.Filter(x * scale) * scale) * 256.0)
                                      : RoundEven(static_cast<double>(Kernel.Filter(x)) * 256.0);
      if (weight == 0) continue;
      // Taps beyond an edge repeat the edge pixel, so a cluster can name one position several
      // times; the sums simply add them up.
      cluster.push_back({static_cast<int32_t>(std::clamp<int64_t>(j, SrcLo, int64_t{SrcHi} - 1)), weight});
      sum += weight;
    }
    // Rounding rarely hits 256 exactly, so the middle tap absorbs the difference. The spline
    // kernel on a pixel centre gives 43, 171, 43, which is 257, and the 171 becomes 170. Without
    // this, flat areas would change brightness. A cluster is empty when every weight rounded to 0:
    // a box reduced 600:1 gives 256 / 600 = 0.43 per tap, and one pixel then stands for all.
    if (cluster.empty())
      cluster = {{FloorInt(center), 256}};
    else if (sum != 0)
      cluster[(cluster.size() - 1) / 2].Weight -= sum;
  }
  return result;
}

// ---- Kernel resampling ----------------------------------------------------------------

namespace {

// The largest sum of absolute weights over the clusters of a table.
int64_t MaxAbsWeight(const TMappingTable& map) {
  // The signed sum of a cluster is 256, but partial sums can go beyond that when weights are
  // negative. The cubic weights -16, 144, 144, -16 count as 320 here, which is the bound an
  // accumulator needs.
  int64_t best = 0;
  for (const TCluster& c : map) {
    int64_t s = 0;
    for (const TPointRec& p : c) s += std::llabs(p.Weight);
    best = std::max(best, s);
  }
  return best;
}

// The factor 256 of each pass leaves 65536 per whole pixel, hence the shift by 16; the fraction is
// dropped, not rounded.
template <bool RangeCheck, typename Acc>
uint32_t Channel(Acc v) {
  // V > $FF0000 and V shr 16 > 255 select the same values, as do V < 0 and a
  // negative arithmetic shift; in this form the loop vectorises to saturating packs.
  if constexpr (RangeCheck) {
    const Acc t = v >> 16;
    return static_cast<uint32_t>(t < 0 ? 0 : t > 255 ? 255 : t);
  } else {
    // Keeps the low eight bits only, so a result of 256 would turn into 0. A kernel may report
    // RangeCheck as false only if its sums stay within 0..255.
    return static_cast<uint32_t>(v >> 16) & 0xFFu;
  }
}

// The one resampling loop. The sums are exact integers, so the order of the two
// passes does not change the result; the horizontal pass runs first, once per
// source row (rows are kept in a small cache while the vertical taps of
// successive destination rows reuse them), and the vertical pass then runs over
// contiguous rows of sums. Channel order B, G, R, A. Acc is int32_t when the
// weight bounds show no sum can leave its range (then weights fit 16 bits and
// the horizontal pass is the bound KernelRowPass).
template <typename Acc, bool RangeCheck>
void ResampleRows(TCustomBitmap32* Dst, const TRect& DstClip, TCustomBitmap32* Src, const TMappingTable& mapX,
                  const TMappingTable& mapY, TDrawMode CombineOp, const TPixelCombineEvent& CombineCallBack) {
  // Clamped taps keep every position inside the source span, but the ends of
  // the table need not be the extremes for every kernel; take the true range.
  int32_t lo = mapX.front().front().Pos;
  for (const TCluster& c : mapX)
    for (const TPointRec& p : c) lo = std::min(lo, p.Pos);
  const int32_t width = DstClip.Width();
  const size_t count = static_cast<size_t>(width) * 4;
  TKernelRowTaps taps;
  // The narrow form packs each column's taps in pairs for KernelRowPass. PairStart has one entry
  // more than there are columns: column i owns the pairs from PairStart[i] up to, but not
  // including, PairStart[i + 1].
  if constexpr (sizeof(Acc) == 4) {
    taps.PairStart.push_back(0);
    for (const TCluster& c : mapX) {
      for (size_t t = 0; t < c.size(); t += 2) {
        // An odd last tap is paired with itself at weight 0, so three taps make two pairs and the
        // second position is still readable.
        const bool pair = t + 1 < c.size();
        taps.PosA.push_back(c[t].Pos - lo);
        taps.PosB.push_back(pair ? c[t + 1].Pos - lo : c[t].Pos - lo);
        // Going through uint16_t stops a negative weight from spreading its sign into the upper
        // half. The weights -16 and 144 pack as 0x0090FFF0.
        const uint32_t wa = static_cast<uint16_t>(static_cast<int16_t>(c[t].Weight));
        const uint32_t wb = pair ? static_cast<uint16_t>(static_cast<int16_t>(c[t + 1].Weight)) : 0u;
        taps.Weights.push_back(wa | (wb << 16));
      }
      taps.PairStart.push_back(static_cast<int32_t>(taps.PosA.size()));
    }
  }
  size_t slotCount = 1;
  for (const TCluster& c : mapY) slotCount = std::max(slotCount, c.size() + 1);

  const uint32_t masterAlpha = Src->MasterAlpha();
  const TColor32 outerColor = Src->OuterColor();
  TBlendMemEx* blend = *BlendPxIntoExTbl[Src->CombineMode()];

  // Clip rows first .. last - 1, with their own row cache and sums.
  const auto run = [&](int32_t first, int32_t last) {
    // Each call owns these buffers, so concurrent calls share no scratch memory. Neighbouring
    // bands may both compute a source row near their border.
    std::vector<Acc> cache(slotCount * count);
    // Source rows are never negative here, so INT32_MIN marks a slot as unfilled.
    std::vector<int32_t> tags(slotCount, INT32_MIN);
    std::vector<Acc> sums(count);
    std::vector<TColor32> colourRow(static_cast<size_t>(width));
    uint8_t* bytes = reinterpret_cast<uint8_t*>(colourRow.data());
    // The horizontal sums of source row y, computed on first use. The taps of a
    // cluster are consecutive rows, so y mod slotCount never collides within one.
    const auto horizontal = [&](int32_t y) -> const Acc* {
      const size_t slot = static_cast<size_t>(y) % slotCount;
      Acc* out = cache.data() + slot * count;
      if (tags[slot] == y) return out;
      tags[slot] = y;
      // The pointer starts at column lo, the leftmost position used, which is why the taps are
      // stored or read relative to lo.
      const TColor32* row = Src->PixelPtr(lo, y);
      if constexpr (sizeof(Acc) == 4) {
        KernelRowPass(row, taps, width, out);
      } else {
        // The wide form reads the clusters directly, because its weights need not fit the 16-bit
        // halves of a packed pair.
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(row);
        for (int32_t i = 0; i < width; ++i) {
          Acc s[4] = {0, 0, 0, 0};
          for (const TPointRec& tap : mapX[static_cast<size_t>(i)])
            for (int k = 0; k < 4; ++k) s[k] += Acc{tap.Weight} * bytes[static_cast<size_t>(tap.Pos - lo) * 4 + k];
          for (int k = 0; k < 4; ++k) out[static_cast<size_t>(i) * 4 + k] = s[k];
        }
      }
      return out;
    };
    for (int32_t j = first; j < last; ++j) {
      Acc* v = sums.data();
      const TCluster& cluster = mapY[static_cast<size_t>(j)];
      // Up to four taps per sweep over the row: fewer reads and writes of the
      // sums; the first sweep stores instead of adding.
      for (size_t t = 0; t < cluster.size(); t += 4) {
        // Six taps take two sweeps: taps 0 to 3, then taps 4 and 5 with tap 4 repeated twice at
        // weight 0.
        const size_t n = std::min<size_t>(4, cluster.size() - t);
        const Acc* h[4];
        Acc w[4];
        for (size_t q = 0; q < 4; ++q) {
          // Missing taps repeat the first one with weight 0.
          h[q] = horizontal(cluster[t + (q < n ? q : 0)].Pos);
          w[q] = q < n ? Acc{cluster[t + q].Weight} : Acc{0};
        }
        if constexpr (sizeof(Acc) == 4) {
          KernelColumnSweep(v, h, w, count, t == 0);
        } else {
          for (size_t k = 0; k < count; ++k)
            v[k] = (t == 0 ? Acc{0} : v[k]) + w[0] * h[0][k] + w[1] * h[1][k] + w[2] * h[2][k] + w[3] * h[3][k];
        }
      }
      // Channel bytes in B, G, R, A order are the little-endian colour.
      for (size_t k = 0; k < count; ++k) bytes[k] = static_cast<uint8_t>(Channel<RangeCheck>(v[k]));
      PColor32 line = Dst->PixelPtr(DstClip.Left, DstClip.Top + j);
      const TColor32* colours = colourRow.data();
      // Only blending and the callback receive the master alpha; the opaque and transparent modes
      // store the resampled colour with its own alpha.
      switch (CombineOp) {
        case dmOpaque: std::copy(colours, colours + width, line); break;
        case dmBlend:
          for (int32_t i = 0; i < width; ++i) blend(colours[i], line[i], masterAlpha);
          break;
        case dmCustom:
          for (int32_t i = 0; i < width; ++i) CombineCallBack(colours[i], line[i], masterAlpha);
          break;
        // The comparison is made after filtering, so only a result exactly equal to the outer
        // colour is skipped; pixels mixed from it and its neighbours are written.
        case dmTransparent:
          for (int32_t i = 0; i < width; ++i)
            if (colours[i] != outerColor) line[i] = colours[i];
          break;
      }
    }
  };

  // Rows are independent (each writes only its own destination row), so large
  // areas are split across threads, each taking at least 2^16 pixels. A custom
  // callback may keep state of its own and always runs on the calling thread,
  // in row order.
  const int64_t work = int64_t{width} * DstClip.Height();
  // hardware_concurrency may return 0 when the count is unknown.
  const int64_t cores = std::max(1u, std::thread::hardware_concurrency());
  // At most one part per row, so no band is empty.
  const int most = static_cast<int>(std::min<int64_t>({cores, 16, DstClip.Height()}));
  const int32_t parts = CombineOp == dmCustom ? 1 : WorkersFor(work, int64_t{1} << 16, most);
  if (parts <= 1) {
    run(0, DstClip.Height());
    return;
  }
  std::vector<std::thread> threads;
  // An exception leaving a thread's function would end the program, so the first one is kept here
  // and thrown again on the calling thread.
  std::exception_ptr failure;
  std::mutex failureLock;
  // Consecutive bands share their computed border, so they neither overlap nor leave gaps: 10 rows
  // in 3 parts give 0..3, 3..6 and 6..10, the end excluded.
  for (int32_t p = 1; p < parts; ++p) {
    const int32_t first = static_cast<int32_t>(int64_t{DstClip.Height()} * p / parts);
    const int32_t last = static_cast<int32_t>(int64_t{DstClip.Height()} * (p + 1) / parts);
    // The band limits are copied because they die with each loop pass; what is captured by
    // reference outlives the threads, which are joined below.
    threads.emplace_back([&, first, last] {
      try {
        run(first, last);
      } catch (...) {
        std::lock_guard guard(failureLock);
        if (!failure) failure = std::current_exception();
      }
    });
  }
  // The calling thread does the first band itself. Its exception is held back too, since leaving
  // with unjoined threads would terminate the program.
  try {
    run(0, static_cast<int32_t>(DstClip.Height() / parts));
  } catch (...) {
    std::lock_guard guard(failureLock);
    if (!failure) failure = std::current_exception();
  }
  for (std::thread& t : threads) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

// Checks and cuts the rectangles, builds both tap tables, and picks the cheapest ResampleRows form
// that is exact for them. The clip is cut before the tables are built, so their indices match the
// destination rows and columns actually written.
void KernelResample(TCustomBitmap32* Dst, const TRect& DstRect, TRect DstClip, TCustomBitmap32* Src,
                    const TRect& SrcRect, TCustomKernel& Kernel, TDrawMode CombineOp,
                    const TPixelCombineEvent& CombineCallBack) {
  // Without a callback there is nothing to call per pixel, so the custom mode becomes a plain
  // copy.
  if (CombineOp == dmCustom && !CombineCallBack) CombineOp = dmOpaque;
  if (CombineOp == dmBlend && Src->MasterAlpha() == 0) return;
  IntersectRect(DstClip, DstClip, Dst->BoundsRect());
  IntersectRect(DstClip, DstClip, DstRect);
  if (RectIsEmpty(DstClip)) return;
  // Checked after the empty clip has returned, so a call that draws nothing does not throw for a
  // bad source rectangle.
  if (SrcRect.Left < 0 || SrcRect.Top < 0 || SrcRect.Right > Src->Width() || SrcRect.Bottom > Src->Height())
    throw ERasterError("Invalid SrcRect");
  TMappingTable mapX =
      MakeTapTable(DstRect.Left, DstRect.Right, DstClip.Left, DstClip.Right, SrcRect.Left, SrcRect.Right, Kernel);
  TMappingTable mapY =
      MakeTapTable(DstRect.Top, DstRect.Bottom, DstClip.Top, DstClip.Bottom, SrcRect.Top, SrcRect.Bottom, Kernel);
  if (mapX.empty() || mapY.empty()) return;
  // A cluster left without taps holds floor(Center), which may lie outside the
  // source for exotic kernels; such positions are limited to the source rectangle.
  for (TMappingTable* map : {&mapX, &mapY}) {
    // Positions have to be inside the source because ResampleRows reads through row pointers
    // without any bounds test.
    const int32_t first = map == &mapX ? SrcRect.Left : SrcRect.Top;
    const int32_t last = (map == &mapX ? SrcRect.Right : SrcRect.Bottom) - 1;
    for (TCluster& c : *map)
      for (TPointRec& p : c) p.Pos = std::clamp(p.Pos, first, last);
  }
  const bool rangeCheck = Kernel.RangeCheck();
  // Every final sum is bounded by 255 x (sum of |weights| vertically) x (horizontally).
  const bool narrow = MaxAbsWeight(mapX) * MaxAbsWeight(mapY) * 255 <= INT32_MAX && MaxAbsWeight(mapX) <= INT16_MAX;
  try {
    // The choice is made once here so that the inner loops carry no test for it. With the 320 of
    // the cubic example on both axes the bound is 320 x 320 x 255 = 26112000, well within 32 bits.
    if (narrow) {
      if (rangeCheck) ResampleRows<int32_t, true>(Dst, DstClip, Src, mapX, mapY, CombineOp, CombineCallBack);
      else ResampleRows<int32_t, false>(Dst, DstClip, Src, mapX, mapY, CombineOp, CombineCallBack);
    } else {
      if (rangeCheck) ResampleRows<int64_t, true>(Dst, DstClip, Src, mapX, mapY, CombineOp, CombineCallBack);
      else ResampleRows<int64_t, false>(Dst, DstClip, Src, mapX, mapY, CombineOp, CombineCallBack);
    }
  } catch (...) {
    EndMmxState();
    throw;
  }
  EndMmxState();
}

// ---- Row pass (portable form) ----------------------------------------------------------

TKernelRowPass* KernelRowPass = &raster_portable::KernelRowPass;
// ResampleRows calls through these two pointers, possibly from several threads at once, so they
// must not be changed while a resampling runs. A replacement has to give the same integer sums as
// the portable form.
TKernelColumnSweep* KernelColumnSweep = &raster_portable::KernelColumnSweep;

namespace raster_portable {
// Adds four weighted rows of sums into Sums. With First set the old contents are overwritten,
// which lets the caller reuse the buffer without clearing it. All four row pointers must be
// readable for Count values, even those with weight 0, and the caller must have shown that no sum
// leaves 32 bits.
void KernelColumnSweep(int32_t* Sums, const int32_t* const H[4], const int32_t W[4], size_t Count, bool First) {
  const int32_t* h0 = H[0];
  const int32_t* h1 = H[1];
  const int32_t* h2 = H[2];
  const int32_t* h3 = H[3];
  const int32_t w0 = W[0], w1 = W[1], w2 = W[2], w3 = W[3];
  if (First)
    for (size_t k = 0; k < Count; ++k) Sums[k] = w0 * h0[k] + w1 * h1[k] + w2 * h2[k] + w3 * h3[k];
  else
    for (size_t k = 0; k < Count; ++k) Sums[k] += w0 * h0[k] + w1 * h1[k] + w2 * h2[k] + w3 * h3[k];
}

// Scalar counterpart of the SSE2 row pass: for each of Count columns it adds up the column's pairs
// and writes four channel sums.
void KernelRowPass(const TColor32* Row, const TKernelRowTaps& Taps, int32_t Count, int32_t* Out) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(Row);
  for (int32_t i = 0; i < Count; ++i) {
    int32_t s[4] = {0, 0, 0, 0};
    for (int32_t p = Taps.PairStart[static_cast<size_t>(i)]; p < Taps.PairStart[static_cast<size_t>(i) + 1]; ++p) {
      const uint32_t packed = Taps.Weights[static_cast<size_t>(p)];
      // The cast to int16_t restores the sign, so a half of 0xFFF0 is read as -16 and not as
      // 65520.
      const int32_t wa = static_cast<int16_t>(packed & 0xFFFFu);
      const int32_t wb = static_cast<int16_t>(packed >> 16);
      const uint8_t* a = bytes + static_cast<size_t>(Taps.PosA[static_cast<size_t>(p)]) * 4;
      const uint8_t* b = bytes + static_cast<size_t>(Taps.PosB[static_cast<size_t>(p)]) * 4;
      for (int k = 0; k < 4; ++k) s[k] += wa * a[k] + wb * b[k];
    }
    for (int k = 0; k < 4; ++k) Out[static_cast<size_t>(i) * 4 + k] = s[k];
  }
}
}  // namespace raster_portable

// ---- TKernelResampler ---------------------------------------------------------------

TKernelResampler::TKernelResampler(TCustomBitmap32* ABitmap)
    : TCustomResampler(ABitmap), FKernel(std::make_unique<TBoxKernel>()) {}

// This does not rebuild the weight table itself; in the table modes, PrepareSampling is what
// tabulates the new kernel.
void TKernelResampler::SetKernel(std::unique_ptr<TCustomKernel> Value) {
  if (!Value || Value.get() == FKernel.get()) return;
  FKernel = std::move(Value);
  Changed();
}

// The new kernel starts with its default parameters. Naming the current class again changes
// nothing, so parameters already set on it survive.
void TKernelResampler::SetKernelClassName(const QString& Value) {
  if (Value.isEmpty() || Value == FKernel->ClassName()) return;
  const TKernelClass* c = FindKernelClass(Value);
  if (c == nullptr) return;
  FKernel = c->Create();
  Changed();
}

void TKernelResampler::SetKernelMode(TKernelMode Value) {
  if (Value == FKernelMode) return;
  FKernelMode = Value;
  Changed();
}

// The minimum of 2 keeps the divisor FTableSize - 1 in PrepareSampling from being 0.
void TKernelResampler::SetTableSize(int Value) {
  Value = std::max(Value, 2);
  if (Value == FTableSize) return;
  FTableSize = Value;
  Changed();
}

// Works from the kernel itself; the kernel mode and weight table affect point sampling only.
void TKernelResampler::Resample(TCustomBitmap32* Dst, const TRect& DstRect, TRect DstClip, TCustomBitmap32* Src,
                                const TRect& SrcRect, TDrawMode CombineOp,
                                const TPixelCombineEvent& CombineCallBack) {
  KernelResample(Dst, DstRect, DstClip, Src, SrcRect, *FKernel, CombineOp, CombineCallBack);
}

// ---- Point sampling ----------------------------------------------------------------------

void TKernelResampler::PrepareSampling() {
  TCustomResampler::PrepareSampling();
  if (FBitmap != nullptr) FOuterColor = FBitmap->OuterColor();
  FWeightTable.clear();
  // With no table, Weights evaluates the kernel for each sample.
  if (FKernelMode == kmDynamic) return;
  const int w = CeilInt(FKernel->GetWidth());
  // One row more than FTableSize, so that linear interpolation can read row r + 1 even when r is
  // the row for fraction 1.
  FWeightTable.assign(static_cast<size_t>(FTableSize) + 1, std::vector<int32_t>(static_cast<size_t>(2 * w + 1)));
  for (int r = 0; r <= FTableSize; ++r) {
    std::vector<int32_t>& row = FWeightTable[static_cast<size_t>(r)];
    int32_t sum = 0;
    for (int k = -w; k <= w; ++k) {
      // Row 0 stands for fraction 0 and row FTableSize - 1 for fraction 1; with 32 entries the
      // step is 1/31.
      const float x = static_cast<float>(k) + static_cast<float>(r) / static_cast<float>(FTableSize - 1);
      row[static_cast<size_t>(k + w)] = RoundEven(static_cast<double>(FKernel->Filter(x)) * 256.0);
      sum += row[static_cast<size_t>(k + w)];
    }
    // The centre weight takes the rounding error, so each row sums to exactly 256.
    row[static_cast<size_t>(w)] -= sum - 256;
  }
}

void TKernelResampler::FinalizeSampling() {
  FWeightTable.clear();
  TCustomResampler::FinalizeSampling();
}

// Fills 2w + 1 weights, out[i + w] for the pixel i steps from the rounded-up coordinate. For
// coordinate 2.25 the reference is pixel 3 and d is 0.75; the linear kernel gives pixel 2
// Filter(-0.25) = 0.75, or 192, and pixel 3 the other 64.
void TKernelResampler::Weights(float d, int w, int32_t* out) {
  const size_t n = static_cast<size_t>(2 * w + 1);
  if (FKernelMode == kmDynamic || FWeightTable.empty()) {
    int32_t sum = 0;
    for (int i = -w; i <= w; ++i) {
      out[i + w] = RoundEven(static_cast<double>(FKernel->Filter(static_cast<float>(i) + d)) * 256.0);
      sum += out[i + w];
    }
    out[w] -= sum - 256;
    return;
  }
  const int last = FTableSize;
  if (FKernelMode == kmTableNearest) {
    // With 32 entries, d = 0.75 gives 23.25 and so row 23.
    const int r = std::clamp(RoundEven(static_cast<double>(d) * (FTableSize - 1)), 0, last);
    std::copy_n(FWeightTable[static_cast<size_t>(r)].begin(), n, out);
    return;
  }
  // The row position in 16.16 fixed point: the high half selects a row, the low half is the share
  // of the next one. For d = 0.75 and 32 entries that is row 23 with a share of 16384 / 65536.
  const int32_t p = RoundEven(static_cast<double>(d) * (FTableSize - 1) * 65536.0);
  const int r = std::clamp(p >> 16, 0, last - 1);
  const int32_t f = p & 0xFFFF;
  const std::vector<int32_t>& a = FWeightTable[static_cast<size_t>(r)];
  const std::vector<int32_t>& b = FWeightTable[static_cast<size_t>(r) + 1];
  int32_t sum = 0;
  for (size_t i = 0; i < n; ++i) {
    // Truncating division, as the integer divide of the formula.
    out[i] = a[i] + static_cast<int32_t>((int64_t{b[i] - a[i]} * f + 0x7FFF) / 65536);
    sum += out[i];
  }
  // Both rows sum to 256, but rounding each entry separately can shift the total, so the centre is
  // corrected again.
  out[w] -= sum - 256;
}

// Weighs the pixels around (ceil X, ceil Y), with colours premultiplied by alpha so that
// transparent pixels lend no colour, then divides the alpha out again. The access mode decides
// what happens at the clip edge: wrapping folds coordinates back in, the safe mode fills missing
// taps with the outer colour, and the transparent edge mode leaves them out, which fades the
// border.
TColor32 TKernelResampler::GetSampleFloat(float X, float Y) {
  if (FBitmap == nullptr || FBitmap->Empty()) return FOuterColor;
  const int w = CeilInt(FKernel->GetWidth());
  const int32_t cX = CeilInt(X), cY = CeilInt(Y);
  const TRect& clip = FClipRect;
  int loX = -w, hiX = w, loY = -w, hiY = w;
  bool edge = false;
  // An empty clip rectangle has no pixel to fold onto.
  if (FPixelAccessMode == pamWrap && RectIsEmpty(clip)) return FOuterColor;
  if (FPixelAccessMode == pamSafe || FPixelAccessMode == pamTransparentEdge) {
    if (cX < clip.Left || cX > clip.Right || cY < clip.Top || cY > clip.Bottom)
      return FPixelAccessMode == pamSafe ? FOuterColor : 0;
    // Cuts the window to pixels inside the clip. For a clip of 0..10, cX = 9 and w = 2, hiX
    // becomes min(2, 10 - 9 - 1) = 0, so pixel 9 is the last one read.
    loX = static_cast<int>(std::max<int64_t>(-w, int64_t{clip.Left} - cX));
    hiX = static_cast<int>(std::min<int64_t>(w, int64_t{clip.Right} - cX - 1));
    loY = static_cast<int>(std::max<int64_t>(-w, int64_t{clip.Top} - cY));
    hiY = static_cast<int>(std::min<int64_t>(w, int64_t{clip.Bottom} - cY - 1));
    edge = loX != -w || hiX != w || loY != -w || hiY != w;
  }
  std::vector<int32_t> hw(static_cast<size_t>(2 * w + 1)), vw(hw.size());
  Weights(static_cast<float>(cX) - X, w, hw.data());
  Weights(static_cast<float>(cY) - Y, w, vw.data());

  // Premultiplied channel sums in B, G, R order and alpha; 64-bit so that no
  // kernel can overflow them.
  int64_t sum[3] = {0, 0, 0}, alpha = 0;
  const auto add = [](TColor32 c, int64_t weight, int64_t* s, int64_t& a) {
    const uint32_t ca = c >> 24;
    if (ca == 0) return;
    a += weight * ca;
    for (int k = 0; k < 3; ++k) {
      const uint32_t ch = (c >> (8 * k)) & 0xFFu;
      s[k] += weight * (ca == 255 ? ch : ch * ca / 255);
    }
  };
  const bool wrap = FPixelAccessMode == pamWrap;
  for (int j = loY; j <= hiY; ++j) {
    const int64_t vj = vw[static_cast<size_t>(j + w)];
    // A row with weight 0 cannot contribute, so its pixels are not read.
    if (vj == 0) continue;
    int64_t rowSum[3] = {0, 0, 0}, rowAlpha = 0;
    int32_t y = static_cast<int32_t>(int64_t{cY} + j);
    // The upper limit passed is the last valid index, while clip.Bottom lies one past it.
    if (wrap) y = FBitmap->WrapProcVert()(y, clip.Top, clip.Bottom - 1);
    for (int i = loX; i <= hiX; ++i) {
      int32_t x = static_cast<int32_t>(int64_t{cX} + i);
      if (wrap) x = FBitmap->WrapProcHorz()(x, clip.Left, clip.Right - 1);
      add(FBitmap->Pixel(x, y), hw[static_cast<size_t>(i + w)], rowSum, rowAlpha);
    }
    // The vertical weight is the same for the whole row, so it is applied once to the row's sums.
    for (int k = 0; k < 3; ++k) sum[k] += rowSum[k] * vj;
    alpha += rowAlpha * vj;
  }
  // Gives the outer colour the weights of the taps cut off above, so that the weights used still
  // add up to a full pixel. A fully transparent outer colour would add nothing.
  if (FPixelAccessMode == pamSafe && edge && (FOuterColor >> 24) != 0) {
    for (int j = -w; j <= w; ++j)
      for (int i = -w; i <= w; ++i)
        if (i < loX || i > hiX || j < loY || j > hiY)
          add(FOuterColor, int64_t{hw[static_cast<size_t>(i + w)]} * vw[static_cast<size_t>(j + w)], sum, alpha);
  }
  const bool rangeCheck = FKernel->RangeCheck();
  const auto limit = [rangeCheck](int64_t v) { return rangeCheck ? std::clamp<int64_t>(v, 0, 255) : (v & 0xFF); };
  // Adding 0x7FFF before the shift rounds to nearest, with exact halves going down.
  const int64_t a = limit((alpha + 0x7FFF) >> 16);
  // Returning here also keeps the division by a below from meeting 0.
  if (a <= 0) return 0;
  TColor32 result = static_cast<TColor32>(a) << 24;
  for (int k = 0; k < 3; ++k) {
    // With alpha 128, a premultiplied value of 64 becomes 64 x 255 / 128 = 127.
    const int64_t v = (sum[k] + 0x7FFF) >> 16;
    // Undo the premultiplication.
    result |= static_cast<TColor32>(limit(a == 255 ? v : v * 255 / a)) << (8 * k);
  }
  return result;
}
