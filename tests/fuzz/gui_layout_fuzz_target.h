#pragma once
// One fuzz input through the in-scene GUI layout's file readers, shared by the
// libFuzzer target and the normal suite (tests/scene3d/gui_layout_fuzz_test.cpp).
//
// Input: byte 0 picks the reader (mod 2): TGLGuiLayout::LoadFromFile, which
// appends the file's components, or SetFileName of an existing file, which
// replaces them; the rest is the file. The layout read into holds a component
// first. Checked for every input:
// - a failed read raises EReadError (no other error) and leaves the layout as
//   it was: its components write the same bytes as before, and its file name
//   is the one it had;
// - a layout that read is written, read into another layout and written again
//   to the same bytes.

#include "platform/rtl/streams.h"
#include "scene3d/gui/gui_layout.h"
#include "tests/fuzz/fuzz_scratch_folder.h"
#include "tests/fuzz/fuzz_seeds.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>

namespace gui_layout_fuzz {

enum TLayoutReader : uint8_t { grLoadFromFile, grSetFileName };
constexpr int kLayoutReaders = 2;

inline void AddElement(TGLGuiComponent* component, const char* name, TVector4f topLeft, TVector4f bottomRight,
                       TVector4f scale, TGUIAlignments align) {
  TGLGuiElement* e = component->Elements()->Add();
  e->SetName(QString::fromLatin1(name));
  e->TopLeft()->SetPoint2D(topLeft);
  e->BottomRight()->SetPoint2D(bottomRight);
  e->Scale()->SetPoint2D(scale);
  e->SetAlign(align);
}

// A framed button and a panel of corners and centre: both kinds of element.
inline void FillSample(TGLGuiLayout& layout) {
  TGLGuiComponent* button = layout.GuiComponents()->Add();
  button->SetName(QStringLiteral("Button"));
  AddElement(button, "frame", TVector4f{{{1.5f, 2, 0, 0}}}, TVector4f{{{33, 17.25f, 0, 0}}},
             TVector4f{{{3, 4, 0.5f, 0}}}, GLAlBorder);
  TGLGuiComponent* panel = layout.GuiComponents()->Add();
  panel->SetName(QStringLiteral("Panel"));
  AddElement(panel, "corner", TVector4f{{{0, 0, 0, 0}}}, TVector4f{{{8, 8, 0, 0}}}, TVector4f{{{1, 1, 1, 0}}},
             GLAlTopLeft);
  AddElement(panel, "centre", TVector4f{{{8, 0, 0, 0}}}, TVector4f{{{24, 16, 0, 0}}}, TVector4f{{{2, 2, 1, 0}}},
             GLAlCenter);
}

inline QByteArray Saved(TGLGuiLayout& layout) {
  TMemoryStream stream;
  layout.SaveToStream(stream);
  return stream.Bytes();
}

inline QString ScratchPath(const char* name) { return FuzzScratchFolder().path() + u'/' + QString::fromLatin1(name); }

inline TFuzzSeeds Seeds() {
  TGLGuiLayout layout(nullptr);
  FillSample(layout);
  const QString path = ScratchPath("seed.layout");
  layout.SaveToFile(path);
  QFile file(path);
  const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  return {{QStringLiteral("two_components_load"), SelectorSeed(grLoadFromFile, bytes)},
          {QStringLiteral("two_components_file_name"), SelectorSeed(grSetFileName, bytes)}};
}

}  // namespace gui_layout_fuzz

// Empty when every guarantee held, else the first that did not.
inline std::string ReadGuiLayoutOnce(const uint8_t* data, size_t size) {
  using namespace gui_layout_fuzz;
  if (size == 0) return {};
  const auto reader = static_cast<TLayoutReader>(data[0] % kLayoutReaders);
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  // A new name each time: setting the name the layout has already reads nothing.
  const QString path = ScratchPath(reader == grLoadFromFile ? "in.layout" : "named.layout");
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
      return "the scratch file cannot be written";
  }
  TGLGuiLayout layout(nullptr);
  TGLGuiComponent* kept = layout.GuiComponents()->Add();
  kept->SetName(QStringLiteral("Kept"));
  AddElement(kept, "only", TVector4f{{{1, 2, 0, 0}}}, TVector4f{{{3, 4, 0, 0}}}, TVector4f{{{1, 1, 1, 0}}}, GLAlRight);
  const QString name = ScratchPath("before.layout");
  layout.SetFileName(name);  // no such file: only the name is kept
  const QByteArray before = Saved(layout);
  try {
    if (reader == grLoadFromFile) {
      layout.LoadFromFile(path);
    } else {
      layout.SetFileName(path);
    }
  } catch (const EReadError&) {
    if (Saved(layout) != before) return "a failed read changed the components";
    if (layout.FileName() != name) return "a failed read changed the file name";
    return {};
  } catch (const std::exception& e) {
    return std::string("the reader failed with another error than EReadError: ") + e.what();
  }
  try {
    const QByteArray written = Saved(layout);
    TGLGuiLayout again(nullptr);
    TMemoryStream stream(written);
    again.LoadFromStream(stream);
    if (Saved(again) != written) return "a layout written again reads differently";
  } catch (const std::exception& e) {
    return std::string("a layout that read does not write and read again: ") + e.what();
  }
  return {};
}
