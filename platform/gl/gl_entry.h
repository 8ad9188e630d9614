#pragma once
// One OpenGL entry point of a function table: its name and the address loaded
// for the current context. Calling an entry that holds no address raises
// EOpenGLError naming the call instead of jumping into nothing, so a GL call
// made while no context's table is current fails loudly and safely.

#include <stdexcept>
#include <string>
#include <vector>

// An OpenGL failure: an error the GL reported, or a call the table cannot make.
class EOpenGLError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The loaded address, as the loader hands it out; cast to the entry's own type
// before the call.
using TGLProc = void (*)();

class TGLEntryBase {
public:
  TGLEntryBase(const TGLEntryBase&) = delete;
  TGLEntryBase& operator=(const TGLEntryBase&) = delete;

  // The GL name, "glTexImage2D".
  const char* Name() const { return FName; }
  bool Loaded() const { return FProc != nullptr; }
  // Loads the address (null clears it). The table's Initialize and Close use it;
  // a test may point an entry at a recording function through Bind.
  void SetProc(TGLProc proc) { FProc = proc; }

protected:
  // Registers the entry in its table's list, so the table loads and clears
  // every entry it declares.
  TGLEntryBase(std::vector<TGLEntryBase*>& list, const char* name) : FName(name) { list.push_back(this); }
  ~TGLEntryBase() = default;

  [[noreturn]] void RaiseNotLoaded() const;

  TGLProc FProc = nullptr;
  const char* FName;
};

template <typename Signature>
class TGLEntry;

template <typename R, typename... Args>
class TGLEntry<R(Args...)> final : public TGLEntryBase {
public:
  TGLEntry(std::vector<TGLEntryBase*>& list, const char* name) : TGLEntryBase(list, name) {}
  using Function = R (*)(Args...);

  R operator()(Args... args) const {
    if (!FProc) RaiseNotLoaded();
    return reinterpret_cast<Function>(FProc)(args...);
  }
  void Bind(Function function) { FProc = reinterpret_cast<TGLProc>(function); }
  // The loaded address itself (null when unloaded), for callers that keep a
  // plain function reference and call it without the entry's check.
  Function Address() const { return reinterpret_cast<Function>(FProc); }
};
