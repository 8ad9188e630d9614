// Change notification of the engine's base classes and the RGBA colour: what an
// owner hears, the conversions to packed colours and HSVA, and the colour's
// stored form.

#include "engine3d/base_classes.h"
#include "engine3d/color.h"
#include "engine3d/component_streams.h"
#include "platform/rtl/assertions.h"
#include "platform/rtl/sys_utils.h"
#include "platform/ui/graphics.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstring>
#include <memory>
#include <vector>

namespace color_test {

// An updatable component that counts what reaches it.
class TCountingComponent : public TGLUpdateAbleComponent {
public:
  using TGLUpdateAbleComponent::TGLUpdateAbleComponent;
  // The sender is logged before the base class runs, so the record is made however the base passes
  // the change on. The base call must stay: it is what carries the change up to this component's
  // own owner.
  void NotifyChange(TObject* Sender) override {
    Senders.push_back(Sender);
    TGLUpdateAbleComponent::NotifyChange(Sender);
  }
  std::vector<TObject*> Senders;
};

// An updatable object that counts what reaches it.
class TCountingObject : public TGLUpdateAbleObject {
public:
  using TGLUpdateAbleObject::TGLUpdateAbleObject;
  void NotifyChange(TObject* Sender) override {
    Senders.push_back(Sender);
    TGLUpdateAbleObject::NotifyChange(Sender);
  }
  std::vector<TObject*> Senders;
};

// A plain persistent owner that answers the notification interface only.
class TListeningOwner : public TPersistent, public IGLNotifyAble {
public:
  // Nothing is passed on from here, and this class has none of the update counting of the two
  // classes above, so the list holds exactly the calls that came through the interface.
  void NotifyChange(TObject* Sender) override { Senders.push_back(Sender); }
  std::vector<TObject*> Senders;
};

class TPlainItem : public TCollectionItem {
public:
  explicit TPlainItem(TCollection* Collection) : TCollectionItem(Collection) {}
  // The class record is a local static, built on first use and kept at one address. Its Construct
  // entry lets a collection that knows only the record create items of this type, which is why the
  // static_cast after collection.Add() is valid.
  static const TCollectionItemClass& Class() {
    static const TCollectionItemClass info("TPlainItem", &TCollectionItem::StaticClass(),
                                           &TCollectionItemClass::Construct<TPlainItem>);
    return info;
  }
  const TClassInfo& ClassType() const override { return Class(); }
  // Raises the item's change by hand, so a test can start a notification without a property to
  // set.
  void Touch() { Changed(false); }
};

// Brackets nest: only the EndUpdate that brings the count back to zero reports. Two NotifyChange
// calls fall inside the bracket, one at depth two and one at depth one, yet the handler and the
// owner each hear a single event.
TEST(EngineNotification, UpdateBatchSendsOneNotificationAtTheLastEndUpdate) {
  TCountingObject owner(nullptr);
  TGLUpdateAbleObject object(&owner);
  int events = 0;
  object.OnNotifyChange = [&](TObject* sender) {
    EXPECT_EQ(sender, &object);
    ++events;
  };
  object.BeginUpdate();
  object.BeginUpdate();
  object.NotifyChange(&object);
  object.EndUpdate();
  object.NotifyChange(&object);
  EXPECT_EQ(events, 0);
  EXPECT_TRUE(owner.Senders.empty());
  object.EndUpdate();
  EXPECT_EQ(events, 1);
  EXPECT_EQ(owner.Senders, std::vector<TObject*>{&object});
}

// A failed EndUpdate must not leave the count below zero. If it did, the matched pair at the end
// would not return it to zero in the usual way and its event could be lost. That pair also shows
// that an empty bracket still sends one event.
TEST(EngineNotification, EndUpdateWithoutBeginIsAnAssertionFailure) {
  TGLUpdateAbleObject object(nullptr);
  int events = 0;
  object.OnNotifyChange = [&](TObject*) { ++events; };
  try {
    object.EndUpdate();
    ADD_FAILURE() << "an unmatched EndUpdate passed";
  } catch (const EAssertionFailed& e) {
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix and the rest of the message is left open.
    EXPECT_EQ(std::string(e.what()).rfind("Assertion failure", 0), 0u) << e.what();
  }
  EXPECT_EQ(object.Updating(), 0);
  EXPECT_EQ(events, 0);
  object.BeginUpdate();
  object.EndUpdate();
  EXPECT_EQ(events, 1);
}

TEST(EngineNotification, ChangesPassUpThroughUpdatableComponents) {
  TCountingComponent top(nullptr);
  // Allocated with top as its owner and never deleted here, since an owning component frees its
  // children. The updatable object is declared later and so is destroyed before both.
  auto* middle = new TCountingComponent(&top);
  TGLUpdateAbleObject object(middle);
  object.NotifyChange(&object);
  EXPECT_EQ(middle->Senders, std::vector<TObject*>{&object});
  // Each level puts itself in as the sender: middle hears the object, while top hears middle and
  // not the object where the change began.
  EXPECT_EQ(top.Senders, std::vector<TObject*>{middle});
}

TEST(EngineNotification, NotifyCollectionItemChangeReachesItsOwner) {
  TCountingComponent owner(nullptr);
  TNotifyCollection collection(&owner, TPlainItem::Class());
  auto* item = static_cast<TPlainItem*>(collection.Add());
  // Adding the item can itself count as a change of the collection, so the list is emptied to
  // leave only what Touch causes.
  owner.Senders.clear();
  item->Touch();
  // The sender is the collection, not the item that was touched.
  EXPECT_EQ(owner.Senders, std::vector<TObject*>{&collection});

  // Without an updatable owner the event stays free for the caller.
  TNotifyCollection loose(nullptr, TPlainItem::Class());
  EXPECT_FALSE(loose.OnNotifyChange);
}

TEST(EngineNotification, InterfaceQueriesAnswerWithoutReferenceCounting) {
  TGLUpdateAbleObject object(nullptr);
  void* found = nullptr;
  EXPECT_EQ(object.QueryInterface(IGLNotifyAble::IID, found), S_OK);
  // The void pointer must be cast back to the interface type it was queried as. With several base
  // classes the interface part may lie at another address than the object, so both sides are
  // compared as IGLNotifyAble.
  EXPECT_EQ(static_cast<IGLNotifyAble*>(found), static_cast<IGLNotifyAble*>(&object));
  EXPECT_EQ(object.QueryInterface(IGLProgessAble::IID, found), E_NOINTERFACE);
  // The pointer still held the result of the first query, so null here proves that a refused query
  // clears it.
  EXPECT_EQ(found, nullptr);
  // The answer -1 means that no count is kept, so a release through the interface cannot destroy
  // an object that lives on the stack.
  EXPECT_EQ(object._AddRef(), -1);
  EXPECT_EQ(object._Release(), -1);
}

// A new colour is opaque black, so setting red to 0 and alpha to 1 changes nothing and stays
// silent. SetDirectColor and Initialize store new values without an event.
TEST(GLColor, ComponentSettersNotifyOnlyOnChangeAndDirectColorNever) {
  TGLColor colour(nullptr);
  EXPECT_EQ(colour.Red(), 0.0f);
  EXPECT_EQ(colour.Alpha(), 1.0f);
  int events = 0;
  colour.OnNotifyChange = [&](TObject*) { ++events; };
  colour.SetRed(0.0f);
  colour.SetAlpha(1.0f);
  EXPECT_EQ(events, 0);
  colour.SetRed(0.5f);
  EXPECT_EQ(events, 1);
  colour.SetDirectColor(TVector4f{{{0.1f, 0.2f, 0.3f, 0.4f}}});
  colour.Initialize(TVector4f{{{0.2f, 0.2f, 0.3f, 0.4f}}});
  EXPECT_EQ(events, 1);
  EXPECT_EQ(colour.Green(), 0.2f);
  colour.SetColor(1, 1, 1, 1);
  colour.SetAsWinColor(clRed);
  colour.SetHSVA(TVector4f{{{10, 1, 1, 1}}});
  // One event from SetRed(0.5f) and one each from SetColor, SetAsWinColor and SetHSVA make four.
  EXPECT_EQ(events, 4);
}

TEST(GLColor, OwnersHearTheColourOnceOrTwice) {
  TListeningOwner listener;
  TGLColor toListener(&listener);
  toListener.BeginUpdate();
  toListener.SetGreen(1.0f);  // the interface call comes even while updating
  EXPECT_EQ(listener.Senders, std::vector<TObject*>{&toListener});

  TCountingObject updatable(nullptr);
  TGLColor toUpdatable(&updatable);
  toUpdatable.SetBlue(1.0f);
  // A single change reaches an updatable owner twice with the same sender, where the plain
  // listener above heard it once. Code that counts colour changes in such an owner has to allow
  // for this.
  EXPECT_EQ(updatable.Senders, (std::vector<TObject*>{&toUpdatable, &toUpdatable}));

  TCountingComponent component(nullptr);
  TGLColor toComponent(&component);
  toComponent.SetAsWinColor(clBlue);
  EXPECT_EQ(component.Senders.size(), 2u);
}

TEST(GLColor, CreateInitializedSetsQuietlyAndInstallsTheEvent) {
  int events = 0;
  // The caller owns the returned colour. The handler is handed over together with the first value
  // but is not called for it, so it hears later changes only.
  std::unique_ptr<TGLColor> colour(
      TGLColor::CreateInitialized(nullptr, TVector4f{{{0.25f, 0.5f, 0.75f, 1}}}, [&](TObject*) { ++events; }));
  EXPECT_EQ(events, 0);
  EXPECT_EQ(colour->Blue(), 0.75f);
  colour->SetRed(1.0f);
  EXPECT_EQ(events, 1);
  // The address gives the four components in the order red, green, blue, alpha, so index 0 shows
  // what SetRed stored.
  EXPECT_EQ(colour->AsAddress()[0], 1.0f);
}

TEST(GLColor, PackedColoursRoundHalfToEvenAndResolveSystemColours) {
  TGLColor colour(nullptr);
  colour.SetColor(1, 0.5f, 0, 1);
  // Red sits in the lowest byte of the packed colour, green in the next and blue in the third.
  // Here red gives FF and green gives 0.5 * 255 = 127.5.
  EXPECT_EQ(colour.AsWinColor(), 0x000080FF);  // 127.5 rounds to the even 128
  colour.SetColor(1, 0.502f, 0, 1);            // 128.01
  EXPECT_EQ(colour.AsWinColor(), 0x000080FF);
  colour.SetColor(0, 0.498f, 0, 1);  // 126.99
  EXPECT_EQ(colour.AsWinColor(), 0x00007F00);
  colour.SetColor(1.5f, -0.5f, 0, 1);  // outside 0..1: held at the ends, never spilling over
  EXPECT_EQ(colour.AsWinColor(), 0x000000FF);

  // The odd start values, alpha 0.2 above all, show that SetAsWinColor replaces all four
  // components and makes the colour opaque.
  colour.SetColor(0.3f, 0.3f, 0.3f, 0.2f);
  colour.SetAsWinColor(0x0000FF00);
  EXPECT_EQ(colour.Red(), 0.0f);
  EXPECT_EQ(colour.Green(), 1.0f);
  EXPECT_EQ(colour.Blue(), 0.0f);
  EXPECT_EQ(colour.Alpha(), 1.0f);

  // A system colour is a reference to an entry in the desktop's palette, not a mixture of red,
  // green and blue. The way back from the vector can therefore only give the resolved colour, and
  // the comparison is with that.
  const TColor face = ColorToRGB(clBtnFace);
  const TVector4f v = WinColorToColorVector(clBtnFace, 0.5f);
  EXPECT_EQ(ColorVectorToWinColor(v), face);
  EXPECT_EQ(v.W, 0.5f);
}

// Hue is in degrees; saturation, value and alpha run from 0 to 1. One test reads the pair from
// left to right, the other from right to left.
struct THsvaCase {
  TVector4f rgba;
  TVector4f hsva;
};

// For (1, 0, 0.5) red is the largest and the spread is 1, so the raw hue is 60 * (0 - 0.5) = -30,
// which becomes 330. Grey has no spread and black no maximum to divide by; both must give hue 0
// and saturation 0.
TEST(GLColor, HsvaOfColours) {
  const std::vector<THsvaCase> cases = {
      {{{{1, 0, 0, 1}}}, {{{0, 1, 1, 1}}}},
      {{{{0, 0, 1, 0.5f}}}, {{{240, 1, 1, 0.5f}}}},
      {{{{0.5f, 0.5f, 0.5f, 1}}}, {{{0, 0, 0.5f, 1}}}},
      {{{{1, 0, 0.5f, 1}}}, {{{330, 1, 1, 1}}}},  // a negative raw hue gets 360
      {{{{0, 0, 0, 1}}}, {{{0, 0, 0, 1}}}},
  };
  for (const auto& c : cases) {
    TGLColor colour(nullptr);
    colour.SetColor(c.rgba);
    const TVector4f hsva = colour.HSVA();
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(hsva.V[i], c.hsva.V[i]) << c.rgba.X << " " << i;
  }
}

// Hues are brought into one turn first: 480 - 360 and -240 + 360 both give 120, pure green. With
// saturation 0 the hue has no effect, so 77 degrees still gives an even grey of 0.25.
TEST(GLColor, SettingHsvaGivesTheColourForAnyHue) {
  const std::vector<THsvaCase> cases = {
      {{{{0, 1, 0, 1}}}, {{{120, 1, 1, 1}}}},
      {{{{0, 1, 0, 1}}}, {{{480, 1, 1, 1}}}},   // one turn too far
      {{{{0, 1, 0, 1}}}, {{{-240, 1, 1, 1}}}},  // a negative hue wraps first
      {{{{1, 0, 1, 0.5f}}}, {{{300, 1, 1, 0.5f}}}},
      {{{{0.25f, 0.25f, 0.25f, 1}}}, {{{77, 0, 0.25f, 1}}}},
  };
  for (const auto& c : cases) {
    TGLColor colour(nullptr);
    colour.SetHSVA(c.hsva);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(colour.Color().V[i], c.rgba.V[i], 1e-6) << c.hsva.X << " " << i;
  }
  TGLColor colour(nullptr);
  // Two full turns each way in steps of 7.5 degrees, which a float holds exactly, so the loop
  // lands on every multiple of 60 where the conversion changes sector. No component may exceed the
  // value 0.9 beyond rounding.
  for (float hue = -720; hue <= 720; hue += 7.5f) {
    colour.SetHSVA(TVector4f{{{hue, 0.8f, 0.9f, 1}}});
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(colour.Color().V[i], 0.0f) << hue;
      EXPECT_LE(colour.Color().V[i], 0.9f + 1e-6f) << hue;
    }
  }
}

TEST(GLColor, RandomColourStaysInTheUnitRangeAndNotifies) {
  TGLColor colour(nullptr);
  int events = 0;
  colour.OnNotifyChange = [&](TObject*) { ++events; };
  bool varied = false;
  // Below the range of any component, and replaced in the first round, so later rounds compare
  // with a real draw. The test needs only one of the 49 later reds to differ.
  float first = -1;
  for (int i = 0; i < 50; ++i) {
    colour.RandomColor();
    for (int c = 0; c < 3; ++c) {
      EXPECT_GE(colour.Color().V[c], 0.0f);
      EXPECT_LT(colour.Color().V[c], 1.0f);
    }
    if (i == 0) first = colour.Red();
    else if (colour.Red() != first) varied = true;
  }
  EXPECT_TRUE(varied);
  // A lower bound, because a call may notify more than once.
  EXPECT_GE(events, 50);
  EXPECT_EQ(colour.Alpha(), 1.0f);
}

TEST(GLColor, StoredAsOneSixteenByteColorProperty) {
  TGLColor colour(nullptr);
  // Values outside 0..1 are chosen on purpose: the stored form must keep them as they are, unlike
  // the packed colour, which holds them at the ends.
  colour.SetColor(0.25f, -1.5f, 3.0f, 0.125f);
  TMemoryStream stream;
  TWriter writer(stream);
  writer.WriteDefinedProperties(colour);
  const QByteArray bytes = stream.Bytes();
  // "Color" as a bare name, tag 10, length 16, then the four singles.
  ASSERT_EQ(bytes.size(), 6 + 1 + 4 + 16);
  // The literal is split because a hexadecimal escape takes in every hex digit that follows, and
  // the C of the name is one.
  EXPECT_EQ(bytes.left(6), QByteArray("\x05" "Color"));
  EXPECT_EQ(uint8_t(bytes[6]), vaBinary);
  EXPECT_EQ(bytes.mid(7, 4), QByteArray::fromHex("10000000"));
  float singles[4] = {};
  // The data starts at 6 + 1 + 4 = 11. Copying the bytes avoids reading floats from an address
  // that may not be aligned for them.
  std::memcpy(singles, bytes.constData() + 11, 16);
  EXPECT_EQ(singles[0], 0.25f);
  EXPECT_EQ(singles[1], -1.5f);
  EXPECT_EQ(singles[2], 3.0f);
  EXPECT_EQ(singles[3], 0.125f);

  stream.SetPosition(0);
  TGLColor copy(nullptr);
  int events = 0;
  copy.OnNotifyChange = [&](TObject*) { ++events; };
  TReader reader(stream);
  reader.ReadProperty(copy);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(copy.Color().V[i], colour.Color().V[i]);
  // Loading stores the components without a change event, even though a handler is installed.
  EXPECT_EQ(events, 0);
}

TEST(GLColor, AssignCopiesColoursAndRefusesOthers) {
  TGLColor source(nullptr);
  source.SetColor(0.1f, 0.2f, 0.3f, 0.4f);
  TGLColor dest(nullptr);
  int events = 0;
  dest.OnNotifyChange = [&](TObject*) { ++events; };
  dest.Assign(&source);
  EXPECT_EQ(dest.Blue(), 0.3f);
  // Assigning a colour counts as a change and is reported once. Assigning coordinates, by
  // contrast, is silent.
  EXPECT_EQ(events, 1);
  TGLUpdateAbleObject other(nullptr);
  try {
    dest.Assign(&other);
    ADD_FAILURE() << "an unrelated object was assigned";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TGLUpdateAbleObject to a TGLColor.");
  }
}

}  // namespace color_test
