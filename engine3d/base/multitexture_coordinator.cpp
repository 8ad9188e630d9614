/*
 * Sends texture-coordinate, texgen, enable and array calls to no texture unit, the main one, the
 * second, both, or a chosen list. A coordinator holds one function pointer per GL call, and a mode
 * change repoints them all through TMultitextureRoutes::Point. The routines are static, so at call
 * time they look up the thread's GL table, state cache or coordinator. Mode changes pass through
 * SetMode, which BeginUpdate and EndUpdate can defer, and PushState and PopState bring back an
 * earlier mode. ThreadMultitextureCoordinator finds the current context's coordinator through a
 * per-thread cache.
 */
#include "engine3d/base/multitexture_coordinator.h"

#include "engine3d/state_cache.h"
#include "platform/gl/thread_gl_table.h"
#include "platform/rtl/assertions.h"

#include <atomic>

namespace {

using TGLTable = TGLExtensionsAndEntryPoints;

// Bumped whenever a coordinator goes, so a thread's cached pointer is never
// trusted after its context (and coordinator) may have been freed and another
// context made at the same address.
std::atomic<uint64_t> coordinatorEpoch{0};

// An entry counts only while both the context and the epoch still match; a matching context
// pointer alone proves nothing, since addresses are reused.
struct TCoordinatorCache {
  TGLContext* Context = nullptr;
  TGLMultitextureCoordinator* Coordinator = nullptr;
  uint64_t Epoch = 0;
};
thread_local TCoordinatorCache tCoordinatorCache;

TGLStateCache& CurrentStates() { return RequireCurrentContext()->GLStates(); }

// Being noreturn, it may end a switch case or a value-returning function without a break or
// return.
[[noreturn]] void CoordinatorAssertion(int line) { RaiseAssertion("Assertion failure", "multitexture_coordinator", line); }

}  // namespace

// The routines the entries point at, one set per GL function. Member is the
// table's entry; the arbitrary routines read the list of the current
// context's coordinator (the one whose entry was called).
struct TMultitextureRoutes {
  // Declared for any signature and defined only for void(Args...), so that the argument list is
  // deduced from the function type and each routine has exactly the type of the pointer it is
  // stored in.
  template <auto Member, typename Signature>
  struct TPlain;
  template <auto Member, typename... Args>
  struct TPlain<Member, void(Args...)> {
    static void Null(Args...) {}
    static void Thread(Args... args) { (ThreadGLFunctions().*Member)(args...); }
    // The context's own function, or the thread-table call when its table has
    // not loaded the entry (that call raises naming the entry).
    static void (*Main(TGLContext* owner))(Args...) {
      // The address is fetched once, when the mode is set, which spares later calls the
      // thread-table lookup. An entry left on Thread stays there until the mode is set anew, but
      // looks up the table on each call.
      if (owner)
        if (auto address = (owner->GL().*Member).Address()) return address;
      return &Thread;
    }
  };

  // Returns the live list, not a copy, so a changed list takes effect on the next call without
  // repointing anything.
  static const std::vector<GLuint>& Units() { return ThreadMultitextureCoordinator()->FComplexMapping; }

  // Texture coordinates: Member the plain function, Multi its glMultiTexCoord.
  template <auto Member, auto Multi, typename Signature>
  struct TCoord;
  template <auto Member, auto Multi, typename... Args>
  struct TCoord<Member, Multi, void(Args...)> {
    // glMultiTexCoord takes the unit as an argument, so coordinates need no change of the active
    // unit and leave nothing to restore.
    static void Second(Args... args) { (ThreadGLFunctions().*Multi)(GL_TEXTURE1, args...); }
    static void Dual(Args... args) {
      TGLTable& gl = ThreadGLFunctions();
      (gl.*Member)(args...);
      (gl.*Multi)(GL_TEXTURE1, args...);
    }
    static void Arbitrary(Args... args) {
      TGLTable& gl = ThreadGLFunctions();
      // With an empty list nothing is sent, the same effect as Null.
      for (const GLuint unit : Units()) (gl.*Multi)(unit, args...);
    }
  };

  // Generation and enables: per active unit.
  template <auto Member, typename Signature>
  struct TUnit;
  template <auto Member, typename... Args>
  struct TUnit<Member, void(Args...)> {
    // Texgen and enables act on the active texture unit, so it must be selected first. That goes
    // through the state cache, not straight to GL, to keep the cache's record in step. Unit 1 is
    // left active.
    static void Second(Args... args) {
      CurrentStates().SetActiveTexture(1);
      (ThreadGLFunctions().*Member)(args...);
    }
    static void Dual(Args... args) {
      TGLStateCache& states = CurrentStates();
      TGLTable& gl = ThreadGLFunctions();
      states.SetActiveTexture(0);
      (gl.*Member)(args...);
      states.SetActiveTexture(1);
      (gl.*Member)(args...);
    }
    static void Arbitrary(Args... args) {
      TGLStateCache& states = CurrentStates();
      TGLTable& gl = ThreadGLFunctions();
      for (const GLuint unit : Units()) {
        // The cache counts units from 0 while the list holds GL enums: GL_TEXTURE3 - GL_TEXTURE0
        // gives 3.
        states.SetActiveTexture(int32_t(unit - GL_TEXTURE0));
        (gl.*Member)(args...);
      }
    }
  };

  // Arrays: per client unit, the client unit returned to 0 after the second.
  template <auto Member, typename Signature>
  struct TClient;
  template <auto Member, typename... Args>
  struct TClient<Member, void(Args...)> {
    static void Second(Args... args) {
      TGLTable& gl = ThreadGLFunctions();
      gl.ClientActiveTexture(GL_TEXTURE1);
      (gl.*Member)(args...);
      // The client unit is GL state that outlives the call; without this reset, a following call
      // that selects no unit, such as the first one in Dual, would land on unit 1.
      gl.ClientActiveTexture(GL_TEXTURE0);
    }
    // The first call selects no unit, so it relies on client unit 0 being selected on entry.
    static void Dual(Args... args) {
      TGLTable& gl = ThreadGLFunctions();
      (gl.*Member)(args...);
      gl.ClientActiveTexture(GL_TEXTURE1);
      (gl.*Member)(args...);
      gl.ClientActiveTexture(GL_TEXTURE0);
    }
    static void Arbitrary(Args... args) {
      TGLTable& gl = ThreadGLFunctions();
      for (const GLuint unit : Units()) {
        gl.ClientActiveTexture(unit);
        (gl.*Member)(args...);
      }
    }
  };

  // Points every entry of c at the routines of mode.
  static void Point(TGLMultitextureCoordinator& c, TMapTexCoordMode mode);
};

namespace {

using TR = TMultitextureRoutes;
using F2 = void(GLfloat, GLfloat);
using F3 = void(GLfloat, GLfloat, GLfloat);
using F4 = void(GLfloat, GLfloat, GLfloat, GLfloat);
using FV = void(const GLfloat*);
using FGenf = void(GLenum, GLenum, GLfloat);
using FGenfv = void(GLenum, GLenum, const GLfloat*);
using FGeni = void(GLenum, GLenum, GLint);
using FGeniv = void(GLenum, GLenum, const GLint*);
using FPointer = void(GLint, GLenum, GLsizei, const void*);
using FEnum = void(GLenum);

using C2f = TR::TCoord<&TGLTable::TexCoord2f, &TGLTable::MultiTexCoord2f, F2>;
using C2fv = TR::TCoord<&TGLTable::TexCoord2fv, &TGLTable::MultiTexCoord2fv, FV>;
using C3f = TR::TCoord<&TGLTable::TexCoord3f, &TGLTable::MultiTexCoord3f, F3>;
using C3fv = TR::TCoord<&TGLTable::TexCoord3fv, &TGLTable::MultiTexCoord3fv, FV>;
using C4f = TR::TCoord<&TGLTable::TexCoord4f, &TGLTable::MultiTexCoord4f, F4>;
using C4fv = TR::TCoord<&TGLTable::TexCoord4fv, &TGLTable::MultiTexCoord4fv, FV>;
using UGenf = TR::TUnit<&TGLTable::TexGenf, FGenf>;
using UGenfv = TR::TUnit<&TGLTable::TexGenfv, FGenfv>;
using UGeni = TR::TUnit<&TGLTable::TexGeni, FGeni>;
using UGeniv = TR::TUnit<&TGLTable::TexGeniv, FGeniv>;
using UEnable = TR::TUnit<&TGLTable::Enable, FEnum>;
using UDisable = TR::TUnit<&TGLTable::Disable, FEnum>;
using KPointer = TR::TClient<&TGLTable::TexCoordPointer, FPointer>;
using KEnable = TR::TClient<&TGLTable::EnableClientState, FEnum>;
using KDisable = TR::TClient<&TGLTable::DisableClientState, FEnum>;

template <auto Member, typename Signature>
using P = TR::TPlain<Member, Signature>;

}  // namespace

// Only assigns the fifteen pointers; checking the extension and recording the mode are left to
// SetMode, its caller.
void TMultitextureRoutes::Point(TGLMultitextureCoordinator& c, TMapTexCoordMode mode) {
  switch (mode) {
    case mtcmUndefined:
      CoordinatorAssertion(__LINE__);
    // Null mode uses do-nothing routines instead of null pointers, so callers can call an entry
    // without testing it.
    case mtcmNull:
      c.TexCoord2f = &P<&TGLTable::TexCoord2f, F2>::Null;
      c.TexCoord2fv = &P<&TGLTable::TexCoord2fv, FV>::Null;
      c.TexCoord3f = &P<&TGLTable::TexCoord3f, F3>::Null;
      c.TexCoord3fv = &P<&TGLTable::TexCoord3fv, FV>::Null;
      c.TexCoord4f = &P<&TGLTable::TexCoord4f, F4>::Null;
      c.TexCoord4fv = &P<&TGLTable::TexCoord4fv, FV>::Null;
      c.TexGenf = &P<&TGLTable::TexGenf, FGenf>::Null;
      c.TexGenfv = &P<&TGLTable::TexGenfv, FGenfv>::Null;
      c.TexGeni = &P<&TGLTable::TexGeni, FGeni>::Null;
      c.TexGeniv = &P<&TGLTable::TexGeniv, FGeniv>::Null;
      c.TexCoordPointer = &P<&TGLTable::TexCoordPointer, FPointer>::Null;
      c.EnableClientState = &P<&TGLTable::EnableClientState, FEnum>::Null;
      c.DisableClientState = &P<&TGLTable::DisableClientState, FEnum>::Null;
      c.Enable = &P<&TGLTable::Enable, FEnum>::Null;
      c.Disable = &P<&TGLTable::Disable, FEnum>::Null;
      return;
    // The one mode whose pointers can depend on the owner, as they may be addresses from its
    // context's table. The other modes use the same routines for every coordinator.
    case mtcmMain: {
      TGLContext* owner = c.Owner();
      c.TexCoord2f = P<&TGLTable::TexCoord2f, F2>::Main(owner);
      c.TexCoord2fv = P<&TGLTable::TexCoord2fv, FV>::Main(owner);
      c.TexCoord3f = P<&TGLTable::TexCoord3f, F3>::Main(owner);
      c.TexCoord3fv = P<&TGLTable::TexCoord3fv, FV>::Main(owner);
      c.TexCoord4f = P<&TGLTable::TexCoord4f, F4>::Main(owner);
      c.TexCoord4fv = P<&TGLTable::TexCoord4fv, FV>::Main(owner);
      c.TexGenf = P<&TGLTable::TexGenf, FGenf>::Main(owner);
      c.TexGenfv = P<&TGLTable::TexGenfv, FGenfv>::Main(owner);
      c.TexGeni = P<&TGLTable::TexGeni, FGeni>::Main(owner);
      c.TexGeniv = P<&TGLTable::TexGeniv, FGeniv>::Main(owner);
      c.TexCoordPointer = P<&TGLTable::TexCoordPointer, FPointer>::Main(owner);
      c.EnableClientState = P<&TGLTable::EnableClientState, FEnum>::Main(owner);
      c.DisableClientState = P<&TGLTable::DisableClientState, FEnum>::Main(owner);
      c.Enable = P<&TGLTable::Enable, FEnum>::Main(owner);
      c.Disable = P<&TGLTable::Disable, FEnum>::Main(owner);
      return;
    }
    case mtcmSecond:
      c.TexCoord2f = &C2f::Second;
      c.TexCoord2fv = &C2fv::Second;
      c.TexCoord3f = &C3f::Second;
      c.TexCoord3fv = &C3fv::Second;
      c.TexCoord4f = &C4f::Second;
      c.TexCoord4fv = &C4fv::Second;
      c.TexGenf = &UGenf::Second;
      c.TexGenfv = &UGenfv::Second;
      c.TexGeni = &UGeni::Second;
      c.TexGeniv = &UGeniv::Second;
      c.TexCoordPointer = &KPointer::Second;
      c.EnableClientState = &KEnable::Second;
      c.DisableClientState = &KDisable::Second;
      c.Enable = &UEnable::Second;
      c.Disable = &UDisable::Second;
      return;
    case mtcmDual:
      c.TexCoord2f = &C2f::Dual;
      c.TexCoord2fv = &C2fv::Dual;
      c.TexCoord3f = &C3f::Dual;
      c.TexCoord3fv = &C3fv::Dual;
      c.TexCoord4f = &C4f::Dual;
      c.TexCoord4fv = &C4fv::Dual;
      c.TexGenf = &UGenf::Dual;
      c.TexGenfv = &UGenfv::Dual;
      c.TexGeni = &UGeni::Dual;
      c.TexGeniv = &UGeniv::Dual;
      c.TexCoordPointer = &KPointer::Dual;
      c.EnableClientState = &KEnable::Dual;
      c.DisableClientState = &KDisable::Dual;
      c.Enable = &UEnable::Dual;
      c.Disable = &UDisable::Dual;
      return;
    case mtcmArbitrary:
      c.TexCoord2f = &C2f::Arbitrary;
      c.TexCoord2fv = &C2fv::Arbitrary;
      c.TexCoord3f = &C3f::Arbitrary;
      c.TexCoord3fv = &C3fv::Arbitrary;
      c.TexCoord4f = &C4f::Arbitrary;
      c.TexCoord4fv = &C4fv::Arbitrary;
      c.TexGenf = &UGenf::Arbitrary;
      c.TexGenfv = &UGenfv::Arbitrary;
      c.TexGeni = &UGeni::Arbitrary;
      c.TexGeniv = &UGeniv::Arbitrary;
      c.TexCoordPointer = &KPointer::Arbitrary;
      c.EnableClientState = &KEnable::Arbitrary;
      c.DisableClientState = &KDisable::Arbitrary;
      c.Enable = &UEnable::Arbitrary;
      c.Disable = &UDisable::Arbitrary;
      return;
  }
}

// ---- TGLMultitextureCoordinator --------------------------------------------

TGLMultitextureCoordinator::TGLMultitextureCoordinator(TGLContext* AOwner) : TAbstractMultitextureCoordinator(AOwner) {
  // Gives every entry a callable target from the start. SetMode returns early on an unchanged
  // mode, so this needs the initial mode to differ from mtcmNull.
  MapTexCoordToNull();
}

// One counter serves all coordinators, so the end of any of them makes each thread repeat its
// lookup once.
TGLMultitextureCoordinator::~TGLMultitextureCoordinator() { coordinatorEpoch.fetch_add(1, std::memory_order_acq_rel); }

const TMultitextureCoordinatorClass& TGLMultitextureCoordinator::StaticClass() {
  static const TMultitextureCoordinatorClass info("TGLMultitextureCoordinator",
                                                  &TAbstractMultitextureCoordinator::StaticClass(),
                                                  &TMultitextureCoordinatorClass::Construct<TGLMultitextureCoordinator>);
  return info;
}

void TGLMultitextureCoordinator::RequireMultitexture() const {
  const TGLExtensionsAndEntryPoints& gl = FOwner ? FOwner->GL() : ThreadGLFunctions();
  if (!gl.ARB_multitexture) CoordinatorAssertion(__LINE__);
}

// During an update only the wish is recorded, and a later one overwrites it. Otherwise the mode is
// stored last, so a failed multitexture check leaves the old mode and its pointers together.
void TGLMultitextureCoordinator::SetMode(TMapTexCoordMode mode) {
  if (FUpdCount != 0) {
    FUpdNewMode = mode;
    return;
  }
  if (FMapTexCoordMode == mode) return;
  // The list mode needs the extension even for unit 0 alone, because its routines use the
  // multitexture calls throughout.
  if (mode == mtcmSecond || mode == mtcmDual || mode == mtcmArbitrary) RequireMultitexture();
  TMultitextureRoutes::Point(*this, mode);
  FMapTexCoordMode = mode;
}

void TGLMultitextureCoordinator::MapTexCoordToNull() { SetMode(mtcmNull); }

void TGLMultitextureCoordinator::MapTexCoordToMain() { SetMode(mtcmMain); }

void TGLMultitextureCoordinator::MapTexCoordToSecond() {
  if (FSecondTextureUnitForbidden) {
    // With unit 1 forbidden nothing remains of "second only", hence null; the dual mode below
    // still has unit 0 and falls back to main.
    MapTexCoordToNull();
    return;
  }
  SetMode(mtcmSecond);
}

void TGLMultitextureCoordinator::MapTexCoordToDual() {
  if (FSecondTextureUnitForbidden) {
    MapTexCoordToMain();
    return;
  }
  SetMode(mtcmDual);
}

// highIndex is the last valid index, not a count: -1 means an empty list, and units is then not
// read. The new list is built aside because units may point into FComplexMapping itself.
void TGLMultitextureCoordinator::MapTexCoordToArbitrary(const GLuint* units, int highIndex) {
  std::vector<GLuint> kept;
  for (int i = 0; i <= highIndex; ++i) {
    if (FSecondTextureUnitForbidden && units[i] == GL_TEXTURE1) continue;
    kept.push_back(units[i]);
  }
  FComplexMapping = std::move(kept);
  // Holds the highest index as well: three units give 2, none gives -1.
  FComplexMappingN = int32_t(FComplexMapping.size()) - 1;
  // If the list mode is already on, this returns without repointing; the new list still applies,
  // since the routines read it on each call.
  SetMode(mtcmArbitrary);
}

void TGLMultitextureCoordinator::MapTexCoordToArbitrary(const std::vector<GLuint>& units) {
  MapTexCoordToArbitrary(units.data(), int(units.size()) - 1);
}

void TGLMultitextureCoordinator::MapTexCoordToArbitrary(uint32_t bitWiseUnits) {
  std::vector<GLuint> units;
  // Bit n stands for GL_TEXTURE0 + n, so 5 (binary 101) gives units 0 and 2, in ascending order.
  // Bits above 7 are ignored.
  for (GLuint n = 0; n < 8; ++n)
    if (bitWiseUnits & (1u << n)) units.push_back(GL_TEXTURE0 + n);
  MapTexCoordToArbitrary(units);
}

// From main mode (mask 1), adding 4 gives 5, units 0 and 2. In null mode GetBitWiseMapping raises,
// so some unit must be mapped already.
void TGLMultitextureCoordinator::MapTexCoordToArbitraryAdd(uint32_t bitWiseUnits) {
  MapTexCoordToArbitrary(bitWiseUnits | GetBitWiseMapping());
}

uint32_t TGLMultitextureCoordinator::GetBitWiseMapping() const {
  // Inside an update the pending mode counts, so several adds in one update build on each other.
  switch (FUpdCount > 0 ? FUpdNewMode : FMapTexCoordMode) {
    case mtcmMain:
      return 1;
    case mtcmDual:
      return 3;
    case mtcmSecond:
      return 2;
    case mtcmArbitrary: {
      uint32_t bits = 0;
      // The mask keeps the shift below 32, as a wider shift of a 32-bit value is undefined.
      // GL_TEXTURE2 sets bit 2, value 4.
      for (const GLuint unit : FComplexMapping) bits |= 1u << ((unit - GL_TEXTURE0) & 31u);
      return bits;
    }
    case mtcmNull:
    case mtcmUndefined:
      break;
  }
  CoordinatorAssertion(__LINE__);
}

std::vector<GLuint> TGLMultitextureCoordinator::ComplexMapping() const { return FComplexMapping; }

void TGLMultitextureCoordinator::SetMapTexCoordMode(TMapTexCoordMode mode) { ApplyMode(mode); }

// Goes through the MapTexCoordTo calls instead of SetMode, so a ban on the second unit is honoured
// as it stands when the mode is applied.
void TGLMultitextureCoordinator::ApplyMode(TMapTexCoordMode mode) {
  switch (mode) {
    case mtcmNull:
      MapTexCoordToNull();
      return;
    case mtcmMain:
      MapTexCoordToMain();
      return;
    case mtcmSecond:
      MapTexCoordToSecond();
      return;
    case mtcmDual:
      MapTexCoordToDual();
      return;
    case mtcmArbitrary: {
      // Passing the list through again filters it afresh, dropping GL_TEXTURE1 if it has been
      // forbidden since.
      const std::vector<GLuint> units = FComplexMapping;
      MapTexCoordToArbitrary(units);
      return;
    }
    case mtcmUndefined:
      break;
  }
  CoordinatorAssertion(__LINE__);
}

void TGLMultitextureCoordinator::BeginUpdate() {
  // Only the outermost call seeds the pending mode; a nested one must not overwrite a change
  // already waiting.
  if (FUpdCount == 0) FUpdNewMode = FMapTexCoordMode;
  ++FUpdCount;
}

void TGLMultitextureCoordinator::EndUpdate() {
  if (FUpdCount <= 0) return;
  // The count must reach zero before ApplyMode runs, or SetMode would merely record the mode
  // again. An unmatched EndUpdate is ignored above.
  if (--FUpdCount > 0) return;
  if (FUpdNewMode == FMapTexCoordMode) return;
  ApplyMode(FUpdNewMode);
}

void TGLMultitextureCoordinator::PushState() {
  // Inside an update the current mode may be about to change, so saving it is refused.
  if (FUpdCount != 0) CoordinatorAssertion(__LINE__);
  FStateStack.push_back(FMapTexCoordMode);
}

void TGLMultitextureCoordinator::PopState() {
  if (FUpdCount != 0 || FStateStack.empty()) CoordinatorAssertion(__LINE__);
  // Applied before the pop, so if applying raises, the saved mode stays on the stack.
  ApplyMode(FStateStack.back());
  FStateStack.pop_back();
}

// ---- The thread's coordinator ------------------------------------------------

TGLMultitextureCoordinator* ThreadMultitextureCoordinator() {
  TGLContext* context = ThreadCurrentContext();
  if (!context) throw EAbort();
  TCoordinatorCache& cache = tCoordinatorCache;
  // Read before the lookup, so a coordinator destroyed meanwhile leaves an older epoch in the
  // cache and the next call looks again.
  const uint64_t epoch = coordinatorEpoch.load(std::memory_order_acquire);
  if (cache.Context != context || cache.Epoch != epoch || !cache.Coordinator) {
    // Gives null if the context's coordinator is of another class; a null is never taken as
    // cached, so the next call retries.
    cache.Coordinator = dynamic_cast<TGLMultitextureCoordinator*>(context->MultitextureCoordinator());
    cache.Context = context;
    cache.Epoch = epoch;
  }
  return cache.Coordinator;
}

// Registers the class descriptor, not an object; instances come from its Construct function.
void MultitextureUnitInitialization() { SetMultitextureCoordinatorClass(&TGLMultitextureCoordinator::StaticClass()); }
