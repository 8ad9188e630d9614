#pragma once
// The engine's file-backed resources and the one routine through which the
// engine opens data files.
//
//   TDataFile            the base of a resource kept in a file: it remembers
//                        the file's name and loads or saves itself through a
//                        stream; the base can do neither and says so
//   OpenDataFileStream   a file stream; a missing file is refused by name
//   the hooks            a program (or a test) may put its own streams and its
//                        own idea of which files exist in place of the disk's;
//                        the programs install neither
//
// Saving goes to a temporary file beside the target that replaces it only when
// the whole save succeeded, so a failed save leaves the old file as it was.
//
// Threads: one thread at a time.

#include "engine3d/base_classes.h"
#include "platform/rtl/streams.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

// A data file that is not there: "File not found: "<name>"".
class EDataFileNotFound : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Makes the stream for a data file in place of a TFileStream.
using TDataFileStreamHook = std::function<std::unique_ptr<TStream>(const QString& fileName, uint16_t mode)>;
// Answers whether a data file exists in place of the disk.
using TFileAccessHook = std::function<bool(const QString& fileName)>;

// Installs (or, with an empty function, removes) the hooks. Either may be set
// from any thread; a call already under way keeps the hook it started with.
void SetDataFileStreamHook(TDataFileStreamHook hook);
void SetFileAccessHook(TFileAccessHook hook);

// A stream for the file in mode (the runtime's fmXxx values): the stream hook's
// when one is installed, else a TFileStream. Every mode but fmCreate refuses a
// file that does not exist (FileStreamExists) with EDataFileNotFound before
// anything is opened or created. The caller owns the stream.
std::unique_ptr<TStream> OpenDataFileStream(const QString& fileName, uint16_t mode);
// Whether the file exists: the file-access hook's answer when one is installed,
// else the disk's.
bool FileStreamExists(const QString& fileName);
// Whether the engine's file access is redirected (the stream hook is installed).
bool ApplicationFileIODefined();

enum TDataFileCapability : uint8_t { dfcRead, dfcWrite };

// A set of TDataFileCapability.
class TDataFileCapabilities {
public:
  constexpr TDataFileCapabilities() = default;
  constexpr TDataFileCapabilities(std::initializer_list<TDataFileCapability> values) {
    for (TDataFileCapability value : values) bits_ |= static_cast<uint8_t>(1u << value);
  }
  constexpr bool Contains(TDataFileCapability value) const { return (bits_ >> value) & 1u; }
  friend constexpr bool operator==(TDataFileCapabilities, TDataFileCapabilities) = default;

private:
  uint8_t bits_ = 0;
};

class TDataFile;
using TDataFileClass = TClassOf<TDataFile, TObject*>;

class TDataFile : public TGLUpdateAbleObject {
public:
  explicit TDataFile(TObject* AOwner) : TGLUpdateAbleObject(AOwner) {}

  static const TDataFileClass& StaticClass();
  const TDataFileClass& ClassType() const override { return StaticClass(); }

  // Class function: what the class can do with files; [dfcRead] here.
  virtual TDataFileCapabilities Capabilities() const { return {dfcRead}; }

  const QString& ResourceName() const { return FResourceName; }
  void SetResourceName(const QString& Value) { FResourceName = Value; }

  // A new, empty object of this class with AOwner as owner.
  virtual std::unique_ptr<TDataFile> CreateCopy(TObject* AOwner) const;

  // ResourceName := the name without its folder, then the stream calls.
  virtual void LoadFromFile(const QString& fileName);
  virtual void SaveToFile(const QString& fileName);
  // The base raises EAssertionFailed "Imaport for <class> to <stream class> not
  // available." / "Export for <class> to <stream class> not available.".
  virtual void LoadFromStream(TStream& stream);
  virtual void SaveToStream(TStream& stream);
  virtual void Initialize() {}

private:
  QString FResourceName;
};

// The runtime's class name of a stream ("TFileStream", "TMemoryStream", else
// "TStream").
QString StreamClassName(const TStream& stream);
